// Stand-in for the console library libyvconsoleio: a small conio layer of our own over ncurses (an 80 x 25 screen, the 16 PC colours, text windows) on the terminal of the standard streams, or on the file YCONIO_TERMINAL names; for the tests of the console libraries, and a deployment may keep it or put the real library in its place.
#include <cstdio>
#include <cstdlib>

#include "conio_iface.hpp"

namespace {

SCREEN* g_tela = nullptr;
std::FILE* g_saida = nullptr;  // the terminal named by YCONIO_TERMINAL, when one is
WINDOW* g_sub = nullptr;  // the text window when it is not the whole screen

// The current text window (1-based, inclusive) and colours.
int g_esq = 1, g_topo = 1, g_dir = 80, g_base = 25;
int g_frente = 7, g_fundo = 0;  // PC colours 0-15
bool g_pisca = false;
constexpr int kNormal = 0x07;

// PC colour numbers to curses colour numbers (the PC counts blue as 1, curses
// red as 1); the bright eight follow the dark ones.
constexpr short kCursesDe[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
bool g_par_feito[256] = {};

// Pair 0 is fixed to the terminal's white on black, which is PC light grey
// (7) on black: that combination takes pair 0 and black on black takes 7.
int par_de(int frente, int fundo, int cores) {
  const int base = cores >= 16 ? 16 : 8;
  int idx = (frente % base) + base * (fundo % base);
  if (idx == 7) return 0;
  if (idx == 0) return 7;
  return idx;
}

attr_t atributos() {
  if (!has_colors()) return g_fundo != 0 ? A_REVERSE : A_NORMAL;
  const bool dezesseis = COLORS >= 16;
  const int par = par_de(g_frente, g_fundo, COLORS);
  if (par >= COLOR_PAIRS) return A_NORMAL;
  if (par != 0 && !g_par_feito[par]) {
    short f = dezesseis ? kCursesDe[g_frente] : kCursesDe[g_frente & 7];
    short b = dezesseis ? kCursesDe[g_fundo] : kCursesDe[g_fundo & 7];
    init_pair(static_cast<short>(par), f, b);
    g_par_feito[par] = true;
  }
  attr_t a = COLOR_PAIR(par);
  if (!dezesseis && (g_frente & 8) != 0) a |= A_BOLD;
  if (g_pisca) a |= A_BLINK;
  return a;
}

// Blanks written by clearing and scrolling take the current colours too.
void aplica_cores(WINDOW* w) {
  if (w == nullptr) return;
  const attr_t a = atributos();
  wattrset(w, static_cast<int>(a));
  wbkgdset(w, ' ' | a);
}

void prepara(WINDOW* w) {
  keypad(w, TRUE);
  scrollok(w, TRUE);
  aplica_cores(w);
}

void fecha_saida() {
  if (g_saida != nullptr) std::fclose(g_saida);
  g_saida = nullptr;
}

void mostra() {
  if (conio_scr != nullptr) wrefresh(conio_scr);
}

}  // namespace

#pragma GCC visibility push(default)
extern "C" {

WINDOW* conio_scr = nullptr;
WINDOW* YCONIO_janela_25x80 = nullptr;

void initconio(void) {
  if (g_tela != nullptr) return;
  const char* termo = std::getenv("TERM");
  if (termo == nullptr || termo[0] == '\0') return;
  // The tests draw into a file of their own and keep the standard output
  // for their reports.
  std::FILE* saida = stdout;
  if (const char* arquivo = std::getenv("YCONIO_TERMINAL"); arquivo != nullptr && arquivo[0] != '\0') {
    g_saida = std::fopen(arquivo, "w");
    if (g_saida == nullptr) return;
    saida = g_saida;
  }
  g_tela = newterm(nullptr, saida, stdin);
  if (g_tela == nullptr) {
    fecha_saida();
    return;
  }
  set_term(g_tela);
  // A smaller terminal still gets the whole 80 x 25 screen: what falls
  // outside it is not seen, and nothing writes outside the windows.
  if (LINES < 25 || COLS < 80) resizeterm(LINES < 25 ? 25 : LINES, COLS < 80 ? 80 : COLS);
  raw();
  noecho();
  nonl();  // Enter reads as carriage return, as on the PC
  set_escdelay(25);
  if (has_colors()) start_color();
  YCONIO_janela_25x80 = newwin(25, 80, 0, 0);
  if (YCONIO_janela_25x80 == nullptr) {
    endwin();
    delscreen(g_tela);
    g_tela = nullptr;
    fecha_saida();
    return;
  }
  g_esq = g_topo = 1;
  g_dir = 80;
  g_base = 25;
  g_frente = kNormal & 0x0F;
  g_fundo = 0;
  g_pisca = false;
  conio_scr = YCONIO_janela_25x80;
  prepara(conio_scr);
  werase(conio_scr);
  mostra();
}

void doneconio(void) {
  if (g_tela == nullptr) return;
  if (g_sub != nullptr) delwin(g_sub);
  delwin(YCONIO_janela_25x80);
  g_sub = nullptr;
  conio_scr = YCONIO_janela_25x80 = nullptr;
  endwin();
  delscreen(g_tela);
  g_tela = nullptr;
  fecha_saida();
  for (bool& b : g_par_feito) b = false;
}

void nocursor(void) {
  if (g_tela != nullptr) curs_set(0);
}

void clrscr(void) {
  if (conio_scr == nullptr) return;
  aplica_cores(conio_scr);
  werase(conio_scr);
  wmove(conio_scr, 0, 0);
  mostra();
}

void gotoxy(int x, int y) {
  if (conio_scr == nullptr) return;
  wmove(conio_scr, y - 1, x - 1);
  mostra();
}

int wherex(void) { return conio_scr != nullptr ? getcurx(conio_scr) + 1 : 1; }
int wherey(void) { return conio_scr != nullptr ? getcury(conio_scr) + 1 : 1; }

void textattr(int atributo) {
  g_frente = atributo & 0x0F;
  g_fundo = (atributo >> 4) & 0x07;
  g_pisca = (atributo & 0x80) != 0;
  if (g_tela != nullptr) aplica_cores(conio_scr);
}

void textbackground(int cor) {
  g_fundo = cor & 0x0F;
  if (g_tela != nullptr) aplica_cores(conio_scr);
}

int putch(int c) {
  if (conio_scr == nullptr) return c;
  const int b = c & 0xFF;
  if (b == '\n') {
    int y = getcury(conio_scr), x = getcurx(conio_scr);
    if (y + 1 < getmaxy(conio_scr)) wmove(conio_scr, y + 1, x);
    else wscrl(conio_scr, 1);
  } else if (b == '\r') {
    wmove(conio_scr, getcury(conio_scr), 0);
  } else if (b == '\a') {
    beep();
  } else {
    // Curses shows control and high bytes as several cells ("^A", "M-g"):
    // one cell each keeps the windows' layout; the encoding of the terminal
    // is not known here.
    chtype ch = (b < 32 || b == 127) ? ' ' : (b >= 128 ? '?' : static_cast<chtype>(b));
    waddch(conio_scr, ch);
  }
  mostra();
  return c;
}

void window(int esquerda, int topo, int direita, int base) {
  if (YCONIO_janela_25x80 == nullptr) return;
  if (esquerda < 1 || topo < 1 || direita > 80 || base > 25 || esquerda > direita || topo > base) return;
  WINDOW* nova = YCONIO_janela_25x80;
  if (esquerda != 1 || topo != 1 || direita != 80 || base != 25) {
    nova = derwin(YCONIO_janela_25x80, base - topo + 1, direita - esquerda + 1, topo - 1, esquerda - 1);
    if (nova == nullptr) return;
    // What is written or scrolled in the text window marks the screen's
    // lines changed too, so that refreshing the screen shows it.
    syncok(nova, TRUE);
  }
  if (g_sub != nullptr) delwin(g_sub);
  g_sub = nova != YCONIO_janela_25x80 ? nova : nullptr;
  g_esq = esquerda;
  g_topo = topo;
  g_dir = direita;
  g_base = base;
  conio_scr = nova;
  prepara(conio_scr);
  wmove(conio_scr, 0, 0);
  mostra();
}

void gettextinfo(struct text_info* r) {
  if (r == nullptr) return;
  r->winleft = static_cast<unsigned char>(g_esq);
  r->wintop = static_cast<unsigned char>(g_topo);
  r->winright = static_cast<unsigned char>(g_dir);
  r->winbottom = static_cast<unsigned char>(g_base);
  r->attribute = static_cast<unsigned char>(g_frente | ((g_fundo & 7) << 4) | (g_pisca ? 0x80 : 0));
  r->normattr = kNormal;
  r->currmode = 3;  // 80-column colour text
  r->screenheight = 25;
  r->screenwidth = 80;
  r->curx = static_cast<unsigned char>(wherex());
  r->cury = static_cast<unsigned char>(wherey());
}

}  // extern "C"
#pragma GCC visibility pop
