// The discount-card check through the stand-in of the partner's library: call order, amounts, texts and the mapping of its codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "posttxn.h"
#include "tecladosusb_roteiro.hpp"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::log_yurl;
using posttxn_teste::valor;

// The stand-in as the library binds it (one copy in the process).
struct Parceiro : tecladosusb::Roteiro {
  Parceiro() : Roteiro("spaceCardInterface.so") { EXPECT_TRUE(carregado()); }
};

}  // namespace

// Every code of the card check, with and without the partner's operator text.
TEST(Cartao, Codes) {
  struct Case { int codigo; int resultado; const char* exibe; const char* log; };
  const Case cases[] = {
      {0, 4, "Cartao validado", "{NEPOS2}cartao validado!"},
      {1, 2, "Insira o cartao no leitor.", nullptr},
      {5, 2, "Insira o cartao no leitor.", nullptr},
      {6, 2, "Insira o cartao no leitor.", nullptr},
      {4, 4, "Falha de comunicacao (4)", "{NEPOS2}comunicacao serial!"},
      {7, 2, "Cartao invalido (7)", "{NEPOS2}cartao invalido![7]"},
      {10, 2, "Cartao invalido (10)", "{NEPOS2}cartao invalido![10]"},
      {11, 2, "Cartao invalido (11)", nullptr},
      {2, 4, "Falha de configuracao (2)", "{NEPOS2}configuracao![2]"},
      {13, 4, "Falha de configuracao (13)", nullptr},
      {20, 4, "RETORNO INVALIDO", "{NEPOS2}ret. invalido![20]"},
      {-1, 4, "RETORNO INVALIDO", "{NEPOS2}ret. invalido![-1]"},
  };
  Parceiro p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codigo);
    p.limpa();
    p.define("spn_discountConfigured", std::to_string(c.codigo));
    Handle h(4);
    std::strcpy(h.e().rodape, "velho");
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_notifica(&h, 1, 1, 5, 1, "1", &v), 0);
    int t = -1;
    EXPECT_STREQ(YFIMTRN_aponta_texto_exibicao(&h, &t), c.exibe);
    EXPECT_EQ(t, 5);
    EXPECT_EQ(YFIMTRN_pega_resultado(&h), c.resultado);
    EXPECT_STREQ(YFIMTRN_aponta_titulo_exibicao(&h), "Estacionamento");
    EXPECT_EQ(YFIMTRN_aponta_rodape_exibicao(&h), nullptr);
    if (c.log != nullptr) {
      EXPECT_NE(log_yurl().find(c.log), std::string::npos) << c.log;
    }
  }
}

// The partner's operator text wins (and no "validado" line); texts are
// folded; 12,34 reaches the partner as 1234; each notification starts the
// partner library again.
TEST(Cartao, PartnerTexts) {
  Parceiro p;
  p.limpa();
  p.define("spn_discountConfigured", "0|6");
  p.define("operador", "Cart\\xE3o OK|");
  p.define("impressao", "Desconto \\xC1 vista|");
  p.define("cliente", "Jos\\xE9|");
  Handle h(4);
  const FIXVAL v = valor("12.34");
  YFIMTRN_notifica(&h, 1, 1, 9, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "Cartao OK");
  EXPECT_STREQ(h.e().impressao, "Desconto A vista");
  EXPECT_EQ(h.e().resultado, 4);
  const std::string log = log_yurl();
  EXPECT_EQ(log.find("cartao validado"), std::string::npos) << log;
  EXPECT_NE(log.find("{NEPOS2}cli:Jose"), std::string::npos) << log;
  EXPECT_NE(log.find("{NEPOS2}opr:Cartao OK"), std::string::npos) << log;
  EXPECT_NE(log.find("{NEPOS2}spn_discountConfigured(1234,9)=0(*)."), std::string::npos) << log;
  EXPECT_NE(log.find("{NEPOS2}pega_funcao(,,3,NEPOS2,spaceCardInterface.so,2,spn_discountConfigured)=0."),
            std::string::npos) << log;
  // The second notification: code 6 without texts.
  YFIMTRN_notifica(&h, 1, 1, 9, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "Insira o cartao no leitor.");
  EXPECT_EQ(h.e().impressao[0], '\0');
  EXPECT_EQ(h.e().resultado, 2);
  EXPECT_EQ(p.conta("spn_initializeDll"), 2);
  const auto chamadas = p.chamadas();
  ASSERT_EQ(chamadas.size(), 4u);
  EXPECT_EQ(chamadas[0], "spn_initializeDll()");
  EXPECT_EQ(chamadas[1], "spn_discountConfigured(1234,9,-1,\"\",\"\",\"\")");
  EXPECT_EQ(chamadas[2], "spn_initializeDll()");
}

// A failing start of the partner library: "Falha de configuracao" for 5
// seconds, the sale goes on; the check is not made.
TEST(Cartao, StartFails) {
  Parceiro p;
  p.limpa();
  p.define("spn_initializeDll", "3|0");
  Handle h(4);
  const FIXVAL v = valor("1.00");
  std::strcpy(h.e().impressao, "antes");
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "Falha de configuracao");
  EXPECT_EQ(h.e().timeout, 5);
  EXPECT_EQ(h.e().resultado, 4);
  EXPECT_STREQ(h.e().impressao, "antes");
  EXPECT_EQ(p.conta("spn_discountConfigured"), 0);
  EXPECT_NE(log_yurl().find("{NEPOS2}spn_initializeDll()=3(*)."), std::string::npos);
  // It starts on the next notification.
  YFIMTRN_notifica(&h, 1, 1, 1, 1, "1", &v);
  EXPECT_STREQ(h.e().exibicao, "Cartao validado");
  EXPECT_EQ(p.conta("spn_initializeDll"), 2);
  EXPECT_EQ(p.conta("spn_discountConfigured"), 1);
}

// The partner takes the amount as an int of cents: past it the call answers
// 2 and the partner is not asked, where 12 digits cut to an int went as
// another amount (21474836.48 as -2147483648).
TEST(Cartao, ValorQueNaoCabe) {
  Parceiro p;
  struct Caso {
    const char* valor;
    const char* enviado;  // null: refused
  };
  const Caso casos[] = {{"21474836.47", "2147483647"}, {"-21474836.48", "-2147483648"},
                        {"21474836.48", nullptr},      {"-21474836.49", nullptr},
                        {"99999999999.99", nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    p.limpa();
    p.define("spn_discountConfigured", "0");
    Handle h(4);
    const FIXVAL v = valor(c.valor);
    const int r = YFIMTRN_notifica(&h, 1, 1, 9, 1, "1", &v);
    const auto chamadas = p.chamadas();
    if (c.enviado != nullptr) {
      EXPECT_EQ(r, 0);
      ASSERT_EQ(chamadas.size(), 2u);
      EXPECT_EQ(chamadas[1], std::string("spn_discountConfigured(") + c.enviado + ",9,-1,\"\",\"\",\"\")");
    } else {
      EXPECT_EQ(r, YFIMTRN_ERRO_ARGUMENTO);
      EXPECT_EQ(p.conta("spn_discountConfigured"), 0);
      EXPECT_STREQ(h.e().exibicao, "DADO INVALIDO");
      EXPECT_EQ(h.e().resultado, YFIMTRN_RES_REFAZER);
    }
  }
}
