// Binary blocks as tagged decimal text: up to five 64-bit words.
#include "binwords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "bin.h"
#include "yv_number.hpp"

namespace {

constexpr int kWords = 5;
constexpr int kBlock = kWords * 8;
// 2^64 - 1 has 20 digits, so a longer run is refused before it is converted, even when it is only
// leading zeros.
constexpr std::size_t kMaxDigits = 20;
constexpr const char* kDefaultPrefix = "!_";

// One alphabet serves for both word counts and word positions. Being letters, the tags also end
// the run of digits before them.
char tag(int n) { return static_cast<char>('p' + n); }

}  // namespace

extern "C" {

char* BINWORDS_codifica(char* dst, const void* bloco, int len, const char* prefixo) {
  if (dst == nullptr) return dst;
  dst[0] = '\0';
  if (len < 1 || len > kBlock || bloco == nullptr) return dst;
  // Zero filling lets a len that is not a multiple of 8 be read as whole words.
  unsigned char block[kBlock] = {};
  std::memcpy(block, bloco, static_cast<std::size_t>(len));
  // count ends one past the last non-zero word, so zero words in between are still written: words
  // 0 and 7 give "!_rp0q7r".
  int count = 0;
  for (int i = 0; i < kWords; ++i)
    for (int b = 0; b < 8; ++b)
      if (block[i * 8 + b] != 0) count = i + 1;
  const char* prefix = prefixo != nullptr ? prefixo : kDefaultPrefix;
  std::size_t at = std::strlen(prefix);
  std::memcpy(dst, prefix, at);
  dst[at++] = tag(count);
  for (int i = 0; i < count; ++i) {
    dst[at++] = tag(i);
    BIN8 w;
    std::memcpy(w.b, block + i * 8, 8);
    _8toa(dst + at, &w);
    at += std::strlen(dst + at);
  }
  dst[at++] = tag(count);
  dst[at] = '\0';
  return dst;
}

int BINWORDS_extraiu(void* dst, int len, const char* texto, const char* prefixo) {
  if (dst == nullptr || len < 1 || len > kBlock || texto == nullptr) return 0;
  const char* prefix = prefixo != nullptr ? prefixo : kDefaultPrefix;
  std::size_t plen = std::strlen(prefix);
  if (std::strncmp(texto, prefix, plen) != 0) return 0;
  const char* p = texto + plen;
  // This also refuses a text that ends after the prefix, as its terminator sorts below "p".
  if (*p < tag(0) || *p > tag(kWords)) return 0;
  const int count = *p++ - tag(0);
  unsigned char block[kBlock] = {};
  for (int i = 0; i < count; ++i) {
    if (*p++ != tag(i) || *p == '\0') return 0;
    std::size_t n = 0;
    while (p[n] >= '0' && p[n] <= '9') {
      if (++n > kMaxDigits) return 0;
    }
    // No digits read as 0; a value past 2^64 - 1 is refused, not wrapped.
    const auto w = n == 0 ? std::optional<uint64_t>(0) : yv::decimal_value({p, n});
    if (!w) return 0;
    p += n;
    // Shifting fixes the byte order as little-endian whatever the host's.
    for (int b = 0; b < 8; ++b) block[i * 8 + b] = static_cast<unsigned char>(*w >> (8 * b));
  }
  if (*p != tag(count)) return 0;
  // The text of a longer block does not fit: its bytes past len are refused,
  // not dropped.
  for (int b = len; b < kBlock; ++b)
    if (block[b] != 0) return 0;
  // dst is written only here, after the last check, which is what leaves it untouched on refusal.
  std::memcpy(dst, block, static_cast<std::size_t>(len));
  return 1;
}

}  // extern "C"
