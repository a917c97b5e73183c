// The Sweda driver's start options through the settings rig, handed to
// ECFIF_tratou_argumento of the driver loaded by file name as the POS loads
// it (each run a fresh load), answered by the exported settings they set,
// each in its own type (one byte, or int32); the options it does not take
// go on to libyvfpshared. "FLAGS2|=" adds its bits to those "FLAGS2=" sets:
// given alone, over the default 0, it holds the value given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ajustes.hpp"
#include "ajustes_ecf.hpp"

namespace {

struct Numero {
  const char* chave;
  const char* variavel;
  bool byte;
};
constexpr Numero kNumeros[] = {
    {"ECFSW_ESPERA=", "ECFSW_deve_esperar", true},       {"ECFSW_FLAGS=", "ECFSW_v114_flags", false},
    {"ECFSW_FLAGS2=", "ECFSW_flags", false},             {"ECFSW_MAXPERDA=", "ECFSW_maxperda_descr", false},
    {"ECFSW_MINDESCR=", "ECFSW_tammin_descr", false},    {"ECFSW_MODO_VB=", "SWLOCAL_modo_vb", true},
    {"ECFSW_MULTIPLIC=", "SWLOCAL_forca_multiplicacao", true},
};
constexpr const char* kSoma = "ECFSW_FLAGS2|=";

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpsweda";
  l.prefixos = {"ECFSW_"};
  for (const Numero& n : kNumeros)
    l.chaves.push_back(n.byte ? ajustes::natural(n.chave, 0, UINT8_MAX, true)
                              : ajustes::inteiro(n.chave, INT32_MIN, INT32_MAX, true));
  l.chaves.push_back(ajustes::inteiro(kSoma, INT32_MIN, INT32_MAX));
  l.chaves.push_back(ajustes_ecf::chave_liga("ECFSW_ACERTA_RELOGIO"));
  ajustes_ecf::acrescenta(l);
  l.le = [](const ajustes::Ajustes& a) {
    return ajustes_ecf::le_driver("libyvfpsweda.so.u64", a, [&a](auto& r, const auto& s) {
      for (const Numero& n : kNumeros)
        r[n.chave] = n.byte ? ajustes_ecf::numero<uint8_t>(s, n.variavel)
                            : ajustes_ecf::numero<int32_t>(s, n.variavel);
      // One variable behind both keys: answered for the one given.
      const bool soma = !a.empty() && a.back().first == kSoma;
      if (soma) r.erase("ECFSW_FLAGS2=");
      if (soma || a.empty() || a.back().first != "ECFSW_FLAGS2=") r[kSoma] = ajustes_ecf::numero<int32_t>(s, "ECFSW_flags");
      r["ECFSW_ACERTA_RELOGIO"] = ajustes_ecf::liga(*static_cast<int32_t*>(s("SWLOCAL_acerta_relogio")));
    });
  };
  return l;
}

TEST(FpswedaAjustes, EveryOptionIsTakenWholeOrLeavesTheOneBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 7 + 1 + 1 + 4, 7 * 12 + 12 + 3 + 30));
}

}  // namespace
