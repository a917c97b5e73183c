// Packed codes: the bit layout, the options both ways, comparison by byte
// values; run-time lengths; plain fields whose bytes after the NUL count.
#include "codalf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Packs into a five-character code and gives back its text under the default unpacking, so a table
// row can check the stored characters and, when answer is given, the packing's result too.
std::string pack5(const char* text, int options, int* answer = nullptr) {
  CODALF05 c;
  int a = CODALF05_opc_atob(&c, text, options);
  if (answer) *answer = a;
  char t[16];
  return CODALF05_btoa(t, &c);
}

// Packs with options 0, so the characters go in without zero fill; the answer is dropped, so use
// it only for text known to pack.
CODALF05 code5(const char* text) {
  CODALF05 c;
  CODALF05_opc_salvou(&c, text, 0);
  return c;
}

}  // namespace

TEST(Codalf, BitLayout) {
  CODALF05 c;
  EXPECT_EQ(CODALF05_opc_atob(&c, "AB", 0), 1);
  // A is code 12 and B is 13, so 001100 001101 and then zero bits give 0x30 0xD0 0x00 0x00. Code 0
  // ends the text; the space is code 1 and '0' is 2.
  EXPECT_EQ(c.b[0], 0x30);
  EXPECT_EQ(c.b[1], 0xD0);
  EXPECT_EQ(c.b[2], 0x00);
  EXPECT_EQ(c.b[3], 0x00);
  char t[64];
  EXPECT_STREQ(CODALF05_btoa(t, &c), "AB");
  // Five codes fill 30 bits; "!!!!!" is 50 = 110010 five times, then 00.
  CODALF05_opc_atob(&c, "!!!!!", 0);
  EXPECT_EQ(c.b[0], 0xCB);
  EXPECT_EQ(c.b[1], 0x2C);
  EXPECT_EQ(c.b[2], 0xB2);
  EXPECT_EQ(c.b[3], 0xC8);
  // Every character of the alphabet in a CODALF40 and back.
  const char* all = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-._/+,:#@*$%!";
  CODALF40 big;
  // Forty characters from '0' to '/' fill the type exactly. The twelve below overlap them and go
  // on to '%', while '!' was covered above and the space falls to the packing rules.
  EXPECT_EQ(CODALF40_opc_atob(&big, std::string(all).substr(1, 40).c_str(), 0), 1);
  EXPECT_EQ(std::string(CODALF40_btoa(t, &big)), std::string(all).substr(1, 40));
  CODALF12 m;
  EXPECT_EQ(CODALF12_opc_atob(&m, "-._/+,:#@*$%", 0), 1);
  EXPECT_STREQ(CODALF12_btoa(t, &m), "-._/+,:#@*$%");
}

// A character outside the alphabet is skipped and turns the answer to 0, but only if it is
// reached: "12345\t" answers 1 because the code is already full. Cutting a long text is no failure
// either. Options 6 keep the last five characters and fill with zeros on the left; options 10 fill
// only when the text is all digits, so "A2" and "  7" stay as they are.
TEST(Codalf, PackingRules) {
  struct Case { const char* in; int options; const char* out; int answer; };
  const Case cases[] = {
      {"ab1", 0, "AB1", 1},      {"x-1/b", 0, "X-1/B", 1}, {"AB  ", 0, "AB", 1},     {"  AB", 0, "  AB", 1},
      {"A\tB", 0, "AB", 0},      {"ab1", 6, "00AB1", 1},   {"1234567", 6, "34567", 1}, {"7", 6, "00007", 1},
      {"123456", 6, "23456", 1}, {"12", 10, "00012", 1},   {"A2", 10, "A2", 1},      {"1B", 10, "1B", 1},
      {"1234567", 0, "12345", 1}, {"12345\t", 0, "12345", 1}, {"", 0, "", 1},         {"\xE9" "A", 0, "A", 0},
      {"A\xE9", 0, "A", 1},  // nothing significant follows: never read
      {"1 2 ", 6, "001 2", 1},   {"  7", 10, "  7", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Starts at a value no row expects, so an answer left unwritten fails the check.
    int a = -1;
    EXPECT_EQ(pack5(c.in, c.options, &a), c.out);
    EXPECT_EQ(a, c.answer);
  }
}

// Width 0 adds no padding. A wider width pads with spaces on the right, or with zeros on the left
// under option 2, and a narrower one cuts only with option 4, keeping the end: "ABCDE" in 3 gives
// "CDE", but stays whole with options 0.
TEST(Codalf, UnpackingRules) {
  struct Case { const char* stored; int options, width; const char* out; };
  const Case cases[] = {
      {"00007", 2, 0, "7"},     {"00000", 2, 0, ""},      {"AB", 0, 8, "AB      "}, {"7", 6, 5, "00007"},
      {"1234", 6, 3, "234"},    {"12", 10, 5, "00012"},   {"A2", 10, 5, "A2   "},    {"00A", 10, 0, "00A"},
      {"ABCDE", 0, 3, "ABCDE"}, {"ABCDE", 4, 3, "CDE"},   {"AB", 2, 4, "00AB"},      {"", 2, 3, "000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Stored with options 0, so the zeros of "00007" are really in the code and their removal is
    // the unpacking's work.
    CODALF05 k = code5(c.stored);
    char t[16];
    EXPECT_STREQ(CODALF05_opc_btoa(t, &k, c.options, c.width), c.out);
  }
}

TEST(Codalf, ComparesByByteValues) {
  CODALF05 ab = code5("AB"), abc = code5("ABC"), am = code5("A-"), a0 = code5("A0"), e = code5("");
  EXPECT_EQ(CODALF05_compara(&ab, &abc), -1);
  EXPECT_EQ(CODALF05_compara(&abc, &ab), 1);
  EXPECT_EQ(CODALF05_compara(&am, &a0), -1);  // '-' 45 before '0' 48, though its code is greater
  EXPECT_EQ(CODALF05_compara(&ab, &ab), 0);
  EXPECT_EQ(CODALF05_igual(&ab, &ab), 1);
  EXPECT_EQ(CODALF05_igual(&ab, &abc), 0);
  EXPECT_EQ(CODALF05_compara(&e, &ab), -1);
  CODALF05 zeros = code5("000");
  // With 0 a stored '0' counts as content; with 1 a code holding nothing but zeros counts as
  // empty.
  EXPECT_EQ(CODALF05_nao_zero(&zeros, 0), 1);
  EXPECT_EQ(CODALF05_nao_zero(&zeros, 1), 0);
  EXPECT_EQ(CODALF05_nao_zero(&e, 0), 0);
  EXPECT_EQ(CODALF05_nao_zero(&ab, 1), 1);
  // Codes 51-63 are never written; reading them ends the code.
  CODALF05 junk = {{0xFC, 0, 0, 0}};
  char t[16];
  // 0xFC starts with the bits 111111, code 63, so the text ends before its first character.
  EXPECT_STREQ(CODALF05_btoa(t, &junk), "");
  EXPECT_EQ(CODALF05_nao_zero(&junk, 0), 0);
  EXPECT_EQ(CODALFA_menor_caracter(), ' ');
  EXPECT_EQ(CODALFA_menor_carac_para_trailler(), '0');
  // Highest by byte value, '_' being 95 and 'Z' 90, although '!' has the greatest code.
  EXPECT_EQ(CODALFA_maior_caracter(), '_');
  EXPECT_EQ(CODALFA_maior_caracter(), '_');
}

TEST(Codalf, FixedWidths) {
  std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-._/";
  char t[64];
  CODALF14 a;
  CODALF14_opc_salvou(&a, text.c_str(), 0);
  EXPECT_EQ(std::string(CODALF14_btoa(t, &a)), text.substr(0, 14));
  CODALF17 b;
  // Option 4 alone keeps the last 17 of the 40 characters, where the CODALF14 above kept the first
  // 14.
  CODALF17_opc_atob(&b, text.c_str(), 4);
  EXPECT_EQ(std::string(CODALF17_btoa(t, &b)), text.substr(text.size() - 17));
  CODALF20 c;
  CODALF20_opc_atob(&c, "9", 2);
  EXPECT_EQ(std::string(CODALF20_opc_btoa(t, &c, 2, 0)), "9");
  EXPECT_EQ(CODALF20_nao_zero(&c, 1), 1);
  CODALF32 d, d2;
  CODALF32_opc_atob(&d, text.c_str(), 0);
  CODALF32_opc_atob(&d2, text.c_str(), 0);
  EXPECT_EQ(CODALF32_igual(&d, &d2), 1);
  CODALF36 e;
  CODALF36_opc_atob(&e, "z", 0);
  EXPECT_STREQ(CODALF36_btoa(t, &e), "Z");
  EXPECT_EQ(CODALF36_compara(&e, &e), 0);
  CODALF12 f;
  CODALF12_opc_atob(&f, "abc", 6);
  EXPECT_STREQ(CODALF12_btoa(t, &f), "000000000ABC");
}

TEST(Codalfnn, RunTimeLengths) {
  CODALFNN a, b, c;
  CODALFNN_cria(&a, 5, 6);
  CODALFNN_cria(&b, 6, 0);
  // Stops the test if creation failed, since everything below works on a.
  ASSERT_EQ(CODALFNN_ok(&a), 1);
  EXPECT_EQ(CODALFNN_numero_de_caracteres(&a), 5);
  EXPECT_EQ(CODALFNN_atob(&a, "7"), 1);
  // Sized for the 300-character text at the end plus its NUL.
  char t[400];
  EXPECT_STREQ(CODALFNN_opc_btoa(t, &a, 0, 0), "00007");
  EXPECT_STREQ(CODALFNN_btoa(t, &a), "7");  // its options 6 without a width drop the zeros
  EXPECT_EQ(CODALFNN_nao_zero(&a, 1), 1);
  EXPECT_EQ(CODALFNN_opc_salvou(&b, "ab", 0), 1);
  // An answer of 0 here does not mean equal contents: a holds "00007" and b holds "AB".
  EXPECT_EQ(CODALFNN_compara(&a, &b), 0);  // different counts
  // A destroyed code stays usable as an empty one: it sorts below a live code, refuses text, reads
  // as "" and may be destroyed again.
  CODALFNN_destroi(&b);
  EXPECT_EQ(b.empacotado, nullptr);
  EXPECT_EQ(b.quantos, 0);
  EXPECT_EQ(CODALFNN_compara(&a, &b), -1);
  EXPECT_EQ(CODALFNN_compara(&b, &a), 1);
  EXPECT_EQ(CODALFNN_compara(&b, &b), 0);
  EXPECT_EQ(CODALFNN_ok(&b), 0);
  EXPECT_EQ(CODALFNN_numero_de_caracteres(&b), 0);
  EXPECT_EQ(CODALFNN_atob(&b, "x"), 0);
  EXPECT_STREQ(CODALFNN_btoa(t, &b), "");
  EXPECT_EQ(CODALFNN_nao_zero(&b, 0), 0);
  CODALFNN_destroi(&b);

  CODALFNN_cria(&c, 5, 0);
  CODALFNN_opc_atob(&c, "00007", 0);
  // The "7" given to a was filled to "00007" by its creation options, so it matches the zeros c
  // received literally.
  EXPECT_EQ(CODALFNN_compara(&a, &c), 0);
  CODALFNN_opc_atob(&c, "00008", 0);
  EXPECT_EQ(CODALFNN_compara(&a, &c), -1);
  CODALFNN_destroi(&c);
  CODALFNN_destroi(&a);

  // Longer than any fixed type.
  CODALFNN big;
  CODALFNN_cria(&big, 300, 0);
  std::string text(300, 'Q');
  EXPECT_EQ(CODALFNN_atob(&big, text.c_str()), 1);
  EXPECT_EQ(std::string(CODALFNN_btoa(t, &big)), text);
  CODALFNN_destroi(&big);
  CODALFNN none;
  CODALFNN_cria(&none, 0, 0);
  EXPECT_EQ(CODALFNN_ok(&none), 0);
  CODALFNN_destroi(&none);
}

TEST(Codstr, PlainFields) {
  std::string sixty;
  // The letters wrap after 26, so the first 50 characters start at 'A' and the last 50 at 'K',
  // which tells the two cuts apart.
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('A' + i % 26);
  CODSTR50 f;
  CODSTR50_atob(&f, sixty.c_str());
  char t[64];
  EXPECT_EQ(std::string(CODSTR50_btoa(t, &f)), sixty.substr(0, 50));
  CODSTR50_opc_atob(&f, sixty.c_str(), 1);
  EXPECT_EQ(std::string(CODSTR50_btoa(t, &f)), sixty.substr(10));
  CODSTR52 g;
  CODSTR52_atob(&g, "ABCDE");
  EXPECT_STREQ(CODSTR52_opc_btoa(t, &g, 3, 0), "ABC");
  EXPECT_STREQ(CODSTR52_opc_btoa(t, &g, 3, 1), "CDE");
  // A width beyond the text gives the whole text, without padding.
  EXPECT_STREQ(CODSTR52_opc_btoa(t, &g, 9, 1), "ABCDE");
  EXPECT_EQ(CODSTR52_nao_zero(&g, 0), 1);
  CODSTR52_atob(&g, "");
  EXPECT_EQ(CODSTR52_nao_zero(&g, 0), 0);
  EXPECT_EQ(CODSTR_nao_zero(g.b, 0, 0), 0);

  // The same text over different earlier contents: the bytes after the NUL
  // take part in the comparison.
  CODSTR50 a, b;
  std::memset(&a, 'x', sizeof a);
  std::memset(&b, 'y', sizeof b);
  CODSTR50_atob(&a, "SAME");
  CODSTR50_atob(&b, "SAME");
  EXPECT_STREQ(CODSTR50_btoa(t, &a), "SAME");
  // "SAME" and its NUL take bytes 0 to 4, so byte 5 is the first left from before; 'x' (120)
  // against 'y' (121) there decides the comparison below.
  EXPECT_EQ(a.b[5], 'x');
  EXPECT_EQ(CODSTR50_compara(&a, &b), -1);
  EXPECT_EQ(CODSTR50_igual(&a, &b), 0);
  std::memset(&b, 'x', sizeof b);
  CODSTR50_atob(&b, "SAME");
  EXPECT_EQ(CODSTR50_igual(&a, &b), 1);
  // As a signed char 0xE9 would be negative and sort below 'S', reversing the result.
  b.b[0] = 0xE9;  // unsigned bytes: above every ASCII one
  EXPECT_EQ(CODSTR50_compara(&a, &b), -1);
  EXPECT_EQ(CODSTR50_nao_zero(&b, 0), 1);
  // Exactly the field's length: no NUL.
  CODSTR50_atob(&a, sixty.substr(0, 50).c_str());
  // With no NUL stored, the reader must stop at the field's length and add the terminator itself.
  EXPECT_EQ(std::string(CODSTR50_opc_btoa(t, &a, 50, 0)), sixty.substr(0, 50));
  unsigned char small[4];
  CODSTR_opc_salva(small, "AB", 4, 0);
  CODSTR_extrai(t, small, 4);
  EXPECT_STREQ(t, "AB");
}
