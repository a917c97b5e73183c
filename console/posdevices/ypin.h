/* The PIN keypad on which the customer types a secret number: part of the
   POS keyboard (PS/2, serial Gertec, Fourth or KT44 keyboards, or the
   display path) or a small serial keypad. The POS configures the type once,
   switches the keypad on before asking for the number and off afterwards;
   on the keyboards with a PIN mode the keys arrive through the ordinary
   keyboard stream, and only the stand-alone serial keypads (types 1, 3 and
   8) are read here. Nothing is reported: failures are the serial
   library's. POS thread only. */
#ifndef YV_YPIN_H
#define YV_YPIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Types: 0 none; 1 serial keypad 1200 baud 7 bits; 2 PS/2 keyboard; 3
   serial keypad 2400 baud 8 bits; 4 keyboard display path; 5 and 6 Gertec
   serial keyboard (protocols 1, 2); 7 Fourth serial keyboard; 8 serial
   keypad 1200 baud 8 bits; 9 KT44 serial keyboard. */
extern int32_t YPIN_tipo;
/* Serial port of the keypad; -1 for types 2 and 4. */
extern int32_t YPIN_porta;

/* "type[,port]" (the first 20 characters): the port is 2 unless given as
   1..8; types 5, 6, 7 and 9 program the keyboard on the port. 0; 1 with
   nothing changed for a type outside 0..9; null changes nothing, 0. */
int YPIN_configura(const char* texto);
void YPIN_habilita(void);
void YPIN_desabilita(void);
/* Types 1, 3 and 8: 1 with the key code in *tecla ('1'..'9' give 9, 19, ...,
   89, '0' 109, '*' 99, '#' 119) when a key byte was received; 0 when none
   waits or another byte came (dropped), on other types, or for null. */
int YPIN_veio_tecla(unsigned char* tecla);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
