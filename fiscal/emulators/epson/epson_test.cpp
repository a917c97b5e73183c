// libyvrpeepson loaded by file name as the receipt-emulator driver loads it: its versions, the report's banner and a day start printed in the tag language on the port given and cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emul_biblioteca_teste.hpp"
#include "latin1.h"
#include "tecladosusb_roteiro.hpp"

namespace {

TEST(EpsonBiblioteca, VersionsReportAndDayStart) {
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_VELOC_SERIAL=115200\n");
  emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 3);
  const std::string t = impressora.texto();
  EXPECT_NE(t.find("ConfiguraTaxaSerial(115200)\nIniciaPorta(\"COM3\")"), std::string::npos) << t;
  EXPECT_NE(t.find("ImprimeTextoTag(\"<cespl>38</cespl><c>   "), std::string::npos) << t;
  EXPECT_NE(t.find("AcionaGuilhotina(0)"), std::string::npos) << t;
}

// The TM-T20 (the stand-in's model) prints the library's code page: the
// day start's "Operações" reaches it as plain letters.
TEST(EpsonBiblioteca, TmT20TextsReachTheLibraryFiltered) {
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE);
  std::string impresso;
  for (const std::string& c : impressora.chamadas())
    if (c.rfind("ImprimeTextoTag(", 0) == 0) impresso += c + "\n";
  EXPECT_NE(impresso.find("Operacoes"), std::string::npos) << impresso;
  EXPECT_EQ(impresso.find("\\x"), std::string::npos) << impresso;
}

// Every model the adapter knows prints the library's code page: what its
// lines carry (the day start's "Operações", accented free text, ordinary
// and double width, the text block a model without barcodes prints) reaches
// the library as the Latin-1 filter leaves it, no byte of it one the filter
// would change.
TEST(EpsonBiblioteca, EveryModelGetsItsTextsFiltered) {
  const char* const modelos[] = {"_TM-H6000IV", "_TM-T20",  "_TM-T20X",  "_TM-T70II", "_TM-T81", "_TM-T88V",
                                 "_TM-U220",    "_ELGIN i9", "_ELGIN I9", "_GP-80300", "_G250",   "Perto Printer"};
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  for (const char* modelo : modelos) {
    SCOPED_TRACE(modelo);
    std::filesystem::remove_all("ecf");
    impressora.limpa();
    impressora.define("LeModelo.saida", modelo);
    emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 0,
                           [&](IYRCB_executa_comando_t executa) {
                             emul_teste::relatorio_com_textos(
                                 executa, {{0x21, "A\xC7\xC3O \xC9 \xD3TIMA"}, {0x22, "\xDALTIMA"}});
                             unsigned char resposta[IYRCB_MAX_RESPOSTA];
                             int tam = 0;
                             EXPECT_EQ(executa(0x77, "03ABC123", resposta, &tam), 0);
                             EXPECT_EQ(executa(0x55, "00", resposta, &tam), 0);
                           });
    const std::string t = impressora.texto();
    EXPECT_NE(t.find("Operacoes"), std::string::npos) << t;
    EXPECT_NE(t.find("ACAO E OTIMA"), std::string::npos) << t;
    // The journal writes every byte outside 32..126 as \xHH.
    for (std::size_t p = t.find("\\x"); p != std::string::npos; p = t.find("\\x", p + 1)) {
      const int byte = std::stoi(t.substr(p + 2, 2), nullptr, 16);
      EXPECT_EQ(Y8859_filtra_carac(byte), byte) << t.substr(p, 4) << " in\n" << t;
    }
  }
}

// Free text on a printer that refuses the gathered lines: a text that
// answered 0 is printed, once, when the printer answers again; one that did
// not fit answers 22 and is sent again by the POS.
TEST(EpsonBiblioteca, FreeTextThatAnswered0IsPrintedOnce) {
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           unsigned char resposta[IYRCB_MAX_RESPOSTA];
                           int tam = 0;
                           ASSERT_EQ(executa(0x33, "1", resposta, &tam), 0);
                           ASSERT_EQ(executa(0x55, "00", resposta, &tam), 0);
                           impressora.define("ImprimeTextoTag", "0");
                           std::vector<int> respostas;
                           for (int i = 0; i < 30; ++i) {
                             const std::string t = "TEXTO LIVRE " + std::to_string(100 + i) + std::string(30, '.');
                             respostas.push_back(executa(0x21, t.c_str(), resposta, &tam));
                           }
                           EXPECT_EQ(respostas.front(), 0);
                           EXPECT_EQ(respostas.back(), 22);
                           impressora.define("ImprimeTextoTag", "1");
                           impressora.limpa();
                           for (int i = 0; i < 30; ++i) {
                             if (respostas[static_cast<size_t>(i)] == 0) continue;
                             const std::string t = "TEXTO LIVRE " + std::to_string(100 + i) + std::string(30, '.');
                             EXPECT_EQ(executa(0x21, t.c_str(), resposta, &tam), 0) << i;
                           }
                           ASSERT_EQ(executa(0x55, "00", resposta, &tam), 0);
                         });
  const std::string t = impressora.texto();
  for (int i = 0; i < 30; ++i) {
    const std::string l = "TEXTO LIVRE " + std::to_string(100 + i);
    const size_t p = t.find(l);
    EXPECT_NE(p, std::string::npos) << l << "\n" << t;
    if (p != std::string::npos) {
      EXPECT_EQ(t.find(l, p + 1), std::string::npos) << l << "\n" << t;
    }
  }
}

// A SAT extract or a tag text the library refused is not on paper: 22 and
// nothing sent after it; asked again once the library answers, it prints.
TEST(EpsonBiblioteca, RefusedSatExtractAnswers22) {
  struct Caso {
    const char* endereco;
    const char* funcao;
    const char* recusa;
    const char* chamada;
  };
  const Caso casos[] = {
      {"9910", "EPSON_SAT_Imprimir", "0", "EPSON_SAT_Imprimir(\"<CFe/>\",\"C\")"},
      {"9913", "EPSON_SAT_Imprimir", "-1", "EPSON_SAT_Imprimir(\"<CFe/>\",\"S\")"},
      {"9940", "ImprimeTextoTag", "0", "ImprimeTextoTag(\"<CFe/>\")"},
  };
  tecladosusb::Roteiro impressora("libInterfaceEpsonNF.so.1");
  ASSERT_TRUE(impressora.carregado());
  emul_teste::inicia_dia({"libyvrpeepson.so.u64", "IY9X 2.0.7", "IYRCB 2.0.9"}, FPSETUP_EXE, 0,
                         [&](IYRCB_executa_comando_t executa) {
                           for (const Caso& c : casos)
                             emul_teste::documento_recusado(
                                 executa, c.endereco,
                                 [&](bool recusada) {
                                   // The stand-in's limpa() forgets its script too.
                                   impressora.limpa();
                                   if (recusada) impressora.define(c.funcao, c.recusa);
                                 },
                                 [&] { return impressora.chamadas(); }, c.chamada);
                         });
}

}  // namespace
