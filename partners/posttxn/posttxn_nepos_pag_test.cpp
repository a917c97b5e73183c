// NEPOS ticket and payment against a loopback NEPOS server and the HTTP peer: when the amount is asked, the URLs with their encoded segments, the query outcomes and the payment receipt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "peer.hpp"
#include "posttxn.h"
#include "posttxn_tcp_teste.hpp"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_tcp_teste::Resposta;
using posttxn_tcp_teste::Servidor;
using posttxn_teste::Handle;
using posttxn_teste::log_yurl;
using posttxn_teste::resposta_http;
using posttxn_teste::valor;

std::string texto(const FIXVAL& v) {
  char t[40];
  _VALOR_vtoa(&v, t, 2);
  return t;
}

// A NEPOS server accepting the ticket with this display text.
Servidor nepos(const std::string& exibe, int conexoes = 1) {
  return Servidor(0, conexoes, [exibe](const std::string& p) {
    return Resposta{Resposta::texto, posttxn_tcp_teste::resposta_nepos(p, 0, exibe, "")};
  });
}

void configura(const yvtest::HttpPeer& peer) {
  yvtest::write_file("NEPOSPAG0100.CFG", "endereco=" + peer.endereco() + "\npath=" + peer.tag() + "/nepos\n");
  yvtest::write_file("NEPOS_ESTAC.CFG", "ID_SHOPPING=5\n");
}

const char kConsulta[] =
    "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraAValidar>99887766</iDataHoraAValidar>"
    "<iDataHoraEntrada>1000</iDataHoraEntrada><iDataHoraValidada>5500</iDataHoraValidada>"
    "<iValorAPagar>750</iValorAPagar><iValorPago>250</iValorPago>"
    "<sDescDataHoraEntrada>10/05 17:00</sDescDataHoraEntrada>"
    "<sDescDataHoraValidada>10/05 18:15</sDescDataHoraValidada></r>";

}  // namespace

// Only an accepted ticket whose free time is exceeded asks for the amount.
TEST(NeposPag, WhenTheAmountIsAsked) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  peer.script(resposta_http(kConsulta));
  {
    Servidor s = nepos("Ticket liberado");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "|0713|123", &v), 0);
    EXPECT_STREQ(h.e().exibicao, "Ticket liberado");
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
  }
  EXPECT_EQ(peer.requests().size(), 0u);
  {
    Servidor s = nepos("Tempo Excedido");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    h.e().duracao = 9;
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "|07/1?3#%..|123", &v), 0);
    EXPECT_STREQ(h.e().exibicao, "Ticket  : 07/1?3#%..\nEntrada : 10/05 17:00\nValidado: 10/05 18:15\n");
    EXPECT_EQ(texto(h.e().valor_calculado), "5.00");
    EXPECT_EQ(texto(h.e().valor_pago), "2.50");
    EXPECT_EQ(h.e().data_hora_a_validar, 99887766);
    EXPECT_EQ(h.e().duracao, 75);
    EXPECT_EQ(h.e().timeout, 0);
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_EQ(h.e().cod_falha, 0);
  }
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/" + peer.tag() + "/nepos/07%2F1%3F3%23%25%2E%2E/5/0/0/0");
}

// A usable query answer with these amounts in cents; its entry is not
// before its validation.
std::string consulta(const std::string& a_pagar, const std::string& pago) {
  return resposta_http("<r><iTipoMensagem>0</iTipoMensagem><iDataHoraAValidar>1</iDataHoraAValidar>"
                       "<iDataHoraEntrada>9</iDataHoraEntrada><iDataHoraValidada>5</iDataHoraValidada>"
                       "<iValorAPagar>" + a_pagar + "</iValorAPagar><iValorPago>" + pago + "</iValorPago>"
                       "<sDescDataHoraEntrada>e</sDescDataHoraEntrada><sDescDataHoraValidada>v"
                       "</sDescDataHoraValidada></r>");
}

TEST(NeposPag, QueryOutcomes) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  struct Case {
    std::string script;
    const char* exibicao;
    const char* calculado;
    int resultado, cod_falha;
  };
  const char kFalha[] = "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.";
  const Case cases[] = {
      // Paid above what is due leaves nothing to pay.
      {resposta_http("<r><iTipoMensagem>0</iTipoMensagem><iDataHoraAValidar>1</iDataHoraAValidar>"
                     "<iDataHoraEntrada>9</iDataHoraEntrada><iDataHoraValidada>5</iDataHoraValidada>"
                     "<iValorAPagar>100</iValorAPagar><iValorPago>300</iValorPago><sDescDataHoraEntrada>e"
                     "</sDescDataHoraEntrada><sDescDataHoraValidada>v</sDescDataHoraValidada></r>"),
       "Ticket  : 1\nEntrada : e\nValidado: v\n", "0.00", YFIMTRN_RES_ENCERRADO, 0},
      {resposta_http("<r><iTipoMensagem>3</iTipoMensagem><sDescStatusMensagem>Ticket pago</sDescStatusMensagem></r>"),
       "Ticket pago", "1.00", YFIMTRN_RES_REFAZER, 9},
      {resposta_http("<r><iTipoMensagem>0</iTipoMensagem></r>"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {resposta_http("<r><iTipoMensagem>3</iTipoMensagem></r>"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {resposta_http("erro", 500), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      // Cents beyond 2^32 are the amount itself; beyond a FIXVAL, negative
      // or wider than 64 bits they are no amount at all.
      {consulta("4294967396", "300"), "Ticket  : 1\nEntrada : e\nValidado: v\n", "42949670.96",
       YFIMTRN_RES_ENCERRADO, 0},
      {consulta("140737488355328", "0"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta("100", "-1"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta("99999999999999999999", "0"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      // An amount that is not a whole decimal number is no amount either:
      // read up to its first stray character it would be another one.
      {consulta("12abc", "0"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta("1e3", "0"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta("0x10", "0"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta("12.50", "0"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta("1200", "1e2"), kFalha, "0.00", YFIMTRN_RES_REFAZER, 9},
      {consulta(" 1200 ", "+200"), "Ticket  : 1\nEntrada : e\nValidado: v\n", "10.00", YFIMTRN_RES_ENCERRADO, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    peer.script(c.script);
    Servidor s = nepos("Tempo Excedido");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    h.e().duracao = 9;
    h.e().valor_calculado = valor("1.00");
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "1", &v), 0);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(texto(h.e().valor_calculado), c.calculado);
    EXPECT_EQ(h.e().duracao, 9);  // entry not before validation: kept
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    EXPECT_EQ(h.e().timeout, c.cod_falha == 0 ? 0 : 10);
  }
}

TEST(NeposPag, Payment) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string pago =
      "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraMensagem>1700000000</iDataHoraMensagem>"
      "<iDataHoraValidada>1700003600</iDataHoraValidada><iRPS>77</iRPS><iRPSControle>12345</iRPSControle>"
      "<iTabelaCobranca>2</iTabelaCobranca><sDescDataHoraValidada>14/11 23:13</sDescDataHoraValidada>"
      "<sNumeroCartao>0713</sNumeroCartao><sSerieRPS>A</sSerieRPS><sValor>5,00</sValor></r>";
  const std::string sem_hora =
      "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraMensagem>0</iDataHoraMensagem>"
      "<iDataHoraValidada>0</iDataHoraValidada><sDescDataHoraValidada>x</sDescDataHoraValidada></r>";
  peer.script("[" + resposta_http(pago) + "," + resposta_http(sem_hora) + "]");

  // No payment value: nothing is asked and nothing changes.
  Handle h(6);
  std::strcpy(h.e().exibicao, "antes");
  std::strcpy(h.e().titulo, "titulo");
  FIXVAL zero{};
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "|0713|", &v, &zero, 0), 0);
  EXPECT_STREQ(h.e().exibicao, "antes");
  EXPECT_STREQ(h.e().titulo, "titulo");
  EXPECT_EQ(peer.requests().size(), 0u);

  YFIMTRN_guardou_campo(&h, 0, "2.50");
  YFIMTRN_guardou_campo(&h, 1, "99887766");
  YFIMTRN_guardou_campo(&h, 2, "75");
  const FIXVAL paga = valor("12.34");
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "|0713|", &v, &paga, 0), 0);
  EXPECT_STREQ(h.e().impressao,
               "Data do recibo........14/11/2023 22:13:20\nNumero de controle....000012345\n"
               "Numero de RPS.........000000077\nSerie:................A\nCart\xE3o:...............0713\n"
               "Hor\xE1rio de pagamento:.14/11/2023 22:13:20\nHor\xE1rio de entrada:...14/11/2023 21:58:20\n"
               "Sa\xED" "da at\xE9:............14/11 23:13\nPer\xED" "odo total:........01h:15m\n"
               "Pago acumulado:.....R$2.50\nTOTAL:..............R$5,00\nTarifa-Tabela 2.....R$5,00\n");
  EXPECT_STREQ(h.e().exibicao, "Estacionamento Validado");
  EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
  EXPECT_EQ(h.e().cod_falha, 0);
  EXPECT_STREQ(h.e().titulo, "Estacionamento");
  EXPECT_STREQ(h.e().rodape, "Paga Nepos");

  // No stay and no message time: "0h" and empty dates.
  YFIMTRN_guardou_campo(&h, 2, "0");
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "|0713|12/34?#%..", &v, &paga, 0), 0);
  EXPECT_NE(std::string(h.e().impressao).find("Data do recibo........\n"), std::string::npos);
  EXPECT_NE(std::string(h.e().impressao).find("Hor\xE1rio de entrada:...\n"), std::string::npos);
  EXPECT_NE(std::string(h.e().impressao).find("Per\xED" "odo total:........0h\n"), std::string::npos);
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  const std::string base = "/" + peer.tag() + "/nepos/0713/5/1234/99887766/";
  EXPECT_EQ(reqs[0].target, base + "0/0/Null/Null/0/0/0");
  EXPECT_EQ(reqs[1].target, base + "12%2F34%3F%23%25%2E%2E/0/Null/Null/0/0/0");
}

TEST(NeposPag, PaymentFailures) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  const char kCaixa[] = "Falha no acesso ao sistema de estacionamento.\n    Dirija-se ao caixa do estacionamento.";
  struct Case {
    std::string script;
    std::string exibicao;
    int timeout;
  };
  const Case cases[] = {
      {resposta_http("<r><iTipoMensagem>4</iTipoMensagem><sDescStatusMensagem>Recusado</sDescStatusMensagem></r>"),
       std::string("Recusado\n") + kCaixa, 10},
      {resposta_http("<r><iTipoMensagem>0</iTipoMensagem></r>"), kCaixa, 0},
      {resposta_http("erro", 500), kCaixa, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    peer.script(c.script);
    Handle h(6);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 4321L, "0713", &v, &v, 0), 0);
    EXPECT_EQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_EQ(h.e().cod_falha, 9);
    EXPECT_STREQ(h.e().rodape, "Paga Nepos");
  }
  EXPECT_NE(log_yurl().find("NEPOS_PAG_confirma_valor(4321):[4]."), std::string::npos);
  EXPECT_NE(log_yurl().find("NEPOS_PAG_confirma_valor(4321)."), std::string::npos);
}
