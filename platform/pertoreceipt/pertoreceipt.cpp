// Stand-in for Perto's "libPertoReceiptPrinter.so.1": PTR_Open fills the caller's handle, every function records its call (the handle as "h", or "null" for any other pointer) and answers from the test's script; the library's own success is 0.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 0); data lists:
//   PTR_GetDeviceStatus.saida  the status it writes, in decimal (default 0)
// The journal writes texts with line feeds as \n; the barcode's height,
// width and symbology bytes as numbers.
#include <string>

#include "roteiro.hpp"

namespace {

constexpr int kSucesso = 0;
int g_impressora = 0;

using roteiro::n;
std::string h(const void* p) { return p == &g_impressora ? "h" : "null"; }

int registra(const char* nome, std::initializer_list<std::string> args) {
  return roteiro::chamada(nome, args, kSucesso);
}

}  // namespace

TECUSB_EXPORTA int PTR_Open(const char* servico, void** handle) {
  if (handle != nullptr) *handle = &g_impressora;
  return registra("PTR_Open", {roteiro::texto(servico)});
}
TECUSB_EXPORTA int PTR_Close(const char* servico, void** handle) {
  return registra("PTR_Close", {roteiro::texto(servico), h(handle != nullptr ? *handle : nullptr)});
}
TECUSB_EXPORTA int PTR_Reset(void* p) { return registra("PTR_Reset", {h(p)}); }
TECUSB_EXPORTA int PTR_Eject(void* p) { return registra("PTR_Eject", {h(p)}); }
TECUSB_EXPORTA int PTR_GetDeviceStatus(void* p, int* estado) {
  std::string s;
  if (estado != nullptr) *estado = roteiro::dados("PTR_GetDeviceStatus.saida", s) ? std::stoi(s) : 0;
  return registra("PTR_GetDeviceStatus", {h(p)});
}
TECUSB_EXPORTA int PTR_SetAlign(void* p, int a) { return registra("PTR_SetAlign", {h(p), n(a)}); }
TECUSB_EXPORTA int PTR_SetFont(void* p, int f) { return registra("PTR_SetFont", {h(p), n(f)}); }
TECUSB_EXPORTA int PTR_SetTable(void* p, int t) { return registra("PTR_SetTable", {h(p), n(t)}); }
TECUSB_EXPORTA int PTR_PrintBarcode(void* p, const char* dados, unsigned char altura, unsigned char largura,
                                    unsigned char simbologia, int a) {
  return registra("PTR_PrintBarcode", {h(p), roteiro::texto(dados), n(altura), n(largura), n(simbologia), n(a)});
}
TECUSB_EXPORTA int PTR_PrintBuffer(void* p, const char* texto, int tam) {
  return registra("PTR_PrintBuffer", {h(p), roteiro::texto(texto, tam), n(tam)});
}
TECUSB_EXPORTA int PTR_PrintQRCode(void* p, const char* dados, char nivel, int tamanho) {
  return registra("PTR_PrintQRCode", {h(p), roteiro::texto(dados), std::string(1, nivel), n(tamanho)});
}
