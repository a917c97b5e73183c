// The Bematech MFD driver's start options through the settings rig, handed
// to ECFIF_tratou_argumento of the driver loaded by file name as the POS
// loads it (each run a fresh load), answered by the exported settings they
// set; the options it does not take go on to libyvfpshared. Every number is
// held as the int32 it is exported as: its uses bound it (a barcode margin
// past 2-574, an item limit past 1-999 go as their defaults), so each value
// of the type is one the driver holds exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ajustes.hpp"
#include "ajustes_ecf.hpp"

namespace {

struct Numero {
  const char* chave;
  const char* variavel;
};
constexpr Numero kNumeros[] = {
    {"ECFBMTC_FLAGS=", "ECFBMTC_flags"},
    {"ECFBEMATECH_MULTIPLIC=", "ECFBMTCAUX_forca_multiplicacao"},
    {"ECFBEMATECH_PROTOCOLO=", "ECFBMTCAUX_modo_protocolo"},
    {"ECFBEMATECH_MODO_ACERTA_RELOGIO=", "ECFBMTCAUX_modo_acerta_relogio"},
    {"ECFBEMATECH_REGITEM_NLINHA=", "ECFBMTCAUX_regitem_nlinha"},
    {"ECFBEMATECH_TIPO_BARSCAN=", "ECFBMTCAUX_tipo_barscan"},
    {"ECFBEMATECH_MARGEM_BARSCAN=", "ECFBMTCAUX_margem_barscan"},
    {"ECFBEMATECH_ALTURA_BARSCAN=", "ECFBMTCAUX_altura_barscan"},
    {"ECFBEMATECH_BARRA_BARSCAN=", "ECFBMTCAUX_barra_barscan"},
    {"ECFBEMATECH_FONTE_BARSCAN=", "ECFBMTCAUX_fonte_barscan"},
    {"ECFBEMATECH_POSTXT_BARSCAN=", "ECFBMTCAUX_pos_txt_barscan"},
    {"ECFBEMATECH_MAXIMO_DE_ITENS=", "ECFBMTCAUX_forca_maximo_de_itens"},
};
constexpr Numero kChaves[] = {
    {"ECFBEMATECH_GAVETA_FECHADA", "ECFBMTCAUX_logica_gaveta"},
    {"ECFBEMATECH_CODIGO_CBRANCO", "ECFBMTCAUX_codigo_cbranco"},
    {"ECFBEMATECH_ACERTA_RELOGIO", "ECFBMTCAUX_acerta_relogio"},
    {"ECFBEMATECH_DESATIVA_CORTE_EM_DOCUMENTO", "ECFBMTCAUX_desativa_corte"},
};

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpbematechmfd";
  l.prefixos = {"ECFBEMATECH_"};
  for (const Numero& n : kNumeros) l.chaves.push_back(ajustes::inteiro(n.chave, INT32_MIN, INT32_MAX, true));
  for (const Numero& c : kChaves) l.chaves.push_back(ajustes_ecf::chave_liga(c.chave));
  ajustes_ecf::acrescenta(l);
  l.le = [](const ajustes::Ajustes& a) {
    return ajustes_ecf::le_driver("libyvfpbematechmfd.so.u64", a, [](auto& r, const auto& s) {
      for (const Numero& n : kNumeros) r[n.chave] = ajustes_ecf::numero<int32_t>(s, n.variavel);
      for (const Numero& c : kChaves) r[c.chave] = ajustes_ecf::liga(*static_cast<int32_t*>(s(c.variavel)));
    });
  };
  return l;
}

TEST(FpbematechmfdAjustes, EveryOptionIsTakenWholeOrLeavesTheOneBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 12 + 4 + 4, 12 * 12 + 4 * 3 + 30));
}

}  // namespace
