// The information codes on the simulated printer: codes by protocol and
// model, the cache of mode 0, totals per tax rate, amounts of the open
// document, header lines and firmware codes.
#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

namespace {

class Itens : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 12;
  }
  void TearDown() override {
    bmtc::libera_itens();
    Bmtc::TearDown();
  }
  // The answer of a code, or "r=<result>".
  static std::string item(int codigo, int modo = 1) {
    char t[ECFBMTC_TAM_INFO];
    std::memset(t, 'x', sizeof t);
    int r = ECFIF_le_info_modo(t, codigo, modo);
    return r == 0 ? std::string(t) : "r=" + std::to_string(r);
  }
  // Command 27's data: totalizer k holds the 7 BCD bytes given.
  void totalizadores(std::initializer_list<std::pair<int, std::string>> valores) {
    std::string d(219, '\0');
    for (const auto& [k, v] : valores) d.replace(static_cast<size_t>(7 * k), 7, v);
    d.replace(210, 9, bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x87, 0x65, 0x43}));
    Resposta r;
    r.data = d;
    ecf.answers[27] = r;
  }
};

TEST_F(Itens, CodigosPorProtocoloEModelo) {
  char t[ECFBMTC_TAM_INFO] = "x";
  EXPECT_EQ(ECFIF_le_info(t, 0), 0);
  EXPECT_STREQ(t, "");
  EXPECT_EQ(ECFIF_le_info(nullptr, 31), 2);
  ecf.variables[14] = bytes({0x00, 0x07});
  ecf.variables[11] = bytes({0x00, 0x03});
  ecf.variables[6] = bytes({0x00, 0x01, 0x23});
  struct Caso {
    int codigo;
    const char* resposta;
  };
  const Caso mfd[] = {{31, "0007"}, {42, "0003"}, {51, "000123"}, {64, "r=15"}, {500, "r=15"},
                      {361, "r=15"}, {62, "21"},   {61, "03"},     {35, "1"},    {37, "_"}, {41, "20070103090807"}};
  for (const auto& c : mfd) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(item(c.codigo), c.resposta);
  }
  // The older protocol names the maker itself; its firmware codes by the
  // version text.
  BMTCLOCAL_flg_vers = 0;
  ECFBMTC_modelo_ecf = 1;
  const Caso antigo[] = {{36, "BE"}, {33, "BEMATECH       "}, {35, "0"}, {37, "6"}, {56, "r=15"}, {49, "r=15"}};
  for (const auto& c : antigo) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(item(c.codigo), c.resposta);
  }
  for (const auto& [versao, codigo] : {std::pair<int, const char*>{0x30, "09"}, {0x31, "08"}, {0x99, "00"}}) {
    ecf.variables[1] = bytes({0x03, versao});
    EXPECT_EQ(item(63), codigo);
  }
}

// Mode 0 answers from one snapshot of command 27; any other mode reads again.
TEST_F(Itens, CacheDoModoZero) {
  totalizadores({});
  const std::string gt = "0" "000000000009876543";
  EXPECT_EQ(item(21, 0), gt);
  EXPECT_EQ(item(21, 0), gt);
  EXPECT_EQ(ecf.commands(27), 1);
  EXPECT_EQ(item(21, 1), gt);
  EXPECT_EQ(ecf.commands(27), 2);
}

// Rate totals count only the rates of the kind among the programmed ones.
TEST_F(Itens, TotalPorAliquota) {
  ecf.tax_rates = bytes({3, 0x18, 0x00, 0, 0, 0x12, 0x00});
  ecf.tax_rates.resize(33, '\0');
  ecf.variables[29] = bytes({0x00, 0x00});
  totalizadores({{0, bytes({0, 0, 0, 0, 0, 0x11, 0x11})}, {2, bytes({0, 0, 0, 0, 0x12, 0x34, 0x56})}});
  EXPECT_EQ(item(200, 0), "000000000001111");
  EXPECT_EQ(item(201, 0), "000000000123456");
  EXPECT_EQ(item(202, 0), "r=15");
  EXPECT_EQ(item(250, 0), "r=15");
}

// The subtotal less what was paid, never below zero; the COO of a voucher
// that exists only in the driver counts it.
TEST_F(Itens, DocumentoAberto) {
  ecf.subtotal = bytes({0, 0, 0, 0, 0x01, 0x00, 0x00});
  BMTCLOCAL_d.valor_pago = 10000;
  EXPECT_EQ(item(3), "0");
  BMTCLOCAL_d.valor_pago = 2500;
  EXPECT_EQ(item(3), "7500");
  EXPECT_EQ(item(2), "2500");
  BMTCLOCAL_d.estado_doc = 3;
  BMTCLOCAL_d.cnf_valor = 4200;
  BMTCLOCAL_d.cnf_operacao = 29;
  EXPECT_EQ(item(1), "4200");
  ecf.variables[6] = bytes({0x00, 0x01, 0x23});
  EXPECT_EQ(item(51), "124");
  BMTCLOCAL_d = {};
}

// A number the printer answers with a nibble that is no digit, or short of
// its digits, is the printer's failure (12): never a letter read as a digit,
// nor zeros where the number ended.
TEST_F(Itens, NumeroCurtoOuSemDigitos) {
  struct Caso {
    int codigo;
    int variavel;
    std::string dados;
    const char* resposta;
  };
  const Caso casos[] = {
      {53, 9, bytes({0x00, 0x42}), "0042"},      {53, 9, bytes({0x0A, 0x42}), "r=12"},
      {55, 10, bytes({0x00, 0x4B}), "r=12"},     {51, 6, bytes({0x00, 0x01, 0xF3}), "r=12"},
      {56, 55, bytes({0x00, 0x01, 0x23}), "000123"}, {49, 61, "12,34", "8766"},
      {49, 61, "12,3", "r=12"},                  {49, 61, "1 ,34", "r=12"},
      {49, 61, "12,3x", "r=12"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.codigo) + " " + c.resposta);
    ecf.variables[c.variavel] = c.dados;
    EXPECT_EQ(item(c.codigo), c.resposta);
  }
  // The totals of command 27: one that is no number caches nothing.
  totalizadores({{3, bytes({0, 0, 0, 0, 0, 0x1A, 0x11})}});
  EXPECT_EQ(item(21, 0), "r=12");
  EXPECT_EQ(item(21, 0), "r=12");
  totalizadores({});
  EXPECT_EQ(item(21, 0), "0" "000000000009876543");
}

// Header lines without the printer's control bytes; the second line's LF
// becomes a blank.
TEST_F(Itens, LinhasDoCabecalho) {
  std::string d = "  \x1B" "ELOJA\x1B" "X UM\nRUA DOIS\nRESTO";
  d.resize(144, '\0');
  ecf.variables[13] = d;
  EXPECT_EQ(item(45), "LOJAX UM");
  EXPECT_EQ(item(46), "RUA DOIS ");
}

}  // namespace
