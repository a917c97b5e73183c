// Record arrays with per-record change marks, mirrored to a table file:
// only the marked records are written back.
#include <cstring>

#include "alloc.h"
#include "nvblock.h"

namespace {

// Allocates a zero-filled array into the mirror's own field (the registry
// keeps the field's address); null when it cannot be had.
template <typename T>
T* ensure(T*& field, std::size_t bytes) {
  if (field == nullptr) {
    // A zero size counts as failure, so a table with no records and no arrays of its own never
    // passes NVTAB_controle_ok.
    if (bytes == 0 || YALLOC_alocou(reinterpret_cast<void**>(&field), bytes) != 1 || field == nullptr) {
      field = nullptr;
      return nullptr;
    }
    std::memset(static_cast<void*>(field), 0, bytes);
  }
  return field;
}

uint8_t* marks(NVTAB* t) { return ensure(t->marcas, t->registros); }

uint8_t* records(NVTAB* t) {
  void*& field = t->dados;
  return static_cast<uint8_t*>(ensure(field, static_cast<std::size_t>(t->registros) * t->tam_registro));
}

// Does not allocate: records() must have succeeded first.
uint8_t* record(NVTAB* t, uint32_t i) { return static_cast<uint8_t*>(t->dados) + static_cast<std::size_t>(i) * t->tam_registro; }

// Leaves an empty range, menor above maior, that the first widen turns into a real one: with 10
// records it is 10..0, and marking record 4 makes it 4..4.
void clean(NVTAB* t) {
  t->menor = t->registros;
  t->maior = 0;
}

void widen(NVTAB* t, uint32_t i) {
  if (i < t->menor) t->menor = i;
  if (i > t->maior) t->maior = i;
}

}  // namespace

extern "C" {

// Arrays given here must hold registros marks and registros * tam_registro bytes; one given as
// null is allocated on first use.
void NVTAB_salva_ponteiros(NVTAB* tab, uint8_t* marcas, void* dados) {
  if (tab == nullptr) return;
  tab->marcas = marcas;
  tab->dados = dados;
}

uint8_t* NVTAB_ptr_flags(NVTAB* tab) { return tab != nullptr ? marks(tab) : nullptr; }

void* NVTAB_aponta(NVTAB* tab, uint32_t indice) {
  if (tab == nullptr || records(tab) == nullptr) return nullptr;
  return record(tab, indice);
}

int NVTAB_controle_ok(NVTAB* tab) {
  if (tab == nullptr) return 0;
  bool m = marks(tab) != nullptr;
  bool r = records(tab) != nullptr;
  return m && r ? 1 : 0;
}

// Marking also widens the range NVTAB_grava scans. A flag set directly through NVTAB_ptr_flags
// does not, and may need modo bit 0 to be found.
void NVTAB_marca_alter(NVTAB* tab, uint32_t indice) {
  if (tab == nullptr || tab->marcas == nullptr || indice >= tab->registros) return;
  tab->marcas[indice] = 1;
  widen(tab, indice);
}

int NVTAB_le(NVTAB* tab, RECTABLE_contexto* contexto) {
  // Arrays that cannot be had are a failed read, not an array read.
  if (!NVTAB_controle_ok(tab)) return NVTAB_ERRO_LE;
  bool missed = false;
  for (uint32_t i = 0; i < tab->registros; ++i) {
    int r = RECTABLE_c_le(contexto, static_cast<int>(tab->tabela), static_cast<int>(i), record(tab, i),
                          static_cast<int>(tab->tam_registro));
    if (r == RECTABLE_OK) {
      tab->marcas[i] = 0;
      continue;
    }
    // An unreadable record becomes zeros and is marked, so the next NVTAB_grava writes it out.
    std::memset(record(tab, i), 0, tab->tam_registro);
    tab->marcas[i] = 1;
    widen(tab, i);
    missed = true;
  }
  if (missed) return NVTAB_ERRO_LE;
  clean(tab);
  return NVTAB_OK;
}

// Bit 0 of modo scans the whole table instead of menor..maior; bit 1 ignores the marks. With 3 and
// 6 marked out of 10, modo 0 writes those two, 2 writes 3 to 6, and 3 writes all ten.
int NVTAB_grava(NVTAB* tab, RECTABLE_contexto* contexto, uint32_t modo, int* gravou) {
  if (gravou != nullptr) *gravou = 0;
  if (!NVTAB_controle_ok(tab)) return NVTAB_ERRO_GRAVA;
  // Without this return, registros - 1 would wrap to the largest uint32_t.
  if (tab->registros == 0) return NVTAB_OK;
  uint32_t first = 0, last = tab->registros - 1;
  if (!(modo & 1)) {
    first = tab->menor;
    if (tab->maior < last) last = tab->maior;
  }
  bool failed = false;
  for (uint32_t i = first; i <= last && i < tab->registros; ++i) {
    if (!(modo & 2) && !tab->marcas[i]) continue;
    int r = RECTABLE_c_grava(contexto, static_cast<int>(tab->tabela), static_cast<int>(i), record(tab, i),
                             static_cast<int>(tab->tam_registro));
    if (r != RECTABLE_OK) {
      tab->marcas[i] = 1;
      failed = true;
      continue;
    }
    tab->marcas[i] = 0;
    // Set by any successful write, even if the call then returns NVTAB_ERRO_GRAVA.
    if (gravou != nullptr) *gravou = 1;
  }
  if (failed) return NVTAB_ERRO_GRAVA;
  clean(tab);
  return NVTAB_OK;
}

int NVTAB_remove(NVTAB* tab, RECTABLE_contexto* contexto) {
  if (tab == nullptr) return NVTAB_ERRO_LE;
  RECTABLE_c_zera(contexto, static_cast<int>(tab->tabela), static_cast<int>(tab->tam_registro));
  // Records the read no longer finds end up zeroed and marked, and the result is then
  // NVTAB_ERRO_LE.
  return NVTAB_le(tab, contexto);
}

}  // extern "C"
