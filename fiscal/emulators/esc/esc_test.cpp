// libyvrpeesc loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed on the port given and cut.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(EscBiblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libesc.so.1");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_VELOC_SERIAL=19200\n");
  emul_teste::inicia_dia({"libyvrpeesc.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 5);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("systemOpen(\"5\",19200,8,1,0,1)"), std::string::npos) << t;
  EXPECT_NE(t.find("textPrint(7,0,\""), std::string::npos) << t;
  EXPECT_NE(t.find("systemCutPaper(7,0,0,0)"), std::string::npos) << t;
}

}  // namespace
