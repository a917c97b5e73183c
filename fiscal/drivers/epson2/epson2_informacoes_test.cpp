// The Epson driver's information codes over the stand-in: the open
// receipt's amounts, the model and firmware codes, the tax-table totals, the
// first COO's fallbacks and the cache of mode 0.
#include <gtest/gtest.h>

#include <string>

#include "epson2_teste.hpp"
#include "fpepson2.h"

namespace {

class EpsonInformacoes : public epson2_teste::Epson {
 protected:
  int info(int codigo, std::string& saida, int modo = 1) {
    char b[FPEPSON2_TAM_INFO] = "x";
    int r = f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, codigo, modo);
    saida = b;
    return r;
  }
  std::string cupom(const char* subtotal, const char* pago) {
    return std::string("01") + std::string(6, '0') + subtotal + pago;
  }
};

TEST_F(EpsonInformacoes, ReceiptAmounts) {
  modelo("TM-T88 FBIII");
  std::string s;
  struct Caso {
    const char *subtotal, *pago, *falta;
  };
  for (const Caso& c : {Caso{"0000000001500", "0000000001000", "500"}, Caso{"0000000001000", "0000000001500", "0"}}) {
    eps.define("Obter_Estado_Cupom.saida", cupom(c.subtotal, c.pago));
    ASSERT_EQ(info(3, s), 0);
    EXPECT_EQ(s, c.falta);
    ASSERT_EQ(info(1, s), 0);
    EXPECT_EQ(s, c.subtotal);
  }
  // No receipt open.
  eps.define("Obter_Estado_Cupom.saida", "00" + std::string(40, '0'));
  ASSERT_EQ(info(2, s), 0);
  EXPECT_EQ(s, "0");
  // Code 0 answers without a buffer; any other needs one; unknown codes 15.
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_info")(nullptr, 0), 0);
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_info")(nullptr, 51), 2);
  EXPECT_EQ(info(47, s), 15);
  EXPECT_EQ(info(520, s), 15);
}

TEST_F(EpsonInformacoes, ModelAndFirmwareCodes) {
  struct Caso {
    const char *modelo, *firmware;
    int codigo;
    const char* esperado;
  };
  const Caso casos[] = {
      {"TM-T88 FBII", "01.00.02", 62, "06"}, {"TM-T900F", "01.02.01", 63, "04"},
      {"TM-T900F", "01.02.00", 63, "00"},    {"TM-T900F", "01.02.00", 65, "1"},
      {"TM-T88 FBIII", "01.00.02", 34, "TM-T88 FBIII"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo + std::string(" ") + c.firmware);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    eps.define("modelo.firmware", c.firmware);
    modelo(c.modelo);
    std::string s;
    ASSERT_EQ(info(c.codigo, s), 0);
    EXPECT_EQ(s, c.esperado);
  }
}

TEST_F(EpsonInformacoes, TaxTableTotalsAndFirstCoo) {
  modelo("TM-T88 FBIII");
  std::string s = "x";
  // No 'F' row: the empty text and 0.
  ASSERT_EQ(info(100, s), 0);
  EXPECT_EQ(s, "");
  eps.define("Obter_Tabela_Aliquotas.saida", "T11800                 F1    00000000000001234");
  ASSERT_EQ(info(100, s), 0);
  EXPECT_EQ(s, "00000000000001234");
  // The first COO: the day's data, else the COO-initial file, else the COO.
  eps.define("modelo.coo", "321");
  eps.define("Obter_Dados_Jornada.saida", std::string(28, '0') + "000100000200" + std::string(24, '0') + "10");
  ASSERT_EQ(info(52, s), 0);
  EXPECT_EQ(s, "000100");
  eps.define("Obter_Dados_Jornada.saida", std::string(28, '0') + "000100000200" + std::string(24, '0') + "00");
  ASSERT_EQ(info(52, s), 0);
  EXPECT_EQ(s, "201");
  eps.define("Obter_Dados_Jornada.erro", "0E14");
  ASSERT_EQ(info(52, s), 0);
  EXPECT_EQ(s, "000321");
  yvtest::write_file("EPSCOOIN.TXT", "250");
  ASSERT_EQ(info(52, s), 0);
  EXPECT_EQ(s, "250");
}

// Mode 0 serves the counters read once; any other mode reads them again.
TEST_F(EpsonInformacoes, CacheOfModeZero) {
  modelo("TM-T88 FBIII");
  eps.define("modelo.crz", "41");
  std::string s;
  eps.limpa();
  ASSERT_EQ(info(51, s, 0), 0);
  ASSERT_EQ(info(53, s, 0), 0);
  EXPECT_EQ(s, "000041");
  EXPECT_EQ(eps.conta("Obter_Contadores"), 1);
  ASSERT_EQ(info(53, s), 0);
  EXPECT_EQ(eps.conta("Obter_Contadores"), 2);
  // A deferred reduction counts.
  *f<int32_t*>("ECFIF_modo_reducao") = 1;
  ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
  ASSERT_EQ(info(53, s), 0);
  EXPECT_EQ(s, "42");
}

}  // namespace
