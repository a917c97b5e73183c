// The console windows: the table and YIGK.CFG, cells on a real curses screen (written to a file and read back), the frames the presentations get, the screen saver on the rig's virtual clock, the token files.
#include "conwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "kigy.h"
#include "kigy_peer.hpp"
#include "rig.hpp"
#include "tela.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::bytes;
using yvtest::Conexao;
using yvtest::TelaEmArquivo;

class Yig : public ::testing::Test {
 protected:
  yvrig::Clock relogio{1700000000};

  void TearDown() override {
    YIG_FinalizaModoGrafico();
    YIGK_modo_console = 0;
  }

  // A presentation adopted after the windows started: it reads the greeting
  // and the start-up block (the start command and a definition per window).
  Conexao apresentacao(int janelas) {
    const int cabem = (KIGY_TAM_BLOCO_MONTAGEM - 3) / 8;  // the rest did not fit in the block
    return yvtest::kigy_apresentacao(yvtest::kigy_escuta(), 3 + 8 * static_cast<size_t>(std::min(janelas, cabem)));
  }
};

// Outside column 80 of line 25 and inside the screen the cell shows the
// character; the cell of column 80, line 25 keeps what it had.
void espera_celula(int coluna, int linha, char c, int frente, int fundo) {
  const auto cel = TelaEmArquivo::celula(coluna, linha);
  EXPECT_EQ(cel.c, c) << coluna << "," << linha;
  EXPECT_EQ(cel.frente, frente) << coluna << "," << linha;
  EXPECT_EQ(cel.fundo, fundo) << coluna << "," << linha;
}

}  // namespace

// A count of 3 gives the 5 windows of the default; 8 gives 8. Every
// presentation gets the start command and each window's definition.
TEST_F(Yig, WindowCountAndStartupBlock) {
  ASSERT_EQ(YIG_inicia_modo_grafico(3), 0);
  EXPECT_EQ(YIG_Linhas(4), 1);
  EXPECT_EQ(YIG_Colunas(4), 39);
  EXPECT_EQ(YIG_Linhas(5), 0);
  Conexao c = yvtest::conecta(yvtest::kigy_escuta());
  ASSERT_GE(yvtest::kigy_adota(c), 0);
  const auto q = yvtest::quadros(c.recebe(3 + 5 * 8));
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[0], "0");
  EXPECT_EQ(q[5], bytes({'=', 9, 1, 0, 39, 0}));
  YIG_FinalizaModoGrafico();
  ASSERT_EQ(YIG_inicia_modo_grafico(8), 0);
  EXPECT_EQ(YIG_Colunas(7), 39);
  EXPECT_EQ(YIG_Colunas(8), 0);
  EXPECT_EQ(YIG_visor_disponivel(7), 1);
}

// YIGK.CFG: lines before the first "VISOR=" and for windows beyond the count
// are ignored, keys and colour names in any case, the longest colour name
// that begins the value wins, an unknown name is white, and a last line
// without line feed is lost.
TEST_F(Yig, ConfigurationFile) {
  yvtest::write_file("YIGK.CFG",
                     "COLUNAS=5\n"
                     "  visor=1\n"
                     "COLUNAS=10\nLINHAS=2\nTIT_MENSA=Operador\nFONTE_COR=azul-claro\nFUNDO_COR=Vermelho\n"
                     "LINHA_INICIAL=3\nCOLUNA_INICIAL=4\nQUALQUER=1\n"
                     "VISOR=2\nDESENHA=nao\n"
                     "VISOR=3\nFONTE_COR=ROXO\nFUNDO_COR=AZUL\n"
                     "VISOR=9\nCOLUNAS=1\n"
                     "VISOR=4\nCOLUNAS=7");
  TelaEmArquivo tela;
  YIGK_modo_console = YIGK_CONSOLE | YIGK_POSICOES;
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  EXPECT_EQ(YIG_Colunas(0), 39);
  EXPECT_EQ(YIG_Colunas(1), 10);
  EXPECT_EQ(YIG_Linhas(1), 2);
  EXPECT_EQ(YIG_visor_disponivel(2), 0);
  EXPECT_EQ(YIG_Colunas(4), 39);
  // Window 1 from column 5, line 4; position 12 is on its second line.
  EXPECT_EQ(YIG_poedisp(1, 12, 'x'), 0);
  espera_celula(4 + 2 + 1, 3 + 1 + 1, 'x', 9, 4);
  // Window 3 at its default place (line 4 + 1), white on blue.
  EXPECT_EQ(YIG_poedisp(3, 0, 'y'), 0);
  espera_celula(1, 5, 'y', 15, 1);
  // The title goes to window 2n when no other is given.
  Conexao c = apresentacao(5);
  EXPECT_EQ(YIG_escreve_titulo(1, nullptr), 0);
  EXPECT_EQ(yvtest::quadros(c.recebe(2 + 1 + 1 + 8 + 1)).at(0), "3" + bytes({2}) + "Operador" + bytes({0}));
}

// The fixed layout: window 0 on columns 41-79 and window 1 on 1-39 of line
// 24, window 24 on line 12, each in its colours; column 80 of line 25 is never
// written, and a character already shown is neither sent nor drawn again.
TEST_F(Yig, FixedLayoutOnTheConsole) {
  yvtest::write_file("YIGK.CFG", "VISOR=24\nDESENHA=SIM\n");  // from window 14 on none is drawn by default
  TelaEmArquivo tela;
  YIGK_modo_console = YIGK_CONSOLE;
  ASSERT_EQ(YIG_inicia_modo_grafico(25), 0);
  struct Case {
    int janela, posicao, coluna, linha, frente, fundo;
  };
  const Case cases[] = {{0, 0, 41, 24, 15, 6}, {0, 38, 79, 24, 15, 6}, {1, 0, 1, 24, 15, 4},
                        {1, 38, 39, 24, 15, 4}, {2, 0, 41, 23, 14, 1}, {24, 0, 41, 12, 15, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.janela);
    EXPECT_EQ(YIG_poedisp(k.janela, k.posicao, 'q'), 0);
    espera_celula(k.coluna, k.linha, 'q', k.frente, k.fundo);
  }
  EXPECT_EQ(YIG_poedisp(0, 39, 'q'), 0);  // in the buffer, on no cell
  espera_celula(80, 24, ' ', 7, 0);

  Conexao c = apresentacao(25);
  EXPECT_EQ(YIG_poedisp(1, 5, 'k'), 0);
  EXPECT_EQ(c.recebe(7), bytes({5, 0, '2', 3, 5, 0, 'k'}));
  mvwaddch(YCONIO_janela_25x80, 23, 5, 'Z');
  EXPECT_EQ(YIG_poedisp(1, 5, 'k'), 0);
  EXPECT_EQ(c.disponivel(30), "");
  espera_celula(6, 24, 'Z', 15, 4);
}

// With coordinates, a window placed on the last line never writes the cell
// of column 80 there.
TEST_F(Yig, LastCellOfTheScreenIsNeverWritten) {
  yvtest::write_file("YIGK.CFG", "VISOR=0\nLINHA_INICIAL=24\nCOLUNA_INICIAL=78\nCOLUNAS=2\nFUNDO_COR=VERDE\n");
  TelaEmArquivo tela;
  YIGK_modo_console = YIGK_CONSOLE | YIGK_POSICOES;
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  EXPECT_EQ(YIG_acrescenta_linha(0, "ab"), 0);
  espera_celula(79, 25, 'a', 15, 2);
  espera_celula(80, 25, ' ', 7, 0);
  EXPECT_EQ(TelaEmArquivo::celula(80, 25).c, ' ');
}

// The colour screens: YIGFU_<l><h>.TXT fills the screen in its attribute,
// YIGFUN<l><h>.TXT prints over it (a backslash keeps its cell).
TEST_F(Yig, ColourScreensAtStart) {
  yvtest::write_file("YIGFU_E1.TXT", "");
  yvtest::write_file("YIGFUNE1.TXT", "AB\\C\r\nD" + std::string(23, '\n') + std::string(80, 'z'));
  TelaEmArquivo tela;
  YIGK_modo_console = YIGK_CONSOLE | YIGK_POSICOES;
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  EXPECT_EQ(TelaEmArquivo::texto(1, 1, 5), "AB C ");
  espera_celula(3, 1, ' ', 14, 1);
  espera_celula(1, 2, 'D', 14, 1);
  espera_celula(50, 10, ' ', 14, 1);
  espera_celula(79, 25, 'z', 14, 1);
  espera_celula(80, 25, ' ', 7, 0);
}

// What the presentations get from each operation on a window.
TEST_F(Yig, FramesOfTheWindowOperations) {
  yvtest::write_file("YIGK.CFG", "VISOR=1\nTIT_MENSA=T\nCOLUNAS=4\nVISOR=2\nCOLUNAS=0\n");
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  Conexao c = apresentacao(5);
  struct Case {
    const char* nome;
    std::function<int()> op;
    int resultado;
    std::vector<std::string> quadros;
  };
  const Case cases[] = {
      {"draw", [] { return YIG_DesenhaJanela(1); }, 0,
       {bytes({'4', 2}), "3" + bytes({2}) + "T" + bytes({0}), bytes({'5', 2}), bytes({'4', 3}), bytes({'5', 3})}},
      {"line", [] { return YIG_acrescenta_linha(1, "abcdef"); }, 0, {"3" + bytes({3}) + "abcdef" + bytes({0})}},
      {"same char", [] { return YIG_poedisp(1, 1, 'b'); }, 0, {}},
      {"char", [] { return YIG_poedisp(1, 4, '!'); }, 0, {bytes({'2', 3, 4, 0, '!'})}},
      {"beyond", [] { return YIG_poedisp(1, 5, '!'); }, 0, {}},
      {"block", [] { return YIG_poe_bloco_disp(1, 1, "xy", 2); }, 0, {bytes({'?', 3, 1, 0, 'x', 'y'})}},
      {"same block", [] { return YIG_poe_bloco_disp(1, 1, "xy", 2); }, 0, {}},
      {"block too long", [] { return YIG_poe_bloco_disp(1, 3, "xy", 2); }, 0, {}},
      {"clear", [] { return YIG_LimpaJanela(1); }, 0, {bytes({'4', 3})}},
      {"blank after clear", [] { return YIG_poedisp(1, 0, ' '); }, 0, {}},
      {"zero size", [] { return YIG_poedisp(2, 0, 'a'); }, YIG_ERR_TAMANHO_ZERO, {}},
      {"not drawn", [] { return YIG_poedisp(14, 0, 'a'); }, 0, {}},
      {"sync definition", [] { return YIG_poe_sincro(1, -1, 0); }, 0, {bytes({'=', 3, 1, 0, 4, 0})}},
      {"sync char", [] { return YIG_poe_sincro(1, 2, 'w'); }, 0, {bytes({'2', 3, 2, 0, 'w'})}},
      {"sync blank", [] { return YIG_poe_sincro(1, 2, ' '); }, 0, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(k.op(), k.resultado);
    EXPECT_EQ(yvtest::quadros(c.disponivel(k.quadros.empty() ? 20 : 1000)), k.quadros);
  }
  EXPECT_EQ(YIG_coderro, YIG_ERR_TAMANHO_ZERO);
  // Synchronisation writes reach only presentations that need it.
  YIG_fim_sincro();
  EXPECT_EQ(YIG_poe_sincro(1, 2, 'w'), 0);
  EXPECT_EQ(c.disponivel(20), "");
}

// A number past its field, or no number, leaves the field as it was: a
// wrapped VISOR=65537 would set window 1, COLUNAS=65546 ten columns,
// LINHAS=2x two lines; the screen saver's TEMPO past 32 bits the same.
TEST_F(Yig, ConfigurationNumbersPastTheirFieldAreIgnored) {
  yvtest::write_file("YIGK.CFG",
                     "VISOR=65537\nCOLUNAS=20\n"
                     "VISOR=1\nCOLUNAS=65546\nLINHAS=2x\nCOLUNA_INICIAL=4294967297\n"
                     "VISOR=2\nCOLUNAS=12\nLINHAS=2\n");
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  EXPECT_EQ(YIG_Colunas(1), 39);
  EXPECT_EQ(YIG_Linhas(1), 1);
  EXPECT_EQ(YIG_Colunas(2), 12);
  EXPECT_EQ(YIG_Linhas(2), 2);
  YIG_FinalizaModoGrafico();
  std::filesystem::create_directories("SS/A");
  yvtest::write_file("SS/A/SSAVER.CFG", "TEMPO=4294967356 SITUACAO=7x\n");
  std::strcpy(YIG_ssaver_path, "SS");
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  EXPECT_EQ(YIG_ssaver_muda_tipo('A', 1), 'A');
  EXPECT_EQ(YIG_ssaver_def.tempo, -1);  // the default: never
  EXPECT_EQ(YIG_ssaver_def.situacao, -1);
  YIG_ssaver_path[0] = '\0';
}

// Event -2 then a tick starts the saver; in situation mode the presentations
// hear of it and get its situation word; activity ends it. A tick after
// the definition's seconds of inactivity starts it too.
TEST_F(Yig, ScreenSaver) {
  std::filesystem::create_directories("SS/A");
  yvtest::write_file("SS/A/SSAVER.CFG", "TEMPO=60\n");
  yvtest::write_file("SS/A/SSAVERA.CFG", "  SITUACAO=7 outro=1\n");
  std::strcpy(YIG_ssaver_path, "SS");
  YIGK_modo_console = YIGK_SITUACAO;
  YIG_situacao = 0x0102;
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  Conexao c = apresentacao(5);
  EXPECT_EQ(YIG_ssaver_trata(-2), 0);
  EXPECT_EQ(YIG_ssaver_ativo(), 0);
  EXPECT_EQ(YIG_ssaver_def.tempo, 60);
  EXPECT_EQ(YIG_ssaver_situacao(), 7);
  YIG_ssaver_trata(-1);
  EXPECT_EQ(YIG_ssaver_ativo(), 1);
  EXPECT_EQ(c.recebe(5), bytes({3, 0, 'F', 7, 0}));
  YIG_ssaver_trata(0);
  EXPECT_EQ(YIG_ssaver_ativo(), 0);
  EXPECT_EQ(c.recebe(5), bytes({3, 0, 'F', 2, 1}));
  relogio.advance_ms(59000);
  YIG_ssaver_trata(-1);
  EXPECT_EQ(YIG_ssaver_ativo(), 0);
  relogio.advance_ms(1000);
  YIG_ssaver_trata(-1);
  EXPECT_EQ(YIG_ssaver_ativo(), 1);
  // A type without definition is not taken unless forced; its defaults
  // never start the saver.
  EXPECT_EQ(YIG_ssaver_muda_tipo('B', 0), 'A');
  EXPECT_EQ(YIG_ssaver_muda_tipo('B', 1), 'B');
  EXPECT_EQ(YIG_ssaver_ativo(), 0);
  EXPECT_EQ(YIG_ssaver_def.tempo, -1);
  YIG_ssaver_trata(-2);
  YIG_ssaver_trata(-1);
  EXPECT_EQ(YIG_ssaver_ativo(), 0);
}

namespace {
std::vector<std::string> g_tokens;
int guarda_token(const char* t) {
  g_tokens.emplace_back(t);
  return 1;
}
}  // namespace

TEST_F(Yig, TokenFilesAndKeys) {
  yvtest::write_file("ARGS.TXT", "  A=1\tB=2 \r\nC=3\n\x1a" "D=4\n");
  EXPECT_EQ(YIG_le_arq_de_argumentos("ARGS.TXT", guarda_token), 0);
  EXPECT_EQ(g_tokens, (std::vector<std::string>{"A=1", "B=2", "C=3"}));
  EXPECT_EQ(YIG_le_arq_de_argumentos("NAO_HA.TXT", guarda_token), 0);
  yvtest::write_file("LONGA.TXT", std::string(2048, 'x') + "\nE=5\n");
  g_tokens.clear();
  EXPECT_EQ(YIG_le_arq_de_argumentos("LONGA.TXT", guarda_token), 0);
  EXPECT_TRUE(g_tokens.empty());
  EXPECT_STREQ(YIG_compara_argumento("tempo=5", "TEMPO="), "5");
  EXPECT_EQ(YIG_compara_argumento("TEMP", "TEMPO="), nullptr);
  EXPECT_EQ(YIG_compara_argumento(nullptr, "X"), nullptr);
  EXPECT_STREQ(YIG_MsgErro(-19), "YIG: erro -19.");
}
