// Fixed-width lines: field forms, widths, short buffers and short lines,
// relocation, and round trips over every field type.
#include "fixedline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "apptypes0.h"
#include "fixval0.h"
#include "fixval4.h"

namespace {

std::string write(const YSDF_CAMPO* t, int size = 256) {
  char buf[1200];
  EXPECT_EQ(sdffar_escreve(buf, t, size), YSDF_OK);
  return buf;
}

YSDF_CAMPO row(int type, int width, void* f) { return YSDF_CAMPO{uint8_t(type), uint8_t(width), f}; }

}  // namespace

// Integers are '0'-filled to w digits; signed ones lead with '-'.
TEST(Fixedline, IntegerForms) {
  struct Case { int type; int width; int64_t value; const char* text; int64_t back; };
  const Case cases[] = {
      {7, 6, 999999, "999999", 999999}, {7, 6, 42, "000042", 42}, {2, 3, -5, "-05", -5},
      {4, 5, -1234, "-1234", -1234},     {6, 3, 7, "007", 7},       {3, 3, 255, "255", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t v = c.value;  // little-endian: the low bytes serve every width
    YSDF_CAMPO t[] = {row(c.type, c.width, &v), row(0, 0, nullptr)};
    EXPECT_EQ(write(t), c.text);
    int64_t r = 0;
    t[0].campo = &r;
    EXPECT_EQ(sdffar_le(c.text, t), YSDF_OK);
    int bytes = c.type <= 3 ? 1 : c.type <= 5 ? 2 : 4;
    int64_t got = bytes == 1 ? int64_t(int8_t(r)) : bytes == 2 ? int64_t(int16_t(r)) : int64_t(int32_t(r));
    if (c.type % 2 == 1) got = int64_t(uint64_t(r) & ((1ULL << (8 * bytes)) - 1));
    EXPECT_EQ(got, c.back);
  }
}

// Blanks read as zero digits, wherever they stand.
TEST(Fixedline, BlanksReadAsZeros) {
  uint32_t v = 0;
  YSDF_CAMPO t[] = {row(7, 4, &v), row(0, 0, nullptr)};
  sdffar_le("12  ", t);
  EXPECT_EQ(v, 1200u);
  sdffar_le("  12", t);
  EXPECT_EQ(v, 12u);
}

// Texts are filled with blanks and read back with them; fillers and
// constants take their characters and are skipped on reading.
TEST(Fixedline, TextsFillersAndConstants) {
  char text[6] = "AB";
  char cst[] = "K";
  YSDF_CAMPO t[] = {row(10, 5, text), row(25, 3, nullptr), row(24, 2, nullptr),
                    row(11, 0, cst),  row(26, 3, cst),     row(0, 0, nullptr)};
  EXPECT_EQ(write(t), "AB      00KKKK");
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(sdffar_le("CD  E...........", t), YSDF_OK);
  EXPECT_EQ(std::string(text), "CD  E");
}

// The end row's width decides CR LF.
TEST(Fixedline, EndRowWidth) {
  uint8_t v = 9;
  YSDF_CAMPO with[] = {row(3, 1, &v), row(0, 1, nullptr)};
  YSDF_CAMPO without[] = {row(3, 1, &v), row(0, 0, nullptr)};
  EXPECT_EQ(write(with), "9\r\n");
  EXPECT_EQ(write(without), "9");
}

// A buffer of 10 holds 6 field characters: room stays for CR, LF and NUL.
TEST(Fixedline, ShortBuffer) {
  char six[8] = "ABCDEF", seven[8] = "ABCDEFG";
  YSDF_CAMPO t6[] = {row(10, 6, six), row(0, 1, nullptr)};
  YSDF_CAMPO t7[] = {row(10, 7, seven), row(0, 1, nullptr)};
  char buf[10];
  EXPECT_EQ(sdffar_escreve(buf, t6, 10), YSDF_OK);
  EXPECT_STREQ(buf, "ABCDEF\r\n");
  EXPECT_EQ(sdffar_escreve(buf, t7, 10), YSDF_NAO_CABE);
  EXPECT_STREQ(buf, "ABCDEF");
  // Buffers too small for the line end itself are never overrun.
  YSDF_CAMPO empty[] = {row(0, 1, nullptr)};
  char tiny[2] = {'x', 'x'};
  EXPECT_EQ(sdffar_escreve(tiny, empty, 2), YSDF_NAO_CABE);
  EXPECT_EQ(tiny[0], '\0');
  EXPECT_EQ(sdffar_escreve(tiny, empty, 0), YSDF_NAO_CABE);
  EXPECT_EQ(sdffar_escreve(nullptr, empty, 10), YSDF_ARGUMENTO_INVALIDO);
}

// A line ending inside the third field leaves it and every later one as
// they were, whichever character ends it.
TEST(Fixedline, ShortLineKeepsLaterFields) {
  for (const char* end : {"\r", "\n", ""}) {
    SCOPED_TRACE(int(end[0]));
    uint8_t a = 0, b = 0, c = 77, d = 88;
    YSDF_CAMPO t[] = {row(3, 2, &a), row(3, 2, &b), row(3, 2, &c), row(3, 1, &d), row(0, 0, nullptr)};
    std::string line = "11225";
    line += end[0];
    line += "5";
    EXPECT_EQ(sdffar_le(line.c_str(), t), YSDF_OK);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    EXPECT_EQ(c, 77);
    EXPECT_EQ(d, 88);
  }
}

// Dates by width; BINQ keeps its last w digits; Base64 takes 4w characters.
TEST(Fixedline, DatesLargeDecimalsBase64) {
  DATAC d;
  DATAC_fmt_monta(&d, DATAC_DECIMAL, 31, 1, 24);
  YSDF_CAMPO t8[] = {row(27, 8, &d), row(0, 0, nullptr)};
  YSDF_CAMPO t6[] = {row(27, 6, &d), row(0, 0, nullptr)};
  YSDF_CAMPO t28[] = {row(28, 8, &d), row(0, 0, nullptr)};
  EXPECT_EQ(write(t8), "31012024");
  EXPECT_EQ(write(t6), "310124");
  EXPECT_EQ(write(t28), "20240131");
  YSDF_CAMPO t10[] = {row(27, 10, &d), row(0, 0, nullptr)};  // no form of its own
  EXPECT_EQ(write(t10), "0000310124");
  YSDF_CAMPO t29[] = {row(29, 5, &d), row(0, 0, nullptr)};
  EXPECT_EQ(write(t29), "00000");

  BINQ9 q;
  YSDF_CAMPO tq[] = {row(46, 5, &q), row(0, 0, nullptr)};
  BINQ9_atob(&q, "99999");
  EXPECT_EQ(write(tq), "99999");
  BINQ9_atob(&q, "12");
  EXPECT_EQ(write(tq), "00012");

  unsigned char block[6] = {1, 2, 3, 4, 5, 6};
  YSDF_CAMPO tb[] = {row(56, 2, block), row(0, 0, nullptr)};
  std::string b = write(tb);
  EXPECT_EQ(b, "AQIDBAUG");
  std::memset(block, 0, sizeof block);
  sdffar_le(b.c_str(), tb);
  EXPECT_EQ(block[5], 6);
  sdffar_le("A*B*C*D*", tb);  // does not decode: cleared
  EXPECT_EQ(block[0], 0);
}

// A value wider than its field writes no line (3, the line empty): the line
// kept its last digits (the first, for digit strings), another number.
// Every field is checked before any is written, at and one past each width.
TEST(Fixedline, ValueWiderThanItsFieldWritesNoLine) {
  struct Value {
    unsigned char b[64];
  };
  auto int_of = [](int64_t v) {
    Value x{};
    std::memcpy(x.b, &v, sizeof v);
    return x;
  };
  auto money = [](const char* raw) {
    Value x{};
    _VALOR_atob(reinterpret_cast<FIXVAL*>(x.b), raw);
    return x;
  };
  auto binq9 = [](const char* digits) {
    Value x{};
    BINQ9_atob(reinterpret_cast<BINQ9*>(x.b), digits);
    return x;
  };
  auto bstr21 = [](const char* digits) {
    Value x{};
    BSTR21_atob(reinterpret_cast<BSTR21*>(x.b), digits);
    return x;
  };
  auto codstr = [](const char* text) {
    Value x{};
    CODSTR50_atob(reinterpret_cast<CODSTR50*>(x.b), text);
    return x;
  };
  DATAC d;
  DATAC_fmt_monta(&d, DATAC_DECIMAL, 31, 1, 24);
  Value date{};
  std::memcpy(date.b, &d, sizeof d);
  struct Case {
    const char* what;
    int type, width;
    Value v;
    const char* text;  // null: refused
  };
  const Case cases[] = {
      {"u32 at 6", 7, 6, int_of(999999), "999999"},
      {"u32 past 6", 7, 6, int_of(1000000), nullptr},
      {"u8 at 3", 3, 3, int_of(255), "255"},
      {"u8 past 2", 3, 2, int_of(100), nullptr},
      {"i8 -99 in 3", 2, 3, int_of(-99), "-99"},
      {"i8 -100 in 3", 2, 3, int_of(-100), nullptr},
      {"i16 -1 in 1", 4, 1, int_of(-1), nullptr},
      {"zero in 0", 7, 0, int_of(0), ""},
      {"BIN1 past 2", 16, 2, int_of(100), nullptr},
      {"BIN8 at 20", 23, 20, int_of(-1), "18446744073709551615"},
      {"BIN8 past 19", 23, 19, int_of(-1), nullptr},
      {"FIXVAL at 4", 15, 4, money("9999"), "9999"},
      {"FIXVAL past 4", 15, 4, money("10000"), nullptr},
      {"FIXVAL -999 in 4", 15, 4, money("-999"), "-999"},
      {"FIXVAL -1000 in 4", 15, 4, money("-1000"), nullptr},
      {"FIXVAL x100 past 6", 58, 6, money("10000"), nullptr},
      {"FIXVAL x100 at 6", 58, 6, money("9999"), "999900"},
      {"FIXVAL x100 wraps", 58, 20, money("140737488355327"), nullptr},
      {"BINQ9 at 5", 46, 5, binq9("99999"), "99999"},
      {"BINQ9 past 5", 46, 5, binq9("100000"), nullptr},
      {"BSTR21 at 3", 38, 3, bstr21("123"), "123"},
      {"BSTR21 past 3", 38, 3, bstr21("1234"), nullptr},
      {"CODSTR50 at 3", 61, 3, codstr("ABC"), "ABC"},
      {"CODSTR50 past 3", 61, 3, codstr("ABCD"), nullptr},
      {"date 6 in 5", 27, 5, date, nullptr},
      {"date 6 in 6", 27, 6, date, "310124"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Value v = c.v;
    int64_t before = 7;
    const YSDF_CAMPO t[] = {row(7, 1, &before), row(c.type, c.width, v.b), row(0, 1, nullptr)};
    char line[80];
    std::memset(line, 'x', sizeof line);
    const int r = sdffar_escreve(line, t, sizeof line);
    if (c.text == nullptr) {
      EXPECT_EQ(r, YSDF_ARGUMENTO_INVALIDO);
      EXPECT_STREQ(line, "");
    } else {
      EXPECT_EQ(r, YSDF_OK);
      EXPECT_EQ(std::string(line), std::string("7") + c.text + "\r\n");
    }
  }
}

// Reading, a number past its field fails the line (3) and leaves the field
// as it was: never its low bytes, nor 0, another number.
TEST(Fixedline, ReadNumberPastItsFieldFails) {
  struct Case {
    int type, width;
    const char* text;
    bool fits;
    uint64_t stored;
  };
  const Case cases[] = {{3, 3, "255", true, 255},  {3, 3, "256", false, 0},   {2, 4, "-128", true, 0xFF80},
                        {2, 4, "-129", false, 0},  {2, 3, "127", true, 127},  {2, 3, "128", false, 0},
                        {7, 10, "4294967295", true, 0xFFFFFFFF},              {7, 10, "4294967296", false, 0},
                        {6, 11, "-2147483649", false, 0},                      {6, 11, "-2147483648", true, 0x80000000},
                        {23, 20, "18446744073709551615", true, ~0ULL},        {23, 20, "18446744073709551616", false, 0},
                        {22, 17, "72057594037927937", false, 0},               {22, 17, "72057594037927935", true, (1ULL << 56) - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t f = 0x5A5A5A5A5A5A5A5AULL;
    const YSDF_CAMPO t[] = {row(c.type, c.width, &f), row(0, 0, nullptr)};
    const int bytes = c.type == 23 ? 8 : c.type == 22 ? 7 : c.type <= 3 ? 1 : c.type <= 5 ? 2 : 4;
    const uint64_t mask = bytes == 8 ? ~0ULL : (1ULL << (8 * bytes)) - 1;
    if (c.fits) {
      ASSERT_EQ(sdffar_le(c.text, t), YSDF_OK);
      EXPECT_EQ(f & mask, c.stored & mask);
      EXPECT_EQ(f & ~mask, 0x5A5A5A5A5A5A5A5AULL & ~mask);
    } else {
      ASSERT_EQ(sdffar_le(c.text, t), YSDF_ARGUMENTO_INVALIDO);
      EXPECT_EQ(f, 0x5A5A5A5A5A5A5A5AULL);
    }
  }
}

// A number too large for a BIN1 .. BIN7 field fails and leaves it as it was.
TEST(Fixedline, NarrowBinaryTooLarge) {
  BIN2 v{{1, 1}};
  YSDF_CAMPO t[] = {row(17, 6, &v), row(0, 0, nullptr)};
  EXPECT_EQ(sdffar_le("065536", t), YSDF_ARGUMENTO_INVALIDO);
  EXPECT_EQ(v.b[0] | v.b[1] << 8, 0x0101);
  EXPECT_EQ(sdffar_le("065535", t), YSDF_OK);
  EXPECT_EQ(v.b[0] & v.b[1], 255);
}

// Every other kind of field, at its limit and one past it: the value at the
// limit reads and writes back as it was; the one past it fails the line (3)
// and leaves the field as it was, never its low bytes, its last digits, a
// wrapped amount, a cut code or a date missing a digit.
TEST(Fixedline, AValuePastItsFieldFailsTheLine) {
  struct Case {
    int type, width;
    std::string text;
    std::optional<std::string> written;  // none: does not fit
  };
  const Case cases[] = {
      {15, 15, "140737488355327", "140737488355327"},
      {15, 15, "140737488355328", std::nullopt},
      {15, 16, "-140737488355327", "-140737488355327"},
      {15, 16, "-140737488355328", std::nullopt},
      {59, 15, "140737488355327", "140737488355327"},
      {59, 15, "140737488355328", std::nullopt},
      {58, 15, "140737488355327", "140737488355300"},  // the two decimals a FIXVAL lacks
      {58, 15, "140737488355328", std::nullopt},
      {60, 13, "1407374883553", "1407374883553"},
      {60, 13, "1407374883554", std::nullopt},
      {38, 22, "123456789012345678901 ", "123456789012345678901 "},
      {38, 22, "1234567890123456789012", std::nullopt},
      {43, 5, "ABCDE", "ABCDE"},
      {43, 6, "0ABCDE", "0ABCDE"},
      {43, 6, "XABCDE", std::nullopt},
      {43, 5, "AB\xE7" "DE", std::nullopt},
      {46, 25, "0000999999999999999999999", "0000999999999999999999999"},
      {46, 25, "0001000000000000000000000", std::nullopt},
      {27, 6, "311224", "311224"},
      {27, 7, "0311224", "0311224"},
      {27, 7, "1311224", std::nullopt},
      {28, 9, "000241231", "000241231"},
      {28, 9, "100241231", std::nullopt},
      {61, 52, std::string(50, 'C') + "  ", std::string(50, 'C') + "  "},
      {61, 52, std::string(51, 'C') + " ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " as type " + std::to_string(c.type));
    unsigned char f[64];
    std::memset(f, 0xA5, sizeof f);
    const YSDF_CAMPO t[] = {row(c.type, c.width, f), row(0, 0, nullptr)};
    if (c.written) {
      ASSERT_EQ(sdffar_le(c.text.c_str(), t), YSDF_OK);
      EXPECT_EQ(write(t), *c.written);
    } else {
      EXPECT_EQ(sdffar_le(c.text.c_str(), t), YSDF_ARGUMENTO_INVALIDO);
      EXPECT_EQ(std::vector<unsigned char>(f, f + sizeof f), std::vector<unsigned char>(sizeof f, 0xA5));
    }
  }
}

// The fields around one that does not fit are read; that one keeps its
// value and the line fails.
TEST(Fixedline, TheOtherFieldsAreReadAroundAMisfit) {
  uint8_t a = 1, b = 2, c = 3;
  const YSDF_CAMPO t[] = {row(3, 3, &a), row(3, 3, &b), row(3, 3, &c), row(0, 0, nullptr)};
  EXPECT_EQ(sdffar_le("007300009", t), YSDF_ARGUMENTO_INVALIDO);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 9);
}

struct Rec {
  uint32_t code;
  char name[9];
};

// A table built on a template serves other records of the layout; fields
// farther from the template than a signed 32-bit offset are refused.
TEST(Fixedline, Relocation) {
  Rec model{}, other{77, "SECOND"};
  YSDF_CAMPO t[] = {row(7, 4, &model.code), row(10, 8, model.name), row(0, 0, nullptr)};
  char buf[64];
  EXPECT_EQ(YSDF_escreve(&other, buf, sizeof buf, t, &model), YSDF_OK);
  EXPECT_STREQ(buf, "0077SECOND  ");
  Rec third{};
  EXPECT_EQ(YSDF_le(&third, "0042THIRD   ", t, &model), YSDF_OK);
  EXPECT_EQ(third.code, 42u);
  EXPECT_STREQ(third.name, "THIRD   ");
  EXPECT_EQ(model.code, 0u);

  // Never dereferenced: the table is refused before any field is touched.
  auto* far = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&model) + (uintptr_t(1) << 32));
  YSDF_CAMPO bad[] = {row(7, 4, &model.code), row(7, 4, far), row(0, 0, nullptr)};
  std::strcpy(buf, "junk");
  EXPECT_EQ(YSDF_escreve(&other, buf, sizeof buf, bad, &model), YSDF_FORA_DO_ALCANCE);
  EXPECT_STREQ(buf, "");
  third.code = 5;
  EXPECT_EQ(YSDF_le(&third, "00010002", bad, &model), YSDF_FORA_DO_ALCANCE);
  EXPECT_EQ(third.code, 5u);
  // Without a record the pointers stand as they are, however far apart.
  EXPECT_EQ(YSDF_escreve(nullptr, buf, sizeof buf, t, far), YSDF_OK);
}

struct __attribute__((packed)) AllTypes {
  int8_t i8; uint8_t u8; int16_t i16; uint16_t u16; int32_t i32; uint32_t u32;
  char text[7];
  unsigned char packed6[5];
  FIXVAL money;
  BIN1 b1; BIN2 b2; BIN3 b3; BIN4 b4; BIN5 b5; BIN6 b6; BIN7 b7; BIN8 b8;
  DATAC d27, d28, d29, d30;
  BSTR38 s38; BSTR35 s35; BSTR33 s33; BSTR31 s31; BSTR28 s28; BSTR26 s26; BSTR23 s23; BSTR21 s21;
  CODALF17 c17; CODALF14 c14; CODALF32 c32; CODALF12 c12; CODALF05 c05; CODALF36 c36; CODALF40 c40;
  BINQ9 q9; BINQ10 q10; BINQ11 q11; BINQ12 q12; BINQ13 q13; BINQ14 q14; BINQ15 q15; BINQ16 q16;
  BINQ17 q17; BINQ18 q18;
  unsigned char block[9];
  CODALF20 c20;
  FIXVAL money4;
  FIXVAL4 f4, f4two;
  CODSTR50 cs50; CODSTR52 cs52;
};

// Record -> line -> record over every field type gives the record back.
TEST(Fixedline, RoundTripEveryType) {
  AllTypes a;
  std::memset(&a, 0, sizeof a);
  a.i8 = -12; a.u8 = 200; a.i16 = -3000; a.u16 = 60000; a.i32 = -2000000000; a.u32 = 4000000000u;
  std::strcpy(a.text, "ABCDEF");
  Yalfapack(a.packed6, "HELLO ", 6);
  _VALOR_atob(&a.money, "-123456");
  a.b1.b[0] = 7; a.b2.b[1] = 1; a.b3.b[2] = 2; a.b4.b[3] = 3; a.b5.b[4] = 4; a.b6.b[5] = 5; a.b7.b[6] = 6;
  a.b8.b[7] = 0x7f;
  DATAC_fmt_monta(&a.d27, DATAC_DECIMAL, 31, 12, 24);
  DATAC_fmt_monta(&a.d28, DATAC_DECIMAL, 1, 2, 99);
  DATAC_fmt_monta(&a.d29, DATAC_DECIMAL, 1, 7, 30);
  DATAC_fmt_monta(&a.d30, DATAC_DECIMAL, 1, 11, 5);
  BSTR38_atob(&a.s38, "00123456789012345678901234567890123456");
  BSTR35_atob(&a.s35, "007"); BSTR33_atob(&a.s33, "1"); BSTR31_atob(&a.s31, "0000000000");
  BSTR28_atob(&a.s28, "42"); BSTR26_atob(&a.s26, "9"); BSTR23_atob(&a.s23, "0123"); BSTR21_atob(&a.s21, "5");
  // Packed codes fill to their length with '0' when read back: full codes
  // come back byte for byte.
  const char* code = "A1B2C3D4E5F6G7H8I9J0KLMNOPQRSTUVWXYZ-._/";
  CODALF17_opc_atob(&a.c17, code, 0); CODALF14_opc_atob(&a.c14, code, 0);
  CODALF32_opc_atob(&a.c32, code, 0); CODALF12_opc_atob(&a.c12, code, 0);
  CODALF05_opc_atob(&a.c05, code, 0); CODALF36_opc_atob(&a.c36, code, 0);
  CODALF40_opc_atob(&a.c40, code, 0); CODALF20_opc_atob(&a.c20, code, 0);
  BINQ9_atob(&a.q9, "123456789012345678901"); BINQ10_atob(&a.q10, "1"); BINQ11_atob(&a.q11, "22");
  BINQ12_atob(&a.q12, "333"); BINQ13_atob(&a.q13, "4444"); BINQ14_atob(&a.q14, "55555");
  BINQ15_atob(&a.q15, "666666"); BINQ16_atob(&a.q16, "7777777"); BINQ17_atob(&a.q17, "88888888");
  BINQ18_atob(&a.q18, "123456789012345678901234567890");
  for (int i = 0; i < 9; ++i) a.block[i] = static_cast<unsigned char>(i * 29);
  _VALOR_atob(&a.money4, "98765");
  FIXVAL4_atob(&a.f4, "-5000001");
  FIXVAL4_atob(&a.f4two, "123400");
  std::memset(a.cs50.b, 'P', sizeof a.cs50.b);
  std::memset(a.cs52.b, 'Q', sizeof a.cs52.b);

  AllTypes m;  // the template; the table is built on it
  const YSDF_CAMPO t[] = {
      row(2, 4, &m.i8), row(3, 3, &m.u8), row(4, 6, &m.i16), row(5, 5, &m.u16), row(6, 11, &m.i32),
      row(7, 10, &m.u32), row(10, 6, m.text), row(14, 6, m.packed6), row(15, 8, &m.money),
      row(16, 3, &m.b1), row(17, 5, &m.b2), row(18, 8, &m.b3), row(19, 10, &m.b4), row(20, 13, &m.b5),
      row(21, 15, &m.b6), row(22, 17, &m.b7), row(23, 20, &m.b8), row(27, 6, &m.d27), row(28, 8, &m.d28),
      row(29, 6, &m.d29), row(30, 4, &m.d30), row(31, 38, &m.s38), row(32, 3, &m.s35), row(33, 1, &m.s33),
      row(34, 10, &m.s31), row(35, 2, &m.s28), row(36, 1, &m.s26), row(37, 4, &m.s23), row(38, 1, &m.s21),
      row(39, 17, &m.c17), row(40, 14, &m.c14), row(41, 32, &m.c32), row(42, 12, &m.c12),
      row(43, 5, &m.c05), row(44, 36, &m.c36), row(45, 40, &m.c40), row(46, 21, &m.q9),
      row(47, 23, &m.q10), row(48, 26, &m.q11), row(49, 28, &m.q12), row(50, 31, &m.q13),
      row(51, 33, &m.q14), row(52, 35, &m.q15), row(53, 38, &m.q16), row(54, 40, &m.q17),
      row(55, 42, &m.q18), row(56, 3, m.block), row(57, 22, &m.c20), row(58, 9, &m.money4),
      row(59, 9, &m.f4), row(60, 6, &m.f4two), row(61, 50, &m.cs50), row(62, 52, &m.cs52),
      row(0, 1, nullptr)};
  char line[1200];
  ASSERT_EQ(YSDF_escreve(&a, line, sizeof line, t, &m), YSDF_OK);
  std::size_t chars = 0;
  for (const YSDF_CAMPO* r = t; r->tipo != 0; ++r) chars += r->tipo == 56 ? 4u * r->largura : r->largura;
  EXPECT_EQ(std::strlen(line), chars + 2);
  AllTypes b;
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(YSDF_le(&b, line, t, &m), YSDF_OK);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << line;
}

TEST(Fixedline, VersionText) {
  EXPECT_STREQ(YSDF_versao_da_biblioteca(), "YSDF 1.2.13");
  EXPECT_EQ(YSDF_versao_da_biblioteca(), YSDF_texto_id_versao);
}
