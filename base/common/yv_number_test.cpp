// The checked readers and field writers: each value is its own or refused,
// at and just past every limit.
#include "yv_number.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Each text goes through both instantiations of number_as: int32_t takes the signed_value route,
// uint32_t the decimal_value route. The same text can therefore be a value for one and refused by
// the other, as "-2147483648" and "+7" are.
TEST(Number, IntegersReadWholeOrNotAtAll) {
  struct Case {
    const char* text;
    std::optional<int64_t> as_int;
    std::optional<uint64_t> as_unsigned;
  };
  // Rows sit on both sides of each 32-bit limit. "4294967297" is 2^32 + 1, which a 32-bit cast
  // would turn into 1. "-" is refused because nothing is left once its sign is removed, and "0x10"
  // because x is no decimal digit.
  const Case cases[] = {
      {"0", 0, 0},
      {" 42\n", 42, 42},
      {"-2147483648", INT32_MIN, std::nullopt},
      {"2147483647", INT32_MAX, 2147483647u},
      {"2147483648", std::nullopt, 2147483648u},
      {"-2147483649", std::nullopt, std::nullopt},
      {"4294967295", std::nullopt, 4294967295u},
      {"4294967296", std::nullopt, std::nullopt},
      {"4294967297", std::nullopt, std::nullopt},
      {"99999999999", std::nullopt, std::nullopt},
      {"+7", 7, std::nullopt},
      {"007", 7, 7},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"12a", std::nullopt, std::nullopt},
      {"1 2", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto i = yv::number_as<int32_t>(c.text);
    // Must be an ASSERT: if only the reader had a value, the comparison below would dereference an
    // empty expected optional.
    ASSERT_EQ(i.has_value(), c.as_int.has_value());
    if (i) {
      EXPECT_EQ(*i, *c.as_int);
    }
    const auto u = yv::number_as<uint32_t>(c.text);
    ASSERT_EQ(u.has_value(), c.as_unsigned.has_value());
    if (u) {
      EXPECT_EQ(*u, *c.as_unsigned);
    }
  }
  // The const char* overload answers a null before any string_view is built from it, since
  // measuring a null text is undefined.
  EXPECT_FALSE(yv::number_as<int>(static_cast<const char*>(nullptr)));
  // The magnitude here is 2^63, one more than INT64_MAX, so the sign has to widen the limit; the
  // same digits without it are refused two lines down.
  EXPECT_EQ(yv::number_as<int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(yv::number_as<int64_t>("9223372036854775807"), INT64_MAX);
  EXPECT_FALSE(yv::number_as<int64_t>("9223372036854775808"));
  EXPECT_FALSE(yv::number_as<int64_t>("-9223372036854775809"));
  EXPECT_EQ(yv::number_as<uint64_t>("18446744073709551615"), UINT64_MAX);
  // The overflow check runs before the multiplication: at the last digit v is 1844674407370955161,
  // above (max - 6) / 10 = 1844674407370955160. With a final 5 the quotient equals v and the text
  // passes.
  EXPECT_FALSE(yv::number_as<uint64_t>("18446744073709551616"));
  EXPECT_EQ(yv::signed_value("-5", -5, 5), -5);
  EXPECT_FALSE(yv::signed_value("-6", -5, 5));
  // A minimum of 0 or more refuses the minus sign itself, before any digit is read.
  EXPECT_FALSE(yv::signed_value("-1", 0, 5));
  EXPECT_EQ(yv::hex_value("3F8", 0xFFFF), 0x3F8u);
  EXPECT_FALSE(yv::hex_value("10000", 0xFFFF));
  // G would be digit 16, which is not below the base.
  EXPECT_FALSE(yv::hex_value("3G8"));
}

TEST(Number, ALeadingNumberStopsAtItsEnd) {
  const auto p = yv::leading_decimal("12:30", 23);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->value, 12u);
  // The count is also the index of the colon, where a caller goes on reading.
  EXPECT_EQ(p->used, 2u);
  EXPECT_FALSE(yv::leading_decimal(":30"));
  EXPECT_FALSE(yv::leading_decimal("24:00", 23));
  // Digits past the maximum refuse the whole number; the reader doesn't settle for a shorter run
  // that would fit.
  EXPECT_FALSE(yv::leading_decimal("99999999999999999999x"));
}

TEST(Number, DecimalsScaleExactlyOrAreRefused) {
  struct Case {
    const char* text;
    int decimals;
    std::optional<int64_t> value;
  };
  // Whole and fraction digits are joined into one integer: "-0,01" becomes "-001", so the sign
  // survives a zero whole part. Surplus decimals are refused even when they are zeros, as in "7,0"
  // with 0 decimals. The last two rows join to INT64_MAX and to one past it.
  const Case cases[] = {
      {"12,5", 2, 1250},  {"12.50", 2, 1250}, {"12", 2, 1200},  {"-0,01", 2, -1},
      {",5", 2, 50},      {"5,", 2, 500},     {"1,234", 2, std::nullopt},
      {",", 2, std::nullopt}, {"", 2, std::nullopt}, {"1,2,3", 2, std::nullopt},
      {"1a,00", 2, std::nullopt}, {"1,0a", 2, std::nullopt}, {"7", 0, 7}, {"7,0", 0, std::nullopt},
      {"92233720368547758,07", 2, INT64_MAX}, {"92233720368547758,08", 2, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(yv::decimal_fixed(c.text, c.decimals), c.value);
  }
  // The bounds apply to the scaled integer: 1000,00 is 100000, one past 99999.
  EXPECT_FALSE(yv::decimal_fixed("1000,00", 2, 0, 99999));
}

// As strtol reads, but a value past the range is refused instead of
// saturated (and then wrapped by a cast).
TEST(Number, ALeadingSignedNumberReadsAsStrtolWithinItsRange) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // With no digit after the optional sign the answer is 0, so "-" reads like "abc", unlike in
  // number_as, which refuses both.
  const Case cases[] = {{" -42x", -42},        {"+7", 7},
                        {"12x", 12},           {"abc", 0},
                        {"", 0},               {"-", 0},
                        {"2147483647", 2147483647}, {"2147483648", std::nullopt},
                        {"-2147483648", -2147483647 - 1}, {"-2147483649", std::nullopt},
                        {"4294967297", std::nullopt},     {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(yv::leading_signed(c.text, INT32_MIN, INT32_MAX), c.value);
  }
  EXPECT_EQ(yv::leading_signed("9223372036854775807"), INT64_MAX);
  EXPECT_FALSE(yv::leading_signed("9223372036854775808"));
  EXPECT_FALSE(yv::leading_signed("abc", 1, 9));  // 0 is outside the range
}

TEST(Number, AFloatingTextReadsWholeOrNotAtAll) {
  EXPECT_EQ(yv::double_value("1.5"), 1.5);
  EXPECT_EQ(yv::double_value(" -2e3 "), -2000.0);
  // from_chars accepts no leading plus, so double_value strips it first.
  EXPECT_EQ(yv::double_value("+.5"), 0.5);
  EXPECT_EQ(yv::double_value("7"), 7.0);
  // A written infinity is a value, whereas "1e999" below is refused because it overflows double.
  EXPECT_TRUE(yv::double_value("inf") && *yv::double_value("inf") > 1e308);
  // "+-1" needs its own check: once the plus is stripped, the rest would read as -1. "1,5" and
  // "0x10" fail because parsing stops before the end of the text.
  for (const char* t : {"", " ", "1.5x", "1,5", "abc", "1e999", "-1e999", "++1", "+-1", "0x10", "1 2"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(yv::double_value(t));
  }
}

// As _ato8fixo and _VALOR_atov read: surplus decimals cut, missing ones
// zeros, a sign only where signed; the largest magnitude one more when
// negative.
TEST(Number, AWrappingReaderTakesTheTextWithinItsMax) {
  EXPECT_TRUE(yv::reader_fits("655.35", 2, false, 65535));
  EXPECT_FALSE(yv::reader_fits("655.36", 2, false, 65535));
  EXPECT_TRUE(yv::reader_fits("655.359", 2, false, 65535));  // cut, not rounded
  // The missing decimals count as zeros, so 656 is weighed as 65600 against 65535.
  EXPECT_FALSE(yv::reader_fits("656", 2, false, 65535));
  EXPECT_TRUE(yv::reader_fits("-5", 2, false, 1));  // a sign reads as 0
  EXPECT_TRUE(yv::reader_fits("-128", 0, true, 127));
  EXPECT_FALSE(yv::reader_fits("-129", 0, true, 127));
  // The sum is held in 128 bits and compared after each digit, so it passes the limit long before
  // it could wrap.
  EXPECT_FALSE(yv::reader_fits("99999999999999999999999", 0, false, ~uint64_t{0}));
  EXPECT_TRUE(yv::reader_fits("12x", 0, false, 12));
  // A null fits even a maximum of 0, as it is answered before any character is read.
  EXPECT_TRUE(yv::reader_fits(nullptr, 2, true, 0));
}

TEST(Number, AFieldHoldsItsValueOrIsRefused) {
  EXPECT_EQ(yv::zero_padded(0, 1), "0");
  EXPECT_EQ(yv::zero_padded(42, 6), "000042");
  EXPECT_EQ(yv::zero_padded(999999, 6), "999999");
  EXPECT_FALSE(yv::zero_padded(1000000, 6));
  // Even zero takes one digit, so a width of 0 holds no value.
  EXPECT_FALSE(yv::zero_padded(1, 0));
  EXPECT_EQ(yv::zero_padded(UINT64_MAX, 20), "18446744073709551615");
  EXPECT_FALSE(yv::zero_padded(UINT64_MAX, 19));
  EXPECT_EQ(yv::digits_field("0012", 6), "000012");
  EXPECT_EQ(yv::digits_field("12345678901234", 14), "12345678901234");
  EXPECT_FALSE(yv::digits_field("123456789012345", 14));
  // An empty text is refused; otherwise the fill would turn it into fourteen zeros.
  EXPECT_FALSE(yv::digits_field("", 14));
  EXPECT_FALSE(yv::digits_field("12a45", 14));
  EXPECT_EQ(yv::digits_field("7", 3, ' '), "  7");
}

TEST(Number, DigitsOnlyWithTheCommasAllowed) {
  struct Case {
    const char* text;
    int commas;
    bool digits;
  };
  // The comma count is a ceiling, and a comma needs no digit before it (",5"). A lone comma still
  // fails for want of a digit, and "1,2,3" fails at its second comma.
  const Case cases[] = {
      {"0237", 0, true},     {"", 0, false},     {",", 1, false},   {"12a", 0, false},  {" 12", 0, false},
      {"+12", 0, false},     {"1234,56", 0, false}, {"1234,56", 1, true}, {"1,2,3", 1, false}, {",5", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(yv::digits_only(c.text, c.commas), c.digits);
  }
}

}  // namespace
