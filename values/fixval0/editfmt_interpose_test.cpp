// The edit-format symbols are reached through the dynamic linker: a
// definition loaded before the library (here the program's own, as the
// screen-forms library's would be) serves every edit.
#include <gtest/gtest.h>

#include "fixval.h"
#include "fixval_testing.hpp"

// The program's record, with separators the library's default does not use.
extern "C" {
__attribute__((visibility("default"))) formato_edicao YYdefform = {
    2, '.', 0, ',', 0, '+', 0, 0, "US$", 0, '-', 0, '.', 0, "; ", 0, 1, '/', '#', '*', {}};
__attribute__((visibility("default"))) formato_edicao* _ptrformato = &YYdefform;

// Two definitions of one variable are the point here: AddressSanitizer
// still reports those whose sizes differ.
__attribute__((visibility("default"), used)) const char* __asan_default_options() { return "detect_odr_violation=1"; }
}

TEST(EditFormatInterpose, FirstDefinitionServesTheLibrary) {
  FIXVAL v = yvtest::fv<>(-123456);
  char out[40];
  EXPECT_STREQ(_VALOR_edita(out, &v), "-1,234.56");
  EXPECT_STREQ(_VALOR_form_prot(out, "5"), "#5");

  formato_edicao br = YYdefform;
  br.sep_decimal = ',';
  br.sep_milhar = '.';
  // The library's setter writes the program's pointer.
  EXPECT_EQ(Yformdef(&br), &_ptrformato);
  EXPECT_EQ(_ptrformato, &br);
  EXPECT_STREQ(_VALOR_ed(&v), "-1.234,56");
  char buf[40];
  FIXVAL_sprintf(buf, "%v", &v);
  EXPECT_STREQ(buf, "-1.234,56");
  Yformdef(nullptr);  // null falls back to the default record, the program's
  EXPECT_STREQ(_VALOR_edita(out, &v), "-1,234.56");
}
