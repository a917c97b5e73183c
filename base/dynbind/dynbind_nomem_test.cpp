// The binder when memory runs out: every allocation failure has its code.
#include <gtest/gtest.h>

#include <new>

#include "dynbind.h"

namespace {
// Allocations left before the next one fails; negative: none fails.
int g_allocations_left = -1;

bool fail_now() {
  if (g_allocations_left < 0) return false;
  if (g_allocations_left == 0) return true;
  --g_allocations_left;
  return false;
}
}  // namespace

// The binder allocates only through the non-throwing forms.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (fail_now()) return nullptr;
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (fail_now()) return nullptr;
  try {
    return ::operator new[](n);
  } catch (...) {
    return nullptr;
  }
}

TEST(DynbindNoMemory, EveryAllocationFailureIsReported) {
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    g_allocations_left = k;  // the set record, then each of its two tables
    EXPECT_EQ(DYNBIND_cria(1, 1), nullptr);
  }
  g_allocations_left = -1;
  DYNBIND_ctrl* s = DYNBIND_cria(2, 2);
  ASSERT_NE(s, nullptr);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    g_allocations_left = k;  // the entry, its tag, its path
    EXPECT_EQ(DYNBIND_registra_biblioteca(s, "A", "dynbind_probe_a.so"), DYNBIND_ERR_MEM_BIBLIOTECA);
    g_allocations_left = k;  // the slot, its variants, its symbol
    EXPECT_EQ(DYNBIND_registra_funcao(s, 0, "probe_value"), DYNBIND_ERR_MEM_FUNCAO);
  }
  g_allocations_left = -1;
  ASSERT_EQ(DYNBIND_registra_biblioteca(s, "A", "dynbind_probe_a.so"), DYNBIND_OK);
  ASSERT_EQ(DYNBIND_registra_funcao(s, 0, "probe_value"), DYNBIND_OK);
  void* f = nullptr;
  g_allocations_left = 0;
  EXPECT_EQ(DYNBIND_pega_funcao(s, 0, "A", &f), DYNBIND_ERR_MEM_TAG);
  g_allocations_left = -1;
  // The variant was not used up by the failure.
  EXPECT_EQ(DYNBIND_pega_funcao(s, 0, "A", &f), DYNBIND_OK);
  DYNBIND_destroi(s);
}
