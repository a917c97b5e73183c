// A fiscal day on an MP-4200 TH as the POS drives it: the receipt-emulator driver loads libyvrpebematech by its configured name over a state directory the set-up tool made, the sale's lines reach the Bematech library as one plain text behind the condensed-print set-up, every document is cut, and the print journal keeps the day.
#include <gtest/gtest.h>

#include <string>

#include "emul_dia_teste.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

TEST(Mp2032Dia, FiscalDayThroughTheReceiptDriver) {
  tecladosusb::Roteiro impressora("libmp2032.so");
  ASSERT_TRUE(impressora.carregado());
  yvtest::write_file("EMUL.INI", "FW_MODELO_IMPRESSORA=7\n");
  emul_teste::dia_fiscal("rpebematech", "", FPSETUP_EXE, 58);

  const auto c = impressora.chamadas();
  int com_itens = 0, cortes = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i].rfind("BematechTX(\"   ", 0) == 0 && c[i].find("ARROZ TIPO 1") != std::string::npos &&
        c[i].find("FEIJAO PRETO") != std::string::npos) {
      ++com_itens;
      ASSERT_GE(i, 2u);
      EXPECT_EQ(c[i - 1], "ComandoTX(<1B0F>,2)");
    }
    if (c[i] == "AcionaGuilhotina(0)") ++cortes;
  }
  EXPECT_EQ(com_itens, 1) << impressora.texto();
  EXPECT_EQ(cortes, 3) << impressora.texto();
  const std::string j = emul_teste::jornal();
  EXPECT_NE(j.find("ARROZ TIPO 1"), std::string::npos) << j;
  EXPECT_NE(j.find("FIM DE DIA"), std::string::npos) << j;
}

}  // namespace
