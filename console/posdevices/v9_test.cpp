// The operator's windows over the real console windows, seen from a
// loopback presentation: the memory layout, the changed bit, off windows,
// the replay to a new presentation, block writes and a fatal call.
#include "v9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "conwin.h"
#include "kigy.h"
#include "kigy_peer.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::bytes;
using yvtest::Conexao;

// The window sizes used below: window 1 one line of 10, windows 2 to 4 ten
// lines of 80, window 5 no columns; the others one line of 39.
const char* const kJanelas =
    "VISOR=1\nCOLUNAS=10\n"
    "VISOR=2\nLINHAS=10\nCOLUNAS=80\nVISOR=3\nLINHAS=10\nCOLUNAS=80\nVISOR=4\nLINHAS=10\nCOLUNAS=80\n"
    "VISOR=5\nCOLUNAS=0\n";

class V9 : public ::testing::Test {
 protected:
  V9() {
    yvtest::write_file("YIGK.CFG", kJanelas);
    std::memset(V9_buffer, 0, sizeof V9_buffer);
    V9_nvmem.flags = 0;
  }
  ~V9() override { V9_fimdsp(); }

  // A presentation adopted after the windows started (it read the start-up
  // block), with block writes when asked.
  Conexao apresentacao(int janelas, bool blocos = false) {
    Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta(), 3 + 8 * static_cast<size_t>(janelas));
    YIG_fim_sincro();
    if (blocos) {
      EXPECT_TRUE(c.envia(bytes({0x00, 0x03, 0x00, 0x01, 0x01, 0x08})));
      int t = 0;
      for (int k = 0; k < 2000 && KIGY_apresentacoes_suportam(6, 1) == 0; ++k) {
        KIGY_ha_tecla(&t);
        yvtest::pausa_real(1);
      }
      EXPECT_EQ(KIGY_apresentacoes_suportam(6, 1), 1);
    }
    return c;
  }
  static std::vector<std::string> quadros(const Conexao& c, int ms = 1000) {
    return yvtest::quadros(c.disponivel(ms));
  }
  yvrig::Clock relogio{1700000000};

  static unsigned campo(int janela, int deslocamento) {
    const int at = 8 * janela + 1 + deslocamento;
    return V9_buffer[at] | unsigned(V9_buffer[at + 1]) << 8;
  }
  static unsigned posicao(int j) { return campo(j, 2); }
  static unsigned tamanho(int j) { return campo(j, 4); }
  static unsigned deslocamento(int j) { return campo(j, 6); }
  static const char* texto(int j) { return reinterpret_cast<const char*>(V9_buffer + 257 + deslocamento(j)); }
};

// 40 windows give 32; sizes are lines * columns + 1, at least 50; windows
// past the usable size get offset 0 and size 2, and the usable size is never
// taken above the buffer's.
TEST_F(V9, StartLaysOutTheMemory) {
  V9_tambuf = 100000;
  EXPECT_EQ(V9_inidsp(40), &V9_nvmem);
  EXPECT_EQ(V9_buffer[0], 32);
  EXPECT_EQ(V9_nvmem.flags & 1, 1);
  struct Caso {
    int janela;
    unsigned tamanho, deslocamento;
  };
  const Caso casos[] = {{0, 50, 2}, {1, 50, 52}, {2, 801, 102}, {3, 801, 903}, {4, 2, 0}, {5, 50, 1704}, {6, 50, 1754}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.janela);
    EXPECT_EQ(tamanho(c.janela), c.tamanho);
    EXPECT_EQ(deslocamento(c.janela), c.deslocamento);
  }
  EXPECT_EQ(V9_qtas_colunas(40), 4);
  EXPECT_EQ(V9_qtas_linhas(40), 1);
  EXPECT_EQ(V9_qtas_colunas(1), 10);
  V9_tambuf = V9_TAM_BUFFER;
}

TEST_F(V9, MessagesAndTheChangedBit) {
  V9_inidsp(3);
  Conexao c = apresentacao(5);
  V9_nvmem.flags = 0;
  V9_mensa(1, "abc");
  EXPECT_EQ(V9_nvmem.flags & 1, 1);
  EXPECT_STREQ(texto(1), "abc");
  EXPECT_EQ(quadros(c), (std::vector<std::string>{"3" + bytes({3}) + "abc" + bytes({0})}));
  // The same text again: nothing sent, the bit alone, the position moves on.
  V9_nvmem.flags = 0;
  V9_poscur(1, 50);
  V9_mensa(1, "abc");
  EXPECT_EQ(V9_nvmem.flags, 0);
  EXPECT_EQ(posicao(1), 3u);
  EXPECT_TRUE(quadros(c, 50).empty());
  // Without marking, the memory still changes.
  V9_sem_marcar_nv = 1;
  V9_pos_escr(1, 0, 'x');
  EXPECT_STREQ(texto(1), "xbc");
  EXPECT_EQ(V9_nvmem.flags, 0);
  EXPECT_EQ(quadros(c), (std::vector<std::string>{bytes({'2', 3, 0, 0, 'x'})}));
  V9_sem_marcar_nv = 0;
  V9_cldsp(1);
  EXPECT_EQ(V9_nvmem.flags & 1, 1);
  EXPECT_STREQ(texto(1), "");
  EXPECT_EQ(posicao(1), 1u);
}

// An off window keeps its text in the memory; switching it on draws it.
TEST_F(V9, OffWindowsKeepTheirText) {
  V9_inidsp(3);
  Conexao c = apresentacao(5);
  V9_dispoff(1);
  EXPECT_EQ(V9_invisivel(1), 1);
  EXPECT_EQ(quadros(c), (std::vector<std::string>{bytes({'4', 3})}));
  V9_poedisp(1, 'Z');
  V9_poedisp(1, 'Y');
  EXPECT_TRUE(quadros(c, 50).empty());
  EXPECT_STREQ(texto(1), "ZY");
  V9_dispon(1);
  EXPECT_EQ(V9_invisivel(1), 0);
  EXPECT_EQ(quadros(c), (std::vector<std::string>{bytes({'2', 3, 0, 0, 'Z'}), bytes({'2', 3, 1, 0, 'Y'})}));
  EXPECT_EQ(V9_invisivel(9), 0);
}

// A presentation that needs synchronisation gets the windows that are on,
// their definitions and texts, before the next write.
TEST_F(V9, ReplayToANewPresentation) {
  V9_inidsp(3);
  V9_mensa(1, "hi");
  V9_mensa(2, "ok");
  Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta(), 3 + 8 * 5);
  ASSERT_NE(YIG_precisa_sincronizar(), 0);
  V9_poedisp(1, '!');
  const auto q = quadros(c);
  ASSERT_GE(q.size(), 5u);
  EXPECT_EQ(q[0].substr(0, 2), bytes({'=', 3}));
  EXPECT_EQ(q[1], bytes({'2', 3, 0, 0, 'h'}));
  EXPECT_EQ(q[2], bytes({'2', 3, 1, 0, 'i'}));
  EXPECT_EQ(q[3].substr(0, 2), bytes({'=', 5}));
  EXPECT_EQ(YIG_precisa_sincronizar(), 0);
}

// A block longer than the rest of the window's text is cut there: the next
// window's text is never written.
TEST_F(V9, BlocksAreCutAtTheWindowText) {
  V9_inidsp(5);
  Conexao c = apresentacao(5, true);
  V9_mensa(3, "next");
  (void)quadros(c);
  V9_poscur(2, 799);
  V9_poe_bloco_disp(2, "ABCDE", 5);
  EXPECT_EQ(std::string(texto(2) + 799, 2), "AB");
  EXPECT_STREQ(texto(3), "next");
  EXPECT_EQ(posicao(2), 0u);
  V9_poe_bloco_disp(2, "xy", 2);
  EXPECT_EQ(std::string(texto(2), 2), "xy");
  EXPECT_EQ(posicao(2), 2u);
  // The text's last byte lies past the window's cells: the console windows
  // drew nothing of the first run.
  EXPECT_EQ(quadros(c), (std::vector<std::string>{bytes({'?', 5, 0, 0, 'x', 'y'})}));
  // A window that did not fit has two bytes at offset 0.
  V9_poe_bloco_disp(4, "xyz", 3);
  EXPECT_EQ(tamanho(4), 2u);
}

TEST_F(V9, FailingConsoleCallEndsTheProcess) {
  V9_inidsp(6);
  EXPECT_EXIT(V9_poedisp(5, 'a'), ::testing::ExitedWithCode(1), "v9,552: YIG: erro -19\\.");
}

}  // namespace
