// The Epson driver where the maker's library cannot be found (loaded from a
// library folder without it): the first call answers 20901, later ones
// binder failures without trying again, the readers that wait for the
// printer give up, and nothing crashes or is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "yvtest.hpp"

namespace {

TEST(EpsonSemBiblioteca, EveryOperationFailsWithABindingCode) {
  yvtest::LibraryFolder pasta({{"libInterfaceEpson.so.4", ""}});
  yvtest::Library lib(pasta / "libyvfpepson2.so.u64");
  ASSERT_TRUE(lib.loaded());
  auto op = [&](const char* nome) { return lib.sym<int (*)()>(nome)(); };
  EXPECT_EQ(op("ECFIF_versao"), 20901);
  EXPECT_EQ(op("ECFIF_abre"), 20917);
  EXPECT_EQ(op("ECFIF_repete"), 20917);
  EXPECT_EQ(op("ECFIF_verifica"), 20917);
  unsigned char estado = 0;
  EXPECT_EQ(lib.sym<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&estado), 20917);
  EXPECT_EQ(op("ECFIF_le_sensores"), 20917);
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 20917);
  EXPECT_EQ(op("ECFIF_inicio_venda"), 20917);
  EXPECT_EQ(op("ECFIF_fim_venda"), 20917);
  EXPECT_EQ(lib.sym<int (*)(int, const char*, const char*, const char*)>("ECFIF_forma_de_pagamento")(1, "100", "", ""),
            20917);
  // Unreachable: the answers that let the POS go on.
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 1);
  EXPECT_EQ(op("ECFIF_suporta_desc_item_pos"), 0);
  lib.sym<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_FALSE(std::filesystem::exists("EPSCOOIN.TXT"));
}

}  // namespace
