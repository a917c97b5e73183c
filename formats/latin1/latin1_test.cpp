// Look-alikes, entity coding and decoding, and the bounded copies.
#include "latin1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Codes through a fresh buffer. The input goes in as a C string, so a case cannot hold a zero
// byte.
std::string coded(const std::string& s) {
  DYNSTR* b = nullptr;
  EXPECT_EQ(DYNSTR_cria(&b), 0u);
  EXPECT_EQ(Y8859_html_codifica_para_DYNSTR(b, s.c_str()), 0u);
  // An empty result may leave texto null, so "" stands in for it. The copy has to be made before
  // the buffer is destroyed.
  std::string out(b->texto != nullptr ? b->texto : "", b->tamanho);
  DYNSTR_destroi(b);
  return out;
}

std::string decoded(const std::string& s, int mode) {
  DYNSTR* b = nullptr;
  EXPECT_EQ(DYNSTR_cria(&b), 0u);
  EXPECT_EQ(Y8859_html_decodifica_para_DYNSTR(b, s.c_str(), mode), 0u);
  std::string out(b->texto != nullptr ? b->texto : "", b->tamanho);
  DYNSTR_destroi(b);
  return out;
}

}  // namespace

TEST(Latin1, LookAlikes) {
  struct Case {
    int in, out;
  };
  // The cases sit on both sides of span ends, as 0xC5 ('A') against 0xC6 (blank), and -23 is byte
  // 0xE9 seen through a signed char.
  const Case cases[] = {{233, 'e'}, {199, 'C'}, {170, ' '}, {65, 'A'},  {-23, 'e'},  {0, 0},
                        {127, 127}, {0x8A, 'S'}, {0x98, '~'}, {0xA6, '|'}, {0xA8, '"'}, {0xAD, '-'},
                        {0xB4, '\''}, {0xC5, 'A'}, {0xC6, ' '}, {0xD0, ' '}, {0xD7, 'x'}, {0xD8, ' '},
                        {0xDD, 'Y'}, {0xDE, ' '}, {0xDF, ' '}, {0xE6, ' '}, {0xF0, ' '}, {0xF1, 'n'},
                        {0xF7, ' '}, {0xF8, ' '}, {0xFE, ' '}, {0xFF, 'y'}, {0x80, ' '}, {0xBF, ' '}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Y8859_filtra_carac(c.in), c.out);
  }
  char s[] = "a\xe7\xe3o \xc9";
  EXPECT_STREQ(Y8859_filtra_string(s), "acao E");
  EXPECT_EQ(Y8859_filtra_string(nullptr), nullptr);
}

TEST(Latin1, CopyFiltering) {
  // Eight bytes, so 7 is the largest n the copies below may pass.
  char d[8];
  EXPECT_STREQ(Y8859_copia_filtrando(d, 3, "\xe9t\xe9 long"), "ete");
  EXPECT_STREQ(Y8859_copia_filtrando(d, 7, "ab"), "ab");
  EXPECT_STREQ(Y8859_copia_filtrando(d, 7, nullptr), "");
  // A marker byte: with a negative n not even the NUL may be written, so it has to survive.
  d[0] = 'q';
  Y8859_copia_filtrando(d, -1, "x");
  EXPECT_EQ(d[0], 'q');
}

TEST(Latin1, Coding) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"a<b&c", "a&lt;b&amp;c"},
                        {"\xe9", "&eacute;"},
                        {"\xc6", "&#xC6;"},
                        {"\t", "&#x9;"},
                        {"\"'>", "&quot;&apos;&gt;"},
                        {"\xd1\xf1\xc7", "&Ntilde;&ntilde;&Ccedil;"},
                        {"\xff\x80", "&#xFF;&#x80;"},
                        {"plain ~", "plain ~"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(coded(c.in), c.out);
  }
  EXPECT_EQ(Y8859_html_codifica_para_DYNSTR(nullptr, "x"), 2u);
  char d[6];
  // "a<b" codes to the six bytes "a&lt;b"; a limit of 5 drops the 'b' and the NUL fills the sixth
  // byte of d.
  EXPECT_STREQ(Y8859_html_copia_codificando(d, 5, "a<b"), "a&lt;");
  EXPECT_STREQ(Y8859_html_copia_codificando(d, 3, "<"), "&lt");  // cut inside the entity
}

TEST(Latin1, Decoding) {
  struct Case {
    std::string in;
    int mode;
    std::string out;
  };
  // Twenty letters before the ";", past the 14 allowed, so the text must come back unchanged.
  const std::string twenty = "&abcdefghijklmnopqrst;";
  // Named entities change with the mode while numeric ones do not: "&eacute;" gives 'e' in mode 0,
  // but "&#233;" still gives 0xE9.
  const Case cases[] = {{"&eacute;", 1, "\xe9"},
                        {"&eacute;", 0, "e"},
                        {"&#233;", 0, "\xe9"},
                        {"&#xE9;", 1, "\xe9"},
                        {"&#Xe9;", 0, "\xe9"},
                        {"&nbsp;", 1, " "},
                        {"&EACUTE;", 1, " "},
                        {"&lt;&amp;&quot;", 0, "<&\""},
                        {"&#x141;", 1, "A"},  // low 8 bits of 0x141
                        {"&#x;", 1, " "},
                        {"&#12a;", 1, " "},
                        {twenty, 1, twenty},
                        {"a & b", 1, "a & b"},
                        {"tail &", 1, "tail &"},
                        {"&abcdefghijklmn;", 1, " "},       // 14 characters: still a name
                        {"&abcdefghijklmno;", 1, "&abcdefghijklmno;"},  // 15: plain text
                        {"&&amp;", 1, " "}};  // the name collected is "&amp"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in + " mode " + std::to_string(c.mode));
    EXPECT_EQ(decoded(c.in, c.mode), c.out);
    // The same case is run through the in-place decoder on its own copy. The string object keeps
    // its old size, so the answer is compared as a C string, up to the NUL the decoder wrote.
    std::string inplace = c.in;
    EXPECT_EQ(std::string(Y8859_html_decodifica_string(inplace.data(), c.mode)), c.out);
  }
  char d[4];
  // Decodes to "Abcd", then is cut to 3 bytes; the limit counts decoded bytes, not source bytes.
  EXPECT_STREQ(Y8859_html_copia_decodificando(d, 3, "&Atilde;bcd", 0), "Abc");
  EXPECT_STREQ(Y8859_html_copia_decodificando(d, 3, nullptr, 0), "");
  EXPECT_EQ(Y8859_html_decodifica_para_DYNSTR(nullptr, "x", 1), 2u);
}

// Coding then decoding in mode 1 gives every byte back.
TEST(Latin1, RoundTrip) {
  std::string all;
  // Starts at 1 because a zero byte would end the C string. The set holds "&" and ";" themselves,
  // so it also shows that a literal "&" is coded and not taken for an entity on the way back.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // Only mode 1 can give the bytes back; mode 0 would turn "&eacute;" into a plain 'e'.
  EXPECT_EQ(decoded(coded(all), Y8859_MODO_LATIN1), all);
}
