// Digit strings: a digit count and the digits' value as a large decimal.
#include "bstr.h"

#include <cstddef>
#include <cstring>

#include "binq_internal.hpp"

namespace {

// r points to the record: the count byte, then the k bytes of the value.
int store(unsigned char* r, int k, std::size_t max_digits, const char* text) {
  if (text == nullptr) {
    std::memset(r, 0, static_cast<std::size_t>(k) + 1);
    return 0;
  }
  char digits[yv::binq::kTextMax];
  std::size_t n = 0;
  while (n < max_digits && text[n] >= '0' && text[n] <= '9') {
    digits[n] = text[n];
    ++n;
  }
  digits[n] = '\0';
  r[0] = static_cast<unsigned char>(n);
  yv::binq::atob(r + 1, k, digits);
  return n > 0 ? 1 : 0;
}

char* load(char* dst, const unsigned char* r, int k, std::size_t max_digits) {
  std::size_t count = r[0];
  if (count == 0 || count > max_digits) {
    dst[0] = '\0';
    return dst;
  }
  char t[yv::binq::kTextMax];
  std::size_t len = yv::binq::plain(t, r + 1, k);
  if (count > len) {
    std::memset(dst, '0', count - len);
    std::memcpy(dst + count - len, t, len + 1);
  } else {
    // A value with more digits than its count is cut to its first ones.
    std::memcpy(dst, t, count);
    dst[count] = '\0';
  }
  return dst;
}

}  // namespace

#define YV_BSTR(N, K)                                                                                \
  int BSTR##N##_atob(BSTR##N* r, const char* texto) {                                                \
    return store(reinterpret_cast<unsigned char*>(r), K, N, texto);                                  \
  }                                                                                                  \
  char* BSTR##N##_btoa(char* dst, const BSTR##N* r) {                                                \
    return load(dst, reinterpret_cast<const unsigned char*>(r), K, N);                               \
  }                                                                                                  \
  static_assert(sizeof(BSTR##N) == K + 1 && offsetof(BSTR##N, valor) == 1);

extern "C" {

YV_BSTR(21, 9)
YV_BSTR(23, 10)
YV_BSTR(26, 11)
YV_BSTR(28, 12)
YV_BSTR(31, 13)
YV_BSTR(33, 14)
YV_BSTR(35, 15)
YV_BSTR(38, 16)

}  // extern "C"
