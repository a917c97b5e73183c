/* The beep of the checkout: on the text console (curses, on the keyboard
   library's window or the console library's) and, in libyvbeepremote, on
   the remote presentations too (the beep command of kigy.h).
   libyvbeepconsole beeps on the console only. Called from the POS thread. */
#ifndef YV_BEEP_H
#define YV_BEEP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Bits of YBIP_habilitado. */
#define YBIP_CONSOLE 1
#define YBIP_REMOTO 2 /* libyvbeepremote only */

/* Where to beep: 3 in libyvbeepremote, 1 in libyvbeepconsole. */
extern uint8_t YBIP_habilitado;

/* Beeps where enabled; nothing on the console before a curses window
   exists. 0. */
int YBIP_bip(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
