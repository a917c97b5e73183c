// libyvrpeelgin loaded by file name as the receipt-emulator driver loads it, over a state directory the set-up tool made: its versions, the report's banner and a day start printed on the stand-in, condensed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "iyrcb.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

// Runs the built library end to end: it writes the configuration, has the set-up tool make the
// state directory, loads the library and goes through its exported functions to a printed day
// start. The order matters, since the first command reads the configuration and may open the
// printer.
TEST(ElginBiblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libE1_Impressora.so.01");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=0\n");
  const std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");

  yvtest::Library lib("libyvrpeelgin.so.u64");
  ASSERT_TRUE(lib.loaded());
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_interna")(), "IY9X 2.0.10");
  EXPECT_STREQ(lib.sym<const char* (*)()>("IYRCB_versao_da_biblioteca")(), "IYRCB 2.0.10");
  EXPECT_STREQ(lib.sym<const char*>("IYRCB_texto_id_versao"), "IYRCB 2.0.10");
  // Port 2 becomes /dev/ttyS1, and it must be set before a command opens the connection.
  lib.sym<void (*)(int)>("IYRCB_acerta_porta_serial")(2);
  auto executa = lib.sym<IYRCB_executa_comando_t>("IYRCB_executa_comando");
  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
  // Until a mode command is answered 0, ordinary commands such as 0x31 below are refused.
  ASSERT_EQ(executa(IYRCB_BASE_ESPECIAL + IYRCB_ESPECIAL_MODO1, "%2", resposta, &tam), 0);
  const std::string r = yvtest::read_file("IY9X_CONFIG.TXT");
  EXPECT_TRUE(std::regex_search(r, std::regex(R"(\n\[IY9X 2\.0\.10\(\*\); [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d\]\n)")))
      << r;
  ASSERT_EQ(executa(0x31, "", resposta, &tam), 0);
  EXPECT_NE(impressora.texto().find("AbreConexaoImpressora(2,\"i9\",\"/dev/ttyS1\",9600)"), std::string::npos);
  EXPECT_GT(impressora.conta("ImpressaoTexto"), 3);
  // The three leading blanks are the margin of condensed lines, which model 0 turns on.
  EXPECT_NE(impressora.texto().find("ImpressaoTexto(\"   "), std::string::npos) << impressora.texto();
}

}  // namespace
