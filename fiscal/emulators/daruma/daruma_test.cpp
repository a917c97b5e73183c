// libyvrpedaruma loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed in the tag language and cut on a DR800 with a cutter.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// Every text reaches the framework through the printer filter: the day
// start's "INÍCIO DE DIA" and "Operações" as plain letters, and a free text's
// control bytes as blanks.
TEST(DarumaBiblioteca, TextsReachTheFrameworkFiltered) {
  darumaframework::Roteiro framework;
  ASSERT_TRUE(framework.carregado());
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=1\n");
  emul_teste::inicia_dia({"libyvrpedaruma.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 0,
                         [](IYRCB_executa_comando_t executa) {
                           emul_teste::relatorio_com_textos(executa, {{0x21, "LIVRE\x1B" "COM\x01" "CONTROLE"},
                                                                      {0x55, "00"}});
                         });
  std::string impresso;
  for (const std::string& c : framework.chamadas("iImprimirTexto_DUAL_DarumaFramework(")) impresso += c + "\n";
  EXPECT_NE(impresso.find("I N I C I O"), std::string::npos) << impresso;
  EXPECT_NE(impresso.find("Operacoes"), std::string::npos) << impresso;
  EXPECT_NE(impresso.find("LIVRE COM CONTROLE"), std::string::npos) << impresso;
  for (unsigned char c : impresso) EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n') << static_cast<int>(c);
}

// A SAT extract the framework refused is not on paper: 22 and nothing sent
// after it; asked again once the framework answers, it prints.
TEST(DarumaBiblioteca, RefusedSatExtractAnswers22) {
  const std::pair<const char*, const char*> casos[] = {{"9910", "-2"}, {"9913", "-27"}};
  darumaframework::Roteiro framework;
  ASSERT_TRUE(framework.carregado());
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=1\n");
  emul_teste::inicia_dia({"libyvrpedaruma.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           for (const auto& [endereco, recusa] : casos)
                             emul_teste::documento_recusado(
                                 executa, endereco,
                                 [&](bool recusada) {
                                   framework.limpa();
                                   if (recusada)
                                     framework.define("iImprimirCFe_SAT_Daruma", recusa);
                                   else
                                     framework.remove("iImprimirCFe_SAT_Daruma");
                                 },
                                 [&] { return framework.chamadas(); }, "iImprimirCFe_SAT_Daruma(\"<CFe/>\",\"1\")");
                         });
}

}  // namespace
