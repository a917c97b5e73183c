// The ESC SDK receipt-printer adapter of libyvrpeescsdk, over the Elgin
// i9's "libescsdk-v1.2.3.so" (tag "EL01", 20 slots). The SDK works on a
// printer handle the adapter creates at every opening and destroys at
// every closing; every call passes it. Lines print one by one, each
// followed by a line feed of the SDK.
#ifndef YV_ESCSDK_ADAPTADOR_HPP
#define YV_ESCSDK_ADAPTADOR_HPP

#include <string>

#include "emul_adaptador.hpp"

namespace escsdk {

#define ESCSDK_BIBLIOTECA "libescsdk-v1.2.3.so"
#define ESCSDK_ARQ_LOG "./elg_log.txt"
// The start-up receipt's lines around its QR code.
#define ESCSDK_TESTE_TITULO "-- Impressora iniciando (impressao QR Code) --"

// Bits of FLAGS=.
enum { kFlagUsbFixo = 0x01, kFlagGaveta = 0x02, kFlagTeste = 0x04 };

class adaptador : public emul::adaptador {
 public:
  adaptador();

  void abre_gaveta() override;
  void avanca_papel(int linhas) override;
  int cheque(const char*, const char*, const char*, const char*, const char*, const char*) override { return 0; }
  int autentica(const char*) override { return 0; }
  int prepara_slip(int flag, int* largura, int* linhas) override { return prepara_slip_recibo(flag, largura, linhas); }
  int logotipo() override;
  int numero_info() override { return info_barscan(); }
  void texto_info(char* out, size_t tam) override;

  // The SDK's answer through the result mapper.
  int mapeia(int retorno);
  // The port text PortOpen is given.
  std::string porta();
  // The start-up receipt's QR code text.
  static const char* const kTextoTeste;

 protected:
  int abre_comunicacao() override;
  void fecha_comunicacao() override;
  void aberta_agora() override;
  int le_modelo() override;
  int imprime_linha_marca(const char* linha, int dupla) override;
  int imprime_barras(int tipo, const char* dados, int altura, int largura) override;
  int imprime_qrcode(const char* dados) override;
  int gaveta_aberta() override;
  int trata_opcao_marca(const char* resto) override;
  bool imprime_pela_biblioteca() override { return true; }

 private:
  template <typename F, typename... A>
  int vendor(int slot, A... a);
  // Feeds lines: 0, or the failure (mapped).
  int alimenta(int linhas);

  void* impressora_ = nullptr;
  // The start-up receipt is printing: a connection its lines end opens
  // again without printing it once more.
  bool imprimindo_teste_ = false;
  int flags_ = 0, papel_ = 0;
  bool log_ = false;
};

}  // namespace escsdk

#endif
