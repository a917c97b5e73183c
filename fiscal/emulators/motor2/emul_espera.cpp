// The adapters' wait: scheduler turns between sleeps of at most 10 ms, until the monotonic clock has moved on by the time asked.
#include "emul_espera.hpp"

#include <time.h>

namespace emul {

void (*passo_espera)() = nullptr;

namespace {

constexpr int64_t kPassoMs = 10;

int64_t agora_ms() {
  struct timespec t = {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void espera_ms(int64_t ms) {
  if (ms <= 0) return;
  const int64_t fim = agora_ms() + ms;
  for (;;) {
    if (passo_espera != nullptr) passo_espera();
    const int64_t falta = fim - agora_ms();
    if (falta <= 0) return;
    const int64_t passo = falta < kPassoMs ? falta : kPassoMs;
    struct timespec t = {static_cast<time_t>(passo / 1000), static_cast<long>(passo % 1000) * 1000000};
    nanosleep(&t, nullptr);
  }
}

}  // namespace emul
