// libyvrpebematech loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed on the port given and cut.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(Mp2032Biblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libmp2032.so");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=5\n");
  emul_teste::inicia_dia({"libyvrpebematech.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 2);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("IniciaPorta(\"/dev/ttyS1\")\nConfiguraModeloImpressora(5)"), std::string::npos) << t;
  EXPECT_NE(t.find("ComandoTX(<1B0F>,2)\nBematechTX(\"   "), std::string::npos) << t;
  EXPECT_NE(t.find("AcionaGuilhotina(0)"), std::string::npos) << t;
}

}  // namespace
