// The bridge's log channel "LGCLISTF" over the shared front-end, the library-call trace and the clock shim the library exports.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "sitef_interno.hpp"

extern "C" __attribute__((visibility("default"))) const char YCLISTF_texto_id_versao[] = "YCLISTF 1.11.0";

namespace sitef {
namespace {

void vlinha(const char* formato, va_list args) { CLISTFLF_p_lista_print(nullptr, formato, args); }

}  // namespace

void linha(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  vlinha(formato, args);
  va_end(args);
}

void log(const char* formato, ...) {
  if (!loga()) return;
  va_list args;
  va_start(args, formato);
  vlinha(formato, args);
  va_end(args);
}

void log_texto(const YCLISTF_info* info, const char* formato, ...) {
  if (!loga()) return;
  char l[139];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(l, sizeof l, formato, args);
  va_end(args);
  const bool tem_texto = info != nullptr && info->texto.texto != nullptr && info->texto.capacidade > 0;
  CLISTFLF_buf_print(tem_texto ? info->texto.texto : "", 120, "%s", l);
}

void rastro(const char* funcao, int fase) {
  if ((CLISTFLF_pega_opcoes() & YCLISTF_LOG_RASTRO) == 0) return;
  // The phase value and, after it, the subtitle naming where it lies: the
  // dump of these 24 bytes shows both as the routine held them.
  struct {
    int32_t fase;
    char subtitulo[28];
  } r;
  std::memset(&r, 0, sizeof r);
  r.fase = fase;
  std::snprintf(r.subtitulo, sizeof r.subtitulo, " %d:x%lX", fase,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&r.fase)));
  CLISTFLF_dump_bruto(funcao, r.subtitulo, &r, 24);
}

}  // namespace sitef

extern "C" {

int YCLISTF_log_pega_opcoes(void) { return CLISTFLF_pega_opcoes(); }
void YCLISTF_log_muda_opcoes(int opcoes) { CLISTFLF_muda_opcoes(opcoes); }

void YCLISTF_log_print(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  sitef::vlinha(formato, args);
  va_end(args);
}

void YCLISTF_log_buf_print(const char* texto, int max, const char* formato, ...) {
  char l[139];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(l, sizeof l, formato != nullptr ? formato : "", args);
  va_end(args);
  CLISTFLF_buf_print(texto, max, "%s", l);
}

void YCLISTF_log_string(const char* prefixo, const char* rotulo, const char* texto, int max) {
  CLISTFLF_string(prefixo, rotulo, texto, max);
}

void YCLISTF_log_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho) {
  CLISTFLF_dump_bruto(titulo, subtitulo, dados, tamanho);
}

void YCLISTF_log_zipa(YZIP_holder* sessao) { CLISTFLF_zipa(sessao); }

// The library exports the clock reading that the SiTef client calls: it
// hands the call to the next definition in the process (the C library's),
// looked up on first use so that a call made before any constructor ran
// still works, and reads the kernel's clock itself when there is none.
__attribute__((visibility("default"))) int clock_gettime(clockid_t relogio, struct timespec* tempo) noexcept {
  using Fn = int (*)(clockid_t, struct timespec*);
  static std::atomic<Fn> proximo{nullptr};
  static std::atomic<bool> procurado{false};
  Fn f = proximo.load(std::memory_order_acquire);
  if (f == nullptr && !procurado.load(std::memory_order_acquire)) {
    void* p = dlsym(RTLD_NEXT, "clock_gettime");
    if (p == reinterpret_cast<void*>(&clock_gettime)) p = nullptr;
    f = reinterpret_cast<Fn>(p);
    proximo.store(f, std::memory_order_release);
    procurado.store(true, std::memory_order_release);
  }
  if (f != nullptr) return f(relogio, tempo);
  return static_cast<int>(::syscall(SYS_clock_gettime, relogio, tempo));
}

}  // extern "C"
