// The Sweda SI receipt-printer adapter of libyvrpesweda300 (over
// "libSWSIM.so": SI-150, SI-250, the SI-300 family, SI-2500) and of
// libyvrpeswedasi (over the older "libSI.so": SI-150, SI-300, SI-2500), one
// adapter with the differences of the older library as its variant. Every
// text is the Sweda tag language sent with SI300_iImprimirTexto; ordinary
// lines are gathered and printed together; the model is asked of the
// printer; cheques, authentication and CMC-7 run on the model with the
// document station (SI-2500). The library finds the printer itself: the
// port number of the receipt-emulator driver is not used.
#ifndef YV_SWEDA_ADAPTADOR_HPP
#define YV_SWEDA_ADAPTADOR_HPP

#include <span>
#include <string>

#include "emul_tags.hpp"

namespace sweda {

#define SWEDA_BIBLIOTECA_300 "libSWSIM.so"
#define SWEDA_BIBLIOTECA_SI "libSI.so"
#define SWEDA_ARQ_BANCOS "SWENFBCO.TXT"
#define SWEDA_ARQ_EXTRATO_SAT "IY9X_SWEDA_EXTRATOSAT.TXT"
#define SWEDA_ARQ_EXTRATO_SI300 "IY9X_SI300_EXTRATOSAT.TXT"

// The Sweda library's functions, each bound in the variant's slot.
enum Funcao {
  kBusca, kFecha, kAcionaGaveta, kAutentica, kCheque, kQrcodeTexto, kTexto, kXml, kXmlString, kCmc7, kModelo,
  kEnterFinal, kStatusGaveta, kConsulta, kGuilhotina, kFuncoes,
};

// A row of a variant's model table.
struct modelo_sweda {
  const char* nome;  // as the library reports it
  emul::linha_modelo linha;
};

// What the older library does differently.
struct variante {
  emul::valores_marca valores;
  int slots[kFuncoes];  // -1: the library has no such function
  std::span<const modelo_sweda> modelos;
  int tipo_documento;  // the model kind with the document station
  bool si;             // libyvrpeswedasi
};

extern const variante variante_300;
extern const variante variante_si;

class adaptador : public emul::adaptador_tags {
 public:
  explicit adaptador(const variante& v);

  int sensores() override;
  int estado_papel() override;
  void abre_gaveta() override;
  int cheque(const char* banco, const char* valor, const char* data, const char* favorecido, const char* cidade,
             const char* texto) override;
  int prepara_slip(int flag, int* largura, int* linhas) override;
  int autentica(const char* texto) override;
  int qrcode_texto(const char* dados, const char* texto) override;
  int logotipo() override;
  int imprime_xml(int subendereco, const char* texto) override;
  int numero_info() override;
  void texto_info(char* out, size_t tam) override;

  int imprime_tags(const std::string& texto) override;
  // The library's answer through the result mapper.
  int mapeia(int retorno) { return mapeia_tabela(emul::tabela_retornos_si, retorno); }
  // 1 while the printer answers off line (notices shown).
  int impressora_offline();
  // The 45 layout characters of the bank's line of "SWENFBCO.TXT", or of
  // the built-in row.
  static std::string layout_banco(const char* banco);

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int gaveta_aberta() override;
  int ve_documento(int* presente, bool retirada) override;
  int ejeta() override { return 0; }
  int le_cmc7_marca(std::string& linha) override;
  int trata_opcao_marca(const char* resto) override;
  bool imprime_pela_biblioteca() override;
  int conta_barras(int tipo, int tamanho) override;
  bool filtra_linhas() override { return false; }

 private:
  template <typename F, typename... A>
  int chama_sweda(Funcao f, A... a);
  // Status query q with the preset character: the library's answer, the
  // character in *c.
  int consulta(int q, char preset, char* c);
  int imprime_texto(bool dupla, const char* texto);
  bool com_documento();

  const variante& var_;
  std::string nome_modelo_;
  int papel_ = 0;
};

}  // namespace sweda

#endif
