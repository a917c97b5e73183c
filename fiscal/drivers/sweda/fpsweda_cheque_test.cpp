// Cheques and CMC-7 on the simulated Sweda printer: the print argument of the
// newer firmware, the lines the driver lays out for the older one (default
// layout and a bank's line of the layout file), and the CMC-7 copy by model.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "extenso.h"
#include "fpsweda_teste.hpp"

namespace {

class FpswedaCheque : public Fpsweda {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    ECFSW_flags |= ECFSW_FLAG_ASSUME_CHEQUE;
  }
  void TearDown() override {
    ECFSW_flags &= ~ECFSW_FLAG_ASSUME_CHEQUE;
    Fpsweda::TearDown();
  }
  Impressora& com_documento(Firmware f, char modelo) {
    auto& e = impressora(f, modelo);
    e.document_pairs = {"00"};
    configurada();
    return e;
  }
  std::string flags() const { return retornado(); }
};

TEST_F(FpswedaCheque, SemEstacaoNadaEnviado) {
  ECFSW_flags &= ~ECFSW_FLAG_ASSUME_CHEQUE;
  configurada();
  EXPECT_EQ(ECFSW_chq_imprime("FULANO", "SAO PAULO", "010124", "1", "1234", nullptr, nullptr, nullptr), 61);
  EXPECT_TRUE(ecf->requests.empty());
}

TEST_F(FpswedaCheque, FirmwareNovoMontaOArgumento) {
  com_documento(Firmware::k1_15, 'I');
  ASSERT_EQ(ECFSW_chq_imprime("FULANO", "SAO PAULO", "010124", "1", "1234", "A", nullptr, "C"), 0);
  EXPECT_EQ(flags(), std::string("\1\0\1", 3));
  EXPECT_EQ(textos(44), std::vector<std::string>{std::string("FULANO") + std::string(74, ' ') + "SAO PAULO" +
                                                 std::string(21, ' ') + "REAL" + std::string(16, ' ') + "REAIS" +
                                                 std::string(15, ' ')});
  ASSERT_EQ(ecf->count(24), 1u);
  EXPECT_EQ(textos(24)[0], "001000000001234 AC" + std::string(118, ' ') + "201012024");

  // The century from the year's first digit; four-digit years asked for.
  ECFSW_chq_ano_com_4 = 1;
  ASSERT_EQ(ECFSW_chq_imprime("X", "Y", "311299", "341", "5", nullptr, nullptr, nullptr), 0);
  ECFSW_chq_ano_com_4 = 0;
  EXPECT_EQ(textos(24)[1], "341000000000005 " + std::string(120, ' ') + "431121999");
  EXPECT_EQ(flags(), std::string(3, '\0'));
}

// The amount, the date and the bank go into fields of their own: a value
// that is none, is not digits or does not fit prints nothing, never cut to
// its last digits or zero-filled; leading zeros and blanks do not count.
TEST_F(FpswedaCheque, ValorDataEBancoForaDoCampo) {
  com_documento(Firmware::k1_15, 'I');
  struct Caso {
    const char* valor;
    const char* data;
    const char* banco;
  };
  const Caso recusados[] = {
      {"1234567890123", "010124", "1"}, {"", "010124", "1"},     {"  ", "010124", "1"},
      {"12a4", "010124", "1"},          {"12 4", "010124", "1"}, {"100", "01012024", "1"},
      {"100", "0101a4", "1"},           {"100", "010124", "1234"}, {"100", "010124", nullptr},
      {"100", "010124", "3a1"}};
  for (const Caso& c : recusados) {
    SCOPED_TRACE(std::string(c.valor) + " " + c.data + " " + (c.banco != nullptr ? c.banco : "(null)"));
    EXPECT_EQ(ECFSW_chq_imprime("F", "C", c.data, c.banco, c.valor, nullptr, nullptr, nullptr), 2);
  }
  EXPECT_TRUE(ecf->requests.empty());
  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "010124", "0341", "123456789012", nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "010124", "1", "000123456789012", nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(textos(24).size(), 2u);
  EXPECT_EQ(textos(24)[0].substr(0, 16), "341123456789012 ");
  EXPECT_EQ(textos(24)[1].substr(0, 16), "001123456789012 ");

  // The older firmware writes the amount itself, in its layout's columns
  // (58 to 75 by default: 18), and takes four-digit years too.
  com_documento(Firmware::k0_3, 'C');
  for (const char* v : {"123456789012345678901", "12a4", ""}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFSW_chq_imprime("F", "C", "01012024", "1", v, nullptr, nullptr, nullptr), 2);
  }
  EXPECT_EQ(ECFSW_chq_imprime("F", "C", "0101202", "1", "100", nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(ECFSW_chq_imprime("F", "C", "01012024", "1", "1234567890123", nullptr, nullptr, nullptr),
            ECFSW_DOCUMENTO);
  EXPECT_TRUE(ecf->requests.empty());
  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "01012024", "1", "00123456789012", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(textos(24)[1], "0" + std::string(57, ' ') + "(1.234.567.890,12)");
}

TEST_F(FpswedaCheque, FalhaDeImpressaoLiberaODocumento) {
  com_documento(Firmware::k1_15, 'L');
  ecf->queued[24] = {resposta(Impressora::status('5', '0', '9'))};
  EXPECT_EQ(ECFSW_chq_imprime("F", "C", "010124", "1", "100", nullptr, nullptr, nullptr), 22);
  EXPECT_EQ(ecf->count(25), 1u);
  // The same on the older firmware's layout: the amount line refused.
  com_documento(Firmware::k0_3, 'C');
  int impressos = 0;
  ecf->script = [&impressos](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.command != 24 || ++impressos != 2) return std::nullopt;
    return Impressora::with(Impressora::status('5', '0', '9'));
  };
  EXPECT_EQ(ECFSW_chq_imprime("F", "C", "010124", "1", "100", nullptr, nullptr, nullptr), 22);
  EXPECT_EQ(ecf->count(24), 2u);
  EXPECT_EQ(ecf->count(25), 1u);
}

TEST_F(FpswedaCheque, FirmwareAntigoLayoutPadrao) {
  com_documento(Firmware::k0_3, 'C');
  ASSERT_EQ(ECFSW_chq_imprime("  JOSE DA SILVA", "SAO PAULO", "150325", "1", "123456", "EXTRA", nullptr, nullptr), 0);
  const auto t = textos(24);
  ASSERT_GE(t.size(), 9u);
  // Amount row 1 (one line fed), the amount ending in column 75.
  EXPECT_EQ(t[0], "91");
  EXPECT_EQ(t[1], "0" + std::string(65, ' ') + "(1.234,56)");
  EXPECT_EQ(t[2], "92");
  // The words cut on a blank, the rest of both lines '*'.
  char extenso[180];
  EXTENSO_escreve_valor(extenso, sizeof extenso, "123456");
  const std::string l1 = t[3].substr(1), l2 = t[5].substr(1);
  const std::string p1 = l1.substr(l1.find_first_not_of(' '));
  ASSERT_EQ(std::string(extenso).compare(0, p1.size(), p1), 0) << p1;
  EXPECT_EQ(extenso[p1.size()], ' ');
  EXPECT_EQ(l2.back(), '*');
  EXPECT_EQ(l2.size(), 75u);
  EXPECT_EQ(t[6], "91");
  // Payee from column 4 without its leading blanks; the city-and-date line.
  EXPECT_EQ(t[7], "0   JOSE DA SILVA");
  EXPECT_EQ(t[8], "92");
  const std::string data = t[9].substr(t[9].find_first_not_of(' ', 1));
  EXPECT_EQ(data, "SAO PAULO" + std::string(2, ' ') + "15" + std::string(8, ' ') + "MARCO" + std::string(11, ' ') + "25");
  EXPECT_EQ(t[9].size(), 78u);
  EXPECT_EQ(flags(), std::string("\1\0\0", 3));
  EXPECT_EQ(ecf->count(25), 1u);

  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "150325", "1", "5", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(textos(24)[t.size() + 1], "0" + std::string(69, ' ') + "(0,05)");
}

TEST_F(FpswedaCheque, FirmwareAntigoLayoutDoBancoEMesInvalido) {
  com_documento(Firmware::k0_3, 'C');
  {
    std::FILE* f = std::fopen("SWTABCHQ.CFG", "w");
    ASSERT_NE(f, nullptr);
    // Bank 0341: mode '1', amount row 3 from column 11 to 30.
    std::fputs("12\n034110312310412760503760605690849516177101076111076121076\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "150325", "341", "100", nullptr, nullptr, nullptr), 0);
  auto t = textos(24);
  EXPECT_EQ(t[0], "92");
  EXPECT_EQ(t[1], "1" + std::string(24, ' ') + "(1,00)");

  ecf->requests.clear();
  for (const char* d : {"151325", "150025", "15ab25", "1503"})
    EXPECT_EQ(ECFSW_chq_imprime("F", "C", d, "341", "100", nullptr, nullptr, nullptr), 2) << d;
  EXPECT_EQ(ecf->count(24), 0u);
  EXPECT_EQ(ecf->count(23), 0u);
}

// The older firmware's bank names its layout by a 4-digit key: a bank past
// it is no bank (12345 printed with bank 2345's line), one that is not
// digits none either; no bank takes the default layout. A layout number
// that is not two digits places no field (its low bits were read: " 7" as
// 7, "A1" as 11): 62, nothing sent.
TEST_F(FpswedaCheque, FirmwareAntigoBancoELayoutQueNaoCabem) {
  com_documento(Firmware::k0_3, 'C');
  {
    std::FILE* f = std::fopen("SWTABCHQ.CFG", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("234510312310412760503760605690849516177101076111076121076\n"
               "034110312310412760503760605690849516177101076111076121076\n"
               "0237103123104127605037606056908495161771010761110761210 76\n"
               "0104103123104127605037606056908A95161771010761110761210760\n", f);
    std::fclose(f);
  }
  for (const char* banco : {"12345", "00012345", "34-1", "3 41"})
    EXPECT_EQ(ECFSW_chq_imprime("F", "C", "150325", banco, "100", nullptr, nullptr, nullptr), 2) << banco;
  for (const char* banco : {"237", "104"})
    EXPECT_EQ(ECFSW_chq_imprime("F", "C", "150325", banco, "100", nullptr, nullptr, nullptr), ECFSW_ERRO_LAYOUT)
        << banco;
  EXPECT_TRUE(ecf->requests.empty());
  // Leading zeros name the same bank; no bank prints with the default layout.
  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "150325", "000341", "100", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(textos(24)[1], "1" + std::string(24, ' ') + "(1,00)");
  ecf->requests.clear();
  ASSERT_EQ(ECFSW_chq_imprime("F", "C", "150325", nullptr, "100", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(textos(24)[0], "91");
  EXPECT_EQ(textos(24)[1], "0" + std::string(69, ' ') + "(1,00)");
}

TEST_F(FpswedaCheque, Cmc7PorModelo) {
  const std::string resposta_cmc7 = "0<12 34/56=78^>9012345678901234567890123456";
  char buf[64];
  // Model K: a buffer too small is told after the release; '>' skipped.
  com_documento(Firmware::k1_15, 'K').document_pairs = {"00", "55"};
  ecf->queued[49] = {resposta(Impressora::ok(resposta_cmc7))};
  EXPECT_EQ(ECFIF_le_cmc7(buf, 34), 2);
  EXPECT_EQ(ecf->count(25), 1u);
  EXPECT_EQ(textos(49), std::vector<std::string>{"1"});
  ecf->queued[49] = {resposta(Impressora::ok(resposta_cmc7))};
  ASSERT_EQ(ECFIF_le_cmc7(buf, 35), 0);
  EXPECT_EQ(std::string(buf, 35), std::string("0<1234:56<78>90") + std::string("1234567890123456789") + '\0');

  // Model L keeps '>', and leaves the document to the operator.
  com_documento(Firmware::k1_15, 'L').document_pairs = {"00", "55"};
  ecf->queued[49] = {resposta(Impressora::ok("0<1/2>" + std::string(28, '9')))};
  std::memset(buf, 'x', sizeof buf);
  ASSERT_EQ(ECFIF_le_cmc7(buf, 35), 0);
  EXPECT_EQ(std::string(buf, 35), "0<1:2>" + std::string(28, '9') + '\0');
  EXPECT_EQ(textos(49), std::vector<std::string>{"2"});
  EXPECT_EQ(ecf->count(25), 0u);

  com_documento(Firmware::k1_15, 'I');
  EXPECT_EQ(ECFIF_le_cmc7(buf, 35), 69);
  EXPECT_EQ(ECFIF_le_cmc7(nullptr, 35), 2);
}

// A line the printer answers short of its 34 characters (blanks and, on
// model K, '>' do not count) is the printer's failure: nothing written, the
// document released.
TEST_F(FpswedaCheque, Cmc7Curto) {
  const std::string curto = "=123", quase = "0<1> 2" + std::string(28, '7');
  for (char modelo : {'G', 'K'}) {
    SCOPED_TRACE(modelo);
    for (const std::string& r : {curto, quase}) {
      com_documento(Firmware::k1_15, modelo).document_pairs = {"00", "55"};
      ecf->queued[49] = {resposta(Impressora::ok(r))};
      char buf[64];
      std::memset(buf, 'x', sizeof buf);
      EXPECT_EQ(ECFIF_le_cmc7(buf, 35), ECFSW_FALHA_IMPRESSORA);
      EXPECT_EQ(buf[0], 'x');
      EXPECT_EQ(ecf->count(25), 1u);
    }
  }
}

TEST_F(FpswedaCheque, Moeda) {
  ECFSW_chq_moeda(std::string(25, 'D').c_str(), "REAIS");
  EXPECT_EQ(std::string(ECFSW_txt_moeda_sing), " " + std::string(19, 'D'));
  EXPECT_EQ(std::string(ECFSW_txt_moeda_plur), " REAIS");
  std::strcpy(ECFSW_txt_moeda_sing, "REAL");
  std::strcpy(ECFSW_txt_moeda_plur, "REAIS");
}

}  // namespace
