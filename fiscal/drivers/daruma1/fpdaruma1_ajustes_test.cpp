// The Daruma serial driver's start options through the settings rig, handed
// to ECFIF_tratou_argumento of the driver loaded by file name as the POS
// loads it (each run a fresh load); the options it does not take go on to
// libyvfpshared. The fallback unit is exported and answered; the driver
// keeps its other settings inside (read whole into their own types, the
// multiplication mode in one byte, bounded where they are used), so those
// keys stand here for their coverage.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "ajustes_ecf.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpdaruma1";
  l.prefixos = {"FPDARUMA1_"};
  l.chaves = {ajustes::texto("FPDARUMA1_UNIDADE=", 3, true)};
  for (const char* k : {"FILTRA_CARACTER=", "GAVETA_FECHADA", "VB", "PAPEL=", "MULTIPLIC=", "MODO_VB=", "ACERTA_RELOGIO"})
    l.chaves.push_back(ajustes::so_cobertura(std::string("FPDARUMA1_") + k));
  ajustes_ecf::acrescenta(l);
  l.le = [](const ajustes::Ajustes& a) {
    return ajustes_ecf::le_driver("libyvfpdaruma1.so.u64", a, [](auto& r, const auto& s) {
      r["FPDARUMA1_UNIDADE="] = static_cast<const char*>(s("FPDARUMA1_unidade_do_item"));
    });
  };
  return l;
}

TEST(Fpdaruma1Ajustes, TheUnitIsTakenWholeOrLeavesTheOneBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 1 + 7 + 4, 5 + 30));
}

}  // namespace
