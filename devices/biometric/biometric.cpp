// The fingerprint facade: the current SDK, the routing of every export to its
// back-end, the capture start and the template hand-over.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <new>

#include "biometric_interno.hpp"
#include "logfront.h"
#include "nbiobsp.hpp"

// Routes the exported fingerprint calls to the back-end of the SDK that YBIOM_inicia made current,
// kept in one process-wide variable. A capture runs on a detached worker: dispara marks the
// context busy and starts corpo, which runs the back-end's work and then leaves through sai. The
// caller meanwhile polls the context's atomic state, then reads the result and takes the template
// or text. YBIOM_inicia must come before YBIOM_cria, and contexts must be destroyed before
// YBIOM_finaliza, because YBIOM_destroi refuses to work without a current SDK. Text and
// search-index calls are served under NBIOBSP alone.
LOGFRONT_DECLARA(YBIOMLOG)

static_assert(sizeof(BIOMTMPL) == 1002);
// The length is a 16-bit field at an odd offset, so the record must stay packed: 1 byte of kind, 2
// of length and 999 of data make the 1002.
static_assert(offsetof(BIOMTMPL, tamanho) == 1);
static_assert(offsetof(BIOMTMPL, dados) == 3);

namespace biom {
namespace {

int g_sdk = YBIOM_SDK_NENHUM;
int g_inic_result = YBIOM_ERR_SEM_SDK;

// Workers leaving their context; process-wide so that the signal outlives
// the context it announces. Plain POSIX objects, never destroyed: a detached
// worker may still be signalling while the process exits.
pthread_mutex_t g_saida = PTHREAD_MUTEX_INITIALIZER;
// One condition serves all contexts, so a wake-up may announce another context's worker; a waiter
// has to look at its own flag again.
pthread_cond_t g_saiu = PTHREAD_COND_INITIALIZER;

// Holds a mutex for the length of a scope, early returns included. Copying is deleted because a
// copy would unlock the same mutex a second time.
struct Trava {
  pthread_mutex_t* m;
  explicit Trava(pthread_mutex_t* mutex) : m(mutex) { pthread_mutex_lock(m); }
  ~Trava() { pthread_mutex_unlock(m); }
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;
};

const Backend* backend(int kind) {
  switch (kind) {
    case YBIOM_SDK_CIS: return &kCis;
    case YBIOM_SDK_VERIDIS: return &kVeridis;
    case YBIOM_SDK_NBIOBSP: return &kNbiobsp;
    case YBIOM_SDK_CIDBIO: return &kCidbio;
    default: return nullptr;
  }
}

const Backend* atual() { return backend(g_sdk); }

// Runs on the worker thread. The context must not be touched after sai, since YBIOM_destroi may be
// waiting for exactly that signal and deletes the context next.
void corpo(YTHREAD_ctrl* t, void* usuario, int) {
  auto* ctx = static_cast<YBIOM_contexto*>(usuario);
  backend(ctx->sdk)->trabalha(t, ctx);
  sai(ctx);
}

// modo_texto and largo: the NBIOBSP text capture's fields.
int dispara(YBIOM_contexto* ctx, const Backend* b, int modo_texto = 0, int largo = 0) {
  // A busy context has two cases. With publicou still 0 the capture is running and a second one is
  // refused; with publicou 1 the result is already out and the worker is only leaving, so waiting
  // for it is enough.
  if (ctx->trabalhando.load(std::memory_order_acquire) != 0) {
    if (ctx->publicou.load(std::memory_order_acquire) == 0) {
      log(b->titulo, "Captura em andamento.");
      return YBIOM_ERR_THREAD;
    }
    espera_sair(ctx);
  }
  // Runs before any field of the context changes, so a refusal here leaves the previous capture's
  // state and result as they were.
  if (b->antes_disparar != nullptr)
    if (const int r = b->antes_disparar(); r != 0) return r;
  if (b->zera_estado) ctx->estado.store(YBIOM_ESTADO_OCIOSO, std::memory_order_relaxed);
  ctx->modo_texto = modo_texto;
  if (modo_texto != 0) ctx->largo = largo;
  YTHREAD_ctrl* t = YTHREAD_cria();
  if (t == nullptr) return YBIOM_ERR_THREAD_REGISTRO;
  ctx->thread = t;
  // The flags are set before the thread starts because the worker may finish before
  // YTHREAD_dispara returns. Setting trabalhando to 1 afterwards could overwrite the worker's 0,
  // and espera_sair would then wait forever.
  ctx->cancelar.store(0, std::memory_order_relaxed);
  ctx->publicou.store(0, std::memory_order_relaxed);
  ctx->trabalhando.store(1, std::memory_order_relaxed);
  if (YTHREAD_dispara(t, corpo, ctx, 0, YTHREAD_FLAG_DESTACADO) != YTHREAD_OK) {
    // No worker will call sai after a failed start, so the flag is taken back here; left at 1, it
    // would have later captures refused as still in progress.
    ctx->trabalhando.store(0, std::memory_order_relaxed);
    ctx->thread = nullptr;
    YTHREAD_destroi(t);
    return YBIOM_ERR_THREAD;
  }
  return YBIOM_OK;
}

}  // namespace

void log(const char* titulo, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YBIOMLOG_p_lista_print(titulo, formato, args);
  va_end(args);
}

// The flag changes under the mutex so that a waiter which has just read 1 cannot miss the
// broadcast before it falls asleep.
void sai(YBIOM_contexto* ctx) {
  Trava t(&g_saida);
  ctx->trabalhando.store(0, std::memory_order_release);
  pthread_cond_broadcast(&g_saiu);
}

void espera_sair(YBIOM_contexto* ctx) {
  Trava t(&g_saida);
  while (ctx->trabalhando.load(std::memory_order_acquire) != 0) pthread_cond_wait(&g_saiu, &g_saida);
}

// The release store of the state comes last: a thread that reads this state with acquire also sees
// publicou, the result and the template written before it. A caller that starts a new capture on
// seeing it therefore waits for the old worker instead of being refused.
void publica(YBIOM_contexto* ctx, int estado) {
  ctx->publicou.store(1, std::memory_order_relaxed);
  ctx->estado.store(estado, std::memory_order_release);
}

// The capture function reports its size through tamanho, and the bytes are taken from the
// context's own template area, so BIOMTMPL_salva in effect only completes the header. A kind of 0
// skips that step and publishes the capture's result alone.
void trabalho_comum(YTHREAD_ctrl* t, YBIOM_contexto* ctx, int (*captura)(YBIOM_contexto*, int*), int kind,
                    void (*salva_falhou)(int, int)) {
  YTHREAD_escalador(t);
  ctx->estado.store(YBIOM_ESTADO_LENDO, std::memory_order_relaxed);
  YTHREAD_escalador(t);
  int tamanho = 0;
  const int r = captura(ctx, &tamanho);
  ctx->resultado.store(r, std::memory_order_relaxed);
  if (kind != 0) {
    const int s = BIOMTMPL_salva(&ctx->tmpl, ctx->tmpl.dados, tamanho, kind);
    if (s != 0) {
      salva_falhou(tamanho, s);
      // A template the record cannot hold (past 999 bytes) is no template:
      // handed over, it would be the record's earlier one. Only a facade
      // result of 0 can be a success here; CIS always brings 669 bytes.
      if (r == 0) ctx->resultado.store(s, std::memory_order_relaxed);
    }
  }
  publica(ctx, YBIOM_ESTADO_PRONTO);
}

// Leaves set non-null only when the library was registered too, so after a failure liga tries
// again on its next call. Answers -1 when no set could be made.
int Vinculo::cria() {
  destroi();  // a start repeated without a finish
  set = DYNBIND_cria(1, slots);
  if (set == nullptr) return -1;
  const int r = DYNBIND_registra_biblioteca(set, tag, arquivo);
  if (r != 0) destroi();
  return r;
}

void Vinculo::destroi() {
  DYNBIND_destroi(set);
  set = nullptr;
}

// A capture worker and the POS thread (its cancel) may look up at once,
// and a set belongs to one thread at a time.
static pthread_mutex_t g_vinculos = PTHREAD_MUTEX_INITIALIZER;

// Takes g_vinculos itself, so the caller must not hold it: the mutex is not recursive. That is why
// liga closes its locked block before calling this.
int Vinculo::pega(int slot, const char* nome, void** f) {
  Trava t(&g_vinculos);
  *f = nullptr;
  const int r = DYNBIND_registra_funcao(set, slot, nome);
  if (r != 0) return r;
  return DYNBIND_pega_funcao(set, slot, tag, f);
}

int Vinculo::liga(const char* titulo, int slot, const char* nome, void** f) {
  *f = nullptr;
  int r = 0;
  {
    Trava t(&g_vinculos);
    if (set == nullptr) r = cria();
  }
  // A negative answer from cria becomes the bare YBIOM_ERR_BINDER, without a log line. Other
  // failures are added to the base, so a 3 comes out as YBIOM_ERR_BINDER + 3.
  if (r < 0) return YBIOM_ERR_BINDER;
  if (r == 0) r = pega(slot, nome, f);
  if (r == 0) return YBIOM_OK;
  log(titulo, "pega_funcao(,,%d,%s,%s,%d,%s)=%d.", slots, tag, arquivo, slot, nome, YBIOM_ERR_BINDER + r);
  return YBIOM_ERR_BINDER + r;
}

}  // namespace biom

using namespace biom;

extern "C" {

int BIOMTMPL_salva(BIOMTMPL* rec, const void* data, int length, int kind) {
  // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails like
  // 1000 does. All checks come before the first write, so a refused save leaves the record
  // unchanged. Length 0 is valid, even with null data, and empties the record.
  if (static_cast<unsigned>(length) > BIOMTMPL_MAXIMO) return YBIOM_ERR_TAMANHO;
  if (rec == nullptr || (data == nullptr && length > 0)) return YBIOM_ERR_ARGUMENTO;
  // The kind is the record's first byte: 257 would be stored as CIS (1).
  if (kind < 0 || kind > 0xFF) return YBIOM_ERR_ARGUMENTO;
  // The capture workers hand their own data area over.
  if (length > 0) std::memmove(rec->dados, data, static_cast<size_t>(length));
  rec->tamanho = static_cast<uint16_t>(length);
  rec->sdk = static_cast<uint8_t>(kind);
  return YBIOM_OK;
}

int YBIOM_inicia(int kind) {
  const Backend* b = backend(kind);
  if (b == nullptr) return g_inic_result = YBIOM_ERR_SEM_SDK;
  // The kind becomes current before its back-end starts and stays so if the start fails, so
  // YBIOM_finaliza still reaches that back-end.
  g_sdk = kind;
  return g_inic_result = b->inicia();
}

int YBIOM_finaliza(void) {
  const Backend* b = atual();
  g_sdk = YBIOM_SDK_NENHUM;
  g_inic_result = YBIOM_ERR_SEM_SDK;
  return b != nullptr ? b->finaliza() : YBIOM_ERR_SEM_SDK;
}

int YBIOM_pega_sdk(void) { return g_sdk; }

int YBIOM_tipo_valido(unsigned int kind) { return kind >= 1 && kind <= 4 ? 1 : 0; }

int YBIOM_pega_inic_result(void) { return g_inic_result; }

int YBIOM_aceita_formato_texto(void) { return g_sdk == YBIOM_SDK_NBIOBSP ? 1 : 0; }

int YBIOM_cria(YBIOM_contexto** ctx) {
  if (ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  const Backend* b = atual();
  if (b == nullptr) return YBIOM_ERR_SEM_SDK;
  auto* c = new (std::nothrow) YBIOM_contexto{};
  if (c == nullptr) return b->erro_memoria;
  // The context remembers the SDK it was created under; its worker and its destruction use that
  // back-end. The caller's pointer is set before apos_criar runs, so it is filled even when that
  // step answers an error.
  c->sdk = g_sdk;
  *ctx = c;
  return b->apos_criar != nullptr ? b->apos_criar(c) : YBIOM_OK;
}

int YBIOM_destroi(YBIOM_contexto** ctx) {
  if (ctx == nullptr || *ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (atual() == nullptr) return YBIOM_ERR_SEM_SDK;
  YBIOM_contexto* c = *ctx;
  const Backend* b = backend(c->sdk);
  if (b == nullptr) return YBIOM_ERR_SEM_SDK;
  if (c->trabalhando.load(std::memory_order_acquire) != 0) {
    // Only a capture that has not published is cancelled. In both cases the worker must be gone
    // before the delete, as it uses the context until sai.
    if (c->publicou.load(std::memory_order_acquire) == 0) b->cancela(c);
    espera_sair(c);
  }
  if (b->antes_destruir != nullptr) b->antes_destruir(c);
  std::free(c->texto);
  delete c;
  *ctx = nullptr;
  return YBIOM_OK;
}

int YBIOM_ler_digital(YBIOM_contexto* ctx) {
  if (ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  const Backend* b = atual();
  if (b == nullptr) return YBIOM_ERR_SEM_SDK;
  return dispara(ctx, b);
}

int YBIOM_ler_digital_texto(YBIOM_contexto* ctx, int wide) {
  if (ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return dispara(ctx, &kNbiobsp, 1, wide);
}

int YBIOM_le_e_retorna_texto_digital(int wide, void** text, size_t* length) {
  if (text == nullptr || length == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::captura_texto(wide, text, length);
}

int YBIOM_cancelar_leitura(YBIOM_contexto* ctx) {
  if (ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  const Backend* b = atual();
  if (b == nullptr) return YBIOM_ERR_SEM_SDK;
  return b->cancela(ctx);
}

int YBIOM_pega_estado(YBIOM_contexto* ctx) {
  if (ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (atual() == nullptr) return YBIOM_ERR_SEM_SDK;
  return ctx->estado.load(std::memory_order_acquire);
}

int YBIOM_pega_retorno(YBIOM_contexto* ctx) {
  if (ctx == nullptr) return YBIOM_ERR_ARGUMENTO;
  const Backend* b = atual();
  if (b == nullptr) return YBIOM_ERR_SEM_SDK;
  return b->retorno(ctx->resultado.load(std::memory_order_acquire));
}

int YBIOM_pega_template(YBIOM_contexto* ctx, BIOMTMPL* out) {
  if (ctx == nullptr || out == nullptr) return YBIOM_ERR_ARGUMENTO;
  const Backend* b = atual();
  if (b == nullptr) return YBIOM_ERR_SEM_SDK;
  // The state is read first, with acquire: seeing the ready state guarantees that the result read
  // next belongs to it.
  const int estado = ctx->estado.load(std::memory_order_acquire);
  const int resultado = ctx->resultado.load(std::memory_order_relaxed);
  const bool entrega = b->entrega == Entrega::SEMPRE ||
                       (b->entrega == Entrega::PRONTO_E_OK && estado == YBIOM_ESTADO_PRONTO && resultado == 0) ||
                       (b->entrega == Entrega::SE_OK && resultado == 0);
  if (entrega) std::memcpy(out, &ctx->tmpl, sizeof *out);
  // The state leaves ready even when nothing was handed over, so under PRONTO_E_OK a second fetch
  // of the same capture answers YBIOM_SEM_TEMPLATE.
  ctx->estado.store(YBIOM_ESTADO_LENDO, std::memory_order_relaxed);
  return entrega ? YBIOM_OK : YBIOM_SEM_TEMPLATE;
}

int YBIOM_pega_texto_template(YBIOM_contexto* ctx, void** text, size_t* length) {
  if (ctx == nullptr || text == nullptr || length == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  const int resultado = ctx->resultado.load(std::memory_order_acquire);
  ctx->estado.store(YBIOM_ESTADO_LENDO, std::memory_order_relaxed);
  if (resultado != 0) return YBIOM_SEM_TEMPLATE;
  // The caller owns the text from here on.
  *text = ctx->texto;
  *length = static_cast<size_t>(ctx->tam_texto);
  // Clearing the pointer keeps YBIOM_destroi from freeing a text the caller now owns. A second
  // fetch after the same successful capture answers OK with a null text and length 0.
  ctx->texto = nullptr;
  ctx->tam_texto = 0;
  return YBIOM_OK;
}

int YBIOM_compara(BIOMTMPL* a, BIOMTMPL* b) {
  // A null second template is passed on under NBIOBSP alone; YBIOM_so_compara demands both under
  // every SDK.
  if (a == nullptr || (b == nullptr && g_sdk != YBIOM_SDK_NBIOBSP)) return YBIOM_ERR_ARGUMENTO;
  const Backend* k = atual();
  if (k == nullptr) return YBIOM_ERR_SEM_SDK;
  return k->compara(a, b);
}

int YBIOM_so_compara(BIOMTMPL* a, BIOMTMPL* b) {
  if (a == nullptr || b == nullptr) return YBIOM_ERR_ARGUMENTO;
  const Backend* k = atual();
  if (k == nullptr) return YBIOM_ERR_SEM_SDK;
  return k->so_compara(a, b);
}

int YBIOM_captura_e_compara_texto(const void* text, int wide) {
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  if (text == nullptr) return YBIOM_ERR_ARGUMENTO;
  return nbio::captura_e_compara_texto(text, wide);
}

int YBIOM_texto_compara(const void* a, const void* b, int wide) {
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::texto_compara(a, b, wide);
}

int YBIOM_converte_texto_e_compara(const char* text) {
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  if (text == nullptr || text[0] == '\0') return YBIOM_ERR_ARGUMENTO;
  return nbio::converte_texto_e_compara(text);
}

// Releases a text taken with YBIOM_pega_texto_template. It works only while NBIOBSP is current, so
// texts are to be released before YBIOM_finaliza.
int YBIOM_libera_texto(void* text) {
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  if (text == nullptr) return YBIOM_ERR_ARGUMENTO;
  std::free(text);
  return YBIOM_OK;
}

int YBIOM_adiciona_template_ao_indice(BIOMTMPL* rec, int user_id) {
  if (rec == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::adiciona_template(rec, user_id);
}

int YBIOM_adiciona_texto_ao_indice(const void* text, int user_id, int wide) {
  if (text == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::adiciona_texto(text, user_id, wide);
}

int YBIOM_compara_template_com_indices(BIOMTMPL* rec) {
  if (rec == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::procura_template(rec);
}

int YBIOM_compara_texto_com_indices(const void* text, int wide) {
  if (text == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::procura_texto(text, wide);
}

int YBIOM_pega_indice_de_busca(uint32_t* count) {
  if (count == nullptr) return YBIOM_ERR_ARGUMENTO;
  if (g_sdk != YBIOM_SDK_NBIOBSP) return YBIOM_ERR_SEM_SDK;
  return nbio::conta_indice(count);
}

int YBIOM_limpa_indice_de_busca(void) {
  // Under another SDK, or none, this answers 0 rather than an error, unlike the other index calls.
  if (g_sdk != YBIOM_SDK_NBIOBSP) return 0;
  return nbio::limpa_indice();
}

}  // extern "C"
