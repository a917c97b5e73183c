// The Bematech driver's information codes, loaded by file name over the
// stand-in: texts built from the maker's answers by kind of model, the
// amounts of the open document, the totals per tax rate from the cache and
// the retry of a reading the printer does not answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"

namespace {

using bematech2_teste::Bematech;
using Textos = std::vector<std::string>;

class Informacoes : public Bematech {
 protected:
  int info(int codigo, std::string& s, int modo = 1) {
    char b[FPBEMATECH2_TAM_INFO] = "x";
    int r = modo == 1 ? f<int (*)(char*, int)>("ECFIF_le_info")(b, codigo)
                      : f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, codigo, modo);
    s = b;
    return r;
  }
  std::string info(int codigo) {
    std::string s;
    EXPECT_EQ(info(codigo, s), 0) << codigo;
    return s;
  }
  void total_pago(uint64_t v) { std::memcpy(bloco() + kTotalPago, &v, sizeof v); }
};

// Texts of the maker's answers and the fixed ones, by model.
TEST_F(Informacoes, Texts) {
  struct Caso {
    const char* modelo;
    int codigo;
    const char* chave;  // the answer scripted, or null
    const char* saida;
    const char* esperado;
  };
  const Caso casos[] = {
      {"MP4000FI", 33, nullptr, "", "BEMATECH"},
      {"MP4000FI", 36, nullptr, "", "BE"},
      {"MP4000FI", 62, nullptr, "", "21"},
      {"MP4000FI", 65, nullptr, "", "0"},
      {"MP4000FI", 40, "VersaoFirmwareMFD.saida", "010203", "01.02.03"},
      {"MP4000FI", 63, "VersaoFirmwareMFD.saida", "010002", "02"},
      {"MP4000FI", 63, "VersaoFirmwareMFD.saida", "019999", "00"},
      {"MP4000FI", 32, "NumeroSerieMFD.saida", "BE0123456789012345678901", "BE012345678901234567"},
      {"MP4000FI", 34, "MarcaModeloTipoImpressoraMFD.saida", "BEMATECH|MP-4000 TH FI|ECF-IF", "MP-4000 TH FI"},
      {"MP4000FI", 43, "CNPJMFD.saida", "12.345.678/0001-90", "12345678000190"},
      {"MP4000FI", 44, "InscricaoEstadualMFD.saida", "110.042.490.114", "110042490114"},
      {"MP4000FI", 64, "InscricaoMunicipalMFD.saida", "1.234.567-8", "12345678"},
      {"MP4000FI", 49, "PercentualLivreMFD.saida", "00,00", "10000"},
      {"MP4000FI", 49, "PercentualLivreMFD.saida", "87,65", "1235"},
      {"MP4000FI", 45, "ClicheProprietario.saida", "  \x1b" "ELOJA\x1b" "F UM\nRUA A\nCENTRO", "LOJA UM"},
      {"MP4000FI", 46, "ClicheProprietario.saida", "LOJA UM\nRUA A, 10\nCENTRO", "RUA A, 10 CENTRO"},
      {"MP4000FI", 46, "ClicheProprietario.saida", "  ", ""},
      {"MP4000FI", 51, "NumeroCupom.saida", "000099", "000099"},
      {"MP4000FI", 53, "NumeroReducoes.saida", "0041", "0041"},
      {"MP4000FI", 21, "GrandeTotal.saida", "000000000001234567", "000000000001234567"},
      {"MP20FI", 33, nullptr, "", "BEMATECH"},
      {"MP20FI", 34, nullptr, "", "MP-20 FI"},
      {"MP20FI", 37, nullptr, "", "6"},
      {"MP20FI", 40, "VersaoFirmware.saida", "0310", "03.10"},
      {"MP20FI", 63, "VersaoFirmware.saida", "0331", "08"},
      {"MP20FI", 43, "CGC_IE.saida", "12.345.678/0001-90|110.042.490.114", "12345678000190"},
      {"MP20FI", 44, "CGC_IE.saida", "12.345.678/0001-90|110.042.490.114", "110042490114"},
      {"MP20FI", 30, nullptr, "", "0"},
      {"MP20FI", 300, "Cancelamentos.saida", "00000000001234", "00000000001234"},
      {"46793B4FI", 33, nullptr, "", "IBM"},
      {"46793B4FI", 63, nullptr, "", "01"},
      {"MP4200FI", 34, nullptr, "", "MP-4200 TH FI"},
      {"MP4200FI", 41, nullptr, "", "20140711090807"},
      {"MP4200FI", 64, nullptr, "", ""},
      {"MP4200FI", 51, "NumeroCupomCV0909.saida", "000000123", "000000123"},
      {"MP4200FI", 30, "FlagsFiscais3MFD.saida", "8", "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + std::to_string(c.codigo));
    carrega();
    modelo(c.modelo);
    if (c.chave != nullptr) bema.define(c.chave, c.saida);
    EXPECT_EQ(info(c.codigo), c.esperado);
  }
}

// The second header line starts at the column count when no line feed
// comes before it.
TEST_F(Informacoes, SecondHeaderLineWithoutLineFeed) {
  modelo("MP4000FI");  // 48 columns
  bema.define("ClicheProprietario.saida", std::string(48, 'A') + "SEGUNDA\nTERCEIRA");
  EXPECT_EQ(info(46), "SEGUNDA TERCEIRA");
}

// The amounts of the open document and the counters a kept receipt or a
// deferred reduction moves.
TEST_F(Informacoes, OpenDocument) {
  modelo("MP4000FI");
  EXPECT_EQ(info(1), "0");
  bloco()[kDocAberto] = 2;
  grava_int(kRepIndiceCnf, 29);
  grava(kRepValor, "1000");
  total_pago(1500);
  EXPECT_EQ(info(1), "1000");
  EXPECT_EQ(info(2), "1500");
  EXPECT_EQ(info(3), "0");
  total_pago(1000);
  EXPECT_EQ(info(3), "0");
  total_pago(400);
  EXPECT_EQ(info(3), "600");
  bema.define("NumeroCupom.saida", "000099");
  EXPECT_EQ(info(51), "100");
  // The printer's own receipt, and a fiscal one.
  grava_int(kRepIndiceCnf, 5);
  bema.define("SubTotalComprovanteNaoFiscalMFD.saida", "00000000000077");
  EXPECT_EQ(info(1), "00000000000077");
  bema.define("FlagsFiscais.saida", "1");
  bema.define("SubTotal.saida", "00000000012345");
  EXPECT_EQ(info(1), "00000000012345");
  // The grand total at the start of the day.
  bema.define("GrandeTotal.saida", "000000000000100000");
  bema.define("VendaBruta.saida", "000000000000002500");
  EXPECT_EQ(info(20), "97500");
  // Gross sales above the grand total are no pair the printer keeps: no
  // start of the day near 2^64.
  bema.define("VendaBruta.saida", "000000000000100001");
  std::string lido;
  EXPECT_EQ(info(20, lido), ECFIF_RESPOSTA_CURTA);
  EXPECT_EQ(lido, "x");  // the caller's buffer as it was
  bema.define("VendaBruta.saida", "000000000000002500");
  // The COO at the start of the day from its file, else the printer's.
  EXPECT_EQ(info(52), "000099");
  yvtest::write_file("BMTCOOIN.TXT", "000042");
  EXPECT_EQ(info(52), "000042");
}

// The counters the driver counts on (a withdrawal kept without a printer
// document, a deferred reduction) and the memory in use are the printer's
// whole answers: one that is no such number is its failure, never 1, nor
// its first digits plus one, nor a memory read as zeros.
TEST_F(Informacoes, AnswersThatAreNoNumberAreTheFailureOfTheReading) {
  struct Caso {
    int codigo;
    const char* chave;
    const char* saida;
    int resultado;
    const char* esperado;
  };
  const Caso casos[] = {
      {51, "NumeroCupom.saida", "000099", 0, "100"},      {51, "NumeroCupom.saida", "12x", 30, ""},
      {51, "NumeroCupom.saida", "", 30, ""},              {53, "NumeroReducoes.saida", "0041", 0, "42"},
      {53, "NumeroReducoes.saida", "12x", 30, ""},        {53, "NumeroReducoes.saida", "", 30, ""},
      {49, "PercentualLivreMFD.saida", "100,00", 0, "0"}, {49, "PercentualLivreMFD.saida", "8x,65", 30, ""},
      {49, "PercentualLivreMFD.saida", "", 30, ""},       {49, "PercentualLivreMFD.saida", "100,01", 30, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.codigo) + " \"" + c.saida + "\"");
    carrega();
    modelo("MP4000FI");
    bloco()[kDocAberto] = 2;
    grava_int(kRepIndiceCnf, 29);
    *f<int32_t*>("ECFIF_modo_reducao") = 1;
    ASSERT_EQ(op("ECFIF_rz_sem_esperar"), 0);
    bema.define(c.chave, c.saida);
    std::string s;
    EXPECT_EQ(info(c.codigo, s), c.resultado);
    if (c.resultado == 0) {
      EXPECT_EQ(s, c.esperado);
    }
  }
}

// Totals per tax rate: the n-th position of the kind, from the cache that
// mode 0 keeps between calls.
TEST_F(Informacoes, TaxRateTotals) {
  modelo("MP4000FI");
  bema.define("modelo.aliquotas", "S0500|T1800|T1200");
  std::string parciais = "00000000000111" "00000000000222" "00000000000333";
  parciais += std::string(405 - parciais.size(), '0');
  for (int k = 0; k <= 12; ++k) parciais[224 + 15 * k] = ',';  // the fields after the tax totals
  parciais.replace(225, 14, "00000000000010");  // I
  parciais.replace(240, 14, "00000000000020");  // N
  parciais.replace(255, 14, "00000000000030");  // F
  parciais.replace(315, 14, "00000000000001");
  parciais.replace(360, 14, "00000000000002");
  parciais.replace(345, 14, "00000000000004");
  parciais.replace(390, 14, "00000000000008");
  bema.define("VerificaTotalizadoresParciaisMFD.saida", parciais);
  std::string s;
  ASSERT_EQ(info(200, s, 0), 0);
  EXPECT_EQ(s, "00000000000222");
  ASSERT_EQ(info(201, s, 0), 0);
  EXPECT_EQ(s, "00000000000333");
  ASSERT_EQ(info(250, s, 0), 0);
  EXPECT_EQ(s, "00000000000111");
  EXPECT_EQ(info(202, s, 0), 15);
  EXPECT_EQ(bema.conta("VerificaTotalizadoresParciaisMFD"), 1);
  const int lidas = bema.conta("RetornoAliquotas");
  EXPECT_EQ(info(110, s, 0), 0);
  EXPECT_EQ(s, "00000000000010");
  EXPECT_EQ(bema.conta("VerificaTotalizadoresParciaisMFD"), 1);
  // ECFIF_le_info reads fresh every time.
  EXPECT_EQ(info(200), "00000000000222");
  EXPECT_EQ(info(120), "00000000000020");
  EXPECT_EQ(bema.conta("VerificaTotalizadoresParciaisMFD"), 3);
  EXPECT_GT(bema.conta("RetornoAliquotas"), lidas);
  EXPECT_EQ(info(100), "00000000000030");
  EXPECT_EQ(info(330), "3");
  EXPECT_EQ(info(300), "12");
  EXPECT_EQ(info(900), "8");
  EXPECT_EQ(info(930), "2");
}

// Codes without an answer, the null buffer and the retries.
TEST_F(Informacoes, ResultsAndRetries) {
  modelo("MP4000FI");
  std::string s;
  for (int codigo : {500, 549, 54, 999, -1}) EXPECT_EQ(info(codigo, s), 15) << codigo;
  using Info = int (*)(char*, int);
  EXPECT_EQ(f<Info>("ECFIF_le_info")(nullptr, 0), 0);
  EXPECT_EQ(info(0, s), 0);
  EXPECT_EQ(s, "");
  // Asked without a buffer: 2 at once, nothing asked of the printer.
  bema.limpa();
  EXPECT_EQ(f<Info>("ECFIF_le_info")(nullptr, 53), 2);
  EXPECT_EQ(bema.conta("NumeroReducoes"), 0);
  // The older models have no MFD and no report counter.
  carrega();
  modelo("MP20FI");
  EXPECT_EQ(info(49, s), 15);
  EXPECT_EQ(info(58, s), 15);
  EXPECT_EQ(info(900, s), 15);
  // A printer that does not answer is asked again every 5 s.
  carrega();
  modelo("MP4000FI");
  std::vector<std::string>& a = avisos();
  a.clear();
  bema.define("NumeroReducoes.saida", "0007");
  bema.define("NumeroReducoes.status", "6|0|0|1;6|0|0|1;6|0|0|0");
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(info(53), "0007");
  EXPECT_GE(relogio.elapsed_us() - antes, 10'000'000);
  EXPECT_EQ(a, Textos({"3Lendo informacao", "3Lendo informacao", "0"}));
  // A function the maker's library lacks never appears: no retry.
  carrega();
  bema.define("NumeroIntervencoes.omite", "1");
  EXPECT_EQ(info(55, s), 20920);
}

}  // namespace
