// Line filter: definitions, comparisons past the line's end, changes that
// extend a line from the fallback up to the capacity.
#include "lnfilt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A filter that frees its texts when the test ends.
struct Filter {
  LNFILT4 f;
  Filter() { LNFILT4_cria_simples(&f); }
  ~Filter() { LNFILT4_destroi(&f); }
};

const char kBlanks[] = "                    ";

}  // namespace

// The definition's columns count from 1; "C" is blind to case, "c" exact.
TEST(Lnfilt, DefinitionAppliesChange) {
  struct Case { const char* def; const char* source; bool applies; };
  const Case cases[] = {
      {"C=3 'AB' 10 'XY'", "12AB5", true},
      {"c=3 'AB' 10 'XY'", "12ab5", false},
      {"C=3 'AB' 10 'XY'", "12ab5", true},
      {"  c=3/AB/ c.1 'ignored'\t10 \"XY\"", "12AB5", true},
      {"c=3 'AB' c!1 '1' 10 'XY'", "12AB5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def);
    Filter f;
    ASSERT_EQ(LNFILT4_pegou_definicao(&f.f, c.def), 1);
    char dest[32] = "abcdefghijklmn";
    LNFILT4_processa(&f.f, dest, c.source, 31, kBlanks);
    EXPECT_EQ(std::string(dest), c.applies ? "abcdefghiXYlmn" : "abcdefghijklmn");
  }
}

// Items that do not parse end the definition there; without a condition or
// a change the filter is destroyed and the answer is 0.
TEST(Lnfilt, DefinitionFailures) {
  const char* bad[] = {"c=0 'A' 1 'B'", "c=123456789 'A' 1 'B'", "c=1 'A' 1 'B", "1 'B'", "c=1 'A'",
                       "c?1 'A' 1 'B'", "c=1 'A\n' 1 'B'", ""};
  for (const char* d : bad) {
    SCOPED_TRACE(d);
    Filter f;
    EXPECT_EQ(LNFILT4_pegou_definicao(&f.f, d), 0);
    EXPECT_EQ(f.f.condicao[0].modo, LNFILT_NUNCA);
    EXPECT_EQ(f.f.condicao[1].modo, LNFILT_NUNCA);
    EXPECT_EQ(LNFILTCPO_ocupado(&f.f.alteracao[0]), 0);
  }
  // A condition item that fails leaves its slot as it was.
  LNFILTCOND cond;
  LNFILTCOND_cria(&cond);
  cond.modo = LNFILT_SEMPRE;
  EXPECT_EQ(LNFILTCOND_pega_definicao(&cond, " Cx1 'A'"), nullptr);
  EXPECT_EQ(LNFILTCOND_pega_definicao(&cond, " C=1 'A"), nullptr);
  EXPECT_EQ(cond.modo, LNFILT_SEMPRE);
  // Eight digits are a column; a failed fifth change just ends the list.
  Filter f;
  EXPECT_EQ(LNFILT4_pegou_definicao(&f.f, "c.12345678 'A' 1 'a' 2 'b' 3 'c' 4 'd' 5 'e'"), 1);
  EXPECT_EQ(f.f.condicao[0].operando.coluna, 12345677);
  EXPECT_STREQ(f.f.alteracao[3].texto, "d");
  // An empty text parses and leaves its slot empty.
  Filter g;
  EXPECT_EQ(LNFILT4_pegou_definicao(&g.f, "c.1 '' 2 ''"), 1);
  EXPECT_EQ(LNFILTCPO_ocupado(&g.f.condicao[0].operando), 0);
  EXPECT_EQ(LNFILTCPO_ocupado(&g.f.alteracao[0]), 0);
}

// Beyond the line the fallback is read; beyond both nothing compares.
TEST(Lnfilt, ComparisonsBeyondTheLine) {
  struct Case { int column; const char* op; const char* line; const char* fallback; int cmp; };
  const Case cases[] = {
      {0, "AB", "AB", "", LNFILT_CMP_IGUAL},      {0, "AC", "AB", "", LNFILT_CMP_MENOR},
      {0, "AA", "AB", "", LNFILT_CMP_MAIOR},      {2, "XY", "AB", "..XY", LNFILT_CMP_IGUAL},
      {1, "BZ", "AB", "..Z", LNFILT_CMP_IGUAL},   {5, "A", "AB", "XY", LNFILT_CMP_NENHUMA},
      {1, "BCD", "AB", "..C", LNFILT_CMP_NENHUMA}, {0, "A", "", nullptr, LNFILT_CMP_NENHUMA},
      {0, "a", "A\r", "", LNFILT_CMP_MENOR},  // 'A' - 'a' is negative with case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    LNFILTCPO cpo;
    LNFILTCPO_cria(&cpo);
    LNFILTCPO_armazena(&cpo, c.column, c.op, 0);
    EXPECT_EQ(LNFILTCPO_compara(&cpo, c.line, c.fallback, 0), c.cmp);
    LNFILTCPO_destroi(&cpo);
  }
  // Every operator is false where no comparison can be made, "!" included.
  for (int op = LNFILT_IGUAL; op <= LNFILT_MENOR_IGUAL; ++op) {
    LNFILTCOND cond;
    LNFILTCOND_cria(&cond);
    LNFILTCOND_armazena(&cond, op, 10, "A", 1);
    EXPECT_EQ(LNFILTCOND_verdadeira(&cond, "short", "fallback"), 0) << op;
    LNFILTCOND_destroi(&cond);
  }
}

TEST(Lnfilt, Operators) {
  struct Case { int op; int eq; int gt; int lt; };
  const Case cases[] = {{LNFILT_IGUAL, 1, 0, 0},       {LNFILT_DIFERENTE, 0, 1, 1}, {LNFILT_MAIOR, 0, 1, 0},
                        {LNFILT_MAIOR_IGUAL, 1, 1, 0}, {LNFILT_MENOR, 0, 0, 1},     {LNFILT_MENOR_IGUAL, 1, 0, 1},
                        {LNFILT_SEMPRE, 1, 1, 1},      {LNFILT_NUNCA, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    LNFILTCOND cond;
    LNFILTCOND_cria(&cond);
    LNFILTCOND_armazena(&cond, c.op | LNFILT_SEM_CAIXA, 0, "m", 0);
    EXPECT_EQ(LNFILTCOND_verdadeira(&cond, "M", ""), c.eq);
    EXPECT_EQ(LNFILTCOND_verdadeira(&cond, "z", ""), c.gt);
    EXPECT_EQ(LNFILTCOND_verdadeira(&cond, "a", ""), c.lt);
    LNFILTCOND_destroi(&cond);
  }
}

// A short destination is extended from the fallback, each write followed by
// a NUL, and never to or beyond the capacity.
TEST(Lnfilt, ChangesExtendUpToCapacity) {
  struct Case { int capacity; const char* fallback; int result; std::string line; };
  const Case cases[] = {
      {31, kBlanks, 2, "12345    XY"},
      {8, kBlanks, 8, "12345   "},
      {31, "       ", 1, "12345  "},  // the fallback ends before the column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    LNFILTCPO cpo;
    LNFILTCPO_cria(&cpo);
    LNFILTCPO_armazena(&cpo, 9, "XY", 2);
    char dest[32];
    std::memset(dest, '#', sizeof dest);
    std::strcpy(dest, "12345");
    EXPECT_EQ(LNFILTCPO_modifica(&cpo, dest, c.capacity, c.fallback), c.result);
    EXPECT_EQ(std::string(dest), c.line);
    EXPECT_EQ(dest[c.line.size() + 1], '#');
    LNFILTCPO_destroi(&cpo);
  }
  // Line ends inside the line are overwritten like a NUL.
  LNFILTCPO cpo;
  LNFILTCPO_cria(&cpo);
  LNFILTCPO_armazena(&cpo, 3, "XYZ", 0);
  char dest[16] = "1234\r\n";
  EXPECT_EQ(LNFILTCPO_modifica(&cpo, dest, 15, ""), 3);
  EXPECT_STREQ(dest, "123XYZ");
  LNFILTCPO_destroi(&cpo);
}

// Filters built by calls: the empty filter applies nothing; the four change
// slots fill in order and a fifth is dropped.
TEST(Lnfilt, BuiltByCalls) {
  Filter empty;
  LNFILT4_guarda_alteracao(&empty.f, 0, "Z", 1);
  char dest[16] = "abc";
  LNFILT4_processa(&empty.f, dest, "abc", 15, "");
  EXPECT_STREQ(dest, "abc");

  LNFILT4 f;
  LNFILT4_cria_com_condicao(&f, LNFILT_IGUAL, 0, "abc", 2);
  for (int i = 0; i < 5; ++i) LNFILT4_guarda_alteracao(&f, i, "XYZ" + (i % 3), 1);
  EXPECT_STREQ(f.alteracao[3].texto, "X");
  LNFILT4_processa(&f, dest, "abq", 15, "");
  EXPECT_STREQ(dest, "XYZX");
  LNFILT4_destroi(&f);
  EXPECT_EQ(f.condicao[1].modo, LNFILT_NUNCA);
  EXPECT_EQ(f.alteracao[0].texto, nullptr);
}
