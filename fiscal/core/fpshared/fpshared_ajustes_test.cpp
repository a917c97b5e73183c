// The shared start options through the settings rig, handed to
// FPSHARED_tratou_argumento in order as a driver hands on those it does not
// take, each run from the settings the library loads with.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "fpshared.h"
#include "ajustes_ecf.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpshared";
  ajustes_ecf::acrescenta(l);
  l.le = [](const ajustes::Ajustes& a) {
    *ECFIF_aponta_paridade() = 0;
    *ECFIF_aponta_veloc_serial() = 7;
    *ECFIF_aponta_modo_reducao() = 0;
    *ECFIF_aponta_inicio_dia_com_lx() = 0;
    ajustes_ecf::entrega(a, FPSHARED_tratou_argumento);
    std::map<std::string, std::string> r;
    ajustes_ecf::responde(r, [](const char* nome) { return dlsym(RTLD_DEFAULT, nome); });
    return r;
  };
  return l;
}

TEST(FpsharedAjustes, EveryOptionIsTakenWholeOrLeavesTheOneBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 4, 6 + 9 + 12 + 3));
}

}  // namespace
