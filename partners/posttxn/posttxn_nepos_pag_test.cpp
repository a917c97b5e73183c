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

// An amount as text with two decimals, so that the expectations can compare it with a literal.
std::string texto(const FIXVAL& v) {
  char t[40];
  _VALOR_vtoa(&v, t, 2);
  return t;
}

// A NEPOS server accepting the ticket with this display text.
Servidor nepos(const std::string& exibe, int conexoes = 1) {
  // The text is captured by copy, since the handler runs after this function has returned and a
  // caller's temporary string is gone by then. One connection is enough for one ticket check; a
  // test that runs several calculations starts a server for each.
  return Servidor(0, conexoes, [exibe](const std::string& p) {
    return Resposta{Resposta::texto, posttxn_tcp_teste::resposta_nepos(p, 0, exibe, "")};
  });
}

// Configures the payment service only; the ticket check has its own NEPOS00.CFG, written once a
// server's port is known. The path has no final "/" because the URL builder adds one. The key is
// in capitals although the code asks for "id_shopping": the dictionary is read ignoring case.
void configura(const yvtest::HttpPeer& peer) {
  yvtest::write_file("NEPOSPAG0100.CFG", "endereco=" + peer.endereco() + "\npath=" + peer.tag() + "/nepos\n");
  yvtest::write_file("NEPOS_ESTAC.CFG", "ID_SHOPPING=5\n");
}

// The figures behind the expectations: 750 - 250 = 500 cents still to pay, and 5500 - 1000 = 4500
// seconds, a stay of 75 minutes.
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
    // The title is set before the calculation decides whether to ask for the amount, so it is
    // there even when nothing is asked.
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
  }
  // The display text did not contain "Tempo Excedido", so the payment service must not have been
  // contacted.
  EXPECT_EQ(peer.requests().size(), 0u);
  {
    Servidor s = nepos("Tempo Excedido");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    // A stay other than the expected 75, to show that the answer's dates replace it.
    h.e().duracao = 9;
    const FIXVAL v = valor("1.00");
    // The ticket is made of characters that would change a URL: a path separator, a query mark, a
    // fragment mark, a percent sign and two dots.
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "|07/1?3#%..|123", &v), 0);
    // The operator sees the ticket as entered; only the URL carries it encoded.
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
  // After the ticket come the id_shopping of 5 and three fixed zeros. The dots are encoded as
  // well, as "%2E", so that ".." cannot act as a path step.
  EXPECT_EQ(reqs[0].target, "/" + peer.tag() + "/nepos/07%2F1%3F3%23%25%2E%2E/5/0/0/0");
}

// A usable query answer with these amounts in cents; its entry is not
// before its validation.
std::string consulta(const std::string& a_pagar, const std::string& pago) {
  // Entry 9 lies after validation 5, so no stay is computed and a stay already in the state is
  // left alone.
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
  // What one scripted answer must leave in the state; the amount is compared as text.
  struct Case {
    std::string script;
    const char* exibicao;
    const char* calculado;
    int resultado, cod_falha;
  };
  const char kFalha[] = "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.";
  // The amount tells the two kinds of failure apart. A message type other than 0 shows the
  // service's own text and keeps the earlier amount of 1.00, while an unusable answer shows the
  // fixed text and sets the amount to zero. Both end in REFAZER with cod_falha 9. In the row with
  // 4294967396, which is 2^32 + 100, taking off 300 leaves 42949670.96; cut to 32 bits it would be
  // 100, with nothing left to pay.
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
    // The ticket check comes first in every calculation, so each case needs its own server that
    // answers "Tempo Excedido"; with another text the payment service would not be asked.
    Servidor s = nepos("Tempo Excedido");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    h.e().duracao = 9;
    // The starting amount that a refused query must leave as it is and an unusable answer must set
    // to zero.
    h.e().valor_calculado = valor("1.00");
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "1", &v), 0);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(texto(h.e().valor_calculado), c.calculado);
    EXPECT_EQ(h.e().duracao, 9);  // entry not before validation: kept
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    // Both kinds of failure show their text with a time-out of 10, a success with 0.
    EXPECT_EQ(h.e().timeout, c.cod_falha == 0 ? 0 : 10);
  }
}

TEST(NeposPag, Payment) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  // The receipt prints local time, so the zone is fixed; otherwise the expected dates would depend
  // on the machine. tzset makes the change take effect in this process.
  setenv("TZ", "UTC", 1);
  tzset();
  // The dates are seconds since 1970: 1700000000 is 14/11/2023 22:13:20 in UTC, and the validation
  // is one hour later.
  const std::string pago =
      "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraMensagem>1700000000</iDataHoraMensagem>"
      "<iDataHoraValidada>1700003600</iDataHoraValidada><iRPS>77</iRPS><iRPSControle>12345</iRPSControle>"
      "<iTabelaCobranca>2</iTabelaCobranca><sDescDataHoraValidada>14/11 23:13</sDescDataHoraValidada>"
      "<sNumeroCartao>0713</sNumeroCartao><sSerieRPS>A</sSerieRPS><sValor>5,00</sValor></r>";
  // Leaves out the receipt numbers, card, series and value, none of which is required, and gives
  // both dates as 0, which print as empty.
  const std::string sem_hora =
      "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraMensagem>0</iDataHoraMensagem>"
      "<iDataHoraValidada>0</iDataHoraValidada><sDescDataHoraValidada>x</sDescDataHoraValidada></r>";
  peer.script("[" + resposta_http(pago) + "," + resposta_http(sem_hora) + "]");

  // No payment value: nothing is asked and nothing changes.
  Handle h(6);
  // Marks in the state, to show that a call without a payment value returns before it touches any
  // text.
  std::strcpy(h.e().exibicao, "antes");
  std::strcpy(h.e().titulo, "titulo");
  FIXVAL zero{};
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "|0713|", &v, &zero, 0), 0);
  EXPECT_STREQ(h.e().exibicao, "antes");
  EXPECT_STREQ(h.e().titulo, "titulo");
  EXPECT_EQ(peer.requests().size(), 0u);

  // Puts the results of a calculation into the state without running one: field 0 is the amount
  // already paid, field 1 the moment sent back in the URL, field 2 the stay in minutes.
  YFIMTRN_guardou_campo(&h, 0, "2.50");
  YFIMTRN_guardou_campo(&h, 1, "99887766");
  YFIMTRN_guardou_campo(&h, 2, "75");
  const FIXVAL paga = valor("12.34");
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "|0713|", &v, &paga, 0), 0);
  // The entry time is not in the answer. It is the validation less the stay: 23:13:20 less 75
  // minutes gives 21:58:20. The receipt numbers are filled up to nine digits, and the total is the
  // service's own text, which is why it keeps its comma beside the "2.50" formatted here.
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
  // The second scripted answer, with a document that needs encoding. With a stay of 0 and a
  // validation of 0 the entry time is 0 as well, so its line ends empty.
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "|0713|12/34?#%..", &v, &paga, 0), 0);
  EXPECT_NE(std::string(h.e().impressao).find("Data do recibo........\n"), std::string::npos);
  EXPECT_NE(std::string(h.e().impressao).find("Hor\xE1rio de entrada:...\n"), std::string::npos);
  EXPECT_NE(std::string(h.e().impressao).find("Per\xED" "odo total:........0h\n"), std::string::npos);
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The payment of 12.34 goes out as 1234 cents, followed by the moment stored in field 1.
  const std::string base = "/" + peer.tag() + "/nepos/0713/5/1234/99887766/";
  // No document was entered, so "0" takes its place; an empty segment would shift the meaning of
  // the path.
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
  // A refusal by the service shows its own text above the cashier text for a time-out of 10. An
  // answer that is incomplete or an HTTP error shows the cashier text alone, with a time-out of 0.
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
    // An entry without a leading "|" is taken as the first item, the ticket. The call answers 0
    // although the payment failed.
    EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 4321L, "0713", &v, &v, 0), 0);
    EXPECT_EQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(h.e().timeout, c.timeout);
    // A failed payment ends as ENCERRADO, where a failed query ends as REFAZER; cod_falha is what
    // tells it from a success.
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_EQ(h.e().cod_falha, 9);
    EXPECT_STREQ(h.e().rodape, "Paga Nepos");
  }
  // The two log lines cannot be mistaken for each other: the refusal has ":" after the bracket and
  // names the message type, the unusable answer has "." there.
  EXPECT_NE(log_yurl().find("NEPOS_PAG_confirma_valor(4321):[4]."), std::string::npos);
  EXPECT_NE(log_yurl().find("NEPOS_PAG_confirma_valor(4321)."), std::string::npos);
}

// The service's texts reach the operator display and the receipt in
// Latin-1, the system's code, whatever the encoding its answer declares:
// declared ISO-8859-1 (one byte E9) or UTF-8 (C3 A9), an e with an acute
// accent shows as the byte E9, where it came through as the UTF-8 bytes.
TEST(NeposPag, TextosEmLatin1) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  struct Declarado {
    const char* declaracao;
    std::string e_agudo;  // how the answer writes the letter
  };
  // The third answer declares no encoding, and XML then means UTF-8, so it is written with the
  // same two bytes as the second.
  const Declarado declarados[] = {{"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xE9"},
                                  {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC3\xA9"},
                                  {"", "\xC3\xA9"}};
  for (const auto& d : declarados) {
    SCOPED_TRACE(d.declaracao);
    const std::string e = d.e_agudo;
    // A refused query: its status text on the display.
    peer.script(resposta_http(std::string(d.declaracao) + "<r><iTipoMensagem>3</iTipoMensagem><sDescStatusMensagem>Entr" +
                              e + "e recusada</sDescStatusMensagem></r>"));
    {
      Servidor s = nepos("Tempo Excedido");
      posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
      Handle h(6);
      const FIXVAL v = valor("1.00");
      EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "1", &v), 0);
      // Starts at -1, so that the 10 below must have been written through the pointer.
      int timeout = -1;
      // The literal is split after the escape because a hexadecimal escape takes every hex digit
      // that follows: the "e" of "e recusada" would otherwise become part of it.
      EXPECT_STREQ(YFIMTRN_aponta_texto_exibicao(&h, &timeout), "Entr\xE9" "e recusada");
      EXPECT_EQ(timeout, 10);
    }
    // An accepted query: its dates on the display.
    peer.script(resposta_http(std::string(d.declaracao) +
                              "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraAValidar>1</iDataHoraAValidar>"
                              "<iDataHoraEntrada>9</iDataHoraEntrada><iDataHoraValidada>5</iDataHoraValidada>"
                              "<iValorAPagar>100</iValorAPagar><iValorPago>0</iValorPago><sDescDataHoraEntrada>ter" +
                              e + "a</sDescDataHoraEntrada><sDescDataHoraValidada>s" + e +
                              "x</sDescDataHoraValidada></r>"));
    {
      Servidor s = nepos("Tempo Excedido");
      posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
      Handle h(6);
      const FIXVAL v = valor("1.00");
      EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "1", &v), 0);
      // The time-out pointer may be null when only the text is wanted. "s\xE9x" needs no split, as
      // "x" is no hex digit.
      EXPECT_STREQ(YFIMTRN_aponta_texto_exibicao(&h, nullptr), "Ticket  : 1\nEntrada : ter\xE9" "a\nValidado: s\xE9x\n");
    }
    // A payment: the card and series on the receipt, a refusal on the display.
    peer.script(resposta_http(std::string(d.declaracao) +
                              "<r><iTipoMensagem>0</iTipoMensagem><iDataHoraMensagem>0</iDataHoraMensagem>"
                              "<iDataHoraValidada>0</iDataHoraValidada><sDescDataHoraValidada>x"
                              "</sDescDataHoraValidada><sNumeroCartao>C" + e + "</sNumeroCartao><sSerieRPS>S" + e +
                              "</sSerieRPS></r>"));
    Handle h(6);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "0713", &v, &v, 0), 0);
    // Stops the test here when there is no receipt, since building a string from a null pointer is
    // undefined. The display text is printed to show why the receipt is missing.
    ASSERT_NE(YFIMTRN_aponta_texto_impressao(&h), nullptr) << h.e().exibicao;
    const std::string recibo = YFIMTRN_aponta_texto_impressao(&h);
    EXPECT_NE(recibo.find("Serie:................S\xE9\n"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("Cart\xE3o:...............C\xE9\n"), std::string::npos) << recibo;
    peer.script(resposta_http(std::string(d.declaracao) + "<r><iTipoMensagem>4</iTipoMensagem><sDescStatusMensagem>N" +
                              e + "o</sDescStatusMensagem></r>"));
    EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "0713", &v, &v, 0), 0);
    // Four bytes hold the whole first line: N, E9, o and the line break. The cashier text comes
    // behind it. In UTF-8 the accent would take two bytes and push the line break out.
    EXPECT_EQ(std::string(YFIMTRN_aponta_texto_exibicao(&h, nullptr)).substr(0, 4), "N\xE9o\n");
  }
}

// The service's numbers are read whole within their type: a message type
// past 32 bits ("4294967296" read as 0, accepted), a date or receipt
// number that is no number or past 64 or 32 bits makes the answer unusable,
// never another number. A stay whose minutes pass 32 bits too.
TEST(NeposPag, NumerosDaResposta) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  const char kFalha[] = "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.";
  // A query answer in which only the message type and the two dates vary; everything else is
  // usable, so a refusal can come only from these three.
  const auto consulta_com = [](const std::string& tipo, const std::string& entrada, const std::string& validada) {
    return resposta_http("<r><iTipoMensagem>" + tipo + "</iTipoMensagem><iDataHoraAValidar>1</iDataHoraAValidar>"
                         "<iDataHoraEntrada>" + entrada + "</iDataHoraEntrada><iDataHoraValidada>" + validada +
                         "</iDataHoraValidada><iValorAPagar>100</iValorAPagar><iValorPago>0</iValorPago>"
                         "<sDescDataHoraEntrada>e</sDescDataHoraEntrada><sDescDataHoraValidada>v"
                         "</sDescDataHoraValidada></r>");
  };
  struct Caso {
    std::string script;
    bool aceito;
    int duracao;
  };
  // The longest stay kept is 128849018820 / 60 = 2147483647 minutes; 60 seconds more pass 32 bits.
  // In the second row both dates are near the lowest 64-bit value, yet they differ by 60 seconds
  // and give 1 minute. In the fifth row each date fits 64 bits but their difference does not. An
  // empty type or date is refused, because these numbers are required.
  const Caso casos[] = {
      {consulta_com("0", "60", "120"), true, 1},
      {consulta_com(" +0 ", "-9223372036854775808", "-9223372036854775748"), true, 1},
      {consulta_com("0", "0", "128849018820"), true, 2147483647},
      {consulta_com("0", "0", "128849018880"), false, 9},
      {consulta_com("0", "-9223372036854775808", "9223372036854775807"), false, 9},
      {consulta_com("4294967296", "60", "120"), false, 9},
      {consulta_com("0x", "60", "120"), false, 9},
      {consulta_com("", "60", "120"), false, 9},
      {consulta_com("0", "9223372036854775808", "120"), false, 9},
      {consulta_com("0", "6e1", "120"), false, 9},
      {consulta_com("0", "", "120"), false, 9},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.script);
    peer.script(c.script);
    Servidor s = nepos("Tempo Excedido");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    // A refused answer must leave this 9 untouched; the rows that are not accepted expect it back.
    h.e().duracao = 9;
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "1", &v), 0);
    EXPECT_EQ(h.e().resultado, c.aceito ? YFIMTRN_RES_ENCERRADO : YFIMTRN_RES_REFAZER);
    if (!c.aceito) {
      EXPECT_STREQ(h.e().exibicao, kFalha);
    }
    EXPECT_EQ(h.e().duracao, c.duracao);
  }
  // The payment's receipt numbers: optional, but a number when given.
  const auto pago_com = [](const std::string& rps) {
    // A complete payment answer apart from the receipt number, which therefore decides alone
    // whether it is accepted.
    return resposta_http("<r><iTipoMensagem>0</iTipoMensagem><iDataHoraMensagem>0</iDataHoraMensagem>"
                         "<iDataHoraValidada>0</iDataHoraValidada><sDescDataHoraValidada>x</sDescDataHoraValidada>"
                         "<iRPS>" + rps + "</iRPS></r>");
  };
  // The largest 32-bit number and an empty text are accepted. One more, a number far past the
  // range and digits followed by a letter are not.
  for (const char* rps : {"2147483647", "", "2147483648", "99999999999", "7x"}) {
    SCOPED_TRACE(rps);
    peer.script(pago_com(rps));
    Handle h(6);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "0713", &v, &v, 0), 0);
    const bool aceito = std::string(rps) == "2147483647" || std::string(rps).empty();
    EXPECT_EQ(h.e().cod_falha, aceito ? 0 : 9);
    if (aceito) {
      // An empty number reads as 0 and prints as nine zeros. 2147483647 has ten digits, and the
      // nine-digit format does not shorten it.
      EXPECT_NE(std::string(h.e().impressao).find(std::string("Numero de RPS.........") +
                                                  (std::string(rps).empty() ? "000000000" : "2147483647")),
                std::string::npos);
    }
  }
}

// What the calls send fits the URL whole: a payment past an int of cents,
// a document past 29 characters, a URL past the service's 99 or 299
// characters, or an id_shopping that is no int answer 2 with nothing sent
// ("DADO INVALIDO"), where they went out cut or wrapped (21474836.48 as
// -2147483648 cents, the document and the URL cut to their last fitting
// character, "5x" as shopping 5).
TEST(NeposPag, PedidoQueNaoCabe) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  // The service refuses whatever reaches it, but the call still answers 0 then. A result other
  // than 0 in this test therefore means that the request was stopped before it was sent.
  peer.script(resposta_http("<r><iTipoMensagem>4</iTipoMensagem><sDescStatusMensagem>x</sDescStatusMensagem></r>"));
  const FIXVAL v = valor("1.00");
  // Pays with a fresh handle and returns the call's result. On a refusal it also checks what the
  // operator is left with: the fixed text, REFAZER and no receipt to print.
  const auto paga = [&](const char* pagamento, const std::string& entrada) {
    Handle h(6);
    const FIXVAL p = valor(pagamento);
    const int r = YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, entrada.c_str(), &v, &p, 0);
    if (r != 0) {
      EXPECT_STREQ(h.e().exibicao, "DADO INVALIDO");
      EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
      EXPECT_EQ(YFIMTRN_aponta_texto_impressao(&h), nullptr);
    }
    return r;
  };
  const std::string doc29(29, '7');
  // The largest payment that goes out: 21474836.47 is 2147483647 cents, the top of a 32-bit int.
  // The document has exactly the 29 characters allowed.
  EXPECT_EQ(paga("21474836.47", "|0713|" + doc29), 0);
  ASSERT_EQ(peer.requests().size(), 1u);
  // The moment in the URL is 0 because no calculation ran on this handle.
  EXPECT_EQ(peer.requests()[0].target, "/" + peer.tag() + "/nepos/0713/5/2147483647/0/" + doc29 + "/0/Null/Null/0/0/0");
  const size_t enviados = peer.requests().size();
  // One cent more, 2147483648, no longer fits and is refused. The next amount lies far past the
  // limit.
  EXPECT_EQ(paga("21474836.48", "|0713|1"), YFIMTRN_ERRO_ARGUMENTO);
  EXPECT_EQ(paga("99999999999.99", "|0713|1"), YFIMTRN_ERRO_ARGUMENTO);
  EXPECT_EQ(paga("1.00", "|0713|" + doc29 + "7"), YFIMTRN_ERRO_ARGUMENTO);
  // The ticket percent-encoded makes the URL pass its 299 characters.
  EXPECT_EQ(paga("1.00", "|" + std::string(100, '/') + "|1"), YFIMTRN_ERRO_ARGUMENTO);
  EXPECT_EQ(peer.requests().size(), enviados);

  // The query's URL: 99 characters. What stands before the ticket:
  const std::string base = peer.endereco() + "/" + peer.tag() + "/nepos/";
  // Fills the URL to exactly 99 characters: what is left after the text before the ticket and the
  // fixed end with the id_shopping. Digits are used because they are not encoded, so one character
  // entered is one in the URL.
  const std::string cabe(99 - base.size() - std::string("/5/0/0/0").size(), '1');
  // The second ticket is one character longer and makes a URL of 100, the shortest that must be
  // refused.
  for (const std::string& ticket : {cabe, cabe + "1"}) {
    SCOPED_TRACE(ticket.size());
    peer.script(resposta_http("<r><iTipoMensagem>3</iTipoMensagem><sDescStatusMensagem>x</sDescStatusMensagem></r>"));
    // Needed for the refused ticket too: the ticket check runs before the payment URL is built,
    // and only its "Tempo Excedido" leads there.
    Servidor s = nepos("Tempo Excedido");
    posttxn_tcp_teste::configura("NEPOS00.CFG", s.porta());
    Handle h(6);
    const size_t antes = peer.requests().size();
    const int r = YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, ticket.c_str(), &v);
    EXPECT_EQ(r, ticket == cabe ? 0 : YFIMTRN_ERRO_ARGUMENTO);
    // The ticket that fits adds one request, the longer one none.
    EXPECT_EQ(peer.requests().size(), antes + (ticket == cabe ? 1 : 0));
    if (ticket == cabe) {
      EXPECT_EQ(peer.requests().back().target, "/" + peer.tag() + "/nepos/" + cabe + "/5/0/0/0");
    }
  }

  // An id_shopping that is no int: nothing asked.
  const size_t antes = peer.requests().size();
  // Digits followed by a letter, one past the largest int, letters, and a sign without digits. The
  // file is read again for each request, so rewriting it is enough.
  for (const char* id : {"5x", "2147483648", "abc", "-"}) {
    SCOPED_TRACE(id);
    yvtest::write_file("NEPOS_ESTAC.CFG", std::string("ID_SHOPPING=") + id + "\n");
    // Payment, ticket and document are all acceptable here, so only the id_shopping can cause the
    // refusal.
    EXPECT_EQ(paga("1.00", "|0713|1"), YFIMTRN_ERRO_ARGUMENTO);
  }
  EXPECT_EQ(peer.requests().size(), antes);
}
