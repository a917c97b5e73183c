// A fiscal day on a SureMark printer as the POS drives it: the receipt-emulator driver loads libyvrpesuremark by its configured name over a state directory the set-up tool made, the lines reach the maker's library stand-in gathered in few prints, and the end of the protocol closes the print journal.
#include <gtest/gtest.h>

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

}  // namespace
