// Rounding rules of the fiscal amounts: half up and NBR 5891 half to even,
// with the "NBR_COM_ERRO.TXT" switch that some fiscal printers' rounding needs.
#include "arred.h"

#include <atomic>

#include "fixval_core.hpp"
#include "yv_boundary.hpp"
#include "yv_file.hpp"

namespace {

using namespace yv::fixval;

// Not yet looked up, absent or present: looked up once, so placing the file
// takes effect at the next process start.
enum NbrFile { kUnknown, kAbsent, kPresent };
std::atomic<int> g_nbr_file{kUnknown};

bool nbr_file_present() {
  int s = g_nbr_file.load(std::memory_order_relaxed);
  if (s == kUnknown) {
    bool present = yv::guard(false, [] { return yv::file_exists("NBR_COM_ERRO.TXT"); });
    s = present ? kPresent : kAbsent;
    g_nbr_file.store(s, std::memory_order_relaxed);
  }
  return s == kPresent;
}

bool odd(int64_t q) { return (q % 10) % 2 != 0; }

void div_nbr(FIXVAL* v, int m) {
  if (v == nullptr) return;
  int64_t x = widen(v->b);
  int64_t p = pow10(m);
  int64_t q = x / p;
  int64_t r = x % p;
  // The printers that round with the error look at two digits only.
  if (m >= 3 && nbr_file_present()) {
    int64_t tail = pow10(m - 2);
    r = r / tail * tail;
  }
  int64_t half = p / 2;
  if (r > half || (r == half && odd(q))) ++q;
  narrow(v->b, q);
  _VALOR_trunca(v);
}

enum class Mode { kTrunc, kHalfUp, kNbr };

void v4_round(FIXVAL4* v, int32_t k, int32_t e, Mode mode) {
  if (v == nullptr) return;
  int64_t kept = k < 4 ? k : 4;
  int64_t n = int64_t{e} + 4 - kept;  // digits to discard
  if (n <= 0) return;
  int64_t x = widen(v->b);
  // No 6-byte value has 17 digits: everything is discarded and nothing
  // rounds up.
  if (n >= 17) {
    narrow(v->b, 0);
    return;
  }
  int64_t q = 0;
  switch (mode) {
    case Mode::kTrunc:
      q = x / pow10(static_cast<int>(n));
      break;
    case Mode::kHalfUp: {
      int64_t q1 = x / pow10(static_cast<int>(n - 1));
      q = q1 / 10;
      if (q1 % 10 > 4) ++q;
      break;
    }
    case Mode::kNbr: {
      int64_t r = 0, rest = 0;
      if (n >= 2) {
        int64_t tail = pow10(static_cast<int>(n - 2));
        rest = x % tail;
        int64_t q1 = x / tail;
        q = q1 / 100;
        r = q1 % 100;
      } else {
        r = 10 * (x % 10);
        q = x / 10;
      }
      if (r >= 51 || (r == 50 && (nbr_file_present() || rest > 0 || odd(q)))) ++q;
      break;
    }
  }
  // Back to 4 decimals; a negative e makes a scale no value can reach and
  // wraps like any overflow.
  int64_t up = n - e;
  narrow(v->b, wmul(q, pow10(up > 64 ? 64 : static_cast<int>(up))));
}

}  // namespace

extern "C" {

void ARRED_div10_5sobe(FIXVAL* v) {
  if (v == nullptr) return;
  int64_t x = widen(v->b);
  int64_t q = x / 10;
  if (x % 10 > 4) ++q;
  narrow(v->b, q);
  _VALOR_trunca(v);
}

void ARRED_div10_nbr(FIXVAL* v) { div_nbr(v, 1); }
void ARRED_div100_nbr(FIXVAL* v) { div_nbr(v, 2); }
void ARRED_div1000_nbr(FIXVAL* v) { div_nbr(v, 3); }
void ARRED_div10000_nbr(FIXVAL* v) { div_nbr(v, 4); }
void ARRED_div100000_nbr(FIXVAL* v) { div_nbr(v, 5); }

void ARRED_v4_trunc(FIXVAL4* v, int32_t k, int32_t e) { v4_round(v, k, e, Mode::kTrunc); }
void ARRED_v4_5sobe(FIXVAL4* v, int32_t k, int32_t e) { v4_round(v, k, e, Mode::kHalfUp); }
void ARRED_v4_nbr(FIXVAL4* v, int32_t k, int32_t e) { v4_round(v, k, e, Mode::kNbr); }

}  // extern "C"
