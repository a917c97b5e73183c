// The Daruma second-generation driver's start options through the
// settings rig (the table and its reader: ajustes_ecf.hpp), handed to its
// ECFIF_tratou_argumento as the POS hands them; the keys after "FPDARUMA1_"
// taken from the driver's own table of options.
#include <gtest/gtest.h>

#include "ajustes_ecf.hpp"

namespace {

TEST(Fpdaruma2Ajustes, TheItemLimitIsTakenWholeOrTheDefaultStays) {
  const auto l = ajustes_ecf::segunda_geracao("libyvfpdaruma2", "FPDARUMA1_", {
    "ACERTA_RELOGIO", "FILTRA_CARACTER=", "GAVETA_FECHADA", "MAXPERDA_DESCR_ITEM=", "MULTIPLIC=",
    "PAPEL=", "REGITEM_1LINHA", "TAMMAX_DESCR_ITEM=", "TIPO_BARSCAN=", "ALTURA_BARSCAN=",
    "LARGURA_BARSCAN=", "PROIBE_BARSCAN"});
  EXPECT_TRUE(ajustes::passa(l, 1 + 12 + 4, 13 + 30));
}

}  // namespace
