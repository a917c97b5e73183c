// Inputs the dictionary's fuzz target found, as unit tests.
#include <gtest/gtest.h>

#include "dict.h"
#include "yvtest.hpp"

namespace {

// An indented "#" line stores a key that begins with "#" (the format says
// so); saved in column 1 it would read back as a comment.
TEST(DictRegression, SavedKeyBeginningWithHashReadsBack) {
  yvtest::write_file("a.cfg", "  #x=1\nk=v\n");
  YDIC* d = YDIC_constroi();
  ASSERT_EQ(YDIC_le_de_arquivo(d, "a.cfg"), 2);
  ASSERT_STREQ(YDIC_recupera(d, "#x"), "1");
  ASSERT_EQ(YDIC_salva_em_arquivo(d, "b.cfg"), 2);
  YDIC* e = YDIC_constroi();
  EXPECT_EQ(YDIC_le_de_arquivo(e, "b.cfg"), 2);
  EXPECT_STREQ(YDIC_recupera(e, "#x"), "1");
  YDIC_destroi(e);
  YDIC_destroi(d);
}

// Keys stored by the caller that begin with "#", one of them only "#".
TEST(DictRegression, StoredKeysBeginningWithHashReadBack) {
  const char* keys[] = {"#", "##", "#a b", "a#"};
  YDIC* d = YDIC_constroi();
  for (const char* k : keys) YDIC_guarda(d, k, k);
  ASSERT_EQ(YDIC_salva_em_arquivo(d, "c.cfg"), 4);
  YDIC* e = YDIC_constroi();
  EXPECT_EQ(YDIC_le_de_arquivo(e, "c.cfg"), 4);
  for (const char* k : keys) {
    SCOPED_TRACE(k);
    EXPECT_STREQ(YDIC_recupera(e, k), k);
  }
  YDIC_destroi(e);
  YDIC_destroi(d);
}

}  // namespace
