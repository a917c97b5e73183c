// Rounding rules with "NBR_COM_ERRO.TXT" in the working directory. A program
// of its own: the file is looked up once per process, so every test here
// places it before its first rounding.
#include <gtest/gtest.h>

#include <cstdio>

#include "arred.h"
#include "fixval_testing.hpp"
#include "yvtest.hpp"

namespace {

class NbrWithError : public testing::Test {
 protected:
  void SetUp() override { yvtest::write_file("NBR_COM_ERRO.TXT", "1"); }
};

int64_t div1000(int64_t u) {
  FIXVAL v = yvtest::fv(u);
  ARRED_div1000_nbr(&v);
  return yvtest::units(v);
}

}  // namespace

TEST_F(NbrWithError, OnlyTwoDiscardedDigitsCount) {
  struct Case { void (*op)(FIXVAL*); int64_t in, out; };
  const Case cases[] = {
      {ARRED_div1000_nbr, 12501, 12},     {ARRED_div1000_nbr, 12599, 13},    {ARRED_div1000_nbr, 13501, 14},
      {ARRED_div1000_nbr, 12500, 12},     {ARRED_div10000_nbr, 125099, 12},  {ARRED_div10000_nbr, 125100, 13},
      {ARRED_div100000_nbr, 1250999, 12}, {ARRED_div100_nbr, 5250, 52},      {ARRED_div10_nbr, 125, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    FIXVAL v = yvtest::fv(c.in);
    c.op(&v);
    EXPECT_EQ(yvtest::units(v), c.out);
  }
}

TEST_F(NbrWithError, ExactHalfOfFourDecimalValueRoundsUp) {
  FIXVAL4 v = yvtest::fv<FIXVAL4>(122500);
  ARRED_v4_nbr(&v, 2, 1);
  EXPECT_EQ(yvtest::units(v), 12300);
  v = yvtest::fv<FIXVAL4>(122499);
  ARRED_v4_nbr(&v, 2, 1);
  EXPECT_EQ(yvtest::units(v), 12200);
}

// Removing the file later changes nothing in this process.
TEST_F(NbrWithError, RememberedAfterRemoval) {
  EXPECT_EQ(div1000(12501), 12);
  std::remove("NBR_COM_ERRO.TXT");
  EXPECT_EQ(div1000(12501), 12);
}
