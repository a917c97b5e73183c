/* The operator's message windows: the text of every window lives in one
   memory block, V9_buffer, that the POS saves as a persistent block
   (V9_nvmem, bit 0 of its flags set whenever the memory changed), so that
   after a restart the windows are drawn again exactly as they were. Every
   change is passed on to the console windows of conwin.h and through them
   to the remote presentations; a presentation that needs synchronisation
   gets the whole memory replayed before the next write. Window 0 is the
   screen's base window, windows 1 and up the message windows.

   Memory layout: byte 0 the number of windows n (at most 32); for window i
   the 8 bytes from 8 * i + 1: off flag, a reserved byte, write position,
   text size and text offset (16 bits each, little-endian); window i's text
   is text size bytes from 257 + text offset, a zero byte ending it for
   drawing. Positions are taken modulo the text size.

   A console-window call that fails ends the process: "v9,<n>: <message>"
   on the standard error stream and exit status 1, n naming the call. POS
   thread only; the memory is unguarded. */
#ifndef YV_V9_H
#define YV_V9_H

#include <stdint.h>

#include "visor.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define V9_TAM_BUFFER 2560
#define V9_MAX_JANELAS 32

extern unsigned char V9_buffer[V9_TAM_BUFFER];
/* The usable size of V9_buffer (2560; a larger value counts as 2560). */
extern int32_t V9_tambuf;
/* Block V9_buffer, size 2560, id 0. */
extern POSDEVICES_nvmem V9_nvmem;
/* Bit 0 set: text changes do not set the changed bit. */
extern uint8_t V9_sem_marcar_nv;

/* Starts n windows (cut to 32): the console windows, each window's text
   size (lines * columns + 1, at least 50; 2 at offset 0 once the memory is
   full), window 0 opened and the others drawn. Off flags and write
   positions stay as the memory has them. Returns &V9_nvmem. */
POSDEVICES_nvmem* V9_inidsp(int janelas);
/* Closes window 0 and ends the console windows V9_inidsp started (also
   run at exit; nothing when already ended). */
void V9_fimdsp(void);
/* Draws windows 1 .. n - 1 again from the memory. */
void V9_restaura(void);

/* Writes at the write position, which advances. On a one-line window a
   message stores its characters and replaces the shown line when any
   differed; on others it is a block. A window that is off only keeps the
   text. An invalid window (not below n) does nothing. */
void V9_mensa(int janela, const char* texto);
int V9_poedisp(int janela, int caracter); /* answers the window */
void V9_pos_escr(int janela, int posicao, int caracter);
/* A run is cut at the end of the window's text. */
void V9_poe_bloco_disp(int janela, const void* bytes, int n);
void V9_poscur(int janela, int posicao);
/* Replaces the shown line of window (janela mod n); the memory stays. */
void V9_acrescenta_linha(int janela, const char* texto);
/* Zeroes the text (the write position stays) and clears the window. */
void V9_cldsp(int janela);
/* Switch a window on (its text drawn again) or off (cleared on screen). */
void V9_dispon(int janela);
void V9_dispoff(int janela);
int V9_invisivel(int janela);   /* the off flag; 0 */
int V9_qtas_linhas(int janela); /* 1 for an invalid window */
int V9_qtas_colunas(int janela); /* 4 for an invalid window */
void V9_muda_titulo(int janela, const char* texto);
/* Copies texto into destino (which must hold it); returns destino. */
char* V9_dspformata(char* destino, const char* texto);

/* The screen saver: V9_ssaver_atividade1 notes activity for the next
   V9_ssaver_escalador, which reports it (or a tick) and answers
   YIG_ssaver_trata; the others report activity / start it now. */
void V9_ssaver_atividade1(void);
int V9_ssaver_escalador(void);
int V9_ssaver_atividade(void);
int V9_ssaver_forcado(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
