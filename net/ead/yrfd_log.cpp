// The "LOGYRFD" channel: the project's log front-end built in under an unexported family, and the YRFD_log_* exports over it.
#include <cstdarg>

#include "logfront.h"
#include "yrfd.h"
#include "yrfd_interno.hpp"

LOGFRONT_DECLARA(YRFDLGF)
LOGFRONT_DECLARA_TEXTOS(YRFDLGF)
LOGFRONT_DECLARA_CONTROLE(YRFDLGF)

namespace yrfdlog {

const yvsign::Canal canal = {YRFD_log_p_vprint, YRFD_log_dump};

}  // namespace yrfdlog

extern "C" {

int YRFD_log_instalou(void) {
  if (YRFDLGF_instalado()) return 0;
  // Installing runs the retention clean-up anyway; asking for it again costs nothing.
  YRFDLGF_limpa_passado();
  return 1;
}

void YRFD_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YRFDLGF_p_lista_print(nullptr, formato, args);
  va_end(args);
}

void YRFD_log_p_vprint(const char* formato, va_list args) { YRFDLGF_p_lista_print(nullptr, formato, args); }

void YRFD_log_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho) {
  YRFDLGF_dump_bruto(titulo, subtitulo, dados, tamanho);
}

void YRFD_log_zipa(YZIP_holder* sessao) { YRFDLGF_zipa(sessao); }

}  // extern "C"
