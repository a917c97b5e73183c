// WPST and AVCESTACI against the HTTP peer: the envelopes posted, the path, the token header, the outcomes per operation and the replies that change nothing.
#include <gtest/gtest.h>

#include <cstring>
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

// Drives the public YFIMTRN calls against a scripted HTTP peer and checks both ends of the
// exchange. Each test writes a settings file pointing at the peer, scripts the replies and makes
// the call on a Handle, 8 for WPST and 9 for AVCESTACI. It then compares the texts and codes left
// in the state, and in most tests also the requests the peer recorded or the lines logged. The
// calls return 0 even when the operation fails, so the state is what tells the outcomes apart. The
// settings must be written before the call.
const char kFalhaCaixa[] = "Falha no acesso ao sistema de estacionamento.\n    Dirija-se ao caixa do estacionamento.";

// Writes the service's settings file, such as WPST0100.CFG. The two slashes before the peer's tag
// are deliberate: the expected targets start with a single one, so they also prove that leading
// slashes are dropped.
void configura(const yvtest::HttpPeer& peer, const char* prefixo, const std::string& extra = "") {
  yvtest::write_file(std::string(prefixo) + "0100.CFG",
                     "endereco=" + peer.endereco() + "\npath_base=//" + peer.tag() + "\n" + extra);
}

// Wraps the inner XML in the response element named after the operation, the name the code under
// test looks for.
std::string resposta(const std::string& operacao, const std::string& interno) {
  return posttxn_teste::resposta_retorno(operacao + "Response", interno);
}

}  // namespace

TEST(Wpst, AllowanceRequest) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPST", "opcoes=2\n");
  // One scripted reply serves both calls of the loop.
  peer.script(resposta("abonarTicketPorValorCompra", retorno(0)));
  struct Case { const char* pagamento; const char* token; const char* compra; };
  // The first case subtracts the payment, 50.00 less 8.00 giving 42.00. In the second the payment
  // is larger than the purchase, so the full 50.00 is sent. The second also has an empty token,
  // for the header check below.
  const Case cases[] = {{"8.00", "tok en-secreto", "42.00"}, {"60.00", "", "50.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pagamento);
    Handle h(8);
    YFIMTRN_guardou_campo(&h, 3, c.token);
    // Put straight into the state, since YFIMTRN_notifica receives only the purchase value.
    h.e().valorPagamento = valor(c.pagamento);
    const FIXVAL v = valor("50.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "0713", &v), 0);
    EXPECT_STREQ(h.e().impressao, "Ticket 0713 validado.");
    EXPECT_STREQ(h.e().exibicao, "");
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
  }
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  // The tag stands in place of the fixed path's first segment; the rest of the path is kept.
  EXPECT_EQ(reqs[0].target, "/" + peer.tag() + "/ws/validacaoTicketsService");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/xml; charset=UTF-8");
  EXPECT_EQ(reqs[0].header("Connection"), "close");
  EXPECT_EQ(reqs[0].header("TokenWPS"), "tok en-secreto");
  bool tem_token = false;
  // The headers are walked by name because a lookup gives an empty string for an absent header
  // too, which would not tell it from one sent empty.
  for (const auto& [nome, v] : reqs[1].headers) tem_token |= nome == "TokenWPS";
  EXPECT_FALSE(tem_token);
  // Searched as a substring, so anything written ahead of the envelope does not matter, while
  // namespaces, prefixes and tag order are pinned exactly.
  EXPECT_NE(reqs[0].body.find("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:web=\"urn:validacaoTicketsService\"><soapenv:Header/><soapenv:Body>"
                              "<web:abonarTicketPorValorCompra><numeroTicket>0713</numeroTicket>"
                              "<valorCompra>42.00</valorCompra></web:abonarTicketPorValorCompra></soapenv:Body>"
                              "</soapenv:Envelope>"),
            std::string::npos)
      << reqs[0].body;
  EXPECT_NE(reqs[1].body.find("<valorCompra>50.00</valorCompra>"), std::string::npos);
  // The token is never logged.
  const std::string log = log_yurl();
  // Requiring the header's name in the log keeps the next check from passing merely because
  // nothing was logged.
  EXPECT_NE(log.find("TokenWPS"), std::string::npos) << log;
  EXPECT_EQ(log.find("secreto"), std::string::npos) << log;
}

// The confirmation pays only a ticket the allowance left to be paid.
// A token with a line break would add the caller's header lines: it is not
// stored, and one found in the state sends nothing and fails the call.
TEST(Wpst, TokenWithLineBreakIsRefused) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPST");
  // A validating reply is ready, so a request that slipped through would change the outcome and be
  // noticed.
  peer.script(resposta("abonarTicketPorValorCompra", retorno(0)));
  Handle h(8);
  // Field 3 is the token; the setter returns 1 when it stores the text and 0 when it refuses it.
  EXPECT_EQ(YFIMTRN_guardou_campo(&h, 3, "bom"), 1);
  // CR with LF, LF alone and a final CR alone: either character is enough to refuse, and the token
  // stored before must survive.
  for (const char* t : {"tok\r\nX-Injected: 1", "tok\nX-Injected: 1", "tok\r"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(YFIMTRN_guardou_campo(&h, 3, t), 0);
    EXPECT_STREQ(h.e().token, "bom");
  }
  // Written past the setter, so that the second check, the one made just before sending, is
  // reached.
  std::strcpy(h.e().token, "tok\r\nX-Injected: 1");
  const FIXVAL v = valor("50.00");
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "0713", &v), 0);
  // No request at all: the refusal comes before anything is posted, yet the state shows the
  // ordinary access failure.
  EXPECT_TRUE(peer.requests().empty());
  EXPECT_STREQ(h.e().exibicao, kFalhaCaixa);
  EXPECT_EQ(h.e().cod_falha, 9);
  EXPECT_NE(log_yurl().find("TOKENWPS: token com CR ou LF recusado."), std::string::npos);
}

TEST(Wpst, Confirmation) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPST");
  // A bracketed list is served in order. The first round uses one reply, since code 0 validates at
  // once; the second uses two, code 5 for the allowance and then code 2 for the payment.
  peer.script("[" + resposta("abonarTicketPorValorCompra", retorno(0)) + "," +
              resposta("abonarTicketPorValorCompra", retorno(5, "A pagar", "<valorAPagar>3.00</valorAPagar>")) +
              "," + resposta("pagarTicket", retorno(2)) + "]");
  for (int vez = 0; vez < 2; ++vez) {
    Handle h(8);
    const FIXVAL v = valor("10.00");
    const FIXVAL p = valor("3.00");
    EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 12, 3, 1L, "0713", &v, &p, 7), 0);
    EXPECT_STREQ(h.e().impressao, "Ticket 0713 validado.");
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_EQ(h.e().cod_falha, 0);
  }
  const auto reqs = peer.requests();
  // One request from the first round and two from the second. A fourth would mean that a ticket
  // already validated was paid again.
  ASSERT_EQ(reqs.size(), 3u);
  // The purchase of 10.00 less the payment of 3.00.
  EXPECT_NE(reqs[1].body.find("<valorCompra>7.00</valorCompra>"), std::string::npos);
  EXPECT_NE(reqs[2].body.find("<web:pagarTicket><numeroTicket>0713</numeroTicket><valorPagamento>3.00"
                              "</valorPagamento><tempoAbono>0</tempoAbono></web:pagarTicket>"),
            std::string::npos)
      << reqs[2].body;
}

TEST(Wpst, Outcomes) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPST");
  enum Chamada { saldo, isenta, abono };
  struct Case {
    Chamada chamada;
    std::string script;
    const char *impressao, *exibicao;
    int timeout, resultado, cod_falha;
    const char* calculado;
  };
  const char* kSaldo = "consultarSaldoTicket";
  const std::string valores = "<valorTotal>9.00</valorTotal><valorAPagar>4.50</valorAPagar>";
  // "antes", timeout 3, failure code 6 and amount 1.00 are the values set before each call, so a
  // row expecting them says the field was left alone. The first row shows this for the amount:
  // code 2 comes with 4.50 to pay, but a balance query keeps 1.00. Code 42 and the HTTP 500 both
  // fail, yet only the second clears impressao.
  const Case cases[] = {
      {saldo, resposta(kSaldo, retorno(2, "d", valores)), "Ticket 0713 validado.", "", 0, 4, 0, "1.00"},
      {saldo, resposta(kSaldo, retorno(3, "d", valores)), "antes", "", 0, 4, 6, "4.50"},
      {saldo, resposta(kSaldo, retorno(100, "Ticket inexistente")), "antes", "Ticket inexistente", 10, 2, 9, "1.00"},
      {saldo, resposta(kSaldo, retorno(42)), "antes", kFalhaCaixa, 10, 4, 9, "0.00"},
      {saldo, resposta_http("erro", 500), "", kFalhaCaixa, 10, 4, 9, "0.00"},
      // An amount beyond a FIXVAL is no amount to pay.
      {saldo, resposta(kSaldo, retorno(3, "d", "<valorAPagar>99999999999999999999</valorAPagar>")), "",
       kFalhaCaixa, 10, 4, 9, "0.00"},
      // Nor is a number followed by anything.
      {saldo, resposta(kSaldo, retorno(3, "d", "<valorAPagar>4.50abc</valorAPagar>")), "", kFalhaCaixa, 10, 4, 9,
       "0.00"},
      {isenta, resposta("isentarTicket", retorno(0, "Isento")), "Ticket 0713 validado.", "Isento", 10, 4, 0, "0.00"},
      {isenta, resposta("isentarTicket", retorno(1, "Negado")), "antes", "Negado", 10, 2, 9, "0.00"},
      {abono, resposta("abonarTicketPorValorCompra", retorno(403, "Proibido")), "antes", "Proibido", 10, 2, 9, "0.00"},
      {abono, resposta("abonarTicketPorValorCompra", retorno(6, "x")), "antes", "antes", 3, 0, 6, "0.00"},
      // Replies that change nothing: no response element, no "return",
      // an inner text that is no XML.
      {saldo, resposta("outro", retorno(0)), "antes", "antes", 3, 0, 6, "1.00"},
      {saldo, resposta_http("<s:Envelope xmlns:s=\"urn:s\"><s:Body><consultarSaldoTicketResponse/></s:Body>"
                            "</s:Envelope>"),
       "antes", "antes", 3, 0, 6, "1.00"},
      {saldo, resposta(kSaldo, "<r"), "antes", "antes", 3, 0, 6, "1.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case replaces the script and gets a new Handle, so no outcome leaks into the next row.
    peer.script(c.script);
    Handle h(8);
    std::strcpy(h.e().impressao, "antes");
    std::strcpy(h.e().exibicao, "antes");
    h.e().timeout = 3;
    h.e().cod_falha = 6;
    h.e().valor_calculado = valor("1.00");
    const FIXVAL v = valor("1.00");
    if (c.chamada == saldo)
      EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 12, 3, 1L, "0713", &v), 0);
    else if (c.chamada == isenta)
      EXPECT_EQ(YFIMTRN_isenta_valor(&h, 1, 12, 3, 1L, "0713", &v), 0);
    else
      EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "0713", &v), 0);
    EXPECT_STREQ(h.e().impressao, c.impressao);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    // Amounts are compared as text with two decimals.
    char t[40];
    _VALOR_vtoa(&h.e().valor_calculado, t, 2);
    EXPECT_STREQ(t, c.calculado);
  }
  const std::string log = log_yurl();
  // The logged name is consultarTicket, although the SOAP operation is consultarSaldoTicket; the
  // log line is a text of its own.
  EXPECT_NE(log.find("WPST,consultarTicket(0713):[Falha no acesso]"), std::string::npos);
  // Comes from the HTTP 500 row: the transfer itself is reported as failed, so its body is never
  // read as a reply.
  EXPECT_NE(log.find("TOKENWPS: falha 31 em YURL."), std::string::npos);
}

TEST(Avcestaci, Allowance) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "AVCESTACI");
  struct Case {
    std::string script;
    const char *impressao, *exibicao;
    int timeout, resultado, cod_falha;
  };
  const char* kOp = "abonarTicketPorValorCompra";
  // impressao is empty in every row but the first, although the loop sets it to "antes", because
  // this service clears both texts before the exchange. Code 5 closes with failure code 0 and code
  // 1 asks for a new try with 9. The accented letter goes in as two UTF-8 bytes and comes out as
  // the single Latin-1 byte E1.
  const Case cases[] = {
      {resposta(kOp, retorno(0)), "Ticket 55 validado.", "Ticket 55 validado.", 0, 4, 0},
      {resposta(kOp, retorno(5, "Pague no caixa")), "", "Pague no caixa", 10, 4, 0},
      {resposta(kOp, retorno(1, "Ticket inv\xC3\xA1lido")), "", "Ticket inv\xE1lido", 10, 2, 9},
      {resposta(kOp, retorno(77)), "", kFalhaCaixa, 10, 4, 9},
      {resposta_http("erro", 404), "", kFalhaCaixa, 10, 4, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    peer.script(c.script);
    Handle h(9);
    std::strcpy(h.e().impressao, "antes");
    // A token is stored on purpose, to show below that this service does not send it.
    YFIMTRN_guardou_campo(&h, 3, "tok");
    const FIXVAL v = valor("20.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "55", &v), 0);
    EXPECT_STREQ(h.e().impressao, c.impressao);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
    EXPECT_STREQ(h.e().rodape, "");
  }
  const auto reqs = peer.requests();
  // One request for each row, the failing ones included: nothing is retried.
  ASSERT_EQ(reqs.size(), 5u);
  // Here the tag replaces "WS", the first segment of this service's path.
  EXPECT_EQ(reqs[0].target, "/" + peer.tag() + "/ws.dll/soap/IdmServer");
  EXPECT_EQ(reqs[0].header("TokenWPS"), "");
  EXPECT_NE(reqs[0].body.find("<x:Envelope xmlns:x=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "xmlns:urn=\"urn:moduloServer-IdmServer\"><x:Header/><x:Body>"
                              "<urn:abonarTicketPorValorCompra><NumeroTicket>55</NumeroTicket>"
                              "<valorCompra>20.00</valorCompra><tarifa>1</tarifa></urn:abonarTicketPorValorCompra>"
                              "</x:Body></x:Envelope>"),
            std::string::npos)
      << reqs[0].body;
  EXPECT_NE(log_yurl().find("AVCESTACI,abonarTicketPorValorCompra(55):[Falha no acesso]"), std::string::npos);
}

// As WPS: the inner document's texts in Latin-1 whatever it declares, and
// an outcome code that is no 32-bit number makes the reply unusable (the
// failure outcome), where "4294967296" was read as 0 and the ticket
// validated.
TEST(Wpst, TextosENumerosDoRetorno) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "WPST");
  const FIXVAL v = valor("1.00");
  // The inner text is UTF-8 in both rounds, once declared as ISO-8859-1 and once undeclared; both
  // must give the single byte E3.
  for (const char* declaracao : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", ""}) {
    SCOPED_TRACE(declaracao);
    peer.script(resposta("abonarTicketPorValorCompra",
                         std::string(declaracao) + "<r><tipoRetorno>1</tipoRetorno><descricaoRetorno>N\xC3\xA3o"
                                                   "</descricaoRetorno></r>"));
    Handle h(8);
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "555", &v), 0);
    EXPECT_STREQ(h.e().exibicao, "N\xE3o");
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
  }
  // 4294967296 is 2^32, whose low 32 bits are all zero, so cutting it to 32 bits would give 0, a
  // validated ticket. The others are a digit followed by a letter, an empty text and a number too
  // large even for 64 bits.
  for (const char* tipo : {"4294967296", "0x", "", "99999999999999999999"}) {
    SCOPED_TRACE(tipo);
    peer.script(resposta("abonarTicketPorValorCompra", "<r><tipoRetorno>" + std::string(tipo) +
                                                           "</tipoRetorno><descricaoRetorno>d</descricaoRetorno></r>"));
    Handle h(8);
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "555", &v), 0);
    EXPECT_STREQ(h.e().exibicao, kFalhaCaixa);
    // The printed text must be empty, since a validation line there would pass for a valid ticket.
    EXPECT_EQ(h.e().impressao[0], '\0');
    EXPECT_EQ(h.e().cod_falha, 9);
  }
}
