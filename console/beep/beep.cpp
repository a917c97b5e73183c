// The beep, built with the presentations' beep command (YV_BEEP_COM_REMOTO, libyvbeepremote) and for the console alone (libyvbeepconsole).
#include "beep.h"

#include "conio_iface.hpp"
#include "conkbd.h"
#ifdef YV_BEEP_COM_REMOTO
#include "kigy.h"
#endif

extern "C" {

#ifdef YV_BEEP_COM_REMOTO
uint8_t YBIP_habilitado = YBIP_CONSOLE | YBIP_REMOTO;
#else
uint8_t YBIP_habilitado = YBIP_CONSOLE;
#endif

int YBIP_bip(void) {
#ifdef YV_BEEP_COM_REMOTO
  if ((YBIP_habilitado & YBIP_REMOTO) != 0) KIGY_cmd_simples('a');
#endif
  // Curses beeps only once a screen exists: a window shows there is one.
  if ((YBIP_habilitado & YBIP_CONSOLE) != 0 && (NCONKBD_window != nullptr || conio_scr != nullptr)) beep();
  return 0;
}

}  // extern "C"
