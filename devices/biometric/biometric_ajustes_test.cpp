// "CIDBIO.CFG" through the settings rig. The serial port is handed to the
// SDK once per process: each run loads the library afresh by file name, as a
// POS does, starts the CIDBIO back-end over its stand-in and reads what the
// SDK was given.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "biometric.h"
#include "sdkbio_teste.hpp"
#include "yvtest.hpp"

namespace {

// The argument list of the last call of `funcao` in the SDK's journal.
std::string argumentos(const std::string& chamadas, const std::string& funcao) {
  const size_t i = chamadas.rfind(funcao + "(");
  if (i == std::string::npos) return "(not called)";
  const size_t a = i + funcao.size() + 1, f = chamadas.find(")\n", a);
  return chamadas.substr(a, f == std::string::npos ? std::string::npos : f - a);
}

TEST(BiometricAjustes, TheCidbioSettingsAreReadWholeOrKeepTheirDefaults) {
  sdkbio::Sdk cid("libcidbio.so.0");
  ajustes::Leitor l;
  l.nome = "libyvbiometric";
  l.chaves = {ajustes::texto("porta", 15), ajustes::texto("formato_do_template", 9)};
  l.le = [&cid](const ajustes::Ajustes& a) {
    std::string cfg;
    for (const auto& [k, v] : a) cfg += k + "=" + v + "\n";
    yvtest::write_file("CIDBIO.CFG", cfg);
    cid.limpa();
    {
      yvtest::Library lib("libyvbiometric.so.u64");
      EXPECT_EQ(lib.sym<int (*)(int)>("YBIOM_inicia")(YBIOM_SDK_CIDBIO), 0);
      lib.sym<int (*)()>("YBIOM_finaliza")();
    }
    const std::string c = cid.chamadas();
    std::string formato = argumentos(c, "CIDBIO_SetParameter");
    if (formato.rfind("5,", 0) == 0) formato.erase(0, 2);
    return std::map<std::string, std::string>{{"porta", argumentos(c, "CIDBIO_SetSerialCommPort")},
                                              {"formato_do_template", formato}};
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 10));
}

}  // namespace
