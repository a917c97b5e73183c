// The "LGYURL" channel: the project's log front-end built into the library, and the YURL_log_* exports that adapt it (they take no title).
#include <cstdarg>

#include "httpcli.h"
#include "httpcli_interno.hpp"
#include "logfront.h"

// Built from base/logfront/logfront.cpp with this family, unexported.
LOGFRONT_DECLARA(YURLLGF)

namespace yvurl {

void loga(const YURL_CTX* h, long bit, const char* formato, ...) {
  if (!log_em(h, bit)) return;
  va_list args;
  va_start(args, formato);
  YURLLGF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

}  // namespace yvurl

extern "C" {

void YURL_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YURLLGF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void YURL_log_p_lista_print(const char* formato, va_list args) { YURLLGF_p_lista_print(nullptr, formato, args); }

void YURL_log_lista_print(const char* formato, va_list args) { YURLLGF_lista_print(nullptr, formato, args); }

void YURL_log_dump(const char* titulo, const void* dados, int tamanho) {
  YURLLGF_dump(nullptr, titulo, dados, tamanho);
}

void YURL_log_txt_dump(const char* titulo, const void* dados, int tamanho) {
  YURLLGF_txt_dump(nullptr, titulo, dados, tamanho);
}

void YURL_log_zipa(YZIP_holder* sessao) { YURLLGF_zipa(sessao); }

}  // extern "C"
