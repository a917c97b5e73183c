// The PIN keypad: configuration, the serial keypads on the rig's terminals
// and the PS/2 keypad on its simulated controller.
#include "ypin.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "rig.hpp"
#include "serport.h"
#include "tecpc_teste.hpp"

namespace {

// Tests the keypad through its public calls, with the rig standing in for the hardware: a
// simulated keyboard controller from the base class, terminals for the serial ports and a clock
// the tests can read. A test configures a type first, then switches the keypad on or off, and
// checks what reached the line or the controller. The clock and the controller belong to the
// fixture, while the keypad's type and port are globals that carry over from one configuration to
// the next.
class Pin : public pdteste::Controlador {
 protected:
  Pin() { relogio.auto_step_us(1000); }
  yvrig::Clock relogio;
};

TEST_F(Pin, Configuration) {
  struct Caso {
    const char* texto;
    int resposta, tipo, porta;
  };
  // The order of the rows matters: a refused text keeps the type and port of the row before, so
  // "12,1" still shows 4 and -1 from "4".
  const Caso casos[] = {
      {"1", 0, 1, 2},   {"1,9", 0, 1, 2},  {"8,6", 0, 8, 6}, {"3,0", 0, 3, 2}, {"2,5", 0, 2, -1},
      {"4", 0, 4, -1},  {"12,1", 1, 4, -1}, {"x", 1, 4, -1}, {"", 1, 4, -1},  {"5x,3", 1, 4, -1},
      {"1,3x", 0, 1, 2}, {"-1", 1, 1, 2},  {"0,3", 0, 0, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(YPIN_configura(c.texto), c.resposta);
    EXPECT_EQ(YPIN_tipo, c.tipo);
    EXPECT_EQ(YPIN_porta, c.porta);
  }
  // Null leaves the state of the last row, "0,3", whose type is 0.
  EXPECT_EQ(YPIN_configura(nullptr), 0);
  EXPECT_EQ(YPIN_tipo, 0);
}

// A Gertec keyboard is programmed on the port it is given.
TEST_F(Pin, GertecKeyboardIsProgrammedOnItsPort) {
  yvrig::Line linha(3);
  ASSERT_EQ(YPIN_configura("5,3"), 0);
  EXPECT_EQ(YPIN_tipo, 5);
  EXPECT_EQ(YPIN_porta, 3);
  SERPORT_escalador();
  // The literal is split because a hex escape takes all the hex digits after it, and A would be
  // read as one of them.
  EXPECT_EQ(linha.receive(), "\x1B" "A");
  YPIN_habilita();
  YPIN_desabilita();
  SERPORT_escalador();
  EXPECT_EQ(linha.receive(), "\x1B" "B\x1B" "C");
}

// Each serial keypad opens its port at its own speed and size, and reads
// its keys through its table.
TEST_F(Pin, SerialKeypads) {
  struct Caso {
    const char* texto;
    speed_t velocidade;
    tcflag_t bits;
    std::string recebido;
    std::string codigos;
  };
  const Caso casos[] = {
      {"1,1", B1200, CS7, "P5b`H", {char(109), char(9), char(99), char(119)}},
      {"3,1", B2400, CS8, "0*9#P", {char(109), char(99), char(89), char(119)}},
      {"8,1", B1200, CS8, "1", {char(9)}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    yvrig::Line linha(1);
    ASSERT_EQ(YPIN_configura(c.texto), 0);
    YPIN_habilita();
    struct termios t;
    ASSERT_TRUE(linha.host_settings(&t));
    EXPECT_EQ(cfgetospeed(&t), c.velocidade);
    EXPECT_EQ(t.c_cflag & CSIZE, c.bits);
    EXPECT_TRUE(linha.dtr());
    EXPECT_TRUE(linha.rts());
    linha.send(c.recebido);
    SERPORT_escalador();
    std::string codigos;
    unsigned char k = 0;
    // A dropped byte also answers 0, so the loop cannot stop at the first 0; ten calls cover the
    // longest input of five bytes.
    for (int i = 0; i < 10; ++i)
      if (YPIN_veio_tecla(&k) == 1) codigos += static_cast<char>(k);
    EXPECT_EQ(codigos, c.codigos);
    EXPECT_EQ(YPIN_veio_tecla(nullptr), 0);
    YPIN_desabilita();
    EXPECT_FALSE(linha.dtr());
    EXPECT_FALSE(linha.rts());
  }
}

TEST_F(Pin, Ps2KeypadAndDisplayPath) {
  ASSERT_EQ(YPIN_configura("2"), 0);
  const int64_t antes = relogio.elapsed_us();
  YPIN_habilita();
  EXPECT_GE(relogio.elapsed_us() - antes, 300000);
  YPIN_desabilita();
  // On the PC controller 0xAD to port 0x64 disables the keyboard and 0xAE enables it again, so the
  // byte for on (0xA3) or off (0xA4) goes out between the two.
  EXPECT_EQ(kbc.writes(), (std::vector<yvrig::PcKeyboardController::Write>{
                              {0x64, 0xAD}, {0x60, 0xA3}, {0x64, 0xAE}, {0x64, 0xAD}, {0x60, 0xA4}, {0x64, 0xAE}}));
  unsigned char k = 0;
  EXPECT_EQ(YPIN_veio_tecla(&k), 0);

  // Type 4 off only flushes the display: nothing reaches the controller.
  kbc.clear_writes();
  ASSERT_EQ(YPIN_configura("4"), 0);
  const int64_t antes_off = relogio.elapsed_us();
  YPIN_desabilita();
  EXPECT_TRUE(kbc.writes().empty());
  EXPECT_LT(relogio.elapsed_us() - antes_off, 100000);
}

}  // namespace
