// The version registry: module entries, name-ordered lists and the process-wide list.
#include "versions.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Keeps the version entries of named modules in a chain sorted by name, letter case ignored, and
// marks those older than an official version. An entry is created empty, filled from type and
// value pairs, then handed to a list, which owns it once the insertion succeeds and frees it with
// itself. The YVERSGLOB functions do the same on one process-wide list, created at first use.
// Insertions, walks and checks hold trava, and mudou records a change until a caller resets it.
struct YVERSLIST {
  uint32_t mudou = 0;
  struct No {
    YVERSMOD* modulo = nullptr;
    No* proximo = nullptr;
  };
  // The chain always has a first node; it holds no entry while the list is empty.
  No primeiro;
  std::mutex trava;
};

namespace {

// Returned in place of a missing text, so callers get a valid pointer. It must not be freed.
const char kVazio[] = "";

// The official text is left out on purpose of this mapping: YVERSMOD_guarda answers a type error
// for it, and only YVERSMOD_verifica_versao fills it.
char** campo_texto(YVERSMOD* m, uint32_t tipo) {
  switch (tipo) {
    case YVERSMOD_NOME: return &m->nome;
    case YVERSMOD_DESCRICAO: return &m->descricao;
    case YVERSMOD_VERSAO: return &m->versao;
    default: return nullptr;
  }
}

// Copies before freeing, so a failed allocation leaves the old text in place and a field may be
// assigned from its own text. A null text empties the field.
bool copia_texto(char** destino, const char* texto) {
  char* copia = nullptr;
  if (texto != nullptr) {
    copia = strdup(texto);
    if (copia == nullptr) return false;
  }
  std::free(*destino);
  *destino = copia;
  return true;
}

int compara_nomes(const char* a, const char* b) {
  // A missing name sorts before a present one, and two missing names are equal.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return strcasecmp(a, b);
}

bool fim_de_componente(char c) { return c == '\0' || c == '.'; }

// One component of each text: its leading number first, compared as digit
// strings so that no length of number overflows, then the rest letter by
// letter in upper case. Moves both texts past the component and its ".".
int compara_componente(const char*& a, const char*& b) {
  // Skips leading zeros but keeps the last digit, so "007" yields "7" and "00" yields "0". Leaves
  // p after the digits and answers how many count.
  auto digitos = [](const char*& p, const char*& ini) {
    while (*p == '0' && std::isdigit(static_cast<unsigned char>(p[1]))) ++p;
    ini = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    return static_cast<std::size_t>(p - ini);
  };
  const char* na;
  const char* nb;
  std::size_t la = digitos(a, na);
  std::size_t lb = digitos(b, nb);
  // A component without digits counts as the number 0.
  bool zero_a = la == 0 || (la == 1 && *na == '0');
  bool zero_b = lb == 0 || (lb == 1 && *nb == '0');
  int r = 0;
  // Handled before the lengths, because a component without digits has length 0 and "0" has length
  // 1, yet both mean zero.
  if (zero_a || zero_b) {
    r = zero_a == zero_b ? 0 : (zero_a ? -1 : 1);
  } else if (la != lb) {
    // With leading zeros gone, more digits mean a larger number: 10 is above 9.
    r = la < lb ? -1 : 1;
  } else {
    int c = std::memcmp(na, nb, la);
    r = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (r != 0) return r;
  for (;;) {
    bool fa = fim_de_componente(*a);
    bool fb = fim_de_componente(*b);
    if (fa || fb) {
      // The component that ends first is the lower one, so "2" comes before "2b".
      if (fa != fb) return fa ? -1 : 1;
      break;
    }
    int ca = std::toupper(static_cast<unsigned char>(*a));
    int cb = std::toupper(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++a;
    ++b;
  }
  if (*a == '.') ++a;
  if (*b == '.') ++b;
  return 0;
}

int compara_textos_de_versao(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  while (*a != '\0' || *b != '\0') {
    // With all earlier components equal, the text that runs out first is lower: "1.0" is below
    // "1.0.0", although the extra component is zero.
    if (*a == '\0') return -1;
    if (*b == '\0') return 1;
    int r = compara_componente(a, b);
    if (r != 0) return r;
  }
  return 0;
}

YVERSLIST* g_lista = nullptr;
// Stays set when the global list is removed, so a list created later does not register this module
// again.
bool g_registrou_se = false;

YVERSLIST* lista_global() {
  if (g_lista != nullptr) return g_lista;
  g_lista = YVERSLIST_cria();
  if (g_lista != nullptr && !g_registrou_se) {
    // Set, like g_lista, before the registration below, which calls lista_global again; that inner
    // call then returns at the first test instead of recursing.
    g_registrou_se = true;
    const YVERSMOD_PAR proprio[] = {{YVERSMOD_NOME, "yvers0"}, {YVERSMOD_VERSAO, "1.0.0"}};
    YVERSGLOB_registrou_versao(proprio, 2);
  }
  return g_lista;
}

}  // namespace

extern "C" {

YVERSMOD* YVERSMOD_cria(void) {
  // Zeroed memory is a valid empty entry: null texts, zero numbers and not marked outdated.
  auto* m = static_cast<YVERSMOD*>(std::calloc(1, sizeof(YVERSMOD)));
  return m;
}

void YVERSMOD_destroi(YVERSMOD* m) {
  if (m == nullptr) return;
  std::free(m->nome);
  std::free(m->descricao);
  std::free(m->versao);
  std::free(m->oficial);
  std::free(m);
}

int YVERSMOD_guarda(YVERSMOD* m, uint32_t tipo, const void* valor) {
  if (m == nullptr) return YVERSMOD_ERR_TIPO;
  if (char** campo = campo_texto(m, tipo)) {
    return copia_texto(campo, static_cast<const char*>(valor)) ? YVERSMOD_OK : YVERSMOD_ERR_MEMORIA;
  }
  if (tipo == YVERSMOD_INST || tipo == YVERSMOD_FLG) {
    // The value is read as a long, so the caller must pass the address of a long and not of a
    // shorter integer. Null stores 0.
    long v = valor != nullptr ? *static_cast<const long*>(valor) : 0;
    (tipo == YVERSMOD_INST ? m->inst : m->flg) = v;
    return YVERSMOD_OK;
  }
  return YVERSMOD_ERR_TIPO;
}

// Stops at the first pair that fails; the pairs before it stay stored.
int YVERSMOD_salva_tabela(YVERSMOD* m, const YVERSMOD_PAR* tabela, int n) {
  if (tabela == nullptr && n > 0) return YVERSMOD_ERR_TIPO;
  for (int i = 0; i < n; ++i) {
    int r = YVERSMOD_guarda(m, tabela[i].tipo, tabela[i].valor);
    if (r != YVERSMOD_OK) return r;
  }
  return YVERSMOD_OK;
}

// The text belongs to the entry and lasts until that field is replaced or the entry destroyed.
const char* YVERSMOD_pega_string(const YVERSMOD* m, uint32_t tipo) {
  if (m == nullptr) return kVazio;
  const char* t = nullptr;
  switch (tipo) {
    case YVERSMOD_NOME: t = m->nome; break;
    case YVERSMOD_DESCRICAO: t = m->descricao; break;
    case YVERSMOD_VERSAO: t = m->versao; break;
    case YVERSMOD_OFICIAL: t = m->oficial; break;
    default: break;
  }
  return t != nullptr ? t : kVazio;
}

long YVERSMOD_pega_longo(const YVERSMOD* m, uint32_t tipo) {
  if (m == nullptr) return 0;
  if (tipo == YVERSMOD_INST) return m->inst;
  if (tipo == YVERSMOD_FLG) return m->flg;
  return 0;
}

const char* YVERSMOD_pega_nome(const YVERSMOD* m) { return YVERSMOD_pega_string(m, YVERSMOD_NOME); }
const char* YVERSMOD_pega_descricao(const YVERSMOD* m) { return YVERSMOD_pega_string(m, YVERSMOD_DESCRICAO); }
const char* YVERSMOD_pega_versao(const YVERSMOD* m) { return YVERSMOD_pega_string(m, YVERSMOD_VERSAO); }
const char* YVERSMOD_pega_oficial(const YVERSMOD* m) { return YVERSMOD_pega_string(m, YVERSMOD_OFICIAL); }

int YVERSMOD_atualizado(const YVERSMOD* m) { return m != nullptr && m->desatualizado == 0; }

int YVERSMOD_tem_nome(const YVERSMOD* m) { return m != nullptr && m->nome != nullptr && m->nome[0] != '\0'; }

// Compares with letter case, unlike the list, where two names differing only in case take the same
// place.
int YVERSMOD_mesmo_modulo(const YVERSMOD* a, const YVERSMOD* b) {
  return a != nullptr && b != nullptr && a->nome != nullptr && b->nome != nullptr &&
         std::strcmp(a->nome, b->nome) == 0;
}

int YVERSMOD_compara_nome(const YVERSMOD* a, const YVERSMOD* b) {
  return compara_nomes(a != nullptr ? a->nome : nullptr, b != nullptr ? b->nome : nullptr);
}

// The text decides first; inst only breaks a tie, and only when com_inst is nonzero. Comparing
// instead of subtracting avoids overflow.
int YVERSMOD_compara_versao(const YVERSMOD* a, const YVERSMOD* b, int com_inst) {
  int r = compara_textos_de_versao(a != nullptr ? a->versao : nullptr, b != nullptr ? b->versao : nullptr);
  if (r != 0 || com_inst == 0) return r;
  long ia = a != nullptr ? a->inst : 0;
  long ib = b != nullptr ? b->inst : 0;
  return ia > ib ? 1 : (ia < ib ? -1 : 0);
}

int YVERSMOD_verifica_versao(YVERSMOD* modulo, const YVERSMOD* oficial, int com_inst) {
  if (modulo == nullptr || oficial == nullptr || modulo->nome == nullptr || oficial->nome == nullptr ||
      strcasecmp(modulo->nome, oficial->nome) != 0)
    return YVERSMOD_OUTRO_NOME;
  if (YVERSMOD_compara_versao(modulo, oficial, com_inst) >= 0) return YVERSMOD_NAO_MAIS_VELHO;
  modulo->desatualizado = 1;
  // Without memory for the copy the mark stands and the official text is lost.
  if (!copia_texto(&modulo->oficial, oficial->versao)) {
    // A failed copy keeps the earlier official text, which would no longer match this check, so it
    // is dropped.
    std::free(modulo->oficial);
    modulo->oficial = nullptr;
  }
  return YVERSMOD_MAIS_VELHO;
}

YVERSLIST* YVERSLIST_cria(void) { return new (std::nothrow) YVERSLIST; }

void YVERSLIST_destroi(YVERSLIST* l) {
  if (l == nullptr) return;
  // The first node is part of the list object: its entry is freed here, but only the later nodes
  // are deleted. No other thread may still be using the list.
  YVERSMOD_destroi(l->primeiro.modulo);
  for (YVERSLIST::No* n = l->primeiro.proximo; n != nullptr;) {
    YVERSLIST::No* seguinte = n->proximo;
    YVERSMOD_destroi(n->modulo);
    delete n;
    n = seguinte;
  }
  delete l;
}

// On 1 the list owns the entry; on 0 it still belongs to the caller.
int YVERSLIST_inseriu_um(YVERSLIST* l, YVERSMOD* m) {
  // An empty name is no name: its JSON object would carry no "n".
  if (l == nullptr || !YVERSMOD_tem_nome(m)) return 0;
  std::lock_guard<std::mutex> trava(l->trava);
  YVERSLIST::No* n = &l->primeiro;
  for (;;) {
    if (n->modulo == nullptr) {
      n->modulo = m;
      break;
    }
    int c = strcasecmp(m->nome, n->modulo->nome);
    if (c == 0) {
      // The same entry inserted twice must not free itself.
      if (n->modulo != m) YVERSMOD_destroi(n->modulo);
      n->modulo = m;
      break;
    }
    // There is no link back to the previous node, so inserting before n adds a node after it and
    // moves n's entry there. Inserting b into a, c puts c in the new node and b in c's old one.
    if (c < 0 || n->proximo == nullptr) {
      auto* novo = new (std::nothrow) YVERSLIST::No;
      if (novo == nullptr) return 0;
      novo->proximo = n->proximo;
      n->proximo = novo;
      if (c < 0) {
        novo->modulo = n->modulo;
        n->modulo = m;
      } else {
        novo->modulo = m;
      }
      break;
    }
    n = n->proximo;
  }
  l->mudou = 1;
  return 1;
}

uint32_t YVERSLIST_mudou(YVERSLIST* l, int reset) {
  if (l == nullptr) return 0;
  std::lock_guard<std::mutex> trava(l->trava);
  // Read and reset under one lock, so a change made in between cannot be lost.
  uint32_t r = l->mudou;
  if (reset != 0) l->mudou = 0;
  return r;
}

int YVERSLIST_percorre(YVERSLIST* l, YVERSLIST_funcao f, void* usuario) {
  if (l == nullptr || f == nullptr) return 0;
  std::lock_guard<std::mutex> trava(l->trava);
  int visitados = 0;
  for (YVERSLIST::No* n = &l->primeiro; n != nullptr && n->modulo != nullptr; n = n->proximo) {
    ++visitados;
    // The callback runs with the lock held, so it must not call functions that lock this same
    // list. The entry that stops the walk is counted too.
    if (f(n->modulo, usuario) != 0) break;
  }
  return visitados;
}

int YVERSLIST_verifica_versao_de_um(YVERSLIST* l, const YVERSMOD* oficial, int com_inst) {
  if (l == nullptr || oficial == nullptr || oficial->nome == nullptr) return 0;
  std::lock_guard<std::mutex> trava(l->trava);
  for (YVERSLIST::No* n = &l->primeiro; n != nullptr && n->modulo != nullptr; n = n->proximo) {
    if (strcasecmp(n->modulo->nome, oficial->nome) != 0) continue;
    int r = YVERSMOD_verifica_versao(n->modulo, oficial, com_inst);
    if (r == YVERSMOD_MAIS_VELHO) l->mudou = 1;
    // Names are unique in the list, so the first match is the only one.
    return r;
  }
  return 0;
}

YVERSLIST* YVERSGLOB_pega_lista(void) { return lista_global(); }

int YVERSGLOB_inseriu_um(YVERSMOD* m) { return YVERSLIST_inseriu_um(lista_global(), m); }

uint32_t YVERSGLOB_mudou(int reset) { return YVERSLIST_mudou(lista_global(), reset); }

int YVERSGLOB_percorre(YVERSLIST_funcao f, void* usuario) { return YVERSLIST_percorre(lista_global(), f, usuario); }

int YVERSGLOB_verifica_versao_de_um(const YVERSMOD* oficial, int com_inst) {
  return YVERSLIST_verifica_versao_de_um(lista_global(), oficial, com_inst);
}

int YVERSGLOB_registrou_versao(const YVERSMOD_PAR* tabela, int n) {
  YVERSLIST* l = lista_global();
  if (l == nullptr) return 0;
  YVERSMOD* m = YVERSMOD_cria();
  if (m == nullptr) return 0;
  if (YVERSMOD_salva_tabela(m, tabela, n) != YVERSMOD_OK || YVERSLIST_inseriu_um(l, m) != 1) {
    // A failed insertion leaves the entry with this function, which has to free it.
    YVERSMOD_destroi(m);
    return 0;
  }
  return 1;
}

void YVERSGLOB_desinstala(void) {
  YVERSLIST_destroi(g_lista);
  // Lets the next global call create a fresh list instead of using the freed one.
  g_lista = nullptr;
}

}  // extern "C"
