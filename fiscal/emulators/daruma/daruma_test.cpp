// libyvrpedaruma loaded by file name as the receipt-emulator driver loads it, over a state directory the set-up tool made: its versions, the report's banner and a day start printed in the tag language and cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "darumaframework_teste.hpp"
#include "iyrcb.h"
#include "yvtest.hpp"

namespace {

TEST(DarumaBiblioteca, VersionsReportAndDayStart) {
  darumaframework::Roteiro framework;
  ASSERT_TRUE(framework.carregado());
  framework.define("rConsultaStatusImpressora_DUAL_DarumaFramework.saida", "1");
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=1\n");
  const std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");

  yvtest::Library lib("libyvrpedaruma.so.u64");
  ASSERT_TRUE(lib.loaded());
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_interna")(), "IY9X 2.0.7");
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_da_biblioteca")(), "IYRCB 2.0.9");
  EXPECT_STREQ(lib.sym<const char*>("IYRCB_texto_id_versao"), "IYRCB 2.0.9");
  auto executa = lib.sym<IYRCB_executa_comando_t>("IYRCB_executa_comando");
  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
  ASSERT_EQ(executa(IYRCB_BASE_ESPECIAL + IYRCB_ESPECIAL_MODO1, "%2", resposta, &tam), 0);
  EXPECT_NE(yvtest::read_file("IY9X_CONFIG.TXT").find("[IY9X 2.0.7"), std::string::npos);
  ASSERT_EQ(executa(0x31, "", resposta, &tam), 0);
  ASSERT_EQ(executa(0x55, "00", resposta, &tam), 0);
  const std::string t = framework.texto();
  EXPECT_NE(t.find("iImprimirTexto_DUAL_DarumaFramework(\"<c>"), std::string::npos) << t;
  EXPECT_NE(t.find("iImprimirTexto_DUAL_DarumaFramework(\"<gui></gui>\",11)"), std::string::npos) << t;
  EXPECT_EQ(framework.chave("SAT\\IMPRESSORA\\PortaComunicacao"), "COM1");
}

}  // namespace
