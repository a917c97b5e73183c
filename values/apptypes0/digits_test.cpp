// Check digits against the usual CPF and CNPJ rules computed here on their
// own, the modulo-11 digit, caller records, and the unique-number texts.
#include "digits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The textbook rules: weights 10..2 then 11..2 for CPF, 5432 98765432 then
// 6 5432 98765432 for CNPJ; remainder below 2 gives 0, else 11 - remainder.
char rule_digit(const std::string& s, const std::vector<int>& w) {
  int sum = 0;
  // The number of weights decides how many digits count, so s may be longer than w but never
  // shorter.
  for (std::size_t i = 0; i < w.size(); ++i) sum += (s[i] - '0') * w[i];
  int r = sum % 11;
  return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

std::string cpf_of(const std::string& base9) {
  std::string s = base9;
  s += rule_digit(s, {10, 9, 8, 7, 6, 5, 4, 3, 2});
  // The first digit has already been appended to s, so this sum runs over ten digits, the first
  // check digit among them.
  s += rule_digit(s, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
  return s;
}

std::string cnpj_of(const std::string& base12) {
  std::string s = base12;
  s += rule_digit(s, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  s += rule_digit(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  return s;
}

// The string is taken by value, so a call with write set changes only this copy. Tests that look
// at the written digits call the function on their own string instead.
int cpf(std::string s, int write = 0) { return YALGORITM_valida_CPF(s.data(), write); }
int cnpj(std::string s, int write = 0) { return YALGORITM_valida_CNPJ(s.data(), write); }

}  // namespace

TEST(Digits, KnownNumbers) {
  EXPECT_EQ(cpf("11144477735"), 1);
  EXPECT_EQ(cpf("11144477736"), 0);
  EXPECT_EQ(cnpj("11222333000181"), 1);
  EXPECT_EQ(cnpj("11222333000182"), 0);
  std::string s = "11144477700";
  EXPECT_EQ(YALGORITM_valida_CPF(s.data(), 1), 1);
  EXPECT_EQ(s, "11144477735");
  s = "11222333000100";
  EXPECT_EQ(YALGORITM_valida_CNPJ(s.data(), 1), 1);
  EXPECT_EQ(s, "11222333000181");

  EXPECT_EQ(cpf("00000000000"), 0);      // weighted sum 0
  EXPECT_EQ(cpf("111.444.777-35"), 0);   // digits alone
  EXPECT_EQ(cpf("0011144477735"), 1);    // leading zeros do not count
  // The leading 1 lies beyond the CPF weights and adds nothing to the sums, so only the length
  // limit can refuse this text.
  EXPECT_EQ(cpf("123111444724"), 0);     // check digits hold, but 12 digits
  EXPECT_EQ(cnpj("011222333000181"), 1);
  // Even with the write flag set, a refused text must come back unchanged.
  s = "111.444.777-00";
  EXPECT_EQ(YALGORITM_valida_CPF(s.data(), 1), 0);
  EXPECT_EQ(s, "111.444.777-00");
}

TEST(Digits, AgreesWithTheUsualRules) {
  // The fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int n = 0; n < 40; ++n) {
    std::string b9, b12;
    for (int i = 0; i < 9; ++i) b9 += static_cast<char>('0' + digit(rng));
    for (int i = 0; i < 12; ++i) b12 += static_cast<char>('0' + digit(rng));
    // An all-zero base has a weighted sum of 0, which the engine refuses although the textbook
    // rule would give it digits.
    if (b9 == "000000000") continue;
    const std::string c = cpf_of(b9), j = cnpj_of(b12);
    SCOPED_TRACE(c + " " + j);
    EXPECT_EQ(cpf(c), 1);
    EXPECT_EQ(cnpj(j), 1);
    // The two zeros only hold the places of the check digits, which the write call must replace
    // with the ones computed by the rule.
    std::string w = b9 + "00";
    EXPECT_EQ(YALGORITM_valida_CPF(w.data(), 1), 1);
    EXPECT_EQ(w, c);
    w = b12 + "00";
    EXPECT_EQ(YALGORITM_valida_CNPJ(w.data(), 1), 1);
    EXPECT_EQ(w, j);
    // Exactly one value of each check digit is right.
    for (int k = 1; k <= 9; ++k) {
      std::string bad = c;
      // Adding 1 to 9 modulo 10 runs through the nine other values of the digit, and each of them
      // must fail.
      bad[10] = static_cast<char>('0' + (bad[10] - '0' + k) % 10);
      EXPECT_EQ(cpf(bad), 0);
      bad = c;
      bad[9] = static_cast<char>('0' + (bad[9] - '0' + k) % 10);
      EXPECT_EQ(cpf(bad), 0);
      bad = j;
      bad[13] = static_cast<char>('0' + (bad[13] - '0' + k) % 10);
      EXPECT_EQ(cnpj(bad), 0);
      bad = j;
      bad[12] = static_cast<char>('0' + (bad[12] - '0' + k) % 10);
      EXPECT_EQ(cnpj(bad), 0);
    }
  }
}

TEST(Digits, Modulo11AndCallerRecords) {
  std::string s = "12340";
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(s.data(), 1), 1);
  // 4*2 + 3*3 + 2*4 + 1*5 = 30 leaves 8, which gives the digit 3. The call without writing then
  // confirms the stored digit.
  EXPECT_EQ(s, "12343");
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(s.data(), 0), 1);
  s = "5000";  // 5*4 = 20, remainder 9 -> digit 2
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(s.data(), 1), 1);
  EXPECT_EQ(s, "5002");
  s = "4010";  // 1*2 + 4*4 = 18, remainder 7 -> digit 4
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(s.data(), 1), 1);
  EXPECT_EQ(s, "4014");
  s = "310";
  DIGVERIF_monta_dv_modulo11(s.data(), 1);
  EXPECT_EQ(s, "311");  // 1*2 + 3*3 = 11: remainder 0 gives 1
  s = "0060";  // 6*2 = 12: remainder 1 gives 0
  DIGVERIF_monta_dv_modulo11(s.data(), 1);
  EXPECT_EQ(s, "0060");
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(s.data(), 0), 1);

  s = "7";
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(s.data(), 1), 0);
  EXPECT_EQ(s, "7");
  // 51 digits are one more than there are weights, so the text is refused before any weight is
  // read.
  EXPECT_EQ(DIGVERIF_monta_dv_modulo11(std::string(51, '1').data(), 0), 0);

  // A GTIN-style record: weights 3 and 1 alternating, modulus 10.
  YALGORITM_def gtin{};
  gtin.modulo = 10;
  // Position 0 holds the check digit and keeps weight 0. For 789100031550 the sum is 73, the
  // remainder 3 and the digit 7.
  for (int i = 1; i < 50; ++i) gtin.pesos[i] = i % 2 ? 3 : 1;
  // The outer remainder maps 0 to 0, where 10 - r alone would give 10.
  for (int r = 0; r < 10; ++r) gtin.resultados[r] = static_cast<unsigned char>((10 - r) % 10);
  s = "7891000315500";
  EXPECT_EQ(YALGORITM_trata(s.data(), &gtin, 1), 1);
  EXPECT_EQ(s, "7891000315507");
  // Products above 9 lose 9, then the digits are summed (a Luhn-like record).
  YALGORITM_def luhn = gtin;
  // Doubled digits reach at most 18, so taking 9 away leaves a single digit: 8*2 = 16 becomes 7.
  // For 7992739871 the sum is 67 and the digit 3.
  luhn.flags = YALGORITM_MENOS_9 | YALGORITM_SOMA_DIGITOS;
  for (int i = 1; i < 50; ++i) luhn.pesos[i] = i % 2 ? 2 : 1;
  s = "79927398710";
  EXPECT_EQ(YALGORITM_trata(s.data(), &luhn, 1), 1);
  EXPECT_EQ(s, "79927398713");
  // An all-zero text is refused unless the record allows a zero sum.
  s = "000";
  EXPECT_EQ(YALGORITM_trata(s.data(), &gtin, 0), 0);
  gtin.flags = YALGORITM_SOMA_ZERO_OK;
  // The allowed zero sum leaves remainder 0, whose digit 0 matches the last character.
  EXPECT_EQ(YALGORITM_trata(s.data(), &gtin, 0), 1);
}

// A modulus of 0 would divide by zero, one above 16 reads past the results.
TEST(Digits, BadRecordsAreRefused) {
  YALGORITM_def r{};
  // This weight makes the sum of "123" equal to 2, so the refusals below cannot come from a zero
  // sum.
  r.pesos[1] = 1;
  std::string s = "123";
  for (int m : {0, 17, 255}) {
    SCOPED_TRACE(m);
    r.modulo = static_cast<unsigned char>(m);
    EXPECT_EQ(YALGORITM_trata(s.data(), &r, 1), 0);
    EXPECT_EQ(s, "123");
  }
  // 16 is the largest modulus accepted, so what refuses the next call is the position: 3 is not
  // below the length of 3.
  r.modulo = 16;
  r.posicao = 3;  // before the text's start
  EXPECT_EQ(YALGORITM_trata(s.data(), &r, 1), 0);
  EXPECT_EQ(YALGORITM_trata(nullptr, &r, 1), 0);
}

TEST(Digits, DecimalUniqueNumbers) {
  char out[32];
  int32_t a = 3, b = 456, c = 12, zero = 0, seven = 7;
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, sizeof out, &a, &b, &c, nullptr, nullptr, nullptr), 0);
  // The text is c "0012", a "03", b "456" and then 4, the check digit of 0012.
  EXPECT_STREQ(out, "0012034564");
  // Ten characters and the NUL just fit in 11 bytes. With 10 the call fails and leaves the empty
  // text.
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, 11, &a, &b, &c, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, 10, &a, &b, &c, nullptr, nullptr, nullptr), 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, sizeof out, nullptr, &seven, &zero, nullptr, nullptr, nullptr), 0);
  // c is 0, so its check digit is refused for a zero sum and the placeholder '0' stays at the end.
  EXPECT_STREQ(out, "00000070");
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, sizeof out, nullptr, &b, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(out, "456");
  int32_t d = 123456, e = 789, f = 4321, big = 1234567;
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, sizeof out, &big, &big, &big, &d, &e, &f), 0);
  // c 4567 a 67 b 567, then the digits of 4567, 123456, 789 and 4321.
  std::string want = "456767567";
  // Each part carries a trailing 0 as the place of its check digit, the form in which the
  // generator computes it.
  for (const char* part : {"45670", "1234560", "7890", "43210"}) {
    std::string t = part;
    DIGVERIF_monta_dv_modulo11(t.data(), 1);
    want += t.back();
  }
  EXPECT_EQ(std::string(out), want);
  EXPECT_EQ(want.size(), 13u);
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, sizeof out, &a, nullptr, &c, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(YALGORITM_gera_numero_unico(nullptr, 10, &a, &b, &c, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(YALGORITM_gera_numero_unico(out, 0, &a, &b, &c, nullptr, nullptr, nullptr), 1);
}

TEST(Digits, BinaryUniqueNumbers) {
  char out[16];
  // Each value is the largest its field holds, so all 36 bits are set and the text is the form's
  // upper limit.
  int32_t a = 127, b = 1023, c = 2047, e = 255;
  EXPECT_EQ(YALGORITM_gera_numeroB_unico(out, 12, &a, &b, &c, nullptr, &e, nullptr), 0);
  EXPECT_STREQ(out, "68719476735");
  EXPECT_EQ(YALGORITM_gera_numeroB_unico(out, 11, &a, &b, &c, nullptr, &e, nullptr), 1);
  EXPECT_STREQ(out, "");
  int32_t one = 1;
  EXPECT_EQ(YALGORITM_gera_numeroB_unico(out, 12, nullptr, &one, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(out, "00000000001");
  // A negative part wraps, but the text stays 11 digits.
  int32_t neg = -1;
  // Without the fill, an old NUL in the buffer could make the length look right.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(YALGORITM_gera_numeroB_unico(out, 12, nullptr, &neg, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::strlen(out), 11u);

  struct Case { const char* text; int32_t a, b, c, e; };
  // 1024 is 1 << 10, the lowest bit of e, and 262144 is 1 << 18, the lowest bit of a. The third
  // text also has leading blanks and a letter that ends the number, and the empty text reads as 0.
  const Case cases[] = {{"68719476735", 127, 1023, 2047, 255}, {"00000001024", 0, 0, 0, 1},
                        {"  262144x", 1, 0, 0, 0}, {"", 0, 0, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    // No part can be -1 here, so starting from -1 shows that each pointer was written, d and f
    // included.
    int32_t ga = -1, gb = -1, gc = -1, gd = -1, ge = -1, gf = -1;
    EXPECT_EQ(YALGORITM_extrai_numeroB_unico(k.text, &ga, &gb, &gc, &gd, &ge, &gf), 0);
    EXPECT_EQ(ga, k.a);
    EXPECT_EQ(gb, k.b);
    EXPECT_EQ(gc, k.c);
    EXPECT_EQ(ge, k.e);
    EXPECT_EQ(gd, 0);
    EXPECT_EQ(gf, 0);
  }
  int32_t only = -1;
  EXPECT_EQ(YALGORITM_extrai_numeroB_unico("00000001024", nullptr, nullptr, nullptr, nullptr, &only, nullptr), 0);
  EXPECT_EQ(only, 1);
  EXPECT_EQ(YALGORITM_extrai_numeroB_unico(nullptr, &only, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  // Past the 36 bits (past 64 bits above all, where the number wrapped) no
  // part is another one's: nothing is stored.
  for (const char* past : {"68719476736", "18446744073709551616", "99999999999999999999999"}) {
    SCOPED_TRACE(past);
    only = -1;
    EXPECT_EQ(YALGORITM_extrai_numeroB_unico(past, &only, nullptr, &only, nullptr, &only, nullptr), 1);
    // The refusal must come before the first store, so the variable behind three of the pointers
    // still holds its old value.
    EXPECT_EQ(only, -1);
  }
}
