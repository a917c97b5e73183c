// The BIOS-style video services over the console library and curses: cursor, writes with an attribute, scrolling a rectangle.
#include "convideo.h"

#include <cstdlib>

#include "conio_iface.hpp"
#include "yv_exit.hpp"

namespace {

bool g_saida_registrada = false;

// The console shows no PC box-drawing set: lines become '|' and '-',
// corners and crossings blanks.
int sem_moldura(int c) {
  switch (c & 0xFF) {
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xC4:
    case 0xCD:
      return '-';
    case 0xB7: case 0xB8: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: case 0xC0:
    case 0xC8: case 0xC9: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD9: case 0xDA:
      return ' ';
    default:
      return c & 0xFF;
  }
}

// The BIOS fields the calls take: a count, a line count and an attribute
// are one byte, a position one word. Masked to their width they would write
// 44 copies for 300 or clear a rectangle asked to scroll 256 lines; past
// their width the call does nothing.
bool um_byte(int v) { return v >= 0 && v <= 0xFF; }
bool palavra(int v) { return v >= 0 && v <= 0xFFFF; }

void cores(int atributo) {
  textattr(atributo & 0x0F);
  textbackground((atributo & 0xFF) >> 4);
}

}  // namespace

extern "C" {

void CONVIDEO_inicia_console(void) {
  initconio();
  if (!g_saida_registrada) g_saida_registrada = yv::at_library_exit([](void*) { doneconio(); });
}

void CONVIDEO_poscur(int posicao) {
  if (palavra(posicao)) gotoxy((posicao & 0xFF) + 1, (posicao >> 8) + 1);
}

void CONVIDEO_le_cursor(int16_t* posicao, int16_t* forma) {
  if (posicao != nullptr) *posicao = static_cast<int16_t>(((wherey() - 1) << 8) | (wherex() - 1));
  int16_t f = CONVIDEO_CURSOR_NORMAL;
  switch (curs_set(1)) {
    case 2:
      f = CONVIDEO_CURSOR_GRANDE;
      curs_set(2);
      break;
    case 0:
      f = CONVIDEO_CURSOR_OCULTO;
      curs_set(0);
      break;
    default:
      break;
  }
  if (forma != nullptr) *forma = f;
}

void CONVIDEO_tipo_cursor(int forma) {
  curs_set(forma == CONVIDEO_CURSOR_GRANDE ? 2 : forma == CONVIDEO_CURSOR_OCULTO ? 0 : 1);
}

void CONVIDEO_desliga_cursor(int16_t* posicao, int16_t* forma) {
  CONVIDEO_le_cursor(posicao, forma);
  curs_set(0);
}

void CONVIDEO_liga_cursor(int16_t* posicao, int16_t* forma) {
  CONVIDEO_le_cursor(posicao, forma);
  curs_set(1);
}

void CONVIDEO_restaura_cursor(int16_t, int16_t forma) { CONVIDEO_tipo_cursor(forma); }

// Scrolling is off while writing, so a write into the last cell of the
// screen does not move the whole screen up.
void CONVIDEO_escreve(int caracter, int atributo, int n) {
  if (!um_byte(n) || !um_byte(atributo)) return;
  const int c = sem_moldura(caracter);
  cores(atributo);
  WINDOW* tela = YCONIO_janela_25x80;
  if (n == 1) {
    scrollok(tela, FALSE);
    putch(c);
    scrollok(tela, TRUE);
    return;
  }
  const int y = tela != nullptr ? getcury(tela) : -1;
  const int x = tela != nullptr ? getcurx(tela) : -1;
  scrollok(tela, FALSE);
  for (int i = 0; i < n; ++i) putch(c);
  scrollok(tela, TRUE);
  wmove(tela, y, x);
}

int CONVIDEO_escreve_avanca(int caracter, int atributo, int n) {
  if (!um_byte(n) || !um_byte(atributo)) return 0;
  const int c = sem_moldura(caracter);
  cores(atributo);
  for (int i = 0; i < n; ++i) putch(c);
  return n;
}

void CONVIDEO_scroll_up(int linhas, int, int sup_esq, int inf_dir) {
  if (!um_byte(linhas) || !palavra(sup_esq) || !palavra(inf_dir)) return;
  struct text_info antes;
  gettextinfo(&antes);
  window((sup_esq & 0xFF) + 1, ((sup_esq >> 8) & 0xFF) + 1, (inf_dir & 0xFF) + 1, ((inf_dir >> 8) & 0xFF) + 1);
  if (linhas == 0) clrscr();
  else wscrl(conio_scr, linhas);
  window(antes.winleft, antes.wintop, antes.winright, antes.winbottom);
  gotoxy(antes.curx, antes.cury);
  textattr(antes.attribute);
}

}  // extern "C"
