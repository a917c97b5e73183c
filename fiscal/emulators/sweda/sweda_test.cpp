// libyvrpesweda300 and libyvrpeswedasi loaded by file name as the receipt-emulator driver loads them: their versions, the report's banner and a day start printed in the tag language and cut.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

void dia(const emul_teste::biblioteca_esperada& b, const char* sweda) {
  tecladosusb::Roteiro impressora(sweda);
  ASSERT_TRUE(impressora.carregado());
  impressora.define("SI300_rStatusGuilhotina", "1");
  impressora.define("SI300_rConsultaStatusImpressora.4", "1");
  emul_teste::inicia_dia(b, FPSETUP_EXE);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("SI300_iImprimirTexto(\"<cespl>38</cespl><c>"), std::string::npos) << t;
  EXPECT_NE(t.find("SI300_iImprimirTexto(\"<gui></gui>\",11)"), std::string::npos) << t;
}

TEST(SwedaBiblioteca, Sweda300VersionsReportAndDayStart) {
  dia({"libyvrpesweda300.so.u64", "IY9X 2.0.4", "IYRCB 2.0.6"}, "libSWSIM.so");
}

TEST(SwedaBiblioteca, SwedaSiVersionsReportAndDayStart) {
  dia({"libyvrpeswedasi.so.u64", "IY9X 1.2.1", "IYRCB 1.2.1"}, "libSI.so");
}

}  // namespace
