// libyvrpeperto loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner, a day start printed and ejected, and the closing "0000ZA" then "9930" of the driver printing nothing.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(PertoBiblioteca, VersionsReportDayStartAndClosing) {
  tecladosusb::Roteiro impressora("libPertoReceiptPrinter.so.1");
  ASSERT_TRUE(impressora.carregado());
  std::string depois;
  emul_teste::inicia_dia({"libyvrpeperto.so.u64", "IY9X 1.1.14", "IYRCB 1.1.14"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           depois = impressora.texto();
                           unsigned char resposta[IYRCB_MAX_RESPOSTA];
                           int tam = 0;
                           EXPECT_EQ(executa(0x79, "0000ZA", resposta, &tam), 0);
                           // The document is not printed.
                           EXPECT_NE(executa(0x79, "9930", resposta, &tam), 0);
                           EXPECT_EQ(executa(0x55, "00", resposta, &tam), 0);
                         });
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("PTR_Open(\"ServSerial\")"), std::string::npos) << t;
  EXPECT_NE(t.find("PTR_SetFont(h,1)\nPTR_PrintBuffer(h,\""), std::string::npos) << t;
  EXPECT_NE(t.find("PTR_Eject(h)"), std::string::npos) << t;
  EXPECT_EQ(t.substr(depois.size()).find("ZA"), std::string::npos) << t.substr(depois.size());
}

}  // namespace
