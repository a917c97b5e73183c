// Memory watcher: first look, an unchanged look, a change, the copy limit.
#include "memwatch.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

TEST(Memwatch, ChangesSinceTheLastLook) {
  char first[64];
  ASSERT_EQ(YDEPUMEM_statm_alterou(first, 63), 1);
  EXPECT_GT(std::strlen(first), 0u);
  EXPECT_EQ(std::strchr(first, '\n'), nullptr);
  char again[64] = "untouched";
  EXPECT_EQ(YDEPUMEM_statm_alterou(again, 63), 0);
  EXPECT_STREQ(again, "untouched");
  // Touching fresh pages changes the resident size.
  const std::size_t size = 64u << 20;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  std::memset(p, 1, size);
  char cut[6];
  EXPECT_EQ(YDEPUMEM_statm_alterou(cut, 5), 1);
  EXPECT_EQ(std::strlen(cut), 5u);
  munmap(p, size);
  EXPECT_EQ(YDEPUMEM_statm_alterou(nullptr, 10), 1);
}
