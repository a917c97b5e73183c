// Little-endian byte access shared by the value types of this library: the
// values lie unaligned inside packed records, so they are read byte by byte.
#ifndef YV_APPTYPES0_LE_BYTES_HPP
#define YV_APPTYPES0_LE_BYTES_HPP

#include <cstddef>
#include <cstdint>

#include "bin.h"

namespace yv::le {

// The unsigned value of n (0 to 8) little-endian bytes.
inline uint64_t get(const unsigned char* p, std::size_t n) {
  uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// Stores the low n bytes of v.
inline void put(unsigned char* p, std::size_t n, uint64_t v) {
  for (std::size_t i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

inline BIN8 bin8(uint64_t v) {
  BIN8 b;
  put(b.b, 8, v);
  return b;
}

inline uint64_t of(const BIN8& b) { return get(b.b, 8); }

}  // namespace yv::le

#endif
