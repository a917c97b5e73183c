// JSON tree and printer: byte-exact output in both styles, numbers, escapes,
// building, look-up, replacement and release.
#include "json.h"
#include "json_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The tree stays owned by the caller, so a test can print the same tree several times.
std::string imprime(const YJSON* n, int fmt = 0) { return jsontest::texto(n, fmt); }

// The tree is freed right after printing, so a test can build it inside the call; a pointer to it
// held by the test is dead afterwards.
std::string uma_vez(YJSON* n, int fmt = 0) {
  std::string s = imprime(n, fmt);
  YJSON_destroi(n);
  return s;
}

YJSON* array_12() {
  YJSON* a = YJSON_cria_um(YJSON_T_ARRAY);
  YJSON_adiciona_a_array(a, YJSON_cria_inteiro(1));
  YJSON_adiciona_a_array(a, YJSON_cria_inteiro(2));
  return a;
}

}  // namespace

// Separators stand at the start of the lines; the closing bracket is
// indented like the children.
TEST(JsonPrint, BothStylesByteExact) {
  YJSON* a = array_12();
  EXPECT_EQ(imprime(a, 0), "[1,2]");
  // Both children sit one tab in, the first after a blank and the second after a comma, so their
  // values line up.
  EXPECT_EQ(imprime(a, 1), "[\n\t 1\n\t,2\n\t]");
  YJSON_destroi(a);

  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  YJSON_adiciona_item(o, "a", YJSON_cria_String("x"));
  YJSON_adiciona_item(o, "b", array_12());
  YJSON_adiciona_item(o, "c", YJSON_cria_um(YJSON_T_OBJECT));
  EXPECT_EQ(imprime(o, 0), "{\"a\":\"x\",\"b\":[1,2],\"c\":{}}");
  EXPECT_EQ(imprime(o, 1),
            "{\n\t \"a\": \"x\"\n\t,\"b\": [\n\t\t 1\n\t\t,2\n\t\t]\n\t,\"c\": {}\n\t}");
  YJSON_destroi(o);

  YJSON* two = YJSON_cria_um(YJSON_T_OBJECT);
  YJSON_adiciona_item(two, "k1", YJSON_cria_um(YJSON_T_TRUE));
  YJSON_adiciona_item(two, "k2", YJSON_cria_um(YJSON_T_NULL));
  EXPECT_EQ(uma_vez(two, 1), "{\n\t \"k1\": true\n\t,\"k2\": null\n\t}");

  for (int fmt = 0; fmt < 2; ++fmt) {
    EXPECT_EQ(uma_vez(YJSON_cria_um(YJSON_T_ARRAY), fmt), "[]");
    EXPECT_EQ(uma_vez(YJSON_cria_um(YJSON_T_OBJECT), fmt), "{}");
  }
}

// Output is pure ASCII: "/", control bytes and Latin-1 bytes are escaped,
// in keys as in values.
TEST(JsonPrint, StringEscapes) {
  EXPECT_EQ(uma_vez(YJSON_cria_String("a/b\tc\xE9")), "\"a\\/b\\tc\\u00E9\"");
  EXPECT_EQ(uma_vez(YJSON_cria_String("\b\f\n\r\"\\\x01\x1F\x7F\xFF")),
            "\"\\b\\f\\n\\r\\\"\\\\\\u0001\\u001F\x7F\\u00FF\"");
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  YJSON_adiciona_item(o, "p\xE3o/", YJSON_cria_String(nullptr));
  EXPECT_EQ(uma_vez(o), "{\"p\\u00E3o\\/\":}");
}

TEST(JsonPrint, Numbers) {
  struct Case { double v; const char* txt; };
  // Whole values such as 3.0 print without a fraction and 0.5 gets six decimals. Size picks the
  // notation: 1e9 - 0.5 is still written out, 1e10 + 0.5 and 1e-7 take an exponent, and 1e300 gets
  // 17 significant digits. Infinity and NaN have no JSON number and become null.
  const Case cases[] = {
      {3.0, "3"}, {0.5, "0.500000"}, {1e10 + 0.5, "1.000000e+10"}, {1e-7, "1.000000e-07"},
      {-2.25, "-2.250000"}, {1e9 - 0.5, "999999999.500000"}, {0.0, "0"}, {-7.0, "-7"},
      {1e300, "1.0000000000000001e+300"},
      {std::numeric_limits<double>::infinity(), "null"}, {std::nan(""), "null"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.txt);
    EXPECT_EQ(uma_vez(YJSON_cria_NumeroDoub(c.v)), c.txt);
  }
  EXPECT_EQ(uma_vez(YJSON_cria_inteiro(-5)), "-5");
  // 2147483648 does not fit a positive 32-bit int, so this pins the edge where plain negation
  // would overflow; the sign is held by the node type.
  YJSON* m = YJSON_cria_inteiro(INT32_MIN);
  EXPECT_EQ(YJSON_tipo(m), YJSON_T_INTEIRO_NEGATIVO);
  EXPECT_EQ(uma_vez(m), "-2147483648");
  // Thirty digits are more than 64 bits can hold, so the value has to pass through the wide
  // magnitude unchanged.
  const char* d30 = "123456789012345678901234567890";
  EXPECT_EQ(uma_vez(YJSON_cria_int_lendo_string(d30)), d30);
  // The sign does not count towards the 42 digits: this text has 43 characters and still prints
  // back exactly.
  const char* d42 = "-123456789012345678901234567890123456789012";
  EXPECT_EQ(uma_vez(YJSON_cria_int_lendo_string(d42)), d42);
  // Beyond the 42 digits of the magnitude the text is kept rather than cut.
  const char* d45 = "123456789012345678901234567890123456789012345";
  YJSON* big = YJSON_cria_int_lendo_string(d45);
  EXPECT_EQ(YJSON_tipo(big), YJSON_T_NUMERO_TEXTO);
  EXPECT_EQ(uma_vez(big), d45);
  EXPECT_EQ(uma_vez(YJSON_cria_FloatComoString("1.5e3")), "1.5e3");
}

TEST(JsonBuild, BinaryAndFixedPoint) {
  // Little-endian bytes: 0x39 + 0x30 * 256 = 57 + 12288 = 12345. With scale 2 the last two digits
  // become the fraction, giving 123.45.
  const unsigned char v4[4] = {0x39, 0x30, 0, 0};  // 12345
  YJSON* f = YJSON_cria_binfixo(v4, 4, 2);
  EXPECT_EQ(YJSON_tipo(f), YJSON_T_BINFIXO);
  EXPECT_STREQ(YJSON_conteudo_pstring(f), "123.45");
  EXPECT_EQ(uma_vez(f), "123.45");
  EXPECT_EQ(uma_vez(YJSON_cria_binfixo(v4, 4, 0)), "12345");
  // Sizes 0 and 19 bytes are refused with nullptr; 18, used below, is accepted.
  EXPECT_EQ(YJSON_cria_binfixo(v4, 0, 2), nullptr);
  EXPECT_EQ(YJSON_cria_binfixo(v4, 19, 2), nullptr);
  BINQ18 q;
  BINQ18_atob(&q, "98765432109876543210987654321");
  EXPECT_EQ(uma_vez(YJSON_cria_binario(&q, 18)), "98765432109876543210987654321");
  EXPECT_EQ(uma_vez(YJSON_cria_binfixo(&q, 18, 3)), "98765432109876543210987654.321");
  // Zero has no sign in its magnitude, so "-0" survives only because the node type records the
  // minus.
  YJSON* z = YJSON_cria_int_lendo_string("-0");
  EXPECT_EQ(YJSON_tipo(z), YJSON_T_INTEIRO_NEGATIVO);
  EXPECT_EQ(uma_vez(z), "-0");
}

TEST(JsonBuild, LookUpReplaceDetach) {
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  YJSON_adiciona_item(o, "Nome", YJSON_cria_String("a"));
  YJSON_adiciona_item(o, "nome", YJSON_cria_String("b"));  // not replaced: first match wins
  YJSON_adiciona_item(o, "x", YJSON_cria_inteiro(1));
  // Look-up ignores case, and the earlier member "Nome" answers for "NOME" although "nome" exists
  // too.
  EXPECT_STREQ(YJSON_conteudo_pstring(YJSON_pega_item_de_objeto(o, "NOME")), "a");
  EXPECT_EQ(YJSON_pega_item_de_objeto(o, "y"), nullptr);
  EXPECT_EQ(YJSON_quantos_filhos(o), 3);

  // The replacement keeps the member's position but takes the key as spelled in this call, so "x"
  // turns into "X" in the output.
  EXPECT_EQ(YJSON_atualiza_item_em_objeto(o, "X", YJSON_cria_um(YJSON_T_FALSE)), 1);
  EXPECT_EQ(imprime(o), "{\"Nome\":\"a\",\"nome\":\"b\",\"X\":false}");
  // A replacement that finds no member answers 0 and leaves the new node with the caller, who must
  // free it.
  YJSON* sobra = YJSON_cria_um(YJSON_T_TRUE);
  EXPECT_EQ(YJSON_atualiza_item_em_objeto(o, "absent", sobra), 0);
  YJSON_destroi(sobra);

  // A detached node belongs to the caller. Its sibling links must be null, because destroying a
  // node also frees the siblings that follow it.
  YJSON* d = YJSON_destaca_item_de_objeto(o, "nome");  // the first match, "Nome"
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(YJSON_conteudo_pstring(d), "a");
  EXPECT_EQ(d->proximo, nullptr);
  EXPECT_EQ(d->anterior, nullptr);
  YJSON_destroi(d);
  YJSON_remove_item_de_objeto(o, "x");
  EXPECT_EQ(imprime(o), "{\"nome\":\"b\"}");
  YJSON_destroi(o);

  YJSON* a = array_12();
  YJSON_adiciona_a_array(a, YJSON_cria_inteiro(3));
  EXPECT_EQ(YJSON_atualiza_item_em_array(a, 1, YJSON_cria_String("dois")), 1);
  EXPECT_EQ(imprime(a), "[1,\"dois\",3]");
  // Detaching index 2 hands the node over, and uma_vez frees it; the removal of index 0 below
  // needs no further release by the test.
  YJSON* tres = YJSON_destaca_item_de_array(a, 2);
  EXPECT_EQ(uma_vez(tres), "3");
  YJSON_remove_item_de_array(a, 0);
  EXPECT_EQ(imprime(a), "[\"dois\"]");
  EXPECT_EQ(YJSON_destaca_item_de_array(a, 5), nullptr);
  EXPECT_EQ(YJSON_pega_item_de_array(a, -1), nullptr);
  // A scalar takes no children.
  YJSON* s = YJSON_cria_inteiro(1);
  YJSON* c = YJSON_cria_inteiro(2);
  // The refused child is not taken over, so both nodes are freed separately.
  EXPECT_EQ(YJSON_adiciona_a_array(s, c), 0);
  YJSON_destroi(c);
  YJSON_destroi(s);
  YJSON_destroi(a);
}

// Freeing the first child frees its followers too (run under the leak check).
TEST(JsonBuild, DestroyTakesFollowingSiblings) {
  YJSON* a = array_12();
  YJSON_adiciona_a_array(a, YJSON_cria_String("s"));
  YJSON* first = a->filho;
  // The array must let go of the chain before it is freed, or destroying the array later would
  // visit the same nodes again.
  a->filho = nullptr;
  YJSON_destroi(first);
  EXPECT_EQ(uma_vez(a), "[]");
}

TEST(JsonBuild, DeepCopyIsIndependent) {
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  YJSON_adiciona_item(o, "a", array_12());
  YJSON_adiciona_item(o, "d", YJSON_cria_NumeroDoub(0.25));
  YJSON* c = YJSON_cria_copia(o->filho);  // a member: the copy has no key or siblings
  EXPECT_EQ(c->nome, nullptr);
  EXPECT_EQ(c->proximo, nullptr);
  YJSON_destroi(c);
  c = YJSON_cria_copia(o);
  // The original is changed after the copy was made; the copy must still show [1,2], which proves
  // that the children were copied and not shared.
  YJSON_adiciona_a_array(YJSON_pega_item_de_objeto(o, "a"), YJSON_cria_inteiro(9));
  EXPECT_EQ(uma_vez(c), "{\"a\":[1,2],\"d\":0.250000}");
  YJSON_destroi(o);
  // This node lives on the stack and must never reach YJSON_destroi. Type 11 is one that neither
  // copying nor printing accepts.
  YJSON bad{};
  bad.tipo = 11;
  EXPECT_EQ(YJSON_cria_copia(&bad), nullptr);
  EXPECT_EQ(YJSON_print(&bad, 0), nullptr);
  EXPECT_EQ(YJSON_cria_copia(nullptr), nullptr);
}

TEST(JsonPrint, BlanksReserveAndStringBuffer) {
  YJSON* o = YJSON_cria_um(YJSON_T_OBJECT);
  // The third argument is the number of blanks put before the text, the fourth the extra room kept
  // after it.
  char* t = YJSON_print_com_reserva(o, 0, 14, 1);
  EXPECT_STREQ(t, "              {}");
  YJSON_free(t);
  t = YJSON_print_com_reserva(o, 1, 2, 100);
  // The text takes indexes 0 to 3 and its terminator index 4, so index 17 can be written only
  // thanks to the 100 bytes of reserve.
  t[17] = 'x';  // inside the reserve (ASan would catch a short allocation)
  t[4] = '\0';
  EXPECT_STREQ(t, "  {}");
  YJSON_free(t);
  DYNSTR* b = nullptr;
  YJSON_adiciona_item(o, "k", YJSON_cria_inteiro(7));
  EXPECT_EQ(YJSON_DYNSTR_editou(o, 0, &b), 1);
  EXPECT_STREQ(DYNSTR_str(b), "{\"k\":7}");
  DYNSTR_destroi(b);
  // After a failed call b must read as null, not as the buffer destroyed just above.
  EXPECT_EQ(YJSON_DYNSTR_editou(nullptr, 0, &b), 0);
  EXPECT_EQ(b, nullptr);
  YJSON_destroi(o);
  EXPECT_EQ(YJSON_print(nullptr, 0), nullptr);
}
