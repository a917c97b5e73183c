// 64-bit integers to decimal text and back, at the ends of the range.
#include "int64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

// Checks y64toa and atoy64 against fixed texts up to both ends of the range, then y64toa against
// std::to_string on values from a fixed seed, so a failure repeats. The other tests cover partial,
// empty and null input.
TEST(Int64, WritesDecimal) {
  struct Case { int64_t v; const char* text; };
  const Case cases[] = {{0, "0"},
                        {-1, "-1"},
                        {7, "7"},
                        {10, "10"},
                        {1000000000000000000, "1000000000000000000"},
                        {INT64_MAX, "9223372036854775807"},
                        {INT64_MIN, "-9223372036854775808"},
                        {INT64_MIN + 1, "-9223372036854775807"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char t[22];
    EXPECT_STREQ(y64toa(c.v, t), c.text);
    EXPECT_EQ(atoy64(c.text), c.v);
  }
  std::mt19937_64 rng(64);
  for (int i = 0; i < 1000; ++i) {
    // The right shift by 0 to 62 bits keeps the sign and spreads the values over short and long
    // digit counts.
    int64_t v = static_cast<int64_t>(rng()) >> (rng() % 63);
    char t[22];
    EXPECT_EQ(std::string(y64toa(v, t)), std::to_string(v));
  }
}

TEST(Int64, ReadsLikeAtoll) {
  EXPECT_EQ(atoy64(" -42x"), -42);
  EXPECT_EQ(atoy64("+17"), 17);
  EXPECT_EQ(atoy64("\t\n 5"), 5);
  EXPECT_EQ(atoy64("abc"), 0);
  EXPECT_EQ(atoy64(""), 0);
  EXPECT_EQ(atoy64(nullptr), 0);
}

TEST(Int64, NullDestinationIsLeftAlone) { EXPECT_EQ(y64toa(42, nullptr), nullptr); }
