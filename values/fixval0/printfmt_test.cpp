// Formatted output with "%v" and its input counterpart scanfmt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixval.h"
#include "fixval_testing.hpp"

namespace {

using yvtest::fv;
using yvtest::units;

// A sink that collects characters and fails on a chosen one.
std::string g_out;
// One-based position of the character to refuse. With -1 nothing is refused, since the compared
// position is at least 1.
int g_fail_at = -1;
int collect(int c) {
  if (static_cast<int>(g_out.size()) + 1 == g_fail_at) return -1;
  g_out += static_cast<char>(c);
  return c;
}
int fails_low16(int) { return 0x7FFFFFFF; }  // low 16 bits all ones

// Turns a variadic call into the va_list form, so the tests reach FIXVAL_p_format with the
// collecting sink.
int through_sink(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = FIXVAL_p_format(collect, fmt, ap);
  va_end(ap);
  return r;
}

// A source over a string, as the source commands expect.
std::string g_in;
std::size_t g_pos = 0;
int source(int cmd) {
  // The position advances even at the end, so the step back that follows returns to the end and
  // not to the last character.
  if (cmd == 0) return g_pos < g_in.size() ? static_cast<unsigned char>(g_in[g_pos++]) : (g_pos++, -1);
  if (g_pos > 0) --g_pos;
  return g_pos < g_in.size() ? static_cast<unsigned char>(g_in[g_pos]) : -1;
}
// Rewinds the source for each scan; afterwards g_pos shows how much input was consumed.
int scan(const std::string& in, const char* fmt, void** args) {
  g_in = in;
  g_pos = 0;
  return scanfmt(source, fmt, args);
}

}  // namespace

TEST(Printf, Conversions) {
  char out[200];
  FIXVAL v = fv(123456), neg = fv(-5);
  struct Case { int n; std::string got, want; };
  // Initialisers in braces run left to right, so each result is copied from out into its string
  // before the next call overwrites the buffer.
  const Case cases[] = {
      {FIXVAL_sprintf(out, "%-6s|", "ab"), out, "ab    |"},
      {FIXVAL_sprintf(out, "%.2s", "abcd"), out, "ab"},
      {FIXVAL_sprintf(out, "%5v", &v), out, "^4,56"},
      {FIXVAL_sprintf(out, "%v|%12v|%-10v|", &v, &v, &neg), out, "1.234,56|    1.234,56|-0,05     |"},
      {FIXVAL_sprintf(out, "%lu", uint64_t{1} << 40), out, "1099511627776"},
      {FIXVAL_sprintf(out, "%x %X %o", 255, 0xabc, 8), out, "FF ABC 10"},
      {FIXVAL_sprintf(out, "%05d|%-5d|%d", -12, 7, INT32_MIN), out, "00-12|7    |-2147483648"},
      {FIXVAL_sprintf(out, "%ld", INT64_MIN), out, "-9223372036854775808"},
      {FIXVAL_sprintf(out, "%.2d", 12345), out, "12"},
      {FIXVAL_sprintf(out, "%*d|%-*d|%.*s", 4, 1, 3, 2, 1, "xyz"), out, "   1|2  |x"},
      {FIXVAL_sprintf(out, "%*d", -4, 9), out, "9"},
      {FIXVAL_sprintf(out, "a%%b%c%c", 'z', 0), out, "a%bz"},
      {FIXVAL_sprintf(out, "%hd %s", 3, static_cast<char*>(nullptr)), out, "3 "},
      {FIXVAL_sprintf(out, "%.s|%q", "abc"), out, "|q"},
      {FIXVAL_sprintf(out, "trailing %"), out, "trailing "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.got, c.want);
    // The returned count must equal the text's length, which also checks that "%c" with 0 adds
    // nothing to either.
    EXPECT_EQ(c.n, static_cast<int>(c.want.size()));
  }
}

TEST(Printf, SinkFailureStopsAtOnce) {
  g_out.clear();
  g_fail_at = 3;
  // The third character is refused, so the answer is -1 and not the count of the two already
  // delivered.
  EXPECT_EQ(through_sink("abcdef"), -1);
  EXPECT_EQ(g_out, "ab");
  g_out.clear();
  g_fail_at = -1;
  FIXVAL v = fv(-100);
  EXPECT_EQ(through_sink("[%v]", &v), 7);
  EXPECT_EQ(g_out, "[-1,00]");
  // The failing answer is a positive int, which shows that the low 16 bits decide and not the
  // sign.
  EXPECT_EQ(FIXVAL_format(fails_low16, "x", nullptr), -1);
  EXPECT_EQ(FIXVAL_format(nullptr, "x", nullptr), -1);
}

// The packed argument block: 4-byte integers, 8 with "l", 8-byte pointers.
TEST(Printf, PackedArguments) {
  FIXVAL v = fv(700);
  unsigned char block[64];
  std::size_t at = 0;
  // Appends the raw bytes of a value right after the previous one, the gapless layout that
  // FIXVAL_format reads.
  auto put = [&](const auto& x) {
    std::memcpy(block + at, &x, sizeof x);
    at += sizeof x;
  };
  // The first integer feeds the "*" width and the second is the number: 5 and -3 print as "   -3".
  put(int32_t{5});
  put(int32_t{-3});
  put(int64_t{1} << 33);
  const char* s = "hi";
  put(s);
  const FIXVAL* pv = &v;
  put(pv);
  put(int32_t{'k'});
  g_out.clear();
  g_fail_at = -1;
  EXPECT_EQ(FIXVAL_format(collect, "%*d %ld %s %v %c", block), 26);
  EXPECT_EQ(g_out, "   -3 8589934592 hi 7,00 k");
  g_out.clear();
  // Without a block the integer reads as 0 and both pointers as null, so only "0" appears between
  // the brackets.
  EXPECT_EQ(FIXVAL_format(collect, "[%d%s%v]", nullptr), 3);
  EXPECT_EQ(g_out, "[0]");
}

TEST(Scanfmt, Conversions) {
  int32_t n = 0;
  char s[200] = {};
  void* a1[] = {&n, s};
  EXPECT_EQ(scan("12 abc", "%d %s", a1), 2);
  EXPECT_EQ(n, 12);
  EXPECT_STREQ(s, "abc");

  // Exhausted input answers -1, while the unusable "x" in the next check answers 0.
  EXPECT_EQ(scan("", "%d", a1), -1);
  EXPECT_EQ(scan("x", "%d", a1), 0);
  EXPECT_EQ(g_pos, 0u);  // the character was given back

  int32_t x = 0;
  void* a2[] = {&x};
  EXPECT_EQ(scan("0x1A", "%x", a2), 1);
  EXPECT_EQ(x, 26);
  EXPECT_EQ(scan("  ff", "%x", a2), 1);
  EXPECT_EQ(x, 255);
  // Octal 17 is 15, and the sign is accepted in this base too.
  EXPECT_EQ(scan("-17", "%o", a2), 1);
  EXPECT_EQ(x, -15);

  FIXVAL v = fv(1);
  void* a3[] = {&v};
  EXPECT_EQ(scan("-12,50", "%v", a3), 1);
  // The comma is no part of a "%v" token, so only "-12" is converted: 1200 units at two decimals,
  // negative.
  EXPECT_EQ(units(v), -1200);
  EXPECT_EQ(g_in[g_pos], ',');
  EXPECT_EQ(scan(" 12.50", "%v", a3), 1);
  EXPECT_EQ(units(v), 1250);
  EXPECT_EQ(scan("abc", "%v", a3), 0);

  int64_t big = 0, d64 = 0;
  int32_t h = 0;
  char c = 0;
  void* a4[] = {&big, &d64, &h, &c};
  // Mixes destination sizes: 8 bytes for "%ld" and "%D", 4 for "%h" and 1 for "%c". The colon must
  // match literally and is not counted.
  EXPECT_EQ(scan("123456789012 -5:77Q", "%ld %D:%h%c", a4), 4);
  EXPECT_EQ(big, 123456789012);
  EXPECT_EQ(d64, -5);
  EXPECT_EQ(h, 77);
  EXPECT_EQ(c, 'Q');
}

TEST(Scanfmt, WidthsSuppressionAndMismatch) {
  int32_t a = 0, b = 0;
  void* args[] = {&a, &b};
  // The width splits one run of digits: two go to the first number and the rest to the second.
  EXPECT_EQ(scan("12345", "%2d%d", args), 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);
  // The suppressed 7 takes no pointer, so 8 lands in the first destination.
  EXPECT_EQ(scan("7 8 9", "%*d %d %d", args), 2);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 9);
  a = b = 0;
  // The literal ";" meets ",", which ends the scan after one item and leaves the comma unread.
  EXPECT_EQ(scan("1,2", "%d;%d", args), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(g_in[g_pos], ',');
  EXPECT_EQ(scan("50%", "%d%%", args), 1);
  char s[8] = {};
  void* sa[] = {s};
  // Leading blanks do not count against the width. The five characters and the terminator take 6
  // of the 8 bytes.
  EXPECT_EQ(scan("  a b cdef", "%5s", sa), 1);
  EXPECT_STREQ(s, "a b c");
  char c = 0;
  void* ca[] = {&c};
  EXPECT_EQ(scan("", "%c", ca), -1);
  EXPECT_EQ(scanfmt(nullptr, "%d", args), -1);
}

// The amount token is gathered in a 144-byte area: a larger width is held to
// 143 characters and reading goes on after them.
TEST(Scanfmt, AmountWidthBoundedByWorkArea) {
  // 201 characters in all. The first "%v" takes 143 zeros; the second takes the remaining 57 zeros
  // and the 5, which is 5.00 or 500 units.
  std::string digits(200, '0');
  digits += "5";
  FIXVAL v = fv(1), w = fv(1);
  void* args[] = {&v, &w};
  EXPECT_EQ(scan(digits, "%999v%v", args), 2);
  EXPECT_EQ(units(v), 0);
  EXPECT_EQ(units(w), 500);
  EXPECT_EQ(g_pos, digits.size());
}
