// The registry of blocks allocated once into callers' pointer variables.
#include "alloc.h"

#include <cstdlib>

extern "C" const int YALLOC_maximo = 200;

namespace {

// The table of recorded variables, made on first use. The blocks belong to
// the callers; only the table goes when the library is unloaded (a driver
// loaded and unloaded by the POS takes this library with it).
void*** g_slots = nullptr;
int g_count = 0;

struct Table {
  ~Table() {
    std::free(g_slots);
    g_slots = nullptr;
    g_count = 0;
  }
} g_table;

// Read through the dynamic linker, so that an application's own
// YALLOC_maximo wins over ours.
int registry_size() { return *static_cast<const volatile int*>(YALLOC_aponta_maximo()); }

// The libraries' shared free-and-null.
void free_and_null(void** variable) {
  std::free(*variable);
  *variable = nullptr;
}

}  // namespace

extern "C" {

int YALLOC_alocou(void** variavel, size_t tamanho) {
  if (variavel == nullptr) return 0;
  if (*variavel != nullptr) return 1;
  if (g_slots == nullptr) {
    int n = registry_size();
    if (n <= 0) return 0;
    g_slots = static_cast<void***>(std::calloc(static_cast<size_t>(n), sizeof(void**)));
    if (g_slots == nullptr) return 0;
    g_count = n;
  }
  int slot = -1;
  for (int i = 0; i < g_count && slot < 0; ++i) {
    if (g_slots[i] == nullptr) slot = i;
  }
  for (int i = 0; i < g_count && slot < 0; ++i) {
    if (*g_slots[i] == nullptr) slot = i;
  }
  if (slot < 0) return 0;
  void* block = std::calloc(1, tamanho > 0 ? tamanho : 1);
  if (block == nullptr) return 0;
  *variavel = block;
  g_slots[slot] = variavel;
  return 1;
}

void YALLOC_libera(void** variavel) {
  if (variavel == nullptr) return;
  for (int i = 0; i < g_count; ++i) {
    if (g_slots[i] == variavel) g_slots[i] = nullptr;
  }
  free_and_null(variavel);
}

const int* YALLOC_aponta_maximo(void) { return &YALLOC_maximo; }

}  // extern "C"
