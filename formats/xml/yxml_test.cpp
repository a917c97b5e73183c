#include "yxml.h"
#include <gtest/gtest.h>
TEST(Yxml, Empty) { YXML* h = nullptr; EXPECT_EQ(YXML_carrega_string(&h, "<a/>"), 0); YXML_descarta(&h); }
