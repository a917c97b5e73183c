// The helpers shared by the second-generation drivers and the receipt-printer
// emulators: barcode rows, option ranges, text copies and vendor binding.
#include "auxiliares.hpp"
#include "auxiliares_vinculo.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using auxiliares::linha_barscan;

// Checks the shared table for each of its types and for a number on either side of them, then the
// first-match rule on a table with a repeated type.
TEST(Auxiliares, BarcodeTypeLookup) {
  struct Caso {
    int tipo;
    int achou;
    int32_t maximo;
    uint8_t so_digitos;
  };
  // The columns are the type, the expected return, the maximum length and the digits-only flag.
  // Types 0 and 7 have no row, so their -1 and 9 are the preset values that must survive.
  const Caso casos[] = {{1, 1, 8, 1}, {2, 1, 13, 1}, {3, 1, 15, 0}, {4, 1, 42, 0},
                        {5, 1, 20, 0}, {6, 1, 30, 1}, {0, 0, -1, 9}, {7, 0, -1, 9}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    // Preset with values that no table row holds, so a write on a failed lookup would show.
    linha_barscan l{-1, -1, 9, 9};
    EXPECT_EQ(auxiliares::pega_tipo_barscan(auxiliares::tabela_barscan, &l, c.tipo), c.achou);
    EXPECT_EQ(l.tamanho_maximo, c.maximo);
    EXPECT_EQ(l.so_digitos, c.so_digitos);
    // After a miss tipo is still -1, so it is compared only when a row was found.
    if (c.achou == 1) {
      EXPECT_EQ(l.tipo, c.tipo);
    }
  }
  // A component's own rows: the first matching row wins.
  const linha_barscan proprias[] = {{2, 12, 0, 1}, {2, 99, 1, 1}};
  linha_barscan l{};
  EXPECT_EQ(auxiliares::pega_tipo_barscan(proprias, &l, 2), 1);
  EXPECT_EQ(l.tamanho_maximo, 12);
  EXPECT_EQ(auxiliares::pega_tipo_barscan(proprias, &l, 1), 0);
  // Type 2 is in the table, so the 0 here comes from the null row alone.
  EXPECT_EQ(auxiliares::pega_tipo_barscan(proprias, nullptr, 2), 0);
}

TEST(Auxiliares, ValueInRange) {
  struct Caso {
    int padrao, minimo, maximo, valor, esperado;
  };
  // Covers both inclusive limits (0 in 0 to 2, 255 in 1 to 255) and values just outside them: 0
  // below 1 gives 82, 3 above 2 gives 1.
  const Caso casos[] = {{82, 1, 255, 100, 100}, {82, 1, 255, 0, 82}, {1, 0, 2, 0, 0},
                        {1, 0, 2, 3, 1},        {48, 1, 255, 255, 255}, {48, 1, 255, -1, 48}};
  for (const auto& c : casos) {
    // No case expects -7, so an output left unwritten fails.
    int saida = -7;
    auxiliares::pega_valor_na_faixa(&saida, c.padrao, c.minimo, c.maximo, c.valor);
    EXPECT_EQ(saida, c.esperado) << c.valor;
  }
}

TEST(Auxiliares, TrailingBlanks) {
  // Leading and inner blanks must stay: " a b " loses only its last one.
  const char* casos[][2] = {{"abc  ", "abc"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}};
  for (const auto& c : casos) {
    // The function edits in place, so each literal is first copied into a writable array.
    char t[16];
    std::strcpy(t, c[0]);
    auxiliares::tira_brancos_do_final(t);
    EXPECT_STREQ(t, c[1]) << c[0];
  }
  // Passes simply by returning, as there is no text to compare.
  auxiliares::tira_brancos_do_final(nullptr);
}

TEST(Auxiliares, CopyData) {
  char t[16] = "abcdef";
  // Copies "abcd" two places to the right within the same array. A plain forward byte copy would
  // reread bytes it had just overwritten and give "ababab".
  auxiliares::copia_dado(t + 2, t, 4);  // overlapping
  EXPECT_STREQ(t, "ababcd");
  auxiliares::copia_dado(t, "xyz", 2);
  EXPECT_STREQ(t, "xy");
  // The null source decides even though n is 3, and the earlier "xy" is replaced by the empty
  // text.
  auxiliares::copia_dado(t, nullptr, 3);
  EXPECT_STREQ(t, "");
}

// Right-aligned with zeros; a longer text is copied whole, but never past
// the destination.
TEST(Auxiliares, ZerosOnTheLeft) {
  char t[16];
  auxiliares::preenche_zeros_esquerda(t, sizeof t, "123", 6);
  EXPECT_STREQ(t, "000123");
  // Seven characters exceed the field of 6 but fit the 16 bytes, so nothing is cut.
  auxiliares::preenche_zeros_esquerda(t, sizeof t, "1234567", 6);
  EXPECT_STREQ(t, "1234567");
  // Five bytes leave room for four characters and the NUL, which limits both the long text and the
  // field of 9 below.
  char campo[5];
  auxiliares::preenche_zeros_esquerda(campo, sizeof campo, "1234567", 4);
  EXPECT_STREQ(campo, "1234");
  auxiliares::preenche_zeros_esquerda(campo, sizeof campo, "7", 9);
  EXPECT_STREQ(campo, "0007");
  // A marker that must survive four refused calls: n of 0, a null source, a null destination and a
  // destination size of 0.
  std::strcpy(t, "intacto");
  auxiliares::preenche_zeros_esquerda(t, sizeof t, "1", 0);
  auxiliares::preenche_zeros_esquerda(t, sizeof t, nullptr, 4);
  auxiliares::preenche_zeros_esquerda(nullptr, sizeof t, "1", 4);
  auxiliares::preenche_zeros_esquerda(t, 0, "1", 4);
  EXPECT_STREQ(t, "intacto");
}

TEST(Auxiliares, BindingAMakersFunction) {
  auxiliares::ConjuntoFornecedor conjunto;
  void* f = nullptr;
  // Uses the C library as the maker's library. ASSERT stops the test on failure, since the next
  // line calls through f.
  ASSERT_EQ(auxiliares::vincula_funcao_fornecedor(&f, conjunto.celula(), 3, "LIBC", "libc.so.6", 0, "strlen"), 0);
  EXPECT_EQ(reinterpret_cast<std::size_t (*)(const char*)>(f)("abc"), 3u);
  // The set from the first call is reused with another slot; f, which held strlen, must come back
  // null and not keep the old address.
  EXPECT_EQ(auxiliares::vincula_funcao_fornecedor(&f, conjunto.celula(), 3, "LIBC", "libc.so.6", 1, "nao_existe_xyz"),
            20902);
  EXPECT_EQ(f, nullptr);
  // The set was created with 3 slots, so index 3 lies just past the last one, and the binder's
  // code 11 is added to 20900.
  EXPECT_EQ(auxiliares::vincula_funcao_fornecedor(&f, conjunto.celula(), 3, "LIBC", "libc.so.6", 3, "strlen"), 20911);
}

// A library that cannot be opened: 20901, then for that function a binder
// failure without trying it again.
TEST(Auxiliares, MissingLibrary) {
  auxiliares::ConjuntoFornecedor conjunto;
  void* f = nullptr;
  EXPECT_EQ(auxiliares::vincula_funcao_fornecedor(&f, conjunto.celula(), 2, "NADA", "libnaoexiste.so.9", 0, "a"),
            20901);
  // The first call left the set in place despite the failure, so this one skips creation and
  // library registration and gets a different code, 17 over the base.
  EXPECT_EQ(auxiliares::vincula_funcao_fornecedor(&f, conjunto.celula(), 2, "NADA", "libnaoexiste.so.9", 0, "a"),
            20917);
  EXPECT_EQ(f, nullptr);
  // Destroying the set must also clear the holder's pointer, because a null cell is what makes a
  // later binding create a new set.
  conjunto.destroi();
  EXPECT_EQ(*conjunto.celula(), nullptr);
}

}  // namespace
