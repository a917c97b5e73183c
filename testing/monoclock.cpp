// clock_gettime of a test program: the monotonic clocks run at a pace the test sets (monoclock.hpp).
#include "monoclock.hpp"

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace {

using Real = int (*)(clockid_t, struct timespec*);

// The pace is three values read together: a reader that saw a change begin
// or end while it read them reads again (a sequence count, odd while a
// change is being written), so a clock read beside a change of pace never
// mixes the old values with the new and never goes back.
std::atomic<uint64_t> g_seq{0};
std::atomic<int64_t> g_base{0};   // real nanoseconds when the pace last changed
std::atomic<int64_t> g_antes{0};  // clock value at that moment
std::atomic<int> g_fator{1};
std::mutex g_muda;                // one change at a time

Real real() {
  static Real r = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  return r;
}

bool monotonico(clockid_t id) {
  return id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW || id == CLOCK_MONOTONIC_COARSE;
}

int64_t ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The clock of `id` now, read inside the sequence so that its real reading
// is never older than the change it is measured from.
int le(clockid_t id, int64_t* v) {
  for (;;) {
    const uint64_t s = g_seq.load(std::memory_order_acquire);
    if (s & 1) continue;
    timespec t{};
    const int e = real()(id, &t);
    if (e != 0) return e;
    const int64_t antes = g_antes.load(std::memory_order_relaxed);
    const int64_t base = g_base.load(std::memory_order_relaxed);
    const int fator = g_fator.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (g_seq.load(std::memory_order_relaxed) != s) continue;
    *v = antes + (ns(t) - base) * fator;
    return 0;
  }
}

}  // namespace

// Exported, so the libraries of the process bind to it and not to the C library.
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec* t) {
  if (!monotonico(id)) return real()(id, t);
  int64_t v = 0;
  const int e = le(id, &v);
  if (e != 0) return e;
  t->tv_sec = static_cast<time_t>(v / 1000000000);
  t->tv_nsec = static_cast<long>(v % 1000000000);
  return 0;
}

namespace yvtest {

void acelera_monotonico(int fator) {
  std::lock_guard<std::mutex> trava(g_muda);
  // One real reading both ends the old pace and starts the new, so the
  // clock runs on from exactly where it was.
  timespec t{};
  real()(CLOCK_MONOTONIC, &t);
  const int64_t r = ns(t);
  const int64_t agora = g_antes.load() + (r - g_base.load()) * g_fator.load();
  g_seq.fetch_add(1, std::memory_order_acq_rel);
  std::atomic_thread_fence(std::memory_order_release);
  g_antes.store(agora, std::memory_order_relaxed);
  g_base.store(r, std::memory_order_relaxed);
  g_fator.store(fator < 1 ? 1 : fator, std::memory_order_relaxed);
  g_seq.fetch_add(1, std::memory_order_release);
}

AceleraQuando::AceleraQuando(int fator, std::function<bool()> pronto)
    : vigia_([this, fator, pronto = std::move(pronto)] {
        while (!fim_.load()) {
          if (pronto()) {
            acelera_monotonico(fator);
            acelerou_ = true;
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }) {}

AceleraQuando::~AceleraQuando() {
  fim_ = true;
  vigia_.join();
  acelera_monotonico(1);
}

}  // namespace yvtest
