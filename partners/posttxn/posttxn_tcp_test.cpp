// NEPOS and LINKC ticket checks against loopback servers of the test: the records on the wire, the answer checks, retries, late, silent and oversized answers.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "posttxn.h"
#include "rig.hpp"
#include "sock_testutil.hpp"
#include "tcpframe.h"
#include "posttxn_tcp_teste.hpp"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::log_yurl;
using posttxn_teste::valor;

using yvtest::read_folder;
using yvtest::write_file;

using namespace posttxn_tcp_teste;

}  // namespace

// The 130-byte request: a 12-character number travels with a leading "0",
// 11 and 13 characters unchanged; cents and the fixed integers.
TEST(Nepos, Request) {
  struct Case { std::string entrada, cartao; };
  const Case cases[] = {{"123456789012", "0123456789012"}, {"12345678901", "12345678901"},
                        {"|1234567890123|x", "1234567890123"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entrada);
    Servidor s(0, 1, [](const std::string& p) { return Resposta{Resposta::texto, resposta_nepos(p, 0, "ok", "")}; });
    configura("NEPOS00.CFG", s.porta());
    Handle h(2);
    const FIXVAL v = valor("12.34");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 3, 42, 987654L, c.entrada.c_str(), &v), 0);
    const auto pedidos = s.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const std::string& p = pedidos[0];
    ASSERT_EQ(p.size(), 130u);
    EXPECT_EQ(p.substr(0, 2), std::string(2, '\0'));
    EXPECT_EQ(p.substr(2, 16), std::string("NEPOS          \0", 16));
    EXPECT_EQ(i32(p, 18), 2);
    EXPECT_EQ(i32(p, 22), 0);
    EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(i32(p, 26))), static_cast<double>(::time(nullptr)), 30.0);
    EXPECT_EQ(i32(p, 30), 42);
    EXPECT_EQ(p.substr(34, 64), c.cartao + std::string(64 - c.cartao.size(), '\0'));
    EXPECT_EQ(i32(p, 98), 1234);
    EXPECT_EQ(i32(p, 102), 987654);
    const int32_t fixos[6] = {-1, -1, 0, 40, 0, 40};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i32(p, 106 + 4 * i), fixos[i]) << i;
    EXPECT_EQ(h.e().resultado, 4);
  }
}

// Statuses 0 and 1 accept; any other refuses with the partner's texts;
// texts are folded; the title and footer are the dispatcher's.
TEST(Nepos, Outcome) {
  struct Case { uint32_t status; int timeout, resultado; };
  const Case cases[] = {{0, 5, 4}, {1, 5, 4}, {2, 0, 2}, {0xFFFFFFFFu, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Servidor s(0, 1, [&](const std::string& p) {
      return Resposta{Resposta::texto, resposta_nepos(p, c.status, "Esta\xE7\xE3o liberada", "Ticket \xC9 pago")};
    });
    configura("NEPOS00.CFG", s.porta());
    Handle h(2);
    std::strcpy(h.e().rodape, "velho");
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "4321", &v), 0);
    int t = -1;
    EXPECT_STREQ(YFIMTRN_aponta_texto_exibicao(&h, &t), "Estacao liberada");
    EXPECT_EQ(t, c.timeout);
    EXPECT_STREQ(YFIMTRN_aponta_texto_impressao(&h), "Ticket E pago");
    EXPECT_EQ(YFIMTRN_pega_resultado(&h), c.resultado);
    EXPECT_STREQ(YFIMTRN_aponta_titulo_exibicao(&h), "Estacionamento");
    EXPECT_EQ(YFIMTRN_aponta_rodape_exibicao(&h), nullptr);
    EXPECT_EQ(YFIMTRN_pega_cod_falha(&h), 0);
  }
  EXPECT_NE(log_yurl().find("{NEPOS}StatusRx[2]"), std::string::npos);
}

// The answer's fields are checked in order; the first difference makes it
// invalid even with status 0.
TEST(Nepos, AnswerChecks) {
  struct Case { size_t pos; const char* log; };
  const Case cases[] = {{2, "{NEPOS}Assinatura!"}, {18, "{NEPOS}TipoComando!"}, {22, "{NEPOS}Sequencial!"},
                        {30, "{NEPOS}NumPDV!"}, {34, "{NEPOS}NumCartao!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    Servidor s(0, 1, [&](const std::string& p) {
      std::string r = resposta_nepos(p, 0, "ok", "imp");
      r[c.pos] = static_cast<char>(r[c.pos] ^ 0x01);
      r[35] = static_cast<char>(r[35] ^ 0x01);  // the card number differs as well
      return Resposta{Resposta::texto, r};
    });
    configura("NEPOS00.CFG", s.porta());
    const size_t antes = log_yurl().size();
    Handle h(2);
    std::strcpy(h.e().impressao, "antes");
    const FIXVAL v = valor("1.00");
    YFIMTRN_notifica(&h, 1, 1, 7, 1, "5555", &v);
    EXPECT_STREQ(h.e().exibicao, "RETORNO INVALIDO");
    EXPECT_EQ(h.e().impressao[0], '\0');
    EXPECT_EQ(h.e().timeout, 0);
    EXPECT_EQ(h.e().resultado, 2);
    const std::string log = log_yurl().substr(antes);
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    if (c.pos != 34) {
      EXPECT_EQ(log.find("{NEPOS}NumCartao!"), std::string::npos);
    }
  }
}

// An answer cut before the end of its status is invalid, not status 0 read
// over the zeroed buffer; one that holds the status may cut the texts.
TEST(Nepos, ShortAnswer) {
  struct Case { size_t tamanho; int resultado; const char* exibicao; };
  const Case cases[] = {{34, 2, "RETORNO INVALIDO"}, {98, 2, "RETORNO INVALIDO"}, {101, 2, "RETORNO INVALIDO"},
                        {102, 4, ""}, {106, 4, "libe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tamanho);
    Servidor s(0, 1, [&](const std::string& p) {
      return Resposta{Resposta::texto, resposta_nepos(p, 0, "liberado", "").substr(0, c.tamanho)};
    });
    configura("NEPOS00.CFG", s.porta());
    const size_t antes = log_yurl().size();
    Handle h(2);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 7, 1, "", &v), 0);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(log_yurl().substr(antes).find("{NEPOS}Tamanho!") != std::string::npos, c.resultado == 2);
  }
}

// Without settings nothing is tried: code 7.
TEST(Nepos, NoSettings) {
  Servidor s(0, 1, [](const std::string& p) { return Resposta{Resposta::texto, resposta_nepos(p, 0, "", "")}; });
  Handle h(2);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v), 0);
  EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (7)");
  EXPECT_EQ(h.e().resultado, 2);
  EXPECT_EQ(h.e().timeout, 0);
  EXPECT_TRUE(s.pedidos().empty());
  write_file("NEPOS00.CFG", "IP=127.0.0.1\n");  // no port
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (7)");
  EXPECT_TRUE(s.pedidos().empty());
}

// "TENTATIVAS" 0 still tries once; a failed attempt is retried up to the
// count, and the last code stands.
TEST(Nepos, Attempts) {
  struct Case { const char* tentativas; int conexoes; int ok_em; std::string exibe; };
  const Case cases[] = {{"0", 1, 99, "Falha de comunicacao (4)"},
                        {"1", 1, 99, "Falha de comunicacao (4)"},
                        {"3", 3, 99, "Falha de comunicacao (4)"},
                        {"3", 2, 2, "ok"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tentativas);
    int n = 0;
    Servidor s(0, c.conexoes, [&](const std::string& p) {
      return ++n == c.ok_em ? Resposta{Resposta::texto, resposta_nepos(p, 0, "ok", "")} : Resposta{Resposta::fecha, ""};
    });
    configura("NEPOS00.CFG", s.porta(), std::string("TENTATIVAS=") + c.tentativas + "\nopcoes=1\n");
    Handle h(2);
    const FIXVAL v = valor("1.00");
    YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
    EXPECT_EQ(h.e().exibicao, c.exibe);
    EXPECT_EQ(static_cast<int>(s.pedidos().size()), c.conexoes);
  }
  const std::string log = log_yurl();
  EXPECT_NE(log.find("{NEPOS}Tentat[2/3]=4."), std::string::npos) << log;
  EXPECT_NE(log.find("{NEPOS}conecta()=0."), std::string::npos);
}

// A silent server: the answer's deadline passes on the virtual clock.
TEST(Nepos, SilentServer) {
  Servidor s(0, 1, [](const std::string&) { return Resposta{Resposta::mudo, ""}; });
  configura("NEPOS00.CFG", s.porta(), "TIMEOUT=3\nTENTATIVAS=1\n");
  yvrig::Clock relogio(1700000000);
  static yvrig::Clock* g_relogio;
  g_relogio = &relogio;
  *YTAMTCP_aponta_pf_escalador() = [] { g_relogio->advance_ms(20); };
  Handle h(2);
  const FIXVAL v = valor("1.00");
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
  *YTAMTCP_aponta_pf_escalador() = nullptr;
  EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (8)");
  EXPECT_GE(relogio.elapsed_us(), 3000000);
  EXPECT_LT(relogio.elapsed_us(), 5000000);
}

// A late answer within the time-out is taken.
TEST(Nepos, LateAnswer) {
  Servidor s(0, 1, [](const std::string& p) { return Resposta{Resposta::texto, resposta_nepos(p, 1, "ok", ""), 300}; });
  configura("NEPOS00.CFG", s.porta(), "TENTATIVAS=1\n");
  Handle h(2);
  const FIXVAL v = valor("1.00");
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "ok");
  EXPECT_EQ(h.e().resultado, 4);
}

// An answer longer than the record: the read answers 15.
TEST(Nepos, OversizedAnswer) {
  Servidor s(0, 1, [](const std::string& p) {
    return Resposta{Resposta::texto, resposta_nepos(p, 0, "ok", "") + std::string(100, 'x')};
  });
  configura("NEPOS00.CFG", s.porta(), "TENTATIVAS=1\nOPCOES=6\n");
  Handle h(2);
  const FIXVAL v = valor("1.00");
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (15)");
  EXPECT_NE(log_yurl().find("{NEPOS}Tx"), std::string::npos);
}

// The 38-byte request: "V11", the ticket right-aligned in 13 (13 at most),
// the value in cents in 22 places.
TEST(Linkc, Request) {
  struct Case { std::string entrada; const char* valor; std::string pedido; };
  const Case cases[] = {
      {"12345", "12.34", "V11        12345" + std::string(18, '0') + "1234"},
      {"|ABCDEFGHIJKLM", "0.05", "V11ABCDEFGHIJKLM" + std::string(20, '0') + "05"},
      {"99", "-1.00", "V11           99-" + std::string(18, '0') + "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entrada);
    Servidor s(1, 1, [](const std::string& p) { return Resposta{Resposta::texto, p.substr(0, 16) + "0000ok"}; });
    configura("LINKC00.CFG", s.porta());
    Handle h(3);
    const FIXVAL v = valor(c.valor);
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, c.entrada.c_str(), &v), 0);
    const auto pedidos = s.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0], c.pedido);
  }
}

TEST(Linkc, Outcome) {
  struct Case { std::string resto; int resultado, timeout; const char* exibe; };
  const Case cases[] = {
      {"0004Pago \xE0 vista", 4, 5, "Pago a vista"},
      {"0000", 4, 5, ""},
      {"0005Ok", 4, 5, "Ok"},
      {"0002Ticket vencido", 2, 0, "Ticket vencido"},
      {"00A0x", 2, 0, "x"},
      {"0004" + std::string(40, 'z') + "sobra", 2, 0, "Falha de comunicacao (945)"},  // longer than 60
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resto);
    Servidor s(1, 1, [&](const std::string& p) { return Resposta{Resposta::texto, p.substr(0, 16) + c.resto}; });
    configura("LINKC00.CFG", s.porta(), "TENTATIVAS=1\n");
    Handle h(3);
    std::strcpy(h.e().impressao, "antes");
    const FIXVAL v = valor("1.00");
    YFIMTRN_notifica(&h, 1, 1, 1, 1, "777", &v);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_STREQ(h.e().exibicao, c.exibe);
    EXPECT_EQ(h.e().impressao[0], '\0');
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
  }
}

TEST(Linkc, Failures) {
  Handle h(3);
  const FIXVAL v = valor("1.00");
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "777", &v);
  EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (937)");
  EXPECT_EQ(h.e().resultado, 2);
  {
    Servidor s(1, 1, [](const std::string& p) { return Resposta{Resposta::texto, "V12" + p.substr(3, 13) + "0000"}; });
    configura("LINKC00.CFG", s.porta());
    YFIMTRN_notifica(&h, 1, 1, 1, 1, "777", &v);
    EXPECT_STREQ(h.e().exibicao, "RETORNO INVALIDO");
  }
  {
    Servidor s(1, 1, [](const std::string& p) { return Resposta{Resposta::texto, p.substr(0, 3) + "          778" + "0000"}; });
    configura("LINKC00.CFG", s.porta());
    YFIMTRN_notifica(&h, 1, 1, 1, 1, "777", &v);
    EXPECT_STREQ(h.e().exibicao, "RETORNO INVALIDO");
    EXPECT_EQ(h.e().resultado, 2);
  }
  {
    Servidor s(1, 2, [](const std::string&) { return Resposta{Resposta::fecha, ""}; });
    configura("LINKC00.CFG", s.porta());
    YFIMTRN_notifica(&h, 1, 1, 1, 1, "777", &v);
    EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (934)");
    EXPECT_EQ(s.pedidos().size(), 2u);
  }
  const std::string log = log_yurl();
  EXPECT_NE(log.find("{LINKC}Versao!"), std::string::npos) << log;
  EXPECT_NE(log.find("{LINKC}Ticket!"), std::string::npos) << log;
}

// The request's fields hold the call's values whole: a card number past 63
// characters, an amount past the unsigned 32 bits of cents or below zero, a
// receipt number past 32 bits or negative answer 2 with nothing sent and
// "DADO INVALIDO", where they went out cut or wrapped (64 characters as
// their first 63, 42949672.96 as 0 cents, receipt 4294967296 as 0).
TEST(Nepos, PedidoQueNaoCabe) {
  struct Caso {
    std::string entrada;
    const char* valor;
    long cupom;
    bool enviado;
  };
  const Caso casos[] = {
      {std::string(63, '7'), "1.00", 1, true},           {std::string(64, '7'), "1.00", 1, false},
      {"1", "42949672.95", 1, true},                     {"1", "42949672.96", 1, false},
      {"1", "0.00", 1, true},                            {"1", "-0.01", 1, false},
      {"1", "1.00", 4294967295L, true},                  {"1", "1.00", 4294967296L, false},
      {"1", "1.00", -1, false},                          {"|" + std::string(64, '7') + "|x", "1.00", 1, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada + " " + c.valor + " " + std::to_string(c.cupom));
    Servidor s(0, 1, [](const std::string& p) { return Resposta{Resposta::texto, resposta_nepos(p, 0, "ok", "")}; });
    configura("NEPOS00.CFG", s.porta());
    Handle h(2);
    std::strcpy(h.e().impressao, "antes");
    const FIXVAL v = valor(c.valor);
    const int r = YFIMTRN_notifica(&h, 1, 3, 42, c.cupom, c.entrada.c_str(), &v);
    const auto pedidos = s.pedidos();
    if (c.enviado) {
      EXPECT_EQ(r, 0);
      ASSERT_EQ(pedidos.size(), 1u);
      int64_t centavos = 0;
      FIXVALi_conv_para_operando(&centavos, &v);
      EXPECT_EQ(static_cast<uint32_t>(i32(pedidos[0], 98)), static_cast<uint32_t>(centavos));
      EXPECT_EQ(static_cast<uint32_t>(i32(pedidos[0], 102)), static_cast<uint32_t>(c.cupom));
      const std::string numero = c.entrada.size() == 12 ? "0" + c.entrada : c.entrada;
      EXPECT_EQ(pedidos[0].substr(34, 64), numero + std::string(64 - numero.size(), '\0'));
      EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    } else {
      EXPECT_EQ(r, YFIMTRN_ERRO_ARGUMENTO);
      EXPECT_TRUE(pedidos.empty());
      EXPECT_STREQ(h.e().exibicao, "DADO INVALIDO");
      EXPECT_EQ(h.e().impressao[0], '\0');
      EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
      EXPECT_STREQ(h.e().titulo, "Estacionamento");
    }
  }
}

// Settings that are no number of their key keep the default, never the
// number read up to a stray character or cut to its type: a port past 16
// bits or not a number is no port (no attempt, code 7, where 70000 went
// out as 4464); a time-out, options or attempt count not a number keep 4 s,
// 0 and 2.
TEST(Nepos, AjustesQueNaoCabem) {
  Servidor s(0, 2, [](const std::string& p) { return Resposta{Resposta::texto, resposta_nepos(p, 0, "ok", "")}; });
  const FIXVAL v = valor("1.00");
  for (const std::string& porta : {std::string("70000"), std::to_string(s.porta() + 65536), std::to_string(s.porta()) + "x",
                                   std::string("-1"), std::string("abc")}) {
    SCOPED_TRACE(porta);
    write_file("NEPOS00.CFG", "IP=127.0.0.1\nPORT=" + porta + "\n");
    Handle h(2);
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v), 0);
    EXPECT_STREQ(h.e().exibicao, "Falha de comunicacao (7)");
  }
  EXPECT_TRUE(s.pedidos().empty());
  configura("NEPOS00.CFG", s.porta(), "TIMEOUT=9x\nOPCOES=4294967297\nTENTATIVAS=3.5\n");
  Handle h(2);
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v), 0);
  EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
  EXPECT_NE(log_yurl().find("{NEPOS}[127.0.0.1]p" + std::to_string(s.porta()) + ",opc=0,4s,2x."), std::string::npos)
      << log_yurl();
  configura("NEPOS00.CFG", s.porta(), "TIMEOUT= 9 \nOPCOES=1\nTENTATIVAS=3\n");
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v), 0);
  EXPECT_NE(log_yurl().find("{NEPOS}[127.0.0.1]p" + std::to_string(s.porta()) + ",opc=1,9s,3x."), std::string::npos);
}

// A ticket past the record's 13 characters answers 2 with nothing sent,
// where it went out as its first 13.
TEST(Linkc, PedidoQueNaoCabe) {
  Servidor s(1, 1, [](const std::string& p) { return Resposta{Resposta::texto, p.substr(0, 16) + "0000ok"}; });
  configura("LINKC00.CFG", s.porta());
  Handle h(3);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 1, "|ABCDEFGHIJKLMN", &v), YFIMTRN_ERRO_ARGUMENTO);
  EXPECT_STREQ(h.e().exibicao, "DADO INVALIDO");
  EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
  EXPECT_TRUE(s.pedidos().empty());
}
