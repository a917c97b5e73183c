// TESMORA and WPS against the HTTP peer: the GET requests, the outcomes of accepted, refused and broken answers, and the steps of the WPS answer reading.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "peer.hpp"
#include "posttxn.h"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::log_yurl;
using posttxn_teste::resposta_http;
using posttxn_teste::retorno;
using posttxn_teste::valor;

// The query part of a request target is split at each '&' into "name=value" texts, so tests
// compare parameters whatever their order. For "/p?a=1&b=2", i starts at 2 and j at 6, giving
// "a=1"; the last pass finds no '&' and takes the rest, "b=2". A target without '?' gives an empty
// set, repeated parameters collapse into one, and nothing is percent-decoded.
std::set<std::string> parametros(const std::string& alvo) {
  std::set<std::string> r;
  std::size_t i = alvo.find('?');
  while (i != std::string::npos) {
    const std::size_t j = alvo.find('&', i + 1);
    r.insert(alvo.substr(i + 1, j == std::string::npos ? std::string::npos : j - i - 1));
    i = j;
  }
  return r;
}

// Without a '?' the find gives npos, and substr then returns the whole target.
std::string caminho(const std::string& alvo) { return alvo.substr(0, alvo.find('?')); }

// Points a partner's settings at the test peer. The path begins with the peer's tag, which is why
// the consult test expects "/" + tag + "/TESMORA" as the requested path. Each test writes it
// before its first call.
void configura(const yvtest::HttpPeer& peer, const char* prefixo) {
  yvtest::write_file(std::string(prefixo) + "0100.CFG",
                     "endereco=" + peer.endereco() + "\npath=" + peer.tag() + "/" + prefixo + "\n");
}

// The message element is written even when mensagem is empty, so an answer with an empty message
// and one lacking the element are different cases; the second has to be written by hand, as
// Outcomes does. The extra elements in resto follow the message inside the same operation element.
std::string tesmora(const char* elemento, const std::string& mensagem, const std::string& resto = "") {
  return resposta_http("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Retorno><" + std::string(elemento) +
                       "><Mensagem_Erro>" + mensagem + "</Mensagem_Erro>" + resto + "</" + elemento +
                       "></Retorno>");
}

// Valor_A_Pagar must come back as the calculated value, while the entry time and the minutes must
// appear in the printed text.
const char kDados[] =
    "<Loja>12</Loja><Data_Hora_Entrada>10/05/2026 17:00</Data_Hora_Entrada>"
    "<Valor_A_Pagar>7.50</Valor_A_Pagar><Minutos_Restantes>15</Minutos_Restantes>";

// The WPS envelope: the response element's "return" holds the inner
// document, escaped.
std::string wps(const char* elemento, const std::string& interno) {
  return posttxn_teste::resposta_retorno(elemento, interno);
}

}  // namespace

TEST(Tesmora, ConsultRequestAndAnswer) {
  yvtest::HttpPeer peer;
  // A fatal assertion leaves the test here, before the settings are written with the address of a
  // peer that did not start.
  ASSERT_TRUE(peer.ok());
  configura(peer, "TESMORA");
  yvtest::write_file("TESMORA_ESTAC.CFG", "LOJA=12\nOperador=3\n");
  // A one-character message is no error.
  peer.script(tesmora("Consultar", "x", kDados));
  // The handle's number selects the partner: the TESMORA tests open it with 5, the WPS tests with
  // 7.
  Handle h(5);
  // The arguments are chosen to be recognisable further on: 12.34 returns as VrCompra, 777 as
  // Cartao, and 4321 in the log line.
  const FIXVAL v = valor("12.34");
  EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 12, 3, 4321L, "777", &v, 0), 0);
  const auto reqs = peer.requests();
  // Fatal on purpose, since indexing reqs[0] on an empty list would be undefined behaviour.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(caminho(reqs[0].target), "/" + peer.tag() + "/TESMORA");
  // Comparing whole sets also fails on an unexpected extra parameter, not just on a missing or
  // altered one.
  EXPECT_EQ(parametros(reqs[0].target),
            (std::set<std::string>{"Loja=12", "Operador=3", "Cartao=777", "VrCompra=12.34"}));
  EXPECT_EQ(reqs[0].header("Accept"), "application/xml");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/xml; charset=UTF-8");
  EXPECT_EQ(reqs[0].header("Accept-Encoding"), "");
  EXPECT_STREQ(h.e().impressao,
               "Ticket 777 deu entrada \xE0s 10/05/2026 17:00\n    Restando 15 min. de perman\xEAncia.\n");
  char texto[40];
  _VALOR_vtoa(&h.e().valor_calculado, texto, 2);
  EXPECT_STREQ(texto, "7.50");
  EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
  EXPECT_EQ(h.e().cod_falha, 0);
  EXPECT_EQ(h.e().timeout, 0);
  EXPECT_STREQ(h.e().titulo, "Estacionamento");
  EXPECT_STREQ(h.e().rodape, "Tesmora (NEPOS)");
  // The one-character message still shows up in the log between brackets, although the consult
  // counts as accepted.
  EXPECT_NE(log_yurl().find("Tesmora-NEPOS_Consulta(4321) ok [x]."), std::string::npos);
}

// A refused consult prints the partner's message, a refused payment shows it.
TEST(Tesmora, Outcomes) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "TESMORA");
  // One row is one exchange: paga chooses the payment or the consult entry point, script is the
  // peer's answer, and the rest is the state expected in the handle afterwards.
  struct Case {
    bool paga;
    std::string script;
    const char *impressao, *exibicao;
    int timeout, resultado, cod_falha;
  };
  const std::string utf8 = "Ticket j\xC3\xA1 pago";  // UTF-8 on the wire, Latin-1 on the display
  // Code 8 goes with a message from the partner, code 9 with an answer that cannot be used: the
  // element of the other operation, a payment answer without its message element, an HTTP 500 or a
  // malformed amount. An empty message accepts the payment, with a 5 second-field timeout value
  // instead of the 10 used for failures.
  const Case cases[] = {
      {false, tesmora("Consultar", utf8), "Ticket j\xE1 pago", "", 0, YFIMTRN_RES_REFAZER, 8},
      {true, tesmora("Pagar", utf8), "", "Ticket j\xE1 pago", 10, YFIMTRN_RES_REFAZER, 8},
      {true, tesmora("Pagar", ""), "", "Estacionamento validado", 5, YFIMTRN_RES_ENCERRADO, 0},
      {false, tesmora("Pagar", ""), "", "Falha no acesso", 10, YFIMTRN_RES_REFAZER, 9},
      {true, resposta_http("<Retorno><Pagar><Loja>1</Loja></Pagar></Retorno>"), "", "Falha no acesso", 10,
       YFIMTRN_RES_REFAZER, 9},
      {false, resposta_http("nada", 500), "", "Falha no acesso", 10, YFIMTRN_RES_REFAZER, 9},
      // An amount to pay that is no number is an unusable answer.
      {false, tesmora("Consultar", "", "<Valor_A_Pagar>7.50x</Valor_A_Pagar>"), "", "Falha no acesso", 10,
       YFIMTRN_RES_REFAZER, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    peer.script(c.script);
    // A fresh handle per row keeps texts and codes left by one outcome from satisfying the
    // expectations of the next.
    Handle h(5);
    const FIXVAL v = valor("1.00");
    if (c.paga)
      EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "777", &v, &v, 0), 0);
    else
      EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "777", &v), 0);
    // The entry points return 0 for refusals and broken answers too, so the outcome has to be read
    // from the handle's fields.
    EXPECT_STREQ(h.e().impressao, c.impressao);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    EXPECT_EQ(_VALOR_se_zero(&h.e().valor_calculado), 0);
  }
}

// The allowance goes first only with a positive allowance time; the balance
// request then carries 0.
TEST(Wps, CalculationRequests) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPS");
  // Outcome code 3 counts as validated here. The two amounts differ so that the test can tell
  // which one is used: 4.50, the amount to pay, is expected, not the total of 9.00.
  const std::string saldo =
      wps("consultarSaldoTicketResponse",
          retorno(3, "Pre-validado", "<valorTotal>9.00</valorTotal><valorAPagar>4.50</valorAPagar>"));
  // The peer answers the test's requests in turn.
  peer.script("[" + saldo + "," + wps("abonarTicketResponse", retorno(0, "ok")) + "," + saldo + "," +
              wps("abonarTicketResponse", retorno(5, "Abono negado")) + "," + saldo + "]");
  {
    Handle h(7);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 12, 3, 1L, "555", &v, 0), 0);
    EXPECT_STREQ(h.e().impressao, "Ticket 555 validado.\n");
    EXPECT_STREQ(h.e().exibicao, "");
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_EQ(h.e().cod_falha, 0);
    char texto[40];
    _VALOR_vtoa(&h.e().valor_calculado, texto, 2);
    EXPECT_STREQ(texto, "4.50");
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
    EXPECT_STREQ(h.e().rodape, "");
  }
  // The peer's request list grows over the whole test, so the counts run 1, 3, 4 and the indexes
  // continue from one block to the next.
  auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(parametros(reqs[0].target), (std::set<std::string>{"numeroTicket=555", "tempoAbono=0"}));
  EXPECT_EQ(reqs[0].header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");

  {
    // An allowance time of 30 makes two requests, the allowance with tempoAbono=30 and then the
    // balance with 0, which use up the second and third scripted answers.
    Handle h(7);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 12, 3, 1L, "555", &v, 30), 0);
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
  }
  reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(parametros(reqs[1].target), (std::set<std::string>{"numeroTicket=555", "tempoAbono=30"}));
  EXPECT_EQ(parametros(reqs[2].target), (std::set<std::string>{"numeroTicket=555", "tempoAbono=0"}));

  // A refused allowance ends the calculation.
  {
    Handle h(7);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 12, 3, 1L, "555", &v, 30), 0);
    EXPECT_STREQ(h.e().exibicao, "Abono negado");
    EXPECT_EQ(h.e().timeout, 10);
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
    EXPECT_EQ(h.e().cod_falha, 9);
  }
  // Four, not five: the refused allowance sends no balance request, and the last scripted answer
  // stays unused.
  EXPECT_EQ(peer.requests().size(), 4u);
}

TEST(Wps, PayAndExemption) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPS");
  struct Case {
    bool paga;
    std::string script;
    const char *impressao, *exibicao;
    int timeout, resultado, cod_falha;
  };
  // The two failure texts differ in what they ask for: after a payment the customer is sent to the
  // car park's cashier, after an exemption the ticket is to be entered again.
  const char kFalhaPaga[] = "Falha no acesso ao sistema de estacionamento.\n    Dirija-se ao caixa do estacionamento.";
  const char kFalhaIsenta[] = "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.";
  // A payment closes with code 0 even when it is refused or the peer answers 500; only the display
  // text tells it apart. A refused or unusable exemption instead asks for a redo with code 9. An
  // accepted payment prints its text, while an accepted exemption displays the partner's
  // description.
  const Case cases[] = {
      {true, wps("pagarTicketResponse", retorno(2, "Pago")), "Ticket 555 validado.\n", "", 0, YFIMTRN_RES_ENCERRADO, 0},
      {true, wps("pagarTicketResponse", retorno(7, "Recusado")), "", "Recusado", 10, YFIMTRN_RES_ENCERRADO, 0},
      {true, resposta_http("x", 500), "", kFalhaPaga, 10, YFIMTRN_RES_ENCERRADO, 0},
      {false, wps("isentarTicketResponse", retorno(0, "Isento")), "", "Isento", 10, YFIMTRN_RES_ENCERRADO, 0},
      {false, wps("isentarTicketResponse", retorno(1, "Negado")), "", "Negado", 10, YFIMTRN_RES_REFAZER, 9},
      {false, wps("pagarTicketResponse", retorno(0, "x")), "", kFalhaIsenta, 10, YFIMTRN_RES_REFAZER, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    peer.script(c.script);
    Handle h(7);
    const FIXVAL v = valor("1.00");
    // Differs from the purchase value of 1.00 to show which amount is sent; "3.5" must go out with
    // two decimals, as valorPagamento=3.50.
    const FIXVAL pago = valor("3.5");
    if (c.paga)
      EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "555", &v, &pago, 0), 0);
    else
      EXPECT_EQ(YFIMTRN_B_isenta_valor(&h, 1, 12, 3, 1L, "555", &v, 0), 0);
    EXPECT_STREQ(h.e().impressao, c.impressao);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
  }
  const auto reqs = peer.requests();
  // One request per row, so the indexes below follow the table: 0 is the first payment and 3 the
  // first exemption. Adding or moving rows changes this count and those indexes.
  ASSERT_EQ(reqs.size(), 6u);
  EXPECT_EQ(parametros(reqs[0].target),
            (std::set<std::string>{"numeroTicket=555", "tempoAbono=0", "valorPagamento=3.50"}));
  EXPECT_EQ(reqs[0].header("Accept"), "application/xml");
  EXPECT_EQ(parametros(reqs[3].target), (std::set<std::string>{"numeroTicket=555"}));
}

// Each step of the answer reading that fails logs its label and number.
TEST(Wps, AnswerReadingSteps) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPS");
  struct Case {
    std::string script;
    const char* linha;
  };
  const char kEnv[] = "<S:Envelope xmlns:S=\"urn:s\">";
  // The rows follow the reading order, each answer getting one step further than the one before:
  // no XML, no Body, another operation's element, no "return", broken inner XML, no code, no
  // description, and finally a complete answer logged as ok. The label and bracketed number must
  // match the logged text exactly, so changing either in the reader means changing its row.
  const Case cases[] = {
      {resposta_http("nada"), "carrega[80]"},
      {resposta_http(std::string(kEnv) + "<S:Header/></S:Envelope>"), "Body[85]"},
      {wps("pagarTicketResponse", retorno(0, "x")), "consultarSaldoTicketResponse[91]"},
      {resposta_http(std::string(kEnv) + "<S:Body><consultarSaldoTicketResponse/></S:Body></S:Envelope>"),
       "return[124]"},
      {wps("consultarSaldoTicketResponse", "<retorno"), "carrega2[132]"},
      {wps("consultarSaldoTicketResponse", "<r><descricaoRetorno>x</descricaoRetorno></r>"), "tipoRetorno[137]"},
      {wps("consultarSaldoTicketResponse", "<r><tipoRetorno>0</tipoRetorno></r>"), "descricaoRetorno[142]"},
      {wps("consultarSaldoTicketResponse", retorno(0, "x")), "ok[156]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linha);
    peer.script(c.script);
    Handle h(7);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "555", &v), 0);
    // Each row has its own label, so a line logged for an earlier row cannot satisfy a later one.
    EXPECT_NE(log_yurl().find(std::string("WPS,extraiu_dados_de_xml():") + c.linha + "."), std::string::npos);
  }
}

// The inner document's texts reach the display in Latin-1 whatever its own
// declaration: one declared ISO-8859-1 inside a UTF-8 envelope came
// through as UTF-8 read twice ("Entr" C3 83 C2 A9 "e" taken as Latin-1).
TEST(Wps, TextosDoDocumentoInterno) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPS");
  // The bytes sent are the same C3 A9 in all three rounds; just the inner declaration changes, the
  // last round having none.
  for (const char* declaracao : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""}) {
    SCOPED_TRACE(declaracao);
    peer.script(wps("consultarSaldoTicketResponse",
                    std::string(declaracao) + "<r><tipoRetorno>1</tipoRetorno><descricaoRetorno>Entr\xC3\xA9"
                                              "e negada</descricaoRetorno></r>"));
    Handle h(7);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "555", &v), 0);
    // Code 1 is a refusal, which puts the description on the display. The literal is split after
    // \xE9 because the following "e" is a hex digit and would be taken into the escape.
    EXPECT_STREQ(YFIMTRN_aponta_texto_exibicao(&h, nullptr), "Entr\xE9" "e negada");
  }
}

// The outcome code and the pre-validated time are read whole as 32-bit
// numbers: past them or no number the answer is unusable, never another
// code ("4294967296" and an empty code were read as 0, validated).
TEST(Wps, NumerosDoRetorno) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPS");
  const char kFalha[] = "Falha no acesso ao sistema de estacionamento.\n         Informe novamente o ticket.";
  struct Caso {
    std::string interno;
    bool usavel;
  };
  // The accepted rows sit on the limits, -2147483648 (with spaces around it) and 2147483647;
  // 2147483648 is one past. 4294967296 is 2 to the 32nd, which cut to 32 bits would become 0. An
  // empty outcome code is unusable, but an empty pre-validated time is accepted as if not given.
  const Caso casos[] = {
      {retorno(0), true},
      {"<r><tipoRetorno> -2147483648 </tipoRetorno><descricaoRetorno>d</descricaoRetorno></r>", true},
      {"<r><tipoRetorno>4294967296</tipoRetorno><descricaoRetorno>d</descricaoRetorno></r>", false},
      {"<r><tipoRetorno>2147483648</tipoRetorno><descricaoRetorno>d</descricaoRetorno></r>", false},
      {"<r><tipoRetorno>0x</tipoRetorno><descricaoRetorno>d</descricaoRetorno></r>", false},
      {"<r><tipoRetorno></tipoRetorno><descricaoRetorno>d</descricaoRetorno></r>", false},
      {retorno(0, "d", "<tempoPreValidado>2147483647</tempoPreValidado>"), true},
      {retorno(0, "d", "<tempoPreValidado></tempoPreValidado>"), true},
      {retorno(0, "d", "<tempoPreValidado>99999999999</tempoPreValidado>"), false},
      {retorno(0, "d", "<tempoPreValidado>5min</tempoPreValidado>"), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.interno);
    peer.script(wps("consultarSaldoTicketResponse", c.interno));
    Handle h(7);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "555", &v), 0);
    if (c.usavel) {
      // Usable rows carry different outcome codes, so the check is just that the failure text did
      // not appear, not which outcome followed.
      EXPECT_STRNE(h.e().exibicao, kFalha);
    } else {
      EXPECT_STREQ(h.e().exibicao, kFalha);
      EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
      EXPECT_EQ(h.e().cod_falha, 9);
    }
  }
}

// The printed entry time and minutes reach the receipt in Latin-1, as the
// error message does: the answer is UTF-8, the receipt Latin-1.
TEST(Tesmora, TextosImpressosEmLatin1) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "TESMORA");
  // C3 A7 must arrive as the single byte E7 and C2 BA as BA. The empty message lets the consult
  // succeed, so that both texts reach the receipt.
  peer.script(tesmora("Consultar", "", "<Data_Hora_Entrada>ter\xC3\xA7" "a 17:00</Data_Hora_Entrada>"
                                       "<Valor_A_Pagar>1</Valor_A_Pagar><Minutos_Restantes>5\xC2\xBA</Minutos_Restantes>"));
  Handle h(5);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_B_calcula_valor(&h, 1, 12, 3, 1L, "777", &v, 0), 0);
  EXPECT_STREQ(h.e().impressao, "Ticket 777 deu entrada \xE0s ter\xE7" "a 17:00\n    Restando 5\xBA min. de perman\xEAncia.\n");
}
