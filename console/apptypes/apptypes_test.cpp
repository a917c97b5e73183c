/*
 * Drives whole entries by queued keys and checks the answer, the stored bytes and the frames
 * drawn; other tests parse parameter strings straight into a record or call a conversion row. The
 * application handler and the mask fill are globals that outlive a call, so the fixture puts them
 * back after each test. The fallback handler has no such way back, so its test runs in a child
 * process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "apptypes.h"
#include "forms_teste.hpp"
#include "yvfixval.h"

using namespace formstest;

namespace {

struct AppTypes : ::testing::Test {
  void SetUp() override {
    start();
    pree_janela = 1;
  }
  void TearDown() override {
    APPTYPES_setTratadorDePreenchef(nullptr);
    YYdefform.carac_senha = '*';
  }
};

template <typename T>
T bytes(uint64_t v) {
  // The smaller size is copied: a wider T keeps zeros in its upper bytes, a narrower one takes the
  // first bytes of v only.
  T b{};
  std::memcpy(&b, &v, sizeof v < sizeof b ? sizeof v : sizeof b);
  return b;
}

uint32_t u32(const unsigned char* b) {
  uint32_t v = 0;
  std::memcpy(&v, b, 4);
  return v;
}

// Window 1 (13 columns) with the prompt at the left and the value at the right.
std::string win1(const std::string& prompt, const std::string& value) {
  // Prompt and value together must fit 13 columns, or the unsigned subtraction wraps. "V" with
  // "12.50" gets 7 blanks between them.
  return prompt + std::string(13 - prompt.size() - value.size(), ' ') + value;
}

// The handler answers 42, which the built-in one cannot (it answers 0 or 1), so the result alone
// tells who ran.
int g_app_calls;
int app_handler(const char*, int, void*, const unsigned char*, const char*, va_list*) {
  ++g_app_calls;
  return 42;
}

}  // namespace

TEST_F(AppTypes, WidthAndDecimalsFromTheString) {
  unsigned char v[4];
  // With two implied decimals 1250 shows as 12.50, and the typed 7.5 is stored as 750.
  uint32_t init = 1250;
  std::memcpy(v, &init, 4);
  type("7.5\n");
  EXPECT_EQ(APPTYPES_preenchef("V", 7, v, kEnterOnly, "s=4,c=2"), 1);
  EXPECT_EQ(frames.front().substr(3), win1("V", "12.50"));
  EXPECT_EQ(u32(v), 750u);

  std::memcpy(v, &init, 4);
  type("\n");
  EXPECT_EQ(APPTYPES_preenchef("V", 7, v, kEnterOnly, "s=4,c=2"), 0);
  EXPECT_EQ(u32(v), 1250u);
  // z clears before the entry starts, so Enter alone still answers 0 but leaves 0 instead of 1250.
  type("\n");
  EXPECT_EQ(APPTYPES_preenchef("V", 7, v, kEnterOnly, "s=4,z"), 0);
  EXPECT_EQ(u32(v), 0u);

  // Width and decimals from the arguments, in that order.
  type("3.25\n");
  // Bare s and c each read 64 bits from the variadic arguments; plain int literals would not match
  // what is read.
  EXPECT_EQ(APPTYPES_preenchef("V", 7, v, kEnterOnly, "s,c", uint64_t{4}, int64_t{2}), 1);
  EXPECT_EQ(u32(v), 325u);

  // Too wide for two bytes: asked again.
  unsigned char w[2] = {1, 0};
  // Both lines are queued at once: 70000 is refused and the same call goes on to read 65535, the
  // largest two-byte value.
  type("70000\n65535\n");
  EXPECT_EQ(APPTYPES_preenchef("V", 7, w, kEnterOnly, "s=2"), 1);
  EXPECT_EQ(w[0] | w[1] << 8, 65535);
  // Eight bytes at and one past 2^64 - 1, which the reading itself would wrap.
  uint64_t e = 5;
  type("18446744073709551615\n");
  EXPECT_EQ(APPTYPES_preenchef("V", 20, &e, kEnterOnly, "s=8"), 1);
  EXPECT_EQ(e, 18446744073709551615u);
  // 2^64 would wrap to 0; it is refused instead and 42 is taken from the next line.
  type("18446744073709551616\n42\n");
  EXPECT_EQ(APPTYPES_preenchef("V", 20, &e, kEnterOnly, "s=8"), 1);
  EXPECT_EQ(e, 42u);

  // A width beyond the widest type touches nothing.
  unsigned char big[32] = {9};
  type("1\n");
  // The width is checked before z acts, so the first byte keeps its 9.
  EXPECT_EQ(APPTYPES_preenchef("V", 7, big, kEnterOnly, "s=99,z"), 0);
  EXPECT_EQ(big[0], 9);
}

TEST_F(AppTypes, MaskedWithItsOwnFill) {
  // All four bytes start nonzero, so reading back exactly 12 shows that the full width was
  // written.
  unsigned char v[4] = {1, 2, 3, 4};
  frames.clear();
  type("12\n");
  EXPECT_EQ(APPTYPES_preenchef("P", 5, v, kEnterOnly, "s=4,o=#"), 1);
  EXPECT_EQ(shown(3, 13), win1("P", "##"));
  // The first frame has no value although v held one: o implies the empty display of g.
  EXPECT_EQ(frames.front().substr(3), win1("P", ""));
  EXPECT_EQ(u32(v), 12u);
  EXPECT_EQ(_ptrformato->carac_senha, '#');  // kept after the call
}

TEST_F(AppTypes, DecimalMarkByWidth) {
  unsigned char v8[8];
  // The same 1250 is shown with a comma at width 8 and with a point at width 5.
  BIN8 b = bytes<BIN8>(1250);
  std::memcpy(v8, &b, 8);
  frames.clear();
  type("\n");
  APPTYPES_preenchef("P", 9, v8, kEnterOnly, "s=8,c=2");
  EXPECT_EQ(frames.front().substr(3), win1("P", "12,50"));
  // 0x04E2 is 1250, low byte first.
  unsigned char v5[5] = {0xE2, 0x04, 0, 0, 0};
  frames.clear();
  type("\n");
  APPTYPES_preenchef("P", 9, v5, kEnterOnly, "s=5,c=2");
  EXPECT_EQ(frames.front().substr(3), win1("P", "12.50"));
  frames.clear();
  type("\n");
  // The text of v= takes the place of the value in the first frame.
  APPTYPES_preenchef("P", 9, v5, kEnterOnly, "s=5,c=2,v=abc");
  EXPECT_EQ(frames.front().substr(3), win1("P", "abc"));
}

TEST_F(AppTypes, ConversionRows) {
  // Widths 0 and 22 lie just outside 1 to 21 and share the row of width 1; 21 still has its own.
  EXPECT_EQ(MISTERBIN_getBin(0), MISTERBIN_getBin(1));
  EXPECT_EQ(MISTERBIN_getBin(22), MISTERBIN_getBin(1));
  EXPECT_NE(MISTERBIN_getBin(21), MISTERBIN_getBin(1));
  BINQ12 q{};
  const MISTERBIN_bin* row = MISTERBIN_getBin(12);
  // With its decimal this makes 22 digits, more than 64 bits can hold, so the row cannot pass
  // through a 64-bit integer unnoticed.
  row->analisa(&q, "123456789012345678901.5", 1);
  char text[80];
  EXPECT_STREQ(row->formata(text, &q, 1), "123456789012345678901.5");
  BINQ12 r = q;
  EXPECT_EQ(row->compara(&q, &r), 0);
}

TEST_F(AppTypes, ApplicationHandlerRunsInstead) {
  g_app_calls = 0;
  APPTYPES_setTratadorDePreenchef(app_handler);
  EXPECT_EQ(APPTYPES_getTratadorDePreenchef(), app_handler);
  unsigned char v[4] = {};
  EXPECT_EQ(APPTYPES_preenchef("P", 5, v, kEnterOnly, "s=4"), 42);
  EXPECT_EQ(g_app_calls, 1);
  EXPECT_TRUE(keys.empty());
  APPTYPES_setTratadorDePreenchef(nullptr);
  type("5\n");
  EXPECT_EQ(APPTYPES_p_preenche("P", 5, v, kEnterOnly, "s=4"), 1);
  EXPECT_EQ(g_app_calls, 1);
  EXPECT_EQ(u32(v), 5u);
}

TEST_F(AppTypes, ParameterRecord) {
  ParametrosDePreenchef* p = APPTYPES_criaParametrosDePreenchef();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tamanho, 80u);
  EXPECT_EQ(p->formatador, Yformint);
  // A null list will do here because no item takes an argument: each has its value after '=' or
  // needs none.
  va_list* none = nullptr;
  // The unknown x is skipped together with its value, blanks before a letter are ignored, and g
  // sets zera_antes as well.
  APPTYPES_p_quebra_param(p, " x=5,c=3, s=6,g,v=tail", none);
  EXPECT_EQ(p->decimais, 3);
  EXPECT_EQ(p->largura, 6u);
  EXPECT_EQ(p->mascarado, 1);
  EXPECT_EQ(p->zera_antes, 1);
  EXPECT_STREQ(p->texto_inicial, "tail");
  EXPECT_EQ(p->conversao, MISTERBIN_getBin(6));
  // A number past its field leaves it as it was: strtol saturated it, and
  // the cast made 9223372036854775810 decimals into -1.
  APPTYPES_p_quebra_param(p, "c=9223372036854775810,s=-1,c=2147483648", none);
  EXPECT_EQ(p->decimais, 3);
  EXPECT_EQ(p->largura, 6u);
  // The largest 32-bit value is accepted, where one more was refused above. The record is not
  // reset between these calls.
  APPTYPES_p_quebra_param(p, "c=2147483647,s=18", none);
  EXPECT_EQ(p->decimais, 2147483647);
  EXPECT_EQ(p->largura, 18u);
  APPTYPES_liberaParametrosDePreenchef(p);
  APPTYPES_liberaParametrosDePreenchef(nullptr);
}

namespace {

// Only its address is compared; the tests never run it as a formatter.
char* upper(char* out, const char* in) {
  std::strcpy(out, in);
  return out;
}

void parse_with(ParametrosDePreenchef* p, const char* params, ...) {
  va_list ap;
  va_start(ap, params);
  APPTYPES_p_quebra_param(p, params, &ap);
  va_end(ap);
}

// A nested string comes with its own arguments.
void parse_nested(ParametrosDePreenchef* p, const char* params, const char* nested, ...) {
  va_list inner;
  va_start(inner, nested);
  // The outer list holds the nested string, its list and then 77. inner must stay open until
  // parse_with returns.
  parse_with(p, params, nested, &inner, uint64_t{77});
  va_end(inner);
}

int g_fallback_calls;
int fallback(const char*, int, void*, const unsigned char*, const char*, va_list*) {
  ++g_fallback_calls;
  return 7;
}

}  // namespace

TEST_F(AppTypes, ArgumentItemsAndNestedStrings) {
  ParametrosDePreenchef* p = APPTYPES_criaParametrosDePreenchef();
  ASSERT_NE(p, nullptr);
  // Arguments follow the order of the letters; the fill character travels as an int.
  parse_with(p, "f,d,k,o,v", &upper, uint64_t{5}, uint64_t{6}, int{'$'}, "shown");
  EXPECT_EQ(p->formatador, &upper);
  EXPECT_EQ(p->valor_d, 5u);
  EXPECT_EQ(p->valor_k, 6u);
  EXPECT_EQ(p->carac_mascara, '$');
  EXPECT_EQ(p->mascarado, 1);
  EXPECT_STREQ(p->texto_inicial, "shown");
  APPTYPES_liberaParametrosDePreenchef(p);

  p = APPTYPES_criaParametrosDePreenchef();
  ASSERT_NE(p, nullptr);
  // s takes 3 from the inner list, then k takes 77 from the outer one: the nested string uses up
  // none of the outer arguments.
  parse_nested(p, "b,k", "s,c=1", uint64_t{3});
  EXPECT_EQ(p->largura, 3u);
  EXPECT_EQ(p->decimais, 1);
  EXPECT_EQ(p->valor_k, 77u);
  APPTYPES_liberaParametrosDePreenchef(p);
}

// In a child process: the built-in handler cannot be put back afterwards.
TEST_F(AppTypes, FallbackHandlerCanBeReplaced) {
  // The child folds its checks into the exit status, since that is what the parent sees. The
  // fallback's count staying at 1 shows that an application handler goes before it.
  EXPECT_EXIT(
      {
        g_fallback_calls = 0;
        APPTYPES_p_salva_tratador(fallback);
        unsigned char v[4] = {};
        bool ok = APPTYPES_preenchef("P", 5, v, kEnterOnly, "s=4") == 7 && g_fallback_calls == 1;
        APPTYPES_setTratadorDePreenchef(app_handler);
        ok = ok && APPTYPES_preenchef("P", 5, v, kEnterOnly, "s=4") == 42 && g_fallback_calls == 1;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AppTypes, LargeDecimals) {
  BINQ12 q{};
  // 20 digits, above 2^64 - 1, so a value cut to 64 bits would show.
  BINQ12_atob(&q, "98765432109876543210");
  type("\n");
  BINQ12_pree("Q", 25, &q, kEnterOnly);
  char text[64];
  EXPECT_STREQ(BINQ12_btoa(text, &q), "98765432109876543210");
  type("\n");
  BINQ12_pree_z("Q", 25, &q, kEnterOnly);
  EXPECT_STREQ(BINQ12_btoa(text, &q), "0");
  type("123456789012345678901\n");
  BINQ12_pree("Q", 25, &q, kEnterOnly);
  EXPECT_STREQ(BINQ12_btoa(text, &q), "123456789012345678901");
}
