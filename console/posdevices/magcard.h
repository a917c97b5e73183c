/* The magnetic card reader of the POS keyboard. Whatever the keyboard, the
   card's bytes run through one recogniser: sentinels of the reader type mark
   the card start and the start and end of track 1 and track 2, and the track
   data are collected into the POS's buffer ('I' + track 1 + CR, 'A' + track
   2 + CR; letters upper-cased; on track 2 ':'..'?' become 'A'..'F'). The
   bytes come as keys (ECF9_tratou_magnetico, for every key the POS reads),
   from a serial keyboard's port (ECF9_tratou_mag_serial, types 2 and 6) or
   polled from the makers' libraries (types 11 and 12, in MAGleit). The POS
   polls MAGleit and calls MAGreset for the next card; the reader is disabled
   on completion and on every error. POS thread only. */
#ifndef YV_MAGCARD_H
#define YV_MAGCARD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Reader types of ECF9MAG_tipo. */
#define ECF9MAG_TECLAS 0        /* keys; tracks 0x04..0x05, 0x01..0x02 */
#define ECF9MAG_TECLAS_CHAVES 1 /* keys; '{' track 1 '}' CR, '[' track 2 ']' CR */
#define ECF9MAG_GERTEC_SERIAL 2 /* serial Gertec with key lock (protocol 2) */
#define ECF9MAG_FOURTH 3        /* keys of the Fourth serial keyboard */
#define ECF9MAG_KT44 6          /* serial KT44 (protocol 4) */
#define ECF9MAG_INICIO_COLCHETE 7 /* keys; card starts with '[' then '1' / '2' tracks */
#define ECF9MAG_G44U 8
#define ECF9MAG_I55U 11         /* polled from the I55U library */
#define ECF9MAG_GTEC 12         /* polled from the GTEC library */

/* Status byte (buffer byte 0) and answer of MAGleit. */
#define MAG_LENDO 0    /* idle or a card under way */
#define MAG_COMPLETO 7 /* card complete */
#define MAG_FALHOU 1   /* buffer full, or 30 s without completion */
#define MAG_INESPERADO 17 /* a byte out of place */
#define MAG_ESTADO_INVALIDO 9

/* MAGbuff. */
#define MAG_OK 0
#define MAG_ERRO (-1)
#define MAG_CAPACIDADE_MINIMA 10
#define MAG_CAPACIDADE_MAXIMA 255

/* Reader type 0..12 (0), and the serial port of types 2, 3 and 6 (0). */
extern int32_t ECF9MAG_tipo;
extern int32_t ECF9MAG_porta;

/* No effect. */
void MAGini(void);
/* The card buffer: byte 0 status, byte 1 length, then up to capacidade data
   bytes (capacidade + 2 bytes in all; above 255 taken as 255). Keeps it and
   runs MAGreset: 0; -1 with nothing changed for a capacity below 10. A null
   buffer withdraws the one kept (whatever the capacity): 0, the read under
   way dropped, and from then on the reader writes nothing (MAGleit answers
   0) until a buffer is given again. The buffer must stay valid until it is
   withdrawn or replaced. */
int MAGbuff(unsigned char* buffer, int capacidade);
/* Idle state, status and length 0, the reader enabled (a type outside 0..12
   becomes 0). */
void MAGreset(void);
/* Types 11 and 12 poll their library first. The status of the read, also
   written into byte 0 of the buffer; 0 before MAGbuff. */
int MAGleit(void);
/* 1 while a card is under way (before completion or error), else 0. */
int ECF9MAG_em_andamento(void);
/* Polls the library of types 11 and 12 and hands a card text to the
   recogniser. */
void ECF9MAG_escalador(void);
/* A key the POS read: 1 when it belongs to the card and was taken (the POS
   does not use it further); always 0 for the serial types 2 and 6. */
int ECF9_tratou_magnetico(int tecla);
/* A byte received on the keyboard's port: the recogniser's answer for types
   2 and 6; else 0. */
int ECF9_tratou_mag_serial(int byte);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
