// Version registry: entries, version order, list order, official checks.
#include "versions.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The inst parameter is read through its address while the table is applied, so a local is enough.
// The caller owns the entry until a list accepts it. Checks here must be EXPECT ones, since a
// fatal gtest assertion needs a void function.
YVERSMOD* entrada(const char* nome, const char* versao, long inst = 0) {
  YVERSMOD* m = YVERSMOD_cria();
  const YVERSMOD_PAR t[] = {{YVERSMOD_NOME, nome}, {YVERSMOD_VERSAO, versao}, {YVERSMOD_INST, &inst}};
  EXPECT_EQ(YVERSMOD_salva_tabela(m, t, 3), 0);
  return m;
}

// Takes a snapshot in walk order, one "name version" string per entry. The lambda captures nothing
// so that it converts to the plain function pointer; the vector travels through the user pointer
// instead. The texts are copied because they belong to the entries.
std::vector<std::string> nomes(YVERSLIST* l) {
  std::vector<std::string> v;
  YVERSLIST_percorre(
      l,
      [](YVERSMOD* m, void* u) {
        static_cast<std::vector<std::string>*>(u)->push_back(std::string(YVERSMOD_pega_nome(m)) + " " +
                                                            YVERSMOD_pega_versao(m));
        // Zero keeps the walk going to the end of the list.
        return 0;
      },
      &v);
  return v;
}

}  // namespace

TEST(Versions, EntryFieldsAndTypes) {
  YVERSMOD* m = YVERSMOD_cria();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(YVERSMOD_pega_nome(m), "");
  EXPECT_EQ(YVERSMOD_tem_nome(m), 0);
  long flg = -7;
  EXPECT_EQ(YVERSMOD_guarda(m, YVERSMOD_NOME, "abc"), 0);
  EXPECT_EQ(YVERSMOD_guarda(m, YVERSMOD_DESCRICAO, "desc"), 0);
  EXPECT_EQ(YVERSMOD_guarda(m, YVERSMOD_FLG, &flg), 0);
  // A null value for a long is accepted and stores 0, unlike an unknown type, which is an error.
  EXPECT_EQ(YVERSMOD_guarda(m, YVERSMOD_INST, nullptr), 0);
  EXPECT_EQ(YVERSMOD_guarda(m, YVERSMOD_OFICIAL, "9"), YVERSMOD_ERR_TIPO);
  EXPECT_EQ(YVERSMOD_guarda(m, 7, "x"), YVERSMOD_ERR_TIPO);
  EXPECT_EQ(YVERSMOD_guarda(nullptr, YVERSMOD_NOME, "x"), YVERSMOD_ERR_TIPO);
  EXPECT_STREQ(YVERSMOD_pega_string(m, YVERSMOD_NOME), "abc");
  EXPECT_STREQ(YVERSMOD_pega_descricao(m), "desc");
  // Reading a field through the accessor of the other kind gives the neutral value, not an error.
  EXPECT_STREQ(YVERSMOD_pega_string(m, YVERSMOD_INST), "");
  EXPECT_EQ(YVERSMOD_pega_longo(m, YVERSMOD_FLG), -7);
  EXPECT_EQ(YVERSMOD_pega_longo(m, YVERSMOD_NOME), 0);
  EXPECT_EQ(YVERSMOD_tem_nome(m), 1);
  EXPECT_EQ(YVERSMOD_atualizado(m), 1);
  // A table stops at its first failing pair.
  const YVERSMOD_PAR t[] = {{YVERSMOD_VERSAO, "1"}, {99, nullptr}, {YVERSMOD_NOME, "zzz"}};
  // The first pair stores "1", type 99 fails, and the third pair is never reached: the version has
  // changed while the name is still "abc". Nothing is rolled back.
  EXPECT_EQ(YVERSMOD_salva_tabela(m, t, 3), YVERSMOD_ERR_TIPO);
  EXPECT_STREQ(YVERSMOD_pega_versao(m), "1");
  EXPECT_STREQ(YVERSMOD_pega_nome(m), "abc");
  EXPECT_EQ(YVERSMOD_guarda(m, YVERSMOD_NOME, nullptr), 0);
  EXPECT_EQ(YVERSMOD_tem_nome(m), 0);
  YVERSMOD_destroi(m);
}

TEST(Versions, NameComparisons) {
  YVERSMOD* a = entrada("Abc", "1");
  YVERSMOD* b = entrada("abc", "1");
  YVERSMOD* c = entrada("abd", "1");
  YVERSMOD* sem = YVERSMOD_cria();
  EXPECT_EQ(YVERSMOD_compara_nome(a, b), 0);
  EXPECT_EQ(YVERSMOD_mesmo_modulo(a, b), 0);  // case counts here
  EXPECT_EQ(YVERSMOD_mesmo_modulo(b, b), 1);
  EXPECT_LT(YVERSMOD_compara_nome(a, c), 0);
  EXPECT_LT(YVERSMOD_compara_nome(sem, a), 0);
  EXPECT_GT(YVERSMOD_compara_nome(a, sem), 0);
  EXPECT_EQ(YVERSMOD_compara_nome(sem, sem), 0);
  // Two unset names tie for sorting, yet they do not count as the same module.
  EXPECT_EQ(YVERSMOD_mesmo_modulo(sem, sem), 0);
  for (YVERSMOD* m : {a, b, c, sem}) YVERSMOD_destroi(m);
}

TEST(Versions, VersionOrderTable) {
  struct Case {
    const char* a;
    const char* b;
    int r;
  };
  // 1.10 beats 1.9 because 10 and 9 compare as numbers. 2.1B beats 2.1a because the numbers tie
  // and b follows a. A trailing dot adds no component, and an empty version is older than "0". The
  // 30-digit pair differs only in its last digit and does not fit in 64 bits, so a conversion to a
  // long could not order it.
  const Case cases[] = {
      {"1.10", "1.9", 1},       {"1.0", "1.0.1", -1},   {"1.0.0", "1.0.0a", -1}, {"2.1B", "2.1a", 1},
      {"1.0.", "1.0", 0},       {"1.0", "1.0", 0},      {"01.2", "1.2", 0},      {"1.2b", "1.2B", 0},
      {"2", "10", -1},          {"1.a", "1.0", 1},      {"", "0", -1},           {"1.2.3", "1.2.3", 0},
      {"123456789012345678901234567890", "123456789012345678901234567889", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    YVERSMOD* a = entrada("m", c.a);
    YVERSMOD* b = entrada("m", c.b);
    EXPECT_EQ(YVERSMOD_compara_versao(a, b, 0), c.r);
    // Swapping the arguments must negate the result, which makes each row test both directions.
    EXPECT_EQ(YVERSMOD_compara_versao(b, a, 0), -c.r);
    YVERSMOD_destroi(a);
    YVERSMOD_destroi(b);
  }
}

TEST(Versions, UnsetVersionsAndInstance) {
  YVERSMOD* sem1 = YVERSMOD_cria();
  YVERSMOD* sem2 = YVERSMOD_cria();
  // This version is set but empty, which still ranks above an unset one.
  YVERSMOD* v = entrada("m", "");
  EXPECT_EQ(YVERSMOD_compara_versao(sem1, sem2, 0), 0);
  EXPECT_EQ(YVERSMOD_compara_versao(sem1, v, 0), -1);
  long inst = 3;
  YVERSMOD_guarda(sem1, YVERSMOD_INST, &inst);
  // Both versions are unset and so tie, leaving inst to decide: 3 against 0.
  EXPECT_EQ(YVERSMOD_compara_versao(sem1, sem2, 1), 1);
  EXPECT_EQ(YVERSMOD_compara_versao(sem1, sem2, 0), 0);
  YVERSMOD* a = entrada("m", "1.2", 5);
  YVERSMOD* b = entrada("m", "1.2", 9);
  EXPECT_EQ(YVERSMOD_compara_versao(a, b, 1), -1);
  EXPECT_EQ(YVERSMOD_compara_versao(a, b, 0), 0);
  for (YVERSMOD* m : {sem1, sem2, v, a, b}) YVERSMOD_destroi(m);
}

TEST(Versions, CheckAgainstOfficial) {
  YVERSMOD* mod = entrada("yvers", "1.1.1");
  YVERSMOD* outro = entrada("other", "9");
  YVERSMOD* igual = entrada("YVERS", "1.1.1");
  YVERSMOD* novo = entrada("Yvers", "1.2.0");
  // Version 9 is far above 1.1.1, but with different names the versions do not matter.
  EXPECT_EQ(YVERSMOD_verifica_versao(mod, outro, 0), YVERSMOD_OUTRO_NOME);
  EXPECT_EQ(YVERSMOD_verifica_versao(mod, igual, 0), YVERSMOD_NAO_MAIS_VELHO);
  EXPECT_EQ(YVERSMOD_atualizado(mod), 1);
  EXPECT_EQ(YVERSMOD_verifica_versao(mod, novo, 0), YVERSMOD_MAIS_VELHO);
  EXPECT_EQ(YVERSMOD_atualizado(mod), 0);
  EXPECT_STREQ(YVERSMOD_pega_oficial(mod), "1.2.0");
  EXPECT_STREQ(YVERSMOD_pega_string(mod, YVERSMOD_OFICIAL), "1.2.0");
  // The mark stays even when a later official list is not newer.
  EXPECT_EQ(YVERSMOD_verifica_versao(mod, igual, 0), YVERSMOD_NAO_MAIS_VELHO);
  EXPECT_EQ(YVERSMOD_atualizado(mod), 0);
  for (YVERSMOD* m : {mod, outro, igual, novo}) YVERSMOD_destroi(m);
}

// ABC, abd, then Abc: the later registration replaces ABC, ahead of abd.
TEST(Versions, ListOrderAndReplacement) {
  YVERSLIST* l = YVERSLIST_cria();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(YVERSLIST_mudou(l, 0), 0u);
  EXPECT_EQ(YVERSLIST_inseriu_um(l, entrada("ABC", "1")), 1);
  EXPECT_EQ(YVERSLIST_inseriu_um(l, entrada("abd", "2")), 1);
  // Frees the ABC entry, so a pointer to an entry must not be kept once another of the same name
  // goes in.
  EXPECT_EQ(YVERSLIST_inseriu_um(l, entrada("Abc", "3")), 1);
  EXPECT_EQ(nomes(l), (std::vector<std::string>{"Abc 3", "abd 2"}));
  EXPECT_EQ(YVERSLIST_inseriu_um(l, entrada("aaa", "0")), 1);
  EXPECT_EQ(YVERSLIST_inseriu_um(l, entrada("zzz", "9")), 1);
  // Lands between Abc and abd: it is longer than Abc with the same start, and its third letter c
  // comes before d.
  EXPECT_EQ(YVERSLIST_inseriu_um(l, entrada("abcd", "4")), 1);
  EXPECT_EQ(nomes(l), (std::vector<std::string>{"aaa 0", "Abc 3", "abcd 4", "abd 2", "zzz 9"}));
  // The answer is the mark as it was before the reset.
  EXPECT_EQ(YVERSLIST_mudou(l, 1), 1u);
  EXPECT_EQ(YVERSLIST_mudou(l, 0), 0u);

  YVERSMOD* sem = YVERSMOD_cria();
  EXPECT_EQ(YVERSLIST_inseriu_um(l, sem), 0);  // the caller keeps it
  YVERSMOD_destroi(sem);
  YVERSMOD* vazio = entrada("", "1");
  EXPECT_EQ(YVERSLIST_inseriu_um(l, vazio), 0);
  YVERSMOD_destroi(vazio);
  // Refused insertions leave the changed mark alone.
  EXPECT_EQ(YVERSLIST_mudou(l, 0), 0u);

  // A walk stops at the first non-zero answer, counting that entry.
  int n = 0;
  // The counter answers 0 at the first entry and 1 at the second, so two of the five are visited.
  EXPECT_EQ(YVERSLIST_percorre(
                l, [](YVERSMOD*, void* u) { return ++*static_cast<int*>(u) == 2 ? 1 : 0; }, &n),
            2);
  YVERSLIST_destroi(l);
}

// Replacement frees the old entry of the same name, which here is the very entry being inserted.
// It must survive, and be freed once with the list.
TEST(Versions, SameEntryInsertedTwiceStaysAlive) {
  YVERSLIST* l = YVERSLIST_cria();
  YVERSMOD* m = entrada("a", "1");
  EXPECT_EQ(YVERSLIST_inseriu_um(l, m), 1);
  EXPECT_EQ(YVERSLIST_inseriu_um(l, m), 1);
  EXPECT_EQ(nomes(l), (std::vector<std::string>{"a 1"}));
  YVERSLIST_destroi(l);
}

TEST(Versions, ListCheckMarksChanged) {
  YVERSLIST* l = YVERSLIST_cria();
  YVERSLIST_inseriu_um(l, entrada("mod", "2.0"));
  // Clears the mark left by the insertion, so that what follows shows the effect of the checks
  // alone.
  YVERSLIST_mudou(l, 1);
  YVERSMOD* ofi = entrada("MOD", "1.9");
  EXPECT_EQ(YVERSLIST_verifica_versao_de_um(l, ofi, 0), YVERSMOD_NAO_MAIS_VELHO);
  EXPECT_EQ(YVERSLIST_mudou(l, 0), 0u);
  // 2.0 has fewer components than 2.0.1, so the module is now older. The list only reads the
  // official entry, which stays with the caller.
  YVERSMOD_guarda(ofi, YVERSMOD_VERSAO, "2.0.1");
  EXPECT_EQ(YVERSLIST_verifica_versao_de_um(l, ofi, 0), YVERSMOD_MAIS_VELHO);
  EXPECT_EQ(YVERSLIST_mudou(l, 1), 1u);
  YVERSMOD_guarda(ofi, YVERSMOD_NOME, "none");
  EXPECT_EQ(YVERSLIST_verifica_versao_de_um(l, ofi, 0), 0);
  YVERSMOD_destroi(ofi);
  YVERSLIST_destroi(l);
}

// Needs to be the first use of the process-wide list in the process, since the registry's own
// entry is added only at that first creation.
TEST(Versions, ProcessListRegistersItselfOnce) {
  EXPECT_EQ(nomes(YVERSGLOB_pega_lista()), (std::vector<std::string>{"yvers0 1.0.0"}));
  const YVERSMOD_PAR t[] = {{YVERSMOD_NOME, "pos"}, {YVERSMOD_VERSAO, "3.1"}};
  EXPECT_EQ(YVERSGLOB_registrou_versao(t, 2), 1);
  const YVERSMOD_PAR sem_nome[] = {{YVERSMOD_VERSAO, "3.1"}};
  EXPECT_EQ(YVERSGLOB_registrou_versao(sem_nome, 1), 0);
  const YVERSMOD_PAR ruim[] = {{YVERSMOD_NOME, "x"}, {42, nullptr}};
  EXPECT_EQ(YVERSGLOB_registrou_versao(ruim, 2), 0);
  EXPECT_EQ(YVERSGLOB_mudou(1), 1u);
  // Neither failed registration left an entry behind.
  EXPECT_EQ(nomes(YVERSGLOB_pega_lista()), (std::vector<std::string>{"pos 3.1", "yvers0 1.0.0"}));
  YVERSGLOB_desinstala();
  // This call creates a fresh list, empty this time, which is why a second uninstall follows.
  EXPECT_EQ(YVERSGLOB_percorre([](YVERSMOD*, void*) { return 0; }, nullptr), 0);
  YVERSGLOB_desinstala();
}

// Modules of several threads register at the same time.
TEST(Versions, ConcurrentInsertions) {
  YVERSLIST* l = YVERSLIST_cria();
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([l, t] {
      for (int i = 0; i < 100; ++i) {
        // Each thread uses its 50 names twice and shares none with the others: 400 insertions,
        // half of them replacements, leave 4 x 50 = 200 entries.
        std::string nome = "m" + std::to_string(t) + "_" + std::to_string(i % 50);
        YVERSLIST_inseriu_um(l, entrada(nome.c_str(), "1"));
      }
    });
  // All threads must end before the list is read for the count and then destroyed.
  for (auto& t : ts) t.join();
  auto v = nomes(l);
  EXPECT_EQ(v.size(), 200u);
  // The strings carry the version too, but it is the same everywhere, and the space before it
  // sorts ahead of digits, so "m0_1 1" precedes "m0_10 1" just as the names do.
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }));
  YVERSLIST_destroi(l);
}
