// The identification and the information queries against the simulated
// printer: protocol generation, firmware and model, the version,
// fabrication and configuration records, the state code, tax rates,
// payment forms and their file, non-fiscal operations, status and sensors.
#include <cstring>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

using namespace bmtc;

namespace {

std::string bcd(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

// A printer refusing the reads of the given variables.
void recusa_variaveis(yvrig::BematechPrinter& ecf, std::vector<int> variaveis) {
  ecf.script = [variaveis](const yvrig::BematechPrinter::Request& p) -> std::optional<yvrig::BematechPrinter::Answer> {
    for (int v : variaveis)
      if (p.variable() == v) {
        yvrig::BematechPrinter::Answer a;
        a.st2 = 0x01;
        return a;
      }
    return std::nullopt;
  };
}

std::vector<int> variaveis_lidas(const yvrig::BematechPrinter& ecf) {
  std::vector<int> v;
  for (const auto& r : ecf.requests)
    if (r.error.empty() && r.command == 35) v.push_back(r.variable());
  return v;
}

// Variable 41 answers on an MFD printer: the MFD bit and its firmware; the
// result is kept. Without it, variable 1 gives the older protocol's; the
// flags option keeps the older protocol even on an MFD printer.
TEST_F(Bmtc, GeracaoEFirmware) {
  impressora_mfd();
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(BMTCLOCAL_flg_vers & 1, 1);
  EXPECT_EQ(ECFIF_versao_firmware, 0x0102);
  EXPECT_EQ(variaveis_lidas(ecf), std::vector<int>({14, 41}));
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(ecf.requests.size(), 2u);
}

TEST_F(Bmtc, GeracaoAntiga) {
  recusa_variaveis(ecf, {41});
  ecf.variables[1] = bcd({0x03, 0x10});
  BMTCLOCAL_flg_vers = 1;
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(BMTCLOCAL_flg_vers & 1, 0);
  EXPECT_EQ(ECFIF_versao_firmware, 0x0310);
  EXPECT_EQ(variaveis_lidas(ecf), std::vector<int>({14, 41, 41, 41, 41, 41, 1}));
}

TEST_F(Bmtc, OpcaoMantemProtocoloAntigo) {
  impressora_mfd();
  ecf.variables[1] = bcd({0x01, 0x00});
  ECFBMTC_flags = 2;
  EXPECT_EQ(ECFIF_apenas_versao(), 0);
  EXPECT_EQ(BMTCLOCAL_flg_vers & 1, 0);
  EXPECT_EQ(variaveis_lidas(ecf), std::vector<int>({14, 1}));
  ECFIF_versao_firmware = 0;
  recusa_variaveis(ecf, {1});
  EXPECT_EQ(ECFIF_apenas_versao(), ECFBMTC_RECUSADO);
  EXPECT_EQ(ECFIF_versao_firmware, 0);
  recusa_variaveis(ecf, {14});
  EXPECT_EQ(ECFIF_apenas_versao(), ECFBMTC_RECUSADO);
}

// The version answer of MFD models by the name variable 60 gives.
TEST_F(Bmtc, VersaoDeModeloMfd) {
  impressora_mfd("MP-4000 TH FI");
  EXPECT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(ECFBMTC_modelo_ecf, 12);
  EXPECT_EQ(ECFBMTC_num_col_ecf, 48);
  EXPECT_EQ(retornado(), bcd({0x01, 0x02, 'Q', 48, 5, 1, '-', 3, 0, 0, 1, 0, 0, 4, 1, 30, 20, 1, 0, 0, 10, 6, 0, 0}));

  ECFIF_versao_firmware = 0;
  impressora_mfd("MP-7000 TH FI");
  EXPECT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(ECFBMTC_modelo_ecf, 7);
  const std::string v = retornado();
  ASSERT_EQ(v.size(), 24u);
  EXPECT_EQ(v[7], 2);
  EXPECT_EQ(v[8], 3);
  EXPECT_EQ(v[18], 1);
  EXPECT_EQ(v[19], 48);
  EXPECT_EQ(v[22], 1);

  impressora_mfd("MP-9999 TH FI");
  EXPECT_EQ(ECFIF_versao(), ECFBMTC_MODELO_DESCONHECIDO);
  EXPECT_EQ(ECFBMTC_modelo_ecf, 0);
}

// Older printers: the model from variable 0, else from how they take the
// probe command 57; one that takes it is not identified.
TEST_F(Bmtc, VersaoDeModeloAntigo) {
  recusa_variaveis(ecf, {41});
  ecf.variables[1] = bcd({0x02, 0x01});
  struct Caso {
    const char* var0;
    uint8_t st1_sonda;
    int resultado, modelo;
  };
  const Caso casos[] = {{"4708...", 0, 0, 1}, {"5708...", 0, 0, 3}, {"9999...", 0x01, 0, 3},
                        {"9999...", 0x04, 0, 1}, {"9999...", 0, 39, 0}, {"9999...", 0x80, 11, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.var0 << " " << int(c.st1_sonda));
    ecf.variables[0] = c.var0;
    ecf.answers[57] = com_status(c.st1_sonda, c.st1_sonda != 0 ? 0x01 : 0x00);
    ECFIF_tam_retorno = 0;
    EXPECT_EQ(ECFIF_versao(), c.resultado);
    EXPECT_EQ(ECFBMTC_modelo_ecf, c.modelo);
    if (c.resultado == 0) {
      const Pedido* sonda = nullptr;
      for (const auto& r : ecf.requests)
        if (r.command == 57) sonda = &r;
      const std::string v = retornado();
      ASSERT_EQ(v.size(), 24u);
      EXPECT_EQ(v[3], c.modelo == 1 ? 48 : 40);
      EXPECT_EQ(v[7], 2);
      EXPECT_EQ(v[15], 52);
      EXPECT_EQ(v[16], 50);
      EXPECT_EQ(v[18], 1);
      EXPECT_EQ(v[19], 0);
      if (sonda != nullptr) {
        EXPECT_EQ(sonda->args, "00000000000100Yelvane S/A - Teste de Impressao.");
      }
    } else {
      EXPECT_NE(ECFIF_tam_retorno, 24);
    }
    ecf.requests.clear();
  }
}

// The fabrication record: the serial number's last 8 hexadecimal digits,
// the counters, and the registrations and reductions left and in all.
TEST_F(Bmtc, Fabricacao) {
  impressora_mfd();
  ASSERT_EQ(ECFIF_apenas_versao(), 0);
  ecf.variables[11] = bcd({0x00, 0x05});
  ecf.variables[9] = bcd({0x00, 0x42});
  ecf.variables[59] = bcd({0x20, 0x04});
  ecf.variables[40] = "BE05100100012345    ";
  ecf.variables[10] = bcd({0x00, 0x03});
  EXPECT_EQ(ECFIF_le_fabricacao(), 0);
  EXPECT_EQ(retornado(), bcd({0x00, 0x01, 0x23, 0x45, 0x00, 0x03, 0x00, 0x42, 0x00, 0x15, 0x00, 0x20, 0x20, 0x04,
                              0x20, 0x46, 0x20, 0x46}));

  BMTCLOCAL_flg_vers = 0;
  ecf.variables[11] = bcd({0x00, 0x02});
  ecf.variables[9] = bcd({0x00, 0x10});
  ecf.variables[0] = "ABCDEF12";
  EXPECT_EQ(ECFIF_le_fabricacao(), 0);
  EXPECT_EQ(retornado(), bcd({0xAB, 0xCD, 0xEF, 0x12, 0x00, 0x03, 0x00, 0x10, 0x00, 0x08, 0x00, 0x10, 0x22, 0x70,
                              0x22, 0x80, 0x22, 0x80}));
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 0);
}

// A counter that is no BCD, or more registrations or reductions used than
// the memory holds, is the printer's failure (12, no record answered,
// the repeat code set): a nibble above 9 counted with its value (0x0A as
// 10) and a difference below 0 was packed as 0.
TEST_F(Bmtc, FabricacaoComContadorQueNaoCabe) {
  impressora_mfd();
  ASSERT_EQ(ECFIF_apenas_versao(), 0);
  auto validos = [&] {
    ecf.variables[11] = bcd({0x00, 0x05});
    ecf.variables[9] = bcd({0x00, 0x42});
    ecf.variables[59] = bcd({0x20, 0x04});
    ecf.variables[40] = "BE05100100012345    ";
    ecf.variables[10] = bcd({0x00, 0x03});
  };
  struct Caso {
    int variavel;
    std::string valor;
    bool mfd;
  };
  const Caso casos[] = {{11, bcd({0x00, 0x0A}), true}, {11, bcd({0x00, 0x21}), true}, {9, bcd({0x01, 0xA0}), true},
                        {59, bcd({0xF0, 0x00}), true}, {10, bcd({0x00, 0x3B}), true}, {11, bcd({0x00, 0x11}), false},
                        {9, bcd({0x22, 0x81}), false}, {9, bcd({0x0A, 0x00}), false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.variavel) + (c.mfd ? " MFD" : ""));
    BMTCLOCAL_flg_vers = c.mfd ? 1 : 0;
    validos();
    if (!c.mfd) ecf.variables[0] = "ABCDEF12";
    ecf.variables[c.variavel] = c.valor;
    EXPECT_EQ(ECFIF_le_fabricacao(), ECFBMTC_TAMANHO_INESPERADO);
    EXPECT_NE(ECFIF_tam_retorno, 18);
    EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 3);
  }
  // At their limits they are counts: none used of 10, 2280 reductions made.
  BMTCLOCAL_flg_vers = 0;
  validos();
  ecf.variables[0] = "ABCDEF12";
  ecf.variables[11] = bcd({0x00, 0x10});
  ecf.variables[9] = bcd({0x22, 0x80});
  ASSERT_EQ(ECFIF_le_fabricacao(), 0);
  EXPECT_EQ(retornado().substr(8, 6), bcd({0x00, 0x00, 0x00, 0x10, 0x00, 0x00}));
}

// The configuration record of an MFD printer, read once through the cache;
// a record that cannot be read keeps only the driver's defaults.
TEST_F(Bmtc, Configuracao) {
  impressora_mfd();
  ecf.variables[14] = bcd({0x00, 0x07});
  ecf.variables[27] = bcd({0x15, 0x06, 0x26});
  ecf.variables[6] = bcd({0x00, 0x01, 0x23});
  ecf.variables[17] = "\x00";
  EXPECT_EQ(ECFIF_pega_configuracao(), 0);
  const auto* c = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  uint16_t versao;
  std::memcpy(&versao, c, 2);
  EXPECT_EQ(versao, 0x0102);
  EXPECT_EQ(c[2], 0x01);
  EXPECT_EQ(c[4], 'Q');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 44), 9), bcd({0x00, 0x07, 2, 0x15, 0x06, 0x26, 0x00, 0x01, 0x23}));
  EXPECT_STREQ(reinterpret_cast<const char*>(c + 53), "Bematech            ");
  EXPECT_STREQ(reinterpret_cast<const char*>(c + 74), "MP-4000 TH FI       ");
  EXPECT_EQ(c[95], 0);
  const size_t pedidos = ecf.requests.size();
  EXPECT_EQ(ECFBMTC_eh_versao_1_02(), 1);
  EXPECT_EQ(ECFBMTC_eh_versao_1_00(), 0);
  EXPECT_EQ(ecf.requests.size(), pedidos);
}

TEST_F(Bmtc, ConfiguracaoQueFalha) {
  ecf.answers[35] = com_status(0, 0x01);
  EXPECT_EQ(ECFIF_pega_configuracao(), ECFBMTC_RECUSADO);
  const auto* c = reinterpret_cast<const unsigned char*>(&ECFIF_cfg);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c), 10), bcd({0, 0, 0, 0, 0, '0', 0, 1, '-', 0}));
  EXPECT_EQ(ECFBMTC_eh_versao_1_00(), 0);
  EXPECT_EQ(ECFIF_le_configuracao(nullptr), ECFBMTC_ERRO_ARGUMENTO);
}

// The printer state code from the fiscal flags of variable 17, the amounts
// of the open receipt, and without a document by the driver's own state and
// the fiscal day of variable 27.
TEST_F(Bmtc, EstadoDoEcf) {
  struct Caso {
    int fiscal;
    std::string pago, subtotal, dia;
    int doc, situacao;
    int estado, doc_depois;
  };
  const std::string zero7(7, '\0'), dez = bcd({0, 0, 0, 0, 0, 0x10, 0}), vinte = bcd({0, 0, 0, 0, 0, 0x20, 0});
  const std::string sem_dia(3, '\0'), com_dia = bcd({0x15, 0x06, 0x26});
  const Caso casos[] = {
      {0x03, zero7, dez, com_dia, 1, 6, 6, 1},   {0x03, vinte, dez, com_dia, 1, 6, 7, 1},
      {0x03, dez, dez, com_dia, 1, 6, 7, 1},     {0x03, dez, vinte, com_dia, 1, 6, 6, 1},
      {0x01, zero7, zero7, com_dia, 1, 6, 3, 1}, {0x08, zero7, zero7, com_dia, 0, 6, 51, 5},
      {0x00, zero7, zero7, sem_dia, 2, 6, 5, 2}, {0x00, zero7, zero7, sem_dia, 3, 6, 4, 3},
      {0x00, zero7, zero7, sem_dia, 4, 6, 9, 4}, {0x00, zero7, zero7, sem_dia, 0, 5, 1, 0},
      {0x00, zero7, zero7, sem_dia, 0, 6, 2, 0}, {0x00, zero7, zero7, sem_dia, 1, 6, 2, 0},
      {0x00, zero7, zero7, com_dia, 0, 6, 2, 0}, {0x00, zero7, zero7, com_dia, 1, 6, 52, 0},
      {0x00, zero7, zero7, com_dia, 2, 6, 5, 2}, {0x00, zero7, zero7, com_dia, 5, 6, 52, 5},
      {0x00, zero7, zero7, sem_dia, 5, 6, 2, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.fiscal << " doc " << c.doc << " dia " << (c.dia == com_dia));
    ecf.variables[17] = std::string(1, static_cast<char>(c.fiscal));
    ecf.variables[22] = c.pago;
    ecf.subtotal = c.subtotal;
    ecf.variables[27] = c.dia;
    BMTCLOCAL_d.estado_doc = static_cast<uint8_t>(c.doc);
    BMTCLOCAL_d.situacao_dia = static_cast<uint8_t>(c.situacao);
    unsigned char estado = 0;
    EXPECT_EQ(ECFBMTC_le_estado_do_ecf(&estado), 0);
    EXPECT_EQ(estado, c.estado);
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, c.doc_depois);
  }
  EXPECT_EQ(ECFBMTC_le_estado_do_ecf(nullptr), ECFBMTC_ERRO_ARGUMENTO);
  ecf.variables[17] = "\x03";
  ecf.answers[29] = com_status(0, 0x03);
  unsigned char estado = 0;
  EXPECT_EQ(ECFBMTC_le_estado_do_ecf(&estado), ECFBMTC_STATUS_IMPRESSORA);
}

// Tax rates: the printer's 16 positions of command 26 with the ISS flags of
// variable 29, and the fixed entries.
TEST_F(Bmtc, Tributacao) {
  std::string taxas(33, '\0');
  taxas[1 + 2 * 3] = 0x18;  // position 3: 18.00 %
  taxas[1 + 2 * 9] = 0x05;  // position 9: 05.50 %
  taxas[2 + 2 * 9] = 0x50;
  ecf.tax_rates = taxas;
  ecf.variables[29] = bcd({0x00, 0x40});  // position 9 is ISS
  struct Caso {
    int indice, resultado, tipo;
    const char* nome;
    const char* taxa;
  };
  const Caso casos[] = {{3, 0, 0, "04", "18.00"},  {9, 0, 20, "10", "05.50"}, {0, 0, 99, "01", "00.00"},
                        {16, 0, 4, "FF", "00.00"}, {18, 0, 6, "NN", "00.00"}, {19, 19, 0, "", ""},
                        {22, 19, 0, "", ""},       {-1, 19, 0, "", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.indice);
    unsigned char r[10] = {};
    EXPECT_EQ(ECFIF_le_tributacao(c.indice, r), c.resultado);
    if (c.resultado != 0) continue;
    EXPECT_EQ(r[0], c.tipo);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 1), c.nome);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 4), c.taxa);
  }
  BMTCLOCAL_flg_vers = 1;
  unsigned char r[10] = {};
  EXPECT_EQ(ECFIF_le_tributacao(20, r), 0);
  EXPECT_EQ(r[0], 25);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 1), "SI");
  EXPECT_EQ(ECFIF_le_tributacao(3, nullptr), ECFBMTC_ERRO_ARGUMENTO);
}

// Non-fiscal operations: entry 29 of variable 50 on the MFD protocol; 30 is
// past the table; the older protocol names its last two itself.
TEST_F(Bmtc, OperacoesNaoFiscais) {
  BMTCLOCAL_flg_vers = 1;
  std::string v50(780, '\0');
  std::memcpy(&v50[19 * 29], "ULTIMA", 6);
  std::memcpy(&v50[0], "SANGRIA DO CAIXA XX", 19);
  ecf.variables[50] = v50;
  unsigned char r[18];
  EXPECT_EQ(ECFIF_le_cnf(29, r), 0);
  EXPECT_EQ(r[0], 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 1), "ULTIMA          ");
  EXPECT_EQ(ECFIF_le_cnf(0, r), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 1), "SANGRIA DO CAIXA");
  EXPECT_EQ(ECFIF_le_cnf(30, r), ECFBMTC_FORA_DA_TABELA);
  EXPECT_EQ(ECFIF_le_cnf(50, r), ECFBMTC_FORA_DA_TABELA);

  BMTCLOCAL_flg_vers = 0;
  std::string v33(1550, '\0');
  std::memcpy(&v33[31 * 2 + 12], "TROCO", 5);
  ecf.variables[33] = v33;
  EXPECT_EQ(ECFIF_le_cnf(2, r), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 1), "TROCO           ");
  const size_t pedidos = ecf.requests.size();
  EXPECT_EQ(ECFIF_le_cnf(51, r), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 1), "SANGRIA         ");
  EXPECT_EQ(ecf.requests.size(), pedidos);
  EXPECT_EQ(ECFIF_le_cnf(52, r), ECFBMTC_FORA_DA_TABELA);
  EXPECT_EQ(ECFIF_le_cnf(0, nullptr), ECFBMTC_ERRO_ARGUMENTO);
}

// A payment form by index, a leading blank shown as '.'; past the printer's
// count, 19.
TEST_F(Bmtc, FormaDePagamento) {
  BMTCLOCAL_flg_vers = 1;
  ecf.variables[49] = formas({"DINHEIRO", " CHEQUE"});
  char nome[17];
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(0, nome), 0);
  EXPECT_STREQ(nome, "DINHEIRO        ");
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(1, nome), 0);
  EXPECT_STREQ(nome, ".CHEQUE         ");
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(2, nome), 0);
  EXPECT_STREQ(nome, "                ");
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(20, nome), ECFBMTC_FORA_DA_TABELA);
  EXPECT_EQ(ECFIF_le_forma_de_pagamento(0, nullptr), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(ecf.commands(35), 1);
  EXPECT_EQ(ECFBMTC_programa_forma_pagamento(""), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFBMTC_programa_forma_pagamento("CARTAO"), 0);
  EXPECT_EQ(ecf.requests.back().args, "CARTAO          ");
  // The name is printed on every receipt: a caller's control byte goes as
  // a blank.
  EXPECT_EQ(ECFBMTC_programa_forma_pagamento("CAR\x1BTAO\x0E"), 0);
  EXPECT_EQ(ecf.requests.back().args, "CAR TAO         ");
  EXPECT_EQ(ECFBMTC_carregou_fpag, 0);
}

// The payment-form file: the forms the printer has already are left out,
// the others programmed in order, a name longer than the printer keeps
// left out too (cut, it would be another form); the file's faults answer
// 2, 3 and 4.
TEST_F(Bmtc, ArquivoDeFormasDePagamento) {
  BMTCLOCAL_flg_vers = 1;
  ecf.variables[49] = formas({"VALE", "CARTAO"});
  yvtest::write_file("BMTCFPAG.CFG",
                     "# formas do caixa\n[Formas de Pagamento]\n01=DINHEIRO\n02=   Ticket\n03=CARTAO\n"
                     "04=\n05=UMA FORMA DE NOME COMPRIDO\n06=DE DEZESSEIS  .  \r\n07=PIX # instantaneo\n");
  EXPECT_EQ(ECFBMTC_le_arquivo_CFG(nullptr), 0);
  std::vector<std::string> programadas;
  for (const auto& r : ecf.requests)
    if (r.command == 71) programadas.push_back(r.args);
  EXPECT_EQ(programadas,
            std::vector<std::string>({"DINHEIRO        ", "Ticket          ", "DE DEZESSEIS  . ", "PIX # instantane"}));
  EXPECT_EQ(ECFBMTC_formas_pagto, nullptr);

  struct Caso {
    const char* conteudo;
    int resultado;
  };
  const Caso casos[] = {{nullptr, 2}, {"01=X\n", 3}, {"[FORMAS DE PAGAMENTO]\n99=X\n", 4}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    std::remove("OUTRO.CFG");
    if (c.conteudo != nullptr) yvtest::write_file("OUTRO.CFG", c.conteudo);
    EXPECT_EQ(ECFBMTC_le_arquivo_CFG("OUTRO.CFG"), c.resultado);
  }
  EXPECT_EQ(ECFBMTC_le_arquivo_CFG(""), ECFBMTC_ERRO_ARGUMENTO);
}

int g_avisos = 0;
int aviso(int motivo, const char*) {
  if (motivo == ECFIF_AVISO_TEXTO) ++g_avisos;
  return 0;
}

// The status command is tried ten times, 3 s apart, with a notice.
TEST_F(Bmtc, StatusComAviso) {
  relogio_rapido();
  ECFIF_pfunc_aviso = aviso;
  ecf.answers[19] = com_status(0, 0x03);
  const double inicio = segundos();
  EXPECT_EQ(ECFBMTC_le_status(), ECFBMTC_STATUS_IMPRESSORA);
  EXPECT_EQ(ecf.commands(19), 10);
  EXPECT_EQ(g_avisos, 9);
  EXPECT_GE(segundos() - inicio, 27.0);
  ECFIF_pfunc_aviso = nullptr;
}

// Sensors: paper from ST1 bit 7, the drawer of command 23 (inverted by the
// option), the printer condition of variable 20.
TEST_F(Bmtc, Sensores) {
  ecf.st1 = 0x80;
  ecf.drawer = 1;
  ecf.variables[20] = "\xAA";
  EXPECT_EQ(ECFIF_le_sensores(), 0);
  EXPECT_EQ(retornado(), bcd({1, 1, 1, 1, 0}));
  ECFBMTCAUX_logica_gaveta = 1;
  ecf.requests.clear();
  EXPECT_EQ(ECFIF_le_selec_sensores(2), 0);
  EXPECT_EQ(retornado(), bcd({0, 0, 0, 0, 0}));
  EXPECT_EQ(comandos(), std::vector<int>({23}));
  ecf.answers[23] = com_status(0, 0x03);
  EXPECT_EQ(ECFIF_le_selec_sensores(2), ECFBMTC_STATUS_IMPRESSORA);
  EXPECT_EQ(ECFIF_sensores_ok(), 0);
  EXPECT_EQ(ECFIF_tem_doc_autent(), 0);
}

}  // namespace
