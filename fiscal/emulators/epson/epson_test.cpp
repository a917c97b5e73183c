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

// The TM-T20 (the stand-in's model) prints the library's code page: the
// day start's "Operações" reaches it as plain letters.
TEST(EpsonBiblioteca, TmT20TextsReachTheLibraryFiltered) {
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE);
  std::string impresso;
  for (const std::string& c : impressora.chamadas())
    if (c.rfind("ImprimeTextoTag(", 0) == 0) impresso += c + "\n";
  EXPECT_NE(impresso.find("Operacoes"), std::string::npos) << impresso;
  EXPECT_EQ(impresso.find("\\x"), std::string::npos) << impresso;
}

}  // namespace
