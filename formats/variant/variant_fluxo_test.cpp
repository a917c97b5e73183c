// The converter's text log through the stream-fault rig (testing/fluxo): a
// text appended to the log, with its write failing and killed at it: the
// log as it was or with the whole text.
#include <gtest/gtest.h>

#include "variant.h"
#include "yv_textlog_fluxo_teste.hpp"

TEST(VariantFluxo, ALogTextIsAppendedWholeOrNotAtAll) {
  YDELPH_nome_do_log = "d/log.txt";
  const auto e = yvtest::texto_de_log("YDELPH_printlog", [] { YDELPH_printlog("campo %s valor %d\n", "TOTAL", 1234); });
  EXPECT_EQ(fluxo::roda(e), yvtest::kTextoDeLog);
}
