// Rounding rules without "NBR_COM_ERRO.TXT" (each test starts in an empty
// directory, and the file is looked up once per process).
#include "arred.h"

#include <gtest/gtest.h>

#include "fixval_testing.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::fv;
using yvtest::units;

// The operation rewrites its argument in place, so each call gets a fresh value built from u and
// hands back the stored integer, without decimals applied.
int64_t apply(void (*op)(FIXVAL*), int64_t u) {
  FIXVAL v = fv(u);
  op(&v);
  return units(v);
}

int64_t apply4(void (*op)(FIXVAL4*, int32_t, int32_t), int64_t u, int k, int e) {
  FIXVAL4 v = fv<FIXVAL4>(u);
  op(&v, k, e);
  return units(v);
}

}  // namespace

// The table holds exact halves on both sides of the parity rule: 125 / 10 keeps the even 12, while
// 135 / 10 turns the odd 13 into 14. A remainder of 501 over 1000 already rounds up here. Negative
// inputs have negative remainders, which never exceed half, so -136 gives -13.
TEST(Arred, DivisionByPowersOfTen) {
  struct Case { void (*op)(FIXVAL*); int64_t in, out; };
  const Case cases[] = {
      {ARRED_div10_5sobe, 125, 13},      {ARRED_div10_5sobe, 124, 12},       {ARRED_div10_5sobe, -125, -12},
      {ARRED_div10_nbr, 125, 12},        {ARRED_div10_nbr, 135, 14},         {ARRED_div10_nbr, 126, 13},
      {ARRED_div10_nbr, -136, -13},      {ARRED_div100_nbr, 5250, 52},       {ARRED_div100_nbr, 5350, 54},
      {ARRED_div100_nbr, 5251, 53},      {ARRED_div100_nbr, 5249, 52},       {ARRED_div100_nbr, -5351, -53},
      {ARRED_div1000_nbr, 12500, 12},    {ARRED_div1000_nbr, 13500, 14},     {ARRED_div1000_nbr, 12501, 13},
      {ARRED_div1000_nbr, 12599, 13},    {ARRED_div1000_nbr, -12599, -12},   {ARRED_div10000_nbr, 125000, 12},
      {ARRED_div10000_nbr, 125001, 13},  {ARRED_div10000_nbr, 135000, 14},   {ARRED_div100000_nbr, 1250000, 12},
      {ARRED_div100000_nbr, 1250001, 13}, {ARRED_div100000_nbr, 1350000, 14}, {ARRED_div100000_nbr, 1249999, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(apply(c.op, c.in), c.out);
  }
}

// The divisions end with _VALOR_trunca: with three stored decimals and two
// shown, the third is cut after rounding.
TEST(Arred, DivisionEndsWithTruncationToShownDecimals) {
  // This setting is global to the process and must go back to 2 below, or later tests would
  // truncate differently. EXPECT_EQ does not leave the test on failure, so the restoring line
  // still runs.
  _VALOR_fixo = 3;
  EXPECT_EQ(apply(ARRED_div10_5sobe, 12345), 1230);  // 1234.5 -> 1235 -> 1.230
  EXPECT_EQ(apply(ARRED_div100_nbr, 123456), 1230);
  _VALOR_fixo = 2;
}

// Results are again in units of 4 decimals. For 1225001 with k=2 and e=2, four digits are
// discarded: 122 is kept, the next two are 50, and the remaining 01 breaks the tie upwards, so 123
// is scaled back to 12300. With e=99 more digits are discarded than a value can have, which gives
// 0.
TEST(Arred, FourDecimalRounding) {
  struct Case { void (*op)(FIXVAL4*, int32_t, int32_t); int64_t in; int k, e; int64_t out; };
  const Case cases[] = {
      {ARRED_v4_nbr, 123500, 2, 1, 12400},    {ARRED_v4_nbr, 122500, 2, 1, 12200},
      {ARRED_v4_nbr, 1225001, 2, 2, 12300},   {ARRED_v4_nbr, 122510, 2, 1, 12300},
      {ARRED_v4_nbr, 12250, 2, 0, 12200},     {ARRED_v4_nbr, 12350, 2, 0, 12400},
      {ARRED_v4_nbr, 12345, 3, 0, 12340},     {ARRED_v4_nbr, 12355, 3, 0, 12360},
      {ARRED_v4_nbr, -123500, 2, 1, -12300},  {ARRED_v4_5sobe, 122500, 2, 1, 12300},
      {ARRED_v4_5sobe, 123450, 2, 1, 12300},  {ARRED_v4_5sobe, -122500, 2, 1, -12200},
      {ARRED_v4_5sobe, 12345, 9, 1, 1235},   {ARRED_v4_trunc, 1239999, 2, 2, 12300},
      {ARRED_v4_trunc, -1239999, 2, 2, -12300}, {ARRED_v4_trunc, 12399, 4, 0, 12399},
      {ARRED_v4_trunc, 12399, 6, 0, 12399},   {ARRED_v4_trunc, 123999, 4, 1, 12399},
      {ARRED_v4_trunc, 123456789, 0, 3, 120000}, {ARRED_v4_nbr, 123456789, 0, 99, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " k=" << c.k << " e=" << c.e);
    EXPECT_EQ(apply4(c.op, c.in, c.k, c.e), c.out);
  }
}

// The file is looked up once: placing it later changes nothing in this
// process.
TEST(Arred, FileLookedUpOncePerProcess) {
  // This rounding must come before the file is written: when the test runs alone, it is the call
  // that makes the lookup. It takes a division by at least 1000, since smaller divisors never ask
  // for the file.
  EXPECT_EQ(apply(ARRED_div1000_nbr, 12501), 13);
  yvtest::write_file("NBR_COM_ERRO.TXT", "");
  EXPECT_EQ(apply(ARRED_div1000_nbr, 12501), 13);
  // The FIXVAL4 rule shares the remembered answer: 122 is even, so the exact half stays at 12200,
  // where a file that had been seen would give 12300.
  EXPECT_EQ(apply4(ARRED_v4_nbr, 122500, 2, 1), 12200);
}

// There is nothing to compare: the test passes if the calls return without touching memory.
TEST(Arred, NullPointersDoNothing) {
  ARRED_div100_nbr(nullptr);
  ARRED_div10_5sobe(nullptr);
  ARRED_v4_nbr(nullptr, 2, 1);
}
