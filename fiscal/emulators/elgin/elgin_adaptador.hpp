// The Elgin E1 receipt-printer adapter of libyvrpeelgin, over the maker's
// library "libE1_Impressora.so.01" (tag "E1NF", 15 slots). The model is not
// asked of the printer: the option MODELO_IMPRESSORA= names a row of the
// table (i9 by default, which prints condensed). The connection is USB with
// PORTA_USB, else the serial device of the port the receipt-emulator driver
// passes. Every answer of the maker's library goes through one mapper; the
// failures that mean the printer is gone close the connection, so the next
// operation opens it again.
#ifndef YV_ELGIN_ADAPTADOR_HPP
#define YV_ELGIN_ADAPTADOR_HPP

#include <string>

#include "emul_adaptador.hpp"

namespace elgin {

#define ELGIN_BIBLIOTECA "libE1_Impressora.so.01"
#define ELGIN_ARQ_LOGO "IY9X_LOGO_C.BMP"
#define ELGIN_ARQ_EXTRATO_SAT "IY9X_E1_EXTRATOSAT.TXT"

// Model number of the version reply.
constexpr int kModelo = 82;
// A maker's answer that no row of the mapper knows.
constexpr int kErroDesconhecido = 1177;

class adaptador : public emul::adaptador {
 public:
  adaptador();

  int estado_papel() override;
  void abre_gaveta() override;
  void avanca_papel(int linhas) override;
  int cheque(const char*, const char*, const char*, const char*, const char*, const char*) override { return 0; }
  int autentica(const char*) override { return 0; }
  int prepara_slip(int flag, int* largura, int* linhas) override;
  int le_cmc7(char*, size_t) override { return 1; }
  int logotipo() override;
  int imprime_xml(int subendereco, const char* texto) override;
  void texto_info(char* out, size_t tam) override;

  // The maker's answer as a result: 0 success, else the interface's code.
  int mapeia(int retorno);
  // The serial device of a port number.
  static std::string dispositivo(int porta);

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int gaveta_aberta() override;
  int trata_opcao_marca(const char* resto) override;

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  const char* nome_modelo() const;
  int status(int pedido);

  int flags_ = 0;
  int modelo_ = 0;
  int papel_ = 0;
  bool usb_ = false;
  int velocidade_ = 9600;
};

}  // namespace elgin

#endif
