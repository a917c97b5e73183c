// The run-time library binder: libraries by tag, slots by symbol, cached addresses.
#include "dynbind.h"

#include <dlfcn.h>

#include <cstring>
#include <new>

#include "yv_asan.hpp"

namespace {

constexpr int kDefaultLibraries = 4;
constexpr int kDefaultSlots = 10;

// The match is not transitive: "A" and "B" both match null but not each other. Where several
// entries could match, the order of the table therefore decides which one is taken.
bool tags_match(const char* a, const char* b) { return a == nullptr || b == nullptr || std::strcmp(a, b) == 0; }

// A copy of a text that may be null; false only when memory is short.
bool copy_of(const char* s, char** out) {
  *out = nullptr;
  // A null text is a success with a null copy, which keeps a wildcard tag a wildcard.
  if (s == nullptr) return true;
  std::size_t n = std::strlen(s) + 1;
  *out = new (std::nothrow) char[n];
  if (*out == nullptr) return false;
  std::memcpy(*out, s, n);
  return true;
}

// Also takes an entry only partly built by DYNBIND_registra_biblioteca: fields not yet filled are
// null, and delete[] ignores those.
void free_library(DYNBIND_biblioteca* b) {
  if (b == nullptr) return;
  if (b->handle != nullptr) dlclose(b->handle);
  delete[] b->tag;
  delete[] b->arquivo;
  delete[] b->erro;
  delete b;
}

// `variants` must be the count the array was allocated with, the set's n_bibliotecas; the array
// does not hold its own length.
void free_slot(DYNBIND_funcao* f, int variants) {
  if (f == nullptr) return;
  if (f->variantes != nullptr) {
    for (int i = 0; i < variants; ++i) delete[] f->variantes[i].tag;
    delete[] f->variantes;
  }
  delete[] f->simbolo;
  delete f;
}

DYNBIND_ctrl* create(int libraries, int slots, bool lazy) {
  auto* set = new (std::nothrow) DYNBIND_ctrl{};
  if (set == nullptr) return nullptr;
  set->n_bibliotecas = libraries > 0 ? libraries : kDefaultLibraries;
  set->n_funcoes = slots > 0 ? slots : kDefaultSlots;
  set->lazy = lazy ? 1 : 0;
  // The empty braces null every entry, and a null entry is what registration takes as free.
  set->bibliotecas = new (std::nothrow) DYNBIND_biblioteca* [set->n_bibliotecas] {};
  set->funcoes = new (std::nothrow) DYNBIND_funcao* [set->n_funcoes] {};
  if (set->bibliotecas == nullptr || set->funcoes == nullptr) {
    delete[] set->bibliotecas;
    delete[] set->funcoes;
    delete set;
    return nullptr;
  }
  return set;
}

// Opens from this library, so that a bare file name is searched in this
// library's run path ($ORIGIN: the folder of its siblings).
void* open_library(const char* file, int mode) {
#if defined(YV_ASAN) || defined(YV_TSAN)
  // The address and thread sanitizers wrap dlopen, and the dynamic linker
  // would then search the wrapper's run path instead of ours: call the C
  // library's own.
  using Open = void* (*)(const char*, int);
  static const Open system_open = [] {
    // RTLD_NOLOAD only answers a C library already in the process. If it or its dlopen is not
    // found, the plain call below serves instead.
    void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return libc != nullptr ? reinterpret_cast<Open>(dlsym(libc, "dlopen")) : nullptr;
  }();
  if (system_open != nullptr) return system_open(file, mode);
#endif
  return dlopen(file, mode);
}

// Opens the library when it is not open; false (with the error kept) when
// it cannot be. `opened` tells whether this call opened it.
bool ensure_open(DYNBIND_biblioteca* b, bool* opened) {
  *opened = false;
  if (b->handle != nullptr) return true;
  // Drops any older pending error, so that the text read after a failed open belongs to this open.
  dlerror();
  b->handle = open_library(b->arquivo, b->modo);
  if (b->handle == nullptr) {
    // Read once and kept, because dlerror clears the error as it answers it. The text is copied
    // since the linker may reuse its buffer.
    const char* e = dlerror();
    delete[] b->erro;
    if (!copy_of(e, &b->erro)) b->erro = nullptr;
    return false;
  }
  *opened = true;
  return true;
}

}  // namespace

extern "C" {

DYNBIND_ctrl* DYNBIND_cria(int n_bibliotecas, int n_funcoes) { return create(n_bibliotecas, n_funcoes, false); }

DYNBIND_ctrl* DYNBIND_cria_lazy(int n_bibliotecas, int n_funcoes) { return create(n_bibliotecas, n_funcoes, true); }

// Only records the name; a wrong file shows at the first lookup. The match is tested before the
// table counts as full, so repeating a call succeeds even then. A null tag matches whatever is
// registered, so it gets an entry only in an empty table, and after that no other library is
// added.
int DYNBIND_registra_biblioteca(DYNBIND_ctrl* set, const char* tag, const char* arquivo) {
  if (set == nullptr || set->bibliotecas == nullptr) return DYNBIND_ERR_SEM_BIBLIOTECAS;
  int free_at = -1;
  for (int i = 0; i < set->n_bibliotecas; ++i) {
    DYNBIND_biblioteca* b = set->bibliotecas[i];
    if (b == nullptr) {
      if (free_at < 0) free_at = i;
    } else if (tags_match(b->tag, tag)) {
      return DYNBIND_OK;
    }
  }
  if (free_at < 0) return DYNBIND_ERR_BIBLIOTECAS_CHEIAS;
  auto* b = new (std::nothrow) DYNBIND_biblioteca{};
  if (b == nullptr) return DYNBIND_ERR_MEM_BIBLIOTECA;
  if (!copy_of(tag, &b->tag) || !copy_of(arquivo, &b->arquivo)) {
    free_library(b);
    return DYNBIND_ERR_MEM_BIBLIOTECA;
  }
  // Fixed here for the later open, which happens in DYNBIND_pega_funcao.
  b->modo = set->lazy != 0 ? RTLD_LAZY : RTLD_NOW;
  set->bibliotecas[free_at] = b;
  return DYNBIND_OK;
}

int DYNBIND_registra_funcao(DYNBIND_ctrl* set, int indice, const char* simbolo) {
  if (set == nullptr || set->funcoes == nullptr) return DYNBIND_ERR_SEM_FUNCOES;
  if (indice < 0 || indice >= set->n_funcoes) return DYNBIND_ERR_INDICE;
  if (set->funcoes[indice] != nullptr) return DYNBIND_OK;
  auto* f = new (std::nothrow) DYNBIND_funcao{};
  if (f == nullptr) return DYNBIND_ERR_MEM_FUNCAO;
  // One variant per library entry, all zeroed and so unused. With 2 libraries a slot can remember
  // 2 tags, failed ones included.
  f->variantes = new (std::nothrow) DYNBIND_variante[set->n_bibliotecas]{};
  // The array is tested first, so the symbol is copied only when there is an array; free_slot
  // copes with either one missing.
  if (f->variantes == nullptr || !copy_of(simbolo, &f->simbolo)) {
    free_slot(f, set->n_bibliotecas);
    return DYNBIND_ERR_MEM_FUNCAO;
  }
  set->funcoes[indice] = f;
  return DYNBIND_OK;
}

// Answers from the slot's variants when a used one matches, else takes a free variant, finds the
// library, opens it and looks the symbol up. Register libraries before the first lookup: a tag
// asked too early gets 21, then 17 even once its library is registered.
int DYNBIND_pega_funcao(DYNBIND_ctrl* set, int indice, const char* tag, void** funcao) {
  if (funcao != nullptr) *funcao = nullptr;
  if (set == nullptr || set->funcoes == nullptr) return DYNBIND_ERR_PEGA_SEM_FUNCOES;
  if (indice < 0 || indice >= set->n_funcoes) return DYNBIND_ERR_PEGA_INDICE;
  DYNBIND_funcao* f = set->funcoes[indice];
  if (f == nullptr) return DYNBIND_ERR_NAO_REGISTRADA;
  if (f->variantes == nullptr) return DYNBIND_ERR_SEM_VARIANTES;
  if (set->bibliotecas == nullptr) return DYNBIND_ERR_PEGA_SEM_BIBLIOTECAS;

  DYNBIND_variante* unused = nullptr;
  // The first used variant that matches wins. A slot first asked with a null tag stores null, so a
  // later call for "B" gets that same address, whichever library it came from.
  for (int i = 0; i < set->n_bibliotecas; ++i) {
    DYNBIND_variante& v = f->variantes[i];
    if (v.usado == 0) {
      if (unused == nullptr) unused = &v;
    } else if (tags_match(v.tag, tag)) {
      // Used with no address is how a remembered failure looks.
      if (v.endereco == nullptr) return DYNBIND_ERR_FALHOU_ANTES;
      if (funcao != nullptr) *funcao = v.endereco;
      return DYNBIND_OK;
    }
  }
  if (unused == nullptr) return DYNBIND_ERR_VARIANTES_CHEIAS;
  // Marked used before the lookup: whatever fails below is remembered and
  // never tried again for a matching tag.
  if (!copy_of(tag, &unused->tag)) return DYNBIND_ERR_MEM_TAG;
  // Set only after the tag was copied: a shortage of memory there leaves the variant free, and the
  // call can be repeated.
  unused->usado = 1;
  unused->endereco = nullptr;

  DYNBIND_biblioteca* b = nullptr;
  for (int i = 0; i < set->n_bibliotecas && b == nullptr; ++i) {
    if (set->bibliotecas[i] != nullptr && tags_match(set->bibliotecas[i]->tag, tag)) b = set->bibliotecas[i];
  }
  if (b == nullptr) return DYNBIND_ERR_SEM_BIBLIOTECA;
  bool opened = false;
  if (!ensure_open(b, &opened)) return DYNBIND_ERR_ABRIR;
  // A symbol may exist with a null address, so only dlerror tells a missing one from that. It must
  // be empty before dlsym for the test below to mean anything.
  dlerror();
  void* address = dlsym(b->handle, f->simbolo != nullptr ? f->simbolo : "");
  if (dlerror() != nullptr) {
    // Only a library opened by this very call is closed again. One that was open already may have
    // given addresses cached in other slots, which closing would leave dangling.
    if (opened) {
      dlclose(b->handle);
      b->handle = nullptr;
    }
    return DYNBIND_ERR_SIMBOLO;
  }
  // A null address is stored too, so later calls get 17; the library stays open in this case.
  unused->endereco = address;
  if (address == nullptr) return DYNBIND_ERR_ENDERECO_NULO;
  if (funcao != nullptr) *funcao = address;
  return DYNBIND_OK;
}

// Closing the libraries ends the use of every address the set gave out, so callers must drop them
// first. The slots go before the set record because freeing them needs n_bibliotecas.
void DYNBIND_destroi(DYNBIND_ctrl* set) {
  if (set == nullptr) return;
  if (set->funcoes != nullptr) {
    for (int i = 0; i < set->n_funcoes; ++i) free_slot(set->funcoes[i], set->n_bibliotecas);
  }
  if (set->bibliotecas != nullptr) {
    for (int i = 0; i < set->n_bibliotecas; ++i) free_library(set->bibliotecas[i]);
  }
  delete[] set->funcoes;
  delete[] set->bibliotecas;
  delete set;
}

}  // extern "C"
