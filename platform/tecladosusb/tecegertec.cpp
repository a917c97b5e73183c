// Stand-in for the GTEC keyboard library "libTecEGertec.so.1": every function records its call and answers from the script (0 success by default); LEC_Leitura fills its two buffers from the data lists.
//
// Data keys: "LEC_Leitura.primeiro" (keys typed) and "LEC_Leitura.segundo"
// (a card's track), one item per read, each written with a NUL into a
// buffer of 240 bytes.
#include <string>

#include "roteiro.hpp"

using roteiro::anota;
using roteiro::resposta;
using std::to_string;

namespace {
constexpr int kBuffer = 240;
}

TECUSB_FUNCAO0(TEC_Open_USB_65, 0)
TECUSB_FUNCAO0(TEC_Open_USB_55, 0)
TECUSB_FUNCAO0(TEC_Close, 0)
TECUSB_FUNCAO0(TEC_Reset, 0)
TECUSB_FUNCAO0(DIS_FormFeed, 0)
TECUSB_FUNCAO2(DIS_GoToXY, 0)
TECUSB_FUNCAO_CARACTER(DIS_PrintCh, 0)
TECUSB_FUNCAO_TEXTO(DIS_PrintStr, 0)
TECUSB_EXPORTA int LEC_Leitura(int modo, char* primeiro, char* segundo) {
  anota("LEC_Leitura", {to_string(modo)});
  std::string d;
  if (roteiro::dados("LEC_Leitura.primeiro", d)) roteiro::copia(primeiro, kBuffer, d);
  if (roteiro::dados("LEC_Leitura.segundo", d)) roteiro::copia(segundo, kBuffer, d);
  return resposta("LEC_Leitura", 0);
}
TECUSB_FUNCAO1(LEC_SetEnabled, 0)
