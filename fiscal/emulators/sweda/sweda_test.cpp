// libyvrpesweda300 and libyvrpeswedasi loaded by file name as the receipt-emulator driver loads them, over a state directory the set-up tool made: their versions, the report's banner and a day start printed in the tag language and cut by the spacing command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "iyrcb.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

struct Caso {
  const char* biblioteca;
  const char* sweda;
  const char* interna;
  const char* versao;
};

void dia(const Caso& c) {
  tecladosusb::Roteiro impressora(c.sweda);
  ASSERT_TRUE(impressora.carregado());
  impressora.define("SI300_rStatusGuilhotina", "1");
  impressora.define("SI300_rConsultaStatusImpressora.4", "1");
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
  const std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");

  yvtest::Library lib(c.biblioteca);
  ASSERT_TRUE(lib.loaded());
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_interna")(), c.interna);
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_da_biblioteca")(), c.versao);
  EXPECT_STREQ(lib.sym<const char*>("IYRCB_texto_id_versao"), c.versao);
  auto executa = lib.sym<IYRCB_executa_comando_t>("IYRCB_executa_comando");
  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
  ASSERT_EQ(executa(IYRCB_BASE_ESPECIAL + IYRCB_ESPECIAL_MODO1, "%2", resposta, &tam), 0);
  const std::string r = yvtest::read_file("IY9X_CONFIG.TXT");
  EXPECT_NE(r.find(std::string("[") + c.interna), std::string::npos) << r;
  ASSERT_EQ(executa(0x31, "", resposta, &tam), 0);
  // The gathered lines go out at the cut.
  ASSERT_EQ(executa(0x55, "00", resposta, &tam), 0);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("SI300_iImprimirTexto(\"<cespl>38</cespl><c>"), std::string::npos) << t;
  EXPECT_NE(t.find("SI300_iImprimirTexto(\"<gui></gui>\",11)"), std::string::npos) << t;
}

TEST(SwedaBiblioteca, Sweda300VersionsReportAndDayStart) {
  dia({"libyvrpesweda300.so.u64", "libSWSIM.so", "IY9X 2.0.4", "IYRCB 2.0.6"});
}

TEST(SwedaBiblioteca, SwedaSiVersionsReportAndDayStart) {
  dia({"libyvrpeswedasi.so.u64", "libSI.so", "IY9X 1.2.1", "IYRCB 1.2.1"});
}

}  // namespace
