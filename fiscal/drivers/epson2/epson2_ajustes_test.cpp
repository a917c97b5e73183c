// The Epson second-generation driver's start options through the
// settings rig (the table and its reader: ajustes_ecf.hpp), handed to its
// ECFIF_tratou_argumento as the POS hands them; the keys after "FPEPSON1_"
// taken from the driver's own table of options.
#include <gtest/gtest.h>

#include "ajustes_ecf.hpp"

namespace {

TEST(Fpepson2Ajustes, TheItemLimitIsTakenWholeOrTheDefaultStays) {
  const auto l = ajustes_ecf::segunda_geracao("libyvfpepson2", "FPEPSON1_", {
    "ACERTA_RELOGIO", "AUTENT_POR_CIMA", "ATIVA_LOG", "ATIVA_TRANSMISSAO_SEFAZ",
    "CODPROD_SEM_ZEROS_ESQUERDA", "DESATIVA_CORTE_EM_DOCUMENTO", "GAVETA_FECHADA", "MULTIPLIC=",
    "PAPEL=", "REGITEM_1LINHA", "TIPO_BARSCAN=", "ALTURA_BARSCAN=", "LARGURA_BARSCAN=",
    "PROIBE_BARSCAN"});
  EXPECT_TRUE(ajustes::passa(l, 1 + 14 + 4, 13 + 30));
}

}  // namespace
