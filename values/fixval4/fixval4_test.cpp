// Four-decimal value: its own scale in texts, rounding to k decimals, the
// 2-decimal second operand of products and quotients, conversions to FIXVAL.
#include "fixval4.h"

#include <gtest/gtest.h>

#include <string>

#include "fixval_testing.hpp"

namespace {

// Checks FIXVAL4 through raw units, ten thousand to the whole, so 12345 stands for 1.2345. The
// tests build operands from units, call the C functions and compare the resulting units or text
// exactly. The expected edits depend on the active edit format, and the conversions to and from
// FIXVAL depend on the global _VALOR_fixo, which one test changes and puts back.
FIXVAL4 f4(int64_t units) { return yvtest::fv<FIXVAL4>(units); }
using yvtest::units;

// Returning a std::string copies the text before the local buffer goes out of scope.
std::string edit_casas(int64_t u, int k) {
  char out[48];
  FIXVAL4 v = f4(u);
  return FIXVAL4_edit_casas(out, &v, k);
}

}  // namespace

TEST(Fixval4, ScaleIsConstant) {
  EXPECT_EQ(FIXVAL4_fixo, 4);
  EXPECT_EQ(FIXVAL4_aponta_fixo(), &FIXVAL4_fixo);
}

TEST(Fixval4, TextsUseFourDecimals) {
  struct Case { const char* text; int64_t u; };
  // Digits past the fourth decimal are cut, not rounded, and a comma ends the number, so "12,5"
  // reads as 12.
  const Case cases[] = {{"1.23456", 12345}, {"2", 20000}, {"-.5", -5000}, {"12,5", 120000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FIXVAL4 v;
    FIXVAL4_atov(&v, c.text);
    EXPECT_EQ(units(v), c.u);
  }
  char t[40];
  FIXVAL4 v = f4(-12345);
  FIXVAL4_vtoa(&v, t, 4);
  EXPECT_STREQ(t, "-1.2345");
  FIXVAL4_vtoa(&v, t, 99);  // held to 17 decimals
  EXPECT_STREQ(t, "-1.23450000000000000");
  // The width of 8 includes the sign, which leaves seven zero-padded digits.
  FIXVAL4_btoa(&v, t, 8);
  EXPECT_STREQ(t, "-0012345");
}

TEST(Fixval4, Edits) {
  EXPECT_EQ(edit_casas(12345000, 4), "1.234,5000");
  EXPECT_EQ(edit_casas(12345678, 2), "1.234,56");
  EXPECT_EQ(edit_casas(-12345678, 0), "-1.234,");
  EXPECT_EQ(edit_casas(5, 6), "0,000500");
  char out[48];
  FIXVAL4 v = f4(-(int64_t{1} << 47));
  EXPECT_STREQ(FIXVAL4_edita(out, &v), "-14.073.748.835,5328");
  EXPECT_STREQ(FIXVAL4_form_prot(out, "1234.5"), "*1.234,5");
  EXPECT_STREQ(FIXVAL4_formata(out, "-1234.5"), "-1.234,5");
  EXPECT_STREQ(FIXVAL4_edita(out, nullptr), "");
}

TEST(Fixval4, AssignKeepsSign) {
  FIXVAL4 v;
  FIXVAL4_atr_long(&v, -5);
  EXPECT_EQ(units(v), -5);
  FIXVAL4_atr_long(&v, int64_t{1} << 40);
  EXPECT_EQ(units(v), int64_t{1} << 40);
  FIXVAL4_atr_long(&v, (int64_t{1} << 47) + 9);  // wraps, sign kept
  EXPECT_EQ(units(v), 9);
}

TEST(Fixval4, ProductAndQuotientReadSecondOperandWithTwoDecimals) {
  FIXVAL4 r, qty = f4(30000), price = f4(250), zero = f4(0);
  // 3.0000 times 2.50: 30000 * 250 / 100 = 75000.
  FIXVAL4_op_vezes(&r, &qty, &price);
  EXPECT_EQ(units(r), 75000);
  FIXVAL4 total = f4(75000);
  FIXVAL4_op_divide(&r, &total, &price);
  EXPECT_EQ(units(r), 30000);
  FIXVAL4_op_divide(&r, &total, &zero);
  EXPECT_EQ(units(r), 0);
  // The low byte of 0x100 is zero, so this is a division by zero too.
  EXPECT_EQ(FIXVAL4_div_byte(&r, &total, 0x100), 0);
  EXPECT_EQ(units(r), 0);
  int64_t p = 1;
  FIXVAL4_porc_div(&p, &price, &qty);
  EXPECT_EQ(p, 83);  // 250 of 30000 units: 0.83 %
  // The rate is in hundredths of a percent: 30000 * 1250 / 10000 = 3750.
  FIXVAL4_porc_mul(&r, &qty, 1250);
  EXPECT_EQ(units(r), 3750);
  FIXVAL4_op_mais(&r, &qty, &price);
  EXPECT_EQ(units(r), 30250);
  FIXVAL4_subtrai(&r, &qty);
  EXPECT_EQ(units(r), 250);
  EXPECT_EQ(FIXVAL4_comp(&r, &qty), -1);
  FIXVAL4_inverte_sinal(&r);
  EXPECT_EQ(FIXVAL4_se_zero(&r), -1);
}

TEST(Fixval4, TruncateAndRoundToKDecimals) {
  struct Case { int64_t in; int k; int64_t trunc, round; };
  // Halves round away from zero and truncation goes toward zero: at k=2 the step is 100 units, so
  // -12350 gives -12400 and -12300. A k of 4 or -1 changes nothing.
  const Case cases[] = {
      {12350, 2, 12300, 12400}, {12349, 2, 12300, 12300}, {-12350, 2, -12300, -12400},
      {25000, 0, 20000, 30000}, {12399, 2, 12300, 12400}, {12399, 4, 12399, 12399},
      {12399, -1, 12399, 12399}, {12399, 3, 12390, 12400}, {-25000, 0, -20000, -30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " k=" << c.k);
    FIXVAL4 t = f4(c.in), r = f4(c.in);
    FIXVAL4_trunca(&t, c.k);
    FIXVAL4_arredonda(&r, c.k);
    EXPECT_EQ(units(t), c.trunc);
    EXPECT_EQ(units(r), c.round);
  }
}

TEST(Fixval4, ConversionsToAndFromFixval) {
  FIXVAL m;
  FIXVAL4 v = f4(-12399);
  FIXVAL4_para_FIXVAL(&m, &v);
  // The cut goes toward zero; flooring would give -124.
  EXPECT_EQ(units(m), -123);
  v = f4(12399);
  FIXVAL4_para_FIXVAL(&m, &v);
  EXPECT_EQ(units(m), 123);
  m = yvtest::fv(123);
  FIXVAL4_de_FIXVAL(&v, &m);
  EXPECT_EQ(units(v), 12300);
  // With three stored decimals in FIXVAL, the fourth is still cut.
  _VALOR_fixo = 3;
  v = f4(12399);
  FIXVAL4_para_FIXVAL(&m, &v);
  EXPECT_EQ(units(m), 1239);
  FIXVAL4_de_FIXVAL(&v, &m);
  EXPECT_EQ(units(v), 12390);
  // The scale is shared by the whole process, so tests that run later need it back at two.
  _VALOR_fixo = 2;
}
