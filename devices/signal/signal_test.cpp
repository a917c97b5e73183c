// The signal light on the device rig: lamp boxes byte for byte, the Perto board's calls, the simulation files.
#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "rig.hpp"
#include "sinaliz.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the signal light's calls against emulated serial lines, a scripted board library and real
// files, and compares the bytes, calls or files that result. A line must exist before the start
// call, which opens the device by its path. The library keeps its state in process-wide variables
// and reads the Arduino settings only at the first Arduino start, so tests that write different
// settings need separate processes.
class Sinaliz : public ::testing::Test {
 protected:
  void SetUp() override { yvtest::log_base_here(); }
  static std::string log() { return yvtest::read_folder("base/LGYSINAL"); }
};

// Gives the speed the library set on its end of the line; B0 means the settings could not be read.
speed_t velocidade(const yvrig::Line& l) {
  struct termios t {};
  return l.host_settings(&t) ? cfgetospeed(&t) : B0;
}

}  // namespace

TEST_F(Sinaliz, SerialLampBox) {
  yvrig::Line caixa("/dev/ttyUSB0");
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_SERIAL), 1);
  EXPECT_EQ(velocidade(caixa), B300);
  // Starting puts out green, yellow and red, in that order.
  EXPECT_EQ(caixa.receive_wait(3), "246");
  EXPECT_EQ(YSINALIZ_executou(3, YSINALIZ_VERDE, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(3, YSINALIZ_VERDE, YSINALIZ_ACENDE), 0);  // already on: nothing sent
  EXPECT_EQ(YSINALIZ_cor_acesa(3, YSINALIZ_VERDE), 1);
  EXPECT_EQ(YSINALIZ_executou(3, YSINALIZ_AMARELO, YSINALIZ_APAGA), 1);  // unknown since the start: sent
  EXPECT_EQ(YSINALIZ_executou(3, YSINALIZ_VERMELHO, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(3, YSINALIZ_VERMELHO, YSINALIZ_APAGA), 1);
  // Green on is 1, yellow off 4, red on 5 and red off 6; the repeated green command adds nothing.
  EXPECT_EQ(caixa.receive_wait(4), "1456");
  EXPECT_EQ(YSINALIZ_finalizou(3), 1);
  EXPECT_EQ(caixa.receive_wait(3), "246");
  EXPECT_EQ(YSINALIZ_encerra(3), 0);
  // Green is still recorded as lit, so the command passes the state check and fails only when the
  // byte cannot be sent.
  EXPECT_EQ(YSINALIZ_executou(3, YSINALIZ_VERDE, YSINALIZ_APAGA), 0);  // port closed
  EXPECT_EQ(caixa.receive(), "");
}

TEST_F(Sinaliz, ArduinoTogglingModel) {
  yvrig::Line caixa("/dev/ttyUSB0");
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_ARDUINO), 1);
  EXPECT_EQ(velocidade(caixa), B9600);
  EXPECT_EQ(caixa.receive_wait(1), "0");
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_ACENDE), 0);
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_APAGA), 1);
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERMELHO, YSINALIZ_APAGA), 1);  // already dark: no byte
  // Green on and green off send the same code, because the box toggles.
  EXPECT_EQ(caixa.receive_wait(2), "11");
  EXPECT_EQ(YSINALIZ_finalizou(4), 1);
  EXPECT_EQ(caixa.receive_wait(1), "0");
  EXPECT_NE(log().find("QUADIMORARDU:modelo=0 linux_device=/dev/ttyUSB0."), std::string::npos);
}

TEST_F(Sinaliz, ArduinoOneLampModel) {
  // The keys are in mixed case on purpose: the look-up ignores case. The file must be in place
  // before the start call.
  yvtest::write_file("YSINALIZ_QUADIMOR_ARDUINO.CFG", "LINUX_DEVICE=/dev/ttyACM3\nModelo=1\n");
  yvrig::Line caixa("/dev/ttyACM3");
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_ARDUINO), 1);
  EXPECT_EQ(caixa.receive_wait(1), "0");
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_AMARELO, YSINALIZ_ACENDE), 1);  // puts green out by itself
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_ACENDE), 0);    // its state still says on
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_AMARELO, YSINALIZ_APAGA), 1);
  // Green sends 1, yellow sends 2, and putting yellow out sends 0, the code for all lamps off. The
  // refused green command sends nothing.
  EXPECT_EQ(caixa.receive_wait(3), "120");
  EXPECT_NE(log().find("QUADIMORARDU:modelo=1 linux_device=/dev/ttyACM3."), std::string::npos);
}

TEST_F(Sinaliz, ArduinoBadSettingsKeepTheDefaults) {
  // The path has 65 characters, over the limit of 48, and "1x" is not all digits, so each setting
  // falls back on its own.
  yvtest::write_file("YSINALIZ_QUADIMOR_ARDUINO.CFG",
                     "linux_device=/dev/" + std::string(60, 'x') + "\nmodelo=1x\n");
  EXPECT_EQ(YSINALIZ_iniciou(YSINALIZ_ARDUINO), 0);  // no device at the default path
  // The settings are logged before the port is opened, so the line is there although the start
  // failed.
  EXPECT_NE(log().find("QUADIMORARDU:modelo=0 linux_device=/dev/ttyUSB0."), std::string::npos);
}

// The model is read whole: ten characters with leading zeros are model 1
// (they kept the default before), and the one-lamp rule follows.
TEST_F(Sinaliz, ArduinoModelWithLeadingZeros) {
  yvtest::write_file("YSINALIZ_QUADIMOR_ARDUINO.CFG", "modelo=0000000001\n");
  yvrig::Line caixa("/dev/ttyUSB0");
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_ARDUINO), 1);
  EXPECT_EQ(caixa.receive_wait(1), "0");
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(4, YSINALIZ_VERDE, YSINALIZ_APAGA), 1);
  EXPECT_EQ(caixa.receive_wait(2), "10");  // all off, not a toggle of green
  EXPECT_NE(log().find("QUADIMORARDU:modelo=1 linux_device=/dev/ttyUSB0."), std::string::npos);
}

// A model past an int is no model: the default stays, not its low bits.
TEST_F(Sinaliz, ArduinoModelPastAnIntKeepsTheDefault) {
  // This is 2^32 + 1, whose low 32 bits alone would read as model 1.
  yvtest::write_file("YSINALIZ_QUADIMOR_ARDUINO.CFG", "modelo=4294967297\n");
  yvrig::Line caixa("/dev/ttyUSB0");
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_ARDUINO), 1);
  EXPECT_NE(log().find("QUADIMORARDU:modelo=0 linux_device=/dev/ttyUSB0."), std::string::npos);
}

TEST_F(Sinaliz, PertoBoard) {
  // Stands in for the board's library and records the calls made to it, so it must be loaded
  // before the start call binds the functions.
  tecladosusb::Roteiro placa("libPertoSensorBoard.so.1");
  ASSERT_TRUE(placa.carregado());
  // Switching a lamp does not bind the library; only the start call does.
  EXPECT_EQ(YSINALIZ_executou(2, YSINALIZ_VERDE, YSINALIZ_ACENDE), 0);  // not bound yet
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_PERTO), 1);
  EXPECT_EQ(YSINALIZ_executou(2, YSINALIZ_VERDE, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(2, YSINALIZ_VERMELHO, YSINALIZ_APAGA), 1);
  EXPECT_EQ(YSINALIZ_executou(2, YSINALIZ_AMARELO, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_finalizou(2), 1);
  EXPECT_EQ(YSINALIZ_encerra(2), 0);
  // Green is recorded as lit, so this gets past the state check and is refused because the binding
  // is gone.
  EXPECT_EQ(YSINALIZ_executou(2, YSINALIZ_VERDE, YSINALIZ_APAGA), 0);
  // Green is indicator 14, red 15 and yellow 16. The two refused commands leave no entry.
  const std::vector<std::string> esperado = {"SIU_Open(\"serv\",-1)", "SIU_SetIndicator(placa,14,1)",
                                             "SIU_SetIndicator(placa,15,0)", "SIU_SetIndicator(placa,16,1)",
                                             "SIU_Close(\"serv\",placa)"};
  EXPECT_EQ(placa.chamadas(), esperado);
}

TEST_F(Sinaliz, SimulationFiles) {
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_SIMULACAO), 1);
  EXPECT_EQ(YSINALIZ_executou(5, YSINALIZ_VERDE, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(yvtest::read_file("SIMULASINALIZ/VERDE.COR"), "\n");
  EXPECT_EQ(YSINALIZ_cor_acesa(5, YSINALIZ_VERDE), 1);
  yvtest::write_file("SIMULASINALIZ/VERMELHO.COR", "\n");  // another program's
  // For this type the file decides, not the library's own record, so a lamp lit by another program
  // counts.
  EXPECT_EQ(YSINALIZ_cor_acesa(5, YSINALIZ_VERMELHO), 1);
  fs::remove("SIMULASINALIZ/VERDE.COR");
  // The library last switched green on, yet the missing file makes it dark.
  EXPECT_EQ(YSINALIZ_cor_acesa(5, YSINALIZ_VERDE), 0);
  EXPECT_EQ(YSINALIZ_executou(5, YSINALIZ_AMARELO, YSINALIZ_ACENDE), 1);
  EXPECT_EQ(YSINALIZ_executou(5, YSINALIZ_AMARELO, YSINALIZ_APAGA), 1);
  EXPECT_FALSE(fs::exists("SIMULASINALIZ/AMARELO.COR"));
  EXPECT_EQ(YSINALIZ_cor_acesa(5, 7), 0);
}

TEST_F(Sinaliz, TypesColoursAndMissingDevice) {
  // Types 2 to 5 are served; 0, 1, 6 and 7 cover both sides of the range.
  for (int t = 0; t <= 7; ++t) EXPECT_EQ(YSINALIZ_tipo_suportado(t), t >= 2 && t <= 5 ? 1 : 0) << t;
  EXPECT_EQ(YSINALIZ_iniciou(1), 0);
  EXPECT_EQ(YSINALIZ_finalizou(6), 0);
  EXPECT_EQ(YSINALIZ_iniciou(YSINALIZ_SERIAL), 0);  // no /dev/ttyUSB0
  ASSERT_EQ(YSINALIZ_iniciou(YSINALIZ_SIMULACAO), 1);
  // Colours 0 and 4 lie just outside the range 1 to 3, and command 3 is neither on nor off.
  EXPECT_EQ(YSINALIZ_executou(5, 0, YSINALIZ_ACENDE), 0);
  EXPECT_EQ(YSINALIZ_executou(5, 4, YSINALIZ_ACENDE), 0);
  EXPECT_EQ(YSINALIZ_executou(5, YSINALIZ_VERDE, 3), 0);
  const std::string l = log();
  EXPECT_NE(l.find("YSINALIZ_iniciou: tipo 1 invalido."), std::string::npos);
  EXPECT_NE(l.find("YSINALIZ_finalizou: tipo 6 invalido."), std::string::npos);
}
