// Percentages: edits, percentage of an amount under the three rules, the
// percentage one amount is of another, inverse percentages and bases.
#include "apptypes0.h"  // the umbrella header brings porc.h

#include <gtest/gtest.h>

#include <string>

#include "fixval_testing.hpp"
#include "porc_testing.hpp"

namespace {

using yvtest::fv;
using yvtest::pc;
using yvtest::units;
using yvtest::val;

// Runs one operation on amount a and percentage p, both given as stored integers (1999 is 19.99;
// 15 is 15 % in PORC0 but 1.5 % in PORC1), and answers the result's units. It serves the
// multiplies and the inverse multiplies alike, since they share one signature.
template <typename P>
int64_t apply(void (*op)(FIXVAL*, const FIXVAL*, const P*), int64_t a, uint64_t p) {
  // The result starts at 12345, so an operation that left dst alone would show up as that number
  // instead of passing on a leftover value.
  FIXVAL r = fv(12345), fa = fv(a);
  P pp = pc<P>(p);
  op(&r, &fa, &pp);
  return units(r);
}

}  // namespace

TEST(Porc, Edits) {
  char t[16];
  // got is a std::string because the calls below all write into the same t: each text is copied
  // before the next edit overwrites it. A char pointer here would compare the last text against
  // each case.
  struct Case { std::string got, want; };
  PORC0 p0 = pc<PORC0>(12);
  PORC1 p1 = pc<PORC1>(5), p1b = pc<PORC1>(120);
  // d checks the zero padding: 5 hundredths must read 0.05%, and the exact edit may drop zeros
  // only from the end, never the one after the point.
  PORC2 a = pc<PORC2>(1250), b = pc<PORC2>(1200), c = pc<PORC2>(1234), d = pc<PORC2>(5);
  // f is the largest value four bytes hold. Its text takes 12 characters and the terminator,
  // within the 16 bytes of t.
  PORC4 e = pc<PORC4>(125000), f = pc<PORC4>(4294967295u), g = pc<PORC4>(1000000), h = pc<PORC4>(123450);
  const Case cases[] = {
      {PORC0_edita(t, &p0), "12%"},          {PORC1_edita(t, &p1), "0.5%"},
      {PORC1_edita(t, &p1b), "12.0%"},       {PORC1_edita_exato(t, &p1b), "12%"},
      {PORC1_edita_exato(t, &p1), "0.5%"},   {PORC2_edita(t, &a), "12.50%"},
      {PORC2_edita_exato(t, &a), "12.5%"},   {PORC2_edita_exato(t, &b), "12%"},
      {PORC2_edita_exato(t, &c), "12.34%"},  {PORC2_edita(t, &d), "0.05%"},
      {PORC2_edita_exato(t, &d), "0.05%"},   {PORC4_edita(t, &e), "12.5000%"},
      {PORC4_edita_exato(t, &e), "12.5%"},   {PORC4_edita(t, &f), "429496.7295%"},
      {PORC4_edita_exato(t, &g), "100%"},    {PORC4_edita_exato(t, &h), "12.345%"},
  };
  for (const auto& x : cases) EXPECT_EQ(x.got, x.want);
}

TEST(Porc, PercentageOfAnAmount) {
  // Both fields are in hundredths. For 1999 at 15 % the product is 29985, over 100 gives 299.85:
  // 299 truncated, 300 rounded. For 1050 at 5 % the quotient is 52.5, a tie, which goes to 53 by
  // half up and to the even 52 by NBR 5891; 1070 gives 53.5, whose even neighbour is 54.
  struct Case { int64_t got, want; };
  const Case cases[] = {
      // 15 % of 19.99 = 2.9985
      {apply<PORC0>(PORC0_multiplica, 1999, 15), 299},
      {apply<PORC0>(PORC0_multipl_arred, 1999, 15), 300},
      {apply<PORC0>(PORC0_multipl_arr_nbr, 1999, 15), 300},
      // 5 % of 10.50 = 0.525 and of 10.70 = 0.535
      {apply<PORC0>(PORC0_multipl_arred, 1050, 5), 53},
      {apply<PORC0>(PORC0_multipl_arr_nbr, 1050, 5), 52},
      {apply<PORC0>(PORC0_multipl_arr_nbr, 1070, 5), 54},
      // negative amounts are truncated by every rule
      {apply<PORC0>(PORC0_multipl_arr_nbr, -1070, 5), -53},
      {apply<PORC0>(PORC0_multipl_arred, -1050, 5), -52},
      // the same percentages in the other types
      {apply<PORC1>(PORC1_multipl_arr_nbr, 1050, 50), 52},
      {apply<PORC1>(PORC1_multipl_arred, 1050, 50), 53},
      {apply<PORC2>(PORC2_multipl_arr_nbr, 1070, 500), 54},
      {apply<PORC2>(PORC2_multiplica, 1999, 1500), 299},
      {apply<PORC4>(PORC4_multipl_arr_nbr, 1050, 50000), 52},
      {apply<PORC4>(PORC4_multipl_arred, 1050, 50000), 53},
      {apply<PORC4>(PORC4_multiplica, 1999, 150000), 299},
      {apply<PORC4>(PORC4_multiplica, 1999, 1000000), 1999},
      {apply<PORC2>(PORC2_multiplica, 1999, 0), 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].got, cases[i].want);
  }
}

// The last argument is the number of decimals kept, while units still count ten-thousandths. 5 %
// of 10.5000 is 0.5250: four decimals keep 5250, two make it a tie (5200 to even, 5300 half up),
// and one truncates it to 5000.
TEST(Porc, PercentageOfFourDecimalAmounts) {
  FIXVAL4 r, a = fv<FIXVAL4>(105000);  // 10.5000
  PORC0 p = pc<PORC0>(5);
  PORC0_v4_multiplica(&r, &a, &p, 4);
  EXPECT_EQ(units(r), 5250);
  PORC0_v4_multipl_arr_nbr(&r, &a, &p, 2);
  EXPECT_EQ(units(r), 5200);
  PORC0_v4_multipl_arred(&r, &a, &p, 2);
  EXPECT_EQ(units(r), 5300);
  PORC0_v4_multiplica(&r, &a, &p, 1);
  EXPECT_EQ(units(r), 5000);
  a = fv<FIXVAL4>(12345);  // 1.2345 at 12.3456 %: 0.15240...
  PORC4 p4 = pc<PORC4>(123456);
  PORC4_v4_multiplica(&r, &a, &p4, 4);
  EXPECT_EQ(units(r), 1524);
  // At three decimals 0.15240... becomes 0.152, stored as 1520 because the fourth decimal stays in
  // place as a zero.
  PORC4_v4_multipl_arr_nbr(&r, &a, &p4, 3);
  EXPECT_EQ(units(r), 1520);
  PORC2 p2 = pc<PORC2>(1250);
  // 12.50 % of -10.0000 is exactly -1.2500, so keeping two decimals loses nothing and only the
  // sign is at stake.
  a = fv<FIXVAL4>(-100000);
  PORC2_v4_multipl_arred(&r, &a, &p2, 2);
  EXPECT_EQ(units(r), -12500);
}

TEST(Porc, PercentageOneAmountIsOfAnother) {
  FIXVAL a = fv(1500), b = fv(6000), z = fv(0);
  PORC0 p0;
  PORC1 p1;
  // The starting 77 differs from the results expected below, so a divide that wrote nothing would
  // be noticed.
  PORC2 p2 = pc<PORC2>(77);
  PORC4 p4;
  PORC2_divide(&p2, &a, &b);
  EXPECT_EQ(val(p2), 2500u);
  // p2 still holds 2500 from the call above, so reading 0 proves that a zero divisor stores a zero
  // rather than skipping the write.
  PORC2_divide(&p2, &a, &z);
  EXPECT_EQ(val(p2), 0u);
  PORC0_divide(&p0, &a, &b);
  EXPECT_EQ(val(p0), 25u);
  PORC1_divide(&p1, &a, &b);
  EXPECT_EQ(val(p1), 250u);
  FIXVAL c = fv(1);  // 0.01 of 3.00: 0.3333 %
  FIXVAL d = fv(300);
  PORC4_divide(&p4, &c, &d);
  EXPECT_EQ(val(p4), 3333u);
  // wider than the type: the low bits stay (60.00 of 15.00 is 400 %)
  PORC0_divide(&p0, &b, &a);
  EXPECT_EQ(val(p0), 400u % 256);
  // 1.5000 of 6.0000 is 25 % again: the ratio does not depend on the amounts' decimals, only the
  // stored form follows the percentage type.
  FIXVAL4 a4 = fv<FIXVAL4>(15000), b4 = fv<FIXVAL4>(60000);
  PORC2_v4_divide(&p2, &a4, &b4);
  EXPECT_EQ(val(p2), 2500u);
  PORC4_v4_divide(&p4, &a4, &b4);
  EXPECT_EQ(val(p4), 250000u);
}

TEST(Porc, InversePercentage) {
  PORC0 p0 = pc<PORC0>(25), r0;
  PORC0_inverte(&r0, &p0);
  EXPECT_EQ(val(r0), 144u);  // 400, its low 8 bits
  // The same 25 % as above, but 400.00 % is stored as 40000, which fits two bytes, so nothing is
  // cut here.
  PORC2 p2 = pc<PORC2>(2500), r2;
  PORC2_inverte(&r2, &p2);
  EXPECT_EQ(val(r2), 40000u);
  PORC4 p4 = pc<PORC4>(250000), r4;
  PORC4_inverte(&r4, &p4);
  EXPECT_EQ(val(r4), 4000000u);
  PORC1 p1 = pc<PORC1>(0), r1;
  PORC1_inverte(&r1, &p1);
  EXPECT_EQ(val(r1), 1000u);  // 0 %: 100 % of the type
}

TEST(Porc, BaseForATarget) {
  FIXVAL r, v = fv(1500);
  PORC2 p = pc<PORC2>(2500), zero = pc<PORC2>(0), all = pc<PORC2>(10000);
  PORC2_inv_multiplica(&r, &v, &p);
  EXPECT_EQ(units(r), 6000);
  // 0 % would give no base at all and 100 % gives the target itself; both must answer v unchanged.
  PORC2_inv_multiplica(&r, &v, &zero);
  EXPECT_EQ(units(r), 1500);
  PORC2_inv_multiplica(&r, &v, &all);
  EXPECT_EQ(units(r), 1500);
  v = fv(-1500);
  PORC2_inv_multipl_arr_nbr(&r, &v, &p);
  EXPECT_EQ(units(r), -6000);

  // The result is the first base whose percentage by the same rule reaches v
  // (PORC0's inverse keeps only 8 bits, so its estimates start far below).
  struct Case { int64_t v; uint64_t p; };
  // The last case has a percentage above 100, where the base is smaller than the target. It also
  // separates the rules: 150 % of 3 is 4.5, which half up takes to 5, while truncation and NBR
  // 5891 give 4 and need a base of 4.
  const Case cases[] = {{1500, 25}, {999, 7}, {1, 3}, {123456, 1}, {100000, 99}, {5, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " at " << c.p);
    using Mul = void (*)(FIXVAL*, const FIXVAL*, const PORC0*);
    // mul and inv are paired by index: each inverse must be checked with the multiply of its own
    // rule, so both lists keep the same order.
    const Mul mul[] = {PORC0_multiplica, PORC0_multipl_arred, PORC0_multipl_arr_nbr};
    const Mul inv[] = {PORC0_inv_multiplica, PORC0_inv_multipl_arred, PORC0_inv_multipl_arr_nbr};
    for (int m = 0; m < 3; ++m) {
      int64_t base = apply<PORC0>(inv[m], c.v, c.p);
      // The two checks together pin the smallest base: it reaches v and the one just below does
      // not. For 999 at 7 % truncated, 14272 gives 999.04 and 14271 gives 998.97.
      EXPECT_GE(apply<PORC0>(mul[m], base, c.p), c.v);
      EXPECT_LT(apply<PORC0>(mul[m], base - 1, c.p), c.v);
    }
  }
}

// A target that no base in range reaches stops at the top of the search
// instead of counting forever.
TEST(Porc, UnreachableTargetEnds) {
  // At 0.0001 % the base would have to be a million times v, about 1.4e20, which even a 64-bit
  // integer cannot hold.
  FIXVAL r, v = fv((int64_t{1} << 47) - 1);
  PORC4 p = pc<PORC4>(1);  // 0.0001 %
  PORC4_inv_multiplica(&r, &v, &p);
  FIXVAL got;
  PORC4_multiplica(&got, &r, &p);
  // The answer is a base that falls short of v, and it must still be positive: a search that ran
  // past the range could come back with a wrapped, negative base.
  EXPECT_LT(units(got), units(v));
  EXPECT_GT(units(r), 0);
}
