// Large decimals: layout, text forms, comparison, powers of ten, checked
// against decimal strings and 128-bit integers over random values of every
// size; and the size dispatcher.
#include "binq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "bin.h"

namespace {

using u128 = unsigned __int128;

// The index is the size in bytes, with a filler at 0. From 9 bytes up an entry is 19 digits for
// each full 8-byte word plus the entry for the bytes left over: 21 bytes give 19 + 19 +
// kCapacity[5] = 50.
const int kCapacity[22] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 23, 26, 28, 31, 33, 35, 38, 40, 42, 45, 47, 50};

// Walks from the highest byte down, so the byte at the lowest address ends up least significant:
// bytes 1, 2 give 2 * 256 + 1 = 513. len may be at most 8, or the top bytes are shifted out.
uint64_t word(const unsigned char* p, int from, int len) {
  uint64_t v = 0;
  for (int i = from + len; i-- > from;) v = v << 8 | p[i];
  return v;
}

// An all-zero or empty string becomes "0" rather than "", which matches how a zero value prints.
std::string strip(const std::string& s) {
  std::size_t i = s.find_first_not_of('0');
  return i == std::string::npos ? "0" : s.substr(i);
}

// Keeping the last n digits is the value modulo 10^n. The result can start with zeros, so it has
// to go through strip before it is compared with printed text.
std::string last(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

// -1, 0, 1 of two digit strings without leading zeros.
int cmp(const std::string& a, const std::string& b) {
  // Without leading zeros the longer string is the larger number. Text order alone would put "10"
  // before "9".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Expects digits only. Any 38-digit number fits in 128 bits, and the callers pass only values read
// at size 16, whose capacity is 38.
u128 to128(const std::string& s) {
  u128 v = 0;
  for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// Digits come out lowest first, hence the insertion at the front. The loop body runs before the
// test so that 0 gives "0" and not an empty string.
std::string of128(u128 v) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

// 10^38 is the largest power that fits in 128 bits; the calls below stay at 37 or less.
u128 pow10(int k) {
  u128 p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

std::string plain(const void* v, int n) {
  char t[80];
  EXPECT_EQ(YBINARIO_converteu_de_binario(t, v, n), 1);
  return t;
}

}  // namespace

TEST(Binq, ReadsLongTextsByPosition) {
  BINQ9 q;
  // The last 19 of the 21 digits fill the first 8 bytes as one binary integer, and the leading
  // "31" goes into byte 8.
  EXPECT_EQ(BINQ9_atob(&q, "314159265358979323846"), 1);
  EXPECT_EQ(q.b[8], 31);
  EXPECT_EQ(word(q.b, 0, 8), 4159265358979323846u);
  BINQ9 r;
  // This is the same number with a 7 in front, 22 digits in all. The 7 lies beyond the 21-digit
  // capacity, so the bytes must equal those of q.
  EXPECT_EQ(BINQ9_atob(&r, "7314159265358979323846"), 1);
  EXPECT_EQ(std::memcmp(&q, &r, 9), 0);

  BINQ17 w;
  // The 40 digits split from the right into 19, 19 and 2, which fills all three parts of a 17-byte
  // value.
  EXPECT_EQ(BINQ17_atob(&w, "9876543210987654321012345678901234567899"), 1);
  EXPECT_EQ(w.b[16], 98);
  EXPECT_EQ(word(w.b, 8, 8), 7654321098765432101u);
  EXPECT_EQ(word(w.b, 0, 8), 2345678901234567899u);
  // The 25 digits split into 6 and 19. The low word is eighteen zeros and a 1, so its leading
  // zeros must count as positions and not shift 123456 out of the second word.
  EXPECT_EQ(BINQ17_atob(&w, "1234560000000000000000001"), 1);
  EXPECT_EQ(w.b[16], 0);
  EXPECT_EQ(word(w.b, 8, 8), 123456u);
  EXPECT_EQ(word(w.b, 0, 8), 1u);

  BINQ16 s;
  // The fill pattern makes a byte that the reader leaves unwritten show up in the printed value.
  std::memset(&s, 0xAA, sizeof s);
  EXPECT_EQ(BINQ16_atob(&s, ""), 0);
  EXPECT_EQ(plain(&s, 16), "0");
  EXPECT_EQ(BINQ16_atob(&s, "0"), 0);
  EXPECT_EQ(BINQ16_atob(&s, " 42"), 1);
  EXPECT_EQ(plain(&s, 16), "42");
  // Digits only up to 19 characters: "12a4" reads 12.
  EXPECT_EQ(BINQ16_atob(&s, "12a4"), 1);
  EXPECT_EQ(plain(&s, 16), "12");
  // Past the capacity the leading digits drop: 40 nines into BINQ16.
  BINQ16_atob(&s, std::string(40, '9').c_str());
  EXPECT_EQ(plain(&s, 16), std::string(38, '9'));
  // 20 zeros read as zero though the text is long.
  EXPECT_EQ(BINQ16_atob(&s, std::string(20, '0').c_str()), 0);
}

TEST(Binq, WritesFixedPoint) {
  BINQ9 q{};
  char t[80];
  EXPECT_STREQ(BINQ9_btoa(t, &q), "0");
  EXPECT_STREQ(BINQ9_btoafixo(t, &q, 2), "0.00");
  BINQ9_atob(&q, "5");
  EXPECT_STREQ(BINQ9_btoafixo(t, &q, 3), "0.005");
  BINQ9_atob(&q, "314159265358979323846");
  EXPECT_STREQ(BINQ9_btoa(t, &q), "314159265358979323846");
  EXPECT_STREQ(BINQ9_btoafixo(t, &q, 20), "3.14159265358979323846");
  EXPECT_STREQ(BINQ9_btoafixo(t, &q, 19), "31.4159265358979323846");
  // As many decimals as digits leaves nothing before the point, so a single 0 is put there; with
  // 23 decimals two more zeros follow the point.
  EXPECT_STREQ(BINQ9_btoafixo(t, &q, 21), "0.314159265358979323846");
  EXPECT_STREQ(BINQ9_btoafixo(t, &q, 23), "0.00314159265358979323846");
  BINQ10 x;
  BINQ10_atob(&x, "7");
  EXPECT_STREQ(BINQ10_btoafixo(t, &x, 4), "0.0007");
  EXPECT_STREQ(BINQ10_btoafixo(t, &x, 30), ("0." + std::string(29, '0') + "7").c_str());
  BINQ21 z{};
  EXPECT_STREQ(BINQ21_btoa(t, &z), "0");
  // A high word beyond its leading digits prints as the number it is.
  q.b[8] = 255;
  // The 255 takes three digits and the low word 19, so the text has 22 digits, one more than the
  // capacity of 21.
  EXPECT_EQ(std::strlen(BINQ9_btoa(t, &q)), 22u);
  EXPECT_EQ(std::string(t).substr(0, 3), "255");
}

TEST(Binq, ReadsFixedPoint) {
  struct Case { const char* text; int dec; const char* want; };
  // Extra decimals are cut, not rounded ("1.239" gives 123), and missing ones become zeros.
  // Reading ends at the first character that does not fit, so "1.2.3" counts as 1.2 and "-5" as 0.
  // A negative decimal count acts as 0.
  const Case cases[] = {{"1.239", 2, "123"}, {"1", 2, "100"},   {"12.3", 2, "1230"}, {"12.345", 2, "1234"},
                        {" 7", 2, "700"},    {".5", 2, "50"},   {"-5", 2, "0"},      {"abc", 2, "0"},
                        {"", 2, "0"},        {"1.2.3", 3, "1200"}, {"9", 0, "9"},    {"9.9", -3, "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BINQ18 v;
    // The reader answers 1 for a nonzero value and 0 for zero. The std::string makes this a
    // comparison of contents instead of pointers.
    EXPECT_EQ(BINQ18_atob_fixo(&v, c.text, c.dec), std::string(c.want) != "0" ? 1 : 0);
    EXPECT_EQ(plain(&v, 18), c.want);
  }
  // At most 49 digits are copied into a BINQ9 (then its last 21 kept).
  BINQ9 q;
  // The 2 is the 50th digit. Had it been copied, the 21 digits kept would end in 2 instead of
  // being all ones.
  std::string many = std::string(49, '1') + "2";
  BINQ9_atob_fixo(&q, many.c_str(), 0);
  EXPECT_EQ(plain(&q, 9), std::string(21, '1'));
  // Two digits and 19 added zeros make exactly 21, the most this size holds, so nothing is
  // dropped.
  BINQ9_atob_fixo(&q, "12", 19);
  EXPECT_EQ(plain(&q, 9), "12" + std::string(19, '0'));
}

// The zeros for missing decimals used to run past the work area: a huge
// decimal count now gives the value modulo 10^capacity, 0 here.
TEST(Binq, MissingDecimalsStopAtTheBuffer) {
  // Each count appends more zeros than the 50 digits a BINQ21 keeps, so all the nines are pushed
  // out. The last count is the largest int, where adding to it would overflow.
  for (int dec : {60, 1000, 0x7FFFFFFF}) {
    SCOPED_TRACE(dec);
    BINQ21 v;
    std::memset(&v, 0x55, sizeof v);
    EXPECT_EQ(BINQ21_atob_fixo(&v, std::string(69, '9').c_str(), dec), 0);
    EXPECT_EQ(plain(&v, 21), "0");
  }
  BINQ21 v;
  BINQ21_atob_fixo(&v, "123", 48);  // 51 digits: the leading 1 drops
  EXPECT_EQ(plain(&v, 21), "23" + std::string(48, '0'));
  char t[64];
  // Both calls name size 9, so v only serves as a buffer that is large enough. The 7 is far beyond
  // the 21 digits kept.
  YBINARIO_atobfixo(9, &v, "7", 5000);
  EXPECT_STREQ(YBINARIO_btoafixo(9, t, &v, 0), "0");
}

TEST(Binq, ComparesHighWordFirst) {
  BINQ17 a{}, b{};
  a.b[16] = 1;
  // 38 nines fill both low words, while a is 10^38, larger by just 1. A comparison that began at
  // the low end would give the opposite answer.
  BINQ17_atob(&b, std::string(38, '9').c_str());
  EXPECT_EQ(b.b[16], 0);
  EXPECT_EQ(BINQ17_compara(&a, &b), 1);
  EXPECT_EQ(BINQ17_compara(&b, &a), -1);
  EXPECT_EQ(BINQ17_compara(&a, &a), 0);
}

TEST(Binq, PowersOfTen) {
  BINQ16 v, q;
  BINQ16_atob(&v, "12345");
  EXPECT_EQ(BINQ16_div_por_100(&q, &v), 45);
  EXPECT_EQ(plain(&q, 16), "123");
  // Source and destination are the same object here, so the division has to work in place: 123
  // becomes 12, remainder 3.
  EXPECT_EQ(BINQ16_div_por_10(&q, &q), 3);
  EXPECT_EQ(plain(&q, 16), "12");
  BINQ16_atob(&v, "7");
  EXPECT_EQ(BINQ16_div_por_100(&q, &v), 7);
  EXPECT_EQ(plain(&q, 16), "0");
  EXPECT_EQ(BINQ16_div_por_potencia_de_dez(&q, &v, 0), 0);
  EXPECT_EQ(plain(&q, 16), "7");

  BINQ16_atob(&v, "1");
  // 1 followed by 38 zeros has 39 digits, one too many for this size, so the 1 drops and zero
  // remains. A power of 37 is the largest that keeps it.
  BINQ16_mul_por_potencia_de_dez(&q, &v, 38);
  EXPECT_EQ(plain(&q, 16), "0");
  BINQ16_mul_por_potencia_de_dez(&q, &v, 25);
  EXPECT_EQ(plain(&q, 16), "1" + std::string(25, '0'));
  BINQ16_mul_por_potencia_de_dez(&q, &v, 37);
  EXPECT_EQ(plain(&q, 16), "1" + std::string(37, '0'));
  BINQ16_mul_por_10(&v, &v);
  BINQ16_mul_por_100(&v, &v);
  EXPECT_EQ(plain(&v, 16), "1000");
  // A huge power ends at once instead of running 400 million rounds.
  BINQ16_mul_por_potencia_de_dez(&q, &v, 4000000000u);
  EXPECT_EQ(plain(&q, 16), "0");
  BINQ21 w;
  BINQ21_atob(&w, "5");
  // 5 and 49 zeros fill all 50 digits. Dividing by 10^48 in place then leaves 50 with remainder 0.
  BINQ21_mul_por_potencia_de_dez(&w, &w, 49);
  EXPECT_EQ(plain(&w, 21), "5" + std::string(49, '0'));
  EXPECT_EQ(BINQ21_div_por_potencia_de_dez(&w, &w, 48), 0);
  EXPECT_EQ(plain(&w, 21), "50");
}

// Random values of every size against decimal strings (and 128-bit integers
// where they fit): layout, text, comparison, division and multiplication.
TEST(Binq, AgreesWithIndependentArithmetic) {
  // The fixed seed produces the same values on each run, so a failure can be repeated.
  std::mt19937_64 rng(2026);
  for (int n = 9; n <= 21; ++n) {
    SCOPED_TRACE(n);
    const int cap = kCapacity[n];
    auto random_digits = [&] {
      // The length is drawn from 1 to cap, so short values occur as well as full ones. Leading
      // zeros can occur too, which is why the expected text is stripped.
      int len = 1 + static_cast<int>(rng() % static_cast<uint64_t>(cap));
      std::string s;
      for (int i = 0; i < len; ++i) s += static_cast<char>('0' + rng() % 10);
      return s;
    };
    for (int it = 0; it < 150; ++it) {
      const std::string s = random_digits(), t = random_digits();
      const std::string ss = strip(s), ts = strip(t);
      unsigned char a[21], b[21];
      YBINARIO_converteu_para_binario(a, n, s.c_str());
      YBINARIO_converteu_para_binario(b, n, t.c_str());
      // This stops the test on failure, because the checks that follow all take a as correctly
      // read.
      ASSERT_EQ(plain(a, n), ss);
      // Layout: word 0 holds the last 19 digits, then 19 more or the lead.
      std::string p = std::string(60 - ss.size(), '0') + ss;
      // p is padded to 60 digits, so positions are fixed: 41 to 59 belong to the first word, 22 to
      // 40 to the second, and whatever lies before to the third.
      EXPECT_EQ(word(a, 0, 8), std::stoull(p.substr(41)));
      if (n >= 17) {
        EXPECT_EQ(word(a, 8, 8), std::stoull(p.substr(22, 19)));
        EXPECT_EQ(word(a, 16, n - 16), std::stoull(p.substr(0, 22)));
      } else {
        EXPECT_EQ(word(a, 8, n - 8), std::stoull(p.substr(0, 41)));
      }
      EXPECT_EQ(YBINARIO_compara(n, a, b), cmp(ss, ts));
      // Up to 59 decimals goes beyond the 50 digits of the largest size, so texts with zeros right
      // after the point are covered.
      int dec = static_cast<int>(rng() % 60);
      char fixed[96];
      YBINARIO_btoafixo(n, fixed, a, dec);
      // Pads to dec + 1 digits so that one digit is left before the point: "7" with 2 decimals
      // becomes "007" and then "0.07".
      std::string padded = ss.size() <= static_cast<std::size_t>(dec)
                               ? std::string(dec + 1 - ss.size(), '0') + ss : ss;
      std::string want = dec == 0 ? ss : padded.substr(0, padded.size() - dec) + "." + padded.substr(padded.size() - dec);
      EXPECT_EQ(fixed, want);
      if (padded.size() <= 49) {  // within every size's fixed-text limit
        unsigned char back[21];
        YBINARIO_atobfixo(n, back, fixed, dec);
        EXPECT_EQ(std::memcmp(back, a, static_cast<std::size_t>(n)), 0);
      }

      if (n < 16) continue;
      unsigned k = static_cast<unsigned>(rng() % 12);
      unsigned char q[21];
      int32_t rem = 0;
      switch (n) {
        case 16: rem = BINQ16_div_por_potencia_de_dez(reinterpret_cast<BINQ16*>(q), reinterpret_cast<BINQ16*>(a), k); break;
        case 17: rem = BINQ17_div_por_potencia_de_dez(reinterpret_cast<BINQ17*>(q), reinterpret_cast<BINQ17*>(a), k); break;
        case 18: rem = BINQ18_div_por_potencia_de_dez(reinterpret_cast<BINQ18*>(q), reinterpret_cast<BINQ18*>(a), k); break;
        case 19: rem = BINQ19_div_por_potencia_de_dez(reinterpret_cast<BINQ19*>(q), reinterpret_cast<BINQ19*>(a), k); break;
        case 20: rem = BINQ20_div_por_potencia_de_dez(reinterpret_cast<BINQ20*>(q), reinterpret_cast<BINQ20*>(a), k); break;
        default: rem = BINQ21_div_por_potencia_de_dez(reinterpret_cast<BINQ21*>(q), reinterpret_cast<BINQ21*>(a), k); break;
      }
      // Dividing by 10^k cuts the last k digits off the text, and these are the remainder: 12345
      // with k = 2 gives 123 and 45.
      std::string qs = ss.size() > k ? ss.substr(0, ss.size() - k) : "0";
      std::string rs = ss.size() > k ? ss.substr(ss.size() - k) : ss;
      EXPECT_EQ(plain(q, n), k == 0 ? ss : qs);
      // A remainder of up to 9 digits fits in 32 bits, while 10 digits may not. For k = 0 rs is
      // empty, and std::stol would throw.
      if (k > 0 && k <= 9) {
        EXPECT_EQ(rem, std::stol(rs));
      }
      if (n == 16) {
        EXPECT_EQ(plain(q, n), of128(to128(ss) / pow10(static_cast<int>(k))));
        if (k <= 9) {
          EXPECT_EQ(static_cast<u128>(rem), to128(ss) % pow10(static_cast<int>(k)));
        }
      }
      unsigned m = static_cast<unsigned>(rng() % 60);
      switch (n) {
        case 16: BINQ16_mul_por_potencia_de_dez(reinterpret_cast<BINQ16*>(q), reinterpret_cast<BINQ16*>(a), m); break;
        case 17: BINQ17_mul_por_potencia_de_dez(reinterpret_cast<BINQ17*>(q), reinterpret_cast<BINQ17*>(a), m); break;
        case 18: BINQ18_mul_por_potencia_de_dez(reinterpret_cast<BINQ18*>(q), reinterpret_cast<BINQ18*>(a), m); break;
        case 19: BINQ19_mul_por_potencia_de_dez(reinterpret_cast<BINQ19*>(q), reinterpret_cast<BINQ19*>(a), m); break;
        case 20: BINQ20_mul_por_potencia_de_dez(reinterpret_cast<BINQ20*>(q), reinterpret_cast<BINQ20*>(a), m); break;
        default: BINQ21_mul_por_potencia_de_dez(reinterpret_cast<BINQ21*>(q), reinterpret_cast<BINQ21*>(a), m); break;
      }
      // Multiplying appends m zeros and keeps the last cap digits. At size 16, 123 with m = 36 has
      // 39 digits, so the 1 drops and 23 with 36 zeros remains.
      EXPECT_EQ(plain(q, n), strip(last(ss + std::string(m, '0'), static_cast<std::size_t>(cap))));
      if (n == 16) {
        u128 v = to128(ss);
        // Removing the 38th digit before each step keeps the product below 10^38, so the 128-bit
        // integer cannot overflow and the digits drop as they do in the value under test.
        for (unsigned i = 0; i < m; ++i) v = v % pow10(37) * 10;
        EXPECT_EQ(plain(q, n), of128(v));
      }
    }
  }
}

TEST(Binario, DispatchesBySize) {
  for (int n = 1; n <= 21; ++n) EXPECT_EQ(YBINARIO_max_digitos_decimais(n), kCapacity[n]);
  for (int bad : {0, 22, -1, 1000}) {
    SCOPED_TRACE(bad);
    // Both buffers hold the same bytes, so the -1 expected from the comparison can only come from
    // the bad size.
    unsigned char a[32] = {1}, b[32] = {1};
    char t[8] = "keep";
    EXPECT_EQ(YBINARIO_max_digitos_decimais(bad), 1);
    EXPECT_EQ(YBINARIO_compara(bad, a, b), -1);
    EXPECT_EQ(YBINARIO_converteu_para_binario(a, bad, "5"), 0);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(YBINARIO_converteu_de_binario(t, a, bad), 0);
    EXPECT_EQ(YBINARIO_converteu_n_de_binario(t, a, bad, 3), 0);
    EXPECT_STREQ(t, "keep");
    EXPECT_EQ(YBINARIO_move_para_de(a, 9, b, bad), 0);
    EXPECT_EQ(a[0], 1);
    EXPECT_STREQ(YBINARIO_btoafixo(bad, t, a, 2), "");
  }
  // 1 to 8 bytes are the binary integers: 70000 in 2 bytes keeps 4464.
  unsigned char v[8];
  EXPECT_EQ(YBINARIO_converteu_para_binario(v, 2, "70000"), 1);
  EXPECT_EQ(v[0] | v[1] << 8, 4464);
  // At this size the answer is 1 even for text without digits, whereas the BINQ readers answer 0
  // when the value is zero.
  EXPECT_EQ(YBINARIO_converteu_para_binario(v, 4, "abc"), 1);
  char t[64];
  YBINARIO_atobfixo(3, v, "12.3", 2);
  EXPECT_STREQ(YBINARIO_btoafixo(3, t, v, 2), "12.30");
  EXPECT_STREQ(YBINARIO_btoafixo(3, t, v, -1), "1230");
  unsigned char w[8];
  YBINARIO_converteu_para_binario(w, 3, "1231");
  EXPECT_EQ(YBINARIO_compara(3, v, w), -1);

  BINQ9 q;
  BINQ9_atob(&q, "123");
  // The last argument is the exact number of digits: 123 is padded to "00123" for 5 and cut to its
  // last two digits for 2.
  EXPECT_EQ(YBINARIO_converteu_n_de_binario(t, &q, 9, 5), 1);
  EXPECT_STREQ(t, "00123");
  YBINARIO_converteu_n_de_binario(t, &q, 9, 2);
  EXPECT_STREQ(t, "23");
  YBINARIO_converteu_n_de_binario(t, &q, 9, 0);
  EXPECT_STREQ(t, "");

  // Size above 21 zeroes that many bytes; 0 and negative sizes touch nothing.
  unsigned char z[25];
  std::memset(z, 0x77, sizeof z);
  YBINARIO_atobfixo(0, z, "5", 0);
  YBINARIO_atobfixo(-1, z, "5", 0);
  EXPECT_EQ(z[0], 0x77);
  YBINARIO_atobfixo(24, z, "5", 0);
  EXPECT_EQ(z[23], 0);
  EXPECT_EQ(z[24], 0x77);
}

TEST(Binario, MovesBetweenSizes) {
  BINQ21 big;
  std::string fifty;
  // The digits run from 1 to 9 and repeat, without zeros, so a digit lost or moved changes the
  // text.
  for (int i = 0; i < 50; ++i) fifty += static_cast<char>('1' + i % 9);
  BINQ21_atob(&big, fifty.c_str());
  BINQ9 small;
  EXPECT_EQ(YBINARIO_move_para_de(&small, 9, &big, 21), 1);
  // Nine bytes hold 21 digits, so digits 29 to 49 of the 50 remain.
  EXPECT_EQ(plain(&small, 9), fifty.substr(29));
  BINQ21 back;
  EXPECT_EQ(YBINARIO_move_para_de(&back, 21, &small, 9), 1);
  EXPECT_EQ(plain(&back, 21), fifty.substr(29));
  unsigned char b2[2];
  EXPECT_EQ(YBINARIO_move_para_de(b2, 2, &small, 9), 1);
  BIN8 full;
  // The expected bytes come from reading the same 21 digits as a binary integer. A move to 8 bytes
  // or fewer must convert the decimal words, not copy their bytes.
  _ato8(&full, fifty.substr(29).c_str());
  EXPECT_EQ(b2[0], full.b[0]);
  EXPECT_EQ(b2[1], full.b[1]);
  // All bits set is 2^64 - 1, a 20-digit number. It has to be split by decimal digits, since a low
  // word holds only 19 of them.
  unsigned char b8[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(YBINARIO_move_para_de(&big, 21, b8, 8), 1);
  EXPECT_EQ(plain(&big, 21), "18446744073709551615");
  EXPECT_EQ(YBINARIO_move_para_de(&big, 22, b8, 8), 0);
}
