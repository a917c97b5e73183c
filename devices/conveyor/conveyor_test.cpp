// The conveyor belt controller on the device rig: commands byte for byte, answers, the line settings, a silent controller.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "conveyor.h"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

// Runs the controller code against a simulated serial line, with a device thread that looks up
// each received byte in a table and sends the listed answer. responde fills the table and starts
// the thread; recebido then shows what arrived, under the mutex both threads share. The tests
// compare results, bytes on the line and log text. Members are destroyed in reverse order, so the
// device thread object goes before the table, mutex and line it uses.
class Esteira : public ::testing::Test {
 protected:
  void SetUp() override { yvtest::log_base_here(); }
  void TearDown() override { YESTEIRA_encerra(1); }
  static std::string log() { return yvtest::read_folder("base/LGYESTEI"); }

  // A controller that answers each command byte from the table (silent for
  // a byte it does not list) and keeps what it received.
  void responde(std::map<char, std::string> respostas) {
    respostas_ = std::move(respostas);
    dispositivo_ = std::make_unique<yvrig::DeviceThread>(linha_, [this](yvrig::Line& l, std::string_view in) {
      std::lock_guard<std::mutex> g(m_);
      for (char c : in) {
        recebido_ += c;
        auto it = respostas_.find(c);
        if (it != respostas_.end()) l.send(it->second);
      }
    });
  }
  std::string recebido() {
    std::lock_guard<std::mutex> g(m_);
    return recebido_;
  }

  yvrig::Line linha_{"/dev/ttyEsteira"};
  std::mutex m_;
  std::map<char, std::string> respostas_;
  std::string recebido_;
  std::unique_ptr<yvrig::DeviceThread> dispositivo_;
};

}  // namespace

TEST_F(Esteira, CommandsAndAnswers) {
  // The NUL answer is built with a count, because a plain "\0" literal would become an empty
  // string and nothing would be sent.
  responde({{' ', "A"}, {'!', std::string(1, '\0')}, {'"', "k"}, {'$', "k"}, {'%', "k"}, {'&', "k"},
            {'0', "k"}, {'1', "k"}, {'2', "k"}, {'3', "k"}});
  ASSERT_EQ(YESTEIRA_iniciou(1, 7), 1);
  struct termios t {};
  ASSERT_TRUE(linha_.host_settings(&t));
  EXPECT_EQ(cfgetospeed(&t), B38400);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // These two make a read give up after half a second, which the three tries depend on.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 5);

  EXPECT_EQ(YESTEIRA_status(1), 0);
  EXPECT_EQ(YESTEIRA_leuProduto(1), 0);  // the answer byte itself
  EXPECT_EQ(YESTEIRA_registrouProduto(1), 0);
  EXPECT_EQ(YESTEIRA_erroCorrigido(1), 0);
  EXPECT_EQ(YESTEIRA_encerraCompra(1), 0);
  EXPECT_EQ(YESTEIRA_iniciaCompra(1), 0);
  EXPECT_EQ(YESTEIRA_consultaEsteiraEntrada(1), 0);
  EXPECT_EQ(YESTEIRA_consultaEsteiraSaida(1), 0);
  EXPECT_EQ(YESTEIRA_consultaLeitor(1), 0);
  EXPECT_EQ(YESTEIRA_sincronizar(1), 0);
  // Ten calls, ten bytes, in call order: one byte per command and no resends.
  EXPECT_EQ(recebido(), " !\"$%&0123");
  EXPECT_EQ(YESTEIRA_finalizou(1), 1);
  const std::string l = log();
  EXPECT_NE(l.find("YESTEIRA_iniciou(1,7)..."), std::string::npos);
  EXPECT_NE(l.find("FAST:[/dev/ttyEsteira] aberto."), std::string::npos);
  EXPECT_NE(l.find("FAST:tx 21."), std::string::npos);
  EXPECT_NE(l.find("FAST:rx 00."), std::string::npos);
  EXPECT_NE(l.find("FAST:finalizou."), std::string::npos);
}

// A byte left from before is dropped; the answer is the byte after the command.
TEST_F(Esteira, StaleByteAndBarrier) {
  ASSERT_EQ(YESTEIRA_iniciou(1, 0), 1);
  // Sent before the device thread exists, so 0x55 is already waiting when the first command starts
  // and has to be discarded.
  linha_.send("\x55");
  responde({{'!', "\xC8"}, {' ', "'"}});
  // 0xC8 must come back as 200; read as a signed char it would be -56 and look like a failure.
  EXPECT_EQ(YESTEIRA_leuProduto(1), 200);
  EXPECT_EQ(YESTEIRA_status(1), -1);
  const std::string l = log();
  EXPECT_NE(l.find("FAST:descartando 55."), std::string::npos);
  EXPECT_NE(l.find("FAST:consultar_status retornou \"FAST_SENSOR_BARREIRA\"."), std::string::npos);
}

TEST_F(Esteira, SilentControllerTakesThreeReads) {
  // An empty table keeps the device listening but never answering.
  responde({});
  ASSERT_EQ(YESTEIRA_iniciou(1, 0), 1);
  const auto antes = std::chrono::steady_clock::now();
  EXPECT_EQ(YESTEIRA_iniciaCompra(1), -1);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - antes).count();
  // Three reads of 500 ms make about 1500 ms. The lower bound leaves some room for timer rounding
  // and still rules out two reads; the upper one allows for a slow machine.
  EXPECT_GE(ms, 1400);
  EXPECT_LT(ms, 5000);
  EXPECT_NE(log().find("FAST:sem resposta (3 tent)."), std::string::npos);
}

TEST_F(Esteira, OtherTypesAndMissingDevice) {
  // Another type gives 0 before the port is touched, so no device is needed here.
  EXPECT_EQ(YESTEIRA_status(2), 0);
  EXPECT_EQ(YESTEIRA_iniciou(2, 0), 0);
  EXPECT_EQ(YESTEIRA_finalizou(3), 0);
  EXPECT_EQ(YESTEIRA_leuProduto(1), -1);  // never opened
  const std::string l = log();
  EXPECT_NE(l.find("YESTEIRA_status: tipo 2 invalido."), std::string::npos);
  EXPECT_NE(l.find("YESTEIRA_iniciou: tipo 2 invalido."), std::string::npos);
  EXPECT_NE(l.find("YESTEIRA_finalizou: tipo 3 invalido."), std::string::npos);
}
