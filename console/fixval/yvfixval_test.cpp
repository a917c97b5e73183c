#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "forms_teste.hpp"
#include "yvfixval.h"

using namespace formstest;

namespace {

struct FixvalEntry : ::testing::Test {
  void SetUp() override {
    start();
    pree_janela = 1;
  }
};

template <typename B>
uint64_t value(const B& b) {
  uint64_t v = 0;
  std::memcpy(&v, b.b, sizeof b.b);
  return v;
}

template <typename B>
B make(uint64_t v) {
  B b;
  std::memcpy(b.b, &v, sizeof b.b);
  return b;
}

}  // namespace

TEST_F(FixvalEntry, TooWideForTheWidthAsksAgain) {
  BIN2 v = make<BIN2>(7);
  type("70000\n65535\n");
  pree_2byte("Q", 5, &v, kEnterOnly);
  EXPECT_EQ(value(v), 65535u);
  EXPECT_TRUE(keys.empty());
  // The second attempt showed the value as it was before.
  EXPECT_NE(std::find(frames.begin(), frames.end(), std::string("   Q" + std::string(11, ' ') + "7")), frames.end());
}

TEST_F(FixvalEntry, ImpliedDecimals) {
  struct Case { const char* typed; uint64_t stored; };
  const Case cases[] = {{"12.5\n", 1250}, {"12\n", 1200}, {"\n", 4321}, {"-\n", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    BIN4 v = make<BIN4>(4321);
    type(c.typed);
    pree_4bfixo("P", 7, 2, &v, kEnterOnly);
    EXPECT_EQ(value(v), c.stored);
  }
  BIN4 v = make<BIN4>(4321);
  type("\n");
  pree_4bfixo("P", 7, 2, &v, kEnterOnly);
  EXPECT_EQ(shown(3, 13), "P       43.21");
  BIN8 big = make<BIN8>(5);
  type("99.99\n");
  pree_8bfixo_c("P", "shown", 7, 2, &big, kEnterOnly);
  EXPECT_EQ(value(big), 9999u);
}

TEST_F(FixvalEntry, ZeroFirstAndMasked) {
  BIN1 b = make<BIN1>(9);
  type("\n");
  pree_z_1byte("Z", 3, &b, kEnterOnly);
  EXPECT_EQ(value(b), 0u);
  BIN3 m = make<BIN3>(77);
  frames.clear();
  type("123\n");
  pree_3byte_sg("S", 5, &m, kEnterOnly);
  EXPECT_EQ(value(m), 123u);
  EXPECT_EQ(shown(3, 13), "S         ***");
  EXPECT_EQ(frames.front(), std::string("   S            "));  // nothing shown before typing
}

TEST_F(FixvalEntry, MoneyEntryStoresWhatWasTyped) {
  FIXVAL v;
  _VALOR_atr_long(&v, 999);
  type("\n");
  EXPECT_EQ(_VALOR_pega(&v, 1, "R", 5, 2, kEnterOnly), kEnter);
  EXPECT_EQ(_VALOR_se_zero(&v), 0);
  type("1234.5\n");
  EXPECT_EQ(_VALOR_pega(&v, 1, "R", 5, 2, kEnterOnly), kEnter);
  EXPECT_EQ(shown(3, 13), "R     1.234,5");
  FIXVAL want;
  _VALOR_atr_long(&want, 123450);
  EXPECT_EQ(_VALOR_comp(&v, &want), 0);
  frames.clear();
  type("\n");
  _VALOR_pega_v(&v, 1, "R", &want, 5, 2, kEnterOnly);
  EXPECT_EQ(frames.front(), std::string("   R    1.234,50"));
  Ymsgv(2, "T", &want);
  EXPECT_EQ(shown(3, 13), "T    1.234,50");
}

TEST_F(FixvalEntry, IntegerByWindowAsksAgainWhenTooWide) {
  BIN2 v = make<BIN2>(12);
  type("70000\n65535\n");
  EXPECT_EQ(_2pega(&v, 1, "N", 5, kEnterOnly), kEnter);
  EXPECT_EQ(value(v), 65535u);
  EXPECT_TRUE(keys.empty());
  type("\n");
  EXPECT_EQ(_2pega(&v, 1, "N", 5, kEnterOnly), kEnter);
  EXPECT_EQ(value(v), 0u);  // nothing typed stores 0
  FIXVAL f;
  _VALOR_atr_long(&f, 250);
  type("17\n");
  EXPECT_EQ(Yintv(1, "I", &f, 4, kEnterOnly), 17);
  // Past a long it is asked again, not saturated into LONG_MAX.
  type("9223372036854775808\n42\n");
  EXPECT_EQ(Yintv(1, "I", &f, 20, kEnterOnly), 42);
  type("-9223372036854775809\n-5\n");
  EXPECT_EQ(Yintvsl(1, &f, 20, kEnterOnly), -5);
  EXPECT_TRUE(keys.empty());
}

// Each entry at its type's limit stores the value exactly; one key beyond
// it is asked again and only the next, fitting value is stored.
TEST_F(FixvalEntry, ValuesAtAndBeyondTheirTypesLimit) {
  struct Case {
    int width;
    const char* at;
    uint64_t at_value;
    const char* beyond;
  };
  const Case cases[] = {
      {1, "255", 255u, "256"},
      {2, "65535", 65535u, "65536"},
      {3, "16777215", 16777215u, "16777216"},
      {4, "4294967295", 4294967295u, "4294967296"},
      {5, "1099511627775", 1099511627775u, "1099511627776"},
      {6, "281474976710655", 281474976710655u, "281474976710656"},
      {7, "72057594037927935", 72057594037927935u, "72057594037927936"},
      {8, "18446744073709551615", 18446744073709551615u, "18446744073709551616"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    BIN8 w = make<BIN8>(0);
    type(std::string(c.at) + "\n" + c.beyond + "\n1\n");
    pega_numerao("N", &w, 20, 0, kEnterOnly, c.width);
    EXPECT_EQ(value(w), c.at_value);
    pega_numerao("N", &w, 20, 0, kEnterOnly, c.width);
    EXPECT_EQ(value(w), 1u);
    EXPECT_TRUE(keys.empty());
  }
  // The window entries, which store what was typed, check the same.
  BIN1 b = make<BIN1>(0);
  type("255\n256\n1\n");
  EXPECT_EQ(_1pega(&b, 1, "N", 3, kEnterOnly), kEnter);
  EXPECT_EQ(value(b), 255u);
  EXPECT_EQ(_1pega(&b, 1, "N", 3, kEnterOnly), kEnter);
  EXPECT_EQ(value(b), 1u);
  BIN8 e = make<BIN8>(0);
  type("18446744073709551615\n99999999999999999999\n1\n");
  EXPECT_EQ(_8pega(&e, 1, "N", 20, kEnterOnly), kEnter);
  EXPECT_EQ(value(e), 18446744073709551615u);
  EXPECT_EQ(_8pega(&e, 1, "N", 20, kEnterOnly), kEnter);
  EXPECT_EQ(value(e), 1u);
  // 20 nines through pree_8byte: the 8-byte "does not fit" test sees them.
  BIN8 big = make<BIN8>(3);
  type("99999999999999999999\n7\n");
  pree_8byte("P", 20, &big, kEnterOnly);
  EXPECT_EQ(value(big), 7u);
  EXPECT_TRUE(keys.empty());
}

// A money value holds 2^47 - 1 units either way: at 2 decimals
// 1 407 374 883 553,27; one more below, whose magnitude the reader wraps
// to 0, is asked again too.
TEST_F(FixvalEntry, MoneyAtAndBeyondItsRange) {
  struct Case {
    const char* typed;
    bool taken;  // else asked again
    int64_t units;
  };
  const Case cases[] = {
      {"1407374883553.27\n", true, 140737488355327},
      {"1407374883553.28\n", false, 0},
      {"9999999999999\n", false, 0},
      {"-1407374883553.27\n", true, -140737488355327},
      {"-1407374883553.28\n", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FIXVAL v;
    _VALOR_atr_long(&v, 5);
    type(c.typed);
    type("2\n");
    EXPECT_EQ(_VALOR_pega(&v, 1, "R", 13, 2, kEnterOnly), kEnter);
    int64_t got = 0;
    FIXVALi_conv_para_operando(&got, &v);
    if (c.taken) {
      EXPECT_EQ(got, c.units);
      keys.clear();
    } else {
      EXPECT_EQ(got, 200);
      EXPECT_TRUE(keys.empty());
    }
  }
}

// With no key left (0xFF ends any entry) an amount asked again ends the
// entry empty: nothing is stored wrapped, and the loop does not spin.
TEST_F(FixvalEntry, AmountBeyondRangeThenNoKeys) {
  FIXVAL v;
  _VALOR_atr_long(&v, 5);
  type("9999999999999\n");
  _VALOR_pega(&v, 1, "R", 13, 2, kEnterOnly);
  int64_t got = -1;
  FIXVALi_conv_para_operando(&got, &v);
  EXPECT_EQ(got, 0);
  BIN8 big;
  std::memset(big.b, 0, sizeof big.b);
  big.b[0] = 3;
  type("99999999999999999999\n");
  pree_8byte("P", 20, &big, kEnterOnly);
  EXPECT_EQ(value(big), 3u);
}
