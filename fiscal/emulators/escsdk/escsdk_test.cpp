// libyvrpeescsdk loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed on the port given and cut.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(EscSdkBiblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libescsdk-v1.2.3.so");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_VELOC_SERIAL=38400\n");
  emul_teste::inicia_dia({"libyvrpeescsdk.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 4);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("PortOpen(h,\"COM4,BAUDRATE_38400\")"), std::string::npos) << t;
  EXPECT_NE(t.find("PrintText(h,\""), std::string::npos) << t;
  EXPECT_NE(t.find("CutPaper(h,1,2)"), std::string::npos) << t;
}

}  // namespace
