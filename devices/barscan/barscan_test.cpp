// Serial scanners on the rig's pseudo-terminals and the adapter readers through its stand-in.
#include "barscan.h"

#include <string>
#include <string_view>

#include "rig.hpp"
#include "serport.h"
#include "yvtest.hpp"
#include "zebra_roteiro.h"

namespace {

// Line errors read 0 on Linux, so the test program keeps its own: the serial
// library's exports are replaceable.
int g_erro_linha = 0;
std::string g_saida;
int g_pode = 1;
int pode() { return g_pode; }

}  // namespace

extern "C" int nSERIALerro(int, int limpa) {
  const int e = g_erro_linha;
  if (limpa != 0) g_erro_linha = 0;
  return e;
}

extern "C" int poez1(int c) {
  g_saida += static_cast<char>(c);
  return c;
}

namespace {

BARSCAN_config config(uint8_t opcoes = 0, uint16_t programacao = 0, uint8_t moldura = 0) {
  BARSCAN_config c{};
  c.velocidade = 7;
  c.stop = 3;
  c.bits = 8;
  c.opcoes = opcoes;
  c.fim1 = 0x0D;
  c.fim2 = 0x0D;
  c.programacao = programacao;
  c.moldura = moldura;
  return c;
}

class Scanner : public ::testing::Test {
 protected:
  void instala(BARSCAN_config c) {
    BARSCAN_canal = 1;
    nBARSCAN_2_instala(0, &c);
    ASSERT_EQ(nBARSCAN_habilita(0), 1);
    SERPORT_escalador();
    programado_ = linha_.receive();
  }
  // Sends the bytes and runs the steps; the code fetched when the step
  // answered the end key, "-" when it never did.
  std::string le(std::string_view bytes, int* r = nullptr, int size = 64) {
    linha_.send(bytes);
    for (int i = 0; i < 3; ++i) {
      uint8_t tecla = 0;
      if (BARSCAN_escalador(&tecla) == 1) {
        EXPECT_EQ(tecla, BARSCAN_TECLA_FIM_PADRAO);
        std::string b(static_cast<size_t>(size), 'x');
        const int t = BARSCAN_transfere(b.data(), size);
        if (r != nullptr) *r = t;
        return b.c_str();
      }
    }
    return "-";
  }

  yvrig::Line linha_{1};
  std::string programado_;
};

TEST_F(Scanner, PlainProtocolCodes) {
  instala(config());
  struct Caso {
    std::string bytes;
    std::string codigo;
  };
  const Caso casos[] = {
      {"F7891234123459\r", "7891234123459"}, {"D312345\r", "12345"}, {"H124567\r", "4567"},
      {"X123\r", "-"},                       {"A987\r", "987"},       {"D4123\r", "4123"},
      {"\r55\r", "55"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(le(c.bytes), c.codigo);
  }
}

TEST_F(Scanner, LineErrorsGiveAReadErrorReportedOnlyWhenAsked) {
  instala(config());
  for (int reporta : {0, 1}) {
    BARSCAN_reporta_erro = reporta;
    linha_.send("12");
    BARSCAN_escalador(nullptr);
    g_erro_linha = 1;
    int r = -1;
    EXPECT_EQ(le("3\r", &r), "");
    EXPECT_EQ(r, reporta ? BARSCAN_TRANSF_ERRO : BARSCAN_TRANSF_OK);
    EXPECT_EQ(le("45\r", &r), "45");  // cleared with the channel
    EXPECT_EQ(r, BARSCAN_TRANSF_OK);
  }
}

std::string com_verificacao(std::string texto) {
  uint8_t x = 0;
  for (char c : texto) x ^= static_cast<uint8_t>(c);
  return texto + static_cast<char>(x);
}

TEST_F(Scanner, FramedMessages) {
  instala(config(0, 0, BARSCAN_MOLDURA_VERIFICADA));
  BARSCAN_reporta_erro = 1;
  int r = -1;
  EXPECT_EQ(le(com_verificacao("08A123\r")), "123");
  EXPECT_EQ(le(std::string("08A123\r") + '\x7f', &r), "");
  EXPECT_EQ(r, BARSCAN_TRANSF_ERRO);
  // A frame of another type gives nothing; the next frame checks only its own bytes.
  EXPECT_EQ(le(com_verificacao("03XYZ\r") + com_verificacao("08456\r")), "456");

  instala(config(0, 0, BARSCAN_MOLDURA));
  EXPECT_EQ(le("\r08B77\r"), "77");
}

// A code holds 767 characters and a frame 254: one more was cut and the
// part that fitted went out as a good code; now it is a read error.
TEST_F(Scanner, CodesAndFramesPastTheirBufferAreReadErrors) {
  BARSCAN_reporta_erro = 1;
  auto completo = [&](const std::string& bytes, int* r) {
    linha_.send(bytes);
    for (int i = 0; i < 100; ++i) {
      SERPORT_escalador();
      if (BARSCAN_escalador(nullptr) == 1) {
        std::string b(1024, 'x');
        *r = BARSCAN_transfere(b.data(), static_cast<int>(b.size()));
        return std::string(b.c_str());
      }
    }
    return std::string("-");
  };
  instala(config());
  int r = -1;
  EXPECT_EQ(completo(std::string(767, '7') + "\r", &r), std::string(767, '7'));
  EXPECT_EQ(r, BARSCAN_TRANSF_OK);
  EXPECT_EQ(completo(std::string(768, '7') + "\r", &r), "");
  EXPECT_EQ(r, BARSCAN_TRANSF_ERRO);

  instala(config(0, 0, BARSCAN_MOLDURA));
  EXPECT_EQ(completo("08" + std::string(252, '8') + "\r", &r), std::string(252, '8'));
  EXPECT_EQ(r, BARSCAN_TRANSF_OK);
  EXPECT_EQ(completo("08" + std::string(253, '8') + "\r", &r), "");
  EXPECT_EQ(r, BARSCAN_TRANSF_ERRO);
  EXPECT_EQ(completo("0812\r", &r), "12");  // the next frame is whole again
}

TEST_F(Scanner, TransferByBufferSize) {
  instala(config());
  int r = -1;
  EXPECT_EQ(le("7891234123459\r", &r, 5), "7891");
  EXPECT_EQ(r, BARSCAN_TRANSF_CORTADO);
  EXPECT_EQ(le("7891234123459\r", &r, 20), "7891234123459");
  EXPECT_EQ(r, BARSCAN_TRANSF_OK);
  // No room: nothing is written, the code is still taken.
  for (int size : {0, -3}) {
    linha_.send("42\r");
    BARSCAN_escalador(nullptr);
    char b[4] = "abc";
    EXPECT_EQ(BARSCAN_transfere(b + 1, size), BARSCAN_TRANSF_CORTADO);
    EXPECT_STREQ(b, "abc");
    EXPECT_EQ(BARSCAN_escalador(nullptr), 0);
  }
  char b[4] = "abc";
  EXPECT_EQ(BARSCAN_transfere(b, 4), BARSCAN_TRANSF_OK);  // no code: empty
  EXPECT_STREQ(b, "");
}

TEST_F(Scanner, ProgrammingOnAndOff) {
  instala(config(0, BARSCAN_PROG_BYTE));
  EXPECT_EQ(programado_, "E");
  nBARSCAN_desabilita(0);
  SERPORT_escalador();
  EXPECT_EQ(linha_.receive(), "D");

  instala(config(0, BARSCAN_PROG_MOLDURA));
  EXPECT_EQ(programado_, std::string("\x02" "01\x03\x02", 5));
  BARSCAN_desabilita();
  SERPORT_escalador();
  EXPECT_EQ(linha_.receive(), std::string("\x02" "06\x03\x05", 5));

  instala(config());
  EXPECT_EQ(programado_, "");
}

// A scanner that never takes its bytes does not hold the POS.
TEST_F(Scanner, ProgrammingGivesUpOnAStalledLine) {
  yvrig::Clock relogio;
  relogio.auto_step_us(200000);
  instala(config(0, BARSCAN_PROG_MOLDURA));
  linha_.stall(true);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(nBARSCAN_habilita(0), 1);  // 600 bytes for a 512-byte ring
  linha_.stall(false);
  ASSERT_EQ(nBARSCAN_habilita(0), 1);
  std::string recebido;
  for (int i = 0; i < 5; ++i) {
    SERPORT_escalador();
    recebido += linha_.receive();
  }
  EXPECT_NE(recebido.find(std::string("\x02" "01\x03\x02", 5)), std::string::npos);
}

// RTS follows the scanner's signal when the POS allows it; bytes sent
// without permission are dropped.
TEST_F(Scanner, SendPermissionFollowsTheScannersSignal) {
  struct Caso {
    uint8_t handshake;
    void (yvrig::Line::*sinal)(bool);
  };
  const Caso casos[] = {{2, &yvrig::Line::set_dsr}, {1, &yvrig::Line::set_cts}, {3, &yvrig::Line::set_cts}};
  BARSCAN_pf_pode = pode;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.handshake);
    (linha_.*c.sinal)(false);
    instala(config(c.handshake));
    EXPECT_FALSE(linha_.rts());
    EXPECT_EQ(le("11\r"), "-");
    g_pode = 0;
    (linha_.*c.sinal)(true);
    BARSCAN_escalador(nullptr);
    EXPECT_FALSE(linha_.rts());
    g_pode = 1;
    BARSCAN_escalador(nullptr);
    EXPECT_TRUE(linha_.rts());
    EXPECT_EQ(le("22\r"), "22");
    linha_.clear_changes();
    (linha_.*c.sinal)(false);
    BARSCAN_escalador(nullptr);
    EXPECT_FALSE(linha_.rts());
    EXPECT_EQ(linha_.changes(), (std::vector<yvrig::Line::Change>{{"RTS", false}}));
    nBARSCAN_desabilita(0);
  }
  BARSCAN_pf_pode = nullptr;
  instala(config());
  EXPECT_TRUE(linha_.rts());
}

TEST_F(Scanner, DebugDumpOfTheLastBytes) {
  instala(config());
  EXPECT_EQ(le(std::string("1\r\n\x01\xe9", 5)), "1");
  nBARSCAN_depura_opcao(0, 0);
  EXPECT_EQ(g_saida, "\n1\\r\\n\\001\xe9\n");
  g_saida.clear();
  BARSCAN_depura();  // the dump emptied the history
  EXPECT_EQ(g_saida, "\n\n");
  g_saida.clear();
  le(std::string(300, 'Z'));
  nBARSCAN_depura_opcao(0, 1);
  EXPECT_EQ(g_saida, "\n" + [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += "-5A";
    return s;
  }() + "\n");
  g_saida.clear();
  nBARSCAN_depura_opcao(2, 1);
  EXPECT_EQ(g_saida, "");
}

TEST(BarscanAdapter, ReadersFillTheAdapterChannelsInOrder) {
  YELZEBRA_roteiro(1, 3);
  BARSCAN_canal = BARSCAN_CANAL_ADAPTADOR_2;
  nBARSCAN_instala(0, nullptr);
  BARSCAN_canal = BARSCAN_CANAL_ADAPTADOR_1;
  nBARSCAN_instala(1, nullptr);
  BARSCAN_habilita();
  YELZEBRA_roteiro_dado(0, "ABC123");
  EXPECT_EQ(BARSCAN_escalador(nullptr), 0);  // not bound yet
  BARSCAN_religada();
  EXPECT_EQ(YELZEBRA_roteiro_construcoes(), 1);
  YELZEBRA_roteiro_dado(1, "7891234123459");
  YELZEBRA_roteiro_dado(2, "lost: no third channel");
  uint8_t tecla = 0;
  ASSERT_EQ(BARSCAN_escalador(&tecla), 1);
  EXPECT_EQ(tecla, 238);
  char b[32];
  EXPECT_EQ(BARSCAN_transfere(b, sizeof b), 0);
  EXPECT_STREQ(b, "ABC123");
  EXPECT_EQ(BARSCAN_escalador(&tecla), 1);
  EXPECT_EQ(BARSCAN_transfere(b, sizeof b), 0);
  EXPECT_STREQ(b, "7891234123459");
  EXPECT_EQ(BARSCAN_escalador(&tecla), 0);

  // A text past the code's 767 characters is a read error, not its start.
  YELZEBRA_roteiro_dado(0, std::string(767, 'Q').c_str());
  ASSERT_EQ(BARSCAN_escalador(&tecla), 1);
  std::string grande(800, 'x');
  EXPECT_EQ(BARSCAN_transfere(grande.data(), 800), 0);
  EXPECT_EQ(std::string(grande.c_str()), std::string(767, 'Q'));
  BARSCAN_reporta_erro = 1;
  YELZEBRA_roteiro_dado(0, std::string(768, 'Q').c_str());
  ASSERT_EQ(BARSCAN_escalador(&tecla), 1);
  EXPECT_EQ(BARSCAN_transfere(grande.data(), 800), BARSCAN_TRANSF_ERRO);
  EXPECT_STREQ(grande.c_str(), "");
  BARSCAN_reporta_erro = 0;

  // An adapter that does not open or has no readers is not used.
  for (auto [abre, leitores] : {std::pair{0, 2}, std::pair{1, 0}}) {
    YELZEBRA_roteiro(abre, leitores);
    BARSCAN_religada();
    YELZEBRA_roteiro_dado(0, "X");
    EXPECT_EQ(BARSCAN_escalador(&tecla), 0);
  }
}

}  // namespace
