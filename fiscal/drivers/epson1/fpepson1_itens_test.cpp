// The numbered information items against the simulated printer's records:
// the texts of the record fields, the computed items, the firmware index,
// the tax-rate values, the record cache and the retry loop.
#include <cstring>
#include <string>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {


class Fpepson1Itens : public Fpepson1Registros {
 protected:
  // The item's text, or "r=<result>".
  std::string item(int codigo, int modo = 1) {
    char texto[FPEPSON1_TAM_INFO];
    std::memset(texto, 'x', sizeof texto);
    int r = ECFIF_le_info_modo(texto, codigo, modo);
    return r == 0 ? std::string(texto) : "r=" + std::to_string(r);
  }
};

// Fields of the records as they stand, and the items with fixed texts.
TEST_F(Fpepson1Itens, CamposDosRegistros) {
  reg().fields[0x0402][8] = "31122019";
  reg().fields[0x0906][15] = "0000000000016";
  reg().fields[0x0906][16] = "0000000000017";
  reg().fields[0x0906][17] = "0000000000018";
  ASSERT_EQ(ECFIF_versao(), 0);
  struct Caso {
    int codigo;
    std::string texto;
  };
  const Caso casos[] = {
      {0, ""},
      {1, "00000000000000"},
      {21, "000000000000123456"},
      {22, "00000000001000"},
      {20, "122456"},
      {30, "0"},
      {31, "001"},
      {32, "EP031000000000012345"},
      {33, "EPSON DO BRASIL     "},
      {34, "TM-T88 FBII         "},
      {38, "TM-T88 FBII         "},
      {35, "1"},
      {36, "EP"},
      {37, "_"},
      {39, " "},
      {40, "01.05.00"},
      {41, "20191231000000"},
      {42, "03"},
      {43, "12.345.678/0001-90  "},
      {44, "123.456.789.110     "},
      {45, "MERCADO MODELO LTDA" + std::string(21, ' ')},
      {46, "CENTRO" + std::string(34, ' ') + "SAO PAULO SP" + std::string(28, ' ')},
      {47, "20200320000000"},
      {48, "000002"},
      {55, "000002"},
      {51, "000123"},
      {52, "000120"},
      {53, "000045"},
      {54, "0001"},
      {56, "000020"},
      {57, "000010"},
      {58, "000004"},
      {59, "0003"},
      {61, "15"},
      {62, "06"},
      {63, "03"},
      {100, "0000000000016"},
      {110, "0000000000017"},
      {120, "0000000000018"},
      {300, "0"},
      {2, "000000000000000"},
      {3, "0"},
      {64, "r=15"},
      {500, "r=15"},
      {549, "r=15"},
      {361, "r=15"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(item(c.codigo), c.texto);
  }
  char texto[4];
  EXPECT_EQ(ECFIF_le_info(nullptr, 0), 0);
  EXPECT_EQ(ECFIF_le_info(nullptr, 51), 2);
  EXPECT_EQ(ECFIF_le_info(texto, 0), 0);
  EXPECT_STREQ(texto, "");
}

// The amount due and the sums of totals.
TEST_F(Fpepson1Itens, ItensCalculados) {
  reg().fields[0x0A03][0] = "00000000002500";
  reg().fields[0x0A0A][2] = "0000000001000";
  reg().fields[0x0906][1] = "00000000000000";
  for (int f : {2, 5, 7, 8, 9}) reg().fields[0x0906][f] = "0000000000100";
  reg().fields[0x0906][3] = "0000000000040";
  reg().fields[0x0906][6] = "0000000000002";
  EXPECT_EQ(item(1), "00000000002500");
  EXPECT_EQ(item(2), "000000000001000");
  EXPECT_EQ(item(3), "000000000001500");
  EXPECT_EQ(item(20), "123456");
  EXPECT_EQ(item(300), "200");
  EXPECT_EQ(item(330), "42");
  EXPECT_EQ(item(360), "200");
}

// A number field the printer answers with anything but digits is its
// failure (30), at once and without new tries: never the number up to its
// first letter. The items that copy a field hand it on as it came.
TEST_F(Fpepson1Itens, NumeroQueNaoEDigitos) {
  reg().fields[0x0A03][0] = "00000000002500";
  reg().fields[0x0A0A][2] = "0000000001000";
  for (int f : {2, 5, 7, 8, 9}) reg().fields[0x0906][f] = "0000000000100";
  reg().fields[0x0906][3] = "00000000000A0";
  EXPECT_EQ(item(330), "r=30");
  EXPECT_EQ(item(1), "00000000002500");
  reg().fields[0x0A0A][2] = "00000000010x0";
  EXPECT_EQ(item(3), "r=30");
  reg().fields[0x0906][0] = "0000000000001234x6";
  EXPECT_EQ(item(20), "r=30");
  reg().fields[0x090B][13] = "00000800-0";
  reg().fields[0x090B][14] = "0000029700";
  EXPECT_EQ(item(49), "r=30");
  reg().fields[0x0907][1] = "0001 3";
  ECFIF_modo_reducao = 1;
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);
  ECFIF_modo_reducao = 0;
  EXPECT_EQ(item(53), "r=30");
  quadro_serial::rz_pendente = false;
  EXPECT_EQ(pedidos(0x090B), 1);
}

// The firmware's index in its model family's list.
TEST_F(Fpepson1Itens, IndiceDoFirmware) {
  struct Caso {
    const char* modelo;
    const char* versao;
    const char* indice;
    const char* codigo;
  };
  const Caso casos[] = {{"TM-T88 FB", "       01.06.00", "04", "02"},
                        {"TM-T88 FBIII", "01.00.04", "02", "07"},
                        {"TM-T81 FBII", "01.01.00", "00", "04"},
                        {"TM-H6000 FBIII", "01.00.01", "01", "09"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    ECFIF_versao_firmware = 0;
    reg().fields[0x0402][3] = c.modelo;
    reg().fields[0x0402][5] = c.versao;
    ASSERT_EQ(ECFIF_versao(), 0);
    EXPECT_EQ(item(63), c.indice);
    EXPECT_EQ(item(62), c.codigo);
  }
  EXPECT_EQ(item(40), "01.00.01");
  EXPECT_EQ(item(37), "9");
}

// The share of the detail memory in use, in hundredths of a percent.
TEST_F(Fpepson1Itens, UsoDaMemoriaDeFita) {
  struct Caso {
    const char* total;
    const char* usado;
    const char* texto;
  };
  for (const Caso& c : {Caso{"0000080000", "0000029700", "3712"}, Caso{"0000080000", "0000080000", "0"},
                        Caso{"0000000000", "0000000000", "0"}, Caso{"0000080000", "0000000008", "0001"}}) {
    SCOPED_TRACE(c.usado);
    reg().fields[0x090B][13] = c.total;
    reg().fields[0x090B][14] = c.usado;
    EXPECT_EQ(item(49, 0), c.texto);
  }
  // Read afresh every time, even with the cache kept.
  EXPECT_EQ(pedidos(0x090B), 4);
}

// A deferred Z pending: the CRZ the reduction will have.
TEST_F(Fpepson1Itens, CrzComReducaoPendente) {
  reg().fields[0x0907][1] = "000123";
  EXPECT_EQ(item(53), "000123");
  ECFIF_modo_reducao = 1;
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);
  ECFIF_modo_reducao = 0;
  EXPECT_EQ(item(53), "124");
}

// The n-th ICMS or ISS rate in use: zero rates skipped, the first unused
// record ends the table.
TEST_F(Fpepson1Itens, ValoresPorAliquota) {
  reg().tax_rates = {{"T1", "1800", "0000000001800"},
                     {"T2", "0000", "0000000000000"},
                     {"S1", "0500", "0000000000500"},
                     {"T3", "0700", "0000000000700"}};
  EXPECT_EQ(item(200), "0000000001800");
  EXPECT_EQ(item(201), "0000000000700");
  EXPECT_EQ(item(202), "r=15");
  EXPECT_EQ(item(250), "0000000000500");
  EXPECT_EQ(item(251), "r=15");
}

// Mode 0 reads each record group once; a nonzero mode drops the cache.
TEST_F(Fpepson1Itens, CacheDosRegistros) {
  for (int codigo : {51, 53, 55, 21, 22, 31, 32, 33, 200}) item(codigo, 0);
  EXPECT_EQ(pedidos(0x0907), 1);
  EXPECT_EQ(pedidos(0x0906), 1);
  EXPECT_EQ(pedidos(0x0507), 1);
  EXPECT_EQ(pedidos(0x0402), 1);
  EXPECT_EQ(pedidos(0x0542), 1);
  reg().fields[0x0907][0] = "000777";
  EXPECT_EQ(item(51, 0), "000123");
  EXPECT_EQ(item(51, 1), "000777");
  EXPECT_EQ(pedidos(0x0907), 2);
  char texto[FPEPSON1_TAM_INFO];
  ASSERT_EQ(ECFIF_le_info(texto, 51), 0);
  EXPECT_EQ(pedidos(0x0907), 3);
}

// Results a retry cannot change come back at once; others are retried
// every 5 s with the notice.
TEST_F(Fpepson1Itens, RepeticaoDaLeitura) {
  relogio.auto_step_us(1000);
  EXPECT_EQ(ECFIF_le_info_modo(nullptr, 51, 1), 2);
  reg().fields[0x0513] = {};
  EXPECT_EQ(item(30), "r=-1");
  EXPECT_LT(segundos(), 1.0);
  int falhas = 2;
  ecf.script = [&](const yvrig::EpsonPrinter::Request& r) {
    Resposta a;
    if (falhas-- > 0) {
      a.code = 0x0301;
      return a;
    }
    a.fields = {"000123", "000045", "000002", "000010", "0003", "0000", "000004",
                "000020", "0001", "000000", "0000", "0000", "000000", "000000"};
    (void)r;
    return a;
  };
  EXPECT_EQ(item(51), "000123");
  EXPECT_GE(segundos(), 10.0);
  FPLOG_modo = 0xFF;
  EXPECT_EQ(item(51), "000123");
  std::string l = log();
  EXPECT_NE(l.find("le_info_modo(51,1)..."), std::string::npos) << l;
  EXPECT_NE(l.find("le_info_modo(51,1):[000123]."), std::string::npos);
  EXPECT_NE(l.find("le_info(51)=\"000123\""), std::string::npos);
}

// The gross sales straight from 0x090C on the newer printers.
TEST_F(Fpepson1Itens, VendaBrutaDireta) {
  reg().fields[0x0402][3] = "TM-H6000 FBII";
  ASSERT_EQ(ECFIF_versao(), 0);
  reg().fields[0x090C] = {"A", "0000000012345", "C"};
  EXPECT_EQ(item(70), "0000000012345");
  reg().fields[0x090C] = {};
  EXPECT_EQ(item(70), "r=-1");
}

// On the older firmware the last Z's gross sales come from a fiscal-memory
// reading of that reduction.
TEST_F(Fpepson1Itens, VendaBrutaDaLeitura) {
  ASSERT_EQ(ECFIF_versao(), 0);
  reg().fields[0x0402][5] = "01.02.00";
  // A printer that answers the reading without its lines.
  char sem_linhas[FPEPSON1_TAM_INFO];
  EXPECT_EQ(FPEPSON1_le_ultRZ_vb(sem_linhas), 42);
  yvtest::write_file("leitura.txt",
                     "Contador de Reducoes 0045\n   Venda Bruta(R$)   R$ 1.234,56\nVenda Bruta(R$)\n");
  char valor[FPEPSON1_TAM_INFO];
  EXPECT_EQ(epson_valor_da_venda_bruta("leitura.txt", valor), 0);
  EXPECT_STREQ(valor, "123456");
  yvtest::write_file("leitura.txt", "nada aqui\n");
  EXPECT_EQ(epson_valor_da_venda_bruta("leitura.txt", valor), 3);
  EXPECT_EQ(epson_valor_da_venda_bruta("falta.txt", valor), 2);
  // The reading by reductions is asked for the last CRZ's four digits twice.
  static std::string faixa;
  epson_leitura_mf_por_reducoes = [](int (*c)(int), int (*)(const char*), const char* f, int, int) {
    faixa = f;
    for (char ch : std::string("Venda Bruta(R$)     99,00\n")) c(ch);
    return 0;
  };
  EXPECT_EQ(FPEPSON1_le_ultRZ_vb(valor), 0);
  epson_leitura_mf_por_reducoes = epson_le_mf_em_disco;
  EXPECT_EQ(faixa, "00450045");
  EXPECT_STREQ(valor, "9900");
  // The reading itself, complete and to the POS, over the printer's lines.
  ecf.memories.emplace();
  ecf.memories->mf_lines = {"Contador de Reducoes 0045", "   Venda Bruta(R$)   R$ 1.234,56", "fim"};
  ecf.memories->lines_per_block = 2;
  EXPECT_EQ(item(70), "123456");
  std::vector<uint16_t> extensoes;
  for (const auto& r : ecf.requests)
    if (r.command == 0x0910) extensoes.push_back(r.extension);
  EXPECT_EQ(extensoes, (std::vector<uint16_t>{8, 8, 12}));
  EXPECT_EQ(ecf.requests.back().fields, (std::vector<std::string>{"0045", "0045", "", ""}));
}

}  // namespace
