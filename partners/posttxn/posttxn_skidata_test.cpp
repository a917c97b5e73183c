// SKIDATA against the HTTP peer: the JSON posted for tickets and plates, the UTF-8 answer shown as Latin-1, missing members and failures.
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
using posttxn_teste::valor;

const char kFalha[] = "Placa inv\xE1lida ou falha na comunica\xE7\xE3o!";

}  // namespace

// Type 21 sends a plate of up to 7 characters as "plate", anything longer
// as "ticket"; type 20 always "ticket".
TEST(Skidata, Request) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  struct Case { int tipo; const char* entrada; std::string corpo; };
  const Case cases[] = {
      {21, "#ABC1234", R"({"vendorId":12,"taxCoupon":"98765","plate":"ABC1234","purchaseValue":12.34})"},
      {21, "123456789012", R"({"vendorId":12,"taxCoupon":"98765","ticket":"123456789012","purchaseValue":12.34})"},
      {20, "#ABC", R"({"vendorId":12,"taxCoupon":"98765","ticket":"ABC","purchaseValue":12.34})"},
  };
  peer.script(R"({"body": "{\"status\":\"OK\",\"message\":\"Desconto concedido\"}"})");
  yvtest::write_file("SKIDATA.CFG", "endereco=" + peer.url("/desconto") + "\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entrada);
    Handle h(c.tipo);
    const FIXVAL v = valor("12.34");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 12, 3, 98765L, c.entrada, &v), 0);
    EXPECT_STREQ(h.e().exibicao, "Desconto concedido");
    EXPECT_STREQ(h.e().titulo, "Estacionamento");
    EXPECT_EQ(h.e().resultado, 0);
  }
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 3u);
  for (size_t i = 0; i < reqs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reqs[i].method, "POST");
    EXPECT_EQ(reqs[i].target, "/" + peer.tag() + "/desconto");
    EXPECT_EQ(reqs[i].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[i].header("Accept"), "*/*");
    EXPECT_EQ(reqs[i].body, cases[i].corpo);
  }
  EXPECT_NE(log_yurl().find("skidata_retorno(98765) ok "), std::string::npos);
}

// The UTF-8 answer reaches the display as Latin-1; other fields keep their
// values.
TEST(Skidata, Answers) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  struct Case { std::string corpo; std::string exibe; };
  const Case cases[] = {
      {"{\"status\":1,\"message\":\"Conce\xC3\xA7\xC3\xA3o \xE2\x82\xAC ok\"}", "Conce\xE7\xE3o  ok"},
      {"{\"message\":\"x\"}", "Resposta sem tag de status"},
      {"{\"status\":\"OK\"}", "Resposta sem tag de mensagem"},
      {"nada de json", kFalha},
  };
  yvtest::write_file("SKIDATA.CFG", "endereco=" + peer.url("/d") + "\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exibe);
    std::string corpo;
    for (unsigned char ch : c.corpo) {  // the peer sends the script's text as Latin-1 bytes
      if (ch == '"' || ch == '\\') corpo += '\\';
      if (ch >= 0x80) {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", ch);
        corpo += u;
      } else {
        corpo += static_cast<char>(ch);
      }
    }
    peer.script("{\"body\": \"" + corpo + "\"}");
    Handle h(20);
    std::strcpy(h.e().impressao, "imp");
    std::strcpy(h.e().rodape, "rod");
    h.e().timeout = 10;
    h.e().resultado = 2;
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 5L, "1", &v), 0);
    EXPECT_EQ(h.e().exibicao, c.exibe);
    EXPECT_STREQ(h.e().impressao, "imp");
    EXPECT_STREQ(h.e().rodape, "rod");
    EXPECT_EQ(h.e().timeout, 10);
    EXPECT_EQ(h.e().resultado, 2);
    EXPECT_EQ(h.e().cod_falha, 0);
  }
  EXPECT_NE(log_yurl().find("SKIDATA: falha 6."), std::string::npos);
}

// Without "SKIDATA.CFG" nothing is sent and no step failure is logged; an
// HTTP failure is.
TEST(Skidata, Failures) {
  Handle h(21);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, 77L, "#ABC1234", &v), 0);
  EXPECT_STREQ(h.e().exibicao, kFalha);
  EXPECT_STREQ(h.e().titulo, "Estacionamento");
  EXPECT_EQ(h.e().resultado, 0);
  std::string log = log_yurl();
  EXPECT_EQ(log.find("SKIDATA: falha"), std::string::npos) << log;
  EXPECT_NE(log.find("skidata_retorno(77) erro "), std::string::npos) << log;
  EXPECT_NE(log.find("skidata_calcula_valor(1) "), std::string::npos) << log;

  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  peer.script(R"({"status": 500, "body": "{}"})");
  yvtest::write_file("SKIDATA.CFG", "endereco=" + peer.url("/d") + "\n");
  YFIMTRN_notifica(&h, 1, 1, 1, 77L, "#ABC1234", &v);
  EXPECT_STREQ(h.e().exibicao, kFalha);
  log = log_yurl();
  EXPECT_NE(log.find("SKIDATA: falha 5."), std::string::npos) << log;
}

// Every Latin-1 character of the UTF-8 answer reaches the display as its
// byte, "N\u00ba" and "\u00aa" as well as the accented letters (the first
// half of Latin-1 vanished); a negative receipt goes as itself, where its
// bits went as 18446744073709551615.
TEST(Skidata, Latin1InteiroECupomNegativo) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  peer.script("{\"body\": \"{\\\"status\\\":1,\\\"message\\\":\\\"N\\u00c2\\u00ba 5 \\u00c2\\u00aa \\u00c3\\u00a9\\\"}\"}");
  yvtest::write_file("SKIDATA.CFG", "endereco=" + peer.url("/d") + "\n");
  Handle h(20);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 1, -1L, "1", &v), 0);
  EXPECT_STREQ(h.e().exibicao, "N\xBA 5 \xAA \xE9");
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_NE(reqs[0].body.find("\"taxCoupon\":\"-1\""), std::string::npos) << reqs[0].body;
}
