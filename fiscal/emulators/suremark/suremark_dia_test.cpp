// A fiscal day on a SureMark printer as the POS drives it: the receipt-emulator driver loads libyvrpesuremark by its configured name over a state directory the set-up tool made, the lines reach the maker's library stand-in gathered in few prints, and the end of the protocol closes the print journal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fpreceipt.h"
#include "emul_dia_teste.hpp"
#include "fpshared.h"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

using emul_teste::jornal;

TEST(SuremarkDia, FiscalDayThroughTheReceiptDriver) {
  tecladosusb::Roteiro impressora("libtgcssuremark.so");
  ASSERT_TRUE(impressora.carregado());
  emul_teste::dia_fiscal("rpesuremark", "FW_IMPRIME_CONDENSADO\n", FPSETUP_EXE);

  // The sale's lines went to the printer together, several to a print, and
  // every document was cut.
  int com_itens = 0, cortes = 0;
  for (const auto& l : impressora.chamadas()) {
    if (l.rfind("imprimirTexto(", 0) == 0 && l.find("ARROZ TIPO 1") != std::string::npos &&
        l.find("FEIJAO PRETO") != std::string::npos)
      ++com_itens;
    if (l.rfind("cortarPapel(0)", 0) == 0) ++cortes;
  }
  EXPECT_EQ(com_itens, 1) << impressora.texto();
  EXPECT_EQ(cortes, 3) << impressora.texto();
  EXPECT_GT(impressora.conta("imprimirTexto"), 0);
  EXPECT_LT(impressora.conta("imprimirTexto"), impressora.conta("cmdDireto"));

  // The journal holds the day, closed and readable.
  const std::string j = jornal();
  EXPECT_NE(j.find("ARROZ TIPO 1"), std::string::npos) << j;
  EXPECT_NE(j.find("FIM DE DIA"), std::string::npos) << j;
}

int conta(const std::string& s, const std::string& t) {
  int n = 0;
  for (size_t p = s.find(t); p != std::string::npos; p = s.find(t, p + 1)) ++n;
  return n;
}

// Through the receipt driver, as the POS sees it: a reading the printer
// refused answers 22 and is not done (asked again it prints, with the COO it
// would have had); a Z it refused answers 22 done, and the fiscal-memory
// reading of that Z prints what it holds.
TEST(SuremarkDia, WhatThePrinterRefusedAnswers22) {
  tecladosusb::Roteiro impressora("libtgcssuremark.so");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("FPRECEIPT.CFG", "BIBLIOTECA=rpesuremark\n");
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=ecf\n");
  const std::string cmd = std::string(FPSETUP_EXE) + " ecf ECF=0001 FABRICACAO=1234567A > setup.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << yvtest::read_file("setup.txt");
  ASSERT_EQ(ECFIF_exec_argum(ECFIF_SERVICO, "%2"), 0);
  ASSERT_EQ(ECFIF_abre(), 0);
  ASSERT_EQ(ECFIF_espaceja(0), 0);

  impressora.define("imprimirTexto", "1");
  EXPECT_EQ(ECFIF_leitura_x(), 22);
  impressora.define("imprimirTexto", "0");
  impressora.limpa();
  EXPECT_EQ(ECFIF_leitura_x(), 0);
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  // Once: its header and its footer, nothing of the refused try.
  const std::string x = impressora.texto();
  EXPECT_EQ(conta(x, "COO:000002"), 2) << x;
  EXPECT_EQ(x.find("COO:000003"), std::string::npos) << x;

  impressora.define("imprimirTexto", "1");
  EXPECT_EQ(ECFIF_reducao_z(), 22);
  EXPECT_EQ(ECFIF_reducao_z(), 1);  // done: the day is closed
  impressora.define("imprimirTexto", "0");
  impressora.limpa();
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("00010001"), 0);
  EXPECT_EQ(ECFIF_espaceja(0), 0);
  const std::string mf = impressora.texto();
  EXPECT_NE(mf.find("CRZ Inicial:0001        CRZ Final:0001"), std::string::npos) << mf;
  EXPECT_EQ(mf.find("COO:000003"), std::string::npos) << mf;
  ECFIF_fim_protocolo();
}

}  // namespace
