// 64-bit integers as decimal text.
#include "int64.h"

#include <cstdlib>

namespace {

// Writes the magnitude in any base from 2 to 36 (digits above 9 as lower-case
// letters): the powers of the base up to the magnitude, then each digit as
// the number of times its power can be taken away.
char* write_unsigned(uint64_t v, char* dst, unsigned base) {
  uint64_t power = 1;
  while (power <= v / base) power *= base;  // the next power would pass v (or 2^64)
  char* p = dst;
  for (; power > 0; power /= base) {
    unsigned digit = 0;
    while (v >= power) {
      v -= power;
      ++digit;
    }
    *p++ = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
  }
  *p = '\0';
  return dst;
}

}  // namespace

extern "C" {

char* y64toa(int64_t valor, char* dst) {
  if (dst == nullptr) return dst;
  if (valor >= 0) return write_unsigned(static_cast<uint64_t>(valor), dst, 10);
  dst[0] = '-';
  // The magnitude in unsigned arithmetic: -INT64_MIN does not fit an int64.
  write_unsigned(uint64_t{0} - static_cast<uint64_t>(valor), dst + 1, 10);
  return dst;
}

int64_t atoy64(const char* texto) { return texto != nullptr ? std::atoll(texto) : 0; }

}  // extern "C"
