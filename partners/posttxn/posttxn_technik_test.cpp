// TECHNIK against the HTTP peer playing the parking server: the SOAP request, the verdicts of the answer and the transport failures.
#include <gtest/gtest.h>

#include <string>

#include "peer.hpp"
#include "posttxn.h"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::valor;

// A SOAP reply of the server carrying the answer text as "return".
std::string resposta(const std::string& retorno) {
  // The answer goes into the element unescaped, so the cases must hold no markup characters. The
  // "outro" child ahead of "return" makes the reader skip a sibling before it finds the answer.
  std::string xml =
      "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><NS1:CheckoutMercado_1Response xmlns:NS1=\"urn:TechnikServerIntf-ITechnikServer\">"
      "<outro>x</outro><return>" +
      retorno + "</return></NS1:CheckoutMercado_1Response></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  // resposta_http escapes the quotes of the envelope, since the peer takes its script as JSON.
  return posttxn_teste::resposta_http(xml);
}

void configura(const yvtest::HttpPeer& peer) {
  // The path ends in a slash because the port name is appended straight to it: Request expects "/"
  // + tag + "/soap/ITechnikServer" as the target.
  yvtest::write_file("TECHNIK0100.CFG", "endereco=" + peer.endereco() + "\npath=" + peer.tag() + "/soap/\n");
}

}  // namespace

TEST(Technik, Request) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  peer.script(resposta("S123456789012ate 10/05"));
  Handle h(1);
  const FIXVAL v = valor("12.34");
  // A code that starts with a digit stays one item, so "0713<&>" reaches pCodigo whole and has to
  // be escaped there.
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 98765L, "0713<&>", &v), 0);
  const auto reqs = peer.requests();
  // An ASSERT, because the checks below index the first request.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/" + peer.tag() + "/soap/ITechnikServer");
  EXPECT_EQ(reqs[0].header("SOAPAction"), "\"urn:TechnikServerIntf-ITechnikServer#CheckoutMercado_1\"");
  // The amount becomes the text "12.34", then a double, and the SOAP writer prints it with six
  // decimals: "12.340000". Store, terminal and ticket number are not sent.
  EXPECT_NE(reqs[0].body.find("<ns:CheckoutMercado_1><pCodigo>0713&lt;&amp;&gt;</pCodigo>"
                              "<pValor>12.340000</pValor></ns:CheckoutMercado_1>"),
            std::string::npos)
      << reqs[0].body;
}

// The verdict is the first character, the date-time starts at position 13.
TEST(Technik, Answers) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  struct Case {
    std::string retorno;
    const char *impressao, *exibicao, *rodape;
    int timeout, resultado;
  };
  const char kCaixa[] = "Dirija-se ao caixa do estacionamento";
  // The literals are split at position 13, where the date-time starts. "S12" is shorter than that,
  // so its verdict stands with an empty date; an empty answer and an unknown letter both take the
  // default branch.
  const Case cases[] = {
      {"S123456789012" "10/05 18:30", "  ESTACIONAMENTO LIBERADO ATE' 10/05 18:30", "Liberado ate' 10/05 18:30", "", 5,
       YFIMTRN_RES_ENCERRADO},
      {"N123456789012" "10/05 19:00", "  DIRIJA-SE AO CAIXA DO ESTACIONAMENTO", "Expirou em 10/05 19:00", kCaixa, 5,
       YFIMTRN_RES_ENCERRADO},
      {"S12", "  ESTACIONAMENTO LIBERADO ATE' ", "Liberado ate' ", "", 5, YFIMTRN_RES_ENCERRADO},
      {"X", "", "CODIGO INVALIDO OU NAO ENCONTRADO", kCaixa, 0, YFIMTRN_RES_REFAZER},
      {"", "", "RETORNO INVALIDO", kCaixa, 0, YFIMTRN_RES_REFAZER},
      {"Q123456789012", "", "RETORNO INVALIDO", kCaixa, 0, YFIMTRN_RES_REFAZER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.retorno);
    peer.script(resposta(c.retorno));
    // A new handle for every answer, so no text of the previous verdict can satisfy the checks.
    Handle h(1);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "1", &v), 0);
    EXPECT_STREQ(h.e().impressao, c.impressao);
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
    EXPECT_STREQ(h.e().rodape, c.rodape);
    EXPECT_EQ(h.e().timeout, c.timeout);
    EXPECT_EQ(h.e().resultado, c.resultado);
    EXPECT_EQ(h.e().cod_falha, 0);
  }
}

// Every failure of the exchange shows the framework's code.
TEST(Technik, Failures) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  struct Case {
    bool configurado;
    std::string script;
    const char* exibicao;
  };
  const std::string falha =
      "{\"body\": \"<SOAP-ENV:Envelope><SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>x</faultcode>"
      "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>\"}";
  // The first case has a good reply scripted but no settings file, so it fails all the same, with
  // the same code 13 as the HTTP 500. The SOAP Fault gives 1.
  const Case cases[] = {
      {false, resposta("S"), "Falha de comunicacao (soap=13)"},
      {true, falha, "Falha de comunicacao (soap=1)"},
      {true, "{\"status\": 500, \"body\": \"erro\"}", "Falha de comunicacao (soap=13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exibicao);
    // Earlier tests and passes may leave the settings file behind, and the first case needs it
    // absent.
    std::remove("TECHNIK0100.CFG");
    if (c.configurado) configura(peer);
    peer.script(c.script);
    Handle h(1);
    YFIMTRN_guardou_campo(&h, 0, "1.00");
    // A value other than the initial 0 shows that the failure path leaves cod_falha alone rather
    // than clearing it.
    h.e().cod_falha = 7;
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 1L, "1", &v), 0);
    EXPECT_STREQ(h.e().impressao, "");
    EXPECT_STREQ(h.e().exibicao, c.exibicao);
    // The title is written before the exchange, so it is there even when the exchange fails.
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
    EXPECT_STREQ(h.e().rodape, "Dirija-se ao caixa do estacionamento");
    EXPECT_EQ(h.e().timeout, 0);
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
    EXPECT_EQ(h.e().cod_falha, 7);
  }
}
