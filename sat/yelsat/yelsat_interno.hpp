// Internals shared by the facade's sources: the process-wide object, log lines, waits, the wrapper's function slots, its reload, and the split of "|"-separated texts.
#ifndef YV_YELSAT_INTERNO_HPP
#define YV_YELSAT_INTERNO_HPP

#include <cstdint>
#include <limits>
#include <optional>

#include "yelsat.h"
#include "yv_number.hpp"

namespace yelsat {

inline constexpr const char* kArquivoConfig = "YELSAT.CFG";
inline constexpr const char* kArquivoSessao = "SAT_SESSAO.CFG";

// The wrapper's function slots, bound by these names.
enum Slot : int {
  kSlotInicializa,
  kSlotTermina,
  kSlotAtivarSAT,
  kSlotComunicarCertificadoICPBRASIL,
  kSlotEnviarDadosVenda,
  kSlotEnvDadosVendaEstendido,
  kSlotCancelarUltimaVenda,
  kSlotConsultarSAT,
  kSlotTesteFimAFim,
  kSlotConsultarStatusOperacional,
  kSlotConsultarNumeroSessao,
  kSlotConfigurarInterfaceDeRede,
  kSlotAssociarAssinatura,
  kSlotAtualizarSoftwareSAT,
  kSlotExtrairLogs,
  kSlotBloquearSAT,
  kSlotDesbloquearSAT,
  kSlotTrocarCodigoDeAtivacao,
  kSlotConsultarUltimaSessaoFiscal,
  kSlotLeInfo,
  kSlots
};

// The object of the plain exports; null outside YELSAT_inicializa..finaliza.
YELSAT_CONTEXTO*& objeto_global();

// One line under the tag "YELSAT".
void log(const char* formato, ...) __attribute__((format(printf, 1, 2)));
// A text dump under the tag "YELSAT" and a label.
void despeja(const char* rotulo, const char* dados, std::size_t n);

// Sleeps ms (the default when ms is 0 or less), logging its name before and after.
void espera(const char* nome, std::int64_t ms, std::int64_t padrao);

// The wrapper function of a slot: 0, or 25202 no wrapper loaded, 25203 slot
// not registered, 25204 library not opened or symbol missing.
int liga(YELSAT_CONTEXTO* c, Slot slot, void** funcao);
template <typename F>
int liga(YELSAT_CONTEXTO* c, Slot slot, F* funcao) {
  void* p = nullptr;
  const int r = liga(c, slot, &p);
  *funcao = reinterpret_cast<F>(p);
  return r;
}

// Unloads and loads the wrapper again unless that is forbidden; the outcome
// is only logged.
void recarrega(YELSAT_CONTEXTO* c);

// The line written for every answer of the wrapper.
void linha_resposta(const YELSAT_CONTEXTO* c, const char* nome, const char* resposta);

// Decimal text as a number of type T: leading blanks and a sign allowed,
// stops at the first non-digit, no number (or a null text) reads as 0.
// Nothing for a value past T, which a cast would wrap into another one.
template <class T>
std::optional<T> numero(const char* texto) {
  const auto v = yv::leading_signed(texto != nullptr ? texto : "", std::numeric_limits<T>::min(),
                                    static_cast<std::int64_t>(std::numeric_limits<T>::max()));
  return v ? std::optional<T>(static_cast<T>(*v)) : std::nullopt;
}

// A number the module or its wrapper answered, read whole: digits after an
// optional sign, blanks around them. Nothing for any other character, an
// empty or blank field and a value past T: "0600A" or "0600" is no code
// 06000, and reading its first digits would make it another one.
template <class T>
std::optional<T> numero_inteiro(const char* texto) {
  if (texto == nullptr) return std::nullopt;
  const auto v = yv::signed_value(texto, std::numeric_limits<T>::min(),
                                  static_cast<std::int64_t>(std::numeric_limits<T>::max()));
  return v ? std::optional<T>(static_cast<T>(*v)) : std::nullopt;
}

// Cuts texto in place at its "|" into at most max fields (the parser's rule,
// yelsatresp.h); answers the count.
int divide(char* texto, char** campos, int max);

}  // namespace yelsat

#endif
