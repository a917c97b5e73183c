// The 6-byte fixed-point arithmetic shared, as inline code, by the money value
// and the four-decimal value libraries: the two differ only in their scale.
#ifndef YV_FIXVAL_CORE_HPP
#define YV_FIXVAL_CORE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yv::fixval {

constexpr int64_t kLow47 = (int64_t{1} << 47) - 1;
constexpr int64_t kMax = kLow47;

// Two's-complement wrapping, so that overflow is the defined loss of high bits
// the value types promise instead of undefined behaviour.
inline int64_t wadd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t wsub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t wmul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Truncating division that never traps (INT64_MIN / -1 wraps); 0 for b = 0.
inline int64_t wdiv(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (b == -1) return wsub(0, a);
  return a / b;
}
inline int64_t wrem(int64_t a, int64_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// The narrowing rule: the low 47 bits, with the sign of the 64-bit result.
inline int64_t wrap48(int64_t v) {
  int64_t low = v & kLow47;
  return v < 0 ? static_cast<int64_t>(static_cast<uint64_t>(low) | ~static_cast<uint64_t>(kLow47)) : low;
}

inline int64_t widen(const unsigned char b[6]) {
  uint64_t u = 0;
  for (int i = 5; i >= 0; --i) u = (u << 8) | b[i];
  if (u & (uint64_t{1} << 47)) u |= ~((uint64_t{1} << 48) - 1);
  return static_cast<int64_t>(u);
}

inline void narrow(unsigned char b[6], int64_t v) {
  uint64_t u = static_cast<uint64_t>(wrap48(v));
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
}

// 10^n wrapping past 10^18; n below 0 counts as 0.
inline int64_t pow10(int n) {
  int64_t p = 1;
  for (int i = 0; i < n && i < 64; ++i) p = wmul(p, 10);
  return p;
}

inline int sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Truncation (or rounding half away from zero) to d fewer decimals, the
// discarded digits becoming zeros.
inline int64_t cut_decimals(int64_t v, int d, bool round) {
  int64_t p = pow10(d);
  int64_t q = v / p;
  int64_t r = v % p;
  if (round && 2 * (r < 0 ? -r : r) >= p) q += v < 0 ? -1 : 1;
  return wrap48(wmul(q, p));
}

inline bool is_blank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Plain decimal text of a value with `scale` implied decimals, written with n
// decimals (surplus truncated, missing ones as zeros). At most 1 + 15 digits
// + 13 zeros + "." + NUL with n <= scale + 13 and scale <= 15.
inline void to_text(int64_t v, int scale, char* out, int n) {
  if (scale < 0) scale = 0;
  if (scale > 15) scale = 15;
  if (n < 0) n = 0;
  if (n > scale + 13) n = scale + 13;
  char digits[40];
  int len = 0;
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    digits[len++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  while (len < scale + 1) digits[len++] = '0';
  // digits[] is least significant first; the `drop` surplus decimals go and
  // the missing ones come as zeros after the stored digits.
  int drop = scale > n ? scale - n : 0;
  int zeros = n > scale ? n - scale : 0;
  char seq[64];
  int total = 0;
  for (int i = len - 1; i >= drop; --i) seq[total++] = digits[i];
  for (int i = 0; i < zeros; ++i) seq[total++] = '0';
  char* p = out;
  if (v < 0) *p++ = '-';
  for (int i = 0; i < total; ++i) {
    if (i == total - n) *p++ = '.';
    *p++ = seq[i];
  }
  if (n == 0) *p++ = '.';
  *p = '\0';
}

// Reads blanks, an optional sign, digits with at most one "." and at most
// `scale` decimals; each digit enters as value * 10 + digit under the
// narrowing rule. Missing decimals count as zeros.
inline int64_t from_text(const char* s, int scale) {
  while (is_blank(static_cast<unsigned char>(*s))) ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  int64_t v = 0;
  bool point = false;
  int decimals = 0;
  for (;; ++s) {
    if (*s == '.' && !point) {
      point = true;
      continue;
    }
    if (*s < '0' || *s > '9') break;
    if (point && decimals >= scale) break;
    v = wrap48(wadd(wrap48(wmul(v, 10)), *s - '0'));
    if (point) ++decimals;
  }
  for (; decimals < scale; ++decimals) v = wrap48(wmul(v, 10));
  return neg ? wrap48(wsub(0, v)) : v;
}

// The raw integer in exactly `width` characters, a "-" counting as one.
inline void to_raw_text(int64_t v, char* out, int width) {
  if (width <= 0) {
    *out = '\0';
    return;
  }
  char* p = out;
  if (v < 0) {
    *p++ = '-';
    --width;
  }
  uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  p[width] = '\0';
}

inline int64_t from_raw_text(const char* s) {
  while (is_blank(static_cast<unsigned char>(*s))) ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = wrap48(wadd(wrap48(wmul(v, 10)), *s - '0'));
  return neg ? wrap48(wsub(0, v)) : v;
}

}  // namespace yv::fixval

#endif
