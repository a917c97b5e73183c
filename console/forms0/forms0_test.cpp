/*
 * Checks the formatting library's answers for dates, times, check digits, money edits, display
 * texts and truncation. The active edit format is shared state: tests on the Format fixture make
 * their own copy the active one and change its fields between calls, and the edits are expected to
 * follow at once. The plain Forms0 tests count on the default record, with '/' in dates, a decimal
 * comma and two decimals. The size tests use values on both sides of a limit, because a shortened
 * amount would read as another valid amount.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "forms0.h"

namespace {

// Restores the default record after a test changes the active one.
struct Format : ::testing::Test {
  formato_edicao f = YYdefform;
  void SetUp() override { Yformdef(&f); }
  // Goes back to YYdefform before f is destroyed with the fixture, so that no later test runs on a
  // record that is gone.
  void TearDown() override { Yformdef(&YYdefform); }
};

// The formatter answers out itself, so the text is copied into the std::string before out leaves
// the stack.
std::string fmt(char* (*op)(char*, const char*), const char* text) {
  char out[FORMS_TAM_FORMATADO];
  return op(out, text);
}

}  // namespace

// The number 10199 has lost its leading zero and must be read as 010199. Text that runs out before
// the mask leaves blanks: five characters in six '@' places give "(12) 34-5 ".
TEST(Forms0, DatesAndTimesThroughMasks) {
  EXPECT_STREQ(Yeddata(10199), "01/01/99");
  EXPECT_STREQ(Yeddata(311299), "31/12/99");
  EXPECT_EQ(fmt(Yformhora, "1230"), "12:30");
  EXPECT_EQ(fmt(Yformhora, "12"), "12:  ");
  EXPECT_EQ(fmt(Yformdata, "0102"), "01/02/  ");
  char out[16];
  EXPECT_STREQ(Yformmasc(out, "12345", "(@@) @@-@@"), "(12) 34-5 ");
  char masc[9];
  _cria_masc(masc, 'x');
  EXPECT_STREQ(masc, "xxxxxxxx");
  // The local time is not fixed here, so only the shape HH:MM is checked.
  const std::string h = Yedhora();
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[2], ':');
}

TEST_F(Format, SecondsSeparatorsAndCheckDigits) {
  f.com_segundos = 1;
  EXPECT_EQ(fmt(Yformhora, "123045"), "12:30:45");
  f.sep_data = '-';
  EXPECT_STREQ(Yeddata(10199), "01-01-99");
  EXPECT_EQ(fmt(Yformcheck, "123456"), "12345-6");
  EXPECT_EQ(fmt(Yformcheck, "1"), "1");
  EXPECT_STREQ(Yeddigit(98765), "9876-5");
  f.casas_dv = 2;
  f.sep_dv = '/';
  EXPECT_EQ(fmt(Yformcheck, "123456"), "1234/56");
}

TEST(Forms0, DateChecksAndDayCounts) {
  struct Case { long date; int valid; long days; };
  // The day count does not check the day: 290297 is invalid yet counts as 6270, the number of 1
  // March 1997. Likewise 10141 is a valid date, but its year lies outside the counted range and
  // gives 0.
  const Case cases[] = {
      {290296, 1, 5904}, {290297, 0, 6270}, {310499, 0, 7061}, {290200, 1, 7365},
      {10180, 1, 1},     {311280, 1, 366},  {10181, 1, 367},   {10100, 1, 7306},
      {311240, 1, 22281}, {10141, 1, 0},     {10179, 1, 0},     {11399, 0, 0},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(Ydata_valida(c.date), c.valid);
    EXPECT_EQ(Ydias(c.date), c.days);
  }
  // Across the turn of the century the difference stays a day count.
  EXPECT_EQ(Ydifdata(311299, 10100), 1);
  EXPECT_EQ(Ydifdata(10124, 10125), 366);
}

TEST(Forms0, TimeChecks) {
  EXPECT_EQ(Yhora_valida(2359), 1);
  EXPECT_EQ(Yhora_valida(0), 1);
  EXPECT_EQ(Yhora_valida(2360), 0);
  EXPECT_EQ(Yhora_valida(2400), 0);
  EXPECT_EQ(Yhora_valida(-1), 0);
}

TEST(Forms0, DisplayTexts) {
  FORMS_janela j{};
  _form_inti(&j, -1234567);
  EXPECT_STREQ(j.texto_display, "-1234567");
  double v = 1234.5;
  _form_doubi(&j, &v, 2);
  EXPECT_STREQ(j.texto_display, "1.234,50");
  const std::string fifty = std::string(10, 'a') + std::string(40, 'b');
  _form_chari(&j, fifty.c_str());
  EXPECT_EQ(std::string(j.texto_display), std::string(40, 'b'));
  // A large double in fixed notation does not fit the display text's 40:
  // none of it is shown, never its first 40 characters.
  double huge = 1e300;
  _form_doubi(&j, &huge, 2);
  EXPECT_STREQ(j.texto_display, "");
}

TEST_F(Format, MoneyEditsAndSlots) {
  EXPECT_EQ(fmt(Yformdoub, "-1234.5"), "-1.234,5");
  EXPECT_EQ(fmt(Yformprot, "12.5"), "*12,5");
  double a = 1234.567, b = -2.5;
  // Both pointers are held across the two calls, which works only because each operation has its
  // own slot.
  const char* s1 = _Yedmasc(&a);
  const char* s2 = _Yedmasc1(&b);
  EXPECT_STREQ(s1, "1.234,57");
  EXPECT_STREQ(s2, "-2,50");
  EXPECT_STREQ(_Yedprot(&a), "*1.234,57");
  f.sinal_depois = 1;
  EXPECT_STREQ(_Yedmasc(&b), "2,50-");
  f.sinal_depois = 0;
  // Decimals 0 hand "12." to the money edit.
  f.casas_decimais = 0;
  double twelve = 12;
  char fixed[24];
  EXPECT_STREQ(_edmasc(fixed, &twelve), "12.");
  EXPECT_STREQ(_Yedmasc2(&twelve), "12,");
  // Slots hold what fits; nothing is written beyond them.
  double huge = 1e300;
  EXPECT_EQ(std::string(_edmasc(fixed, &huge)).size(), 0u);
  EXPECT_LE(std::string(_Yedmasc3(&huge)).size(), 31u);
  EXPECT_LE(std::string(_Yedprot(&huge)).size(), 31u);
  EXPECT_LE(std::string(Yeddigit(18446744073709551615ul)).size(), 15u);
  // A long entry through a formatter stays within its 72 bytes.
  const std::string wide(70, '9');
  // Seventy digits take 23 thousands separators, 93 characters in all, so this entry has to be
  // cut.
  EXPECT_LE(fmt(Yformdoub, wide.c_str()).size(), 71u);
  EXPECT_LE(fmt(Yformprot, wide.c_str()).size(), 71u);
}

// A slot holds a number whole or nothing: at its limit the whole text, one
// character past it an empty slot, never the number cut to another one.
TEST_F(Format, SlotsHoldANumberWholeOrNothing) {
  double limite = 1e19, passa = 1e20;  // 23 and 24 characters with 2 decimals
  char fixed[24];
  EXPECT_STREQ(_edmasc(fixed, &limite), "10000000000000000000.00");
  EXPECT_STREQ(_edmasc(fixed, &passa), "");
  EXPECT_STREQ(_Yedmasc(&passa), "");
  EXPECT_STREQ(_Yedmasc(&limite), "10.000.000.000.000.000.000,00");
  EXPECT_STREQ(_Yedprot(&limite), "*10.000.000.000.000.000.000,00");
  // The edit is 20 digits, 6 points and ",00", 29 characters; "R$" makes 31, which with the NUL
  // fills the 32-byte slot.
  f.com_moeda = 1;
  EXPECT_STREQ(_Yedmasc(&limite), "R$10.000.000.000.000.000.000,00");  // 31
  EXPECT_STREQ(_Yedprot(&limite), "");                                  // 32
  f.txt_moeda = "R$ ";
  EXPECT_STREQ(_Yedmasc(&limite), "");
  f.com_moeda = 0;

  FORMS_janela j{};
  // 28 digits, 9 points and ",00" make exactly 40 characters; one more digit makes 41.
  double quarenta = 1e27, passa40 = 1e28;
  _form_doubi(&j, &quarenta, 2);
  EXPECT_STREQ(j.texto_display, "1.000.000.000.000.000.000.000.000.000,00");
  _form_doubi(&j, &passa40, 2);
  EXPECT_STREQ(j.texto_display, "");

  EXPECT_STREQ(Yeddigit(12345678901234ul), "1234567890123-4");
  EXPECT_STREQ(Yeddigit(123456789012345ul), "");
  // Only the range 0 to 999999 counts here, so a date that does not exist is still edited.
  EXPECT_STREQ(Yeddata(999999), "99/99/99");
  EXPECT_STREQ(Yeddata(1000000), "");
  EXPECT_STREQ(Yeddata(-1), "");
}

TEST(Forms0, Truncation) {
  struct Case { double v; int n; double r; };
  // 2.9999996 rounds to 3.00000 at five decimals before the cut, while 2.999 stays and loses its
  // last digit. Negative values go towards zero.
  const Case cases[] = {{2.999, 2, 2.99}, {2.9999996, 2, 3.0}, {-1.239, 2, -1.23}, {7.5, 0, 7.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    double v = c.v;
    Ytrunca_c(&v, c.n);
    EXPECT_DOUBLE_EQ(v, c.r);
  }
  double v = 1.239;
  _Ytrunca(&v);
  EXPECT_DOUBLE_EQ(v, 1.23);
  double inf = INFINITY;
  Ytrunca_c(&inf, 2);
  EXPECT_TRUE(std::isinf(inf));
}
