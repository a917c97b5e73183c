// The binder: registration, tag matching, cached lookups and every result code.
#include "dynbind.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "yvtest.hpp"

namespace {

using Probe = int (*)(void);

// Frees the set through the binder, closing its libraries, also when an ASSERT leaves the test
// early.
struct SetDeleter {
  void operator()(DYNBIND_ctrl* s) const { DYNBIND_destroi(s); }
};
using Set = std::unique_ptr<DYNBIND_ctrl, SetDeleter>;

// Bare names: found in the binder's own library folder.
constexpr const char* kA = "dynbind_probe_a.so";
// Both files export the same symbols. The tests expect probe_value to answer 1 from A and 2 from
// B, so the number tells which file was bound.
constexpr const char* kB = "dynbind_probe_b.so";

// Looks the slot up and runs what it finds. On failure `value` keeps what it held, so check the
// code before the number. Only for symbols of type int(void); the tests that expect a null or
// missing symbol call the binder directly.
int call(DYNBIND_ctrl* s, int slot, const char* tag, int* value) {
  void* f = nullptr;
  int rc = DYNBIND_pega_funcao(s, slot, tag, &f);
  if (rc == DYNBIND_OK) *value = reinterpret_cast<Probe>(f)();
  return rc;
}

}  // namespace

// Both 0 and -1 fall back to the defaults, while a positive count such as 3 is kept.
TEST(Dynbind, DefaultCapacitiesAndModes) {
  Set s(DYNBIND_cria(0, 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->n_bibliotecas, 4);
  EXPECT_EQ(s->n_funcoes, 10);
  EXPECT_EQ(s->lazy, 0);
  Set l(DYNBIND_cria_lazy(-1, 3));
  EXPECT_EQ(l->n_bibliotecas, 4);
  EXPECT_EQ(l->n_funcoes, 3);
  EXPECT_EQ(DYNBIND_registra_biblioteca(s.get(), "A", kA), DYNBIND_OK);
  EXPECT_EQ(DYNBIND_registra_biblioteca(l.get(), "A", kA), DYNBIND_OK);
  // The mode is set when the library is registered, so it can be checked without opening anything.
  EXPECT_EQ(s->bibliotecas[0]->modo, RTLD_NOW);
  EXPECT_EQ(l->bibliotecas[0]->modo, RTLD_LAZY);
  DYNBIND_destroi(nullptr);
}

// Two library entries also mean two variants per slot, which the tags "A" and "B" use up in slot
// 0.
TEST(Dynbind, BindsByTagAndCachesAddresses) {
  Set s(DYNBIND_cria(2, 4));
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), "A", kA), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), "B", kB), DYNBIND_OK);
  // A second registration of a tag keeps its first path.
  EXPECT_EQ(DYNBIND_registra_biblioteca(s.get(), "A", kB), DYNBIND_OK);
  EXPECT_EQ(std::string(s->bibliotecas[0]->arquivo), kA);
  // Registration alone opens nothing; the handle appears at the first lookup that needs it.
  EXPECT_EQ(s->bibliotecas[1]->handle, nullptr);  // nothing opened yet
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 0, "probe_value"), DYNBIND_OK);
  EXPECT_EQ(DYNBIND_registra_funcao(s.get(), 0, "probe_other"), DYNBIND_OK);  // keeps the first
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 1, "probe_other"), DYNBIND_OK);

  int v = 0;
  EXPECT_EQ(call(s.get(), 0, "A", &v), DYNBIND_OK);
  // 1 and not 10: slot 0 still holds probe_value, although probe_other was registered over it.
  EXPECT_EQ(v, 1);
  EXPECT_EQ(call(s.get(), 0, "B", &v), DYNBIND_OK);
  EXPECT_EQ(v, 2);
  void* handle_a = s->bibliotecas[0]->handle;
  // Without this, the comparison of handles further down would also pass with two nulls.
  ASSERT_NE(handle_a, nullptr);
  // The cached address answers without opening again; the open library
  // serves the other slots.
  EXPECT_EQ(call(s.get(), 0, "A", &v), DYNBIND_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(call(s.get(), 1, "A", &v), DYNBIND_OK);
  // probe_other is ten times the value of its library: 1 * 10 from A.
  EXPECT_EQ(v, 10);
  EXPECT_EQ(s->bibliotecas[0]->handle, handle_a);
  // Both variants of slot 0 are taken: a third tag has none left.
  EXPECT_EQ(call(s.get(), 0, "C", &v), DYNBIND_ERR_VARIANTES_CHEIAS);
  // A null tag matches the first used variant.
  EXPECT_EQ(call(s.get(), 0, nullptr, &v), DYNBIND_OK);
  // "A" was asked before "B", so its variant comes first and the answer is 1, not 2.
  EXPECT_EQ(v, 1);
}

// The wildcard on the library's side: an entry registered without a tag takes any tag asked for.
TEST(Dynbind, NullTagLibraryServesEveryTag) {
  Set s(DYNBIND_cria(1, 1));
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), nullptr, kB), DYNBIND_OK);
  // The single entry is in use, yet the answer is OK and not "full", since a match is found first.
  // The path is ignored, which the value 2 below confirms.
  EXPECT_EQ(DYNBIND_registra_biblioteca(s.get(), "X", kA), DYNBIND_OK);  // matches the null tag
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 0, "probe_value"), DYNBIND_OK);
  int v = 0;
  EXPECT_EQ(call(s.get(), 0, "anything", &v), DYNBIND_OK);
  EXPECT_EQ(v, 2);
}

// Three library entries give each slot three variants. Slot 1 needs all of them, for "M", "Z" and
// "A", so a smaller set would end in DYNBIND_ERR_VARIANTES_CHEIAS.
TEST(Dynbind, FailedLookupsAreRememberedPerTag) {
  Set s(DYNBIND_cria(3, 3));
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), "A", kA), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), "M", "no_such_library.so"), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 0, "no_such_symbol"), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 1, "probe_value"), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 2, "probe_null"), DYNBIND_OK);
  // Starts as some non-null address, so that the null found after the failed call must have been
  // written by the binder.
  void* f = &f;
  // A missing symbol of an unopened library leaves it closed.
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 0, "A", &f), DYNBIND_ERR_SIMBOLO);
  EXPECT_EQ(f, nullptr);
  // The failed call had opened the library itself, so it closed it again.
  EXPECT_EQ(s->bibliotecas[0]->handle, nullptr);
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 0, "A", &f), DYNBIND_ERR_FALHOU_ANTES);

  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 1, "M", &f), DYNBIND_ERR_ABRIR);
  ASSERT_NE(s->bibliotecas[1]->erro, nullptr);
  // The linker's own text is kept in the entry, and it names the file that was not found.
  EXPECT_NE(std::string(s->bibliotecas[1]->erro).find("no_such_library.so"), std::string::npos);
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 1, "M", &f), DYNBIND_ERR_FALHOU_ANTES);

  // No entry has the tag "Z" and none is a wildcard; even this failure takes a variant and is
  // remembered.
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 1, "Z", &f), DYNBIND_ERR_SEM_BIBLIOTECA);
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 1, "Z", &f), DYNBIND_ERR_FALHOU_ANTES);

  // The symbol exists but its resolver answers null, so dlsym reports no error and the code
  // differs from that of a missing symbol.
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 2, "A", &f), DYNBIND_ERR_ENDERECO_NULO);
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 2, "A", &f), DYNBIND_ERR_FALHOU_ANTES);
  // The other tags of slot 1 still bind.
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 1, "A", &f), DYNBIND_OK);
  EXPECT_NE(f, nullptr);
}

// With 2 slots the valid indexes are 0 and 1; the cases take the nearest one outside on each side,
// -1 and 2.
TEST(Dynbind, TableLimitsAndIndexes) {
  Set s(DYNBIND_cria(1, 2));
  EXPECT_EQ(DYNBIND_registra_biblioteca(s.get(), "A", kA), DYNBIND_OK);
  // "B" does not match "A", so it needs an entry of its own and the only one is taken.
  EXPECT_EQ(DYNBIND_registra_biblioteca(s.get(), "B", kB), DYNBIND_ERR_BIBLIOTECAS_CHEIAS);
  struct Case { int index; int reg; int get; };
  const Case cases[] = {{-1, DYNBIND_ERR_INDICE, DYNBIND_ERR_PEGA_INDICE},
                        {2, DYNBIND_ERR_INDICE, DYNBIND_ERR_PEGA_INDICE}};
  void* f = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(DYNBIND_registra_funcao(s.get(), c.index, "probe_value"), c.reg);
    EXPECT_EQ(DYNBIND_pega_funcao(s.get(), c.index, "A", &f), c.get);
  }
  // Index 1 is within range but was never registered, which has a code of its own.
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 1, "A", &f), DYNBIND_ERR_NAO_REGISTRADA);
}

// Records without their tables (a null set, or a set whose tables are gone)
// are refused with their own codes, before anything is opened.
TEST(Dynbind, RecordsWithoutTables) {
  void* f = nullptr;
  EXPECT_EQ(DYNBIND_registra_biblioteca(nullptr, "A", kA), DYNBIND_ERR_SEM_BIBLIOTECAS);
  EXPECT_EQ(DYNBIND_registra_funcao(nullptr, 0, "probe_value"), DYNBIND_ERR_SEM_FUNCOES);
  EXPECT_EQ(DYNBIND_pega_funcao(nullptr, 0, "A", &f), DYNBIND_ERR_PEGA_SEM_FUNCOES);

  // The counts say 1 but the tables are null: the binder has to test the pointers, not trust the
  // counts. The record lives on the stack and must not go to DYNBIND_destroi.
  DYNBIND_ctrl bare{};
  bare.n_bibliotecas = 1;
  bare.n_funcoes = 1;
  EXPECT_EQ(DYNBIND_registra_biblioteca(&bare, "A", kA), DYNBIND_ERR_SEM_BIBLIOTECAS);
  EXPECT_EQ(DYNBIND_registra_funcao(&bare, 0, "probe_value"), DYNBIND_ERR_SEM_FUNCOES);
  // Both tables are missing here; the slot table is tested first, so its code is the one answered.
  EXPECT_EQ(DYNBIND_pega_funcao(&bare, 0, "A", &f), DYNBIND_ERR_PEGA_SEM_FUNCOES);

  Set s(DYNBIND_cria(1, 1));
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), "A", kA), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 0, "probe_value"), DYNBIND_OK);
  // Kept aside and put back after the check, because the set's deleter frees the libraries through
  // this pointer.
  DYNBIND_biblioteca** libraries = s->bibliotecas;
  s->bibliotecas = nullptr;
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 0, "A", &f), DYNBIND_ERR_PEGA_SEM_BIBLIOTECAS);
  s->bibliotecas = libraries;
  DYNBIND_variante* variants = s->funcoes[0]->variantes;
  // Put back below for the same reason, and because the last lookup needs the variants.
  s->funcoes[0]->variantes = nullptr;
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 0, "A", &f), DYNBIND_ERR_SEM_VARIANTES);
  s->funcoes[0]->variantes = variants;
  // Neither refusal used up the variant.
  EXPECT_EQ(DYNBIND_pega_funcao(s.get(), 0, "A", &f), DYNBIND_OK);
}

TEST(Dynbind, PathsAsWellAsBareNames) {
  Set s(DYNBIND_cria(1, 1));
  // The slash makes the linker open this very file instead of searching for the name.
  std::string path = yvtest::libdir() + "/" + kB;
  ASSERT_EQ(DYNBIND_registra_biblioteca(s.get(), "B", path.c_str()), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_funcao(s.get(), 0, "probe_value"), DYNBIND_OK);
  int v = 0;
  EXPECT_EQ(call(s.get(), 0, "B", &v), DYNBIND_OK);
  // The value of B shows that the full path led to the right file.
  EXPECT_EQ(v, 2);
}
