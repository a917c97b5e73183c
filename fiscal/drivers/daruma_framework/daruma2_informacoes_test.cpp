// The Daruma driver's answers from scripted informations of the framework:
// the information codes and their cache, tax-rate positions, names, the
// version, fabrication and configuration records, the state, the sensors,
// the periodic check and the rounding mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "daruma2_teste.hpp"
#include "fpdaruma2.h"

namespace {

using daruma2_teste::Daruma;

// Block B (information 21): COO, first COO of the day, GNF, CCF, CER at
// their places in 66 characters.
std::string bloco_b(const std::string& coo, const std::string& primeiro) {
  std::string b(66, '0');
  b.replace(0, 6, coo);
  b.replace(6, 6, primeiro);
  b.replace(12, 6, "000007");
  b.replace(24, 6, "000033");
  b.replace(42, 6, "000005");
  return b;
}

TEST_F(Daruma, InformationCodes) {
  drm.define("info.1", "000000000000005000");
  drm.define("info.2", "000000000000001200");
  drm.define("info.85", "31122023235958");
  drm.define("info.93", "01022024080910XYZ");
  drm.define("info.83", "010200");
  drm.define("info.78", "ABCDEFGHIJKL12345678Z");
  drm.define("info.90", "  12.345.678/0001-90   ");
  drm.define("info.21", bloco_b("000120", "000120"));
  drm.define("info.20", "00100410041");
  drm.define("info.22", "000000000120000000000000");
  modelo("FS700 L");
  struct Caso {
    int codigo;
    const char* esperado;
  };
  const Caso casos[] = {
      {22, "3800"},           {21, "000000000000005000"}, {20, "000000000000001200"},
      {41, "20231231235958"}, {47, "20240201080910"},     {40, "01.02.00"},
      {63, "02"},             {32, "ABCDEFGHIJKL12345678"}, {39, "Z"},
      {43, "12.345.678/0001-90"}, {51, "000120"},         {52, "121"},
      {53, "0041"},           {55, "001"},                {56, "000033"},
      {57, "000007"},         {58, "000005"},             {54, "0120"},
      {35, "1"},              {36, "DR"},                 {61, "08"},
      {62, "10"},             {65, "0"},                  {0, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    std::string t;
    EXPECT_EQ(info(c.codigo, t), 0);
    EXPECT_EQ(t, c.esperado);
  }
  // A null buffer.
  EXPECT_EQ(f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(nullptr, 51, 1), 2);
}

// Gross sales are the grand total less the day's start; a grand total below
// the start (a printer set right by intervention) has none: "0", as the
// other drivers answer, never the difference wrapped round.
TEST_F(Daruma, GrossSalesNeverBelowZero) {
  modelo("FS600");
  for (auto [gt, inicio, esperado] : {std::tuple{"000000000000001200", "000000000000005000", "0"},
                                      {"000000000000005000", "000000000000005000", "0"},
                                      {"000000000000005001", "000000000000005000", "1"}}) {
    SCOPED_TRACE(gt);
    drm.define("info.1", gt);
    drm.define("info.2", inicio);
    std::string t;
    EXPECT_EQ(info(22, t), 0);
    EXPECT_EQ(t, esperado);
  }
}

TEST_F(Daruma, DetailMemoryUsed) {
  modelo("FS600");
  std::string t;
  for (auto [lido, esperado] : {std::pair{"12000", "0"}, {"02500", "7500"}, {"10000", "0"}}) {
    drm.define("info.103", lido);
    EXPECT_EQ(info(49, t), 0);
    EXPECT_EQ(t, esperado) << lido;
  }
}

// The COO counts the withdrawal or supply receipt being printed.
TEST_F(Daruma, CooDuringWithdrawal) {
  modelo("FS600");
  drm.define("info.21", bloco_b("000120", "000100"));
  bloco()[kDocAberto] = 2;
  grava_int(kRepIndiceCnf, 1);
  std::string t;
  EXPECT_EQ(info(51, t), 0);
  EXPECT_EQ(t, "121");
  grava_int(kRepIndiceCnf, 3);
  EXPECT_EQ(info(51, t), 0);
  EXPECT_EQ(t, "000120");
  // A COO that is no counter is the framework's failure, not 1 nor its
  // first digits plus one.
  grava_int(kRepIndiceCnf, 1);
  for (const char* coo : {"00012x", "      "}) {
    drm.define("info.21", bloco_b(coo, "000100"));
    EXPECT_EQ(info(51, t), 30) << '"' << coo << '"';
  }
}

TEST_F(Daruma, FirstCooFromTheFileWhenTheBlockFails) {
  modelo("FS600");
  yvtest::write_file("DRMCOOIN.TXT", "77");
  drm.define("info.21.r", "-118");
  std::string t;
  EXPECT_EQ(info(52, t), 0);
  EXPECT_EQ(t, "77");
  // The file's number whole, never its first 6 digits; one that holds no
  // number is no COO (30).
  yvtest::write_file("DRMCOOIN.TXT", "1000077");
  EXPECT_EQ(info(52, t), 0);
  EXPECT_EQ(t, "1000077");
  yvtest::write_file("DRMCOOIN.TXT", "77x");
  EXPECT_EQ(info(52, t), 30);
}

TEST_F(Daruma, UnknownCodesAtOnce) {
  modelo("FS600");
  for (int codigo : {48, 510, 549, 999}) {
    std::string t;
    EXPECT_LT(segundos([&] { EXPECT_EQ(info(codigo, t), 15); }), 5.0) << codigo;
  }
}

// Mode 0 keeps the blocks read; any other mode reads again.
TEST_F(Daruma, CacheOfBlocks) {
  modelo("FS600");
  auto tres = [](int a, int b, int c) {
    char t[64];
    std::snprintf(t, sizeof t, "%013d%013d%013d", a, b, c);
    return std::string(t);
  };
  drm.define("info.4", tres(100, 200, 300));
  drm.define("info.5", tres(1, 2, 3));
  std::string t;
  EXPECT_EQ(info(300, t, 0), 0);
  EXPECT_EQ(t, "303");
  EXPECT_EQ(info(330, t, 0), 0);
  EXPECT_EQ(t, "101");
  EXPECT_EQ(info(360, t, 0), 0);
  EXPECT_EQ(t, "202");
  EXPECT_EQ(info(900, t, 0), 0);
  EXPECT_EQ(t, "3");
  EXPECT_EQ(drm.leituras(4), 1);
  EXPECT_EQ(drm.leituras(5), 1);
  EXPECT_EQ(info(100, t, 0), 0);
  EXPECT_EQ(info(110, t, 0), 0);
  EXPECT_EQ(drm.leituras(3), 1);
  EXPECT_EQ(info(300, t, 1), 0);
  EXPECT_EQ(drm.leituras(4), 2);
}

TEST_F(Daruma, TaxRatePositions) {
  modelo("FS600");
  drm.define("info.125", "10500" "01700" + std::string(70, '9'));
  std::string e;
  for (int k = 0; k < 28; ++k) e += std::string(9, '0') + std::to_string(1000 + k);
  drm.define("info.3", e);
  auto trib = f<int (*)(int, FPDARUMA2_aliquota*)>("ECFIF_le_tributacao");
  FPDARUMA2_aliquota a{};
  EXPECT_EQ(trib(0, &a), 0);
  EXPECT_EQ(a.tipo, 20);
  EXPECT_STREQ(a.nome, "S0500");
  EXPECT_STREQ(a.taxa, "05.00");
  EXPECT_EQ(trib(1, &a), 0);
  EXPECT_EQ(a.tipo, 0);
  EXPECT_STREQ(a.nome, "T1700");
  EXPECT_STREQ(a.taxa, "17.00");
  EXPECT_EQ(trib(2, &a), 0);
  EXPECT_EQ(a.tipo, 99);
  EXPECT_STREQ(a.nome, "");
  EXPECT_STREQ(a.taxa, "");
  drm.limpa();
  EXPECT_EQ(trib(16, &a), 0);
  EXPECT_EQ(a.tipo, 4);
  EXPECT_STREQ(a.nome, "F1");
  EXPECT_STREQ(a.taxa, "00.00");
  EXPECT_EQ(trib(21, &a), 0);
  EXPECT_STREQ(a.nome, "NS1");
  EXPECT_EQ(drm.leituras(125), 0);
  EXPECT_EQ(trib(22, &a), 19);
  EXPECT_EQ(trib(-1, &a), 19);
  EXPECT_EQ(trib(0, nullptr), 2);

  std::string t;
  EXPECT_EQ(info(200, t), 19);  // position 0 is ISS
  EXPECT_EQ(info(201, t), 0);
  EXPECT_EQ(t, "0000000001001");
  EXPECT_EQ(info(250, t), 0);
  EXPECT_EQ(t, "0000000001000");
  EXPECT_EQ(info(251, t), 19);
  EXPECT_EQ(info(100, t), 0);
  EXPECT_EQ(t, "0000000001016");
}

TEST_F(Daruma, NamesOfOperationsAndPaymentForms) {
  modelo("FS600");
  std::string tabela = "Sangria        Suprimento     " "\xFF" "              ";
  tabela.resize(300, ' ');
  drm.define("info.127", tabela);
  drm.define("info.126", tabela);
  unsigned char cnf[20] = {};
  auto le_cnf = f<int (*)(int, unsigned char*)>("ECFIF_le_cnf");
  EXPECT_EQ(le_cnf(1, cnf), 0);
  EXPECT_EQ(cnf[0], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cnf + 1)), "Suprimento     ");
  EXPECT_EQ(le_cnf(2, cnf), 0);
  EXPECT_EQ(cnf[1], 0);
  EXPECT_EQ(le_cnf(20, cnf), 19);
  EXPECT_EQ(le_cnf(0, nullptr), 2);
  char fpg[20] = {};
  auto le_fpg = f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento");
  EXPECT_EQ(le_fpg(0, fpg), 0);
  EXPECT_STREQ(fpg, "Sangria        ");
  EXPECT_EQ(le_fpg(2, fpg), 0);
  EXPECT_STREQ(fpg, "");
  EXPECT_EQ(le_fpg(20, fpg), 19);
  EXPECT_EQ(le_fpg(0, nullptr), 2);
}

TEST_F(Daruma, VersionReadOnce) {
  drm.define("info.83", "010203");
  modelo("FS2100T");
  EXPECT_EQ(retornado(24), (std::vector<int>{0x01, 0x03, 111, 48, 6, 1, '-', 2, 3, 0, 1, 0, 0, 4, 2, 20, 20, 1, 1,
                                              48, 10, 6, 0, 0}));
  EXPECT_EQ(dado("ECFIF_tam_retorno"), 24);
  EXPECT_EQ(op("ECFIF_versao"), 0);
  EXPECT_EQ(drm.leituras(83), 1);
  unsigned char cfg[100];
  ASSERT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_configuracao")(cfg), 0);
  EXPECT_EQ(drm.leituras(83), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 53)), "Daruma              ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 74)), "ECF-IF FS2100T      ");
  EXPECT_EQ(cfg[2], 0x01);
  EXPECT_EQ(cfg[3], 0x03);
  EXPECT_EQ(cfg[0], 0x03);
  EXPECT_EQ(cfg[1], 0x01);
  EXPECT_EQ(cfg[50], 0x00);
  EXPECT_EQ(cfg[51], 0x01);
  EXPECT_EQ(cfg[52], 0x00);  // COO 000100
}

TEST_F(Daruma, Fabrication) {
  modelo("FS600");
  drm.define("info.94", "03");
  drm.define("info.78", "ABCDEFGHIJKL12345678Z");
  drm.define("info.20", "00200419958");
  ASSERT_EQ(op("ECFIF_le_fabricacao"), 0);
  EXPECT_EQ(retornado(18), (std::vector<int>{0x12, 0x34, 0x56, 0x78, 0x00, 0x02, 0x00, 0x41, 0x00, 0x07, 0x00, 0x10,
                                              0x99, 0x58, 0, 0, 0x20, 0x29}));
  drm.define("info.94.r", "-28");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 37);
}

// A count the framework answers short, with other characters or past its
// range is that call's failure (30), never read as the number of its first
// digits or as zeros: the owner substitutions and the counters of the
// fabrication record, the MFD in use, the counters plus one, the item
// number a discount goes to.
TEST_F(Daruma, CountsTheFrameworkDidNotGiveAreItsFailure) {
  modelo("FS600");
  drm.define("info.78", "ABCDEFGHIJKL12345678Z");
  struct Caso {
    const char* info;
    const char* valor;
  };
  for (const Caso& c : {Caso{"info.94", "11"}, Caso{"info.94", "1X"}, Caso{"info.94", ""},
                        Caso{"info.20", "0020041995"}, Caso{"info.20", "00200A19958"}}) {
    SCOPED_TRACE(std::string(c.info) + "=" + c.valor);
    drm.define("info.94", "03");
    drm.define("info.20", "00200419958");
    drm.define(c.info, c.valor);
    EXPECT_EQ(op("ECFIF_le_fabricacao"), 30);
  }
  drm.define("info.94", "10");
  drm.define("info.20", "00200419958");
  ASSERT_EQ(op("ECFIF_le_fabricacao"), 0);
  EXPECT_EQ(retornado(10)[9], 0x00);
  std::string t;
  drm.define("info.103", "12A");
  EXPECT_EQ(info(49, t), 30);
  drm.define("info.21", "000100" "0000X9" + std::string(54, '0'));
  EXPECT_EQ(info(52, t), 30);
  drm.define("info.21", "000100" "000099" + std::string(54, '0'));
  ASSERT_EQ(info(52, t), 0);
  EXPECT_EQ(t, "100");
  // An item number that is none: the discount goes to no item.
  drm.define("info.58", "1X");
  drm.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_desconto_item")("100"), 30);
  EXPECT_EQ(drm.conta("iCFLancarDescontoItem_ECF_Daruma"), 0);
}

TEST_F(Daruma, StateOfThePrinter) {
  modelo("FS600");
  auto estado = [&] {
    unsigned char e = 0;
    EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e), 0);
    return static_cast<int>(e);
  };
  struct Caso {
    const char* status;
    const char *i56, *i57;
    int esperado;
    int classe;
  };
  const Caso casos[] = {
      {"000000000000000000", "0", "0", 1, 32}, {"000000000000000000", "4", "0", 9, 32},
      {"000100000000000000", "3", "0", 5, 16}, {"000100000000000000", "1", "1", 3, 16},
      {"000100000000000000", "1", "2", 6, 16}, {"000100000000000000", "1", "4", 7, 16},
      {"000100000000000000", "1", "6", 4, 16}, {"000100000000000000", "0", "0", 2, 16},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.status) + c.i56 + c.i57);
    drm.define("status", c.status);
    drm.define("info.56", c.i56);
    drm.define("info.57", c.i57);
    EXPECT_EQ(estado(), c.esperado);
    EXPECT_EQ(bloco()[kEstadoDia], c.classe);
  }
  // A non-fiscal receipt open and then no more document: 4 while it is a
  // withdrawal or supply, else 2; the marker stays 2.
  drm.define("status", "000100000000000000");
  drm.define("info.56", "2");
  drm.define("info.57", "9");
  grava_int(kRepIndiceCnf, 2);
  EXPECT_EQ(estado(), 4);
  EXPECT_EQ(bloco()[kDocAberto], 2);
  grava_int(kRepIndiceCnf, 5);
  EXPECT_EQ(estado(), 2);
  EXPECT_EQ(bloco()[kDocAberto], 2);
}

TEST_F(Daruma, SensorsAndCheck) {
  modelo("FS600");
  drm.define("status", "100000001000000110");
  ASSERT_EQ(op("ECFIF_le_sensores"), 0);
  EXPECT_EQ(retornado(5), (std::vector<int>{1, 0, 0, 1, 1}));
  EXPECT_EQ(opcao("FPDARUMA1_GAVETA_FECHADA"), 1);
  ASSERT_EQ(f<int (*)(int)>("ECFIF_le_selec_sensores")(2 | 4), 0);
  EXPECT_EQ(retornado(5), (std::vector<int>{0, 0, 0, 0, 0}));

  auto& v = avisos();
  struct Caso {
    const char* status;
    int esperado;
  };
  const Caso casos[] = {{"000000100000000000", 0},  {"000000010000000000", 11}, {"000000000000000010", 71},
                        {"000000000010000000", 12}, {"000001000000000000", 16}, {"000000000000000000", 0}};
  for (const Caso& c : casos) {
    drm.define("status", c.status);
    EXPECT_EQ(op("ECFIF_verifica"), c.esperado) << c.status;
  }
  EXPECT_NE(std::find(v.begin(), v.end(), "3Pouco papel"), v.end());
}

TEST_F(Daruma, RoundingMode) {
  modelo("FS600");
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 2);
  EXPECT_FALSE(drm.tem_chave("ECF\\ArredondarTruncar"));
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 2);
  EXPECT_EQ(drm.chave("ECF\\ArredondarTruncar"), "A");
  EXPECT_EQ(opcao("FPDARUMA1_MULTIPLIC=1"), 1);
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 0);
  EXPECT_EQ(drm.chave("ECF\\ArredondarTruncar"), "T");
  // The FS700 L tells its own.
  dado("ECFIF_versao_firmware") = 0;
  modelo("FS700 L");
  drm.define("info.165", "0");
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 2);
  EXPECT_EQ(drm.chave("ECF\\ArredondarTruncar"), "A");
}

TEST_F(Daruma, FreeDayOfTheFiscalMemory) {
  modelo("FS600");
  drm.define("info.25", "0000");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 5);
  drm.define("info.25", "0120");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
  drm.define("info.25.r", "-28");
  EXPECT_EQ(op("ECFIF_mf_dia_livre"), 0);
}

// A number the printer gave wrong is no number: the reading fails with the
// answer's code and the caller's buffer holds what it held, where gross
// sales read "0", a grand total of 22 digits was cut to its first 18 and the
// counters passed a letter or a short field on.
TEST_F(Daruma, InformationThatIsNoNumberFailsTheReading) {
  modelo("FS600");
  drm.define("info.1", "000000000000005000");
  drm.define("info.2", "000000000000001200");
  drm.define("info.20", "00100410041");
  drm.define("info.21", bloco_b("000120", "000120"));
  struct Caso {
    int codigo;
    const char* info;
    std::string valor;
  };
  const Caso casos[] = {
      {22, "info.1", "0000000000000050A0"},
      {22, "info.1", "0000" "000000000000005000"},
      {22, "info.2", "00000000000001200"},
      {21, "info.1", "0000000000000050A0"},
      {51, "info.21", bloco_b("00012", "000120")},
      {51, "info.21", bloco_b("0001A0", "000120")},
      {53, "info.20", "0010A410041"},
      {53, "info.20", "0010041004"},
      {55, "info.20", "0 1" "00410041"},
      {100, "info.3", std::string(363, '0')},
      {300, "info.4", std::string(38, '0') + "A"},
      {49, "info.103", "120000"},
      {41, "info.85", "32122023235958"},
      {40, "info.83", "01020"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.codigo) + " " + c.info + "=" + c.valor);
    const std::string antes = c.info == std::string("info.1") ? "000000000000005000"
                              : c.info == std::string("info.2") ? "000000000000001200"
                              : c.info == std::string("info.20") ? "00100410041"
                              : c.info == std::string("info.21") ? bloco_b("000120", "000120")
                                                                 : "";
    drm.define(c.info, c.valor);
    char b[128];
    std::memset(b, '#', sizeof b);
    EXPECT_EQ(f<int (*)(char*, int, int)>("ECFIF_le_info_modo")(b, c.codigo, 1), 30);
    EXPECT_EQ(std::string(b, sizeof b), std::string(sizeof b, '#'));
    if (!antes.empty())
      drm.define(c.info, antes);
    else
      drm.remove(c.info);
  }
  std::string t;
  EXPECT_EQ(info(22, t), 0);
  EXPECT_EQ(t, "3800");
}

// The configuration record packs the ECF number, the day's date and the COO
// as BCD: an answer with a letter or out of range is no record, and the
// caller's record stays as it was, where it held "AB1" as 01 21, day "1X"
// as 0x18 and COO "12A456" as 12 14 56.
TEST_F(Daruma, ConfigurationFromAnswersThatAreNoNumbers) {
  modelo("FS600");
  auto le = f<int (*)(unsigned char*)>("ECFIF_le_configuracao");
  struct Caso {
    const char* info;
    const char* valor;
  };
  for (const Caso& c : {Caso{"info.107", "AB1"}, Caso{"info.107", "01"}, Caso{"info.70", "1X032024"},
                        Caso{"info.70", "31022024"}, Caso{"info.70", "150320241"}, Caso{"info.26", "12A456"},
                        Caso{"info.26", "1234567"}}) {
    SCOPED_TRACE(std::string(c.info) + "=" + c.valor);
    drm.define(c.info, c.valor);
    unsigned char cfg[100];
    std::memset(cfg, 0xEE, sizeof cfg);
    EXPECT_EQ(le(cfg), 30);
    EXPECT_EQ(std::vector<unsigned char>(cfg, cfg + 100), std::vector<unsigned char>(100, 0xEE));
    drm.remove(c.info);
  }
  drm.define("info.107", "012");
  drm.define("info.70", "29022024");
  drm.define("info.26", "123456");
  unsigned char cfg[100];
  ASSERT_EQ(le(cfg), 0);
  EXPECT_EQ(std::vector<int>(cfg + 44, cfg + 53), (std::vector<int>{0x00, 0x12, cfg[46], 0x29, 0x02, 0x24, 0x12, 0x34,
                                                                   0x56}));
}

}  // namespace
