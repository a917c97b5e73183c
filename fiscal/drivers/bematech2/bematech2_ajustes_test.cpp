// The Bematech second-generation driver's start options through the
// settings rig (the table and its reader: ajustes_ecf.hpp), handed to its
// ECFIF_tratou_argumento as the POS hands them; the keys after "ECFBEMATECH_"
// taken from the driver's own table of options.
// The signing key's file name (CHAVE_PAF=) is read by ARGOPT_pegou_string,
// refused past its 255 characters, and kept inside as the others.
#include <gtest/gtest.h>

#include "ajustes_ecf.hpp"

namespace {

TEST(Fpbematech2Ajustes, TheItemLimitIsTakenWholeOrTheDefaultStays) {
  const auto l = ajustes_ecf::segunda_geracao("libyvfpbematech2", "ECFBEMATECH_", {
    "ACERTA_RELOGIO", "ATIVA_TRANSMISSAO_SEFAZ", "DESATIVA_CORTE_EM_DOCUMENTO",
    "EMITE_RELAT_TIPO_60_MESTRE", "GAVETA_FECHADA", "MULTIPLIC=", "PAPEL=", "TIPO_BARSCAN=",
    "ALTURA_BARSCAN=", "LARGURA_BARSCAN=", "CHAVE_PAF="});
  EXPECT_TRUE(ajustes::passa(l, 1 + 11 + 4, 13 + 30));
}

}  // namespace
