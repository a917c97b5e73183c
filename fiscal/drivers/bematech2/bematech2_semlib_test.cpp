// The Bematech driver where the maker's library cannot be found (loaded from
// a library folder without it): the first call answers 20901, later ones
// binder failures without trying again, the readers that wait for the
// printer give up, and nothing crashes or is written.
#include <gtest/gtest.h>

#include "yvtest.hpp"

namespace {

TEST(BematechSemBiblioteca, EveryOperationFailsWithABindingCode) {
  yvtest::LibraryFolder pasta({{"libbemafiscal.so.7", ""}});
  yvtest::Library lib(pasta / "libyvfpbematech2.so.u64");
  ASSERT_TRUE(lib.loaded());
  auto op = [&](const char* nome) { return lib.sym<int (*)()>(nome)(); };
  EXPECT_EQ(op("ECFIF_versao"), 20901);
  EXPECT_EQ(op("ECFIF_abre"), 20917);
  EXPECT_EQ(op("ECFIF_repete"), 20917);
  EXPECT_EQ(op("ECFIF_verifica"), 20917);
  EXPECT_EQ(lib.sym<int (*)(const char*)>("ECFIF_id_aplicacao")("PDV"), 20917);
  // The readers that wait for the printer to answer do not wait for ever.
  unsigned char estado = 0;
  EXPECT_EQ(lib.sym<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&estado), 20917);
  EXPECT_EQ(op("ECFIF_le_sensores"), 20917);
  EXPECT_EQ(op("ECFIF_inicio_venda"), 20917);
  EXPECT_EQ(op("ECFIF_fim_venda"), 20917);
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 20917);
  // Unreachable: the answers of the older models.
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 1);
  EXPECT_EQ(op("ECFIF_max_itens_anteriores"), 100);
  lib.sym<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_FALSE(yvtest::read_file("BMTCOOIN.TXT").size() > 0);
}

}  // namespace
