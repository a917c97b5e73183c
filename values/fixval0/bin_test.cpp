// Binary integers BIN1..BIN8: text forms, widening, arithmetic and 6-bit packing.
#include "bin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Stores the value lowest byte first by shifting, so the layout does not depend on the machine's
// own byte order: b8(1003), 0x3EB, gives EB 03 and six zeros.
BIN8 b8(uint64_t v) {
  BIN8 x;
  for (int i = 0; i < 8; ++i, v >>= 8) x.b[i] = static_cast<unsigned char>(v);
  return x;
}

// Undoes b8: starting at b[7], each shift moves the higher bytes up, and b[0] ends as the lowest.
uint64_t u8(const BIN8& x) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | x.b[i];
  return v;
}

constexpr uint64_t kMax = ~uint64_t{0};

}  // namespace

TEST(Bin, CompareFromTheMostSignificantByte) {
  // A comparison starting at b[0] would meet 00 against FF first and order this pair the wrong way
  // round.
  BIN3 a = {{0x00, 0x00, 0x01}};  // 65536
  BIN3 b = {{0xFF, 0xFF, 0x00}};  // 65535
  EXPECT_EQ(BIN3_compara(&a, &b), 1);
  EXPECT_EQ(BIN3_compara(&b, &a), -1);
  EXPECT_EQ(BIN3_compara(&a, &a), 0);
  BIN8 big = b8(uint64_t{1} << 32), less = b8((uint64_t{1} << 32) - 1);
  EXPECT_EQ(BIN8_compara(&big, &less), 1);
  EXPECT_EQ(_8compara(&less, &big), -1);
  // With its top bit set this value would be -1 if read as signed, and would then sort below 2^32.
  BIN8 top = b8(kMax);
  EXPECT_EQ(_8compara(&top, &big), 1);
}

TEST(Bin, ReadIntegerNarrowsToWidth) {
  BIN2 v2;
  EXPECT_EQ(_ato2(&v2, "70000"), 1);
  EXPECT_EQ(v2.b[0] | v2.b[1] << 8, 4464);  // 70000 modulo 65536
  // The bytes start nonzero, so the zeros checked below must have been written by the read that
  // found no digits.
  BIN4 v4 = {{9, 9, 9, 9}};
  EXPECT_EQ(_ato4(&v4, "abc"), 0);
  EXPECT_EQ(std::memcmp(v4.b, "\0\0\0\0", 4), 0);
  BIN1 v1;
  EXPECT_EQ(_ato1(&v1, "256"), 0);  // the stored byte is zero
  EXPECT_EQ(v1.b[0], 0);
  BIN8 v8;
  EXPECT_EQ(_ato8(&v8, "  007"), 1);
  EXPECT_EQ(u8(v8), 7u);
  EXPECT_EQ(_ato8(&v8, "18446744073709551616"), 0);  // 2^64 wraps to 0
  EXPECT_EQ(_ato8(&v8, "18446744073709551615x"), 1);
  EXPECT_EQ(u8(v8), kMax);
  EXPECT_EQ(_ato8(&v8, nullptr), 0);
}

TEST(Bin, ReadFixedPoint) {
  struct Case { const char* text; int32_t decimals; uint64_t value; };
  // Extra decimals are truncated (12.345 with 2 gives 1234) and lacking ones filled with zeros (12
  // gives 1200). A sign is not accepted and yields 0, a second point ends the number, and a
  // negative count acts as 0.
  const Case cases[] = {
      {"1.999", 2, 199},  {"-5", 2, 0},    {"+5", 0, 0},      {"12.345", 2, 1234},
      {"12", 2, 1200},    {".5", 2, 50},   {"12.9", 0, 12},   {"\t\n 3.1.2", 3, 3100},
      {"12.", 2, 1200},   {"7", -3, 7},    {"1 2", 0, 1},     {"", 4, 0},
      // 10^64 is a multiple of 2^64: a huge count of decimals wraps to 0.
      {"1", 1000000000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 123, so a call that left the destination untouched would fail.
    BIN8 v = b8(123);
    _ato8fixo(&v, c.text, c.decimals);
    EXPECT_EQ(u8(v), c.value);
  }
  BIN3 v3;
  _ato3fixo(&v3, "167772.17", 2);  // 16777217 keeps its low 3 bytes
  EXPECT_EQ(_3ulong(&v3), 1u);
}

TEST(Bin, WriteDecimalAndFixedPoint) {
  char t[40];
  BIN8 zero = b8(0), seven = b8(7), max = b8(kMax);
  EXPECT_STREQ(_8toa(t, &zero), "0");
  EXPECT_STREQ(_8toa(t, &max), "18446744073709551615");
  EXPECT_STREQ(_8toafixo(t, &seven, 3), "0.007");
  EXPECT_STREQ(_8toafixo_carac(t, &seven, 1, '#'), "0#7");
  BIN4 v4 = {{0x40, 0xE2, 0x01, 0x00}};  // 123456
  // The V form writes a comma where _4toafixo and its siblings write a point.
  EXPECT_STREQ(_4toafixV(t, &v4, 2), "1234,56");
  EXPECT_STREQ(_4toafixo(t, &v4, 0), "123456");
  BIN2 hundred = {{100, 0}};
  EXPECT_STREQ(_2toafixo(t, &hundred, 2), "1.00");
  BIN1 five = {{5}};
  EXPECT_STREQ(_1toafixo(t, &five, 2), "0.05");
  EXPECT_STREQ(_1toa(t, &five), "5");
  // The work area holds 28 decimals: a larger count is capped, not overrun.
  EXPECT_EQ(std::string(_8toafixo(t, &seven, 40)), "0." + std::string(27, '0') + "7");
}

TEST(Bin, FixedWidthDigits) {
  char t[40];
  BIN8 v = b8(42);
  // The width is exact: a shorter number gets zeros in front, a longer one keeps only its last
  // digits, as 1234567 in 3 gives 567.
  _8btoa(&v, t, 6);
  EXPECT_STREQ(t, "000042");
  v = b8(1234567);
  _8btoa(&v, t, 3);
  EXPECT_STREQ(t, "567");
  v = b8(5);
  _8btoa(&v, t, 22);
  EXPECT_STREQ(t, "0000000000000000000005");
  _8btoa(&v, t, 0);
  EXPECT_STREQ(t, "");
  v = b8(kMax);
  _8btoa(&v, t, 20);
  EXPECT_STREQ(t, "18446744073709551615");
}

TEST(Bin, WidenAndNarrow) {
  BIN5 v5 = {{1, 2, 3, 4, 5}};
  // Every byte starts as FF, so the check also proves that widening clears the three bytes above
  // the source.
  BIN8 w = b8(kMax);
  _5to8(&w, &v5);
  EXPECT_EQ(u8(w), 0x0504030201u);
  BIN3 n3;
  w = b8(0x1122334455667788u);
  BIN8_8to3(&n3, &w);
  EXPECT_EQ(_3ulong(&n3), 0x667788u);
  BIN7 n7;
  BIN8_8to7(&n7, &w);
  // w still holds 0x11 in its top byte from the value above; widening must replace it with zero.
  _7to8(&w, &n7);
  EXPECT_EQ(u8(w), 0x0022334455667788u);
}

TEST(Bin, ArithmeticWraps) {
  BIN8 one = b8(1), two = b8(2), max = b8(kMax), r;
  _8subtrai(&r, &one, &two);
  EXPECT_EQ(u8(r), kMax);
  _8soma(&r, &max, &one);
  EXPECT_EQ(u8(r), 0u);
  // The destination may be an operand.
  BIN8 a = b8(40);
  _8soma(&a, &a, &two);
  EXPECT_EQ(u8(a), 42u);
  _8byte_mul_byte(&a, &a, 10);
  EXPECT_EQ(u8(a), 420u);
  _8byte_mul_byte(&r, &a, 0x10A);  // only the low byte, 10, counts
  EXPECT_EQ(u8(r), 4200u);
  _8byte_som_byte(&r, &max, 2);
  EXPECT_EQ(u8(r), 1u);
  // Only the low byte, 255, is added: 1 + 255 = 256, which also carries into the second byte.
  _8byte_som_byte(&r, &one, 0x1FF);
  EXPECT_EQ(u8(r), 256u);
}

TEST(Bin, DivideByByte) {
  BIN8 v = b8(1003), q;
  // The quotient goes to the destination and the remainder is returned: 1003 = 100 * 10 + 3.
  EXPECT_EQ(_8byte_div_byte(&q, &v, 10), 3);
  EXPECT_EQ(u8(q), 100u);
  BIN8 max = b8(kMax);
  // The largest byte divisor divides 2^64 - 1 exactly; taken as a signed char it would be -1.
  EXPECT_EQ(_8byte_div_byte(&q, &max, 255), 0);
  EXPECT_EQ(u8(q), kMax / 255);
  EXPECT_EQ(_8byte_div_byte(&v, &v, 7), 2);  // in place: 1003 = 143 * 7 + 2
  EXPECT_EQ(u8(v), 143u);
  // A zero divisor (also 256, whose low byte is 0) gives 0 and no trap.
  for (int k : {0, 256}) {
    SCOPED_TRACE(k);
    // A nonzero start shows that the zero quotient is really stored.
    q = b8(99);
    EXPECT_EQ(_8byte_div_byte(&q, &max, k), 0);
    EXPECT_EQ(u8(q), 0u);
  }
}

TEST(Bin, PackSixBitText) {
  unsigned char p[8];
  std::memset(p, 0xEE, sizeof p);
  // Each character becomes its upper-case code minus 32, in 6 bits, high bits first: A = 100001, B
  // = 100010, 1 = 010001. Joined and completed with zeros they read 10000110 00100100 01000000, or
  // 86 24 40.
  EXPECT_EQ(Yalfapack(p, "ab1", 3), 3u);
  EXPECT_EQ(p[0], 0x86);
  EXPECT_EQ(p[1], 0x24);
  EXPECT_EQ(p[2], 0x40);
  EXPECT_EQ(p[3], 0xEE);  // nothing past (6n + 7) / 8 bytes
  char t[80];
  EXPECT_EQ(Yalfaunpack(t, p, 3), 3u);
  EXPECT_STREQ(t, "AB1");

  std::memset(p, 0xEE, sizeof p);
  // The text ends before the count, so the other three places are packed as blanks, whose code is
  // 0.
  EXPECT_EQ(Yalfapack(p, "A", 4), 3u);
  EXPECT_EQ(std::memcmp(p, "\x84\x00\x00\xEE", 4), 0);
  Yalfaunpack(t, p, 4);
  EXPECT_STREQ(t, "A   ");
}

// The bits that complete the last byte are the leading bits of the next
// character, so packing a prefix of a text gives the prefix of its packing.
TEST(Bin, PackFillsLastByteFromNextCharacter) {
  unsigned char p[4];
  EXPECT_EQ(Yalfapack(p, "AB_", 1), 1u);  // "A" = 100001, then 10 of "B"
  EXPECT_EQ(p[0], 0x86);
  EXPECT_EQ(Yalfapack(p, "A", 1), 1u);  // the text ended: zeros
  EXPECT_EQ(p[0], 0x84);
}

TEST(Bin, PackAlphabetMapping) {
  struct Case { char in; char out; };
  // Lower case folds by subtracting 32, which also takes the backquote (96) to @ (64). From the
  // brace on, and for control or non-ASCII characters, the result is a blank.
  const Case cases[] = {{' ', ' '}, {'_', '_'}, {'z', 'Z'}, {'`', '@'}, {'{', ' '},
                        {'~', ' '}, {'\x7F', ' '}, {'\t', ' '}, {'\xE9', ' '}, {'9', '9'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
    const char in[2] = {c.in, '\0'};
    unsigned char p[2];
    Yalfapack(p, in, 1);
    char t[2];
    Yalfaunpack(t, p, 1);
    EXPECT_EQ(t[0], c.out);
  }
  // Round trip over the whole alphabet, 64 characters in 48 bytes.
  std::string all;
  // Characters 32 to 95 take the codes 0 to 63, so every 6-bit pattern is packed once.
  for (int c = 32; c < 96; ++c) all += static_cast<char>(c);
  unsigned char p[48];
  EXPECT_EQ(Yalfapack(p, all.c_str(), 64), 48u);
  char t[65];
  Yalfaunpack(t, p, 64);
  EXPECT_EQ(all, t);
}

TEST(Bin, DescompIsCappedAt60) {
  std::string text(100, 'Q');
  // 100 characters need (600 + 7) / 8 = 75 bytes, so the packing itself is not capped; only the
  // unpacking stops at 60.
  unsigned char p[80];
  Yalfapack(p, text.c_str(), 100);
  EXPECT_EQ(std::string(Ydescomp(p, 100)), std::string(60, 'Q'));
  EXPECT_EQ(std::string(Ydescomp(p, 5)), "QQQQQ");
  EXPECT_STREQ(Ydescomp(p, 0), "");
  EXPECT_STREQ(Ydescomp(p, -7), "");
}
