// The native driver's start options through the settings rig, handed to
// ECFIF_tratou_argumento of the driver loaded by file name as the POS
// loads it (each run a fresh load), and answered by the exchange's settings
// it exports. The command-set drivers hand no option on to libyvfpshared.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ajustes.hpp"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvfpnative";
  l.chaves = {ajustes::inteiro("REDIRECIONA_ECF=", INT32_MIN, INT32_MAX, true),
              ajustes::texto("LINUX.PATH_REDIRECIONADOR=", 255, true)};
  l.le = [](const ajustes::Ajustes& a) {
    yvtest::Library driver("libyvfpnative.so.u64");
    const auto tratou = driver.sym<int (*)(const char*)>("ECFIF_tratou_argumento");
    for (const auto& [k, v] : a) (void)tratou((k + v).c_str());
    return std::map<std::string, std::string>{
        {"REDIRECIONA_ECF=", std::to_string(*driver.sym<int32_t*>("ECFIF_redir_ativo1"))},
        {"LINUX.PATH_REDIRECIONADOR=", driver.sym<const char*>("ECFIF_redir_local")}};
  };
  return l;
}

TEST(FpnativeAjustes, TheExchangeOptionsAreTakenWholeOrLeaveTheOnesBefore) {
  EXPECT_TRUE(ajustes::passa(leitor(), 2, 12 + 5));
}

}  // namespace
