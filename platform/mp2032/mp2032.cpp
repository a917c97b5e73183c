// Stand-in for Bematech's receipt-printer library "libmp2032.so": every function records its call with its texts and bytes and answers from the test's script; the library's own success is 1.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 1; Le_Status 0, the paper in;
// Le_Status_Gaveta 1, the drawer closed). The journal writes texts with
// line feeds as \n and the bytes of ComandoTX in hexadecimal between angle
// brackets.
#include <cstring>
#include <string>

#include "roteiro.hpp"

namespace {

constexpr int kSucesso = 1;

using roteiro::n;

}  // namespace

TECUSB_FUNCAO_TEXTO(IniciaPorta, kSucesso)
TECUSB_FUNCAO0(FechaPorta, kSucesso)
TECUSB_FUNCAO1(AcionaGuilhotina, kSucesso)
TECUSB_FUNCAO1(ConfiguraModeloImpressora, kSucesso)
TECUSB_FUNCAO1(ConfiguraTaxaSerial, kSucesso)
TECUSB_FUNCAO2(PrintNVBitmap, kSucesso)
TECUSB_FUNCAO0(Le_Status, 0)
TECUSB_FUNCAO0(Le_Status_Gaveta, 1)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasCODABAR, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasCODE128, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasCODE39, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasEAN13, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasEAN8, kSucesso)
TECUSB_FUNCAO_TEXTO(ImprimeCodigoBarrasITF, kSucesso)

TECUSB_EXPORTA int BematechTX(const char* texto) {
  return roteiro::chamada("BematechTX",
                          {roteiro::texto(texto, texto != nullptr ? static_cast<int>(std::strlen(texto)) : 0)}, kSucesso);
}
TECUSB_EXPORTA int ComandoTX(const unsigned char* bytes, int tam) {
  return roteiro::chamada("ComandoTX", {roteiro::bytes(bytes, tam), n(tam)}, kSucesso);
}
TECUSB_EXPORTA int ConfiguraCodigoBarras(int altura, int largura, int a, int b, int quinto) {
  return roteiro::chamada("ConfiguraCodigoBarras", {n(altura), n(largura), n(a), n(b), n(quinto)}, kSucesso);
}
