// libyvrpebematech loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed on the port given and cut.
#include <gtest/gtest.h>

#include <string>

#include "emul_biblioteca_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(Mp2032Biblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libmp2032.so");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=5\n");
  emul_teste::inicia_dia({"libyvrpebematech.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 2);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("IniciaPorta(\"/dev/ttyS1\")\nConfiguraModeloImpressora(5)"), std::string::npos) << t;
  EXPECT_NE(t.find("ComandoTX(<1B0F>,2)\nBematechTX(\"   "), std::string::npos) << t;
  EXPECT_NE(t.find("AcionaGuilhotina(0)"), std::string::npos) << t;
}

// Every text reaches BematechTX through the printer filter: the day start's
// "INÍCIO DE DIA" and "Operações" as plain letters, and a free text's control
// bytes (which the printer would obey) as blanks.
TEST(Mp2032Biblioteca, TextsReachTheLibraryFiltered) {
  tecladosusb::Roteiro impressora("libmp2032.so");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=5\n");
  emul_teste::inicia_dia({"libyvrpebematech.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 0,
                         [](IYRCB_executa_comando_t executa) {
                           emul_teste::relatorio_com_textos(executa, {{0x21, "LIVRE\x1B" "d\x09" "CONTROLE"},
                                                                      {0x55, "00"}});
                         });
  std::string impresso;
  for (const std::string& c : impressora.chamadas()) {
    if (c.rfind("BematechTX(", 0) == 0) impresso += c + "\n";
  }
  EXPECT_NE(impresso.find("I N I C I O"), std::string::npos) << impresso;
  EXPECT_NE(impresso.find("Operacoes"), std::string::npos) << impresso;
  EXPECT_NE(impresso.find("LIVRE d CONTROLE"), std::string::npos) << impresso;
  // The stand-in writes every byte outside 0x20..0x7E as \xNN; its own line
  // ends are \n.
  EXPECT_EQ(impresso.find("\\x"), std::string::npos) << impresso;
}

}  // namespace
