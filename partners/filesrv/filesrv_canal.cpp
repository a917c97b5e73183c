// The "LGFILESRV" channel: the project's log front-end built in under an unexported family, behind one mutex.
#include <cstdarg>
#include <mutex>

#include "filesrv.h"
#include "logfront.h"

LOGFRONT_DECLARA(FSRVLGF)
LOGFRONT_DECLARA_TEXTOS(FSRVLGF)
LOGFRONT_DECLARA_CONTROLE(FSRVLGF)

namespace {

// The first line installs the channel, which must not race between two
// servers' workers; the mutex also keeps one line whole against another.
std::mutex& trava() {
  static std::mutex m;
  return m;
}

}  // namespace

extern "C" {

int FILESRV_log_instalou(void) {
  std::lock_guard<std::mutex> l(trava());
  if (FSRVLGF_instalado()) return 0;
  FSRVLGF_limpa_passado();
  return 1;
}

void FILESRV_log_vprint(const char* formato, va_list args) {
  std::lock_guard<std::mutex> l(trava());
  FSRVLGF_lista_print(nullptr, formato, args);
}

void FILESRV_log_p_vprint(const char* formato, va_list args) {
  std::lock_guard<std::mutex> l(trava());
  FSRVLGF_p_lista_print(nullptr, formato, args);
}

void FILESRV_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  FILESRV_log_p_vprint(formato, args);
  va_end(args);
}

void FILESRV_log_dump(const char* rotulo, const char* titulo, const void* dados, int tamanho) {
  std::lock_guard<std::mutex> l(trava());
  FSRVLGF_dump_bruto(rotulo, titulo, dados, tamanho);
}

void FILESRV_log_zipa(YZIP_holder* sessao) {
  std::lock_guard<std::mutex> l(trava());
  FSRVLGF_zipa(sessao);
}

}  // extern "C"
