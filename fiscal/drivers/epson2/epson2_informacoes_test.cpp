// The Epson driver's information codes over the stand-in: the open
// receipt's amounts, the model and firmware codes, the tax-table totals, the
// first COO's fallbacks and the cache of mode 0.
#include <gtest/gtest.h>

#include <initializer_list>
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
  // An SCU reply of '|'-separated fields, field 0 first.
  static std::string campos(std::initializer_list<std::string> v) {
    std::string t;
    for (const std::string& c : v) t += (&c == v.begin() ? "" : "|") + c;
    return t;
  }
  static std::string digitos(const std::string& v, std::size_t n) { return std::string(n - v.size(), '0') + v; }
  struct Caso {
    int codigo;
    const char* esperado;
  };
  // Another printer on the line: the kept version answer is read again.
  void troca_modelo(const char* nome) {
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(nome);
  }
  void confere(std::initializer_list<Caso> casos) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.codigo);
      std::string s;
      ASSERT_EQ(info(c.codigo, s), 0);
      EXPECT_EQ(s, c.esperado);
    }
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
  // The file's number whole; one that holds no number is no COO: the
  // printer's, as with no file.
  yvtest::write_file("EPSCOOIN.TXT", "1000250");
  ASSERT_EQ(info(52, s), 0);
  EXPECT_EQ(s, "1000250");
  yvtest::write_file("EPSCOOIN.TXT", "250x");
  ASSERT_EQ(info(52, s), 0);
  EXPECT_EQ(s, "000321");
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

// The day's totals: the first generation's calls, the SCU day-totals
// query's fields; a start-of-day total is never a wrapped-around number.
TEST_F(EpsonInformacoes, DayTotalsInBothGenerations) {
  modelo("TM-T88 FBIII");
  eps.define("Obter_GT.saida", digitos("900000", 18));
  eps.define("Obter_Total_Bruto.saida", digitos("150000", 18));
  eps.define("Obter_Total_Cancelado.saida", digitos("100", 17) + digitos("25", 17));
  eps.define("Obter_Total_Descontos.saida", digitos("200", 17) + digitos("30", 17));
  eps.define("Obter_Total_Acrescimos.saida", digitos("300", 17) + digitos("0", 17));
  confere({{20, "750000"}, {21, "000000000000900000"}, {22, "000000000000150000"}, {300, "125"}, {330, "230"},
           {360, "300"}, {900, "25"}, {930, "30"}, {960, "0"}});
  eps.define("Obter_Total_Bruto.saida", digitos("990000", 18));
  confere({{20, "0"}});
  std::string s;
  eps.define("Obter_GT.erro", "0E14");
  EXPECT_EQ(info(21, s), 19);

  troca_modelo("TM-T900F");
  eps.define("SCU_Obter_Dados.4.0", campos({"x", "500000", "x", "120000", "x", "11", "x", "22", "x", "3", "x", "4",
                                             "x", "x", "x", "55", "x", "6"}));
  confere({{20, "380000"}, {21, "500000"}, {22, "120000"}, {300, "14"}, {330, "26"}, {360, "61"}, {900, "3"},
           {930, "4"}, {960, "6"}});
  eps.define("SCU_Obter_Dados.6.1", campos({"x", "71", "x", "72", "x", "73"}));
  confere({{100, "71"}, {110, "72"}, {120, "73"}});
}

TEST_F(EpsonInformacoes, TaxpayerAndHeaderLines) {
  modelo("TM-T88 FBIII");
  eps.define("Obter_Cliche_UsuarioEX.saida", "  LOJA UM" + std::string(47, ' ') + std::string(56, 'x') + "SEGUNDA" +
                                                 std::string(49, ' ') + "  TERCEIRA  ");
  confere({{43, "12345678000190"}, {44, "111222333444"}, {64, "1234567"}, {45, "LOJA UM"},
           {46, "SEGUNDA TERCEIRA"}});
  // A full second line takes no blank before the third.
  eps.define("Obter_Cliche_UsuarioEX.saida", std::string(112, ' ') + std::string(56, 'A') + "B");
  confere({{46, (std::string(56, 'A') + "B").c_str()}});

  troca_modelo("TM-T900F");
  // The query's own reply, cut before the punctuation goes.
  eps.define("SCU_Obter_Dados.15.8", "98.765.432/0001-10|9");
  eps.define("SCU_Obter_Dados.15.9", "1.2.3");
  eps.define("SCU_Obter_Dados.15.10", "IM-77");
  eps.define("SCU_Obter_Dados.15.15", "  CABECALHO " + std::string(60, 'z'));
  eps.define("SCU_Obter_Dados.15.17", "LINHA DOIS\nLINHA TRES");
  confere({{43, "98765432000110"}, {44, "123"}, {64, "IM77"}, {45, ("CABECALHO " + std::string(36, 'z')).c_str()},
           {46, "LINHA DOIS"}});
}

TEST_F(EpsonInformacoes, FirmwareDateMfdShareAndIssFlag) {
  for (const char* m : {"TM-T88 FBIII", "TM-T900F"}) {
    SCOPED_TRACE(m);
    troca_modelo(m);
    eps.define("Obter_Versao_SWBasicoEX.saida2", "21102009");
    eps.define("Obter_Versao_SWBasicoEX.saida3", "134501");
    eps.define("Obter_Desconto_Iss.saida", "S");
    confere({{41, "20091021134501"}, {30, "1"}});
    eps.define("Obter_Desconto_Iss.saida", "N");
    confere({{30, "0"}});
    struct Mfd {
      const char *a, *b, *esperado;
    };
    for (const Mfd& c : {Mfd{"000100000", "000025000", "2500"}, Mfd{"000100000", "000000300", "0030"},
                         Mfd{"000100000", "000100000", "0"}, Mfd{"000000000", "000000000", "0"}}) {
      eps.define("Obter_Estado_MFD.saida", std::string(c.a) + c.b);
      confere({{49, c.esperado}});
    }
  }
}

// The start-of-day total as the reduction reports it: the gross sales'
// second output, or reduction n's data (n = 1 when the CRZ is 0 or unread).
TEST_F(EpsonInformacoes, GrandTotalOfTheReduction) {
  modelo("TM-T88 FBIII");
  eps.define("Obter_Venda_Bruta.saida2", "000000001234567XYZ");
  confere({{70, "000000001234567"}});

  troca_modelo("TM-T900F");
  eps.define("SCU_Obter_Dados.1.4", campos({"x", "0042"}));
  eps.define("SCU_Obter_Dados.17.42", campos({"0", "1", "2", "3", "4", "5", "6", "4242"}));
  eps.define("SCU_Obter_Dados.17.1", campos({"0", "1", "2", "3", "4", "5", "6", "1111"}));
  confere({{70, "4242"}});
  eps.define("SCU_Obter_Dados.1.4", campos({"x", "0"}));
  confere({{70, "1111"}});
  eps.define("SCU_Obter_Dados.erro", "0E14");
  std::string s;
  EXPECT_EQ(info(70, s), 19);
}

// The totals per rate: the n-th rate of each kind through the tax records,
// read once per position for mode 0.
TEST_F(EpsonInformacoes, RateTotals) {
  modelo("TM-T88 FBIII");
  eps.define("modelo.aliquotas", "T1800|S0500|T1200");
  eps.define("Obter_Tabela_Aliquotas.saida", "T11800" + digitos("111", 17) + "S20500" + digitos("222", 17) +
                                                 "T31200" + digitos("333", 17));
  eps.limpa();
  confere({{200, "00000000000000111"}, {201, "00000000000000333"}, {250, "00000000000000222"}});
  const int lidas = eps.conta("Obter_Tabela_Aliquotas");
  std::string s;
  EXPECT_EQ(info(202, s), 15);
  EXPECT_EQ(info(251, s), 15);
  EXPECT_EQ(info(229, s), 15);
  // Mode 0 serves the tax records and the table from the cache.
  ASSERT_EQ(info(201, s, 0), 0);
  eps.limpa();
  ASSERT_EQ(info(200, s, 0), 0);
  ASSERT_EQ(info(250, s, 0), 0);
  EXPECT_EQ(s, "00000000000000222");
  EXPECT_EQ(eps.conta("Obter_Tabela_Aliquotas"), 0);
  EXPECT_GT(lidas, 1);
  // Codes the driver does not answer.
  for (int c : {47, 50, 60, 500, 549, 280})
    EXPECT_EQ(info(c, s), 15) << c;
}

// Each call generation has its own cache: a printer of the other generation
// never gets the first one's replies.
TEST_F(EpsonInformacoes, CachePerCallGeneration) {
  modelo("TM-T88 FBIII");
  eps.define("modelo.coo", "123");
  std::string s;
  ASSERT_EQ(info(51, s, 0), 0);
  EXPECT_EQ(s, "000123");
  eps.define("modelo.nome", "TM-T900F");
  eps.define("SCU_Obter_Dados.1.0", campos({"0", "000000124"}));
  *f<int32_t*>("FPEPSON2_modelo_ecf") = 10;
  eps.limpa();
  ASSERT_EQ(info(51, s, 0), 0);
  EXPECT_EQ(s, "000000124");
  EXPECT_EQ(eps.conta("SCU_Obter_Dados"), 1);
}

// A number the library answers cut short, with other characters or past
// its field is that call's failure (30), never read as the number of its
// first digits: the MFD share, the reduction whose grand total is read, the
// decimals every amount is scaled by and the open document's state.
// The counters the driver counts on (a withdrawal kept without a printer
// document, a deferred reduction) are the printer's whole fields plus one:
// a field that is no counter is its failure, never 1 nor its first digits
// plus one.
TEST_F(EpsonInformacoes, CountersCountedOnAreWholeFields) {
  modelo("TM-T900F");
  bloco()[kDocAberto] = 2;
  grava_int(kRepIndiceCnf, 1);
  *f<int32_t*>("ECFIF_modo_reducao") = 1;
  ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
  struct Contador {
    const char* campo;
    int resultado;
    const char* esperado;
  };
  for (const Contador& c : {Contador{"000000099", 0, "100"}, Contador{"12x", 30, ""}, Contador{"", 30, ""},
                            Contador{"1000000000", 30, ""}}) {
    for (int codigo : {51, 53}) {
      SCOPED_TRACE(std::to_string(codigo) + " \"" + c.campo + "\"");
      const std::string coo = codigo == 51 ? c.campo : "1", crz = codigo == 53 ? c.campo : "1";
      eps.define("SCU_Obter_Dados.1.0", campos({"x", coo, "x", "0", "x", "0", "x", crz, "x", "0"}));
      std::string s;
      EXPECT_EQ(info(codigo, s), c.resultado);
      if (c.resultado == 0) {
        EXPECT_EQ(s, c.esperado);
      }
    }
  }
}

TEST_F(EpsonInformacoes, NumbersTheLibraryDidNotGiveAreItsFailure) {
  modelo("TM-T88 FBIII");
  std::string s;
  eps.define("Obter_Estado_MFD.saida", "000001000" "00000005");
  EXPECT_EQ(info(49, s), 30);
  eps.define("Obter_Estado_MFD.saida", "000001000" "0000000A5");
  EXPECT_EQ(info(49, s), 30);
  eps.define("Obter_Estado_MFD.saida", "000001000" "000000250");
  ASSERT_EQ(info(49, s), 0);
  EXPECT_EQ(s, "2500");

  // The decimals: a reply cut short sends no item.
  eps.define("Obter_Casas_Decimais.saida", "0033");
  eps.limpa();
  auto item = f<int (*)(const char*, const char*, const char*, const char*, const char*, const char*)>(
      "FPEPSON2_registra_item");
  EXPECT_EQ(item("1", "CAFE", "1000", "UN", "150", "T01"), 30);
  EXPECT_EQ(eps.conta("Fiscal_Vender_Item"), 0);

  troca_modelo("TM-T900F");
  eps.define("SCU_Obter_Dados.1.4", "x|12345");
  EXPECT_EQ(info(70, s), 30);
  EXPECT_EQ(eps.texto().find("SCU_Obter_Dados(\"17\""), std::string::npos);
  eps.define("SCU_Obter_Dados.1.4", "x|9999");
  eps.define("SCU_Obter_Dados.17.9999", campos({"0", "1", "2", "3", "4", "5", "6", "4242"}));
  EXPECT_EQ(info(70, s), 0);
  EXPECT_NE(eps.texto().find("SCU_Obter_Dados(\"17\",\"9999\")"), std::string::npos);

  unsigned char estado = 0;
  eps.define("SCU_Obter_Dados.16.5", "1X");
  EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&estado), 30);
  eps.define("SCU_Obter_Dados.16.5", "10");
  EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&estado), 0);
  EXPECT_EQ(estado, 3);
}

}  // namespace
