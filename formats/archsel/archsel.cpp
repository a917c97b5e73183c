// The archive selector: forwards archive calls to library A or B, bound by name.
#include "archsel.h"

#include "dynbind.h"
#include "yv_exit.hpp"

namespace {

// Wrappers pass a slot and their arguments to forward, which has bind look up the function's
// address in the chosen library and then calls it. The exception is YZIPSEL_sessao_encerra, which
// returns nothing and so calls bind itself. The YZIPx_ functions that forward pass g_selection to
// their YZIPSEL_ twins, so both families share one path. The binder set in g_set is created on
// first use and holds both libraries; neither it nor g_selection is locked.
struct Library {
  const char* tag;
  const char* file;
};
constexpr Library kLibraries[2] = {{"A", "libyvarchive.so.u64"}, {"B", "libyvarchiveb.so.u64"}};

// The values serve both as indexes into kSymbols and as slot numbers in the binder set, so a new
// entry needs the same position in both lists. kSlots must stay last because it gives the count. A
// name left out at the end of kSymbols would still compile, as a null pointer.
enum Slot {
  kConfigura,
  kSessaoInicia,
  kSessaoEncerra,
  kSessaoInsereArq,
  kFechaZip,
  kUnzipArq,
  kPuroZipArq,
  kPuroUnzipArq,
  kMiniBetaUm,
  kMiniBetaSubdirs,
  kParamGet,
  kParamSet,
  kSlots
};
constexpr const char* kSymbols[kSlots] = {"YZIP_configura",      "YZIP_sessao_inicia",
                                          "YZIP_sessao_encerra", "YZIP_sessao_insere_arq",
                                          "YZIP_fecha_zip",      "YZIP_unzip_arq",
                                          "YZIP_puro_zip_arq",   "YZIP_puro_unzip_arq",
                                          "YZIP_mini_beta_unzipa_um_arquivo",
                                          "YZIP_mini_beta_unzipa_com_subdirs",
                                          "YZIP_param_get",      "YZIP_param_set"};

int g_selection = 0;
DYNBIND_ctrl* g_set = nullptr;

// When the process ends or the selector is unloaded, whichever comes first.
void destroy_set(void*) {
  DYNBIND_destroi(g_set);
  // With the pointer cleared, a later bind would create a new set instead of using the destroyed
  // one.
  g_set = nullptr;
}

// The function of `slot` in the library of index `library`, or a selector code.
int bind(int library, Slot slot, void** fn) {
  if (g_set == nullptr) {
    g_set = DYNBIND_cria(2, kSlots);
    if (g_set == nullptr) return YZIPSEL_ERR_CONJUNTO;
    // Reached only after a successful creation, so the cleanup is registered once per set, and a
    // failed creation is tried again by the next call.
    yv::at_library_exit(destroy_set);
  }
  // Just 1 picks library B; 5 and -3 both end at library A.
  const Library& lib = kLibraries[library == 1 ? 1 : 0];
  // Both registrations run again on each call, so they rely on the binder answering DYNBIND_OK for
  // an entry it already has.
  if (DYNBIND_registra_biblioteca(g_set, lib.tag, lib.file) != DYNBIND_OK) return YZIPSEL_ERR_BIBLIOTECA;
  if (DYNBIND_registra_funcao(g_set, slot, kSymbols[slot]) != DYNBIND_OK) return YZIPSEL_ERR_FUNCAO;
  if (DYNBIND_pega_funcao(g_set, slot, lib.tag, fn) != DYNBIND_OK) return YZIPSEL_ERR_OBTER;
  return 0;
}

// The pointer type is built from the deduced argument types, not from a declaration in archive.h.
// Each wrapper's parameters must therefore match the target function exactly, since the compiler
// cannot notice a difference. The result is taken as int.
template <typename... A>
int forward(int library, Slot slot, A... args) {
  void* fn = nullptr;
  int rc = bind(library, slot, &fn);
  if (rc != 0) return rc;
  return reinterpret_cast<int (*)(A...)>(fn)(args...);
}

}  // namespace

extern "C" {

int YZIPx_qual_biblioteca(int n) {
  // The number is stored as given: 5 is answered back as 5, and is mapped to library A only in
  // bind.
  if (n >= 0) g_selection = n;
  return g_selection;
}

int YZIPSEL_configura(int b, YZIP_holder* h, const char* d, const char* t, const char* f, uint32_t flags) {
  return forward(b, kConfigura, h, d, t, f, flags);
}
int YZIPSEL_sessao_inicia(int b, YZIP_holder* h) { return forward(b, kSessaoInicia, h); }
void YZIPSEL_sessao_encerra(int b, YZIP_holder* h) {
  void* fn = nullptr;
  // A binding error is dropped here, and the holder is then left untouched.
  if (bind(b, kSessaoEncerra, &fn) == 0) reinterpret_cast<void (*)(YZIP_holder*)>(fn)(h);
}
int YZIPSEL_sessao_insere_arq(int b, YZIP_holder* h, const char* a, const char* n, const char* s) {
  return forward(b, kSessaoInsereArq, h, a, n, s);
}
int YZIPSEL_fecha_zip(int b, YZIP_holder* h) { return forward(b, kFechaZip, h); }
int YZIPSEL_unzip_arq(int b, const char* a, const char* d, uint32_t flags, YZIP_callback cb, void* u) {
  return forward(b, kUnzipArq, a, d, flags, cb, u);
}
int YZIPSEL_puro_zip_arq(int b, const char* in, const char* out) { return forward(b, kPuroZipArq, in, out); }
int YZIPSEL_puro_unzip_arq(int b, const char* in, const char* out) { return forward(b, kPuroUnzipArq, in, out); }
int YZIPSEL_mini_beta_unzipa_um_arquivo(int b, void* arg) { return forward(b, kMiniBetaUm, arg); }
int YZIPSEL_mini_beta_unzipa_com_subdirs(int b, void* arg) { return forward(b, kMiniBetaSubdirs, arg); }
int YZIPSEL_param_get(int b, int id, void* v, int n) { return forward(b, kParamGet, id, v, n); }
int YZIPSEL_param_set(int b, int id, void* v) { return forward(b, kParamSet, id, v); }

int YZIPx_configura(YZIP_holder* h, const char* d, const char* t, const char* f, uint32_t flags) {
  return YZIPSEL_configura(g_selection, h, d, t, f, flags);
}
int YZIPx_sessao_inicia(YZIP_holder* h) { return YZIPSEL_sessao_inicia(g_selection, h); }
void YZIPx_sessao_encerra(YZIP_holder* h) { YZIPSEL_sessao_encerra(g_selection, h); }
int YZIPx_sessao_insere_arq(YZIP_holder* h, const char* a, const char* n, const char* s) {
  return YZIPSEL_sessao_insere_arq(g_selection, h, a, n, s);
}
int YZIPx_fecha_zip(YZIP_holder* h) { return YZIPSEL_fecha_zip(g_selection, h); }
int YZIPx_unzip_arq(const char* a, const char* d, uint32_t flags, YZIP_callback cb, void* u) {
  return YZIPSEL_unzip_arq(g_selection, a, d, flags, cb, u);
}
int YZIPx_puro_zip_arq(const char* in, const char* out) { return YZIPSEL_puro_zip_arq(g_selection, in, out); }
int YZIPx_puro_unzip_arq(const char* in, const char* out) { return YZIPSEL_puro_unzip_arq(g_selection, in, out); }
int YZIPx_mini_beta_unzipa_um_arquivo(void* arg) { return YZIPSEL_mini_beta_unzipa_um_arquivo(g_selection, arg); }
int YZIPx_mini_beta_unzipa_com_subdirs(void* arg) { return YZIPSEL_mini_beta_unzipa_com_subdirs(g_selection, arg); }
int YZIPx_param_get(int id, void* v, int n) { return YZIPSEL_param_get(g_selection, id, v, n); }
int YZIPx_param_set(int id, void* v) { return YZIPSEL_param_set(g_selection, id, v); }

}  // extern "C"
