// Tests of the light build of the coupon engine: no recipe type, the list N, the smaller state and text.
#include <string>

#include "coupon_teste.hpp"

namespace {

using namespace coupon_teste;

// A detail text far longer than the light build's text.
const char kLongo[] =
    "OPCOES=137\nNUMERO_FIXO=8\nMAXIMO_DE_CUPONS=5\nCOLUNAS_DETALHE=200\nFIXO_CLIENTE=1\nV01_FIXO=1\n";

TEST_F(Promocao, LightHasNoRecipe) {
  lista("RECEIT0P.CFG", {kTodos});
  EXPECT_EQ(COUPON_tipo_suportado(3), 0);
  EXPECT_EQ(COUPON_tipo_suportado(10), 1);
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  EXPECT_EQ(h.tamanho, 1712);
  EXPECT_EQ(COUPON_inicializou(&h, 3), 0);
  EXPECT_EQ(h.estado, nullptr);
  EXPECT_EQ(h.tamanho, 0);
}

// N wins over everything, the marker of P included; P, E and M as in the
// full engine.
TEST_F(Promocao, LightListN) {
  lista("PINCY00N.CFG", {5});
  lista("PINCY00E.CFG", {6});
  lista("PINCY00M.CFG", {5, 7});
  parametros(0, "QTDE_DIVISOR=1\nFIXO_ESPECIAL=10\n");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  struct Caso {
    const char* codigo;
    int entra;
  };
  for (const Caso c : {Caso{"5", 0}, Caso{"6", 0}, Caso{"7", 1}, Caso{"8", 1}}) {
    EXPECT_EQ(COUPON_item_entra(&h, 0, 0, c.codigo, nullptr, nullptr), c.entra) << c.codigo;
  }
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  EXPECT_EQ(total(), 11);  // 7 only is special
}

// The receipt text is cut at 511 characters; the code and the records are whole.
TEST_F(Promocao, LightTextCut) {
  parametros(0, kLongo);
  ASSERT_EQ(aplica("1", "1.00"), 1);
  COUPON_guarda_cliente(&h, "c");
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  const std::string t = texto();
  EXPECT_EQ(t.size(), 511u);
  EXPECT_EQ(t.rfind("Promo\xE7\xE3o: " + std::string(COUPON_aponta_especifico(&h)) + "\n", 0), 0u);
  EXPECT_EQ(std::string(COUPON_aponta_especifico(&h)).size(), 14u);
  EXPECT_EQ(std::string(COUPON_aponta_regmov(&h)).size(), 28u);
  // Suggestions stay inside the smaller text too.
  parametros(0, "QTDE_DIVISOR=3\n");
  ASSERT_EQ(COUPON_inicializou(&h, 10), 1);
  const FIXVAL zero = valor("0");
  ASSERT_EQ(COUPON_col_tem_sugestao(&h, 5000, "5", &zero), 1);
  EXPECT_LE(texto().size(), 511u);
}

}  // namespace
