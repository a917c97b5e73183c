// What the bridge's sources share: the module state, the log channel, the library-call trace and the continue loop.
#ifndef YV_SITEF_INTERNO_HPP
#define YV_SITEF_INTERNO_HPP

#include <cstdint>
#include <cstdio>

#include "logfront.h"
#include "sitef.h"

LOGFRONT_DECLARA(CLISTFLF)
LOGFRONT_DECLARA_TEXTOS(CLISTFLF)
LOGFRONT_DECLARA_OPCOES(CLISTFLF)

namespace sitef {

struct Estado {
  int modo = 2;
  char host[181] = "";
  char endereco2[181] = "";
  int porta = 0;
  char loja[9] = "";
  char terminal[9] = "";
  int ultimo = 0;
  int flags_config = 0;
  char versao[2] = {'0', '0'};
  int pin_porta = 1;
  int pin_veloc = 8;
  void (*escalador)() = nullptr;
  void (*exibidor)() = nullptr;
};

Estado& estado();

// The gate of every operation that reaches the library.
inline bool no_modo() { return estado().modo == 2; }

inline bool loga() { return (CLISTFLF_pega_opcoes() & YCLISTF_LOG_CHAMADAS) != 0; }
inline bool loga_detalhe() { return (CLISTFLF_pega_opcoes() & YCLISTF_LOG_DETALHE) != 0; }

// A null text as the empty one.
inline const char* tx(const char* s) { return s != nullptr ? s : ""; }

// The three texts of the fiscal data (empty for a null record).
struct Fiscal {
  const char* cupom;
  const char* data;
  const char* hora;
};

inline Fiscal fiscal_de(const YCLISTF_informacoes* f) {
  if (f == nullptr) return {"", "", ""};
  return {f->cupom, f->data, f->hora};
}

// One log line, written whatever the options.
void linha(const char* formato, ...) __attribute__((format(printf, 1, 2)));
// One log line with option bit 0.
void log(const char* formato, ...) __attribute__((format(printf, 1, 2)));
// The line with option bit 0, followed by the info's text in brackets.
void log_texto(const YCLISTF_info* info, const char* formato, ...) __attribute__((format(printf, 2, 3)));

// The trace dump around a library call (option bit 7): phase 0 before, 1 after.
void rastro(const char* funcao, int fase);

// A library call between its two trace dumps.
template <typename F>
auto chama(const char* funcao, F&& f) {
  rastro(funcao, 0);
  auto r = f();
  rastro(funcao, 1);
  return r;
}

// A library call with its "name()=result." line after it.
template <typename F>
long chama_logando(const char* funcao, F&& f) {
  const long r = chama(funcao, f);
  log("%s()=%ld.", funcao, r);
  return r;
}

// A library result through the continue loop: YCLISTF_CONTINUA starts the
// dialogue, any other result comes back as it is.
long dialogo(YCLISTF_info* info, long resultado);

// The PIN-pad data-collection keys for one call, wiped when it goes.
class Chaves {
 public:
  Chaves();
  ~Chaves();
  Chaves(const Chaves&) = delete;
  Chaves& operator=(const Chaves&) = delete;
  const char* coleta() const { return coleta_; }
  const char* acesso() const { return acesso_; }

 private:
  char coleta_[19] = "";
  char acesso_[281] = "";
};

}  // namespace sitef

#endif
