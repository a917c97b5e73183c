// The Bematech driver where the maker's library cannot be found: the first
// call answers 20901, later ones binder failures without trying again, and
// nothing crashes or is written.
#include <gtest/gtest.h>

#include "yvtest.hpp"

namespace {

TEST(BematechSemBiblioteca, EveryOperationFailsWithABindingCode) {
  yvtest::Library lib("libyvfpbematech2.so.u64");
  ASSERT_TRUE(lib.loaded());
  auto op = [&](const char* nome) { return lib.sym<int (*)()>(nome)(); };
  EXPECT_EQ(op("ECFIF_versao"), 20901);
  EXPECT_EQ(op("ECFIF_abre"), 20917);
  EXPECT_EQ(op("ECFIF_repete"), 20917);
  EXPECT_EQ(op("ECFIF_verifica"), 20917);
  EXPECT_EQ(lib.sym<int (*)(const char*)>("ECFIF_id_aplicacao")("PDV"), 20917);
  lib.sym<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_FALSE(yvtest::read_file("BMTCOOIN.TXT").size() > 0);
}

}  // namespace
