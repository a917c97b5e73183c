// What the facade and its four back-ends share: the capture context, the
// back-end's table of operations, the makers' library binding and the log.
#ifndef YV_BIOMETRIC_INTERNO_HPP
#define YV_BIOMETRIC_INTERNO_HPP

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "biometric.h"
#include "dynbind.h"
#include "thread.h"

// The capture context. The worker writes the record, the result and the
// state; the state is the publication point: the worker stores it last with
// release and the POS thread reads it with acquire before the rest.
struct YBIOM_contexto {
  YTHREAD_ctrl* thread = nullptr;  // record of the last capture's worker (it frees it itself)
  std::atomic<int32_t> resultado{0};
  std::atomic<int32_t> estado{0};
  int sdk = 0;
  // 1 from the start of a capture until its worker has left the context:
  // nothing may free the context or start another worker before.
  std::atomic<int32_t> trabalhando{0};
  // 1 once the worker has stored its final state: what is left of it is
  // clean-up, worth waiting for.
  std::atomic<int32_t> publicou{0};
  // VERIDIS: cancel request and the worker-finished mark.
  std::atomic<int32_t> cancelar{0};
  std::atomic<int32_t> terminou{0};
  BIOMTMPL tmpl{};
  // NBIOBSP text captures.
  int32_t modo_texto = 0;
  void* texto = nullptr;
  uint64_t tam_texto = 0;
  int32_t largo = 0;
  // CIDBIO: template length reported by the reader.
  int32_t tam_leitor = 0;
};

namespace biom {

// How a back-end hands the template over (YBIOM_pega_template).
enum class Entrega {
  SEMPRE,       // copied whatever the capture gave (CIS)
  PRONTO_E_OK,  // only after state 2 with result 0 (VERIDIS)
  SE_OK,        // only with result 0 (NBIOBSP, CIDBIO)
};

// The operations of one maker's SDK behind the facade.
struct Backend {
  const char* titulo;
  int (*inicia)();
  int (*finaliza)();
  int erro_memoria;                       // answered when the context cannot be allocated
  int (*apos_criar)(YBIOM_contexto* ctx); // null: nothing; else its code answers YBIOM_cria
  void (*antes_destruir)(YBIOM_contexto* ctx);
  bool zera_estado;                       // the capture start sets state 0
  void (*trabalha)(YTHREAD_ctrl* t, YBIOM_contexto* ctx);
  int (*retorno)(int32_t guardado);       // the stored result as a facade code
  Entrega entrega;
  int (*cancela)(YBIOM_contexto* ctx);
  int (*compara)(BIOMTMPL* a, BIOMTMPL* b);
  int (*so_compara)(BIOMTMPL* a, BIOMTMPL* b);
  // Null, or run on the POS thread before a worker starts: a non-zero code
  // answers the capture start.
  int (*antes_disparar)();
};

extern const Backend kCis;
extern const Backend kVeridis;
extern const Backend kNbiobsp;
extern const Backend kCidbio;

// A line under the back-end's title.
void log(const char* titulo, const char* formato, ...) __attribute__((format(printf, 2, 3)));

// Marks that the worker has left ctx (its very last access) and wakes a
// YBIOM_destroi or cancel waiting for it.
void sai(YBIOM_contexto* ctx);
// Waits until no worker is in ctx.
void espera_sair(YBIOM_contexto* ctx);
// The worker's final state store (2 or 3), with release: the publication.
void publica(YBIOM_contexto* ctx, int estado);

// The worker shape of every back-end but VERIDIS: scheduler step, state 1,
// scheduler step, the capture, the record stored, state 2 (release).
// captura fills ctx->tmpl.dados and its length and answers the result in the
// back-end's form; salva_falhou logs a refusal of BIOMTMPL_salva. Kind 0
// stores no record (a text capture).
void trabalho_comum(YTHREAD_ctrl* t, YBIOM_contexto* ctx, int (*captura)(YBIOM_contexto* ctx, int* tamanho),
                    int kind, void (*salva_falhou)(int tamanho, int codigo));

// A maker's library in the binder: one library, `slots` function slots,
// each function registered by name and fetched under the tag on first use.
struct Vinculo {
  const char* tag;
  const char* arquivo;
  int slots;
  DYNBIND_ctrl* set = nullptr;

  // A set kept after a failed finish closes with the library.
  ~Vinculo() { destroi(); }

  // Creates the set and registers the library: 0, -1 when the set cannot
  // be made, else the registration's binder code (the set is then gone).
  int cria();
  void destroi();
  // The binder's code for the slot's function (0 found); without a set the
  // binder's own answer for a null set.
  int pega(int slot, const char* nome, void** f);
  template <typename F>
  int pega(int slot, const char* nome, F*& f) {
    void* p = nullptr;
    const int r = pega(slot, nome, &p);
    f = reinterpret_cast<F*>(p);
    return r;
  }
  // The same with the set made on the first lookup: 0, or 25900 plus the
  // failing binder step's code (25900 alone when the set cannot be made),
  // logged under titulo.
  int liga(const char* titulo, int slot, const char* nome, void** f);
  template <typename F>
  int liga(const char* titulo, int slot, const char* nome, F*& f) {
    void* p = nullptr;
    const int r = liga(titulo, slot, nome, &p);
    f = reinterpret_cast<F*>(p);
    return r;
  }
};

}  // namespace biom

#endif
