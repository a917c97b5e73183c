// The four-decimal edits read the process's one active edit format, wherever
// the dynamic linker found it: here the program's own definition stands in
// for the screen-forms library that is loaded before the money value library.
#include <gtest/gtest.h>

#include "fixval4.h"
#include "fixval_testing.hpp"

namespace {
formato_edicao g_swiss = {2, '.', 0, '\'', 0, '+', 1, 1, " CHF", 0, '.', 0, ':', 0, ", ", 0, 1, '-', '$', '*', {}};
}  // namespace

extern "C" {
__attribute__((visibility("default"))) formato_edicao* _ptrformato = &g_swiss;

// One variable defined twice is what is tested; sizes must still agree.
__attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1";
}
}

TEST(Fixval4Interpose, EditsFollowTheFirstDefinition) {
  char out[48];
  FIXVAL4 v = yvtest::fv<FIXVAL4>(12345678);
  EXPECT_STREQ(FIXVAL4_edita(out, &v), "1'234.5678 CHF");
  EXPECT_STREQ(FIXVAL4_form_prot(out, "7"), "$7 CHF");
  formato_edicao plain = g_swiss;
  plain.com_moeda = 0;
  Yformdef(&plain);
  EXPECT_EQ(_ptrformato, &plain);
  EXPECT_STREQ(FIXVAL4_edit_casas(out, &v, 2), "1'234.56");
}
