// Lines and dumps of the fiscal-printer log under a bit of FPLOG_modo, as
// every serial driver writes them; nothing here knows a printer.
#ifndef YV_FPSERIAL_LOG_HPP
#define YV_FPSERIAL_LOG_HPP

#include <cstdint>

#include "fplog.h"

namespace fpserial {

inline bool log_ligado(uint8_t bit) { return (FPLOG_modo & bit) != 0; }

// One printf-style line when the bit is set (cut at the channel's 499 characters).
void loga(uint8_t bit, const char* formato, ...) __attribute__((format(printf, 2, 3)));

// A hex and character dump of n bytes under the title when the bit is set.
inline void despeja(uint8_t bit, const char* titulo, const void* dados, int n) {
  if (log_ligado(bit)) FPLOG_dump(titulo, dados, n);
}

}  // namespace fpserial

#endif
