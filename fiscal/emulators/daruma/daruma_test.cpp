// libyvrpedaruma loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed in the tag language and cut on a DR800 with a cutter.
#include <gtest/gtest.h>

#include <string>

#include "darumaframework_teste.hpp"
#include "emul_biblioteca_teste.hpp"

namespace {

TEST(DarumaBiblioteca, VersionsReportAndDayStart) {
  darumaframework::Roteiro framework;
  ASSERT_TRUE(framework.carregado());
  framework.define("rConsultaStatusImpressora_DUAL_DarumaFramework.saida", "1");
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=1\n");
  emul_teste::inicia_dia({"libyvrpedaruma.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE);
  const std::string t = framework.texto();
  EXPECT_NE(t.find("iImprimirTexto_DUAL_DarumaFramework(\"<c>"), std::string::npos) << t;
  EXPECT_NE(t.find("iImprimirTexto_DUAL_DarumaFramework(\"<gui></gui>\",11)"), std::string::npos) << t;
  EXPECT_EQ(framework.chave("SAT\\IMPRESSORA\\PortaComunicacao"), "COM1");
}

}  // namespace
