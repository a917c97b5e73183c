// The Daruma receipt-printer adapter of libyvrpedaruma, over Daruma's
// "libDarumaFramework.so" (tag "DNF1", 15 slots): the DR700 and DR800. The
// model is not asked of the printer: the option MODELO_IMPRESSORA= names it;
// the printer says only whether it has a cutter. Everything prints through
// the framework's tag language; ordinary and double-width lines are
// gathered and printed in one call. The opening sets the framework's
// registry (files, text format, waits, the SAT printer's port and speed).
#ifndef YV_DARUMA_ADAPTADOR_HPP
#define YV_DARUMA_ADAPTADOR_HPP

#include <string>

#include "emul_tags.hpp"

namespace daruma {

#define DARUMA_BIBLIOTECA "libDarumaFramework.so"
#define DARUMA_ARQ_EXTRATO_SAT "IY9X_DARUMA_EXTRATOSAT.TXT"

// Rows of the model table, by MODELO_IMPRESSORA=.
enum Modelo { kDr700 = 0, kDr800 = 1 };

class adaptador : public emul::adaptador_tags {
 public:
  adaptador();

  int sensores() override;
  int estado_papel() override;
  void abre_gaveta() override;
  int cheque(const char*, const char*, const char*, const char*, const char*, const char*) override { return 0; }
  int autentica(const char*) override { return 0; }
  int prepara_slip(int flag, int* largura, int* linhas) override;
  int qrcode_texto(const char* dados, const char* texto) override;
  int logotipo() override;
  int imprime_xml(int subendereco, const char* texto) override;
  int numero_info() override;
  void texto_info(char* out, size_t tam) override;

  int imprime_tags(const std::string& texto) override;
  // The framework's answer through the result mapper.
  int mapeia(int retorno) { return mapeia_tabela(emul::tabela_retornos_si, retorno); }
  // The printer's status: 0 on line, 1 paper out, 2 off line.
  int le_status();

 protected:
  int abre_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int gaveta_aberta() override;
  int trata_opcao_marca(const char* resto) override;

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  // A registry value: 0 stored, 33 refused; a function that cannot be
  // bound is skipped (0).
  int grava(const char* chave, const char* valor);
  bool dr800() { return modelo_conhecido() && modelo_ == kDr800; }
  std::string forma_qrcode(const char* dados);

  int modelo_ = kDr700;
  int papel_ = 0;
};

}  // namespace daruma

#endif
