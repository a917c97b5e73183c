// The console libraries over ncurses on a real terminal: the driver program in a tmux pane, keys sent as the terminal sends them, the screen read back with its colours and cursor.
#include <gtest/gtest.h>

#include <string>

#include "apresentacao.hpp"
#include "tmux.hpp"
#include "yvtest.hpp"

namespace {

const std::string kDriver = YV_CONSOLE_DRIVER;

// Keys the driver read, one "code<TAB>name" line each.
std::string lidas(size_t linhas) {
  std::string s;
  for (int i = 0; i < 1000; ++i) {
    s = yvtest::read_file("teclas.txt");
    size_t n = 0;
    for (char c : s) n += c == '\n';
    if (n >= linhas) break;
    ::poll(nullptr, 0, 10);
  }
  return s;
}

// The driver ended by itself, cleanly and without a sanitizer report.
void termina_bem(yvtest::Tmux& t) {
  t.teclas("q");
  EXPECT_EQ(yvtest::Tmux::fim(), 0);
  EXPECT_EQ(yvtest::read_file("err.txt"), "");
}

std::string texto(const std::vector<yvtest::Tmux::Celula>& linha, int de, int n) {
  std::string s;
  for (int c = de; c < de + n; ++c) s.push_back(linha[static_cast<size_t>(c - 1)].c);
  return s;
}

}  // namespace

// Function and cursor keys arrive as escape sequences and reach the POS as
// their BIOS codes and names.
TEST(ConsoleTmux, TerminalKeysBecomeKeyCodes) {
  yvtest::Tmux t(kDriver + " teclas");
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(yvtest::Tmux::espera("pronto"));
  ASSERT_TRUE(t.teclas("F1 Enter Left End F12 NPage a"));
  EXPECT_EQ(lidas(7),
            "187\tF1\n13\tEnter\n203\t(seta para esquerda)\n207\tEnd\n198\tF12\n209\tPageDown\n97\ta\n");
  termina_bem(t);
}

// A presentation's key and a console key meet in the one buffer.
TEST(ConsoleTmux, ConsoleAndPresentationKeysMeet) {
  const uint16_t porta = yvtest::port();
  yvtest::Tmux t(kDriver + " teclas " + std::to_string(porta));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(yvtest::Tmux::espera("pronto"));
  yvtest::Conexao p = yvtest::conecta(porta);
  ASSERT_TRUE(p.ok());
  ASSERT_TRUE(p.envia("r"));
  EXPECT_EQ(lidas(1), "114\tr\n");
  ASSERT_TRUE(t.teclas("F2"));
  EXPECT_EQ(lidas(2), "114\tr\n188\tF2\n");
  termina_bem(t);
}

// The fixed layout in its colours, the bright ones included: the terminal
// shows what the windows wrote.
TEST(ConsoleTmux, WindowsInTheirColours) {
  yvtest::Tmux t(kDriver + " janelas 1");
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(yvtest::Tmux::espera("pronto"));
  const auto tela = t.tela();
  struct Case {
    int janela, coluna, linha, frente, fundo;
  };
  const Case cases[] = {{0, 41, 24, 15, 6}, {1, 1, 24, 15, 4}, {2, 41, 23, 14, 1}, {3, 1, 23, 10, 0},
                        {4, 41, 22, 15, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.janela);
    const auto& linha = tela[static_cast<size_t>(k.linha - 1)];
    EXPECT_EQ(texto(linha, k.coluna, 7), "JANELA" + std::to_string(k.janela));
    EXPECT_EQ(linha[static_cast<size_t>(k.coluna - 1)].frente, k.frente);
    EXPECT_EQ(linha[static_cast<size_t>(k.coluna - 1)].fundo, k.fundo);
  }
  EXPECT_EQ(texto(tela[24], 1, 80), std::string(80, ' '));
  termina_bem(t);
}

// Box lines drawn with an attribute, and the cursor at the last cell.
TEST(ConsoleTmux, VideoLinesAndCursor) {
  yvtest::Tmux t(kDriver + " video");
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(yvtest::Tmux::espera("pronto"));
  const auto tela = t.tela();
  EXPECT_EQ(texto(tela[5], 1, 11), "---------- ");
  EXPECT_EQ(tela[5][0].frente, 14);
  EXPECT_EQ(tela[5][0].fundo, 1);
  EXPECT_EQ(t.cursor(), std::make_pair(80, 25));
  termina_bem(t);
}
