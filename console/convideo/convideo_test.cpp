// The BIOS-style video services on a real curses screen drawn into a file: cursor positions and shapes, repeated writes and where they leave the cursor, scrolling and clearing a rectangle.
#include "convideo.h"

#include <gtest/gtest.h>

#include "tela.hpp"

namespace {

using yvtest::TelaEmArquivo;

struct Video : ::testing::Test {
  TelaEmArquivo tela;
  void SetUp() override {
    CONVIDEO_inicia_console();
    ASSERT_NE(YCONIO_janela_25x80, nullptr);
  }
  static int cursor() { return (getcury(conio_scr) << 8) | getcurx(conio_scr); }
};

}  // namespace

TEST_F(Video, CursorPositions) {
  CONVIDEO_poscur(0x0000);
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
  CONVIDEO_poscur(0x184F);
  EXPECT_EQ(wherex(), 80);
  EXPECT_EQ(wherey(), 25);
  int16_t pos = 0, forma = 0;
  CONVIDEO_le_cursor(&pos, &forma);
  EXPECT_EQ(pos, 0x184F);
}

TEST_F(Video, CursorShapes) {
  for (int forma : {CONVIDEO_CURSOR_GRANDE, CONVIDEO_CURSOR_OCULTO, CONVIDEO_CURSOR_NORMAL}) {
    CONVIDEO_tipo_cursor(forma);
    int16_t pos = 0, lida = 0;
    CONVIDEO_le_cursor(&pos, &lida);
    EXPECT_EQ(lida, forma);
    CONVIDEO_le_cursor(&pos, &lida);
    EXPECT_EQ(lida, forma) << "reading keeps the shape";
  }
  int16_t pos = 0, forma = 0, agora = 0;
  CONVIDEO_tipo_cursor(CONVIDEO_CURSOR_GRANDE);
  CONVIDEO_desliga_cursor(&pos, &forma);
  EXPECT_EQ(forma, CONVIDEO_CURSOR_GRANDE);
  CONVIDEO_le_cursor(&pos, &agora);
  EXPECT_EQ(agora, CONVIDEO_CURSOR_OCULTO);
  CONVIDEO_restaura_cursor(pos, forma);
  CONVIDEO_le_cursor(&pos, &agora);
  EXPECT_EQ(agora, CONVIDEO_CURSOR_GRANDE);
}

// Ten copies keep the cursor, one copy moves it; box-drawing characters
// become plain ones; a copy in the last cell scrolls nothing.
TEST_F(Video, WritesWithAttribute) {
  CONVIDEO_poscur(0x0500);
  CONVIDEO_escreve(0xC4, 0x1E, 10);
  EXPECT_EQ(TelaEmArquivo::texto(6, 1, 11), "---------- ");
  EXPECT_EQ(TelaEmArquivo::celula(10, 6).frente, 14);
  EXPECT_EQ(TelaEmArquivo::celula(10, 6).fundo, 1);
  EXPECT_EQ(cursor(), 0x0500);
  CONVIDEO_escreve(0xBA, 0x9F, 1);
  EXPECT_EQ(cursor(), 0x0501);
  EXPECT_EQ(TelaEmArquivo::celula(1, 6).c, '|');
  EXPECT_EQ(TelaEmArquivo::celula(1, 6).fundo, 9);  // the high background bit too
  const struct {
    int c;
    char mostra;
  } cases[] = {{0xB3, '|'}, {0xCD, '-'}, {0xC9, ' '}, {0xDA, ' '}, {'A', 'A'}};
  for (const auto& k : cases) {
    CONVIDEO_poscur(0x0700);
    EXPECT_EQ(CONVIDEO_escreve_avanca(k.c, 0x07, 3), 3);
    EXPECT_EQ(cursor(), 0x0703);
    EXPECT_EQ(TelaEmArquivo::texto(8, 1, 3), std::string(3, k.mostra)) << k.c;
  }
  CONVIDEO_poscur(0x0000);
  CONVIDEO_escreve('T', 0x07, 1);
  CONVIDEO_poscur(0x184F);
  CONVIDEO_escreve('E', 0x07, 1);
  EXPECT_EQ(TelaEmArquivo::celula(80, 25).c, 'E');
  EXPECT_EQ(TelaEmArquivo::celula(1, 1).c, 'T');
  CONVIDEO_escreve('F', 0x07, 0);
  EXPECT_EQ(TelaEmArquivo::celula(80, 25).c, 'E');
}

// Clearing the whole screen through a rectangle, and scrolling part of it,
// give back the text window, the cursor and the colours.
TEST_F(Video, ScrollAndClearARectangle) {
  CONVIDEO_poscur(0x0100);
  CONVIDEO_escreve_avanca('a', 0x07, 5);
  CONVIDEO_poscur(0x0200);
  CONVIDEO_escreve_avanca('b', 0x07, 5);
  CONVIDEO_poscur(0x0300);
  CONVIDEO_escreve_avanca('c', 0x07, 5);
  window(10, 5, 20, 10);
  gotoxy(2, 3);
  textattr(0x1F);
  struct text_info antes, depois;
  gettextinfo(&antes);
  CONVIDEO_scroll_up(1, 0x70, 0x0100, 0x0202);  // lines 2-3, columns 1-3
  EXPECT_EQ(TelaEmArquivo::texto(2, 1, 5), "bbbaa");
  EXPECT_EQ(TelaEmArquivo::texto(3, 1, 5), "   bb");
  EXPECT_EQ(TelaEmArquivo::texto(4, 1, 5), "ccccc");
  gettextinfo(&depois);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&depois), sizeof depois),
            std::string(reinterpret_cast<char*>(&antes), sizeof antes));
  CONVIDEO_scroll_up(0, 0x70, 0x0000, 0x184F);
  for (int linha : {2, 3, 4}) EXPECT_EQ(TelaEmArquivo::texto(linha, 1, 5), "     ");
  gettextinfo(&depois);
  EXPECT_EQ(depois.winleft, 10);
  EXPECT_EQ(depois.wintop, 5);
  EXPECT_EQ(depois.curx, 2);
  EXPECT_EQ(depois.cury, 3);
  EXPECT_EQ(depois.attribute, 0x1F);
}

// A count, a line count and an attribute are one byte, a position one word:
// at the limit they act; past it nothing is written or moved, never 44
// copies for 300, a clear for 256 lines or the cursor at 0x0000 for 0x10000.
TEST_F(Video, FieldsPastTheirWidthChangeNothing) {
  CONVIDEO_poscur(0x0300);
  EXPECT_EQ(CONVIDEO_escreve_avanca('z', 0xFF, 255), 255);
  EXPECT_EQ(TelaEmArquivo::texto(4), std::string(80, 'z'));
  EXPECT_EQ(TelaEmArquivo::texto(7, 1, 15), std::string(15, 'z'));
  EXPECT_EQ(TelaEmArquivo::texto(7, 16, 17), "  ");
  CONVIDEO_poscur(0x0100);
  for (int n : {256, 300, -1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(CONVIDEO_escreve_avanca('x', 0x07, n), 0);
    CONVIDEO_escreve('x', 0x07, n);
    EXPECT_EQ(CONVIDEO_escreve_avanca('x', n, 3), 0);
    CONVIDEO_escreve('x', n, 1);
    EXPECT_EQ(TelaEmArquivo::texto(2), std::string(80, ' '));
    EXPECT_EQ(cursor(), 0x0100);
  }
  for (int p : {0x10000, 0x10102, -1}) {
    CONVIDEO_poscur(p);
    EXPECT_EQ(cursor(), 0x0100) << p;
  }
  CONVIDEO_poscur(0x0A05);
  EXPECT_EQ(cursor(), 0x0A05);
  CONVIDEO_scroll_up(256, 0x07, 0x0300, 0x064F);
  CONVIDEO_scroll_up(257, 0x07, 0x0300, 0x064F);
  CONVIDEO_scroll_up(0, 0x07, 0x0300, 0x1064F);
  CONVIDEO_scroll_up(0, 0x07, -1, 0x064F);
  EXPECT_EQ(TelaEmArquivo::texto(4), std::string(80, 'z'));
  EXPECT_EQ(TelaEmArquivo::texto(7, 1, 15), std::string(15, 'z'));
  CONVIDEO_scroll_up(255, 0x07, 0x0300, 0x064F);
  EXPECT_EQ(TelaEmArquivo::texto(4), std::string(80, ' '));
}
