// Stand-in for the G44U keyboard library "libTecMgertec.so.1": every function records its call and answers from the script (1 success by default).
#include <string>

#include "roteiro.hpp"

TECUSB_FUNCAO0(OpenTecM, 1)
TECUSB_FUNCAO0(CloseTecM, 1)
TECUSB_FUNCAO1(Beep, 1)
TECUSB_FUNCAO0(ClearDisplay, 1)
TECUSB_FUNCAO1(ModoCursor, 1)
TECUSB_FUNCAO2(GoToXY, 1)
TECUSB_FUNCAO_CARACTER(CharToDisplay, 1)
TECUSB_FUNCAO_TEXTO(StringToDisplay, 1)
TECUSB_FUNCAO1(MSR, 1)
