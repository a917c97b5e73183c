// The Bematech driver's readings of the printer's state and tables, loaded
// by file name over the stand-in: the state code and its corrections of the
// block, the waits until the printer answers, the sensors, the configuration
// record and its cache, the fabrication answer, the tax positions and the
// names of the non-fiscal totalisers and payment forms.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"

namespace {

using bematech2_teste::Bematech;

std::vector<int> bytes(const void* p, int n) {
  auto* b = static_cast<const unsigned char*>(p);
  return std::vector<int>(b, b + n);
}

// The state code from the fiscal flags, the movement date and the driver's
// open document, and the corrections of the block it makes.
TEST_F(Bematech, StateTable) {
  struct Caso {
    const char* flags;
    const char* data;
    int doc, dia;
    int estado, doc_depois, dia_depois;
  };
  const Caso casos[] = {
      {"1", "010124", 0, 16, 3, 0, 16},  // the printer's receipt, whatever the driver says
      {"1", "010124", 2, 16, 3, 2, 16},  {"3", "010124", 0, 16, 6, 0, 16},
      {"8", "010124", 0, 16, 51, 0, 32},  // day closed: the driver's day follows
      {"0", "010124", 0, 16, 2, 0, 16},  {"0", "010124", 1, 16, 9, 1, 16},
      {"0", "010124", 2, 16, 4, 2, 16},  {"0", "010124", 4, 16, 5, 4, 16},
      {"0", "010124", 8, 16, 52, 0, 16},  // the receipt the driver believes open is not there
      {"0", "010124", 7, 16, 52, 7, 16}, {"0", "000000", 0, 16, 2, 0, 16},
      {"0", "000000", 0, 32, 1, 0, 32},  {"0", "000000", 1, 32, 9, 1, 32},
      {"0", "000000", 8, 16, 2, 0, 16},  {"0", "000000", 7, 16, 2, 0, 16},
  };
  auto estado = f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf");
  modelo("MP4000FI");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.data + " doc " + std::to_string(c.doc));
    bema.define("FlagsFiscais.saida", c.flags);
    bema.define("DataMovimento.saida", c.data);
    bloco()[kDocAberto] = static_cast<unsigned char>(c.doc);
    bloco()[kEstadoDia] = static_cast<unsigned char>(c.dia);
    unsigned char e = 0;
    EXPECT_EQ(estado(&e), 0);
    EXPECT_EQ(e, c.estado);
    EXPECT_EQ(bloco()[kDocAberto], c.doc_depois);
    EXPECT_EQ(bloco()[kEstadoDia], c.dia_depois);
  }
  EXPECT_EQ(f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")()->flags & 1, 1);
  EXPECT_EQ(estado(nullptr), 2);
}

// A printer that is off (the port refused) is asked 15 times, 5 s apart,
// and its failure answered: the state read, the sensors, the information
// and the closing that reads the state all give the POS 40 back, as every
// other call does.
TEST_F(Bematech, ReadsGiveUpOnAPrinterThatIsOff) {
  modelo("MP4000FI");
  carrega();
  std::string refusals;
  // Refused far longer than the reads ask: a read that never gives up
  // ends with a 0 instead of hanging the test.
  for (int i = 0; i < 100; ++i) refusals += "0|";
  bema.define("AbrePortaSerial", refusals + "1");
  unsigned char e = 0;
  char info[128] = {};
  struct Caso {
    const char* nome;
    std::function<int()> chamada;
  };
  const Caso casos[] = {
      {"ECFIF_le_estado_do_ecf", [&] { return f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e); }},
      {"ECFIF_le_selec_sensores", [&] { return f<int (*)(int)>("ECFIF_le_selec_sensores")(31); }},
      {"ECFIF_le_info_modo", [&] { return f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(info, 51, 1); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    bema.limpa();
    EXPECT_EQ(c.chamada(), 40);
    EXPECT_EQ(bema.conta("AbrePortaSerial"), 15);
  }
  bema.limpa();
  EXPECT_EQ(op("ECFIF_fim_venda"), 40);
  EXPECT_LT(bema.conta("AbrePortaSerial"), 100);
}

// A printer that does not answer is asked again every 5 s with a notice.
TEST_F(Bematech, StateReadWaitsUntilThePrinterAnswers) {
  std::vector<std::string>& v = avisos();
  modelo("MP4000FI");
  bema.define("FlagsFiscais", "0|0|0|1");  // no answer: the connection drops each time
  bema.define("FlagsFiscais.saida", "1");
  unsigned char e = 0;
  EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e), 0);
  EXPECT_EQ(e, 3);
  EXPECT_EQ(bema.conta("FlagsFiscais"), 4);
  EXPECT_EQ(bema.conta("AbrePortaSerial"), 4);
  EXPECT_EQ(v, std::vector<std::string>({"3Lendo estado ECF", "3Lendo estado ECF", "3Lendo estado ECF", "0"}));
  // Each failure: the dropped connection's 5 s and the read's own 5 s.
  EXPECT_GE(relogio.elapsed_us(), 30000000);
  EXPECT_LT(relogio.elapsed_us(), 32000000);
}

TEST_F(Bematech, Sensors) {
  auto* retornado = f<unsigned char*>("ECFIF_retornado");
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  modelo("MP4000FI");
  // Nothing selected: five zero bytes, no query of the printer.
  std::memset(retornado, 'x', 8);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_le_selec_sensores")(0), 0);
  EXPECT_EQ(bytes(retornado, 5), std::vector<int>({0, 0, 0, 0, 0}));
  EXPECT_EQ(*tam, 5);
  EXPECT_EQ(chamadas_de({"VerificaModo", "VerificaEstado"}), std::vector<std::string>());

  bema.define("VerificaModoOperacao.saida", "0");
  bema.define("VerificaEstadoGaveta.saida", "1");
  bema.define("VerificaEstadoImpressora.saida", "6|0x80|0");
  EXPECT_EQ(op("ECFIF_le_sensores"), 0);
  EXPECT_EQ(bytes(retornado, 5), std::vector<int>({1, 1, 1, 1, 0}));
  bema.define("VerificaModoOperacao.saida", "1");
  bema.define("VerificaEstadoImpressora.saida", "6|0|0");
  EXPECT_EQ(opcao("ECFBEMATECH_GAVETA_FECHADA"), 1);
  EXPECT_EQ(op("ECFIF_le_sensores"), 0);
  EXPECT_EQ(bytes(retornado, 5), std::vector<int>({0, 0, 1, 0, 0}));
  EXPECT_EQ(f<int (*)(int)>("ECFIF_le_selec_sensores")(0x02), 0);
  EXPECT_EQ(bytes(retornado, 5), std::vector<int>({0, 0, 0, 0, 0}));
  EXPECT_NE(log().find("le_sensores()"), std::string::npos);
}

// A failed query leaves the answer buffer as it was until the printer answers.
TEST_F(Bematech, SensorsWaitUntilThePrinterAnswers) {
  std::vector<std::string>& v = avisos();
  modelo("MP4000FI");
  bema.define("VerificaEstadoGaveta", "2|1");
  bema.define("VerificaEstadoGaveta.status", "6|0|0|999;6|0|0|0");
  bema.define("VerificaEstadoGaveta.saida", "1");
  EXPECT_EQ(f<int (*)(int)>("ECFIF_le_selec_sensores")(0x02), 0);
  EXPECT_EQ(f<unsigned char*>("ECFIF_retornado")[0], 1);
  EXPECT_EQ(bema.conta("VerificaEstadoGaveta"), 2);
  EXPECT_EQ(v, std::vector<std::string>({"3Lendo sensores", "0"}));
}

// The fabrication answer of each kind of model: the serial's last 8 digits,
// CRO, CRZ, the fixed counters, the reductions left and in all.
TEST_F(Bematech, Fabrication) {
  struct Caso {
    const char* modelo;
    const char* serie_funcao;
    const char* serie;
    std::vector<int> esperado;
  };
  const Caso casos[] = {
      {"MP20FI",
       "NumeroSerie",
       "BE0123456789012",
       {0x56, 0x78, 0x90, 0x12, 0x00, 0x03, 0x01, 0x20, 0x00, 0x09, 0x00, 0x10, 0x21, 0x60, 0, 0, 0x22, 0x80}},
      {"MP4200FI",
       "NumeroSerieCV0909",
       "BE091010100011200345",
       {0x11, 0x20, 0x03, 0x45, 0x00, 0x03, 0x01, 0x20, 0x00, 0x09, 0x00, 0x10, 0x35, 0x30, 0, 0, 0x36, 0x50}},
      {"MP4000FI",
       "NumeroSerieMFD",
       "BE091010100087654321",
       {0x87, 0x65, 0x43, 0x21, 0x00, 0x03, 0x01, 0x20, 0x00, 0x09, 0x00, 0x10, 0x19, 0x26, 0, 0, 0x20, 0x46}},
  };
  auto* retornado = f<unsigned char*>("ECFIF_retornado");
  bema.define("NumeroIntervencoes.saida", "0003");
  bema.define("NumeroReducoes.saida", "0120");
  bema.define("ReducoesRestantesMFD.saida", "1926");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    f<void (*)()>("ECFIF_fim_protocolo")();
    modelo(c.modelo);
    bema.define(std::string(c.serie_funcao) + ".saida", c.serie);
    ASSERT_EQ(op("ECFIF_le_fabricacao"), 0);
    EXPECT_EQ(*f<int32_t*>("ECFIF_tam_retorno"), 18);
    EXPECT_EQ(bytes(retornado, 18), c.esperado);
  }
}

TEST_F(Bematech, FailedFabricationIsRepeated) {
  modelo("MP4000FI");
  bema.define("NumeroReducoes", "0|1");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 41);
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(bema.conta("NumeroReducoes"), 2);
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(bema.conta("NumeroReducoes"), 2);
}

void prepara_configuracao(bemafiscal::Roteiro& bema) {
  bema.define("VersaoFirmwareMFD.saida", "010203");
  bema.define("VersaoFirmwareCV0909.saida", "010203");
  bema.define("NumeroIntervencoes.saida", "0003");
  bema.define("NumeroReducoes.saida", "0120");
  bema.define("NumeroSerieCV0909.saida", "BE091010100011200345");
  bema.define("NumeroSerieMFD.saida", "BE091010100011200345");
  bema.define("DataMovimento.saida", "150624");
  bema.define("FlagsFiscais.saida", "0");
}

// The record of an MP-4200 TH FI II: the fixed brand and model, a 3-digit
// ECF number and the COO from the last six of nine digits.
TEST_F(Bematech, ConfigurationOfACv0909Model) {
  modelo("MP4200FIII");
  prepara_configuracao(bema);
  bema.define("NumeroCaixa.saida", "123");
  bema.define("NumeroCupomCV0909.saida", "000123456");
  unsigned char cfg[100];
  std::memset(cfg, 0xEE, sizeof cfg);
  ASSERT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(cfg), 0);
  EXPECT_EQ(cfg[2], 0x01);
  EXPECT_EQ(cfg[3], 0x03);
  uint16_t codigo;
  std::memcpy(&codigo, cfg, 2);
  EXPECT_EQ(codigo, 0x0103);
  EXPECT_EQ(cfg[4], 'Q');
  EXPECT_EQ(bytes(cfg + 26, 4), std::vector<int>({0x11, 0x20, 0x03, 0x45}));
  EXPECT_EQ(bytes(cfg + 44, 2), std::vector<int>({0x01, 0x23}));
  EXPECT_EQ(cfg[46], 2);
  EXPECT_EQ(bytes(cfg + 47, 3), std::vector<int>({0x15, 0x06, 0x24}));
  EXPECT_EQ(bytes(cfg + 50, 3), std::vector<int>({0x12, 0x34, 0x56}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 53)), "BEMATECH            ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 74)), "MP-4200 TH FI II    ");
  EXPECT_EQ(bytes(cfg + 95, 5), std::vector<int>(5, 0));
  EXPECT_EQ(bema.conta("MarcaModeloTipoImpressoraMFD"), 0);
}

// The MFD models ask the library for the brand (15 characters) and model.
TEST_F(Bematech, ConfigurationOfAnMfdModel) {
  modelo("MP4000FI");
  prepara_configuracao(bema);
  bema.define("NumeroCaixa.saida", "0042");
  bema.define("NumeroCupom.saida", "004711");
  bema.define("MarcaModeloTipoImpressoraMFD.saida", "BEMATECH INDUSTRIA E COMERCIO|MP-4000 TH FI|ECF-IF");
  unsigned char cfg[100] = {};
  ASSERT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(cfg), 0);
  EXPECT_EQ(bytes(cfg + 44, 2), std::vector<int>({0x00, 0x42}));
  EXPECT_EQ(bytes(cfg + 50, 3), std::vector<int>({0x00, 0x47, 0x11}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 53)), "BEMATECH INDUST     ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 74)), "MP-4000 TH FI       ");
  EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(nullptr), 2);
}

// The cache reads the printer once; a failed read (three tries) leaves the
// defaults and the next call reads again.
TEST_F(Bematech, ConfigurationCache) {
  auto* cfg = reinterpret_cast<unsigned char*>(f<ECFIF_configuracao* (*)()>("ECFIF_aponta_cfg")());
  modelo("MP4000FI");
  prepara_configuracao(bema);
  bema.define("NumeroCaixa", "0");
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 41);
  EXPECT_EQ(bema.conta("NumeroCaixa"), 3);
  EXPECT_EQ(bytes(cfg, 10), std::vector<int>({0, 0, 0, 0, 0, 48, 0, 1, '-', 0}));
  EXPECT_NE(log().find("executa_retentando[3/3]=41."), std::string::npos);
  bema.define("NumeroCaixa", "1");
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 0);
  EXPECT_EQ(cfg[2], 0x01);
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 0);
  EXPECT_EQ(bema.conta("NumeroCaixa"), 4);
}

// Tax positions by family: rates, the ISS ones, empty positions and the
// totalisers, which need no query.
TEST_F(Bematech, TaxPositions) {
  struct Caso {
    const char* modelo;
    int indice;
    int resultado;
    int tipo;
    const char* codigo;
    const char* taxa;
  };
  const Caso casos[] = {
      {"MP4000FI", 0, 0, 0, "01", "18.00"},   {"MP4000FI", 1, 0, 20, "02", "05.00"},  // the same rate registered as ISS
      {"MP4000FI", 2, 0, 20, "03", "05.00"},  {"MP4000FI", 3, 0, 99, "", ""},         // no rate
      {"MP4000FI", 15, 0, 99, "", ""},        {"MP4000FI", 16, 0, 4, "FF", "00.00"},
      {"MP4000FI", 19, 0, 24, "SF", "00.00"}, {"MP4000FI", 21, 0, 26, "SN", "00.00"},
      {"MP4000FI", 22, 19, 0, "", ""},        {"MP4000FI", -1, 19, 0, "", ""},
      {"MP4000FI", INT_MIN, 19, 0, "", ""},   {"MP20FI", 0, 0, 0, "01", "18.00"},
      {"MP20FI", 18, 0, 6, "NN", "00.00"},    {"MP20FI", 19, 19, 0, "", ""},
      {"MP4200FI", 0, 0, 0, "T01", "18.00"},  {"MP4200FI", 1, 0, 20, "S02", "05.00"},
      {"MP4200FI", 17, 0, 5, "I1", "00.00"},  {"MP4200FI", 20, 0, 25, "IS1", "00.00"},
  };
  auto le = f<int (*)(int, registro_aliquota*)>("ECFIF_le_tributacao");
  bema.define("modelo.aliquotas", "T1800|T0500|S0500");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + std::to_string(c.indice));
    f<void (*)()>("ECFIF_fim_protocolo")();
    modelo(c.modelo);
    bema.limpa();
    registro_aliquota r;
    std::memset(&r, 0x55, sizeof r);
    ASSERT_EQ(le(c.indice, &r), c.resultado);
    if (c.resultado != 0) continue;
    EXPECT_EQ(r.tipo, c.tipo);
    EXPECT_STREQ(r.codigo, c.codigo);
    EXPECT_STREQ(r.taxa, c.taxa);
    EXPECT_EQ(bema.conta("RetornoAliquotas"), c.indice < 16 ? 1 : 0);
  }
  EXPECT_EQ(le(0, nullptr), 2);
}

// A failed ISS query is the result, though the rate was read.
TEST_F(Bematech, TaxPositionIssQueryFails) {
  modelo("MP4000FI");
  bema.define("VerificaAliquotasIss", "0");
  registro_aliquota r;
  EXPECT_EQ(f<int (*)(int, registro_aliquota*)>("ECFIF_le_tributacao")(0, &r), 41);
}

TEST_F(Bematech, NonFiscalTotaliserNames) {
  auto le = f<int (*)(int, unsigned char*)>("ECFIF_le_cnf");
  modelo("MP4000FI");
  bema.define("modelo.totalizadores", "Sangria|Suprimento|Recebimento de conta");
  unsigned char nome[18];
  ASSERT_EQ(le(1, nome), 0);
  EXPECT_EQ(nome[0], 2);
  EXPECT_STREQ(reinterpret_cast<char*>(nome + 1), "Suprimento      ");
  ASSERT_EQ(le(2, nome), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(nome + 1), "Recebimento de c");
  ASSERT_EQ(le(29, nome), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(nome + 1), "");
  bema.limpa();
  EXPECT_EQ(le(30, nome), 19);
  EXPECT_EQ(le(-1, nome), 19);
  EXPECT_EQ(le(0, nullptr), 2);
  EXPECT_EQ(bema.conta("VerificaTotalizadoresNaoFiscaisMFD"), 0);
  f<void (*)()>("ECFIF_fim_protocolo")();
  modelo("MP20FI");
  EXPECT_EQ(le(9, nome), 19);
  ASSERT_EQ(le(0, nome), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(nome + 1), "Sangria         ");
}

TEST_F(Bematech, PaymentFormNames) {
  auto le = f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento");
  bema.define("modelo.formas", "Dinheiro|Cart\xe3o:1|Cheque");
  char nome[17];
  modelo("MP4000FI");
  ASSERT_EQ(le(1, nome), 0);
  EXPECT_STREQ(nome, "Cartao          ");  // through the printer's filter
  ASSERT_EQ(le(19, nome), 0);
  EXPECT_STREQ(nome, "");
  bema.limpa();
  std::strcpy(nome, "antes");
  EXPECT_EQ(le(20, nome), 19);
  EXPECT_EQ(bema.texto(), "");
  bema.define("VerificaFormasPagamentoMFD", "0");
  EXPECT_EQ(le(0, nome), 41);
  EXPECT_STREQ(nome, "antes");
  EXPECT_EQ(le(0, nullptr), 2);

  f<void (*)()>("ECFIF_fim_protocolo")();
  modelo("MP20FI");
  ASSERT_EQ(le(49, nome), 0);
  EXPECT_EQ(bema.conta("VerificaFormasPagamento"), 1);
  ASSERT_EQ(le(2, nome), 0);
  EXPECT_STREQ(nome, "Cheque          ");
  EXPECT_EQ(le(50, nome), 19);

  // The CV0909 table is a list of name and flag; a form past its end is 19
  // and empties the name.
  f<void (*)()>("ECFIF_fim_protocolo")();
  modelo("MP4200FI");
  ASSERT_EQ(le(2, nome), 0);
  EXPECT_STREQ(nome, "Cheque");
  EXPECT_EQ(le(3, nome), 19);
  EXPECT_STREQ(nome, "");
}

TEST_F(Bematech, NoAuthenticationDocument) { EXPECT_EQ(op("ECFIF_tem_doc_autent"), 0); }

}  // namespace
