// The record hash keeps its values: files on disk hold them.
#include <gtest/gtest.h>

#include <string>

#include "yv_hash.hpp"

// Values of files already written: short texts (the byte tail only), a
// whole 4 KB record (the four lanes and the tail), one byte changed.
TEST(YvHash, ValuesOfStoredRecordsNeverChange) {
  std::string bloco(4028, '\0');
  for (size_t i = 0; i < bloco.size(); ++i) bloco[i] = static_cast<char>(i * 7 + 1);
  EXPECT_EQ(yv::hash64("", 0, 0), 0x292b519bbd22a99cull);
  EXPECT_EQ(yv::hash64("NVM\x1A", 4, 0x51075107), 0xfba0938195aa825eull);
  EXPECT_EQ(yv::hash64(bloco.data(), bloco.size(), 0x51075107), 0x9b6c1c8a59070815ull);
  for (size_t i : {size_t{0}, size_t{31}, size_t{2048}, bloco.size() - 1}) {
    SCOPED_TRACE(i);
    std::string outro = bloco;
    outro[i] ^= 1;
    EXPECT_NE(yv::hash64(outro.data(), outro.size(), 0x51075107), 0x9b6c1c8a59070815ull);
  }
}
