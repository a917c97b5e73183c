// The Bematech receipt-printer adapter of libyvrpebematech, over Bematech's
// "libmp2032.so" (tag "BMP1", 19 slots): the MP-20 TH, MP-20 MI, MP-4000 TH
// and MP-4200 TH. The option MODELO_IMPRESSORA= names the model; the
// printer always prints condensed, its lines gathered as plain text and
// sent in one call behind the line spacing and condensed-print commands.
#ifndef YV_MP2032_ADAPTADOR_HPP
#define YV_MP2032_ADAPTADOR_HPP

#include <string>

#include "emul_tags.hpp"

namespace mp2032 {

#define MP2032_BIBLIOTECA "libmp2032.so"

// Model codes of MODELO_IMPRESSORA=.
enum Modelo { kMp20Th = 0, kMp20Mi = 1, kMp4000Th = 5, kMp4200Th = 7 };

class adaptador : public emul::adaptador_tags {
 public:
  adaptador();

  void abre_gaveta() override;
  int estado_papel() override;
  int cheque(const char*, const char*, const char*, const char*, const char*, const char*) override { return 0; }
  int autentica(const char*) override { return 0; }
  int prepara_slip(int flag, int* largura, int* linhas) override { return prepara_slip_recibo(flag, largura, linhas); }
  int codigo_barras(int tipo, const char* dados) override;
  int qrcode(const char* dados) override;
  int qrcode_texto(const char* dados, const char* texto) override;
  int logotipo() override;
  int numero_info() override { return info_barscan(); }
  void texto_info(char* out, size_t tam) override;

  // Plain text to BematechTX: 0 sent.
  int imprime_tags(const std::string& texto) override;
  // The library's answer through the result mapper.
  int mapeia(int retorno);

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int gaveta_aberta() override;
  int trata_opcao_marca(const char* resto) override { return trata_opcao_porta(resto); }
  bool imprime_pela_biblioteca() override { return codigo_ != kMp20Mi; }
  // The gathered text ends with its last line feed.
  std::string fecho_linhas() override { return "\n"; }
  int imprime_linhas(const std::string& texto) override;
  void corta() override;

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  // Line spacing 18 and condensed print.
  void configura();
  int comando(const std::string& bytes);

  // The model of barcodes, QR codes and the logo: the MP-4200 TH until a
  // row is taken.
  int codigo_ = kMp4200Th;
};

}  // namespace mp2032

#endif
