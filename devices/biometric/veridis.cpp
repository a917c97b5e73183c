// The VERIDIS back-end over "libVrBio.so": the SDK lives with each context,
// and the worker loops over one-second capture attempts so that a cancel
// request can stop it between two of them.
#include "biometric_interno.hpp"

namespace biom {
namespace {

// Runs captures on a biometric reader through vendor functions bound by slot, keeping the latest
// result in the context's resultado until it is mapped for the caller. inicia makes the binder and
// apos_criar starts the SDK; trabalha then lists the readers, makes an image and passes both to
// captura, which publishes the final state. terminou is set only after image and list have been
// given back, and cancela depends on that order. kVeridis hands these functions over as one table.
constexpr const char* kTitulo = "VERIDIS";
constexpr int kSemLeitor = -7;
constexpr int kNadaNoPrazo = -5;
constexpr int kJaFeito = -3;  // VStartSDK, VStartReader: already started

Vinculo g_vr{"VERIDIS_SDK", "libVrBio.so", 17};

// Vendor errors are negative, so the negated code is the index: -7 reads entry 7, 25941. The table
// covers 0 to -28; -29 or a positive code gives 25921.
int mapeia(int v) {
  static const int tabela[] = {0,     25923, 25902, 25938, 25948, 25955, 25940, 25941, 25951, 25926,
                               25947, 25954, 25950, 25930, 25946, 25945, 25944, 25913, 25929, 25934,
                               25935, 25933, 25932, 25936, 25910, 25942, 25920, 25915, 25919};
  return v <= 0 && -v < static_cast<int>(sizeof tabela / sizeof tabela[0]) ? tabela[-v] : 25921;
}

// One vendor call; a function that cannot be bound answers the binder's
// code, always positive, which the table reads as 25921.
template <typename F, typename... A>
int chama(int slot, const char* nome, A... args) {
  F* f = nullptr;
  const int r = g_vr.pega(slot, nome, f);
  if (r != 0) {
    log(kTitulo, "%s():DYNBIND=%d", nome, r);
    return r;
  }
  return f(args...);
}

int inicia() {
  const int r = g_vr.cria();
  if (r < 0) return YBIOM_ERR_CRIA_BINDER;
  return r > 0 ? YBIOM_ERR_BIBLIOTECA : YBIOM_OK;
}

int finaliza() {
  g_vr.destroi();
  return YBIOM_OK;
}

int apos_criar(YBIOM_contexto* ctx) {
  // An SDK that is already running answers -3, which counts as success here, although resultado
  // keeps the raw -3.
  const int r = chama<int(void*)>(0, "VStartSDK", static_cast<void*>(nullptr));
  ctx->resultado.store(r, std::memory_order_relaxed);
  return r == 0 || r == kJaFeito ? YBIOM_OK : mapeia(r);
}

void antes_destruir(YBIOM_contexto* ctx) {
  const int r = chama<int()>(1, "VStopSDK");
  ctx->resultado.store(r, std::memory_order_relaxed);
  if (r != 0) log(kTitulo, "Error VStopSDK=%d", r);
}

// The capture loop over an initialised image; stores the result and the
// final state.
void captura(YTHREAD_ctrl* t, YBIOM_contexto* ctx, const char* leitor, void** imagem) {
  // Each turn starts the reader, tries one capture and stops the reader again; only a timeout
  // leads to another turn. Cancelling is tested at the top alone, so a request that arrives during
  // a capture waits for that attempt to end.
  for (;;) {
    YTHREAD_escalador(t);
    if (ctx->cancelar.load(std::memory_order_acquire) != 0) {
      // Returns instead of breaking, since the code after the loop would publish PRONTO over the
      // cancelled state.
      publica(ctx, YBIOM_ESTADO_CANCELADO);
      return;
    }
    int r = chama<int(const char*)>(6, "VStartReader", leitor);
    ctx->resultado.store(r, std::memory_order_relaxed);
    if (r != 0 && r != kJaFeito) {
      log(kTitulo, "Error VStartReader=%d", r);
      break;
    }
    r = chama<int(const char*, int, void**)>(7, "VSyncCapture", leitor, 1000, imagem);
    ctx->resultado.store(r, std::memory_order_relaxed);
    // A timeout (-5) is no failure: it passes this test, the reader is stopped, and the loop goes
    // back to look at the cancel flag.
    if (r != 0 && r != kNadaNoPrazo) {
      log(kTitulo, "Error VSyncCapture=%d", r);
      break;
    }
    if (const int p = chama<int(const char*)>(8, "VStopReader", leitor); p != 0) log(kTitulo, "Error VStopReader=%d", p);
    if (r == kNadaNoPrazo) continue;
    unsigned char* tmpl = nullptr;
    int tamanho = 0;
    r = chama<int(void*, unsigned char**, int*, int)>(9, "VExtract", *imagem, &tmpl, &tamanho, 2);
    ctx->resultado.store(r, std::memory_order_relaxed);
    if (r != 0) {
      log(kTitulo, "Error VExtract=%d", r);
      break;
    }
    // The result of the save replaces VExtract's 0, so a failed save is what the caller learns.
    // The template is freed in both cases, and that call's own answer is dropped so as not to hide
    // the save's.
    r = BIOMTMPL_salva(&ctx->tmpl, tmpl, tamanho, YBIOM_SDK_VERIDIS);
    ctx->resultado.store(r, std::memory_order_relaxed);
    if (r != 0) log(kTitulo, "BIOMTMPL_salva(tam=%d)=%d", tamanho, r);
    chama<int(unsigned char**)>(10, "VTemplateFree", &tmpl);
    break;
  }
  // Every break ends here, good or bad: PRONTO means the work is over, and resultado tells how it
  // went.
  publica(ctx, YBIOM_ESTADO_PRONTO);
}

void trabalha(YTHREAD_ctrl* t, YBIOM_contexto* ctx) {
  YTHREAD_escalador(t);
  log(kTitulo, "IniThread");
  ctx->estado.store(YBIOM_ESTADO_LENDO, std::memory_order_relaxed);
  ctx->terminou.store(0, std::memory_order_relaxed);
  char** lista = nullptr;
  int n = 0;
  int r = chama<int(char***, int*)>(2, "VListDevices", &lista, &n);
  ctx->resultado.store(r, std::memory_order_relaxed);
  if (r != 0) {
    log(kTitulo, "Error VListDevices=%d", r);
    publica(ctx, YBIOM_ESTADO_PRONTO);
  } else {
    if (n < 1) {
      // An empty list is not an error to the vendor, so this code supplies -7 itself, which maps
      // to 25941. The list is still freed below.
      ctx->resultado.store(kSemLeitor, std::memory_order_relaxed);
      publica(ctx, YBIOM_ESTADO_PRONTO);
    } else {
      void* imagem = nullptr;
      r = chama<int(void**)>(4, "VInitializeBiometricImage", &imagem);
      ctx->resultado.store(r, std::memory_order_relaxed);
      if (r != 0) {
        log(kTitulo, "Error VInitializeBiometricImage=%d", r);
        publica(ctx, YBIOM_ESTADO_PRONTO);
      } else {
        captura(t, ctx, lista[0], &imagem);
        if (const int d = chama<int(void**)>(5, "VDestroyBiometricImage", &imagem); d != 0)
          log(kTitulo, "Error VDestroyBiometricImage=%d", d);
      }
    }
    if (const int l = chama<int(char***)>(3, "VStringListFree", &lista); l != 0 && l != -4)
      log(kTitulo, "Error VStringListFree=%d", l);
  }
  // This is the worker's last use of ctx. Nothing that touches the context may be placed after it,
  // because a waiting cancela may go on from here.
  ctx->terminou.store(1, std::memory_order_release);
  log(kTitulo, "FimThread");
}

// Waits for the worker to have left, not only for its final state: the
// state comes before the image and the device list are released. Without a
// worker the stored result answers at once.
int cancela(YBIOM_contexto* ctx) {
  // The flag must be set before the wait, or a capture with no finger would go on looping. If the
  // worker finished before seeing it, the state is not CANCELADO and the capture's own mapped
  // result is returned.
  ctx->cancelar.store(1, std::memory_order_release);
  espera_sair(ctx);
  if (ctx->estado.load(std::memory_order_acquire) == YBIOM_ESTADO_CANCELADO) return YBIOM_CANCELADO;
  return mapeia(ctx->resultado.load(std::memory_order_relaxed));
}

int compara(BIOMTMPL* a, BIOMTMPL* b) {
  const int r = chama<int(const void*, int, const void*, int)>(11, "VVerify", static_cast<const void*>(a->dados),
                                                               static_cast<int>(a->tamanho),
                                                               static_cast<const void*>(b->dados),
                                                               static_cast<int>(b->tamanho));
  if (r < 0) return mapeia(r);
  // The limit itself counts as a match: 23 is IGUAIS, 22 is DIFERENTES.
  return r >= 23 ? YBIOM_IGUAIS : YBIOM_DIFERENTES;
}

}  // namespace

const Backend kVeridis = {kTitulo, inicia, finaliza, YBIOM_ERR_THREAD_REGISTRO, apos_criar, antes_destruir, false,
                          trabalha, mapeia, Entrega::PRONTO_E_OK, cancela, compara, compara, nullptr};

}  // namespace biom
