// Test helpers for the percentage types: build one from its stored integer
// and read the integer back.
#ifndef YV_PORC_TESTING_HPP
#define YV_PORC_TESTING_HPP

#include <cstddef>
#include <cstdint>

namespace yvtest {

template <typename P>
P pc(uint64_t v) {
  P p;
  for (std::size_t i = 0; i < sizeof p.b; ++i) p.b[i] = static_cast<unsigned char>(v >> (8 * i));
  return p;
}

template <typename P>
uint64_t val(const P& p) {
  uint64_t v = 0;
  for (std::size_t i = sizeof p.b; i-- > 0;) v = v << 8 | p.b[i];
  return v;
}

}  // namespace yvtest

#endif
