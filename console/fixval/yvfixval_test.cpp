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

TEST_F(FixvalEntry, IntegerByWindowDropsTheHighBytes) {
  BIN2 v = make<BIN2>(12);
  type("70000\n");
  EXPECT_EQ(_2pega(&v, 1, "N", 5, kEnterOnly), kEnter);
  EXPECT_EQ(value(v), 4464u);
  type("\n");
  EXPECT_EQ(_2pega(&v, 1, "N", 5, kEnterOnly), kEnter);
  EXPECT_EQ(value(v), 0u);  // nothing typed stores 0
  FIXVAL f;
  _VALOR_atr_long(&f, 250);
  type("17\n");
  EXPECT_EQ(Yintv(1, "I", &f, 4, kEnterOnly), 17);
}
