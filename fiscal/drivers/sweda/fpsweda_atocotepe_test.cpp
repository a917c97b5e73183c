// The Ato COTEPE registers on the simulated Sweda printer: every register's
// exact line, the context read once, the sequence number, the totals of E17
// and E18, refusals and lines the file does not take; the fiscal memory's
// state and free day.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "fpsweda_teste.hpp"

namespace {

class FpswedaAtoCotepe : public Fpsweda {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    ctx = {nullptr, 0};
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&ctx);
    Fpsweda::TearDown();
  }
  int gera(const char* tipo, const char* arquivo = "reg.txt") {
    return ECFIF_atocotepe_gera(&ctx, const_cast<char*>(tipo), const_cast<char*>(arquivo), 0);
  }
  static std::string arquivo(const char* nome = "reg.txt") { return yvtest::read_file(nome); }
  static bool existe(const char* nome = "reg.txt") { return ::access(nome, F_OK) == 0; }

  // The head of the simulated printer's lines.
  static std::string cabecalho(const std::string& tipo) {
    return tipo + "SW0000000000000ABCDE" + "A" + "IF ST200            ";
  }
  ECFSW_contexto_atocotepe ctx;
};

// Each register of one context, byte for byte; the identification, owner
// and model are read once for all of them.
TEST_F(FpswedaAtoCotepe, EveryRegisterOneReadingPerContext) {
  configurada();
  ecf->nonfiscal_totals[0] = "000000012345";
  ecf->nonfiscal_totals[1] = "000000000700";
  ecf->payment_totals[0] = "000000100000";
  ecf->payment_totals[2] = "000000000250";
  ecf->change_total = "000000000099";
  ASSERT_EQ(ECFIF_atocotepe_inicia(&ctx, 7), 0);
  EXPECT_EQ(ctx.tamanho, ECFSW_TAM_ATOCOTEPE);

  struct Caso {
    const char* tipo;
    std::string linhas;
  };
  const std::string cnpj = "12345678000190";
  const Caso casos[] = {
      {"E06", cabecalho("E06") + cnpj + std::string(14, ' ') + "R$  \n"},
      {"E07", cabecalho("E07") + "01.00.05  " + std::string(8, ' ') + "\n"},
      {"E08", cabecalho("E08") + cnpj + "MF0000000000042     \n"},
      {"E10", cabecalho("E10") + "000077" + std::string(8, ' ') + "000000000000" + cnpj + "\n"},
      {"E11", cabecalho("E11") + "000012000003000123000005000100000000000000000002000000000077" +
                  "000000000012345678" + "202503150930" + "00\n"},
      {"E17", cabecalho("E17") + "01000013SANGRIA        0000000012345\n" + cabecalho("E17") +
                  "01000013SUPRIMENTO     0000000000700\n"},
      {"E18", cabecalho("E18") + "01000013DINHEIRO       0000000100000\n" + cabecalho("E18") +
                  "01000013CHEQUE         0000000000000\n" + cabecalho("E18") +
                  "01000013CARTAO         0000000000250\n" + cabecalho("E18") +
                  "01000013TROCO          0000000000099\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tipo);
    ASSERT_EQ(gera(c.tipo), 0);
    EXPECT_EQ(arquivo(), c.linhas);
  }
  EXPECT_EQ(arquivo().find('\n') + 1, 81u);  // E17 and E18 lines of 80 characters
  EXPECT_EQ(ecf->count(27, "H"), 1u);
  EXPECT_EQ(ecf->count(27, "1"), 1u);
  EXPECT_EQ(ecf->count(29, "L") + ecf->count(29, "K") + ecf->count(29, "J") + ecf->count(29, "I"), 4u);
  EXPECT_EQ(ecf->count(29, "H"), 1u);
  // A new session reads again.
  ECFIF_atocotepe_termina(&ctx);
  EXPECT_EQ(ctx.bloco, nullptr);
  ASSERT_EQ(gera("E07"), 0);
  EXPECT_EQ(ecf->count(27, "H"), 2u);
}

// The sequence number is the next reduction's, within 4 digits; E11 after
// E17 in one context still has the identification's GNF.
TEST_F(FpswedaAtoCotepe, SequenceAndCountersAfterTotals) {
  struct Caso {
    int crz;
    const char* sequencia;
  };
  for (const Caso c : {Caso{9999, "000001"}, Caso{41, "000042"}}) {
    SCOPED_TRACE(c.crz);
    ecf->crz = c.crz;
    ECFIF_atocotepe_termina(&ctx);
    ASSERT_EQ(gera("E17"), 0);
    EXPECT_EQ(arquivo().substr(44, 8), std::string("01") + c.sequencia);
  }
  ecf->gnf = 4711;
  ECFIF_atocotepe_termina(&ctx);
  ASSERT_EQ(gera("E17"), 0);
  ASSERT_EQ(gera("E11"), 0);
  EXPECT_EQ(arquivo().substr(44 + 18, 6), "004711");
}

// Types the driver does not write, null arguments, and what the firmware
// refuses: the caller's file stays as it was.
TEST_F(FpswedaAtoCotepe, RefusedRegisters) {
  configurada();
  yvtest::write_file("reg.txt", "antigo\n");
  for (const char* tipo : {"E05", "E03", "E09", "E12", "e06", ""}) {
    SCOPED_TRACE(tipo);
    EXPECT_EQ(gera(tipo), 15);
    EXPECT_EQ(arquivo(), "antigo\n");
  }
  EXPECT_EQ(ECFIF_atocotepe_gera(nullptr, const_cast<char*>("E06"), const_cast<char*>("reg.txt"), 0), 2);
  EXPECT_EQ(ECFIF_atocotepe_gera(&ctx, nullptr, const_cast<char*>("reg.txt"), 0), 2);
  EXPECT_EQ(ECFIF_atocotepe_gera(&ctx, const_cast<char*>("E06"), nullptr, 0), 2);
  EXPECT_EQ(ECFIF_atocotepe_inicia(nullptr, 0), 2);
  EXPECT_EQ(ECFIF_atocotepe_termina(nullptr), 0);

  // A failing reading ends the register.
  ecf->queued[27].push_back(resposta(Impressora::error("ERRO")));
  EXPECT_EQ(gera("E07"), 15);
  EXPECT_EQ(arquivo(), "antigo\n");
}

// The totalizers on older firmware start at index 10, so E17 is refused; on
// firmware below 1.15 the eleventh payment form answers out of range when
// the first ten are all named, which ends E18 with 15 and the file as it
// was (the ten lines before were never the register).
TEST_F(FpswedaAtoCotepe, FirmwareLimitsOfTheTotals) {
  impressora(Firmware::k0_3, 'A');
  EXPECT_EQ(gera("E17"), 15);
  EXPECT_FALSE(existe());

  ECFIF_atocotepe_termina(&ctx);
  impressora(Firmware::k1_14, 'F');
  ecf->payment_forms.clear();
  for (int i = 0; i < 10; ++i) ecf->payment_forms.push_back("FORMA" + std::to_string(i));
  yvtest::write_file("reg.txt", "antigo\n");
  EXPECT_EQ(gera("E18"), 15);
  EXPECT_EQ(arquivo(), "antigo\n");
}

// From the eleventh form on, 1.15 keeps 11 digits a form on page "L".
TEST_F(FpswedaAtoCotepe, LaterPaymentFormsOn115) {
  ecf->payment_forms.clear();
  for (int i = 0; i < 12; ++i) ecf->payment_forms.push_back("FORMA" + std::to_string(i));
  ecf->payment_totals[9] = "000000000900";
  ecf->payment_totals[11] = "00000001234";
  ASSERT_EQ(gera("E18"), 0);
  const std::string f = arquivo();
  ASSERT_EQ(f.size(), 13u * 81);
  EXPECT_EQ(f.substr(9 * 81 + 52, 28), "FORMA9         0000000000900");
  EXPECT_EQ(f.substr(11 * 81 + 52, 28), "FORMA11        0000000001234");
  EXPECT_EQ(f.substr(12 * 81 + 52, 5), "TROCO");
}

// A total of the printer that is not all its digits fails the register
// (15) at its line, never read as the digits it holds (a total cut short,
// blanks after it, would be a smaller one); the caller's file stays as it
// was, none of the lines before it taken for the register.
TEST_F(FpswedaAtoCotepe, TotalQueNaoEDigitos) {
  yvtest::write_file("reg.txt", "antigo\n");
  ecf->nonfiscal_totals[0] = "00000001234x";
  EXPECT_EQ(gera("E17"), 15);
  EXPECT_EQ(arquivo(), "antigo\n");
  ecf->nonfiscal_totals[0] = "1234";
  EXPECT_EQ(gera("E17"), 15);
  EXPECT_EQ(arquivo(), "antigo\n");
  ecf->payment_forms.clear();
  for (int i = 0; i < 12; ++i) ecf->payment_forms.push_back("FORMA" + std::to_string(i));
  ecf->payment_totals[1] = "0000 0000900";
  EXPECT_EQ(gera("E18"), 15);
  EXPECT_EQ(arquivo(), "antigo\n");
  ecf->payment_totals[1] = "000000000900";
  ecf->payment_totals[11] = "0000000-234";
  EXPECT_EQ(gera("E18"), 15);
  EXPECT_EQ(arquivo(), "antigo\n");
}

// A tax id with fewer than 14 usable characters is filled with blanks; the
// state registration that follows it in the owner text is not taken.
TEST_F(FpswedaAtoCotepe, ShortOwnerTaxId) {
  ecf->owners[0].tax_id = "12.345.678/9";
  ASSERT_EQ(gera("E08"), 0);
  EXPECT_EQ(arquivo().substr(44, 14), "123456789     ");
}

// A line the file cannot take answers 15; the caller's file stays as it
// was.
TEST_F(FpswedaAtoCotepe, LineTheFileDoesNotTake) {
  ASSERT_EQ(gera("E07", "pasta/que/falta.txt"), 15);
  yvtest::write_file("reg.txt", "antigo\n");
  int r = 0;
  {
    yvtest::FileSizeLimit limite(120);  // one line of 81 bytes and part of the next
    r = gera("E17");
  }
  EXPECT_EQ(r, 15);
  EXPECT_EQ(arquivo(), "antigo\n");
  ASSERT_EQ(gera("E17"), 0);
  EXPECT_EQ(arquivo().substr(0, 81), cabecalho("E17") + "01000013SANGRIA        0000000000000\n");
}

TEST_F(FpswedaAtoCotepe, FiscalMemoryStateAndFreeDay) {
  configurada();
  FPLOG_modo = 1 | 2;
  EXPECT_EQ(ECFIF_mf_estat(), 0);
  EXPECT_EQ(ecf->count(18), 1u);
  ecf->queued[18].push_back(resposta(Impressora::error("ERRO")));
  EXPECT_NE(ECFIF_mf_estat(), 0);
  const size_t pedidos = ecf->requests.size();
  EXPECT_EQ(ECFIF_mf_dia_livre(), 0);
  EXPECT_EQ(ecf->requests.size(), pedidos);
  const std::string l = log();
  EXPECT_NE(l.find("mf_estat()"), std::string::npos);
  EXPECT_NE(l.find("mf_dia_livre()=0, assume que possui dia livre."), std::string::npos);
}

}  // namespace
