// libyvrpespool loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner, a day start written into the spool of the state directory, and the closing "0000ZA" then "9930" of the driver writing nothing.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"

namespace {

TEST(SpoolBiblioteca, VersionsReportDayStartAndClosing) {
  const char* const spool = "ecf/Q47Q0001.XXX";
  std::string antes;
  emul_teste::inicia_dia({"libyvrpespool.so.u64", "IY9X 1.2.1", "IYRCB 1.2.1"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           antes = yvtest::read_file(spool);
                           unsigned char resposta[IYRCB_MAX_RESPOSTA];
                           int tam = 0;
                           EXPECT_EQ(executa(0x79, "0000ZA", resposta, &tam), 0);
                           EXPECT_NE(executa(0x79, "9930", resposta, &tam), 0);
                         });
  const std::string t = yvtest::read_file(spool);
  EXPECT_NE(t.find("\r\n \r\n \r\n \r\n \r\n \r\n \r\n"), std::string::npos) << t;
  EXPECT_GT(t.size(), 200u);
  EXPECT_EQ(t, antes);
}

}  // namespace
