// Stand-in for the ESC SDK "libescsdk-v1.2.3.so": PrinterCreatorS hands out a handle, every function records its call (the handle as "h", or "null" for any other pointer) and answers from the test's script; the SDK's own success is 0.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 0; PrinterCreatorS: 0 hands
// out a null handle, anything else the handle); data lists:
//   GetCashDrawerState.saida  the drawer state it writes (default: left
//                             as the caller preset it)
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

TECUSB_EXPORTA void* PrinterCreatorS(const char* modelo) {
  roteiro::anota("PrinterCreatorS", {roteiro::texto(modelo)});
  return roteiro::resposta("PrinterCreatorS", 1) != 0 ? &g_impressora : nullptr;
}
TECUSB_EXPORTA int PrinterDestroy(void* p) { return registra("PrinterDestroy", {h(p)}); }
TECUSB_EXPORTA int PortOpen(void* p, const char* porta) { return registra("PortOpen", {h(p), roteiro::texto(porta)}); }
TECUSB_EXPORTA int PortClose(void* p) { return registra("PortClose", {h(p)}); }
TECUSB_EXPORTA int GetCashDrawerState(void* p, int* estado) {
  std::string s;
  if (estado != nullptr && roteiro::dados("GetCashDrawerState.saida", s)) *estado = std::stoi(s);
  return registra("GetCashDrawerState", {h(p)});
}
TECUSB_EXPORTA int CutPaper(void* p, int modo, int linhas) { return registra("CutPaper", {h(p), n(modo), n(linhas)}); }
TECUSB_EXPORTA int FeedLine(void* p, int linhas) { return registra("FeedLine", {h(p), n(linhas)}); }
TECUSB_EXPORTA int OpenCashDrawer(void* p, int pino, int liga, int desliga) {
  return registra("OpenCashDrawer", {h(p), n(pino), n(liga), n(desliga)});
}
TECUSB_EXPORTA int PrintBarCode(void* p, int simbologia, const char* dados, int largura, int altura, int a, int b) {
  return registra("PrintBarCode", {h(p), n(simbologia), roteiro::texto(dados), n(largura), n(altura), n(a), n(b)});
}
TECUSB_EXPORTA int PrintImage(void* p, const char* arquivo, int a) {
  return registra("PrintImage", {h(p), roteiro::texto(arquivo), n(a)});
}
TECUSB_EXPORTA int PrintSymbol(void* p, int tipo, const char* dados, int a, int b, int c, int d) {
  return registra("PrintSymbol", {h(p), n(tipo), roteiro::texto(dados), n(a), n(b), n(c), n(d)});
}
TECUSB_EXPORTA int PrintText(void* p, const char* texto, int a, int atributo, int b) {
  return registra("PrintText", {h(p), roteiro::texto(texto), n(a), n(atributo), n(b)});
}
TECUSB_EXPORTA int PrinterInitialize(void* p) { return registra("PrinterInitialize", {h(p)}); }
TECUSB_EXPORTA int SetCodePage(void* p, int pagina, int a) { return registra("SetCodePage", {h(p), n(pagina), n(a)}); }
TECUSB_EXPORTA int SetTextLineSpace(void* p, int espaco) { return registra("SetTextLineSpace", {h(p), n(espaco)}); }
TECUSB_EXPORTA int SetLog(int liga, const char* arquivo) { return registra("SetLog", {n(liga), roteiro::texto(arquivo)}); }
TECUSB_EXPORTA int SelectStandardMode(void* p) { return registra("SelectStandardMode", {h(p)}); }
