// Amounts in words: the texts a Brazilian reader finds on a cheque, the
// agreement of the currency and cents words, bad digit texts, the capacity
// cut and the currency settings.
#include "extenso.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

std::string words(const char* digits, int cap = 400) {
  char out[400];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(EXTENSO_escreve_valor(out, cap, digits), out);
  return out;
}

const std::string kTwentyNines =
    "(NOVECENTOS E NOVENTA E NOVE QUATRILHOES, NOVECENTOS E NOVENTA E NOVE TRILHOES, "
    "NOVECENTOS E NOVENTA E NOVE BILHOES, NOVECENTOS E NOVENTA E NOVE MILHOES, "
    "NOVECENTOS E NOVENTA E NOVE MIL, NOVECENTOS E NOVENTA E NOVE REAIS E NOVENTA E NOVE "
    "CENTAVOS)";

// Reads a text back into its integer part and cents, from a word list of its
// own, so that a wrong word, a lost group or a wrong scale shows up as
// another number. Also reports which currency and cents words it met.
struct Reading {
  uint64_t whole = 0;
  int cents = 0;
  std::string currency;  // "REAL", "REAIS", "DE REAIS" or empty
  std::string cents_word;
  bool ok = true;
};

Reading read_back(const std::string& text) {
  static const std::map<std::string, uint64_t> values = {
      {"UM", 1},          {"DOIS", 2},          {"TRES", 3},           {"QUATRO", 4},
      {"CINCO", 5},       {"SEIS", 6},          {"SETE", 7},           {"OITO", 8},
      {"NOVE", 9},        {"DEZ", 10},          {"ONZE", 11},          {"DOZE", 12},
      {"TREZE", 13},      {"QUATORZE", 14},     {"QUINZE", 15},        {"DEZESSEIS", 16},
      {"DEZESSETE", 17},  {"DEZOITO", 18},      {"DEZENOVE", 19},      {"VINTE", 20},
      {"TRINTA", 30},     {"QUARENTA", 40},     {"CINQUENTA", 50},     {"SESSENTA", 60},
      {"SETENTA", 70},    {"OITENTA", 80},      {"NOVENTA", 90},       {"CEM", 100},
      {"CENTO", 100},     {"DUZENTOS", 200},    {"TREZENTOS", 300},    {"QUATROCENTOS", 400},
      {"QUINHENTOS", 500}, {"SEISCENTOS", 600}, {"SETECENTOS", 700},   {"OITOCENTOS", 800},
      {"NOVECENTOS", 900}};
  static const std::map<std::string, uint64_t> scales = {
      {"MIL", 1000ull},
      {"MILHAO", 1000000ull},
      {"MILHOES", 1000000ull},
      {"BILHAO", 1000000000ull},
      {"BILHOES", 1000000000ull},
      {"TRILHAO", 1000000000000ull},
      {"TRILHOES", 1000000000000ull},
      {"QUATRILHAO", 1000000000000000ull},
      {"QUATRILHOES", 1000000000000000ull}};
  Reading r;
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
    r.ok = false;
    return r;
  }
  std::string body = text.substr(1, text.size() - 2);
  for (auto& c : body)
    if (c == ',') c = ' ';
  std::istringstream in(body);
  uint64_t total = 0, group = 0;
  std::string w, prev;
  while (in >> w) {
    if (auto v = values.find(w); v != values.end()) {
      group += v->second;
    } else if (auto s = scales.find(w); s != scales.end()) {
      total += group * s->second;
      group = 0;
    } else if (w == "REAL" || w == "REAIS") {
      r.whole = total + group;
      r.currency = prev == "DE" ? "DE " + w : w;
      total = group = 0;
    } else if (w == "CENTAVO" || w == "CENTAVOS") {
      r.cents = static_cast<int>(group);
      r.cents_word = w;
      group = 0;
    } else if (w != "E" && w != "DE") {
      r.ok = false;
    }
    prev = w;
  }
  if (group != 0 || total != 0) r.ok = false;  // words left without a currency or cents word
  return r;
}

// What the reading must say of an integer part and cents.
void expect_reads_as(const std::string& digits, uint64_t whole, int cents) {
  SCOPED_TRACE(digits);
  std::string text = words(digits.c_str());
  Reading r = read_back(text);
  ASSERT_TRUE(r.ok) << text;
  EXPECT_EQ(r.whole, whole) << text;
  EXPECT_EQ(r.cents, cents) << text;
  const char* currency = whole == 0                            ? ""
                         : whole == 1                          ? "REAL"
                         : whole % 1000000 == 0 ? "DE REAIS"
                                                               : "REAIS";
  EXPECT_EQ(r.currency, currency) << text;
  EXPECT_EQ(r.cents_word, cents == 0 ? "" : cents == 1 ? "CENTAVO" : "CENTAVOS") << text;
  EXPECT_EQ(text.find("  "), std::string::npos) << text;
  EXPECT_EQ(text.find("ZERO"), std::string::npos) << text;
}

}  // namespace

// The cases the design names, exactly.
TEST(Extenso, DesignedCases) {
  struct Case { const char* digits; std::string text; };
  const Case cases[] = {
      {"100", "(UM REAL)"},
      {"5", "(CINCO CENTAVOS)"},
      {"1", "(UM CENTAVO)"},
      {"010", "(DEZ CENTAVOS)"},
      {"101", "(UM REAL E UM CENTAVO)"},
      {"2001", "(VINTE REAIS E UM CENTAVO)"},
      {"150000", "(UM MIL E QUINHENTOS REAIS)"},
      {"120000", "(UM MIL E DUZENTOS REAIS)"},
      {"123456", "(UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS)"},
      {"100100", "(UM MIL, UM REAIS)"},
      {"100000000", "(UM MILHAO DE REAIS)"},
      {"1000000000", "(DEZ MILHOES DE REAIS)"},
      {"000", "()"},
      {"99999999999999999999", kTwentyNines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(words(c.digits), c.text);
  }
}

// Written out by hand, from one cent to the largest amount: every word of
// the tables, the "E" inside and between groups, "DE" before the currency
// after whole millions, and leading zeros.
TEST(Extenso, SpelledAsOnACheque) {
  struct Case { const char* digits; const char* text; };
  const Case cases[] = {
      {"01", "(UM CENTAVO)"},
      {"0", "()"},
      {"00", "()"},
      {"2", "(DOIS CENTAVOS)"},
      {"15", "(QUINZE CENTAVOS)"},
      {"99", "(NOVENTA E NOVE CENTAVOS)"},
      {"250", "(DOIS REAIS E CINQUENTA CENTAVOS)"},
      {"300", "(TRES REAIS)"},
      {"460", "(QUATRO REAIS E SESSENTA CENTAVOS)"},
      {"614", "(SEIS REAIS E QUATORZE CENTAVOS)"},
      {"717", "(SETE REAIS E DEZESSETE CENTAVOS)"},
      {"870", "(OITO REAIS E SETENTA CENTAVOS)"},
      {"980", "(NOVE REAIS E OITENTA CENTAVOS)"},
      {"1100", "(ONZE REAIS)"},
      {"1200", "(DOZE REAIS)"},
      {"1300", "(TREZE REAIS)"},
      {"1600", "(DEZESSEIS REAIS)"},
      {"1800", "(DEZOITO REAIS)"},
      {"1919", "(DEZENOVE REAIS E DEZENOVE CENTAVOS)"},
      {"2100", "(VINTE E UM REAIS)"},
      {"3240", "(TRINTA E DOIS REAIS E QUARENTA CENTAVOS)"},
      {"5000", "(CINQUENTA REAIS)"},
      {"9900", "(NOVENTA E NOVE REAIS)"},
      {"10000", "(CEM REAIS)"},
      {"10100", "(CENTO E UM REAIS)"},
      {"11000", "(CENTO E DEZ REAIS)"},
      {"11500", "(CENTO E QUINZE REAIS)"},
      {"19999", "(CENTO E NOVENTA E NOVE REAIS E NOVENTA E NOVE CENTAVOS)"},
      {"20000", "(DUZENTOS REAIS)"},
      {"34567", "(TREZENTOS E QUARENTA E CINCO REAIS E SESSENTA E SETE CENTAVOS)"},
      {"40000", "(QUATROCENTOS REAIS)"},
      {"60060", "(SEISCENTOS REAIS E SESSENTA CENTAVOS)"},
      {"70700", "(SETECENTOS E SETE REAIS)"},
      {"88800", "(OITOCENTOS E OITENTA E OITO REAIS)"},
      {"90001", "(NOVECENTOS REAIS E UM CENTAVO)"},
      {"100000", "(UM MIL REAIS)"},
      {"200000", "(DOIS MIL REAIS)"},
      {"110000", "(UM MIL E CEM REAIS)"},
      {"1000000", "(DEZ MIL REAIS)"},
      {"10000000", "(CEM MIL REAIS)"},
      {"10000100", "(CEM MIL, UM REAIS)"},
      {"12345678",
       "(CENTO E VINTE E TRES MIL, QUATROCENTOS E CINQUENTA E SEIS REAIS E SETENTA E OITO "
       "CENTAVOS)"},
      {"100000001", "(UM MILHAO DE REAIS E UM CENTAVO)"},
      {"200000000", "(DOIS MILHOES DE REAIS)"},
      {"120000000", "(UM MILHAO E DUZENTOS MIL REAIS)"},
      {"150000000", "(UM MILHAO E QUINHENTOS MIL REAIS)"},
      {"100000100", "(UM MILHAO, UM REAIS)"},
      {"123456789",
       "(UM MILHAO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA E SETE REAIS E "
       "OITENTA E NOVE CENTAVOS)"},
      {"100000000000", "(UM BILHAO DE REAIS)"},
      {"120000000000", "(UM BILHAO E DUZENTOS MILHOES DE REAIS)"},
      {"100020000000", "(UM BILHAO E DUZENTOS MIL REAIS)"},
      {"300000000000000", "(TRES TRILHOES DE REAIS)"},
      {"100000000000000000", "(UM QUATRILHAO DE REAIS)"},
      {"200000000000000000", "(DOIS QUATRILHOES DE REAIS)"},
      {"00000000000000000100", "(UM REAL)"},
      {"0000000100000000", "(UM MILHAO DE REAIS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(words(c.digits), c.text);
  }
}

// The amounts whose words can differ read back as the number they spell, with
// the currency and cents words agreeing: every whole part below 2.100 (each
// with other cents) and every cents value, every group of three digits alone
// at every scale and after a thousand (the joins " E " and ", " depend on the
// group after), and a sample of 20-digit amounts with zero groups inside.
TEST(Extenso, ReadsBackAsTheAmount) {
  auto check = [](uint64_t whole, int cents) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu%02d", static_cast<unsigned long long>(whole), cents);
    expect_reads_as(digits, whole, cents);
  };
  for (uint64_t whole = 0; whole < 2100; ++whole) check(whole, static_cast<int>(whole * 7 % 100));
  for (int cents = 0; cents < 100; ++cents)
    for (uint64_t whole : {0ull, 1ull, 2ull, 1000000ull}) check(whole, cents);
  uint64_t scale = 1;
  for (int k = 0; k < 6; ++k, scale *= 1000)
    for (uint64_t g = 1; g < 1000; ++g) {
      check(g * scale, 0);
      check(g * scale + 1, 1);
    }
  for (uint64_t thousands : {1ull, 2ull, 21ull, 100ull, 101ull, 999ull, 1000ull, 1001ull})
    for (uint64_t g = 0; g < 1000; ++g) check(thousands * 1000 + g, 0);
  std::mt19937_64 rng(107);
  for (int i = 0; i < 20000; ++i) {
    // Whole parts of up to 18 digits, often with zero groups inside.
    uint64_t whole = 0;
    for (int g = 0; g < 6; ++g) whole = whole * 1000 + (rng() % 3 == 0 ? 0 : rng() % 1000);
    int cents = static_cast<int>(rng() % 100);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%018llu%02d", static_cast<unsigned long long>(whole),
                  cents);
    expect_reads_as(digits, whole, cents);
  }
}

// A bad digit text writes the empty text over whatever the buffer held.
TEST(Extenso, BadDigitsGiveTheEmptyText) {
  const char* cases[] = {"", "12,50", "-100", " 100", "100 ", "1a", "+5",
                         "123456789012345678901", "000000000000000000000"};
  for (const char* digits : cases) {
    SCOPED_TRACE(digits);
    EXPECT_EQ(words(digits), "");
  }
  EXPECT_EQ(words(nullptr), "");
  EXPECT_EQ(EXTENSO_escreve_valor(nullptr, 100, "100"), nullptr);
}

// The text is cut to the capacity, NUL included, and nothing is written
// beyond it; a capacity below 1 leaves the buffer untouched.
TEST(Extenso, CutToTheCapacity) {
  EXPECT_EQ(words("123456", 10), "(UM MIL, ");
  EXPECT_EQ(words("100", 1), "");
  for (const char* digits : {"99999999999999999999", "123456"}) {
    std::string full = words(digits);
    for (int cap = 0; cap <= static_cast<int>(full.size()) + 2; ++cap) {
      SCOPED_TRACE(cap);
      char out[400];
      std::memset(out, '#', sizeof out);
      EXTENSO_escreve_valor(out, cap, digits);
      std::size_t kept = cap == 0 ? 0 : std::min<std::size_t>(full.size(), cap - 1);
      if (cap > 0) {
        EXPECT_EQ(std::string(out), full.substr(0, kept));
      }
      for (std::size_t i = cap == 0 ? 0 : kept + 1; i < sizeof out; ++i) ASSERT_EQ(out[i], '#') << i;
    }
  }
  char out[4] = "abc";
  EXTENSO_escreve_valor(out, -5, "100");
  EXPECT_STREQ(out, "abc");
}

// The currency words: " REAL" / " REAIS" at load, then the POS's own, cut to
// 20 characters after the blank; a null word keeps its setting.
TEST(Extenso, CurrencyWords) {
  EXPECT_STREQ(EXTENSO_txt_moeda_sing, " REAL");
  EXPECT_STREQ(EXTENSO_txt_moeda_plur, " REAIS");

  EXPECT_EQ(EXTENSO_moeda("DOLAR", "DOLARES"), EXTENSO_txt_moeda_plur);
  EXPECT_STREQ(EXTENSO_txt_moeda_sing, " DOLAR");
  EXPECT_STREQ(EXTENSO_txt_moeda_plur, " DOLARES");
  EXPECT_EQ(words("100"), "(UM DOLAR)");
  EXPECT_EQ(words("101"), "(UM DOLAR E UM CENTAVO)");
  EXPECT_EQ(words("200"), "(DOIS DOLARES)");
  EXPECT_EQ(words("100100"), "(UM MIL, UM DOLARES)");
  EXPECT_EQ(words("100000000"), "(UM MILHAO DE DOLARES)");
  EXPECT_EQ(words("99"), "(NOVENTA E NOVE CENTAVOS)");

  EXTENSO_moeda(nullptr, "EUROS");
  EXPECT_STREQ(EXTENSO_txt_moeda_sing, " DOLAR");
  EXPECT_STREQ(EXTENSO_txt_moeda_plur, " EUROS");

  EXTENSO_moeda("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "");
  EXPECT_STREQ(EXTENSO_txt_moeda_sing, " ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(EXTENSO_txt_moeda_plur, " ");

  // A word taken from the setting it replaces.
  EXTENSO_moeda(EXTENSO_txt_moeda_sing + 2, nullptr);
  EXPECT_STREQ(EXTENSO_txt_moeda_sing, " BCDEFGHIJKLMNOPQRST");

  EXTENSO_moeda("REAL", "REAIS");
  EXPECT_EQ(words("200"), "(DOIS REAIS)");
}

// A caller may fill the exported words itself; one left without its NUL is
// read no further than its 22 bytes.
TEST(Extenso, UnterminatedCurrencyWordStaysInside) {
  std::memset(EXTENSO_txt_moeda_plur, 'X', EXTENSO_TAM_MOEDA);
  EXPECT_EQ(words("200"), "(DOIS" + std::string(EXTENSO_TAM_MOEDA, 'X') + ")");
  EXTENSO_moeda("REAL", "REAIS");
}
