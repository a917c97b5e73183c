// Little-endian unsigned fields of application records, shared by the record
// converters: fields lie unaligned inside packed records, so they are read and
// written byte by byte, and moving a number between widths must never drop a
// non-zero byte silently.
#ifndef YV_FIELD_BYTES_HPP
#define YV_FIELD_BYTES_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yv::field {

// The unsigned value of the first n (at most 8) bytes.
inline uint64_t get(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  uint64_t v = 0;
  for (std::size_t i = n < 8 ? n : 8; i-- > 0;) v = v << 8 | b[i];
  return v;
}

// Stores the low n (at most 8) bytes of v.
inline void put(void* p, std::size_t n, uint64_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < n && i < 8; ++i, v >>= 8) b[i] = static_cast<unsigned char>(v);
}

// Copies a little-endian unsigned number of sw bytes into dw bytes: widening
// fills with zeros, narrowing only when every dropped byte is zero. false
// (dst untouched) when the number does not fit.
inline bool transfer(void* dst, std::size_t dw, const void* src, std::size_t sw) {
  const auto* s = static_cast<const unsigned char*>(src);
  for (std::size_t i = dw; i < sw; ++i)
    if (s[i] != 0) return false;
  auto* d = static_cast<unsigned char*>(dst);
  std::size_t n = dw < sw ? dw : sw;
  std::memmove(d, s, n);
  if (dw > n) std::memset(d + n, 0, dw - n);
  return true;
}

}  // namespace yv::field

#endif
