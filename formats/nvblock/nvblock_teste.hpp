// What the block tests build by hand: a header as the earlier version wrote
// it, or as a slot of this one begins, and the byte sum it holds.
#ifndef YV_NVBLOCK_TESTE_HPP
#define YV_NVBLOCK_TESTE_HPP

#include <cstdint>
#include <string>
#include <vector>

namespace nvblock_teste {

// The 12 bytes: magic, length, id, the reserved byte (0 in the earlier
// version's file, 1 in a slot), the sum.
inline std::string header(uint16_t len, uint8_t id, uint32_t sum, char reserved = '\0') {
  std::string h = "NVM\x1A";
  h += static_cast<char>(len & 0xFF);
  h += static_cast<char>(len >> 8);
  h += static_cast<char>(id);
  h += reserved;
  for (int i = 0; i < 4; ++i) h += static_cast<char>((sum >> (8 * i)) & 0xFF);
  return h;
}

inline uint32_t sum_of(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (uint8_t x : bytes) sum += x;
  return sum;
}

}  // namespace nvblock_teste

#endif
