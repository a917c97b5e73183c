#include "recxml.h"
#include <gtest/gtest.h>
TEST(Recxml, Version) { EXPECT_STREQ(RECXML_versao_da_biblioteca(), "RECXML 1.5.12"); }
