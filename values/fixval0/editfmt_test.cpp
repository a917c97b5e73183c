// Edit format: separators, groups, sign, currency, protection, static areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixval.h"
#include "fixval_testing.hpp"

namespace {

using yvtest::fv;
using yvtest::units;

std::string formata(const char* src) {
  char out[600];
  return _VALOR_formata(out, src);
}

// Each test edits through its own copy of the default record.
class EditFormat : public testing::Test {
 protected:
  void SetUp() override {
    fmt_ = YYdefform;
    EXPECT_EQ(Yformdef(&fmt_), &_ptrformato);
  }
  void TearDown() override { Yformdef(&YYdefform); }
  formato_edicao fmt_;
};

}  // namespace

TEST(EditFormatDefaults, DefaultRecord) {
  EXPECT_EQ(_ptrformato, &YYdefform);
  EXPECT_EQ(YYdefform.casas_decimais, 2);
  EXPECT_EQ(YYdefform.sep_decimal, ',');
  EXPECT_EQ(YYdefform.sep_milhar, '.');
  EXPECT_EQ(YYdefform.carac_mais, '+');
  EXPECT_STREQ(YYdefform.txt_moeda, "R$");
  EXPECT_EQ(YYdefform.sep_data, '/');
  EXPECT_EQ(YYdefform.sep_hora, ':');
  EXPECT_STREQ(YYdefform.txt_lista, ", ");
  EXPECT_EQ(YYdefform.casas_dv, 1);
  EXPECT_EQ(YYdefform.sep_dv, '-');
  EXPECT_EQ(YYdefform.carac_protecao, '*');
  EXPECT_EQ(YYdefform.carac_senha, '*');
}

TEST_F(EditFormat, PlainNumberTexts) {
  struct Case { const char* src; const char* out; };
  const Case cases[] = {
      {"1234.56", "1.234,56"},   {"-1234.56", "-1.234,56"}, {"-123.45", "-123,45"},
      {"+123.45", "+123,45"},    {"0.05", "0,05"},          {"-.5", "-0,5"},
      {".5", "0,5"},             {"2468013", "2.468.013"},  {"2,468,013.57", "2.468.013,57"},
      {"1.", "1,"},              {"", ""},                  {"-1407374883553.28", "-1.407.374.883.553,28"},
      {"-123456.7", "-123.456,7"}, {"123", "123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(formata(c.src), c.out);
  }
}

TEST_F(EditFormat, OptionsSignAndCurrency) {
  fmt_.opcoes = 1;
  EXPECT_EQ(formata("1234.56"), "1.23456");
  fmt_.opcoes = 2;
  EXPECT_EQ(formata("2468013"), "2.468013");
  fmt_.opcoes = 0x1F;
  EXPECT_EQ(formata("2468013.57"), "246801357");
  fmt_.opcoes = 0;
  fmt_.carac_mais = 'C';
  EXPECT_EQ(formata("+1234.56"), "C1.234,56");
  fmt_.sinal_depois = 1;
  fmt_.com_moeda = 1;
  EXPECT_EQ(formata("-1234.56"), "R$1.234,56-");
  fmt_.sinal_depois = 0;
  fmt_.moeda_depois = 1;
  EXPECT_EQ(formata("1234.56"), "1.234,56R$");
  fmt_.moeda_depois = 0;
  FIXVAL v = fv(-(int64_t{1} << 47));
  char out[40];
  EXPECT_STREQ(_VALOR_edita(out, &v), "R$-1.407.374.883.553,28");
  EXPECT_EQ(std::string(out).size(), 23u);
}

TEST_F(EditFormat, EditOfValues) {
  struct Case { int64_t u; const char* out; };
  const Case cases[] = {{-5, "-0,05"}, {0, "0,00"}, {123456, "1.234,56"}, {-(int64_t{1} << 47), "-1.407.374.883.553,28"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    char out[40];
    FIXVAL v = fv(c.u);
    EXPECT_EQ(_VALOR_edita(out, &v), out);
    EXPECT_STREQ(out, c.out);
  }
  char prot[40];
  EXPECT_STREQ(_VALOR_form_prot(prot, "1234.56"), "*1.234,56");
  fmt_.carac_protecao = '#';
  // In place: the source is read before the destination is written.
  std::strcpy(prot, "99.5");
  EXPECT_STREQ(_VALOR_form_prot(prot, prot), "#99,5");
}

// With _VALOR_fixo = 3 the edit shows _VALOR_centavos decimals, truncated.
TEST_F(EditFormat, EditShowsCentavosDecimals) {
  _VALOR_fixo = 3;
  FIXVAL v = fv(1234569);
  char out[40];
  EXPECT_STREQ(_VALOR_edita(out, &v), "1.234,56");
  _VALOR_fixo = 2;
}

TEST_F(EditFormat, StaticAreasAreSeparateAndBounded) {
  FIXVAL a = fv(100), b = fv(-250);
  char* (*const eds[10])(const FIXVAL*) = {_VALOR_ed,  _VALOR_ed1, _VALOR_ed2, _VALOR_ed3, _VALOR_ed4,
                                           _VALOR_ed5, _VALOR_ed6, _VALOR_ed7, _VALOR_ed8, _VALOR_ed9};
  char* first = eds[0](&a);
  for (int i = 1; i < 10; ++i) {
    char* p = eds[i](&b);
    EXPECT_NE(p, first);
    EXPECT_STREQ(p, "-2,50");
  }
  EXPECT_STREQ(first, "1,00");
  // A long currency text cannot overrun the 32-byte area.
  fmt_.com_moeda = 1;
  fmt_.txt_moeda = "A VERY LONG CURRENCY NAME THAT DOES NOT FIT";
  EXPECT_EQ(std::string(_VALOR_ed3(&a)).size(), 31u);
}

// An edit longer than a static area loses the end of the currency text,
// never the amount's digits or its sign: a negative amount never reads as
// positive, the sign before the amount or after it.
TEST_F(EditFormat, AStaticAreaCutsTheCurrencyNeverTheAmount) {
  struct Caso {
    uint8_t sinal_depois, moeda_depois;
    const char* moeda;
    int64_t unidades;
    const char* editado;
  };
  const char* const kLonga = "A VERY LONG CURRENCY NAME THAT DOES NOT FIT";
  const Caso casos[] = {
      {1, 0, "Reais brasileiros: ", -123456789, "Reais brasileiros:1.234.567,89-"},
      {0, 0, "Reais brasileiros: ", -123456789, "Reais brasileiros:-1.234.567,89"},
      {1, 0, "Reais brasileiros: ", 123456789, "Reais brasileiros: 1.234.567,89"},  // 31: whole
      {1, 0, kLonga, -(int64_t{1} << 47), "A VERY LON1.407.374.883.553,28-"},
      {1, 0, "R$ ", -123456789, "R$ 1.234.567,89-"},  // fits: whole
      // After the amount, the cut already falls in the currency.
      {0, 1, "Reais brasileiros: ", -123456789, "-1.234.567,89Reais brasileiros:"},
      {1, 1, "Reais brasileiros: ", -123456789, "1.234.567,89-Reais brasileiros:"},
  };
  char* (*const eds[])(const FIXVAL*) = {_VALOR_ed, _VALOR_ed5, _VALOR_ed9};
  fmt_.com_moeda = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.editado);
    fmt_.sinal_depois = c.sinal_depois;
    fmt_.moeda_depois = c.moeda_depois;
    fmt_.txt_moeda = c.moeda;
    const FIXVAL v = fv(c.unidades);
    for (auto ed : eds) EXPECT_STREQ(ed(&v), c.editado);
  }
}

// With many decimals an amount and its sign alone may pass a static area's
// 31 characters. The area then holds the overflow of "%31v", the last
// characters behind a "^", never a cut amount that reads as a value (a
// negative one as positive, a shorter one); an edit that fits stays whole.
TEST_F(EditFormat, AStaticAreaMarksAnAmountItCannotHold) {
  struct Caso {
    uint8_t sinal_depois, com_moeda;
    int64_t unidades;
    const char* editado;
  };
  const int64_t menor = -(int64_t{1} << 47);
  const Caso casos[] = {
      {0, 0, menor, "^.407.374.883.553,2800000000000"},
      {1, 0, menor, "^407.374.883.553,2800000000000-"},
      {1, 1, menor, "^407.374.883.553,2800000000000-"},  // no room for the currency either
      {0, 0, -menor - 1, "1.407.374.883.553,2700000000000"},  // 31: whole
      {0, 1, -menor - 1, "1.407.374.883.553,2700000000000"},  // the currency cut, the amount whole
      {0, 0, -12345, "-123,4500000000000"},
  };
  char* (*const eds[])(const FIXVAL*) = {_VALOR_ed, _VALOR_ed5, _VALOR_ed9};
  _VALOR_centavos = 13;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.editado);
    fmt_.sinal_depois = c.sinal_depois;
    fmt_.com_moeda = c.com_moeda;
    const FIXVAL v = fv(c.unidades);
    for (auto ed : eds) EXPECT_STREQ(ed(&v), c.editado);
    fmt_.com_moeda = 0;
    char largura31[64];
    FIXVAL_sprintf(largura31, "%31v", &v);
    EXPECT_STREQ(_VALOR_ed(&v), std::string(largura31).substr(std::string(largura31).find_first_not_of(' ')).c_str());
  }
  _VALOR_centavos = 2;
}

TEST_F(EditFormat, ChangesToTheActiveRecordApplyAtOnce) {
  fmt_.sep_decimal = '.';
  fmt_.sep_milhar = ',';
  EXPECT_EQ(formata("1234.56"), "1,234.56");
  Yformdef(nullptr);  // no record: the default one serves
  EXPECT_EQ(formata("1234.56"), "1.234,56");
}
