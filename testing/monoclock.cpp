// clock_gettime of a test program: the monotonic clocks run at a pace the test sets (monoclock.hpp).
#include "monoclock.hpp"

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdint>

namespace {

using Real = int (*)(clockid_t, struct timespec*);

std::atomic<int64_t> g_base{0};   // real nanoseconds when the pace last changed
std::atomic<int64_t> g_antes{0};  // clock value at that moment
std::atomic<int> g_fator{1};

Real real() {
  static Real r = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  return r;
}

bool monotonico(clockid_t id) {
  return id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW || id == CLOCK_MONOTONIC_COARSE;
}

int64_t ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

int64_t agora_real() {
  timespec t{};
  real()(CLOCK_MONOTONIC, &t);
  return ns(t);
}

int64_t acelerado(int64_t r) { return g_antes.load() + (r - g_base.load()) * g_fator.load(); }

}  // namespace

// Exported, so the libraries of the process bind to it and not to the C library.
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec* t) {
  int e = real()(id, t);
  if (e != 0 || !monotonico(id)) return e;
  int64_t v = acelerado(ns(*t));
  t->tv_sec = static_cast<time_t>(v / 1000000000);
  t->tv_nsec = static_cast<long>(v % 1000000000);
  return e;
}

namespace yvtest {

void acelera_monotonico(int fator) {
  int64_t r = agora_real();
  g_antes = acelerado(r);
  g_base = r;
  g_fator = fator < 1 ? 1 : fator;
}

}  // namespace yvtest
