// Digit strings keep their leading zeros and cut long texts on the right.
#include "bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks that digit strings come back with their leading zeros, that texts beyond the capacity
// lose their last digits, and that records with an altered count still give bounded output. Texts
// go through an atob into a record and back through the matching btoa, with the count byte
// inspected or overwritten in between. This helper does the round trip for the 21-digit type and
// can hand back the answer of atob.
std::string round21(const char* text, int* answer = nullptr) {
  BSTR21 r;
  int a = BSTR21_atob(&r, text);
  if (answer) *answer = a;
  char t[32];
  return BSTR21_btoa(t, &r);
}

}  // namespace

TEST(Bstr, KeepsLeadingZeros) {
  struct Case { const char* in; int answer; int count; const char* out; };
  const Case cases[] = {{"007", 1, 3, "007"}, {"0", 1, 1, "0"},     {"000", 1, 3, "000"},
                        {"", 0, 0, ""},       {" 12", 0, 0, ""},    {"12a34", 1, 2, "12"},
                        {"-5", 0, 0, ""},     {"000000000000000000000", 1, 21, "000000000000000000000"}};
  // The count decides the answer, not the value: "000" answers 1 although its value is zero, while
  // " 12" answers 0 because the blank ends the string before any digit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    BSTR21 r;
    EXPECT_EQ(BSTR21_atob(&r, c.in), c.answer);
    EXPECT_EQ(r.digitos, c.count);
    char t[32];
    EXPECT_STREQ(BSTR21_btoa(t, &r), c.out);
  }
  BSTR21 r;
  BSTR21_atob(&r, "007");
  // "007" is stored as the value 7 in the first value byte; its two zeros survive only in the
  // count of 3.
  EXPECT_EQ(r.valor.b[0], 7);
  // The 0xEE filling makes any byte that the null text fails to clear show up in the loop below.
  std::memset(&r, 0xEE, sizeof r);
  EXPECT_EQ(BSTR21_atob(&r, nullptr), 0);
  for (unsigned char b : std::string(reinterpret_cast<char*>(&r), sizeof r)) EXPECT_EQ(b, 0);
}

TEST(Bstr, LongTextsKeepTheirFirstDigits) {
  int a = 0;
  EXPECT_EQ(round21("1234567890123456789012345", &a), "123456789012345678901");
  EXPECT_EQ(a, 1);
  BSTR38 r;
  // Thirty-eight nines is the largest value the widest type takes, so it tests both the digit
  // limit and the 16 value bytes.
  std::string nines(38, '9');
  EXPECT_EQ(BSTR38_atob(&r, (nines + "77").c_str()), 1);
  EXPECT_EQ(r.digitos, 38);
  char t[48];
  EXPECT_EQ(BSTR38_btoa(t, &r), nines);
  BSTR23 s;
  // Leading zeros use up the limit like other digits: 22 zeros leave room for just the 1 of 1234.
  BSTR23_atob(&s, "00000000000000000000001234");
  EXPECT_STREQ(BSTR23_btoa(t, &s), "00000000000000000000001");
}

TEST(Bstr, DamagedCountsAndValues) {
  BSTR21 r;
  BSTR21_atob(&r, "345");
  // The value still prints as "345", so a count of 2 keeps its first two digits.
  r.digitos = 2;  // more digits than the count
  char t[32];
  EXPECT_STREQ(BSTR21_btoa(t, &r), "34");
  // One above the capacity of 21 gives the empty text rather than 22 digits.
  r.digitos = 22;
  EXPECT_STREQ(BSTR21_btoa(t, &r), "");
  BSTR38 b;
  BSTR38_atob(&b, "1");
  b.digitos = 40;
  EXPECT_STREQ(BSTR38_btoa(t, &b), "");
  // Every width: count and value round-trip.
  struct Any { int (*atob)(void*, const char*); char* (*btoa)(char*, const void*); int n; };
  // Captureless lambdas convert to plain function pointers, which lets one loop drive types that
  // share no base. Widths 21, 23 and 38 are covered by the tests above.
  const Any all[] = {
      {[](void* r, const char* s) { return BSTR26_atob(static_cast<BSTR26*>(r), s); },
       [](char* d, const void* r) { return BSTR26_btoa(d, static_cast<const BSTR26*>(r)); }, 26},
      {[](void* r, const char* s) { return BSTR28_atob(static_cast<BSTR28*>(r), s); },
       [](char* d, const void* r) { return BSTR28_btoa(d, static_cast<const BSTR28*>(r)); }, 28},
      {[](void* r, const char* s) { return BSTR31_atob(static_cast<BSTR31*>(r), s); },
       [](char* d, const void* r) { return BSTR31_btoa(d, static_cast<const BSTR31*>(r)); }, 31},
      {[](void* r, const char* s) { return BSTR33_atob(static_cast<BSTR33*>(r), s); },
       [](char* d, const void* r) { return BSTR33_btoa(d, static_cast<const BSTR33*>(r)); }, 33},
      {[](void* r, const char* s) { return BSTR35_atob(static_cast<BSTR35*>(r), s); },
       [](char* d, const void* r) { return BSTR35_btoa(d, static_cast<const BSTR35*>(r)); }, 35},
  };
  for (const auto& x : all) {
    SCOPED_TRACE(x.n);
    std::string s = "00";
    while (static_cast<int>(s.size()) < x.n) s += static_cast<char>('1' + s.size() % 9);
    // 17 bytes is the size of the largest record, one count byte and 16 value bytes, so each type
    // in the table fits.
    unsigned char rec[17];
    // s already has x.n digits, so the added 5 must be dropped.
    EXPECT_EQ(x.atob(rec, (s + "5").c_str()), 1);
    EXPECT_EQ(rec[0], x.n);
    char out[48];
    EXPECT_EQ(std::string(x.btoa(out, rec)), s);
  }
}
