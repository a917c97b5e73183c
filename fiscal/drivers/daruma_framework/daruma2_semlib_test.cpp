// The Daruma driver where the framework cannot be found (loaded from a
// library folder without it): the first call answers 20901, later ones
// binder failures without trying again, the readers that wait for the
// printer give up, and nothing crashes or is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "rig.hpp"
#include "yvtest.hpp"

namespace {

TEST(DarumaSemBiblioteca, EveryOperationFailsWithABindingCode) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000);
  yvtest::LibraryFolder pasta({{"libDarumaFramework.so", ""}});
  yvtest::Library lib(pasta / "libyvfpdaruma2.so.u64");
  ASSERT_TRUE(lib.loaded());
  auto op = [&](const char* nome) { return lib.sym<int (*)()>(nome)(); };
  EXPECT_EQ(op("ECFIF_versao"), 20901);
  EXPECT_GT(op("ECFIF_abre"), 20900);
  EXPECT_GT(op("ECFIF_verifica"), 20900);
  unsigned char estado = 0;
  EXPECT_GT(lib.sym<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&estado), 20900);
  EXPECT_GT(op("ECFIF_le_sensores"), 20900);
  EXPECT_GT(op("ECFIF_le_fabricacao"), 20900);
  EXPECT_GT(op("ECFIF_reducao_z"), 20900);
  char b[128];
  EXPECT_GT(lib.sym<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, 51, 1), 20900);
  unsigned char cfg[100];
  EXPECT_GT(lib.sym<int (*)(unsigned char*)>("ECFIF_le_configuracao")(cfg), 20900);
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 1);
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
  lib.sym<void (*)()>("ECFIF_fim_protocolo")();
}

}  // namespace
