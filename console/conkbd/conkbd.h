/* The keyboard as a PC BIOS keyboard: 16-bit key words (scan code in the
   high byte, character in the low byte, 0xFFFF no key) in a type-ahead
   buffer of 128, read or peeked, and turned into one-byte key codes
   (characters 1-127 and Latin-1 characters as themselves, keys without a
   character 128-255) with a Portuguese name for each code.

   The buffer is filled from back-ends at every read: the text console
   through curses (NCONKBD_*) and, in libyvconkbdr, the remote presentations
   (KCONKBD_*, through KIGY_ha_tecla of kigy.h). libyvconkbdc is the same
   library without the remote back-end (no KCONKBD_* names) and with
   CONKBD_habilitado 1. The POS keyboards of the device hub put their keys in
   with CONKBD_poe_no_buffer. The console back-end reads NCONKBD_window, or
   the console library's window (conio_scr, bound from the process: the POS
   loads the console library).

   Called from the POS thread only; nothing is logged. */
#ifndef YV_CONKBD_H
#define YV_CONKBD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define CONKBD_SEM_TECLA 0xFFFF /* the key word of no key */
#define CONKBD_TAM_BUFFER 128
#define CONKBD_OK 0
#define CONKBD_CHEIO 2          /* CONKBD_poe_no_buffer: 128 keys held */
#define CONKBD_ENCHENDO 1       /* CONKBD_buffer_enchendo: the countdown runs */
#define CONKBD_QUASE_CHEIO 2    /* CONKBD_buffer_enchendo: more than 101 keys held */
#define CONKBD_EXTENDIDO 2      /* CONKBD_testa: an extended keyboard */

/* Bits of CONKBD_habilitado and CONKBD_inicializado. */
#define CONKBD_CONSOLE 1
#define CONKBD_REMOTO 2

/* The type-ahead buffer: indexes and count, the key words, and the
   countdown of CONKBD_buffer_enchendo. */
typedef struct {
  int32_t escrita;
  int32_t leitura;
  int32_t quantos;
  int32_t teclas[CONKBD_TAM_BUFFER];
  int32_t enchendo;
} CONKBD_buffer_reg;

extern CONKBD_buffer_reg CONKBD_buffer;
/* Back-ends read: bit 0 the console, bit 1 the remote presentations
   (3; libyvconkbdc 1). */
extern uint8_t CONKBD_habilitado;
/* Back-ends started, set by CONKBD_inicializa. */
extern uint8_t CONKBD_inicializado;
/* Non-zero: the keypad's keys get their own codes (232-242). */
extern uint8_t CONKBD_teclado_numerico;
/* The curses window (WINDOW*) the console back-end reads; null: the console
   library's. */
extern struct _win_st* NCONKBD_window;
/* Key translation of each back-end, indexed by the low byte of a curses key
   code of 256 or more (0xFFFF drops the key). KCONKBD_scantab:
   libyvconkbdr only. */
extern uint32_t NCONKBD_scantab[256];
extern uint32_t KCONKBD_scantab[256];
/* Scan code to key code (255: none). */
extern uint8_t CONKBD_tabscan[256];
/* The name of each key code (null: none). */
extern const char* CONKBD_tab_descri[256];

void CONKBD_inicializa(void);
/* Moves waiting keys of the back-ends into the buffer. */
void CONKBD_escala_buffer(void);
/* Stores a key word: 2 when 128 keys are held; else 0, after moving every
   key waiting in the back-ends in too. */
int CONKBD_poe_no_buffer(int tecla);
/* 2 when more than 101 keys are held; then 1 for the next ten calls; else 0. */
int CONKBD_buffer_enchendo(void);
void CONKBD_limpa_buffer(void);

/* The oldest key word, taken, without reading the back-ends; 0xFFFF when
   there is none. */
int CONKBD_so_func00(void);
int CONKBD_so_func10(void);
/* The same after reading the back-ends. */
int CONKBD_func00(void);
int CONKBD_func10(void);
/* The oldest key word left in the buffer; 0xFFFF when there is none. */
int CONKBD_func01(void);
int CONKBD_func11(void);
/* Takes up to 15 keys: [0] how many, [1..15] the keys (0 where none),
   [16] the keys still held. */
void CONKBD_pega_buffer(uint32_t saida[17]);
/* Reads the back-ends; answers 2, an extended keyboard. */
int CONKBD_testa(void);
int CONKBD_tem_extensoes(void);

/* The one-byte code of a key word; -1 for none. */
int CONKBD_traduz(int tecla);
/* The code of the next key, taken; -1 when none. */
int CONKBD_letec(void);
/* The code of the next key, left in the buffer; -1 when none (a key without
   a code is removed). */
int CONKBD_vetec(void);
/* The name of a code; a printable character as itself; else "". */
const char* CONKBD_descreve(int codigo);

/* A console key without waiting (a curses key code); -1 when there is no
   window or no key. */
int NCONKBD_pega_tecla(void);
/* A curses key code of 256 or more by NCONKBD_scantab; others unchanged. */
int NCONKBD_traduz(int tecla);
/* libyvconkbdr only: the next key byte of the presentations, or -1; and its
   translation by KCONKBD_scantab. */
int KCONKBD_pega_tecla(void);
int KCONKBD_traduz(int tecla);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
