// A fiscal day on a Sweda SI-300 as the POS drives it: the receipt-emulator driver loads libyvrpesweda300 by its configured name over a state directory the set-up tool made, the sale's lines reach the Sweda library in one tag text, every document is cut, and the print journal keeps the day.
#include <gtest/gtest.h>

#include <string>

#include "emul_dia_teste.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

TEST(SwedaDia, FiscalDayThroughTheReceiptDriver) {
  tecladosusb::Roteiro impressora("libSWSIM.so");
  ASSERT_TRUE(impressora.carregado());
  impressora.define("SI300_rStatusGuilhotina", "1");
  emul_teste::dia_fiscal("rpesweda300", "", FPSETUP_EXE);

  int com_itens = 0, cortes = 0;
  for (const auto& l : impressora.chamadas()) {
    if (l.rfind("SI300_iImprimirTexto(\"<cespl>38</cespl><c>", 0) == 0 && l.find("ARROZ TIPO 1") != std::string::npos &&
        l.find("FEIJAO PRETO") != std::string::npos)
      ++com_itens;
    if (l == "SI300_iImprimirTexto(\"<gui></gui>\",11)") ++cortes;
  }
  EXPECT_EQ(com_itens, 1) << impressora.texto();
  EXPECT_EQ(cortes, 3) << impressora.texto();
  const std::string j = emul_teste::jornal();
  EXPECT_NE(j.find("ARROZ TIPO 1"), std::string::npos) << j;
  EXPECT_NE(j.find("FIM DE DIA"), std::string::npos) << j;
}

}  // namespace
