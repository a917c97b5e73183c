// The beep of both builds: the bell curses writes to a real (file) terminal, and in libyvbeepremote the beep command a presentation gets.
#include "beep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tela.hpp"
#ifdef YV_BEEP_COM_REMOTO
#include "kigy_peer.hpp"
#include "rig.hpp"
#define BIP BeepRemoto
#else
#define BIP BeepConsole
#endif

namespace {
long sinos() {
  const std::string s = yvtest::TelaEmArquivo::saida();
  return std::count(s.begin(), s.end(), '\a');
}
}  // namespace

// Before the console exists there is nothing to beep on.
TEST(BIP, NothingBeforeTheConsole) {
  yvtest::TelaEmArquivo tela;
  EXPECT_EQ(YBIP_bip(), 0);
  initconio();
  const long antes = sinos();
  EXPECT_EQ(YBIP_bip(), 0);
  EXPECT_EQ(sinos(), antes + 1);
}

#ifdef YV_BEEP_COM_REMOTO

// Bit 1 alone: the presentations get 01 00 'a', the console stays quiet;
// bit 0 alone the other way round.
TEST(BIP, PresentationsAndConsoleBySetting) {
  yvrig::Clock relogio(1700000000);
  EXPECT_EQ(YBIP_habilitado, YBIP_CONSOLE | YBIP_REMOTO);
  yvtest::TelaEmArquivo tela;
  initconio();
  yvtest::Conexao c = yvtest::kigy_apresentacao(yvtest::kigy_escuta());
  const long antes = sinos();
  YBIP_habilitado = YBIP_REMOTO;
  EXPECT_EQ(YBIP_bip(), 0);
  EXPECT_EQ(c.recebe(3), yvtest::bytes({1, 0, 'a'}));
  EXPECT_EQ(sinos(), antes);
  YBIP_habilitado = YBIP_CONSOLE;
  EXPECT_EQ(YBIP_bip(), 0);
  EXPECT_EQ(c.disponivel(20), "");
  EXPECT_EQ(sinos(), antes + 1);
  KIGY_termina();
}

#else

TEST(BIP, ConsoleOnly) {
  EXPECT_EQ(YBIP_habilitado, YBIP_CONSOLE);
  yvtest::TelaEmArquivo tela;
  initconio();
  const long antes = sinos();
  YBIP_habilitado = YBIP_REMOTO;
  EXPECT_EQ(YBIP_bip(), 0);
  EXPECT_EQ(sinos(), antes);
}

#endif
