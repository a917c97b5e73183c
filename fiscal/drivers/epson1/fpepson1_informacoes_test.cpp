// The information queries against the simulated printer's records:
// identification and capabilities, fabrication data, the configuration
// record, the document state and the payment-form, non-fiscal and tax-rate
// tables.
#include <cstring>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

using Bytes = std::vector<int>;

class Fpepson1Info : public Fpepson1Registros {
 protected:
  static Bytes retorno() {
    return Bytes(ECFIF_retornado, ECFIF_retornado + ECFIF_tam_retorno);
  }
};

// "01.05.00" gives the code 0x0100; the version answer from the capabilities.
TEST_F(Fpepson1Info, Versao) {
  EXPECT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(ECFIF_versao_firmware, 0x0100);
  EXPECT_EQ(FPEPSON1_modelo_ecf, 6);
  EXPECT_EQ(FPEPSON1_colunas_ecf, 48);
  EXPECT_EQ(retorno(), (Bytes{0x01, 0x00, '[', 48, 0, 1, '-', 3, 0, 0, 1, 0, 50, 10, 2, 20, 20, 1, 0, 0, 8, 10, 0, 0}));
  // Known: answered without asking the printer.
  size_t antes = ecf.requests.size();
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(ecf.requests.size(), antes);
}

// Slip station, cheque, endorsement and CMC-7 in their bytes; at most 50 columns.
TEST_F(Fpepson1Info, VersaoComEstacaoDeDocumentos) {
  auto& cap = reg().fields[0x090A];
  cap[3] = cap[4] = cap[5] = cap[14] = "S";
  cap[15] = "056";
  cap[10] = "200";
  EXPECT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(FPEPSON1_colunas_ecf, 50);
  Bytes v = retorno();
  ASSERT_EQ(v.size(), 24u);
  EXPECT_EQ(v[3], 50);
  EXPECT_EQ(v[8], 0x0B);
  EXPECT_EQ(v[13], 4);
  EXPECT_EQ(v[18], 1);
  EXPECT_EQ(v[19], 'F');
  EXPECT_EQ(v[22], 1);
}

// The model name must equal a row in all 20 characters; none gives 29 after
// the firmware was recorded, so the next call answers 0 without asking.
TEST_F(Fpepson1Info, ModeloPelosVinteCaracteres) {
  struct Caso {
    const char* nome;
    int resultado;
    int modelo;
  };
  const Caso casos[] = {{"TM-T88 FB", 0, 2},      {"TM-T88 FBII", 0, 6},  {"TM-T88 FBIII", 0, 9},
                        {"TM-H6000 FBIII", 0, 7}, {"TM-T88 FBIV", 29, 0}, {" TM-T88 FB", 29, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ECFIF_versao_firmware = 0;
    FPEPSON1_modelo_ecf = 0;
    reg().fields[0x0402][3] = c.nome;
    EXPECT_EQ(ECFIF_versao(), c.resultado);
    EXPECT_EQ(FPEPSON1_modelo_ecf, c.modelo);
    EXPECT_EQ(ECFIF_versao_firmware, 0x0100);
  }
  size_t antes = ecf.requests.size();
  EXPECT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(ecf.requests.size(), antes);
}

TEST_F(Fpepson1Info, VersaoSemIdentificacao) {
  ecf.answers[0x0402].code = 0x0301;
  EXPECT_EQ(ECFIF_versao(), 39);
  EXPECT_EQ(ECFIF_versao_firmware, 0);
  ecf.answers.clear();
  ecf.answers[0x090A].code = 0x0301;
  EXPECT_EQ(ECFIF_versao(), 39);
}

// Serial, CRO, CRZ, tax-id changes left (20 - 3), Z left and the CRZ sum.
TEST_F(Fpepson1Info, Fabricacao) {
  FPLOG_modo = kLogDetalhe;
  reg().fields[0x080A][7] = "000321";
  EXPECT_EQ(ECFIF_le_fabricacao(), 0);
  EXPECT_EQ(retorno(), (Bytes{0x00, 0x01, 0x23, 0x45, 0x00, 0x02, 0x00, 0x45, 0x00, 0x17, 0, ' ', 0x03, 0x21, 0x03,
                              0x66, 0x03, 0x66}));
  EXPECT_NE(log().find("le_fabricacao():CGC=v0017,t0020 CRZ_t=0366 CRO=0002 CRZ=0045 FAB=00012345."),
            std::string::npos)
      << log();
  // A failed read leaves the fabrication to be repeated.
  ecf.answers[0x0907].code = 0x0301;
  EXPECT_EQ(ECFIF_le_fabricacao(), 12);
  EXPECT_EQ(epson_o_que_repetir, 22);
  ecf.answers.clear();
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ECFIF_tam_retorno, 18);
}

// A field of the fabrication that is not all digits, or a count that does
// not fit its four BCD digits, is a failed read (30, repeated as any other):
// packed by its low bits a letter was a digit, and a count past 9999 or
// below 0 was its last four digits or 0.
TEST_F(Fpepson1Info, FabricacaoSoComCamposInteiros) {
  struct Caso {
    uint16_t registro;
    std::size_t campo;
    const char* valor;
  };
  const Caso casos[] = {{0x0402, 0, "EP03100000000001234X"}, {0x0907, 2, "00000A"}, {0x0907, 1, "00004 "},
                        {0x0907, 1, "009999"},               {0x080A, 7, "000A21"}, {0x0507, 11, "2x"},
                        {0x0507, 11, "25"},                  {0x0507, 8, "0A1"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.registro) + "/" + std::to_string(c.campo) + "/" + c.valor);
    ecf.records = yvrig::EpsonPrinter::Records::tm_t88();
    reg().fields[0x080A][7] = "000321";
    reg().fields[c.registro][c.campo] = c.valor;
    EXPECT_EQ(ECFIF_le_fabricacao(), ECFIF_RESPOSTA_CURTA);
    EXPECT_NE(ECFIF_tam_retorno, 18);
    EXPECT_EQ(epson_o_que_repetir, 22);
  }
  // At their limits they are counts: 20 changes used, 9999 reductions in all.
  ecf.records = yvrig::EpsonPrinter::Records::tm_t88();
  reg().fields[0x0507][11] = "20";
  reg().fields[0x080A][7] = "009954";
  ASSERT_EQ(ECFIF_le_fabricacao(), 0);
  EXPECT_EQ(retorno(), (Bytes{0x00, 0x01, 0x23, 0x45, 0x00, 0x02, 0x00, 0x45, 0x00, 0x00, 0, ' ', 0x99, 0x54, 0x99,
                              0x99, 0x99, 0x99}));
}

// The record filled in its order: version, fabrication, ECF number, state,
// date, COO, maker and model with their NULs.
TEST_F(Fpepson1Info, Configuracao) {
  unsigned char cfg[100];
  std::memset(cfg, 0xEE, sizeof cfg);
  ECFIF_versao_firmware = 0x0909;
  EXPECT_EQ(ECFIF_le_configuracao(cfg), 0);
  const uint16_t codigo = 0x0100;
  EXPECT_EQ(std::memcmp(cfg, &codigo, 2), 0);
  EXPECT_EQ(cfg[2], 0x01);
  EXPECT_EQ(cfg[4], '[');
  EXPECT_EQ(cfg[5], 48);
  EXPECT_EQ(cfg[26 + 7], 0x45);
  EXPECT_EQ(cfg[44], 0);
  EXPECT_EQ(cfg[45], 0x01);
  EXPECT_EQ(cfg[46], 2);
  EXPECT_EQ(Bytes(cfg + 47, cfg + 53), (Bytes{0x15, 0x06, 0x26, 0x00, 0x01, 0x23}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 53)), "EPSON DO BRASIL     ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 74)), "TM-T88 FBII         ");
  EXPECT_EQ(Bytes(cfg + 94, cfg + 100), Bytes(6, 0));
  // Through the frame's cache: read once.
  size_t antes = ecf.requests.size();
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  size_t lidos = ecf.requests.size();
  EXPECT_GT(lidos, antes);
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(ecf.requests.size(), lidos);
}

// A model the driver does not know: the frame's defaults for this driver,
// and the next call reads again.
TEST_F(Fpepson1Info, ConfiguracaoFalhaDeixaPadroes) {
  reg().fields[0x0402][3] = "OUTRA";
  EXPECT_EQ(ECFIF_pega_configuracao(), 29);
  const auto* cfg = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  unsigned char esperado[100] = {};
  esperado[5] = '2';
  esperado[7] = 1;
  esperado[8] = '-';
  EXPECT_EQ(std::memcmp(cfg, esperado, sizeof esperado), 0);
  reg().fields[0x0402][3] = "TM-T88 FBII";
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  EXPECT_EQ(cfg[2], 0x01);
}

// Fiscal status bit 0x80 and the document nibble; a closed day (0x80 clear)
// answers 1 and records 32 unless the day was open.
TEST_F(Fpepson1Info, EstadoDoEcf) {
  struct Caso {
    uint8_t fiscal;
    uint8_t dia;
    const char* fase;
    int estado;
    uint8_t dia_depois;
  };
  const Caso casos[] = {
      {0x00, 0, "00", 1, 32},  {0x00, 32, "00", 1, 32}, {0x01, 16, "00", 3, 16}, {0x80, 0, "00", 2, 16},
      {0x81, 0, "03", 6, 16},  {0x81, 0, "04", 6, 16},  {0x81, 0, "05", 8, 16},  {0x81, 0, "02", 3, 16},
      {0x82, 0, "00", 5, 16},  {0x83, 0, "00", 5, 16},  {0x84, 0, "00", 9, 16},  {0x88, 0, "00", 4, 16},
      {0x8F, 0, "00", 2, 16},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.fiscal) << " dia " << std::dec << int(c.dia) << " " << c.fase);
    bloco.dia_aberto = c.dia;
    bloco.doc_aberto = 8;
    ECFIF_nvmem.flags = 0;
    reg().fiscal_status = std::string(1, '\0') + static_cast<char>(c.fiscal);
    reg().fields[0x0A0A][10] = c.fase;
    unsigned char estado = 0;
    EXPECT_EQ(ECFIF_le_estado_do_ecf(&estado), 0);
    EXPECT_EQ(estado, c.estado);
    EXPECT_EQ(bloco.dia_aberto, c.dia_depois);
    EXPECT_EQ(bloco.doc_aberto, (c.fiscal & 0x0F) == 0x0F ? 0 : 8);
    EXPECT_EQ(ECFIF_nvmem.flags & 1, c.dia != c.dia_depois || (c.fiscal & 0x0F) == 0x0F ? 1 : 0);
  }
  // The receipt record unreadable: the receipt is taken as open.
  reg().fiscal_status = std::string("\0\x81", 2);
  ecf.answers[0x0A0A].code = 0x0301;
  unsigned char estado = 0;
  EXPECT_EQ(FPEPSON1_le_estado_do_ecf(&estado), 0);
  EXPECT_EQ(estado, 3);
  EXPECT_EQ(FPEPSON1_le_estado_do_ecf(nullptr), 2);
}

// The state is asked again every 5 s, with the notice, until it comes.
TEST_F(Fpepson1Info, EstadoEsperaAImpressora) {
  static std::vector<std::string> avisos;
  avisos.clear();
  ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
    avisos.push_back(std::to_string(motivo) + (texto != nullptr ? texto : ""));
    return 0;
  };
  int falhas = 2;
  ecf.script = [&](const yvrig::EpsonPrinter::Request& r) {
    Resposta a;
    if (r.command == 0x0001 && falhas-- > 0) a.code = 0x0301;
    else a.fiscal_status = std::string("\0\x80", 2);
    return a;
  };
  relogio.auto_step_us(1000);
  unsigned char estado = 0;
  EXPECT_EQ(FPEPSON1_le_estado_do_ecf(&estado), 0);
  ECFIF_pfunc_aviso = nullptr;
  EXPECT_EQ(estado, 2);
  EXPECT_EQ(avisos, (std::vector<std::string>{"3Lendo estado ECF", "3Lendo estado ECF", "0"}));
  EXPECT_GE(segundos(), 10.0);
}

TEST_F(Fpepson1Info, FormasDePagamentoENaoFiscais) {
  reg().payment_forms.push_back({" CHEQUE", "N"});
  char nome[17];
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(0, nome), 0);
  EXPECT_STREQ(nome, "DINHEIRO        ");
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(2, nome), 0);
  EXPECT_STREQ(nome, ".CHEQUE         ");
  ASSERT_FALSE(ecf.requests.empty());
  EXPECT_EQ(ecf.requests.back().command, 0x050D);
  EXPECT_EQ(ecf.requests.back().fields, std::vector<std::string>{"03"});
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(3, nome), 19);
  size_t antes = ecf.requests.size();
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(20, nome), 19);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(-1, nome), 19);
  EXPECT_EQ(ecf.requests.size(), antes);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(0, nullptr), 2);

  unsigned char cnf[18];
  EXPECT_EQ(ECFIF_le_cnf(1, cnf), 0);
  EXPECT_EQ(cnf[0], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cnf + 1)), "SUPRIMENTO      ");
  EXPECT_EQ(ecf.requests.back().command, 0x0902);
  EXPECT_EQ(ecf.requests.back().extension, 1);
  EXPECT_EQ(ECFIF_le_cnf(2, cnf), 19);
}

// Entries 0..17 from the printer's table, 18..23 fixed without asking it.
TEST_F(Fpepson1Info, Tributacao) {
  reg().tax_rates = {{"T1", "1800", "0000000001000"}, {"T2", "0000", "0000000000000"}, {"s1", "0500", "0000000000500"}};
  struct Caso {
    int indice;
    int resultado;
    Bytes entrada;
  };
  const Caso casos[] = {
      {0, 0, {0, 'T', '1', 0, '1', '8', '.', '0', '0', 0}},
      {1, 0, {'c', 'T', '2', 0, '0', '0', '.', '0', '0', 0}},
      {2, 0, {20, 's', '1', 0, '0', '5', '.', '0', '0', 0}},
      {3, 0, {'c', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {18, 0, {4, 'F', 0, 0, '0', '0', '.', '0', '0', 0}},
      {19, 0, {5, 'I', 0, 0, '0', '0', '.', '0', '0', 0}},
      {23, 0, {26, 'N', 'S', 0, '0', '0', '.', '0', '0', 0}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.indice);
    size_t antes = ecf.requests.size();
    unsigned char e[10];
    std::memset(e, 0xEE, sizeof e);
    EXPECT_EQ(ECFIF_le_tributacao(c.indice, e), c.resultado);
    EXPECT_EQ(Bytes(e, e + 10), c.entrada);
    EXPECT_EQ(ecf.requests.size() - antes, c.indice >= 18 ? 0u : 1u);
  }
  unsigned char e[10];
  EXPECT_EQ(ECFIF_le_tributacao(24, e), 19);
  EXPECT_EQ(ECFIF_le_tributacao(0, nullptr), 2);
  ecf.answers[0x0542].code = 0x0301;
  EXPECT_EQ(ECFIF_le_tributacao(0, e), 12);
}

// Newer than 01.02, asked once.
TEST_F(Fpepson1Info, VersaoSuperiorA120) {
  reg().fields[0x0402][5] = "01.02.00";
  EXPECT_EQ(FPEPSON1_versao_sup_120(), 0);
  reg().fields[0x0402][5] = "01.05.00";
  EXPECT_EQ(FPEPSON1_versao_sup_120(), 0);
  EXPECT_EQ(pedidos(0x0402), 1);
}

TEST_F(Fpepson1Info, VersaoSuperiorA120Nova) {
  ecf.answers[0x0402].code = 0x0301;
  EXPECT_EQ(FPEPSON1_versao_sup_120(), 0);
  ecf.answers.clear();
  reg().fields[0x0402][5] = "01.03.00";
  EXPECT_EQ(FPEPSON1_versao_sup_120(), 1);
  EXPECT_EQ(pedidos(0x0402), 2);
}

}  // namespace
