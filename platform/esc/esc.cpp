// Stand-in for the printer library "libesc.so.1": systemOpen hands out a handle, every function records its call (handle and interface number first) and answers from the test's script; the library's own success is 1001.
//
// Script keys (roteiro.cpp): "<name>" the return values of a function, a
// '|' list whose last value repeats (default 1001; systemOpen the handle 7,
// -1 a refusal); data lists:
//   systemRTQueryStatus.saida  the status byte it writes, in decimal
//                              (default 0)
#include <string>

#include "roteiro.hpp"

namespace {

constexpr int kSucesso = 1001;
constexpr int kHandle = 7;

using roteiro::n;

int registra(const char* nome, std::initializer_list<std::string> args) {
  return roteiro::chamada(nome, args, kSucesso);
}

}  // namespace

TECUSB_EXPORTA int systemOpen(const char* porta, int velocidade, int dados, int parada, int paridade, int tipo) {
  return roteiro::chamada("systemOpen",
                          {roteiro::texto(porta), n(velocidade), n(dados), n(parada), n(paridade), n(tipo)}, kHandle);
}
TECUSB_EXPORTA int systemClose(int h, int i) { return registra("systemClose", {n(h), n(i)}); }
TECUSB_EXPORTA int cashdrawerOpen(int h, int i, int pino, int liga, int desliga) {
  return registra("cashdrawerOpen", {n(h), n(i), n(pino), n(liga), n(desliga)});
}
TECUSB_EXPORTA int systemCutPaper(int h, int i, int a, int b) { return registra("systemCutPaper", {n(h), n(i), n(a), n(b)}); }
TECUSB_EXPORTA int systemFeedLine(int h, int i) { return registra("systemFeedLine", {n(h), n(i)}); }
TECUSB_EXPORTA int barcodePrintQR(int h, int i, int posicao, int a, const char* dados, int tam, int b, int c, int d,
                                  int classe) {
  return registra("barcodePrintQR",
                  {n(h), n(i), n(posicao), n(a), roteiro::texto(dados), n(tam), n(b), n(c), n(d), n(classe)});
}
TECUSB_EXPORTA int textPrint(int h, int i, const char* texto) { return registra("textPrint", {n(h), n(i), roteiro::texto(texto)}); }
TECUSB_EXPORTA int systemRTQueryStatus(int h, int i, unsigned char* estado) {
  std::string s;
  if (estado != nullptr) *estado = roteiro::dados("systemRTQueryStatus.saida", s) ? static_cast<unsigned char>(std::stoi(s)) : 0;
  return registra("systemRTQueryStatus", {n(h), n(i)});
}
TECUSB_EXPORTA int barcodePrint1Dimension(int h, int i, const char* dados, int posicao, int a, int simbologia,
                                          int largura, int altura, int b, int c, int tam) {
  return registra("barcodePrint1Dimension", {n(h), n(i), roteiro::texto(dados), n(posicao), n(a), n(simbologia),
                                             n(largura), n(altura), n(b), n(c), n(tam)});
}
TECUSB_EXPORTA int textSelectCharSetAndCodePage(int h, int i, int a, int b) {
  return registra("textSelectCharSetAndCodePage", {n(h), n(i), n(a), n(b)});
}
TECUSB_EXPORTA int textSetLineHeight(int h, int i, int a) { return registra("textSetLineHeight", {n(h), n(i), n(a)}); }
TECUSB_EXPORTA int systemSelectPrintMode(int h, int i, int a) { return registra("systemSelectPrintMode", {n(h), n(i), n(a)}); }
TECUSB_EXPORTA int textStandardModeRotate(int h, int i, int a) { return registra("textStandardModeRotate", {n(h), n(i), n(a)}); }
TECUSB_EXPORTA int textSelectFontMagnifyTimes(int h, int i, int a, int b) {
  return registra("textSelectFontMagnifyTimes", {n(h), n(i), n(a), n(b)});
}
