// libyvrpeepson loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed in the tag language on the port given and cut.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(EpsonBiblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_VELOC_SERIAL=115200\n");
  emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 3);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("ConfiguraTaxaSerial(115200)\nIniciaPorta(\"COM3\")"), std::string::npos) << t;
  EXPECT_NE(t.find("ImprimeTextoTag(\"<cespl>38</cespl><c>   "), std::string::npos) << t;
  EXPECT_NE(t.find("AcionaGuilhotina(0)"), std::string::npos) << t;
}

}  // namespace
