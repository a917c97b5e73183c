// The customer display: types, windows and physical mode, and the refresh
// engine that sends the image to PS/2 displays on the rig's simulated
// keyboard controller and to serial displays on its pseudo-terminals.
#include "visor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "posdevices_teste.hpp"
#include "rig.hpp"
#include "magcard.h"
#include "serport.h"
#include "tecladosusb_roteiro.hpp"
#include "tecpc_teste.hpp"
#include "tecserial.h"

namespace {

using K = yvrig::PcKeyboardController;

class Visor : public pdteste::Controlador {
 protected:
  Visor() { relogio.auto_step_us(1000); }
  ~Visor() override { POSDEVICESLOG_termina(); }

  // A type started, one window over the whole display, nothing recorded.
  void inicia(int tipo, int origem = 0, int largura = 80) {
    ASSERT_EQ(YVIS_muda_tipo(tipo), 0);
    ASSERT_EQ(YVIS_configura(1), 0);
    ASSERT_EQ(YVIS_janela(0, origem, largura), 0);
    YVIS_inidsp();
    conclui();
    kbc.clear_writes();
  }
  // A flush ends when the scan is back where it began; the refresh itself
  // ends after a pass without differences.
  void conclui() {
    for (int i = 0; i < 2 * 80 + 2; ++i) YVIS_escalador();
  }
  // Steps until the engine writes to the controller.
  void passo_ate_escrever() {
    for (int i = 0; i < 2 * 80 + 2 && kbc.writes().empty(); ++i) YVIS_escalador();
  }
  // The text of window w read back through the cursor.
  std::string texto(int w) {
    std::string s;
    for (int k = 0; k < YVIS_largura(w); ++k) {
      YVIS_poscur(w, static_cast<unsigned>(k));
      s += static_cast<char>(YVIS_ledisp(w));
    }
    return s;
  }

  yvrig::Clock relogio;
};

TEST_F(Visor, TypeSelection) {
  relogio.auto_step_us(0);
  ASSERT_EQ(YVIS_muda_tipo(1), 0);
  EXPECT_EQ(YVIS_tipo, 1);
  // 0xFF unprefixed and 900 ms, then display on and clear as commands, then on.
  EXPECT_EQ(kbc.data_hex(), "FF A0 0C A0 01 A0 0C");
  EXPECT_GE(relogio.elapsed_us(), 899000);
  EXPECT_EQ(YVIS_invisivel(), 0);

  EXPECT_EQ(YVIS_muda_tipo(3), 0);
  EXPECT_EQ(YVIS_tipo, 2);
  for (int t : {9, 10, 12, 14, -2, 22}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(YVIS_muda_tipo(t), 1);
    EXPECT_EQ(YVIS_tipo, 2);
  }
  EXPECT_EQ(YVIS_muda_tipo(15), 0);
  EXPECT_EQ(YVIS_muda_tipo(0), 0);
  EXPECT_EQ(YVIS_tipo, 0);
}

// -1 keeps the type but blanks the image: the next flush writes blanks.
TEST_F(Visor, KeepingTheTypeBlanksTheImage) {
  inicia(1);
  YVIS_mensa(0, "AB");
  YVIS_flush();
  EXPECT_NE(kbc.data_hex().find("08 41 42"), std::string::npos);
  kbc.clear_writes();
  EXPECT_EQ(YVIS_muda_tipo(-1), 0);
  EXPECT_EQ(YVIS_tipo, 1);
  YVIS_flush();
  const auto dados = kbc.bytes(K::kData);
  EXPECT_EQ(std::count(dados.begin(), dados.end(), 0x41), 0);
  EXPECT_GE(std::count(dados.begin(), dados.end(), 0x20), 80);
}

TEST_F(Visor, WindowDefinitions) {
  EXPECT_EQ(YVIS_configura(4), 1);
  EXPECT_EQ(YVIS_configura(-1), 0);
  ASSERT_EQ(YVIS_configura(1), 0);
  EXPECT_EQ(YVIS_janela(0, 0, 200), 0);
  EXPECT_EQ(YVIS_largura(0), 80);
  EXPECT_EQ(YVIS_janela(1, 0, 10), 1);
  EXPECT_EQ(YVIS_largura(5), 16);
  EXPECT_EQ(YVIS_lecur(5), -1);
  EXPECT_EQ(YVIS_ledisp(5), -1);
  // Nothing may reach past the 80 positions.
  EXPECT_EQ(YVIS_janela(0, 80, 1), 1);
  EXPECT_EQ(YVIS_janela(0, -1, 4), 1);
  EXPECT_EQ(YVIS_janela(0, 4, -1), 1);
  EXPECT_EQ(YVIS_largura(0), 80);
  EXPECT_EQ(YVIS_janela(0, 70, 20), 0);
  EXPECT_EQ(YVIS_largura(0), 10);
  // Width 0: an invalid window.
  EXPECT_EQ(YVIS_janela(0, 0, 0), 0);
  EXPECT_EQ(YVIS_largura(0), 16);
}

// A width-4 window at 36 shows the first four of six letters.
TEST_F(Visor, MessageIsCutAtTheWindowWidth) {
  inicia(1, 36, 4);
  YVIS_mensa(0, "ABCDEF");
  EXPECT_EQ(YVIS_lecur(0), 0);
  YVIS_flush();
  EXPECT_EQ(kbc.data_hex(), "A0 A4 08 41 42 43 44 09");
}

TEST_F(Visor, ShiftsAndRotations) {
  inicia(0, 0, 4);
  YVIS_mensa(0, "ABCD");
  YVIS_rotvisor(0, 1);
  EXPECT_EQ(texto(0), "BCDA");
  YVIS_rotvisor(0, 0);
  EXPECT_EQ(texto(0), "ABCD");
  YVIS_dspdir(0);
  EXPECT_EQ(texto(0), " ABC");
  YVIS_dspesq(0);
  EXPECT_EQ(texto(0), "ABC ");
  YVIS_melim(0, "Z");
  EXPECT_EQ(texto(0), "Z   ");
  ASSERT_EQ(YVIS_janela(0, 0, 1), 0);
  YVIS_dspesq(0);
  EXPECT_EQ(texto(0), " ");
}

TEST_F(Visor, PhysicalModeHidesTheWindows) {
  inicia(1, 0, 40);
  YVIS_fisico_ativa();
  kbc.clear_writes();
  YVIS_mensa(0, "HI");
  YVIS_fisico_linha(1, "XY");
  YVIS_fisico_linha(2, "no such line");
  YVIS_flush();
  EXPECT_EQ(kbc.data_hex(), "A0 C0 08 58 59 09");
  kbc.clear_writes();
  YVIS_fisico_desativa();
  const std::string hex = kbc.data_hex();
  EXPECT_NE(hex.find("A0 80 08 48 49"), std::string::npos) << hex;
  EXPECT_EQ(hex.find("58"), std::string::npos) << hex;
}

TEST_F(Visor, PhysicalRowOfTheType) {
  YVIS_tipo = 19;
  uint32_t v = 0;
  EXPECT_EQ(YVIS_ledspfisico(&v), &v);
  const auto* b = reinterpret_cast<const unsigned char*>(&v);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(b[1], 32);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 32);
  EXPECT_EQ(YVIS_ledspfisico(nullptr), nullptr);
}

// Gertec PS/2 type 4: bursts of four, and a burst never passes column 39.
TEST_F(Visor, GertecPs2BurstsStopAtTheLineEnd) {
  inicia(4);
  YVIS_poscur(0, 36);
  YVIS_mensa(0, "ABCDEF");  // 36..41
  passo_ate_escrever();
  // Cursor to column 37 row 1, then four characters in mode 2.
  EXPECT_EQ(kbc.data_hex(), "FB 09 25 01 FC FB 41 42 43 44 FC");
  kbc.clear_writes();
  passo_ate_escrever();
  EXPECT_EQ(kbc.data_hex(), "FB 09 01 02 FC FB 45 46 FC");
}

// A cursor move the busy controller lost makes the whole display be
// written again from position 0.
TEST_F(Visor, LostCursorMoveRewritesTheDisplay) {
  inicia(4);
  YVIS_poscur(0, 10);
  YVIS_poedisp(0, 'A');
  kbc.busy(true);
  passo_ate_escrever();
  EXPECT_EQ(kbc.data_hex(), "F4 F4 F4 F4 F4");
  kbc.busy(false);
  kbc.clear_writes();
  passo_ate_escrever();
  EXPECT_EQ(kbc.data_hex().substr(0, 14), "FB 09 01 01 FC");
}

// Type 15 writes its whole burst of 40, changed or not.
TEST_F(Visor, Type15WritesWholeBursts) {
  inicia(15);
  YVIS_poedisp(0, 'A');
  passo_ate_escrever();
  const auto dados = kbc.bytes(K::kData);
  // Cursor command (A0 80), 08, forty characters, 09.
  ASSERT_EQ(dados.size(), 2u + 1 + 40 + 1);
  EXPECT_EQ(dados[3], 'A');
  EXPECT_EQ(dados.back(), 0x09);
}

// After the idle time the whole display is written again.
TEST_F(Visor, IdleDisplayIsRewritten) {
  YVIS_max_repouso = 5;
  inicia(1);
  YVIS_mensa(0, "A");
  YVIS_flush();
  conclui();  // the last of these sets the idle deadline
  kbc.clear_writes();
  relogio.advance_ms(4000);
  YVIS_escalador();
  EXPECT_TRUE(kbc.writes().empty());
  relogio.advance_ms(2000);
  YVIS_escalador();  // the deadline passed: everything again
  YVIS_flush();
  const auto dados = kbc.bytes(K::kData);
  EXPECT_EQ(std::count(dados.begin(), dados.end(), 'A'), 1);
  EXPECT_GE(dados.size(), 80u);
}

// Type 9 has no device: a change stays pending and the flush ends at 30 s.
TEST_F(Visor, FlushWithoutDeviceEndsAtItsLimit) {
  relogio.auto_step_us(100000);
  ASSERT_EQ(YVIS_configura(1), 0);
  ASSERT_EQ(YVIS_janela(0, 0, 40), 0);
  YVIS_tipo = 9;
  const int64_t antes = relogio.elapsed_us();
  YVIS_mensa(0, "A");
  YVIS_flush();
  EXPECT_GE(relogio.elapsed_us() - antes, 29000000);
  EXPECT_LT(relogio.elapsed_us() - antes, 32000000);
}

// While a card is being read the keyboard link is the reader's.
TEST_F(Visor, NoStepWhileACardIsRead) {
  inicia(1);
  unsigned char cartao[2 + 80] = {};
  ECF9MAG_tipo = ECF9MAG_TECLAS_CHAVES;
  ASSERT_EQ(MAGbuff(cartao, 80), MAG_OK);
  ASSERT_EQ(ECF9_tratou_magnetico('{'), 1);
  ASSERT_EQ(ECF9MAG_em_andamento(), 1);
  YVIS_poedisp(0, 'A');
  for (int i = 0; i < 200; ++i) YVIS_escalador();
  EXPECT_TRUE(kbc.writes().empty());
  MAGreset();
  passo_ate_escrever();
  EXPECT_FALSE(kbc.writes().empty());
}

// A vendor keyboard's display through its maker's library: the cursor from
// 1, then the changed characters as one text, at most the burst of four.
TEST_F(Visor, G44uKeyboardDisplay) {
  tecladosusb::Roteiro g44u("libTecMgertec.so.1");
  ASSERT_TRUE(g44u.carregado());
  inicia(13);
  g44u.limpa();
  YVIS_poscur(0, 41);
  YVIS_mensa(0, "Hello");
  YVIS_flush();
  conclui();
  EXPECT_EQ(g44u.chamadas(), (std::vector<std::string>{"GoToXY(2,2)", "StringToDisplay(\"Hell\")",
                                                       "StringToDisplay(\"o\")"}));
  YVIS_encerra();
  EXPECT_EQ(g44u.conta("CloseTecM"), 1);
}

class VisorSerial : public Visor {
 protected:
  void SetUp() override {
    YVIS_porta = 1;
    TecSerial_programa_porta(1, 0);
    inicia(7);
    conclui();
    SERPORT_escalador();
    linha.receive();
  }
  std::string enviado() {
    SERPORT_escalador();
    return linha.receive();
  }
  yvrig::Line linha{1};
};

// Two letters at 3 and 4: the cursor command 0x83 and one text frame; the
// refresh then ends after a full pass.
TEST_F(VisorSerial, GertecFrames) {
  YVIS_poscur(0, 3);
  YVIS_mensa(0, "AB");
  std::string s;
  for (int i = 0; i < 80 && s.empty(); ++i) {
    YVIS_escalador();
    s = enviado();
  }
  EXPECT_EQ(s, "\x1B" "F\x83\x1B" "DAB");
  conclui();
  EXPECT_EQ(enviado(), "");

  // Changes at 3 and 7 only: one frame carries 3..7.
  YVIS_poscur(0, 3);
  YVIS_poedisp(0, 'x');
  YVIS_poscur(0, 7);
  YVIS_poedisp(0, 'y');
  conclui();
  EXPECT_EQ(enviado(), "\x1B" "F\x83\x1B" "DxB  y");
}

// The flush lets the transmit queue drain: everything has left when it
// returns, and a device that takes nothing holds it for 3 * n / 10 + 3 s.
TEST_F(VisorSerial, FlushDrainsTheSerialQueue) {
  YVIS_mensa(0, "0123456789");
  YVIS_flush();
  EXPECT_EQ(nSERIALstatusTX(1), 0);
  EXPECT_NE(linha.receive().find("0123456789"), std::string::npos);

  conclui();
  linha.stall(true);
  YVIS_mensa(0, "abcdefghij");
  const int64_t antes = relogio.elapsed_us();
  YVIS_flush();
  EXPECT_GT(nSERIALstatusTX(1), 0);
  EXPECT_GE(relogio.elapsed_us() - antes, 3000000);
  linha.stall(false);
}

// The other serial displays' cursor commands and text frames for one change
// at position 0.
TEST_F(VisorSerial, FourthAndKt44Frames) {
  struct Caso {
    int tipo;
    std::string quadros;
  };
  const Caso casos[] = {
      {11, std::string("\xA0\x80\xA5\x01x", 5)},
      {8, std::string("\x02P00\x14" "F\x02Z2x\x14\x06", 12)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    ASSERT_EQ(YVIS_muda_tipo(c.tipo), 0);
    YVIS_flush();
    conclui();
    enviado();
    YVIS_poedisp(0, 'x');
    YVIS_poscur(0, 0);
    YVIS_flush();
    const std::string s = enviado();
    EXPECT_EQ(s.substr(0, c.quadros.size()), c.quadros);
  }
}

}  // namespace
