/* The PC BIOS video services on the Linux text console: cursor position and
   shape, characters written with an attribute, and a rectangle scrolled up
   or cleared, through the console library (a conio layer over ncurses on an
   80 x 25 screen, bound from the process: the POS loads it) and curses.

   A screen position is a 16-bit word: line (from 0) in the high byte,
   column (from 0) in the low byte. An attribute has the text colour in bits
   0-3 and the background colour in bits 4-7 (the 16 PC colours). Called
   from the POS thread only; nothing is logged. */
#ifndef YV_CONVIDEO_H
#define YV_CONVIDEO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The BIOS cursor shapes. */
#define CONVIDEO_CURSOR_NORMAL 0x0E0F
#define CONVIDEO_CURSOR_GRANDE 0x040F
#define CONVIDEO_CURSOR_OCULTO 0x0F0F

/* Starts the console (and ends it at process exit). */
void CONVIDEO_inicia_console(void);
/* Puts the cursor at the position; a value past the 16-bit word moves
   nothing. */
void CONVIDEO_poscur(int posicao);
/* The cursor's position and its shape (one of the three above). */
void CONVIDEO_le_cursor(int16_t* posicao, int16_t* forma);
/* Large for 0x040F, hidden for 0x0F0F, normal for any other shape. */
void CONVIDEO_tipo_cursor(int forma);
/* CONVIDEO_le_cursor, then the cursor hidden / shown. */
void CONVIDEO_desliga_cursor(int16_t* posicao, int16_t* forma);
void CONVIDEO_liga_cursor(int16_t* posicao, int16_t* forma);
/* The shape saved by the two above. */
void CONVIDEO_restaura_cursor(int16_t posicao, int16_t forma);
/* n (0-255) copies of the character at the cursor, with the attribute; the
   cursor stays where it was except for n = 1. Box-drawing characters of the
   PC set become '|', '-' or a blank. A count or an attribute outside 0..255
   writes nothing. */
void CONVIDEO_escreve(int caracter, int atributo, int n);
/* The same, leaving the cursor after the copies; answers n (0 when nothing
   was written for a count or attribute outside 0..255). */
int CONVIDEO_escreve_avanca(int caracter, int atributo, int n);
/* Scrolls the rectangle (upper-left and lower-right positions) up by the
   lines, or clears it for 0; new lines take the console's current colours
   (the attribute is not used). The text window, cursor and colours are
   restored. Lines outside 0..255 or a position past its word change
   nothing. */
void CONVIDEO_scroll_up(int linhas, int atributo, int sup_esq, int inf_dir);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
