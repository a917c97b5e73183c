// The Epson non-fiscal receipt-printer adapter of libyvrpeepson, over
// Epson's "libInterfaceEpsonNF.so.1" (tag "ENF1", 25 slots): the Epson TM
// models, Elgin i9, GP-80300, G250 and Perto printers as the library names
// them. Apart from ordinary lines everything prints through the library's
// tag language; ordinary lines are gathered and printed in one call. The
// model is read again after every reopening; a printer that answers off
// line has its port closed. Every model prints the library's code page,
// not Latin-1: each printed character goes through the Latin-1 filter. Cheques, authentication and CMC-7 run on the
// TM-H6000IV with the maker's layout file "InterfaceEpsonNF.xml".
#ifndef YV_EPSON_ADAPTADOR_HPP
#define YV_EPSON_ADAPTADOR_HPP

#include <string>

#include "emul_tags.hpp"

namespace epson {

#define EPSON_BIBLIOTECA "libInterfaceEpsonNF.so.1"
#define EPSON_ARQ_LAYOUT "InterfaceEpsonNF.xml"
#define EPSON_ARQ_EXTRATO_SAT "IY9X_EPSON_EXTRATOSAT.TXT"

// Model codes of the table.
enum Modelo {
  kSemModelo = 0, kTmH6000 = 1, kTmT20 = 2, kTmT20X = 3, kTmT70 = 4, kTmT81 = 5, kTmT88V = 6, kTmU220 = 7,
  kElginI9 = 8, kG250 = 9, kPerto = 10,
};

class adaptador : public emul::adaptador_tags {
 public:
  adaptador();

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
  void texto_info_2(char* out, size_t tam) override;

  int imprime_tags(const std::string& texto) override;
  // The printer's status: 0 on line, 1 paper out, 2 off line or cover open.
  int le_status();
  // The model code (0 while no row matched).
  int codigo();
  // The port name of a port number.
  static std::string porta(int numero);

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
  emul::faixas_barras faixas() override;
  std::string fecho_linhas() override;
  int imprime_linhas(const std::string& texto) override;
  void corta() override;

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  std::string prefixo();
  bool com_margem();
  int imprime_barscan(int tipo, const std::string& dados, int altura, int largura);
  // Open, the station's model and the layout file: 0, or why not.
  int prepara_documento();
  int imprime_cheque(const char* banco, const char* valor, const char* data, const char* favorecido,
                     const char* cidade, const char* texto);
  void fecha_offline();

  std::string nome_modelo_;
  int codigo_ = kSemModelo;
  int log_ = 0, papel_ = 0, velocidade_ = 9600;
  bool usb_ = false;
};

}  // namespace epson

#endif
