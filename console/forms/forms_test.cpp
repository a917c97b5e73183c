#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms.h"
#include "forms_teste.hpp"
#include "wintable.h"

using namespace formstest;

namespace {

// Special keys of a test table: every function on a key of its own.
constexpr unsigned char kBack = 0x70, kTriple = 0x71, kLeft = 0x72, kRight = 0x73;
const unsigned char kAllSpecial[11] = {kClear, kBack, kDoubleZero, kTriple, kPoint, 0xFF, 0x00, 0x0A,
                                       kLeft, kRight, kSign};

// Letter table: each character ' '..'~' is typed with its own code.
unsigned char g_letters[95];

struct Forms : ::testing::Test {
  void SetUp() override {
    start();
    for (int i = 0; i < 95; ++i) g_letters[i] = static_cast<unsigned char>(32 + i);
  }
  FORMS_janela& win(int n) { return _JAN[n]; }
  // One entry on window 1 (column 3, width 13) with the start-up keys.
  void entry(unsigned modo, int max_int, int max_dec, const std::string& typed) {
    FORMS_janela& j = win(1);
    j.prompt = "V";
    j.formatador = Yformint;
    j.terminadores = kEnterOnly;
    j.max_inteiros = static_cast<uint8_t>(max_int);
    j.max_decimais = static_cast<uint8_t>(max_dec);
    j.texto_display[0] = '\0';
    type(typed);
    _manip_info(&j, modo);
  }
};

int g_reader_result;
int fixed_reader() { return g_reader_result; }

}  // namespace

TEST_F(Forms, WindowNumbersWrapIntoTheTable) {
  ASSERT_EQ(_maxjan, 4);
  _Yjanela(5, 7, 9);
  EXPECT_EQ(win(1).coluna, 7u);
  EXPECT_EQ(win(1).largura, 9u);
  _Yjanela(-1, 2, 2);  // negatives wrap too
  EXPECT_EQ(win(3).coluna, 2u);
  FORMS_janela* table = _JAN;
  YYjump(nullptr, 0);  // an empty table: nothing happens, nothing divides by zero
  _Yjanela(1, 1, 1);
  type("12\n");
  EXPECT_EQ(Yint(1, "x", 3, kEnterOnly), 0);
  EXPECT_STREQ(Ychar(1, "x", 3, kEnterOnly), "");
  YYjump(table, 4);
  EXPECT_EQ(win(1).coluna, 7u);
}

// Width and output kind are bytes of the record: 255 is kept, 256 would be
// width 0 or kind 0 (no drawing), 0x108 kind 8; past a byte, and with a
// negative column, the record keeps what it had, routine included.
TEST_F(Forms, WidthAndOutputKindPastTheirByteChangeNothing) {
  _Yjanela(1, 3, 255);
  EXPECT_EQ(win(1).largura, 255u);
  for (auto [coluna, largura] : {std::pair{5, 256}, {5, 300}, {5, -1}, {-1, 10}}) {
    _Yjanela(1, coluna, largura);
    EXPECT_EQ(win(1).coluna, 3u) << largura;
    EXPECT_EQ(win(1).largura, 255u) << largura;
  }
  const uint8_t tipo = win(2).tipo_saida;
  auto* const saida = win(2).saida;
  ASSERT_NE(tipo & 8, 0);
  for (int fora : {0x100, 0x108, -1}) {
    Ysaida(1, fora);
    _YYsaida(2, fora, nullptr);
    EXPECT_EQ(win(2).tipo_saida, tipo) << fora;
    EXPECT_EQ(win(2).saida, saida) << fora;
  }
  Ysaida(1, 0xFF);
  EXPECT_EQ(win(0).tipo_saida, 0xFF);
  _YYsaida(2, 0x09, nullptr);
  EXPECT_EQ(win(2).tipo_saida, 0x09);
  EXPECT_EQ(win(2).saida, nullptr);
}

TEST_F(Forms, ReaderClassesEndTheEntryOrTheLoop) {
  YYentra(1, 0, fixed_reader);
  g_reader_result = 0x10D;  // ends the entry, even with no terminator list
  win(1).terminadores = nullptr;
  _comum_int(&win(1), 5, nullptr, 7);
  EXPECT_EQ(tecfim, 0x0D);
  EXPECT_EQ(tecinic, 0x0D);

  g_reader_result = 0x300;  // leaves the loop after a reset: keys 0xFF
  _comum_int(&win(1), 5, kEnterOnly, 7);
  EXPECT_EQ(tecfim, 0xFF);
  EXPECT_EQ(tecinic, 0xFF);

  // Typed keys, then a reader leaving the loop: the text stays.
  Yentra(4, nullptr);  // _peg_tec on every window
  type("12");
  _comum_int(&win(1), 5, kEnterOnly, 7);
  YYentra(1, 0, fixed_reader);
  _comum_int(&win(1), 5, kEnterOnly, 4);  // no reset: keeps the entry
  EXPECT_STREQ(win(1).texto_entrada, "12");
  EXPECT_EQ(tecfim, 0xFF);
  EXPECT_EQ(tecinic, kDigit[1]);
  YYentra(1, 0, nullptr);  // no reader: the loop stops at once
  _comum_int(&win(1), 5, kEnterOnly, 7);
  EXPECT_EQ(tecfim, 0xFF);
}

TEST_F(Forms, FirstAndLastKeys) {
  entry(7, 5, 0, "\n");
  EXPECT_EQ(tecinic, kEnter);
  EXPECT_EQ(tecinic, tecfim);
  keys.push_back(kClear);
  entry(7, 5, 0, "\n");
  EXPECT_EQ(tecinic, tecfim);
  entry(7, 5, 0, "34\n");
  EXPECT_EQ(tecinic, kDigit[3]);
  EXPECT_EQ(tecfim, kEnter);
  EXPECT_EQ(nantes, 2);
  EXPECT_EQ(ndigit, 2);
}

TEST_F(Forms, DecimalsAreLimitedAndAutoEndStopsThere) {
  entry(0x107, 5, 2, "1.555\n");
  EXPECT_STREQ(win(1).texto_entrada, "1.55");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(nantes, 1);
  EXPECT_EQ(ndepois, 2);
  entry(0x147, 5, 2, "1.555\n");
  EXPECT_STREQ(win(1).texto_entrada, "1.55");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(tecfim, 0xFF);  // ended by itself, no terminator
  EXPECT_EQ(keys.size(), 2u);  // the last 5 and Enter were not read
}

TEST_F(Forms, ZerosSignAndBackspace) {
  YYespec(1, kAllSpecial);
  // "1" then triple zero with room for two: two zeros, no beep
  type("1");
  keys.push_back(kTriple);
  type("\n");
  entry(7, 3, 0, "");
  EXPECT_STREQ(win(1).texto_entrada, "100");
  EXPECT_EQ(beeps, 0);
  keys.push_back(kDoubleZero);  // no room at all: a beep
  entry(7, 0, 0, "\n");
  EXPECT_EQ(beeps, 1);

  entry(0x107, 5, 2, "12.5--\n");
  EXPECT_STREQ(win(1).texto_entrada, "12.5");
  EXPECT_EQ(tecinic, kDigit[1]);

  keys.push_back(kSign);
  keys.push_back(kBack);
  entry(7, 5, 0, "\n");
  EXPECT_STREQ(win(1).texto_entrada, "");
  EXPECT_EQ(nantes, 0);
  EXPECT_EQ(ndepois, 0);

  type("1.5");
  keys.push_back(kBack);
  keys.push_back(kBack);
  type("7");
  entry(0x107, 5, 2, "\n");
  EXPECT_STREQ(win(1).texto_entrada, "17");  // the point went, digits count again
  EXPECT_EQ(nantes, 2);
  EXPECT_EQ(ndepois, 0);
  keys.push_back(kBack);  // Backspace on an empty entry beeps
  beeps = 0;
  entry(7, 5, 0, "\n");
  EXPECT_EQ(beeps, 1);
}

TEST_F(Forms, SignOnAFullEntryIsRefused) {
  YYespec(1, kAllSpecial);
  YYalfa(1, g_letters);
  // Text fields refuse the sign.
  keys.push_back(kSign);
  entry(0x117, 41, 0, "\n");
  EXPECT_EQ(beeps, 1);
  // A 41-digit entry has no room in front for the sign.
  entry(7, 60, 0, std::string(41, '9') + "-\n");
  EXPECT_EQ(std::strlen(win(1).texto_entrada), 41u);
  EXPECT_EQ(win(1).texto_entrada[0], '9');
  EXPECT_EQ(beeps, 2);
  // Past 41 characters the oldest gives way.
  entry(7, 60, 0, "1" + std::string(41, '2') + "\n");
  EXPECT_EQ(std::string(win(1).texto_entrada), std::string(41, '2'));
}

TEST_F(Forms, WhatIsDrawn) {
  entry(0x107, 5, 2, "12.5\n");
  EXPECT_EQ(shown(3, 13), "V        12.5");
  ASSERT_FALSE(frames.empty());

  // Masked with a blank fill: only the prompt.
  formato_edicao f = YYdefform;
  f.carac_senha = ' ';
  Yformdef(&f);
  entry(0x10F, 5, 2, "12\n");
  EXPECT_EQ(shown(3, 13), "V            ");
  f.carac_senha = '#';
  entry(0x10F, 5, 2, "12\n");
  EXPECT_EQ(shown(3, 13), "V          ##");
  Yformdef(&YYdefform);

  // Wider than the window: the rightmost part; view shift +1 shows one more.
  YYespec(1, kAllSpecial);
  _Yjanela(1, 3, 5);
  entry(7, 20, 0, "123456789\n");
  EXPECT_EQ(shown(3, 5), "56789");
  keys.push_back(kRight);
  entry(7, 20, 0, "123456789\n");
  EXPECT_EQ(shown(3, 5), "45678");
  keys.push_back(kLeft);
  entry(7, 20, 0, "12\n");
  EXPECT_EQ(shown(3, 5), "V 12 ");

  // Output kind 1 (the start-up kind) draws nothing, keys still count.
  _YYsaida(1, 1, record);
  frames.clear();
  entry(7, 5, 0, "42\n");
  EXPECT_TRUE(frames.empty());
  EXPECT_STREQ(win(1).texto_entrada, "42");
}

TEST_F(Forms, HexadecimalAndLetters) {
  const unsigned char hexa[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  YYnumer(1, hexa);
  keys = {'1', 'F', 'B', kEnter};
  _comum_int(&win(1), 5, kEnterOnly, 0x27);
  EXPECT_STREQ(win(1).texto_entrada, "1FB");
  keys = {'1', 'F', kEnter};
  _comum_int(&win(1), 5, kEnterOnly, 7);  // F is no digit without 0x20
  EXPECT_STREQ(win(1).texto_entrada, "1");
  EXPECT_EQ(beeps, 1);
}

TEST_F(Forms, IntegerEditors) {
  Ymsg(1, "OLD");
  EXPECT_EQ(shown(3, 13), "OLD          ");
  type("42\n");
  EXPECT_EQ(Yintsl(1, 5, kEnterOnly), 42);
  EXPECT_STREQ(win(1).prompt, "OLD");       // kept
  EXPECT_EQ(shown(3, 13), "           42");  // and not drawn
  type("-7\n");
  EXPECT_EQ(Yint(1, "Q", 5, kEnterOnly), -7);
  type("\n");
  EXPECT_EQ(Yint(1, "Q", 5, kEnterOnly), 0);
  type("123\n");
  EXPECT_EQ(Yintsg(1, "S", 5, kEnterOnly), 123);
  EXPECT_EQ(shown(3, 13), "S         ***");
  type("\n");
  _Yinti(1, "I", 77, 5, kEnterOnly);
  EXPECT_EQ(shown(3, 13), "I          77");
  _Ymsgc(0, "", "ab");
  EXPECT_EQ(shown(0, 3), " ab");
  Yi(2, 5);
  EXPECT_EQ(shown(3, 13), "            5");
}

// An integer entry past a long is asked again, never taken as the long
// strtol saturates it to; with no key left the entry ends empty, as 0.
TEST_F(Forms, IntegerEntryPastALongIsAskedAgain) {
  type("9223372036854775808\n9223372036854775807\n");
  EXPECT_EQ(Yint(1, "Q", 30, kEnterOnly), 9223372036854775807L);
  type("-9223372036854775809\n-9223372036854775808\n");
  EXPECT_EQ(Yintsl(1, 30, kEnterOnly), -9223372036854775807L - 1);
  type("99999999999999999999\n");
  EXPECT_EQ(Yint(1, "Q", 30, kEnterOnly), 0);
}

TEST_F(Forms, DecimalAndTextEditors) {
  type("12.5\n");
  EXPECT_STREQ(_Ydoub(1, "P", 5, 2, kEnterOnly), "12.5");
  EXPECT_EQ(shown(3, 13), "P        12,5");
  type("12.5-\n");
  EXPECT_STREQ(_Ydoub(1, "P", 5, 2, kEnterOnly), "-12.5");
  double v = 3.25;
  type("\n");
  _Ydoubd(1, "D", &v, 2, 5, 2, kEnterOnly);
  EXPECT_EQ(shown(3, 13), "D        3,25");

  Yalfa(g_letters);
  keys = {'a', 'b', 'c', 'd', kPoint, kEnter};
  EXPECT_STREQ(Ychar(1, "T", 3, kEnterOnly), "abc");
  EXPECT_EQ(beeps, 2);  // the fourth letter and the point without room
  beeps = 0;
  keys = {'a', kPoint, 'b', kEnter};
  EXPECT_STREQ(Ychar(1, "T", 3, kEnterOnly), "a.b");
  EXPECT_EQ(beeps, 0);
}

TEST_F(Forms, TextEditorByCharacterCodes) {
  // Actions: put, restore and end, restore, view +1, view -1, cursor +1,
  // cursor -1; then the accepting key.
  const unsigned char term[] = {kEnter, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0xFF};
  char buf[5];
  keys = {kEnter, 0x46};  // put with an empty entry (code 0): a beep
  Yalteratexto(1, "AB", buf, 4, term);
  EXPECT_EQ(beeps, 1);
  EXPECT_STREQ(buf, "AB  ");

  type("67\n");  // 'C' at the cursor, then the accepting key
  type("65\n");  // 'A' at the next position
  keys.push_back(0x46);
  Yalteratexto(1, "AB", buf, 4, term);
  EXPECT_STREQ(buf, "CA  ");

  type("67\n");
  keys.push_back(0x40);  // restore and end
  Yalteratexto(1, "WXYZQ", buf, 4, term);
  EXPECT_STREQ(buf, "WXYZ");

  // The prompt shows the text with the cursor mark.
  keys = {0x46};
  Yalteratexto(3, "HI", buf, 2, term);
  EXPECT_EQ(frames.back().substr(0, 2), "\xFEI");
}
