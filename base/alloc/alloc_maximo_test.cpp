// An application's own YALLOC_maximo takes the place of the library's.
#include "alloc.h"

#include <gtest/gtest.h>

extern "C" const int YALLOC_maximo = 3;

// Two definitions of one variable are the point here; the sanitizer would
// call that a one-definition-rule fault unless the sizes differ.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() { return "detect_odr_violation=1"; }

namespace {
void* g_vars[4];
}

TEST(AllocMaximo, ApplicationSizeWins) {
  EXPECT_EQ(*YALLOC_aponta_maximo(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(YALLOC_alocou(&g_vars[i], 8), 1);
  EXPECT_EQ(YALLOC_alocou(&g_vars[3], 8), 0);
  for (auto*& v : g_vars) YALLOC_libera(&v);
}
