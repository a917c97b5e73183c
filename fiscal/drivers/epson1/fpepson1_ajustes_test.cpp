// The Epson serial driver's start options through the settings rig, handed
// to ECFIF_tratou_argumento of the driver loaded by file name as the POS
// loads it (each run a fresh load); the options it does not take go on to
// libyvfpshared. The drawer extension and the fallback unit are exported
// and answered; the driver keeps its other settings inside (read whole by
// ARGOPT_pegou_int and ARGOPT_pegou_long into their own types, bounded
// where they are used), so those keys stand here for their coverage.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ajustes.hpp"
#include "ajustes_ecf.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpepson1";
  l.prefixos = {"FPEPSON1_"};
  // The drawer command carries the value as its 16-bit extension.
  l.chaves = {ajustes::natural("FPEPSON1_GAVETA=", 0, UINT16_MAX, true), ajustes::texto("FPEPSON1_UNIDADE=", 3, true)};
  for (const char* k : {"ACERTA_RELOGIO", "AUTENT_POR_CIMA", "AUTENT_VERTICAL", "GAVETA_FECHADA",
                        "HABILITA_TRATAMENTO_LMFC_AUTO", "REGITEM_1LINHA", "MULTIPLIC=", "PAPEL=", "VELOC=",
                        "TIPO_BARSCAN=", "ALTURA_BARSCAN=", "LARGURA_BARSCAN=", "PROIBE_BARSCAN"})
    l.chaves.push_back(ajustes::so_cobertura(std::string("FPEPSON1_") + k));
  ajustes_ecf::acrescenta(l);
  l.le = [](const ajustes::Ajustes& a) {
    return ajustes_ecf::le_driver("libyvfpepson1.so.u64", a, [](auto& r, const auto& s) {
      r["FPEPSON1_GAVETA="] = ajustes_ecf::numero<int32_t>(s, "FPEPSON1_gaveta_valores");
      r["FPEPSON1_UNIDADE="] = static_cast<const char*>(s("FPEPSON1_unidade_do_item"));
    });
  };
  return l;
}

TEST(Fpepson1Ajustes, TheDrawerAndUnitAreTakenWholeOrLeaveTheOnesBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 2 + 13 + 4, 12 + 5 + 30));
}

}  // namespace
