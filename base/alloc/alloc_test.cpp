// Allocation registry: once-only blocks, release, a full table and slot reuse.
#include "alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Recorded variables must outlive the registry: static storage.
void* g_vars[201];
void* g_one;

}  // namespace

TEST(Alloc, OnceIntoAVariableAndRelease) {
  EXPECT_EQ(*YALLOC_aponta_maximo(), 200);
  EXPECT_EQ(YALLOC_alocou(nullptr, 10), 0);
  ASSERT_EQ(YALLOC_alocou(&g_one, 16), 1);
  void* first = g_one;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::memcmp(first, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(YALLOC_alocou(&g_one, 16), 1);
  EXPECT_EQ(g_one, first);
  YALLOC_libera(&g_one);
  EXPECT_EQ(g_one, nullptr);
  YALLOC_libera(&g_one);  // nothing left to free
  YALLOC_libera(nullptr);

  // A block the registry never recorded is freed and nulled all the same.
  void* stray = std::malloc(4);
  YALLOC_libera(&stray);
  EXPECT_EQ(stray, nullptr);
}

TEST(Alloc, FullTableAndReuseOfAReleasedVariable) {
  for (int i = 0; i < 200; ++i) ASSERT_EQ(YALLOC_alocou(&g_vars[i], 8), 1) << i;
  EXPECT_EQ(YALLOC_alocou(&g_vars[200], 8), 0);
  EXPECT_EQ(g_vars[200], nullptr);
  // Released some other way: the slot of a variable that now holds null is taken.
  std::free(g_vars[17]);
  g_vars[17] = nullptr;
  EXPECT_EQ(YALLOC_alocou(&g_vars[200], 8), 1);
  EXPECT_EQ(YALLOC_alocou(&g_vars[17], 8), 0);
  // Released through the registry: its slot is free again.
  YALLOC_libera(&g_vars[3]);
  EXPECT_EQ(YALLOC_alocou(&g_vars[17], 8), 1);
  for (auto*& v : g_vars) YALLOC_libera(&v);
}
