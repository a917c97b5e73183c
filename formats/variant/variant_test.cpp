// Variant values into record fields: money kinds, binary widths, dates,
// texts, codes, table lookup, record bounds, the log, and round trips.
#include "variant.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "apptypes0.h"
#include "fixval0.h"
#include "fixval4.h"
#include "yvtest.hpp"

namespace {

// The slot receives the pointer and not the characters, so the text has to outlive the record. A
// null pointer gives the "no text" value.
CNVDELPH_VARIANTE text_value(const char* t) {
  CNVDELPH_VARIANTE v{};
  std::memcpy(v.valor, &t, sizeof t);
  return v;
}
// Copies x to the start of the zeroed slot: an int32_t fills the first 4 bytes and leaves the
// other 4 at zero. T must be trivially copyable and at most 8 bytes, or the copy runs past the
// slot.
template <typename T>
CNVDELPH_VARIANTE slot_value(T x) {
  CNVDELPH_VARIANTE v{};
  std::memcpy(v.valor, &x, sizeof x);
  return v;
}
// Unpacks the amount into its scaled integer, so the tests compare whole numbers: 1234.56 reads as
// 123456.
int64_t raw(const FIXVAL& f) {
  int64_t r;
  FIXVALi_conv_para_operando(&r, &f);
  return r;
}
// Goes through a FIXVAL by copying the 6 bytes, which relies on both types packing the number
// alike and differing only in implied decimals. 1234.5678 reads as 12345678.
int64_t raw4(const FIXVAL4& f) {
  FIXVAL g;
  std::memcpy(g.b, f.b, 6);
  return raw(g);
}
CNVDELPH_DESCRITOR desc(int type, int offset, int width, uint32_t p = 0) {
  return CNVDELPH_DESCRITOR{int8_t(type), offset, uint8_t(width), p};
}

}  // namespace

// Integer, floating-point and currency kinds into two- and four-decimal money.
TEST(Variant, MoneyKinds) {
  // fix is the expected scaled integer with two decimals and fix4 the one with four; zero in both
  // marks a refused value.
  struct Case { int kind; CNVDELPH_VARIANTE v; int64_t fix; int64_t fix4; };
  const unsigned char packed[] = {0, 0, 0, 0, 6, 2, 0x12, 0x34, 0x56};  // 1234.56
  const unsigned char* pp = packed;
  // An integer or packed decimal supplies its digits as they stand, so 1234 is expected in both
  // columns although it means 12.34 in one and 0.1234 in the other. Floating-point numbers and
  // texts are scaled instead: 1234.5 becomes 123450 and 12345000. The currency 1234.5678 loses its
  // last two decimals in the two-decimal type, cut and not rounded.
  const Case cases[] = {
      {CNVDELPH_INTEIRO, slot_value<int32_t>(1234), 1234, 1234},
      {CNVDELPH_REAL, slot_value(1234.5), 123450, 12345000},
      {CNVDELPH_MOEDA, slot_value<int64_t>(12345678), 123456, 12345678},
      {CNVDELPH_TEXTO, text_value("-7.5"), -750, -75000},
      {CNVDELPH_DECIMAL, slot_value(pp), 123456, 123456},
      {CNVDELPH_REAL, slot_value(1e300), 0, 0},         // out of range: cleared, 0
      {CNVDELPH_MOEDA, slot_value<int64_t>(-1), 0, 0},   // taken as unsigned: too large
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fix);
    FIXVAL f;
    FIXVAL4 f4;
    // The fill makes a cleared result visible: without it, a zero could have been there before the
    // call.
    std::memset(&f, 0x55, sizeof f);
    // Only the refused rows expect zero, so the answer can be derived from fix. A row for a
    // genuine zero amount would need its own expected answer.
    int ok = c.fix != 0;
    EXPECT_EQ(YDELPH_pegou_valor(&f, &c.v, c.kind), ok);
    EXPECT_EQ(raw(f), c.fix);
    EXPECT_EQ(YDELPH_pegou_val4casas(&f4, &c.v, c.kind), ok);
    EXPECT_EQ(raw4(f4), c.fix4);
  }
  FIXVAL f;
  auto v = slot_value<int32_t>(1);
  // The second text kind holds no amount for this conversion, whatever its slot contains.
  EXPECT_EQ(YDELPH_pegou_valor(&f, &v, CNVDELPH_TEXTO_B), 0);
}

// Binary fields: decimals scale the value; what does not fit is not stored.
TEST(Variant, BinaryWidths) {
  // stored is the number expected in the field afterwards; for a refused value that is the 0xAA
  // fill, or zero where the field is cleared.
  struct Case { int kind; CNVDELPH_VARIANTE v; int width; int dec; int ok; uint64_t stored; };
  // Each value is multiplied by ten to the power of dec, then cut to a whole number. 7 with two
  // decimals gives 700; 1000 would give 100000, past the 65535 of two bytes. 2.25 with one decimal
  // gives 22. A currency already carries four decimals, so 123456 with two gives 1234 and 5 with
  // six gives 500. A negative floating-point number is stored as 0 and still answers 1.
  const Case cases[] = {
      {CNVDELPH_INTEIRO, slot_value<int32_t>(7), 2, 2, 1, 700},
      {CNVDELPH_INTEIRO, slot_value<int32_t>(1000), 2, 2, 0, 0xAAAA},  // unchanged
      {CNVDELPH_REAL, slot_value(-3.5), 2, 0, 1, 0},
      {CNVDELPH_REAL, slot_value(2.25), 4, 1, 1, 22},
      {CNVDELPH_REAL, slot_value(DBL_MAX), 8, 2, 0, 0xAAAAAAAAAAAAAAAAull},
      {CNVDELPH_MOEDA, slot_value<int64_t>(123456), 4, 2, 1, 1234},
      {CNVDELPH_MOEDA, slot_value<int64_t>(5), 8, 6, 1, 500},
      {CNVDELPH_TEXTO, text_value("12.345"), 4, 2, 1, 1234},
      {CNVDELPH_REAL, slot_value(1.0), 4, 1, 1, 10},
      {CNVDELPH_TEXTO_B, text_value("1"), 2, 0, 0, 0},  // not accepted: cleared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    unsigned char f[8];
    std::memset(f, 0xAA, sizeof f);
    EXPECT_EQ(YDELPH_pegou_binario(f, c.width, c.dec, &c.v, c.kind), c.ok);
    uint64_t got = 0;
    // Rebuilds the number from the highest byte down, because the field is stored with its lowest
    // byte first.
    for (int i = c.width; i-- > 0;) got = got << 8 | f[i];
    // Cuts the expected value to the field's width, 0xFFFF for two bytes. Width 8 is handled apart
    // because shifting a 64-bit value by 64 bits is undefined.
    EXPECT_EQ(got, c.stored & (c.width == 8 ? ~0ull : (1ull << (8 * c.width)) - 1));
  }
}

// Dates as digits and as DATAC; kind 90 needs its whole text.
TEST(Variant, Dates) {
  unsigned char rec[8] = {};
  auto v = text_value("20240131");
  // The DDMMYYYY integer takes bytes 0 to 3 and the DATAC bytes 4 to 6, so both fit the 8-byte
  // record without touching each other.
  CNVDELPH_DESCRITOR d22 = desc(22, 0, 4), d27 = desc(27, 4, 3), d27s = desc(27, 4, 3, 1);
  EXPECT_EQ(CNVDELPH_converte_um(&d22, &v, CNVDELPH_TEXTO, rec, sizeof rec), 1);
  uint32_t n;
  std::memcpy(&n, rec, 4);
  // The text comes as year, month, day, and the integer is day first: 31 * 1000000 + 1 * 10000 +
  // 2024.
  EXPECT_EQ(n, 31012024u);
  EXPECT_EQ(CNVDELPH_converte_um(&d27, &v, CNVDELPH_TEXTO, rec, sizeof rec), 1);
  DATAC want;
  DATAC_fmt_monta(&want, DATAC_EMPACOTADA, 31, 1, 2024);
  EXPECT_EQ(std::memcmp(rec + 4, want.b, 3), 0);
  // Seven characters are one short of AAAAMMDD, so the direct text is refused.
  EXPECT_EQ(CNVDELPH_converte_um(&d27, "2024013", CNVDELPH_TEXTO_DIRETO, rec, sizeof rec), 0);
  // Wipes the date stored above; otherwise the next comparison would pass even if the separated
  // form stored nothing.
  std::memset(rec, 0, sizeof rec);
  EXPECT_EQ(CNVDELPH_converte_um(&d27s, "31/01/2024", CNVDELPH_TEXTO_DIRETO, rec, sizeof rec), 1);
  EXPECT_EQ(std::memcmp(rec + 4, want.b, 3), 0);
  EXPECT_EQ(CNVDELPH_converte_um(&d27s, "31/01/202", CNVDELPH_TEXTO_DIRETO, rec, sizeof rec), 0);
  // The separated form is read from texts only, so an integer is refused whatever its value.
  auto i = slot_value<int32_t>(1);
  EXPECT_EQ(CNVDELPH_converte_um(&d27s, &i, CNVDELPH_INTEIRO, rec, sizeof rec), 0);
  int h = 0, m = 0, s = 0;
  EXPECT_EQ(YDELPH_pegou_horario(&h, &m, &s, "235958", CNVDELPH_TEXTO_DIRETO), 1);
  EXPECT_EQ(h * 10000 + m * 100 + s, 235958);
}

// Texts of every kind, huge numbers included, never pass the field width:
// one longer than the field is not taken (0, the field as it was), never
// cut into another number or key.
TEST(Variant, TextsOfEveryKind) {
  // Five digits with one decimal place: the low half of the last byte is beyond the digit count
  // and is not read as a digit.
  const unsigned char packed[] = {0, 0, 0, 0, 5, 1, 0x98, 0x76, 0x50};  // 9876.5
  const unsigned char* pp = packed;
  struct Case { int kind; CNVDELPH_VARIANTE v; const char* text; };
  // A null text marks a value too long for the 12 characters. Floating-point numbers are written
  // with six decimals, so 12345.5 takes exactly 12 characters and 123456.5 takes 13. The packed
  // 9876.5 is written without its decimal place, and the integer -1 as the unsigned 4294967295.
  const Case cases[] = {
      {CNVDELPH_MOEDA, slot_value<int64_t>(123400), "12.3400"},
      {CNVDELPH_INTEIRO, slot_value<int32_t>(-1), "4294967295"},
      {CNVDELPH_REAL, slot_value(1.5), "1.500000"},
      {CNVDELPH_REAL, slot_value(DBL_MAX), nullptr},
      {CNVDELPH_REAL, slot_value(-DBL_MAX), nullptr},
      {CNVDELPH_REAL, slot_value(12345.5), "12345.500000"},
      {CNVDELPH_REAL, slot_value(123456.5), nullptr},
      {CNVDELPH_DECIMAL, slot_value(pp), "9876"},
      {CNVDELPH_TEXTO_B, text_value("ABCDEFGHIJKL"), "ABCDEFGHIJKL"},
      {CNVDELPH_TEXTO_B, text_value("ABCDEFGHIJKLM"), nullptr},
      {CNVDELPH_TEXTO, text_value(nullptr), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(past the field)");
    // Twelve characters, the NUL at position 12 and one guard byte at position 13, which has to
    // keep its fill in every case.
    char field[14];
    std::memset(field, 'x', sizeof field);
    CNVDELPH_DESCRITOR d = desc(1, 0, 12);
    if (c.text != nullptr) {
      EXPECT_EQ(CNVDELPH_converte_um(&d, &c.v, c.kind, field, sizeof field), 1);
      EXPECT_STREQ(field, c.text);
    } else {
      EXPECT_EQ(CNVDELPH_converte_um(&d, &c.v, c.kind, field, sizeof field), 0);
      // Covers the text and the NUL position: a refusal must not even have written the terminator.
      EXPECT_EQ(std::string(field, 13), std::string(13, 'x'));
    }
    EXPECT_EQ(field[13], 'x');
  }
  // Exactly four bytes, with no room for a NUL after them: option bit 0 has to suppress it, while
  // the short text is still filled up with NULs.
  char fixed[4];
  EXPECT_EQ(YDELPH_pegou_string(fixed, 4, 1, "AB", CNVDELPH_TEXTO_DIRETO), 1);
  EXPECT_EQ(std::memcmp(fixed, "AB\0\0", 4), 0);
}

// A value at its field's limit is stored (1); one just past it is not (0),
// the field as it was, or cleared where the conversion clears first, never
// another value: its last digits, a wrapped amount, a cut text or code, a
// bit dropped, a letter the code lacks, a date part with a sign.
TEST(Variant, AValuePastItsFieldIsNotStored) {
  // What the field looks like after the call. Stored is checked through the answer alone; the
  // stored contents are checked by the other tests.
  enum After { Stored, Unchanged, Cleared };
  struct Case {
    CNVDELPH_DESCRITOR d;
    int kind;
    std::string text;  // kind 90; kind 1 takes it as an integer
    After after;
  };
  // Rows mostly come in pairs around a limit. A FIXVAL ends at 2^47 - 1, which is 140737488355327
  // hundredths, with either sign. Parameter 0x0403 is a 3-bit count at shift 4, so 7 fits and 8
  // does not; with 0x0405 in one byte, 16 fits the count but shifted by 4 becomes 256. 'Z' is
  // letter 25 and needs five bits, not four. In "-1--11" the sixth character sets a bit past the
  // five allowed. A leading zero does not count towards a code's length, so "0ABCDE" still packs
  // into five characters.
  const Case cases[] = {
      {desc(0, 0, 2), 90, "65535", Stored},
      {desc(0, 0, 2), 90, "65536", Unchanged},
      {desc(0, 0, 21), 90, std::string(50, '9'), Stored},
      {desc(0, 0, 21), 90, "1" + std::string(50, '0'), Unchanged},
      {desc(0, 0, 8), 90, "1" + std::string(50, '0'), Unchanged},
      {desc(6, 0, 6), 90, "1407374883553.27", Stored},
      {desc(6, 0, 6), 90, "1407374883553.28", Cleared},
      {desc(6, 0, 6), 90, "-1407374883553.27", Stored},
      {desc(6, 0, 6), 90, "-1407374883553.28", Cleared},
      {desc(13, 0, 6), 90, "14073748835.5327", Stored},
      {desc(13, 0, 6), 90, "14073748835.5328", Cleared},
      {desc(1, 0, 5), 90, "ABCDE", Stored},
      {desc(1, 0, 5), 90, "ABCDEF", Unchanged},
      {desc(2, 0, 5), 90, "ABCDEF", Unchanged},
      {desc(28, 0, 2), 90, "ABCDE", Unchanged},
      {desc(3, 0, 4), 90, "ABCD", Stored},
      {desc(3, 0, 4), 90, "ABCDE", Unchanged},
      {desc(5, 0, 2, 0x0F0), 1, "240", Stored},
      {desc(5, 0, 2, 0x0F0), 1, "256", Unchanged},
      {desc(8, 0, 2, 0x0403), 1, "7", Stored},
      {desc(8, 0, 2, 0x0403), 1, "8", Unchanged},
      {desc(8, 0, 1, 0x0405), 1, "16", Unchanged},
      {desc(9, 0, 1, 0x0205), 90, "Z", Stored},
      {desc(9, 0, 1, 0x0204), 90, "Z", Unchanged},
      {desc(9, 0, 1, 0x0205), 90, "ZA", Unchanged},
      {desc(9, 0, 1, 0x0205), 90, "1", Unchanged},
      {desc(11, 0, 1, 0x0006), 90, "1", Stored},
      {desc(7, 0, 1, 5), 90, "-1--1---", Stored},
      {desc(7, 0, 1, 5), 90, "-1--11", Cleared},
      {desc(22, 0, 4), 90, "20241231", Stored},
      {desc(22, 0, 4), 90, "2024-1-5", Unchanged},
      {desc(26, 0, 4), 90, "23-159", Unchanged},
      {desc(40, 0, 4, 5), 90, "ABCDE", Stored},
      {desc(40, 0, 4, 5), 90, "0ABCDE", Stored},
      {desc(40, 0, 4, 5), 90, "ABCDEF", Cleared},
      {desc(40, 0, 4, 5), 90, "AB\xE7" "DE", Cleared},
      {desc(14, 0, 2), 90, "AQI=", Stored},
      {desc(14, 0, 2), 90, "AQID", Cleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " as type " + std::to_string(c.d.tipo));
    unsigned char f[32];
    // The buffer is larger than the widest field used, so a write past the field shows up as well.
    std::memset(f, 0xA5, sizeof f);
    // Only the integer rows are parsed, since std::stoi throws on a text such as "ABCDE".
    const auto integer = slot_value<int32_t>(c.kind == 1 ? std::stoi(c.text) : 0);
    // Kind 1 takes the address of a value record, kind 90 the characters themselves; mixing them
    // up would make the converter read a text as a record.
    const void* v = c.kind == 1 ? static_cast<const void*>(&integer) : c.text.c_str();
    EXPECT_EQ(CNVDELPH_converte_um(&c.d, v, c.kind, f, sizeof f), c.after == Stored ? 1 : 0);
    if (c.after == Unchanged) {
      EXPECT_EQ(std::vector<unsigned char>(f, f + sizeof f), std::vector<unsigned char>(sizeof f, 0xA5));
    } else if (c.after == Cleared) {
      // Looks at the first byte only, which is enough to tell a cleared field from the 0xA5 fill.
      EXPECT_EQ(f[0], 0);
    }
  }
}

// Packed codes: an integer as exactly n digits; the code must fit the field.
TEST(Variant, PackedCodes) {
  unsigned char f[4];
  auto v = slot_value<int32_t>(42);
  CNVDELPH_DESCRITOR d = desc(40, 0, 4, 5);
  EXPECT_EQ(CNVDELPH_converte_um(&d, &v, CNVDELPH_INTEIRO, f, sizeof f), 1);
  char t[8];
  CODALFA_extrai(t, f, 5);
  EXPECT_STREQ(t, "00042");
  EXPECT_EQ(YDELPH_pegou_codalfa(f, 4, 6, &v, CNVDELPH_INTEIRO), 0);  // 6 characters need 5 bytes
  unsigned char big[40];
  // An integer is written out with at most 40 digits, so a 41-character code is refused even
  // though the field is not the obstacle; the text on the next line has no such limit.
  EXPECT_EQ(YDELPH_pegou_codalfa(big, 40, 41, &v, CNVDELPH_INTEIRO), 0);
  EXPECT_EQ(YDELPH_pegou_codalfa(big, 40, 41, "AB", CNVDELPH_TEXTO_DIRETO), 1);
  // An integer wider than the code is not taken as its last digits.
  auto wide = slot_value<int32_t>(123456);
  EXPECT_EQ(YDELPH_pegou_codalfa(f, 4, 5, &wide, CNVDELPH_INTEIRO), 0);
  auto at = slot_value<int32_t>(99999);
  // 99999 is the largest integer that five digits hold, the counterpart of the refusal above.
  EXPECT_EQ(YDELPH_pegou_codalfa(f, 4, 5, &at, CNVDELPH_INTEIRO), 1);
  CODALFA_extrai(t, f, 5);
  EXPECT_STREQ(t, "99999");
}

// Identifier lookup, binary and linear; offsets outside the record.
TEST(Variant, TableLookupAndBounds) {
  // The rows ascend by identifier, as the binary search requires, so the same table serves both
  // lookups. The first descriptor's type works out to 0, an unsigned integer like the others.
  const CNVDELPH_CAMPO table[] = {{3, desc(3 - 3, 0, 1)}, {7, desc(0, 1, 1)}, {9, desc(0, 2, 1)}};
  unsigned char rec[3] = {};
  auto v = slot_value<int32_t>(5);
  for (int flags : {0, CNVDELPH_BUSCA_BINARIA}) {
    SCOPED_TRACE(flags);
    // 8 lies between two existing identifiers, so the search has to end without settling on a
    // neighbour.
    EXPECT_EQ(CNVDELPH_trata_tabela(table, 3, flags, 8, &v, CNVDELPH_INTEIRO, rec, 3), 0);
    EXPECT_EQ(CNVDELPH_trata_tabela(table, 3, flags, 9, &v, CNVDELPH_INTEIRO, rec, 3), 1);
    EXPECT_EQ(CNVDELPH_trata_tabela(table, 3, flags, 3, &v, CNVDELPH_INTEIRO, rec, 3), 1);
  }
  // Rows 9 and 3 each stored a 5, at offsets 2 and 0.
  EXPECT_EQ(rec[0] + rec[2], 10);
  // The record is the upper half of this buffer, so offset -4 would land on its first byte and
  // show as nonzero. Offset 4 is the first one not below the record size.
  unsigned char guard[8] = {};
  CNVDELPH_DESCRITOR at_end = desc(0, 4, 1), before = desc(0, -4, 1);
  EXPECT_EQ(CNVDELPH_converte_um(&at_end, &v, CNVDELPH_INTEIRO, guard + 4, 4), 0);
  EXPECT_EQ(CNVDELPH_converte_um(&before, &v, CNVDELPH_INTEIRO, guard + 4, 4), 0);
  for (unsigned char b : guard) EXPECT_EQ(b, 0);
}

// The source is 513, lowest byte first. Narrowing to two bytes drops only zeros and succeeds;
// narrowing to one would drop the 2 and leave 1, so it is refused and the destination keeps its
// bytes.
TEST(Variant, TransferBetweenWidths) {
  unsigned char src[4] = {1, 2, 0, 0}, dst[8];
  std::memset(dst, 9, sizeof dst);
  EXPECT_EQ(YDELPH_transferiu_binario(dst, 2, src, 4), 1);
  EXPECT_EQ(dst[1], 2);
  EXPECT_EQ(YDELPH_transferiu_binario(dst, 8, src, 4), 1);
  // Held the fill value 9 before, so zero proves that widening wrote the upper bytes.
  EXPECT_EQ(dst[7], 0);
  EXPECT_EQ(YDELPH_transferiu_binario(dst, 1, src, 4), 0);
  EXPECT_EQ(dst[1], 2);
}

// The log is appended to, so the check of its beginning needs LOG_YDEL.TXT to be absent or empty
// in the working directory when the test starts.
TEST(Variant, Log) {
  EXPECT_STREQ(YDELPH_aponta_nome_do_log(), "LOG_YDEL.TXT");
  YDELPH_printlog("a=%d\n", 5);
  unsigned char b[40] = {};
  YDELPH_dump(nullptr, 3);
  YDELPH_dump(b, 40);
  std::string s = yvtest::read_file("LOG_YDEL.TXT");
  EXPECT_EQ(s.substr(0, 21), "a=5\nPonteiro = NULL!\n");
  // The address printed before this word changes from run to run, so the exact comparison starts
  // after it.
  std::size_t body = s.find("bytes:");
  ASSERT_NE(body, std::string::npos);
  // Eight zero bytes in hex. The 40 bytes give one full line of four such groups and a second line
  // with one.
  const std::string g(16, '0');
  EXPECT_EQ(s.substr(body + 6), "\n" + g + " " + g + " " + g + " " + g + "\n" + g + "\n");
}

// One field or more for every descriptor type. Packing removes the padding, so the offset in a
// failure message leads straight to a field. The text arrays have one byte more than their
// characters, for the NUL.
struct __attribute__((packed)) Rec {
  uint32_t u;
  char text[7];
  char fixed[4];
  unsigned char packed[5];
  uint8_t flags;
  uint16_t masked;
  FIXVAL money;
  unsigned char bits[2];
  uint32_t bitfield;
  uint8_t letters[4];
  FIXVAL4 money4;
  unsigned char block[6];
  uint16_t ddmm;
  uint32_t ddmmyy, ddmmyyyy;
  uint16_t mmyy;
  uint32_t mmyyyy;
  uint16_t hhmm;
  uint32_t hhmmss;
  DATAC date, date_sep;
  char t2[5], t4[9], t8[17], t16[33];
  unsigned char code[4];
};

// Record -> variant texts -> record over every field type.
TEST(Variant, RoundTripEveryType) {
  // The expected record, filled by direct assignment and by the packing functions themselves, so
  // the converter is compared with something it did not produce.
  Rec a;
  std::memset(&a, 0, sizeof a);
  a.u = 4000000000u;
  std::strcpy(a.text, "ABCDEF");
  std::memcpy(a.fixed, "WXYZ", 4);
  Yalfapack(a.packed, "PACK12", 6);
  // Both bits of the flag's mask: the text "1" has to set all of them, not just the lowest.
  a.flags = 0x0C;
  a.masked = 0x0F00 & 0x0500;
  _VALOR_atob(&a.money, "-123456");
  // Characters 1, 4 and 8 of "-X--X---X-" are set: bits 1 and 4 make 0x12, and character 8 is bit
  // 0 of the second byte.
  a.bits[0] = 0x12;
  a.bits[1] = 0x01;
  a.bitfield = 0x5 << 4;
  a.letters[0] = 2;            // LETRABIN 'C'
  a.letters[1] = 26 << 2;      // LETR0BIN 'Z' at shift 2
  a.letters[2] = 27;           // LETRNBIN '1'
  a.letters[3] = 36;           // LETR0NBIN '9'
  FIXVAL4_atob(&a.money4, "98765432");
  std::memcpy(a.block, "\x01\x02\x03\xfd\xfe\xff", 6);
  a.ddmm = 3112; a.ddmmyy = 311224; a.ddmmyyyy = 31122024; a.mmyy = 1224; a.mmyyyy = 122024;
  a.hhmm = 2359; a.hhmmss = 235958;
  DATAC_fmt_monta(&a.date, DATAC_EMPACOTADA, 29, 2, 2024);
  DATAC_fmt_monta(&a.date_sep, DATAC_EMPACOTADA, 1, 3, 1999);
  std::strcpy(a.t2, "1234"); std::strcpy(a.t4, "12345678"); std::strcpy(a.t8, "0123456789ABCDEF");
  std::strcpy(a.t16, "0123456789ABCDEF0123456789ABCDEF");
  // The row for this field passes "A42", which has to be filled with zeros on the left to give the
  // same five characters.
  CODALFA_opc_salva(a.code, "00A42", 5, 6);

#define AT(f) static_cast<int>(offsetof(Rec, f))
  struct Row { CNVDELPH_DESCRITOR d; const char* text; };
  // Each row names a field by offset and width and gives the text that must reproduce its bytes.
  // For the masked field, 1280 is 0x0500, the bits where they stand; the bit-field row gives 5,
  // which the parameter's shift of 4 moves to 0x50. The lower-case "z" must store the same code as
  // 'Z'.
  const Row rows[] = {
      {desc(0, AT(u), 4), "4000000000"}, {desc(1, AT(text), 6), "ABCDEF"}, {desc(2, AT(fixed), 4), "WXYZ"},
      {desc(3, AT(packed), 6), "PACK12"}, {desc(4, AT(flags), 1, 0x0C), "1"},
      {desc(5, AT(masked), 2, 0x0F00), "1280"}, {desc(6, AT(money), 6), "-1234.56"},
      {desc(7, AT(bits), 2, 10), "-X--X---X-"}, {desc(8, AT(bitfield), 4, 3 | 4 << 8), "5"},
      {desc(9, AT(letters), 1, 5), "C"}, {desc(10, AT(letters) + 1, 1, 5 | 2 << 8), "z"},
      {desc(11, AT(letters) + 2, 1, 6), "1"}, {desc(12, AT(letters) + 3, 1, 6), "9"},
      {desc(13, AT(money4), 6), "9876.5432"}, {desc(14, AT(block), 6), "AQID/f7/"},
      {desc(20, AT(ddmm), 2), "20241231"}, {desc(21, AT(ddmmyy), 4), "20241231"},
      {desc(22, AT(ddmmyyyy), 4), "20241231"}, {desc(23, AT(mmyy), 2), "20241231"},
      {desc(24, AT(mmyyyy), 4), "20241231"}, {desc(25, AT(hhmm), 2), "2359"},
      {desc(26, AT(hhmmss), 4), "235958"}, {desc(27, AT(date), 3), "20240229"},
      {desc(27, AT(date_sep), 3, 1), "01-03-1999"}, {desc(28, AT(t2), 2), "1234"},
      {desc(29, AT(t4), 2), "12345678"}, {desc(30, AT(t8), 2), "0123456789ABCDEF"},
      {desc(31, AT(t16), 2), "0123456789ABCDEF0123456789ABCDEF"}, {desc(40, AT(code), 4, 5), "A42"},
  };
#undef AT
  Rec b;
  // Zeroed like the expected record, so bytes that no row writes, such as unused bits and text
  // ends, compare equal.
  std::memset(&b, 0, sizeof b);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    auto v = text_value(r.text);
    EXPECT_EQ(CNVDELPH_converte_um(&r.d, &v, CNVDELPH_TEXTO, &b, sizeof b), 1);
  }
  for (std::size_t i = 0; i < sizeof a; ++i)
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&a)[i], reinterpret_cast<unsigned char*>(&b)[i]) << "byte " << i;
}
