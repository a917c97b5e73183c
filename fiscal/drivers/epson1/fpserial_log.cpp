// The formatted log line of the serial drivers, written only when its bit is set.
#include "fpserial_log.hpp"

#include <cstdarg>
#include <cstdio>

namespace fpserial {

void loga(uint8_t bit, const char* formato, ...) {
  if (!log_ligado(bit)) return;
  char linha[512];
  va_list ap;
  va_start(ap, formato);
  std::vsnprintf(linha, sizeof linha, formato, ap);
  va_end(ap);
  FPLOG_print("%s", linha);
}

}  // namespace fpserial
