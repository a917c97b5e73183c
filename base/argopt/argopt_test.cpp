// Option tokens: key matching, conversions and option files read token by token.
#include "argopt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yvtest.hpp"

namespace {

struct Seen {
  std::vector<std::string> tokens;
  int value = 0;
};

void collect(char* token, void* context, int value) {
  auto* seen = static_cast<Seen*>(context);
  seen->tokens.emplace_back(token);
  seen->value = value;
}

std::vector<std::string> read_tokens(const std::string& contents, int flags,
                                     const char* comment = "REM") {
  yvtest::write_file("OPCOES.CFG", contents);
  Seen seen;
  ARGOPT_le_arquivo(flags, "OPCOES.CFG", comment, collect, &seen, 7);
  if (!seen.tokens.empty()) {
    EXPECT_EQ(seen.value, 7);
  }
  return seen.tokens;
}

using Tokens = std::vector<std::string>;

}  // namespace

TEST(Argopt, KeyMatch) {
  const char* token = "data=010120";
  EXPECT_STREQ(ARGOPT_compara(token, "DATA=", ARGOPT_MAIUSCULAS), "010120");
  EXPECT_EQ(ARGOPT_compara(token, "DATA=", 0), nullptr);
  EXPECT_EQ(ARGOPT_compara(token, "data=", 0), token + 5);
  EXPECT_EQ(ARGOPT_compara("DAT", "DATA=", ARGOPT_MAIUSCULAS), nullptr);  // token too short
  EXPECT_NE(ARGOPT_compara("REM", "REM", ARGOPT_EXATO), nullptr);
  EXPECT_EQ(ARGOPT_compara("REMOTO", "REM", ARGOPT_EXATO), nullptr);
  EXPECT_NE(ARGOPT_compara("REMOTO", "REM", 0), nullptr);
  EXPECT_NE(ARGOPT_compara("rem", "REM", ARGOPT_EXATO | ARGOPT_MAIUSCULAS), nullptr);
  // An empty key matches every token; exact, only the empty one.
  EXPECT_STREQ(ARGOPT_compara("X=1", "", 0), "X=1");
  EXPECT_EQ(ARGOPT_compara("X=1", "", ARGOPT_EXATO), nullptr);
  EXPECT_NE(ARGOPT_compara("", "", ARGOPT_EXATO), nullptr);
  EXPECT_EQ(ARGOPT_compara(nullptr, "X=", 0), nullptr);
  EXPECT_EQ(ARGOPT_compara("X=", nullptr, 0), nullptr);
}

TEST(Argopt, StringValueMustFitWithItsNul) {
  char dst[4] = "old";
  EXPECT_EQ(ARGOPT_pegou_string(dst, 4, "NOME=abcd", "NOME=", 0), 0);
  EXPECT_STREQ(dst, "old");
  EXPECT_EQ(ARGOPT_pegou_string(dst, 4, "NOME=abc", "NOME=", 0), 1);
  EXPECT_STREQ(dst, "abc");
  EXPECT_EQ(ARGOPT_pegou_string(dst, 4, "OUTRO=x", "NOME=", 0), 0);
  EXPECT_STREQ(dst, "abc");
  EXPECT_EQ(ARGOPT_pegou_string(dst, 0, "NOME=", "NOME=", 0), 0);
  EXPECT_EQ(ARGOPT_pegou_string(dst, 1, "nome=", "NOME=", ARGOPT_MAIUSCULAS), 1);
  EXPECT_STREQ(dst, "");
}

TEST(Argopt, IntegerValues) {
  int i = -1;
  EXPECT_EQ(ARGOPT_pegou_int(&i, "VELOC=9600", "VELOC=", 0), 1);
  EXPECT_EQ(i, 9600);
  i = 5;
  EXPECT_EQ(ARGOPT_pegou_int(&i, "PORTA=1", "VELOC=", 0), 0);
  EXPECT_EQ(i, 5);
  long l = 0;
  EXPECT_EQ(ARGOPT_pegou_long(&l, "limite=-5000000000", "LIMITE=", ARGOPT_MAIUSCULAS), 1);
  EXPECT_EQ(l, -5000000000L);
  EXPECT_EQ(ARGOPT_pegou_long(&l, "LIMITE=1", "LIMITE=", ARGOPT_EXATO), 0);
}

// Each type takes its ends and refuses the next value on either side, and
// any value further on, however atoi and atol would wrap it; a text that is
// no number is refused rather than taken as 0 or as its leading digits.
TEST(Argopt, IntegerValuePastItsTypeOrNoNumberIsRefused) {
  struct Case {
    const char* value;
    bool as_int;
    long long stored;
  };
  const Case cases[] = {
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"4294967297", false, 0},   // atoi: 1
      {"99999999999", false, 0},  // atoi: 1215752191
      {"+12", true, 12},
      {" 0042\t", true, 42},
      {"", false, 0},
      {"abc", false, 0},
      {"12x", false, 0},
      {"1.5", false, 0},
      {"- 1", false, 0},
      {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string token = std::string("N=") + c.value;
    int i = -7;
    EXPECT_EQ(ARGOPT_pegou_int(&i, token.c_str(), "N=", 0), c.as_int ? 1 : 0);
    EXPECT_EQ(i, c.as_int ? c.stored : -7);
  }
  struct LongCase {
    const char* value;
    bool taken;
    long stored;
  };
  const LongCase longs[] = {
      {"9223372036854775807", true, 9223372036854775807L},
      {"-9223372036854775808", true, -9223372036854775807L - 1},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"18446744073709551617", false, 0},  // atol: saturates, wraps elsewhere
      {"99999999999", true, 99999999999L},
      {"4294967297", true, 4294967297L},
      {"", false, 0},
      {"abc", false, 0},
      {"7x", false, 0},
  };
  for (const auto& c : longs) {
    SCOPED_TRACE(c.value);
    const std::string token = std::string("L=") + c.value;
    long l = -7;
    EXPECT_EQ(ARGOPT_pegou_long(&l, token.c_str(), "L=", 0), c.taken ? 1 : 0);
    EXPECT_EQ(l, c.taken ? c.stored : -7);
  }
}

TEST(Argopt, BinaryValueMustFitItsBytes) {
  unsigned char d[8] = {0xEE, 0xEE, 0xEE};
  EXPECT_EQ(ARGOPT_pegou_binario(d, 1, "N=255", "N=", 0), 1);
  EXPECT_EQ(d[0], 255);
  EXPECT_EQ(d[1], 0xEE);
  EXPECT_EQ(ARGOPT_pegou_binario(d, 1, "N=256", "N=", 0), 0);
  EXPECT_EQ(d[0], 255);
  EXPECT_EQ(ARGOPT_pegou_binario(d, 2, "N=256", "N=", 0), 1);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(ARGOPT_pegou_binario(d, 8, "N=18446744073709551615", "N=", 0), 1);
  for (unsigned char b : d) EXPECT_EQ(b, 0xFF);
  EXPECT_EQ(ARGOPT_pegou_binario(d, 3, "M=1", "N=", 0), 0);
  // Byte counts outside 1-8 are refused instead of overrunning a buffer.
  EXPECT_EQ(ARGOPT_pegou_binario(d, 0, "N=0", "N=", 0), 0);
  EXPECT_EQ(ARGOPT_pegou_binario(d, 9, "N=1", "N=", 0), 0);
}

// Each byte count takes its largest value and refuses the next one, and any
// value further on, however it would wrap; a text that is no number is
// refused rather than taken as 0 (or as its leading digits).
TEST(Argopt, BinaryValuePastItsBytesOrNoNumberIsRefused) {
  struct Case {
    int n;
    const char* value;
    unsigned long long stored;  // 0xEE.. when refused
  };
  constexpr unsigned long long kRefused = 0xEEEEEEEEEEEEEEEEull;
  const Case cases[] = {
      {1, "255", 0xFF},
      {1, "256", kRefused},
      {1, "18446744073709551617", kRefused},  // 2^64 + 1, wraps to 1
      {2, "65535", 0xFFFF},
      {2, "65536", kRefused},
      {2, "18446744073709551616", kRefused},
      {4, "4294967295", 0xFFFFFFFF},
      {4, "4294967296", kRefused},
      {4, "18446744073709551616", kRefused},
      {8, "18446744073709551615", 0xFFFFFFFFFFFFFFFF},
      {8, "18446744073709551616", kRefused},  // wraps to 0
      {8, "18446744073709551617", kRefused},
      {8, "99999999999999999999", kRefused},
      {8, "340282366920938463463374607431768211457", kRefused},  // 2^128 + 1
      {8, "000000000000000000000000000042", 42},
      {8, " 7\t", 7},
      {8, "", kRefused},
      {8, "abc", kRefused},
      {8, "12x", kRefused},
      {8, "-1", kRefused},
      {8, "+1", kRefused},
      {8, "1.5", kRefused},
      {2, "0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + c.value);
    unsigned long long d = kRefused;
    const std::string token = std::string("B=") + c.value;
    EXPECT_EQ(ARGOPT_pegou_binario(&d, c.n, token.c_str(), "B=", 0), c.stored == kRefused ? 0 : 1);
    const unsigned long long untouched = c.n == 8 ? 0 : kRefused & ~((1ull << (8 * c.n)) - 1);
    EXPECT_EQ(d, c.stored == kRefused ? kRefused : (untouched | c.stored));
  }
}

TEST(Argopt, FileTokensAndFlags) {
  const std::string text = "A=1 B=2\n\t  C=3\r\nD=4\tE=5  \n\n";
  EXPECT_EQ(read_tokens(text, 0), (Tokens{"A=1", "B=2", "C=3", "D=4", "E=5"}));
  EXPECT_EQ(read_tokens(text, ARGOPT_SO_PRIMEIRO), (Tokens{"A=1", "C=3", "D=4"}));
  // Blanks belong to the token; leading blanks and the control characters
  // still separate.
  EXPECT_EQ(read_tokens("  MSG=bom dia\tX=1\n", ARGOPT_COM_BRANCOS),
            (Tokens{"MSG=bom dia", "X=1"}));
  // Latin-1 letters are not separators.
  EXPECT_EQ(read_tokens("NOME=Jo\xE3o\xA0Z\n", 0), (Tokens{"NOME=Jo\xE3o\xA0Z"}));
}

TEST(Argopt, CommentWordSkipsTheLine) {
  const std::string text =
      "REM A=1 B=2\n"
      "REMOTO=1 C=3\n"
      "rem D=4\n"
      "E=5 REM F=6\n"
      "   REM G=7\n";
  EXPECT_EQ(read_tokens(text, 0), (Tokens{"REMOTO=1", "C=3", "rem", "D=4", "E=5", "REM", "F=6"}));
  EXPECT_EQ(read_tokens("REM A=1\n", 0, nullptr), (Tokens{"REM", "A=1"}));
}

TEST(Argopt, LongLinesAreSplitAt300) {
  std::string line(650, 'x');
  line[0] = 'a';
  line[300] = 'b';
  line[600] = 'c';
  auto tokens = read_tokens(line + "\nZ=1\n", 0);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], line.substr(0, 300));
  EXPECT_EQ(tokens[1], line.substr(300, 300));
  EXPECT_EQ(tokens[2], line.substr(600));
  EXPECT_EQ(tokens[3], "Z=1");
  // Each piece counts as a line of its own, also for the first-token flag.
  EXPECT_EQ(read_tokens(line + "\n", ARGOPT_SO_PRIMEIRO).size(), 3u);
}

TEST(Argopt, LastLineWithoutLineFeedIsNotRead) {
  EXPECT_EQ(read_tokens("A=1\nB=2", 0), (Tokens{"A=1"}));
  EXPECT_EQ(read_tokens("B=2", 0), Tokens{});
  // The full pieces of an unterminated long line are read; its short tail is not.
  auto tokens = read_tokens(std::string(650, 'y'), 0);
  EXPECT_EQ(tokens, (Tokens{std::string(300, 'y'), std::string(300, 'y')}));
}

TEST(Argopt, MissingFileHandsOverNothing) {
  Seen seen;
  ARGOPT_le_arquivo(0, "NAOEXISTE.CFG", "REM", collect, &seen, 1);
  ARGOPT_le_arquivo(0, nullptr, "REM", collect, &seen, 1);
  ARGOPT_le_arquivo(0, ".", "REM", collect, &seen, 1);
  EXPECT_TRUE(seen.tokens.empty());
  yvtest::write_file("X.CFG", "A=1\n");
  ARGOPT_le_arquivo(0, "X.CFG", nullptr, nullptr, nullptr, 0);  // no callback: nothing to call
}
