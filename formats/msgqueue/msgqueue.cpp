// The message-queue facade's forwarders: each call bound by name in the AMQP wrapper.
#include "dynbind.h"
#include "msgqueue.h"
#include "yv_exit.hpp"

struct YRABBIT_CTX;  // the AMQP wrapper's context, opaque here

namespace {

constexpr const char kTag[] = "YRABBIT";
constexpr const char kWrapper[] = "libyvamqp.so.u64";

// The wrapper's functions, in slot order, with the facade's codes for a
// symbol not registered, a function not obtained and a wrapper failure.
enum Slot { kCria, kDestroi, kConecta, kDesconecta, kEnvia, kCriaFila, kFree, kRecebe, kDesvincula, kStatus, kSlots };
struct SlotInfo {
  const char* simbolo;
  int err_registro;
  int err_funcao;
  int err_wrapper;
};
constexpr SlotInfo kSlotInfo[kSlots] = {
    {"YRABBIT_cria", YFILAMSG_ERR_CRIA_REG, YFILAMSG_ERR_CRIA_FUNC, YFILAMSG_ERR_CRIA},
    {"YRABBIT_destroi", YFILAMSG_ERR_DESTROI_REG, YFILAMSG_ERR_DESTROI_FUNC, 0},
    {"YRABBIT_conecta", YFILAMSG_ERR_CONECTA_REG, YFILAMSG_ERR_CONECTA_FUNC, YFILAMSG_ERR_CONECTA},
    {"YRABBIT_desconecta", YFILAMSG_ERR_DESCONECTA_REG, YFILAMSG_ERR_DESCONECTA_FUNC, YFILAMSG_ERR_DESCONECTA},
    {"YRABBIT_envia_msg", YFILAMSG_ERR_ENVIA_REG, YFILAMSG_ERR_ENVIA_FUNC, YFILAMSG_ERR_ENVIA},
    {"YRABBIT_cria_fila_msg", YFILAMSG_ERR_CRIA_FILA_REG, YFILAMSG_ERR_CRIA_FILA_FUNC, YFILAMSG_ERR_CRIA_FILA},
    {"YRABBIT_free", YFILAMSG_ERR_LIBERA_REG, YFILAMSG_ERR_LIBERA_FUNC, 0},
    {"YRABBIT_recebe_msg", YFILAMSG_ERR_RECEBE_REG, YFILAMSG_ERR_RECEBE_FUNC, YFILAMSG_ERR_RECEBE},
    {"YRABBIT_desvincula_fila", YFILAMSG_ERR_DESVINCULA_REG, YFILAMSG_ERR_DESVINCULA_FUNC,
     YFILAMSG_ERR_DESVINCULA},
    {"YRABBIT_ultimo_status", YFILAMSG_ERR_STATUS_REG, YFILAMSG_ERR_STATUS_FUNC, 0},
};

DYNBIND_ctrl* g_set = nullptr;
bool g_tentou = false;

void destroi_conjunto() {
  DYNBIND_destroi(g_set);
  g_set = nullptr;
}

// When the process ends or the facade is unloaded, whichever comes first.
void destroi_na_saida(void*) { destroi_conjunto(); }

int garante_conjunto() {
  if (g_tentou) return g_set != nullptr ? YFILAMSG_OK : YFILAMSG_ERR_INICIALIZACAO;
  g_tentou = true;
  g_set = DYNBIND_cria(1, kSlots);
  if (g_set == nullptr) return YFILAMSG_ERR_CONJUNTO;
  if (DYNBIND_registra_biblioteca(g_set, kTag, kWrapper) != DYNBIND_OK) {
    destroi_conjunto();
    return YFILAMSG_ERR_BIBLIOTECA;
  }
  static bool g_no_fim = false;
  if (!g_no_fim) {
    g_no_fim = true;
    yv::at_library_exit(destroi_na_saida);
  }
  return YFILAMSG_OK;
}

// The wrapper's function of the slot into *fn, or a facade code.
int vincula(Slot slot, void** fn) {
  if (int r = garante_conjunto(); r != YFILAMSG_OK) return r;
  const SlotInfo& s = kSlotInfo[slot];
  if (DYNBIND_registra_funcao(g_set, slot, s.simbolo) != DYNBIND_OK) return s.err_registro;
  if (DYNBIND_pega_funcao(g_set, slot, kTag, fn) != DYNBIND_OK || *fn == nullptr) return s.err_funcao;
  return YFILAMSG_OK;
}

// The wrapper's context type, as its functions declare it: a function called
// through a pointer of another type (void* for it) is undefined, and clang's
// sanitizer stops there.
YRABBIT_CTX* contexto(void* handle) { return static_cast<YRABBIT_CTX*>(handle); }
YRABBIT_CTX** contexto(void** handle) { return reinterpret_cast<YRABBIT_CTX**>(handle); }

// Calls the wrapper function of a slot that answers an int; the wrapper's
// result goes to *status and a non-zero one becomes the slot's third code.
template <typename... A>
int encaminha(Slot slot, int* status, A... args) {
  void* fn = nullptr;
  if (int r = vincula(slot, &fn); r != YFILAMSG_OK) return r;
  int r = reinterpret_cast<int (*)(A...)>(fn)(args...);
  if (status != nullptr) *status = r;
  return r == 0 ? YFILAMSG_OK : kSlotInfo[slot].err_wrapper;
}

// The same for the wrapper functions without a result.
template <typename... A>
int encaminha_void(Slot slot, A... args) {
  void* fn = nullptr;
  if (int r = vincula(slot, &fn); r != YFILAMSG_OK) return r;
  reinterpret_cast<void (*)(A...)>(fn)(args...);
  return YFILAMSG_OK;
}

}  // namespace

extern "C" {

int YFILAMSG_inicializa(void) { return garante_conjunto(); }

void YFILAMSG_termina(void) {
  destroi_conjunto();
  g_tentou = false;
}

int YFILAMSG_cria(int* status, void** handle) { return encaminha(kCria, status, contexto(handle)); }

int YFILAMSG_destroi(void** handle) { return encaminha_void(kDestroi, contexto(handle)); }

int YFILAMSG_x_conecta(int* status, int* ultimo, void* handle, int segundos, const char* host, int porta,
                       const char* usuario, const char* senha) {
  int r = encaminha(kConecta, status, contexto(handle), static_cast<long>(segundos), host, porta, usuario, senha);
  if (ultimo != nullptr) YFILAMSG_ultimo_status(ultimo, handle);
  return r;
}

int YFILAMSG_conecta(int* status, void* handle, int segundos, const char* host, int porta, const char* usuario,
                     const char* senha) {
  return YFILAMSG_x_conecta(status, nullptr, handle, segundos, host, porta, usuario, senha);
}

int YFILAMSG_desconecta(int* status, void* handle) { return encaminha(kDesconecta, status, contexto(handle)); }

int YFILAMSG_envia_msg(int* status, void* handle, const char* exchange, const char* chave, const char* msg) {
  return encaminha(kEnvia, status, contexto(handle), exchange, chave, msg);
}

int YFILAMSG_cria_fila_msg(int* status, void* handle, const char* exchange, const char* chave) {
  return encaminha(kCriaFila, status, contexto(handle), exchange, chave);
}

int YFILAMSG_desvincula_fila(int* status, void* handle, const char* exchange, const char* chave) {
  return encaminha(kDesvincula, status, contexto(handle), exchange, chave);
}

int YFILAMSG_recebe_msg(int* status, void* handle, int segundos, char** texto, int* tamanho) {
  int wrapper = 0;
  int r = encaminha(kRecebe, &wrapper, contexto(handle), static_cast<long>(segundos), texto, tamanho);
  if (r == YFILAMSG_ERR_RECEBE || r == YFILAMSG_OK) {
    if (status != nullptr) *status = wrapper;
    if (wrapper == YFILAMSG_WRAPPER_TEMPO) {
      if (tamanho != nullptr) *tamanho = 0;
      return YFILAMSG_OK;
    }
  }
  return r;
}

int YFILAMSG_libera(char** texto) { return encaminha_void(kFree, texto); }

int YFILAMSG_ultimo_status(int* status, void* handle) {
  void* fn = nullptr;
  if (int r = vincula(kStatus, &fn); r != YFILAMSG_OK) return r;
  int s = reinterpret_cast<int (*)(YRABBIT_CTX*)>(fn)(contexto(handle));
  if (status != nullptr) *status = s;
  return YFILAMSG_OK;
}

}  // extern "C"
