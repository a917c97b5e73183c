// Tests of the promotion stub.
#include <gtest/gtest.h>

#include "promostub.h"

namespace {

TEST(Promostub, NeverApplies) {
  int x = 7;
  EXPECT_EQ(PROMOSTUB_aplicou(nullptr, nullptr, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(PROMOSTUB_aplicou(&x, &x, -1, 1 << 30, &x, &x), 0);
  EXPECT_EQ(x, 7);
}

}  // namespace
