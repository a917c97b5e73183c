// The hash that tells a stored record written whole from one cut short or
// torn by sectors: the engine's working-memory slots and the non-volatile
// blocks keep it beside their bytes, so its values never change.
#ifndef YV_HASH_HPP
#define YV_HASH_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yv {

namespace detail {

constexpr uint64_t rotl64(uint64_t x, int r) noexcept { return (x << r) | (x >> (64 - r)); }

}  // namespace detail

// A 64-bit hash of n bytes from seed h, four lanes wide: a few microseconds
// for a 32 KB record. Not for keys an adversary chooses.
inline uint64_t hash64(const void* dados, std::size_t n, uint64_t h) noexcept {
  using detail::rotl64;
  const auto* p = static_cast<const unsigned char*>(dados);
  constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t l[4] = {h ^ K1, h ^ K2, rotl64(h, 17) + K1, rotl64(h, 41) + K2};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * k, 8);
      l[k] = rotl64(l[k] ^ (w * K2), 31) * K1;
    }
  uint64_t r = l[0] ^ rotl64(l[1], 7) ^ rotl64(l[2], 13) ^ rotl64(l[3], 19) ^ n;
  for (; i < n; ++i) r = (r ^ p[i]) * 0x100000001B3ull;
  r ^= r >> 33;
  r *= 0xff51afd7ed558ccdull;
  r ^= r >> 33;
  return r;
}

}  // namespace yv

#endif
