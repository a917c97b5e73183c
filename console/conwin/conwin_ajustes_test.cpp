// The console windows' settings through the settings rig: "YIGK.CFG" read
// at each start of the windows, the screen saver's "SSAVER.CFG" and
// "SSAVERA.CFG" read at each reload, and the presentation server's start
// options. YIGK.CFG and the saver files are compared by hand (their keys
// taken from the reader); the options go through the option parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ajustes.hpp"
#include "conwin.h"
#include "kigy.h"
#include "kigy_peer.hpp"
#include "rig.hpp"
#include "tela.hpp"
#include "yv_text.hpp"
#include "yvtest.hpp"

namespace {

const char* const kCores[] = {"BRANCO",     "AZUL",        "VERDE",     "CYAN",           "VERMELHO",      "MAGENTA",
                              "MARROM",     "LIGHTGRAY",   "DARKGRAY",  "AZUL-CLARO",     "VERDE-CLARO",   "LIGHTCYAN",
                              "VERMELHO-CLARO", "MAGENTA-CLARO", "AMARELO", "PRETO"};
const int kValores[] = {15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0};

std::string nome_da_cor(int v) {
  for (size_t i = 0; i < 16; ++i)
    if (kValores[i] == v) return kCores[i];
  return "(colour " + std::to_string(v) + ")";
}

// Window 1 of five, placed by its settings on a curses screen: its
// columns, lines and drawing flag through the accessors, its colours in the
// cell its first position draws, its title as a presentation receives it.
// The settings under test follow "VISOR=1"; "VISOR=" itself is answered as
// the window that took "COLUNAS=7" after it.
TEST(ConwinAjustes, YigkSettingsAreReadWholeOrLeaveTheWindowAsItWas) {
  yvrig::Clock relogio{1700000000};
  yvtest::TelaEmArquivo tela;
  ajustes::Leitor l;
  l.nome = "libyvconwin YIGK.CFG";
  std::vector<std::string> cores(std::begin(kCores), std::end(kCores));
  ajustes::Chave fundo = ajustes::escolha("FUNDO_COR", cores);
  fundo.recusado = "BRANCO";  // a value that matches no colour name is white
  ajustes::Chave fonte = fundo;
  fonte.nome = "FONTE_COR";
  // The console shows 8 background colours, the low three bits of the one
  // held: the background is in the table for its coverage.
  fundo.so_cobertura = true;
  ajustes::Chave titulo = ajustes::texto("TIT_MENSA", 60);
  titulo.corta = true;  // a title shown, cut to its 60 characters
  // A window's place is drawn only inside the 80 x 25 screen and never
  // sent: in the table for its coverage.
  ajustes::Chave coluna = ajustes::inteiro("COLUNA_INICIAL", INT32_MIN, INT32_MAX);
  coluna.so_cobertura = true;
  ajustes::Chave linha = coluna;
  linha.nome = "LINHA_INICIAL";
  l.chaves = {ajustes::natural("VISOR", 0, 4),
              ajustes::natural("COLUNAS", 0, 65535),
              ajustes::natural("LINHAS", 0, 65535),
              ajustes::escolha("DESENHA", {"NAO", "SIM"}),
              fundo,
              fonte,
              titulo,
              coluna,
              linha};
  // One presentation for every run, adopted at the first start: each
  // start reads the file afresh, and the title goes to the presentations.
  YIGK_modo_console = YIGK_CONSOLE | YIGK_POSICOES;
  ASSERT_EQ(YIG_inicia_modo_grafico(5), 0);
  yvtest::Conexao apresentacao = yvtest::kigy_apresentacao(yvtest::kigy_escuta(), 3 + 8 * 5);
  l.le = [&apresentacao](const ajustes::Ajustes& a) {
    std::string cfg;
    bool visor = false;
    for (const auto& [k, v] : a) {
      visor = visor || k == "VISOR";
      cfg += k + "=" + v + "\n";
    }
    cfg = visor ? cfg + "COLUNAS=7\n" : "VISOR=1\n" + cfg;
    yvtest::write_file("YIGK.CFG", cfg);
    EXPECT_EQ(YIG_inicia_modo_grafico(5), 0);
    std::map<std::string, std::string> r;
    r["VISOR"] = "(none)";
    for (int w = 0; w < 5; ++w)
      if (YIG_Colunas(w) == 7) r["VISOR"] = std::to_string(w);
    r["COLUNAS"] = std::to_string(YIG_Colunas(1));
    r["LINHAS"] = std::to_string(YIG_Linhas(1));
    r["DESENHA"] = YIG_visor_disponivel(1) != 0 || YIG_Colunas(1) == 0 || YIG_Linhas(1) == 0 ? "SIM" : "NAO";
    if (YIG_visor_disponivel(1) != 0 && YIG_poedisp(1, 0, 'q') == 0)
      r["FONTE_COR"] = nome_da_cor(yvtest::TelaEmArquivo::celula(1, 3).frente);  // column 0, line 2 of window 1
    (void)apresentacao.disponivel();
    // The text frame: its length, "3", the window (2n), the title, its NUL;
    // none for an empty title. Window 0's title "fim" marks the end.
    EXPECT_EQ(YIG_escreve_titulo(1, nullptr), 0);
    EXPECT_EQ(YIG_escreve_titulo(0, "fim"), 0);
    const std::string fim = "3" + yvtest::bytes({0}) + "fim" + yvtest::bytes({0});
    std::string recebido;
    for (int i = 0; i < 100 && recebido.find(fim) == std::string::npos; ++i) recebido += apresentacao.disponivel(100);
    r["TIT_MENSA"] = "";
    for (const std::string& q : yvtest::quadros(recebido))
      if (q.size() >= 3 && q[0] == '3' && q[1] == 2) r["TIT_MENSA"] = q.substr(2, q.size() - 3);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 9, 12 + 12 + 12 + 5 + 19 + 5));
  YIG_FinalizaModoGrafico();
  YIGK_modo_console = 0;
}

// The saver's two files: a value of SSAVERA.CFG that is no int keeps the
// one SSAVER.CFG gave, and one of SSAVER.CFG the definition's default.
TEST(ConwinAjustes, ScreenSaverSettingsAreReadWholeOrKeepTheValueBefore) {
  std::filesystem::create_directories("ss/A");
  yv::copy_text(YIG_ssaver_path, sizeof YIG_ssaver_path, "ss");
  ajustes::Leitor l;
  l.nome = "libyvconwin SSAVER.CFG";
  l.chaves = {ajustes::inteiro("TEMPO", INT32_MIN, INT32_MAX, true),
              ajustes::inteiro("SITUACAO", INT32_MIN, INT32_MAX, true)};
  l.le = [](const ajustes::Ajustes& a) {
    std::string primeiro, segundo;
    for (size_t i = 0; i < a.size(); ++i) (i == 0 ? primeiro : segundo) += a[i].first + "=" + a[i].second + "\n";
    yvtest::write_file("ss/A/SSAVER.CFG", primeiro);
    yvtest::write_file("ss/A/SSAVERA.CFG", segundo);
    YIG_ssaver_muda_tipo('A', 1);
    return std::map<std::string, std::string>{{"TEMPO", std::to_string(YIG_ssaver_def.tempo)},
                                              {"SITUACAO", std::to_string(YIG_ssaver_situacao())}};
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 2 * 12));
}

// The server's options, each after an earlier one: a value past the field
// is not taken (answer 0) and the earlier value stays.
TEST(ConwinAjustes, ServerOptionsAreReadWholeOrKeepTheValueBefore) {
  const uint16_t base = KIGY_servidor_port_base, modo = KIGY_servidor_modo_handshake;
  const int32_t fixo = KIGY_numero_fixo;
  ajustes::Leitor l;
  l.nome = "libyvconwin options";
  l.chaves = {ajustes::natural("SERVIDOR.PORTA", 0, 65535, true), ajustes::natural("SERVIDOR.FIXO", 0, 65535, true),
              ajustes::natural("SERVIDOR.MODO", 0, 65535, true)};
  l.le = [&](const ajustes::Ajustes& a) {
    KIGY_servidor_port_base = base;
    KIGY_numero_fixo = fixo;
    KIGY_servidor_modo_handshake = modo;
    for (const auto& [k, v] : a) (void)KIGY_tratou_argumento((k + "=" + v).c_str());
    return std::map<std::string, std::string>{{"SERVIDOR.PORTA", std::to_string(KIGY_servidor_port_base)},
                                              {"SERVIDOR.FIXO", std::to_string(KIGY_numero_fixo)},
                                              {"SERVIDOR.MODO", std::to_string(KIGY_servidor_modo_handshake)}};
  };
  EXPECT_TRUE(ajustes::passa(l, 3, 3 * 12));
  KIGY_servidor_port_base = base;
  KIGY_numero_fixo = fixo;
}

}  // namespace
