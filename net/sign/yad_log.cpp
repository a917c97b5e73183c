// The "LOGYAD" channel: the project's log front-end built in under an unexported family, and the YAD_log_* exports over it.
#include <cstdarg>

#include "logfront.h"
#include "yad.h"
#include "yad_interno.hpp"

LOGFRONT_DECLARA(YADLGF)
LOGFRONT_DECLARA_TEXTOS(YADLGF)
LOGFRONT_DECLARA_CONTROLE(YADLGF)

namespace yadlog {

const yvsign::Canal canal = {YAD_log_p_vprint, YAD_log_dump};

}  // namespace yadlog

extern "C" {

int YAD_log_instalou(void) {
  if (YADLGF_instalado()) return 0;
  // Installing runs the retention clean-up anyway; asking for it again costs nothing.
  YADLGF_limpa_passado();
  return 1;
}

void YAD_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YADLGF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void YAD_log_p_vprint(const char* formato, va_list args) { YADLGF_p_lista_print(nullptr, formato, args); }

void YAD_log_vprint(const char* formato, va_list args) { YADLGF_lista_print(nullptr, formato, args); }

void YAD_log_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho) {
  YADLGF_dump_bruto(titulo, subtitulo, dados, tamanho);
}

}  // extern "C"
