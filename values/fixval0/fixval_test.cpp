// Money value: operand form, arithmetic, wrapping, rounding and plain text.
#include "fixval0.h"  // the umbrella header brings fixval.h
#include "fixval_testing.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using yvtest::fv;
using yvtest::units;

// Checks the money operations against hand-worked amounts, most of them at the edges: range
// limits, zero divisors, negative remainders, ties and null pointers. Amounts are built from a raw
// count with fv and read back with units, so expectations are in units, not in decimal text. The
// fixture FixvalScale serves the tests that change the process-wide decimal scales; the plain
// tests rely on both being 2. The limits are those of 48-bit two's complement, 140737488355327 and
// -140737488355328.
constexpr int64_t kMax = (int64_t{1} << 47) - 1;
constexpr int64_t kMin = -(int64_t{1} << 47);

// Restores the process-wide scales a test changes.
class FixvalScale : public testing::Test {
 protected:
  // The scales are globals, so a test that ended with _VALOR_fixo at 5 would change the text and
  // rounding results of the tests after it.
  void TearDown() override {
    _VALOR_fixo = 2;
    _VALOR_centavos = 2;
  }
};

// The buffer exceeds the 32 bytes the conversion can need, and the text is copied into the
// returned string before the buffer goes away.
std::string vtoa(int64_t u, int n) {
  char t[40];
  FIXVAL v = fv(u);
  _VALOR_vtoa(&v, t, n);
  return t;
}

}  // namespace

TEST(Fixval, OperandFormRoundTripsAndLayout) {
  for (int64_t u : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{10000}, kMax, kMin, int64_t{-123456789}}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(units(fv(u)), u);
  }
  FIXVAL m1 = fv(-1);
  for (unsigned char b : m1.b) EXPECT_EQ(b, 0xFF);
  FIXVAL h = fv(10000);
  // 10000 is 0x2710, so the low byte 0x10 comes first; this pins the byte order, which a round
  // trip alone would not show.
  const unsigned char want[6] = {0x10, 0x27, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(h.b, want, 6), 0);
}

// Out-of-range results keep their own sign and the low 47 bits.
TEST(Fixval, NarrowingKeepsSignAndLow47Bits) {
  struct Case { int64_t in, out; };
  // kMax + 6 is 2^47 + 5: positive with low bits 5, so it becomes 5. kMin - 1 is negative with its
  // low 47 bits all ones, so it becomes -1.
  const Case cases[] = {{kMax + 1 + 5, 5}, {kMin - 1, -1}, {kMax + 1, 0}, {kMin, kMin}, {kMin - 2, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(units(fv(c.in)), c.out);
  }
  FIXVAL r, one = fv(1);
  _VALOR_som_long(&r, &one, kMax);
  EXPECT_EQ(units(r), 0);
  // The sum is exactly 2^47, whose bit 47 would read as a minus sign if the low six bytes were
  // stored unchanged.
  EXPECT_EQ(r.b[5] & 0x80, 0);
  EXPECT_EQ(_VALOR_se_zero(&r), 0);
  FIXVAL lo = fv(kMin);
  _VALOR_sub_long(&r, &lo, 1);
  EXPECT_EQ(units(r), -1);
  FIXVAL big = fv(kMax);
  _VALOR_mul_long(&r, &big, 4);  // 2^49 - 4: low 47 bits are 2^47 - 4
  EXPECT_EQ(units(r), kMax - 3);
}

TEST(Fixval, ArithmeticEdgeCases) {
  FIXVAL r, a = fv(250), b = fv(300);
  _VALOR_op_vezes(&r, &a, &b);
  EXPECT_EQ(units(r), 750);
  a = fv(1000);
  _VALOR_op_divide(&r, &a, &b);
  EXPECT_EQ(units(r), 333);
  FIXVAL z = fv(0);
  // The old 99 shows that a zero divisor really stores 0 and does not leave the destination as it
  // was.
  r = fv(99);
  _VALOR_op_divide(&r, &a, &z);
  EXPECT_EQ(units(r), 0);

  a = fv(10000);
  _VALOR_porc_mul(&r, &a, 1250);
  EXPECT_EQ(units(r), 1250);
  int64_t pct = 7;
  a = fv(1500);
  b = fv(10000);
  _VALOR_porc_div(&pct, &a, &b);
  EXPECT_EQ(pct, 1500);
  _VALOR_porc_div(&pct, &a, &z);
  EXPECT_EQ(pct, 0);

  a = fv(-7);
  // Division truncates toward zero, so -7 / 2 is -3 and the remainder -1 keeps the sign of the
  // dividend.
  EXPECT_EQ(_VALOR_div_byte(&r, &a, 2), -1);
  EXPECT_EQ(units(r), -3);
  // Only the low byte of 256 counts, which is 0, so this takes the division by zero path.
  EXPECT_EQ(_VALOR_div_byte(&r, &a, 256), 0);
  EXPECT_EQ(units(r), 0);
  _VALOR_mul_byte(&r, &a, 0x103);  // low byte 3
  EXPECT_EQ(units(r), -21);

  int64_t rest = 5;
  a = fv(-1001);
  _VALOR_div_long(&r, &rest, &a, 10);
  EXPECT_EQ(units(r), -100);
  EXPECT_EQ(rest, -1);
  _VALOR_div_long(&r, &rest, &a, 0);
  EXPECT_EQ(units(r), 0);
  EXPECT_EQ(rest, 0);

  a = fv(-3);
  // These three steps build on one another: the shift rounds -3 down to -2, where a division would
  // give -1, then doubling gives -4 and negation 4.
  _VALOR_shift_direita(&a);
  EXPECT_EQ(units(a), -2);
  _VALOR_shift_esquerda(&a);
  EXPECT_EQ(units(a), -4);
  _VALOR_inverte_sinal(&a);
  EXPECT_EQ(units(a), 4);

  // The destination may be a source.
  a = fv(5);
  // All three pointers are the same amount, so this fails if the destination is written before
  // both operands are read.
  _VALOR_op_mais(&a, &a, &a);
  EXPECT_EQ(units(a), 10);
  b = fv(3);
  _VALOR_subtrai(&a, &b);
  EXPECT_EQ(units(a), 7);
  _VALOR_soma(&a, &b);
  EXPECT_EQ(units(a), 10);
}

TEST(Fixval, ComparisonsAndSign) {
  FIXVAL a = fv(-5), b = fv(3), hi = fv(kMax), lo = fv(kMin);
  EXPECT_EQ(_VALOR_comp(&a, &b), -1);
  EXPECT_EQ(_VALOR_comp(&b, &a), 1);
  EXPECT_EQ(_VALOR_comp(&a, &a), 0);
  // Amounts further apart than the range still compare correctly.
  EXPECT_EQ(_VALOR_comp(&hi, &lo), 1);
  EXPECT_EQ(_VALOR_comp(&lo, &hi), -1);
  EXPECT_EQ(_VALOR_se_zero(&a), -1);
  EXPECT_EQ(_VALOR_se_zero(&b), 1);
}

TEST(Fixval, AssignLongTakesLow32BitsUnsigned) {
  FIXVAL r;
  _VALOR_atr_long(&r, 70000);
  EXPECT_EQ(units(r), 70000);
  _VALOR_atr_long(&r, -1);
  EXPECT_EQ(units(r), 4294967295);
  _VALOR_atr_long(&r, (int64_t{1} << 32) + 7);
  EXPECT_EQ(units(r), 7);
}

TEST_F(FixvalScale, TruncAndRoundOnlyWithOneOrTwoExtraDecimals) {
  FIXVAL v = fv(1239);
  // Both scales are 2, so the difference is 0 and neither call may touch the amount.
  _VALOR_trunca(&v);
  _VALOR_arredonda(&v);
  EXPECT_EQ(units(v), 1239);  // defaults: nothing to cut

  _VALOR_fixo = 3;
  struct Case { int64_t in, trunc, round; };
  // 1235 and -1235 are exact ties and must move away from zero; with 1234 the doubled remainder 8
  // stays below 10, so rounding equals truncation.
  const Case cases[] = {{1239, 1230, 1240}, {1235, 1230, 1240}, {1234, 1230, 1230},
                        {-1235, -1230, -1240}, {-1234, -1230, -1230}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    FIXVAL t = fv(c.in), r = fv(c.in);
    _VALOR_trunca(&t);
    _VALOR_arredonda(&r);
    EXPECT_EQ(units(t), c.trunc);
    EXPECT_EQ(units(r), c.round);
  }
  _VALOR_fixo = 4;  // two extra decimals
  // With two extra decimals the cut is by 100: 12350 leaves 50, a tie, and goes up to 12400.
  v = fv(12350);
  _VALOR_arredonda(&v);
  EXPECT_EQ(units(v), 12400);
  _VALOR_fixo = 5;  // three: left alone
  v = fv(123456);
  _VALOR_arredonda(&v);
  EXPECT_EQ(units(v), 123456);
}

TEST_F(FixvalScale, ValueToText) {
  struct Case { int64_t u; int n; const char* text; };
  const Case cases[] = {
      {-5, 2, "-0.05"},        {123456, 0, "1234."}, {123456, 1, "1234.5"},  {5, 2, "0.05"},
      {0, 2, "0.00"},          {10000, 4, "100.0000"}, {123, 0, "1."},        {kMin, 2, "-1407374883553.28"},
      {kMax, 15, "1407374883553.270000000000000"},  // 13 zeros beyond the stored digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vtoa(c.u, c.n), c.text);
  }
  // Decimals beyond the limit are held to it: the text stays within 32 bytes.
  EXPECT_EQ(vtoa(kMin, 99).size(), 30u);
  _VALOR_fixo = 3;
  EXPECT_EQ(vtoa(1234, 2), "1.23");
  EXPECT_EQ(vtoa(-5, 3), "-0.005");
}

TEST_F(FixvalScale, TextToValue) {
  struct Case { const char* text; int64_t u; int sign; };
  // Reading stops at the second point, the comma or a third decimal, keeping what came before:
  // "1.2.3" gives 120 and "1.999" gives 199, not rounded to 200.
  const Case cases[] = {
      {"  -.5", -50, -1}, {"abc", 0, 0},      {"1.2.3", 120, 1}, {"1.999", 199, 1}, {"12,50", 1200, 1},
      {"7", 700, 1},      {".5", 50, 1},      {"+3.1", 310, 1},  {"\t\n 42", 4200, 1}, {"-0", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FIXVAL v = fv(99);
    EXPECT_EQ(_VALOR_atov(&v, c.text), c.sign);
    EXPECT_EQ(units(v), c.u);
  }
  // A text beyond the range wraps digit by digit under the narrowing rule.
  FIXVAL v;
  _VALOR_atov(&v, "1407374883553.28");
  EXPECT_EQ(units(v), 0);  // 2^47 wraps to 0
  _VALOR_atov(&v, "-1407374883553.28");  // the magnitude wraps before the sign
  EXPECT_EQ(units(v), 0);
  _VALOR_atov(&v, "-1407374883553.27");
  // This magnitude is kMax and still fits, so negating it loses nothing.
  EXPECT_EQ(units(v), -kMax);
  _VALOR_fixo = 3;
  _VALOR_atov(&v, "1.2345");
  EXPECT_EQ(units(v), 1234);
}

TEST(Fixval, RawIntegerText) {
  struct Case { int64_t u; int width; const char* text; };
  // The minus uses up one place, leaving seven digits for -12345 at width 8 and none for -7 at
  // width 1.
  const Case cases[] = {{12345, 8, "00012345"}, {-12345, 8, "-0012345"}, {31415926, 4, "5926"},
                        {7, 0, ""},            {-7, 1, "-"},             {0, 3, "000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char t[32];
    FIXVAL v = fv(c.u);
    _VALOR_btoa(&v, t, c.width);
    EXPECT_STREQ(t, c.text);
  }
  FIXVAL v;
  // Raw text has no decimals, so reading ends at the point and the count is -1234 units.
  _VALOR_atob(&v, "  -1234.56");
  EXPECT_EQ(units(v), -1234);
  _VALOR_atob(&v, "+99x");
  EXPECT_EQ(units(v), 99);
}

TEST(Fixval, NullPointersDoNothing) {
  FIXVAL a = fv(5);
  _VALOR_op_mais(nullptr, &a, &a);
  _VALOR_op_mais(&a, nullptr, &a);
  _VALOR_vtoa(&a, nullptr, 2);
  // A null text is not ignored like a null amount: it stores 0, which the next check sees in place
  // of the 5.
  EXPECT_EQ(_VALOR_atov(&a, nullptr), 0);
  EXPECT_EQ(units(a), 0);
  EXPECT_EQ(_VALOR_se_zero(nullptr), 0);
  EXPECT_EQ(_VALOR_comp(nullptr, &a), 0);
  _VALOR_div_long(&a, nullptr, &a, 3);
}
