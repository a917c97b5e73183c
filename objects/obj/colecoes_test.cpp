// Containers, the class factory and file lists: order, duplicates, growth, owning forms and the HTML index.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "obj_colecoes.h"
#include "obj_teste.hpp"

using objteste::captura;

namespace {

// Elements that note their release, in order.
std::string g_soltos;
struct Marca {
  // The common object header has to be the first member, so that a pointer to a Marca is also a
  // pointer to its YOb.
  YOb ob;
  char nome;
};
const definicaoRtti* Marca_rtti();
// The destructor appends the object's letter to g_soltos, so the string shows which elements were
// released and in what order. A lambda without captures converts to the plain function pointer the
// table wants.
definicaoRtti g_Marca = {YOb_rtti, "Marca", sizeof(Marca), nullptr,
                         [](void* eu) { g_soltos += static_cast<Marca*>(eu)->nome; }};
const definicaoRtti* Marca_rtti() { return &g_Marca; }

Marca* marca(char nome) {
  Marca* m = nullptr;
  YalocaObjeto(&m, Marca_rtti);
  m->nome = nome;
  return m;
}

// T and classe must name the same class; the compiler cannot check that they agree.
template <typename T>
T* novo(YRtti classe) {
  T* p = nullptr;
  YalocaObjeto(&p, classe);
  return p;
}

// Lists the keys in stored order, not sorted here, so a test can see the map's own ordering. A
// null key becomes a visible mark because a std::string cannot be built from null.
std::vector<std::string> chaves(YMapa* m) {
  std::vector<std::string> r;
  for (YMapaEntrada* e = YMapa_inicio(m); e != YMapa_fim(m); YMapaIt_anda(&e))
    r.push_back(YMapaIt_getChave(e) != nullptr ? YMapaIt_getChave(e) : "<nulo>");
  return r;
}

class Colecoes : public ::testing::Test {
 protected:
  // The log is a global shared by the tests, so it is emptied before each one.
  void SetUp() override { g_soltos.clear(); }
};

}  // namespace

TEST_F(Colecoes, VectorRemovesTheFirstEqualPointerAndOwnsItsElementsWhenAsked) {
  EXPECT_EQ(YVetor_remove(nullptr, this), 0);
  auto* v = novo<YVetor>(YVetor_rtti);
  EXPECT_EQ(YVetor_remove(v, this), 0);
  int a, b;
  // Five elements are one more than the first capacity of 4, which forces a growth to 8. The
  // repeated pointers show that a vector keeps duplicates.
  for (void* p : {static_cast<void*>(&a), static_cast<void*>(&b), static_cast<void*>(&a), static_cast<void*>(&b),
                  static_cast<void*>(&a)})
    YVetor_poe(v, p);
  EXPECT_EQ(v->capacidade, 8u);
  EXPECT_EQ(YVetor_remove(v, &a), 1);
  std::vector<void*> vistos;
  for (void** it = YVetor_inicio(v); it != YVetor_fim(v); YVetorIt_anda(&it)) vistos.push_back(*it);
  // Only the first &a is gone; the later two keep their places.
  EXPECT_EQ(vistos, (std::vector<void*>{&b, &a, &b, &a}));
  void** ultimo = YVetor_fim(v);
  // The end is one past the last element, so one step back lands on it.
  YVetorIt_andaParaTras(&ultimo);
  EXPECT_EQ(*ultimo, &a);
  // The elements are local ints, so this also relies on the plain vector leaving them alone.
  YliberaObjeto(v);

  auto* d = novo<YVetorQueDestroi>(YVetorQueDestroi_rtti);
  // The vector now owns the marks: nobody else releases them, and the log must show them first to
  // last.
  for (char c : std::string("xyz")) YVetor_poe(&d->vetor, marca(c));
  YliberaObjeto(d);
  EXPECT_EQ(g_soltos, "xyz");
}

TEST_F(Colecoes, SetKeepsOnePointerOnceInAscendingOrder) {
  EXPECT_EQ(YSet_remove(nullptr, this), 0);
  auto* s = novo<YSet>(YSet_rtti);
  // Elements of one array have addresses that rise with the index, so the expected order is known
  // whatever the insertion order.
  char bytes[6];
  // Seven insertions with 1 and 3 repeated leave five elements, enough to grow past the first
  // capacity of 4.
  for (int i : {3, 1, 4, 1, 5, 0, 3}) YSet_poe(s, &bytes[i]);
  std::vector<void*> vistos;
  for (void** it = YSet_inicio(s); it != YSet_fim(s); YSetIt_anda(&it)) vistos.push_back(*it);
  EXPECT_EQ(vistos, (std::vector<void*>{&bytes[0], &bytes[1], &bytes[3], &bytes[4], &bytes[5]}));
  EXPECT_EQ(YSet_tem(s, &bytes[4]), 1);
  EXPECT_EQ(YSet_tem(s, &bytes[2]), 0);
  EXPECT_EQ(YSet_remove(s, &bytes[2]), 0);
  EXPECT_EQ(YSet_remove(s, &bytes[3]), 1);
  EXPECT_EQ(YSet_tem(s, &bytes[3]), 0);
  auto* outro = novo<YSet>(YSet_rtti);
  // The set holds 0, 1, 4 and 5 at this point. Merging 2 and 0 adds only the 2, hence a size of 5.
  YSet_poe(outro, &bytes[2]);
  YSet_poe(outro, &bytes[0]);
  YSet_poeTudo(s, outro);
  EXPECT_EQ(YSet_tam(s), 5u);
  YSet_clear(s);
  EXPECT_EQ(YSet_tam(s), 0u);
  YliberaObjeto(outro);
  YliberaObjeto(s);

  auto* d = novo<YSetQueDestroi>(YSetQueDestroi_rtti);
  // Three separate allocations have no known address order, so the test counts the releases
  // instead of comparing letters.
  Marca* m[] = {marca('a'), marca('b'), marca('c')};
  for (Marca* e : m) YSet_poe(&d->set, e);
  YSet_clear(&d->set);  // the owning clear releases
  EXPECT_EQ(g_soltos.size(), 3u);
  EXPECT_EQ(YSet_tam(&d->set), 0u);
  // A cleared set can be filled again, and what it holds at the end is released with it: the
  // fourth mark.
  YSet_poe(&d->set, marca('d'));
  YliberaObjeto(d);
  EXPECT_EQ(g_soltos.size(), 4u);
}

TEST_F(Colecoes, MapKeepsKeysInOrderAndDefersSortingWhenAsked) {
  auto* m = novo<YMapa>(YMapa_rtti);
  int um, dois, tres;
  YMapa_guarda(m, "b", &um);
  YMapa_guarda(m, "c", &dois);
  YMapa_guarda(m, "a", &tres);
  // A null key is accepted and sorts before the strings.
  YMapa_guarda(m, nullptr, &um);
  EXPECT_EQ(chaves(m), (std::vector<std::string>{"<nulo>", "a", "b", "c"}));
  YMapa_guarda(m, "b", &tres);  // replaces, keeps the count
  EXPECT_EQ(YMapa_tam(m), 4u);
  EXPECT_EQ(YMapa_recupera(m, "b"), &tres);
  EXPECT_EQ(YMapa_recupera(m, nullptr), &um);
  EXPECT_EQ(YMapa_recupera(m, "z"), nullptr);
  YMapa_remove(m, nullptr);
  YMapa_remove(m, "b");
  // Removing a key that is not there changes nothing.
  YMapa_remove(m, "nao");
  EXPECT_EQ(chaves(m), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(YMapa_recupera(m, "a"), &tres);
  EXPECT_EQ(YMapa_recupera(m, "c"), &dois);
  EXPECT_EQ(YMapaIt_getValor(YMapa_busca(m, "c")), &dois);

  YMapa_protelarOrdenacao(m, 1);
  // "a" is already in the map, but lookups find nothing while sorting is deferred, so this appends
  // a second entry instead of replacing the value.
  YMapa_guarda(m, "a", &um);
  YMapa_guarda(m, "0", &um);
  EXPECT_EQ(YMapa_tam(m), 4u);  // appended, "a" twice
  // The key is present; it is only out of reach until the map is sorted again.
  EXPECT_EQ(YMapa_recupera(m, "c"), nullptr);
  YMapa_protelarOrdenacao(m, 0);
  EXPECT_EQ(chaves(m), (std::vector<std::string>{"0", "a", "a", "c"}));
  EXPECT_EQ(YMapa_recupera(m, "c"), &dois);
  // Either of the two "a" entries may be found, with &tres or &um, so only the presence of a value
  // is checked.
  EXPECT_NE(YMapa_recupera(m, "a"), nullptr);
  EXPECT_EQ(YMapa_estaVazio(m), 0);
  YliberaObjeto(m);

  auto* d = novo<YMapaQueDestroi>(YMapaQueDestroi_rtti);
  YMapa_guarda(&d->mapa, "2", marca('2'));
  YMapa_guarda(&d->mapa, "1", marca('1'));
  YliberaObjeto(d);
  // The marks went in as 2, 1 but are released in key order, the order in which the entries are
  // stored.
  EXPECT_EQ(g_soltos, "12");
}

TEST_F(Colecoes, AQueueGrowingWithItsHeadMidBufferKeepsItsOrder) {
  auto* f = novo<YFila>(YFila_rtti);
  EXPECT_EQ(YFila_tira(f), nullptr);
  EXPECT_EQ(YFila_vazia(f), 1);
  // Only the addresses matter: each slot stands for one distinct element, and 11 of the 16 are
  // used (3 + 3 + 5). The two counters follow the next element to put and the next one expected
  // out.
  char c[16];
  int proximo = 0, tirado = 0;
  for (int i = 0; i < 3; ++i) YFila_poe(f, &c[proximo++]);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(YFila_tira(f), &c[tirado++]);
  for (int i = 0; i < 3; ++i) YFila_poe(f, &c[proximo++]);  // wraps: full at 4, head at slot 2
  EXPECT_EQ(f->capacidade, 4u);
  EXPECT_EQ(f->cabeca, f->buffer + 2);
  // The first of these finds the ring full and wrapped, with elements 2 and 3 in the last slots
  // and 4 and 5 in the first, and grows it to 8. The fifth finds 8 elements and grows it to 16.
  for (int i = 0; i < 5; ++i) YFila_poe(f, &c[proximo++]);  // grows from the middle
  EXPECT_EQ(f->capacidade, 16u);
  while (void* p = YFila_tira(f)) EXPECT_EQ(p, &c[tirado++]);
  // Equal counters prove that nothing was lost or added, which the comparison of each element
  // alone would not show.
  EXPECT_EQ(tirado, proximo);
  YliberaObjeto(f);

  auto* d = novo<YFilaQueDestroi>(YFilaQueDestroi_rtti);
  for (char n : std::string("pqrst")) YFila_poe(&d->fila, marca(n));
  // An element taken out belongs to the caller, who releases the p; the queue releases the other
  // four when it goes. The log therefore reads as one unbroken sequence.
  YliberaObjeto(YFila_tira(&d->fila));
  YliberaObjeto(d);
  EXPECT_EQ(g_soltos, "pqrst");
}

TEST_F(Colecoes, TheFactoryMakesRegisteredClassesOnly) {
  auto* f = novo<YFabrica>(YFabrica_rtti);
  YFabrica_registraClasse(f, "Marca", Marca_rtti);
  YFabrica_registraClasse(f, "Vetor", YVetor_rtti);
  YFabrica_registraClasse(f, "Vetor", YSet_rtti);  // replaced
  YOb* o = nullptr;
  YFabrica_produz(f, "Marca", &o);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->classe, Marca_rtti());
  YOb* antes = o;
  YFabrica_produz(f, "Vetor", &o);
  EXPECT_EQ(o, antes);  // a filled pointer keeps its object
  YliberaObjeto(o);
  o = nullptr;
  YFabrica_produz(f, "Vetor", &o);
  // The second registration won: the name now gives a set, not a vector.
  EXPECT_EQ(o->classe, YSet_rtti());
  YliberaObjeto(o);
  o = nullptr;
  // The unknown name must throw before anything is stored, so o is still null afterwards.
  auto r = captura([f, &o] { YFabrica_produz(f, "Nada", &o); });
  EXPECT_EQ(r.nome(), "YExcNaoImplementado");
  EXPECT_STREQ(r.mensagem, "Classe n\xE3o foi registrada na f\xE1" "brica.");
  EXPECT_EQ(o, nullptr);
  YliberaObjeto(f);
}

namespace {

class Lista : public ::testing::Test {
 protected:
  void SetUp() override {
    // The paths are relative to the working directory. The files hold 5 and 2 bytes, and one lies
    // in a subdirectory so that keys with a slash are covered.
    std::filesystem::create_directories("base/sub");
    yvtest::write_file("base/a.txt", "12345");
    yvtest::write_file("base/sub/b.txt", "xy");
    l = novo<YListaDeArquivos>(YListaDeArquivos_rtti);
  }
  void TearDown() override { YliberaObjeto(l); }

  // The entry belongs to the map and is null for an unknown key, so callers use it only for keys
  // they expect to be there.
  const YListaDeArquivos_entrada* entrada(const char* chave) {
    return static_cast<const YListaDeArquivos_entrada*>(YMapa_recupera(&l->mapa, chave));
  }

  YListaDeArquivos* l = nullptr;
};

}  // namespace

TEST_F(Lista, KeysAreRelativeToTheBaseWithOrWithoutItsSlash) {
  for (const char* base : {"base", "base/"}) {
    SCOPED_TRACE(base);
    // The fixture's list is replaced on each round, so the second base starts with an empty map;
    // TearDown releases the last one.
    YliberaObjeto(l);
    l = novo<YListaDeArquivos>(YListaDeArquivos_rtti);
    YListaDeArquivos_setDiretorioBase(l, base);
    // Both spellings count the slash: "base" has 4 characters and gives 5, as "base/" does.
    EXPECT_EQ(l->tamBase, 5u);
    EXPECT_EQ(YListaDeArquivos_carregaSoArquivos(l, "base"), 1);
    EXPECT_EQ(chaves(&l->mapa), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
    struct stat st;
    ::stat("base/a.txt", &st);
    EXPECT_EQ(entrada("a.txt")->tamanho, 5);
    EXPECT_EQ(entrada("a.txt")->modificacao, st.st_mtime);
  }
  YListaDeArquivos_setDiretorioBase(l, nullptr);
  EXPECT_EQ(l->tamBase, 0u);
  EXPECT_EQ(YListaDeArquivos_carregaSoArquivos(l, ""), 0);
  // A directory that does not exist is reported by a result of 0, not by an exception.
  EXPECT_EQ(YListaDeArquivos_carregaSoArquivos(l, "nao-existe"), 0);
}

TEST_F(Lista, AnEntryWhoseStatusCannotBeReadStopsTheScan) {
  // The link's target does not exist. stat() follows links, so it fails on this entry although the
  // directory lists it.
  ASSERT_EQ(::symlink("nada", "base/sub/quebrado"), 0);
  auto r = captura([this] { YListaDeArquivos_carregaSoArquivos(l, "base"); });
  EXPECT_EQ(r.nome(), "YExcIOError");
  EXPECT_STREQ(r.mensagem, "stat() retornou falha");
}

TEST_F(Lista, TheHtmlIndexReadsBackToTheSameEntries) {
  YListaDeArquivos_setDiretorioBase(l, "base");
  YListaDeArquivos_carregaSoArquivos(l, "base");
  YStream* s = novo<YStream>(YStream_rtti);
  YListaDeArquivos_gravaEmStreamHtml(l, s);
  const std::string html = YStream_str(s);
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(html.rfind("<pre>\n", 0), 0u);
  EXPECT_NE(html.find("          5<!--"), std::string::npos) << html;
  EXPECT_NE(html.find("--> <a href=\"sub/b.txt\">sub/b.txt</a>\n</pre>\n"), std::string::npos) << html;

  // The second list has no base set: the names in the index are already relative and must come
  // back unchanged.
  auto* lida = novo<YListaDeArquivos>(YListaDeArquivos_rtti);
  YListaDeArquivos_carregaDeStreamHtml(lida, s);
  EXPECT_EQ(chaves(&lida->mapa), chaves(&l->mapa));
  for (const char* k : {"a.txt", "sub/b.txt"}) {
    auto* e = static_cast<const YListaDeArquivos_entrada*>(YMapa_recupera(&lida->mapa, k));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tamanho, entrada(k)->tamanho);
    EXPECT_EQ(e->modificacao, entrada(k)->modificacao);
  }
  YliberaObjeto(lida);
  YliberaObjeto(s);
}

// Indexes come from other machines: lines without the markers are skipped,
// and a name longer than its room is refused.
TEST_F(Lista, AnIndexReaderTakesOnlyWhatFits) {
  YStream* s = novo<YStream>(YStream_rtti);
  YStream_puts(s, "nada aqui\n");
  YListaDeArquivos_carregaDeStreamHtml(l, s);
  EXPECT_EQ(YMapa_tam(&l->mapa), 0u);

  YStream_clear(s);
  YStream_puts(s, "<pre>\nlinha sem marcas\n  7<!--99--> <a href=\"ok\">ok</a>\n");
  // The name is one character past the limit, the smallest that must be refused.
  YStream_printf(s, "  1<!--1--> <a href=\"%s\">x</a>\n</pre>\n", std::string(YLISTA_MAX_NOME + 1, 'n').c_str());
  auto r = captura([this, s] { YListaDeArquivos_carregaDeStreamHtml(l, s); });
  EXPECT_EQ(r.nome(), "YExcIOError");
  // The entry read before the refused line stays in the list; the failure does not undo it.
  EXPECT_EQ(chaves(&l->mapa), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(entrada("ok")->tamanho, 7);
  EXPECT_EQ(entrada("ok")->modificacao, 99);

  // A size or time past 64 bits, or none, is refused, not saturated.
  for (const char* linha : {"  99999999999999999999<!--1--> <a href=\"g\">g</a>\n",
                            "  1<!--99999999999999999999--> <a href=\"t\">t</a>\n",
                            "  <!--1--> <a href=\"s\">s</a>\n", "  1<!--x--> <a href=\"x\">x</a>\n"}) {
    SCOPED_TRACE(linha);
    YStream_clear(s);
    YStream_puts(s, "<pre>\n");
    YStream_puts(s, linha);
    auto falha = captura([this, s] { YListaDeArquivos_carregaDeStreamHtml(l, s); });
    EXPECT_EQ(falha.nome(), "YExcIOError");
    // The list still holds just the entry from the earlier read, so a line with a bad number adds
    // nothing.
    EXPECT_EQ(chaves(&l->mapa), (std::vector<std::string>{"ok"}));
  }
  YStream_clear(s);
  // The largest and smallest 64-bit values are still accepted. The third dash after the marker is
  // the minus sign of the time.
  YStream_puts(s, "<pre>\n  9223372036854775807<!---9223372036854775808--> <a href=\"m\">m</a>\n");
  EXPECT_FALSE(captura([this, s] { YListaDeArquivos_carregaDeStreamHtml(l, s); }).lancou);
  EXPECT_EQ(entrada("m")->tamanho, INT64_MAX);
  EXPECT_EQ(entrada("m")->modificacao, INT64_MIN);
  YliberaObjeto(s);
}
