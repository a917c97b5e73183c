// The simulated-printer driver's one start option through the settings
// rig, handed to ECFIF_tratou_argumento of the driver loaded by file name:
// kept and read by nothing, it answers whether it was taken. The state
// directory of "REDIREC.CFG" is the engine's (engine_ajustes_test).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ajustes.hpp"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpvirtual";
  ajustes::Chave opcoes = ajustes::inteiro("REDIRECIONADOR_OPCOES=", INT32_MIN, INT32_MAX);
  opcoes.recusado = "(recusado)";
  l.chaves = {opcoes};
  l.le = [](const ajustes::Ajustes& a) {
    yvtest::Library driver("libyvfpvirtual.so.u64");
    const auto tratou = driver.sym<int (*)(const char*)>("ECFIF_tratou_argumento");
    std::map<std::string, std::string> r{{"REDIRECIONADOR_OPCOES=", "(nenhum)"}};
    for (const auto& [k, v] : a) r[k] = tratou((k + v).c_str()) == 1 ? v : "(recusado)";
    return r;
  };
  return l;
}

TEST(FpvirtualAjustes, TheOptionIsTakenWholeOrRefused) { EXPECT_TRUE(ajustes::passa(leitor(), 1, 12)); }

}  // namespace
