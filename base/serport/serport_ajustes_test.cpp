// The serial ports' start options through the settings rig, handed to
// SERPORT_tratou_argumento as the fiscal drivers hand them on, each run on
// the port table as the process loaded it, and answered by the table and
// SERPORT_flags_select. The keys are compared by the library's own reader,
// which the rig does not see: the table's key list was taken from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ajustes.hpp"
#include "serport.h"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvserport";
  for (int p = 1; p <= 6; ++p) {
    const std::string n = std::to_string(p);
    // The option alone forbids the port; a text after it is no option.
    l.chaves.push_back(ajustes::escolha("PROIBE_COM" + n, {""}));
    l.chaves.push_back(ajustes::natural("IRQ_COM" + n + "=", 0, 255, true));
    l.chaves.push_back(ajustes::hexa("PORT_COM" + n + "=", 0, 0xFFFF, true));
  }
  l.chaves.push_back(ajustes::inteiro("SERPORT_FLAGS=", INT32_MIN, INT32_MAX, true));
  static SERPORT_porta carregada[7];
  static const int flags = SERPORT_flags_select;
  std::memcpy(carregada, SERPORT_tab_portas, sizeof carregada);
  l.le = [](const ajustes::Ajustes& a) {
    std::memcpy(SERPORT_tab_portas, carregada, sizeof carregada);
    SERPORT_flags_select = flags;
    for (const auto& [k, v] : a) (void)SERPORT_tratou_argumento((k + v).c_str());
    std::map<std::string, std::string> r;
    for (int p = 1; p <= 6; ++p) {
      const SERPORT_porta& e = SERPORT_tab_portas[p];
      const std::string n = std::to_string(p);
      r["PROIBE_COM" + n] = e.proibida != 0 ? "" : "(livre)";
      r["IRQ_COM" + n + "="] = e.irq_gravada != 0 ? std::to_string(e.irq) : "(nenhuma)";
      char io[8];
      std::snprintf(io, sizeof io, "%X", e.endereco_io);
      r["PORT_COM" + n + "="] = io;
    }
    r["SERPORT_FLAGS="] = std::to_string(SERPORT_flags_select);
    return r;
  };
  return l;
}

TEST(SerportAjustes, EveryOptionIsTakenWholeOrLeavesThePortAsItWas) {
  EXPECT_TRUE(ajustes::passa(leitor(), 19, 6 * (3 + 12 + 13) + 12));
}

}  // namespace
