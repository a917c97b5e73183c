// The pharmacy client against a loopback pharmacy server on a test thread: messages on the wire, answers, settings and every failure.
#include "yfarmaco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "rig.hpp"
#include "servidor_teste.hpp"
#include "yvtest.hpp"

using pagtest::Canal;
using pagtest::Servidor;

namespace {

std::atomic<int> g_esperas{0};
yvrig::Clock* g_relogio = nullptr;
// The hook moves g_relogio on only up to this many microseconds of it
// (-1: without end).
std::atomic<int64_t> g_ate_us{-1};

}  // namespace

// The POS's own hook, found ahead of the library's through the dynamic linker.
extern "C" void YFARMACO_escalador(void) {
  ++g_esperas;
  const int64_t ate = g_ate_us.load();
  if (g_relogio != nullptr && (ate < 0 || g_relogio->elapsed_us() < ate)) g_relogio->advance_ms(100);
}

namespace {

// The request as the server reads it: up to its second delimiter.
std::string pedido(Canal& k) {
  std::string s = k.le(1);
  if (s.empty()) return s;
  for (std::string b; (b = k.le(1)).size() == 1;) {
    s += b;
    if (b[0] == s[0]) break;
  }
  return s;
}

// A server answering each request with the next of the answers.
Servidor responde(std::vector<std::string> respostas, std::vector<std::string>* pedidos) {
  std::vector<pagtest::Roteiro> r;
  for (auto& a : respostas)
    r.push_back([a, pedidos](Canal& k) {
      std::string p = pedido(k);
      if (pedidos != nullptr) pedidos->push_back(p);
      k.manda(a);
      k.le_tudo(50);
    });
  return Servidor(r);
}

void configura(int porta, const std::string& resto = "") {
  yvtest::write_file("YFARMACO.CFG", "IP=localhost\nPORTA=" + std::to_string(porta) + "\n" + resto);
}

std::string resposta_consulta(char status, char digito, const std::string& numero, const std::string& texto) {
  return "#22" + std::string(1, status) + std::string(1, digito) + numero + texto + "#";
}

const std::string kTexto32 = "PRODUTO COM DESCONTO DE 10% HOJE";

}  // namespace

// The product code travels right-aligned after the kind digit; the answer
// fills the result and the text, the number without its leading zeros.
TEST(Pharma, QueryOnTheWireAndItsAnswer) {
  ASSERT_EQ(kTexto32.size(), 32u);
  std::vector<std::string> pedidos;
  Servidor srv = responde({resposta_consulta('0', '5', "0000000000004567", kTexto32),
                           resposta_consulta('0', '1', "1234567890123456", kTexto32)},
                          &pedidos);
  configura(srv.porta());
  YFARMACO_resultado r;
  char texto[41];
  std::memset(texto, 'x', sizeof texto);
  EXPECT_EQ(YFARMACO_consulta(1, "123", &r, texto, 40), 0);
  EXPECT_EQ(r.resultado, 5);
  EXPECT_STREQ(r.numero, "4567");
  EXPECT_EQ(std::string(texto), kTexto32);
  char curto[11];
  EXPECT_EQ(YFARMACO_consulta(2, "1234567890123456", &r, curto, 10), 0);
  EXPECT_STREQ(curto, "PRODUTO CO");
  EXPECT_STREQ(r.numero, "1234567890123456");
  ASSERT_TRUE(srv.terminou());
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0], "!21" "1" "0000000000000123" "!");
  EXPECT_EQ(pedidos[1], "!21" "2" "1234567890123456" "!");
}

// A status other than '0' still delivers the text; a negative text size
// writes nothing.
TEST(Pharma, StatusAndTextSize) {
  Servidor srv = responde({resposta_consulta('1', '5', "0000000000004567", kTexto32),
                           resposta_consulta('0', '5', "0000000000004567", kTexto32)},
                          nullptr);
  configura(srv.porta());
  YFARMACO_resultado r;
  char texto[33] = "";
  EXPECT_EQ(YFARMACO_consulta(1, "1", &r, texto, 32), YFARMACO_ERR_STATUS);
  EXPECT_EQ(std::string(texto), kTexto32);
  EXPECT_EQ(r.resultado, 0);
  EXPECT_STREQ(r.numero, "");
  char guarda[8];
  std::memset(guarda, 'g', sizeof guarda);
  EXPECT_EQ(YFARMACO_consulta(1, "1", &r, guarda + 4, -3), 0);
  EXPECT_EQ(std::string(guarda, 8), "gggggggg");
  EXPECT_EQ(YFARMACO_consulta(1, nullptr, &r, texto, 1), YFARMACO_ERR_ARGUMENTO);
}

// Answers of another code or too short.
TEST(Pharma, AnswerChecks) {
  struct Caso {
    const char* nome;
    bool consulta;
    std::string resposta;
    int codigo;
  };
  const Caso casos[] = {
      {"query of another code", true, resposta_consulta('0', '1', std::string(16, '0'), kTexto32).replace(1, 2, "24"),
       YFARMACO_ERR_CODIGO},
      {"query of 51 characters", true, "#220" + std::string(48, '1') + "#", YFARMACO_ERR_CURTA},
      {"notification", false, "$240$", YFARMACO_OK},
      {"notification refused", false, "$241$", YFARMACO_ERR_STATUS},
      {"notification short", false, "$24$", YFARMACO_ERR_CURTA},
      {"notification of another code", false, "$220$", YFARMACO_ERR_CODIGO},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Servidor srv = responde({c.resposta}, nullptr);
    configura(srv.porta());
    YFARMACO_le_configuracao();  // an answer that is not a failed exchange keeps the settings
    YFARMACO_resultado r;
    char texto[33];
    const int res = c.consulta ? YFARMACO_consulta(1, "7", &r, texto, 32) : YFARMACO_notifica(150, 1, "7", 7, nullptr);
    EXPECT_EQ(res, c.codigo);
  }
}

// The notification's parts, the extra text, and CR and LF by the options.
TEST(Pharma, NotificationOnTheWire) {
  std::string chegou;
  Servidor srv({[&](Canal& k) {
    chegou = pedido(k);
    chegou += k.le(2);
    k.manda("\"240\"");
  }});
  configura(srv.porta(), "OPCOES=3\n");
  EXPECT_EQ(YFARMACO_notifica(150, 3, "789", 7, "extra!"), 0);
  ASSERT_TRUE(srv.terminou());
  EXPECT_EQ(chegou, "\"23" "3" "0000000000000789" "0007" "150" "extra!" "\"\r\n");
}

// The delimiter is the smallest byte from 33 that no part holds; with
// every one of them present nothing is sent.
TEST(Pharma, Delimiter) {
  std::string chegou, nada = "?";
  Servidor srv({[&](Canal& k) {
                  chegou = pedido(k);
                  k.manda("##");
                },
                [&](Canal& k) { nada = k.le_tudo(); }});
  char resposta[10];
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", srv.porta(), "a!b", nullptr, "c", resposta, 9, 5), 0);
  EXPECT_STREQ(resposta, "");
  std::string todos;
  for (int b = 33; b <= 255; ++b) todos.push_back(static_cast<char>(b));
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", srv.porta(), todos.substr(0, 100).c_str(), todos.substr(100).c_str(),
                               nullptr, resposta, 9, 5),
            YFARMACO_ERR_DELIMITADOR);
  ASSERT_TRUE(srv.terminou());
  EXPECT_EQ(chegou, "\"a!bc\"");
  EXPECT_EQ(nada, "");
}

// Failures of the exchange: a long answer, a closed connection, silence,
// a refused connect and an address that does not parse.
TEST(Pharma, ExchangeFailures) {
  Servidor srv({[](Canal& k) {
                  pedido(k);
                  k.manda("#123456#");
                },
                [](Canal& k) { pedido(k); },
                [](Canal& k) {
                  pedido(k);
                  k.manda("#12");
                  k.le_tudo(1500);
                }});
  char resposta[6];
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", srv.porta(), "x", nullptr, nullptr, resposta, 5, 5), YFARMACO_ERR_LONGA);
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", srv.porta(), "x", nullptr, nullptr, resposta, 5, 5),
            YFARMACO_ERR_PERDIDA_RX);
  {
    yvrig::Clock relogio;
    g_relogio = &relogio;
    EXPECT_EQ(YFARMACO_transacao("127.0.0.1", srv.porta(), "x", nullptr, nullptr, resposta, 5, 3),
              YFARMACO_ERR_PRAZO_RX);
    g_relogio = nullptr;
    // Three seconds from wherever in a second the wait began.
    EXPECT_GE(relogio.elapsed_us(), 3'000'000);
  }
  ASSERT_TRUE(srv.terminou());
  const int fechada = yvtest::refused_port();
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", fechada, "x", nullptr, nullptr, resposta, 5, 5), YFARMACO_ERR_CONEXAO);
  EXPECT_EQ(YFARMACO_transacao("nao.e.ip", 1, "x", nullptr, nullptr, resposta, 5, 5), YFARMACO_ERR_ENDERECO);
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", 1, "x", nullptr, nullptr, nullptr, 5, 5), YFARMACO_ERR_ARGUMENTO);
  EXPECT_EQ(YFARMACO_pega_tipo("123456789012345", 15), 1);
  EXPECT_EQ(YFARMACO_pega_tipo("12345678901234", 14), 0);
  EXPECT_EQ(YFARMACO_pega_tipo(nullptr, 15), 0);
}

// A deadline of one second waits a second: an answer 0.4 s after the
// request is taken, late in a second. The clock moves only with the
// client's waits, and not past 0.9 s after the request until the answer is
// there, so the outcome is the same however the threads are scheduled.
TEST(Pharma, AnswerWithinAOneSecondDeadline) {
  yvrig::Clock relogio(1700000000);
  relogio.advance_ms(950);
  g_ate_us = relogio.elapsed_us();  // still until the server holds the request
  g_relogio = &relogio;
  Servidor srv({[&relogio](Canal& k) {
    pedido(k);
    const int64_t tomado = relogio.elapsed_us();
    g_ate_us = tomado + 900'000;
    for (int i = 0; i < 60000 && relogio.elapsed_us() - tomado < 400'000; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    k.manda("#abc#");
    k.le_tudo(50);
  }});
  char resposta[6] = {};
  EXPECT_EQ(YFARMACO_transacao("127.0.0.1", srv.porta(), "x", nullptr, nullptr, resposta, 5, 1), YFARMACO_OK);
  EXPECT_STREQ(resposta, "abc");
  g_relogio = nullptr;
  g_ate_us = -1;
  ASSERT_TRUE(srv.terminou());
}

// The settings are read once, and again after a failed exchange; the POS's
// hook runs in the waits.
TEST(Pharma, SettingsReadAgainAfterAFailure) {
  // The first answer waits for the client's first wait, so that one happens
  // however fast the server is.
  Servidor srv({[](Canal& k) {
                  pedido(k);
                  for (int i = 0; i < 10000 && g_esperas.load() == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  k.manda("$240$");
                  k.le_tudo(50);
                },
                [](Canal& k) {
                  pedido(k);
                  k.manda("$240$");
                  k.le_tudo(50);
                }});
  const int fechada = yvtest::refused_port();
  configura(fechada);
  EXPECT_EQ(YFARMACO_notifica(1, 1, "1", 1, nullptr), YFARMACO_ERR_CONEXAO);
  configura(srv.porta());
  g_esperas = 0;
  EXPECT_EQ(YFARMACO_notifica(1, 1, "1", 1, nullptr), 0);
  EXPECT_GT(g_esperas, 0);
  configura(fechada);
  EXPECT_EQ(YFARMACO_notifica(1, 1, "1", 1, nullptr), 0);
  ASSERT_TRUE(srv.terminou());
  // An address that does not parse, read from the file.
  yvtest::write_file("YFARMACO.CFG", "IP=farmacia\n");
  YFARMACO_le_configuracao();
  EXPECT_EQ(YFARMACO_notifica(1, 1, "1", 1, nullptr), YFARMACO_ERR_ENDERECO);
}

// What does not fit its place of the message is refused with 21 and nothing
// is sent: a product code past 16 characters (it went cut to its first 16,
// another product), a kind past one digit (12 went as '<'), a count past
// its four places or negative (12345 ran into the value); a port past 16
// bits. An answer whose result digit or number is not digits is 18, never
// read as another result.
TEST(Pharma, CamposQueNaoCabem) {
  std::vector<std::string> pedidos;
  Servidor srv = responde({resposta_consulta('0', '5', "0000000000004567", kTexto32), "!240!",
                           resposta_consulta('0', 'x', "0000000000004567", kTexto32),
                           resposta_consulta('0', '5', "00000000000045a7", kTexto32)},
                          &pedidos);
  configura(srv.porta());
  YFARMACO_resultado r;
  char texto[33];
  EXPECT_EQ(YFARMACO_consulta(9, "1234567890123456", &r, texto, 32), 0);
  EXPECT_EQ(YFARMACO_notifica(150, 0, "1", 9999, nullptr), 0);
  for (const auto& c : {std::make_pair(1, "12345678901234567"), std::make_pair(10, "1"), std::make_pair(-1, "1")}) {
    SCOPED_TRACE(c.second);
    EXPECT_EQ(YFARMACO_consulta(c.first, c.second, &r, texto, 32), YFARMACO_ERR_ARGUMENTO);
    EXPECT_EQ(YFARMACO_notifica(150, c.first, c.second, 1, nullptr), YFARMACO_ERR_ARGUMENTO);
  }
  for (long quantidade : {10000L, -1L}) EXPECT_EQ(YFARMACO_notifica(150, 1, "1", quantidade, nullptr), 21) << quantidade;
  char resposta[8];
  for (int porta : {65536, -1, srv.porta() + 65536})
    EXPECT_EQ(YFARMACO_transac_op("127.0.0.1", porta, 0, "21", nullptr, nullptr, resposta, 7, 1), 21) << porta;
  EXPECT_EQ(YFARMACO_consulta(1, "1", &r, texto, 32), YFARMACO_ERR_CODIGO);
  EXPECT_EQ(r.resultado, 0);
  EXPECT_EQ(YFARMACO_consulta(1, "1", &r, texto, 32), YFARMACO_ERR_CODIGO);
  EXPECT_STREQ(r.numero, "");
  ASSERT_TRUE(srv.terminou());
  ASSERT_EQ(pedidos.size(), 4u);
  EXPECT_EQ(pedidos[0], "!21" "9" "1234567890123456" "!");
  EXPECT_EQ(pedidos[1], "!23" "0" "0000000000000001" "9999" "150" "!");
}
