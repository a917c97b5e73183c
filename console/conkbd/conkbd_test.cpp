// The BIOS-style keyboard, built into both libraries' tests: key words to codes and names, the buffer's limits, the console back-end on a real curses screen, and (libyvconkbdr) remote keys in the same buffer.
#include "conkbd.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tela.hpp"
#ifdef YV_CONKBD_COM_REMOTO
#include "kigy_peer.hpp"
#include "rig.hpp"
#define TECLADO ConkbdRemoto
#else
#define TECLADO ConkbdConsole
#endif

namespace {

void enche(int n, int tecla = 'k') {
  for (int i = 0; i < n; ++i) ASSERT_EQ(CONKBD_poe_no_buffer(tecla), 0) << i;
}

}  // namespace

TEST(TECLADO, KeyWordsToCodesAndNames) {
  struct Case {
    int tecla;
    int numerico;
    int codigo;
    const char* nome;
  };
  const Case cases[] = {
      {0x1C0D, 0, 13, "Enter"},
      {0x3B00, 0, 187, "F1"},
      {0x4BE0, 0, 203, "(seta para esquerda)"},
      {0x00E7, 0, 231, "Ctrl-F10"},
      {0x4F31, 1, 232, "Alt-F1"},
      {0x4F31, 0, 49, "1"},
      {0x532E, 1, 242, "Alt-F11"},
      {0x8500, 0, 197, "F11"},
      {0x0100, 0, 129, "Alt-Esc"},
      {0x1E00, 0, 158, "Alt-A"},
      {0x4C00, 0, 184, "5(tec.numerico)"},
      {0x0E08, 0, 8, "Backspace"},
      {0x0231, 0, 49, "1"},
      {0x0122, 0, 34, "\" (aspas)"},
      {0x0000, 0, -1, ""},
      {0x7200, 0, -1, ""},
      {0xFFFF, 1, -1, ""},
      {-5, 0, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tecla);
    CONKBD_teclado_numerico = static_cast<uint8_t>(c.numerico);
    EXPECT_EQ(CONKBD_traduz(c.tecla), c.codigo);
    EXPECT_STREQ(CONKBD_descreve(c.codigo), c.nome);
  }
  CONKBD_teclado_numerico = 0;
  EXPECT_STREQ(CONKBD_descreve(154), "");
  EXPECT_STREQ(CONKBD_descreve(26), "Ctrl-Z");
  EXPECT_STREQ(CONKBD_descreve(221), "Shift-F10");
  EXPECT_STREQ(CONKBD_descreve(178), "Alt-M");
  EXPECT_STREQ(CONKBD_descreve(300), "");
}

// 128 keys fit; the 129th is refused. Above 101 the buffer reports it is
// filling, and for ten calls after the count fell.
TEST(TECLADO, BufferLimits) {
  enche(102);
  EXPECT_EQ(CONKBD_buffer_enchendo(), CONKBD_QUASE_CHEIO);
  EXPECT_EQ(CONKBD_so_func00(), 'k');
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CONKBD_buffer_enchendo(), CONKBD_ENCHENDO) << i;
  EXPECT_EQ(CONKBD_buffer_enchendo(), 0);
  enche(27);
  EXPECT_EQ(CONKBD_buffer.quantos, 128);
  EXPECT_EQ(CONKBD_poe_no_buffer('z'), CONKBD_CHEIO);
  uint32_t lote[17];
  CONKBD_pega_buffer(lote);
  EXPECT_EQ(lote[0], 15u);
  EXPECT_EQ(lote[15], static_cast<uint32_t>('k'));
  EXPECT_EQ(lote[16], 113u);
  CONKBD_limpa_buffer();
  EXPECT_EQ(CONKBD_func00(), CONKBD_SEM_TECLA);
  CONKBD_pega_buffer(lote);
  EXPECT_EQ(lote[0], 0u);
  EXPECT_EQ(lote[1], 0u);
}

// Peeking leaves a key, except one without a code, which goes.
TEST(TECLADO, PeekAndRead) {
  CONKBD_poe_no_buffer(0x0000);
  CONKBD_poe_no_buffer(0x1E61);
  EXPECT_EQ(CONKBD_vetec(), -1);
  EXPECT_EQ(CONKBD_vetec(), 'a');
  EXPECT_EQ(CONKBD_func01(), 0x1E61);
  EXPECT_EQ(CONKBD_letec(), 'a');
  EXPECT_EQ(CONKBD_letec(), -1);
  EXPECT_EQ(CONKBD_vetec(), -1);
  EXPECT_EQ(CONKBD_testa(), CONKBD_EXTENDIDO);
  EXPECT_EQ(CONKBD_tem_extensoes(), 1);
}

// Console keys as curses gives them (here pushed back into its input).
TEST(TECLADO, ConsoleKeys) {
  EXPECT_EQ(NCONKBD_pega_tecla(), -1);  // no console yet
  yvtest::TelaEmArquivo tela;
  initconio();
  ASSERT_NE(conio_scr, nullptr);
  EXPECT_EQ(NCONKBD_pega_tecla(), -1);
  struct Case {
    int curses;
    int palavra;  // 0xFFFF: dropped
  };
  const Case cases[] = {{KEY_F(1), 0x3B00}, {KEY_F(12), 0x8600}, {KEY_F(22), 0x6700}, {KEY_LEFT, 0x4B00},
                        {KEY_END, 0x4F00},  {KEY_NPAGE, 0x5100}, {'\r', 0x000D},      {0xE7, 0x00E7},
                        {KEY_BACKSPACE, 0xFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curses);
    ungetch(c.curses);
    EXPECT_EQ(CONKBD_func00(), c.palavra);
  }
  ungetch(KEY_F(1));
  EXPECT_EQ(CONKBD_letec(), 187);
  // Another window of the POS's is read instead.
  WINDOW* outra = newwin(1, 1, 0, 0);
  NCONKBD_window = outra;
  ungetch('x');
  EXPECT_EQ(NCONKBD_pega_tecla(), 'x');
  NCONKBD_window = nullptr;
  delwin(outra);
}

#ifdef YV_CONKBD_COM_REMOTO

// Keys of the console, of a presentation and of the device hub meet in the
// one buffer, in the order they were moved in.
TEST(TECLADO, ConsoleAndRemoteKeysShareTheBuffer) {
  yvrig::Clock relogio(1700000000);
  EXPECT_EQ(CONKBD_habilitado, CONKBD_CONSOLE | CONKBD_REMOTO);
  yvtest::TelaEmArquivo tela;
  initconio();
  yvtest::Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta());
  ASSERT_TRUE(c.envia("r"));
  yvtest::pausa_real(50);
  ungetch(KEY_F(1));
  EXPECT_EQ(CONKBD_poe_no_buffer(0x1C0D), 0);
  EXPECT_EQ(CONKBD_letec(), 13);
  EXPECT_EQ(CONKBD_letec(), 187);
  EXPECT_EQ(CONKBD_letec(), 'r');
  EXPECT_EQ(CONKBD_letec(), -1);
  CONKBD_habilitado = CONKBD_CONSOLE;
  ASSERT_TRUE(c.envia("s"));
  yvtest::pausa_real(50);
  EXPECT_EQ(CONKBD_letec(), -1);
  EXPECT_EQ(KCONKBD_pega_tecla(), 's');
  EXPECT_EQ(KCONKBD_traduz(0x104), 0x4B00);
  KIGY_termina();
}

#else

TEST(TECLADO, ConsoleOnly) {
  EXPECT_EQ(CONKBD_habilitado, CONKBD_CONSOLE);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "KCONKBD_pega_tecla"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "KCONKBD_scantab"), nullptr);
}

#endif
