// The console library as the console libraries rely on it: a conio layer over ncurses on an 80 x 25 screen, whose names the process binds (the POS loads the library; no needed list names it).
#ifndef YV_CONIO_IFACE_HPP
#define YV_CONIO_IFACE_HPP

// Curses macros (move, clear, refresh ...) would rewrite ordinary names of
// the code that includes this; the functions remain.
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS
#endif
#include <curses.h>

extern "C" {

// Filled by gettextinfo, eleven bytes in this order; columns and lines count
// from 1, the cursor inside the current text window.
struct text_info {
  unsigned char winleft, wintop, winright, winbottom;
  unsigned char attribute, normattr, currmode;
  unsigned char screenheight, screenwidth;
  unsigned char curx, cury;
};
static_assert(sizeof(text_info) == 11);

// Starts the console; afterwards conio_scr is set and the screen is 80 x 25.
// Callers register doneconio to run at exit right after it.
void initconio(void);
void doneconio(void);
void nocursor(void);
// Clears the current text window with the current attribute.
void clrscr(void);
void gotoxy(int x, int y);
int wherex(void);
int wherey(void);
// Bits 0-3 text colour, bits 4-6 background colour (the 16 PC colours).
void textattr(int attributo);
void textbackground(int cor);
// Writes at the cursor with the current attribute and advances the cursor.
int putch(int c);
// Makes the rectangle (inclusive, 1-based) the current text window.
void window(int esquerda, int topo, int direita, int base);
void gettextinfo(struct text_info* r);

// The curses window of the current text window (null before initconio), and
// that of the whole 80 x 25 screen.
extern WINDOW* conio_scr;
extern WINDOW* YCONIO_janela_25x80;
}

#endif
