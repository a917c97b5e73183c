// The log lines every fiscal driver writes: one line under a bit of
// FPLOG_modo, and the command log of the wire.
#include <cstdarg>
#include <cstdio>

#include "rotinas.hpp"

namespace rotinas {

void loga(uint8_t bit, const char* formato, ...) {
  if (!log_ligado(bit)) return;
  char linha[512];
  va_list ap;
  va_start(ap, formato);
  std::vsnprintf(linha, sizeof linha, formato, ap);
  va_end(ap);
  FPLOG_print("%s", linha);
}

void loga_comando(int, const char* texto) {
  constexpr uint8_t kLinha = 1 | 2;
  if ((FPLOG_modo & kLinha) != kLinha) return;
  FPLOG_print("%s>", texto != nullptr ? texto : "");
}

}  // namespace rotinas
