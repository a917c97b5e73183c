// The ESC library receipt-printer adapter of libyvrpeesc, over the BK-C310's
// "libesc.so.1" (tag "SNB1", 14 slots). The library works on the handle
// systemOpen gives and an interface number (serial or USB), both passed to
// every call. Lines print one by one, each behind the set-up calls and
// followed by a line feed. The printer's drawer is not driven.
#ifndef YV_ESC_ADAPTADOR_HPP
#define YV_ESC_ADAPTADOR_HPP

#include "emul_adaptador.hpp"

namespace esc {

#define ESC_BIBLIOTECA "libesc.so.1"

class adaptador : public emul::adaptador {
 public:
  adaptador();

  // The BK-C310 has no drawer handling here: nothing is sent.
  void abre_gaveta() override {}
  // Always 0: the status reading only shows "Pouco papel".
  int estado_papel() override;
  void avanca_papel(int linhas) override;
  int cheque(const char*, const char*, const char*, const char*, const char*, const char*) override { return 0; }
  int autentica(const char*) override { return 0; }
  int prepara_slip(int flag, int* largura, int* linhas) override { return prepara_slip_recibo(flag, largura, linhas); }
  int numero_info() override { return info_barscan(); }
  void texto_info(char* out, size_t tam) override;

  // The library's answer through the result mapper.
  int mapeia(int retorno);

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int trata_opcao_marca(const char* resto) override { return trata_opcao_porta(resto); }
  bool imprime_pela_biblioteca() override { return true; }

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  // A call of the library's handle and interface: its mapped answer, or
  // the binding failure.
  template <typename F, typename... A>
  int chama_handle(int slot, A... a);
  void configura();
  int alimenta();

  int handle_ = -1, interface_ = 0;
};

}  // namespace esc

#endif
