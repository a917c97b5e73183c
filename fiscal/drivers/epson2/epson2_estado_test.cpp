// The Epson driver's readings of state and tables over the stand-in: the
// state code in both generations with the driver's own open document, the
// wait while the printer does not answer, the sensors, the configuration
// record, the fabrication answer, the tax positions and the table names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "quadro2.h"

namespace {

using epson2_teste::Epson;

class EpsonEstado : public Epson {
 protected:
  int estado(unsigned char* e) { return f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(e); }
  int le_estado() {
    unsigned char e = 0;
    EXPECT_EQ(estado(&e), 0);
    return e;
  }
  // s2 with the flags at the positions set.
  static std::string s2(std::initializer_list<int> posicoes) {
    std::string s(16, '0');
    for (int p : posicoes) s[static_cast<std::size_t>(p)] = '1';
    return s;
  }
};

// A printer that is off (the port refused): the state read asks 15 times
// and answers 40, and so does the closing that reads the state first.
// Refused far longer than that, so that a read that never gives up ends
// with a 0 instead of hanging the test.
TEST_F(EpsonEstado, StateReadGivesUpOnAPrinterThatIsOff) {
  std::string recusas;
  for (int i = 0; i < 100; ++i) recusas += "1;";
  eps.define("Serial_Abrir_PortaEX", recusas + "0");
  unsigned char e = 0;
  EXPECT_EQ(f<int (*)(unsigned char*)>("ECFIF_le_estado_do_ecf")(&e), 40);
  EXPECT_EQ(eps.conta("Serial_Abrir_PortaEX"), 15);
  EXPECT_EQ(op("ECFIF_fim_venda"), 40);
  EXPECT_LT(eps.conta("Serial_Abrir_PortaEX"), 100);
}

TEST_F(EpsonEstado, FirstGeneration) {
  struct Caso {
    std::string s2;
    int estado, dia;
  };
  const Caso casos[] = {
      {s2({8, 12}), 4, 16}, {s2({8, 13}), 9, 16}, {s2({8, 14}), 5, 16}, {s2({8, 15}), 3, 16},
      {s2({8}), 2, 16},     {s2({13}), 9, 32},    {s2({}), 1, 32},      {"0000", 1, 32},  // short: blanks
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.s2);
    eps.define("Obter_Estado_ImpressoraEX.saida2", c.s2);
    EXPECT_EQ(le_estado(), c.estado);
    EXPECT_EQ(bloco()[kEstadoDia], c.dia);
  }
  // The status read's own failure is not mapped; the state read waits.
  unsigned char e = 0;
  eps.define("Obter_Estado_ImpressoraEX", "7;7;0");
  eps.define("Obter_Estado_ImpressoraEX.saida2", s2({8, 15}));
  std::vector<std::string>& v = avisos();
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(estado(&e), 0);
  EXPECT_EQ(e, 3);
  EXPECT_GE(relogio.elapsed_us() - antes, 10'000'000);
  EXPECT_EQ(v, std::vector<std::string>({"3Lendo estado ECF", "3Lendo estado ECF", "0"}));
  EXPECT_EQ(estado(nullptr), 2);
}

// The printer idle: a withdrawal or supply the driver keeps is a non-fiscal
// receipt; any other document the driver believes open is not.
TEST_F(EpsonEstado, OpenDocumentRule) {
  eps.define("Obter_Estado_ImpressoraEX.saida2", s2({8}));
  bloco()[kDocAberto] = 2;
  grava_int(kRepIndiceCnf, 1);
  EXPECT_EQ(le_estado(), 4);
  EXPECT_EQ(bloco()[kDocAberto], 2);
  grava_int(kRepIndiceCnf, 5);
  EXPECT_EQ(le_estado(), 2);
  EXPECT_EQ(bloco()[kDocAberto], 2);
  bloco()[kDocAberto] = 8;
  EXPECT_EQ(le_estado(), 2);
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

TEST_F(EpsonEstado, ScuGeneration) {
  modelo("TM-T900F");
  struct Caso {
    const char* documento;
    int estado;
  };
  const Caso casos[] = {{"10", 3}, {"11", 6}, {"12", 6}, {"13", 7}, {"20", 4}, {"23", 4},
                        {"30", 5}, {"31", 5}, {"32", 9}, {"24", 2}, {"99", 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento);
    eps.define("SCU_Obter_Dados.16.5", c.documento);
    EXPECT_EQ(le_estado(), c.estado);
  }
  // No document: the day state of query 8/0, field 1.
  eps.define("SCU_Obter_Dados.16.5", "0");
  eps.define("SCU_Obter_Dados.8.0", "1|0");
  EXPECT_EQ(le_estado(), 1);
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  // Open per the printer, but the driver made the Z reduction: still none.
  eps.define("SCU_Obter_Dados.8.0", "1|1");
  EXPECT_EQ(le_estado(), 1);
  EXPECT_EQ(bloco()[kEstadoDia], 32);
  bloco()[kEstadoDia] = 0;
  EXPECT_EQ(le_estado(), 2);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  eps.define("SCU_Obter_Dados.8.0", "1|9");
  bloco()[kEstadoDia] = 32;
  EXPECT_EQ(le_estado(), 2);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  // A short reply: field 1 missing reads as another character.
  eps.define("SCU_Obter_Dados.8.0", "");
  EXPECT_EQ(le_estado(), 2);
}

TEST_F(EpsonEstado, Sensors) {
  auto selec = f<int (*)(int)>("ECFIF_le_selec_sensores");
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  //             0123456789012345
  eps.define("Obter_Estado_ImpressoraEX.saida", "0010111111111010");
  eps.define("Obter_Estado_ImpressoraEX.saida2", "0001000000000000");
  EXPECT_EQ(op("ECFIF_le_sensores"), 0);
  EXPECT_EQ(*tam, 5);
  // drawer (s1[3] '0'), paper out (s1[14]), documents (s1[9..11] all '1'),
  // s2[3], mechanism (s1[2]).
  EXPECT_EQ(retornado(5), std::vector<int>({1, 1, 0, 1, 1}));
  EXPECT_EQ(selec(0x04), 0);
  EXPECT_EQ(retornado(5), std::vector<int>({0, 1, 0, 0, 0}));
  opcao("FPEPSON1_GAVETA_FECHADA");
  eps.define("Obter_Estado_ImpressoraEX.saida", "0000000000000000");
  EXPECT_EQ(selec(0x02 | 0x10), 0);
  EXPECT_EQ(retornado(5), std::vector<int>({0, 0, 1, 0, 0}));

  // Three tries, the printer's own result of the last; the reply stays.
  eps.limpa();
  eps.define("Obter_Estado_ImpressoraEX", "9");
  EXPECT_EQ(selec(0x01), 9);
  EXPECT_EQ(eps.conta("Obter_Estado_ImpressoraEX"), 3);
  EXPECT_EQ(retornado(5), std::vector<int>({0, 0, 1, 0, 0}));
  EXPECT_NE(log().find("executa_retentando[3/3]=9."), std::string::npos);
}

TEST_F(EpsonEstado, Fabrication) {
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  eps.define("modelo.serie", "00000000000012345678");
  eps.define("modelo.crz", "42");
  eps.define("modelo.cro", "3");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 0);
  ASSERT_EQ(*tam, 18);
  EXPECT_EQ(retornado(18), std::vector<int>({0x12, 0x34, 0x56, 0x78, 0x00, 0x03, 0x00, 0x42, 0x00, 0x09, 0x00,
                                             0x10, 0x34, 0x58, 0x00, 0x00, 0x35, 0x00}));
  // The SCU models: CRO three digits, 3650 reductions in all.
  modelo("TM-T900F");
  eps.define("modelo.cro", "12");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 0);
  EXPECT_EQ(retornado(18), std::vector<int>({0x12, 0x34, 0x56, 0x78, 0x00, 0x12, 0x00, 0x42, 0x00, 0x09, 0x00,
                                             0x10, 0x36, 0x08, 0x00, 0x00, 0x36, 0x50}));
  // A counters reply cut short has no CRO nor CRZ: the printer's failure,
  // never blanks read as zeros; a failure is repeated.
  eps.define("SCU_Obter_Dados.1.0", "0|0");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 30);
  // A CRO that is no number within its three digits fails beside a good
  // CRZ, never a CRO of 1000 nor one read loosely.
  for (const char* cro : {"12X", "", "1000", "  "}) {
    eps.define("SCU_Obter_Dados.1.0", std::string("0|0|0|0|0|") + cro + "|0|000000042|0");
    EXPECT_EQ(op("ECFIF_le_fabricacao"), 30) << '"' << cro << '"';
  }
  eps.define("SCU_Obter_Dados.1.0", "0|0|0|0|0|000000012|0|000000042|0");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 0);
  EXPECT_EQ(retornado(18)[5], 0x12);
  eps.define("Obter_Numero_Usuario.erro", "0101;0000");
  EXPECT_EQ(op("ECFIF_le_fabricacao"), 1);
  EXPECT_EQ(op("ECFIF_repete"), 0);
}

TEST_F(EpsonEstado, Configuration) {
  unsigned char cfg[100];
  auto le = f<int (*)(unsigned char*)>("ECFIF_le_configuracao");
  eps.define("modelo.coo", "4321");
  eps.define("modelo.crz", "42");
  modelo("TM-T88 FBIII");
  eps.limpa();
  ASSERT_EQ(le(cfg), 0);
  // The version is asked again.
  EXPECT_EQ(eps.conta("Obter_Dados_Impressora"), 3);
  EXPECT_EQ(cfg[2], 0x01);
  EXPECT_EQ(cfg[3], 0x02);
  EXPECT_EQ(cfg[0] | cfg[1] << 8, 0x0102);
  EXPECT_EQ(cfg[26 + 7], 0x42);
  EXPECT_EQ(std::vector<int>(cfg + 44, cfg + 53), std::vector<int>({0x00, 0x01, 1, 0x15, 0x03, 0x24, 0x00, 0x43, 0x21}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 53)), "EPSON               ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cfg + 74)), "TM-T88 FBIII        ");
  EXPECT_EQ(le(nullptr), 2);

  // SCU: the COO from query 1/1, whose failure leaves it 0.
  modelo("TM-T900F");
  ASSERT_EQ(le(cfg), 0);
  EXPECT_EQ(std::vector<int>(cfg + 50, cfg + 53), std::vector<int>({0x00, 0x43, 0x21}));
  // The queries: 1/0 of the fabrication, 1/1, then those of the state.
  eps.define("SCU_Obter_Dados.erro", "0000;0101;0000");
  ASSERT_EQ(le(cfg), 0);
  EXPECT_EQ(std::vector<int>(cfg + 50, cfg + 53), std::vector<int>({0, 0, 0}));
  // Other failures are returned.
  eps.define("Obter_Numero_ECF_Loja.erro", "0101");
  EXPECT_EQ(le(cfg), 1);
}

// The frame keeps the record: one pass in this driver, the defaults after a
// failure, and the printer asked again on the next call.
TEST_F(EpsonEstado, ConfigurationCache) {
  auto* cfg = reinterpret_cast<unsigned char*>(f<ECFIF_configuracao* (*)()>("ECFIF_aponta_cfg")());
  modelo("TM-T88 FBIII");
  eps.define("Obter_Numero_ECF_Loja.erro", "0101");
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 1);
  EXPECT_EQ(eps.conta("Obter_Numero_ECF_Loja"), 1);
  EXPECT_EQ(std::vector<int>(cfg, cfg + 10), std::vector<int>({0, 0, 0, 0, 0, 48, 0, 1, '-', 0}));
  eps.define("Obter_Numero_ECF_Loja.erro", "0000");
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 0);
  EXPECT_EQ(cfg[2], 0x01);
  EXPECT_EQ(op("ECFIF_pega_configuracao"), 0);
  EXPECT_EQ(eps.conta("Obter_Numero_ECF_Loja"), 2);
}

TEST_F(EpsonEstado, TaxPositions) {
  auto le = f<int (*)(int, registro_aliquota*)>("ECFIF_le_tributacao");
  auto caso = [&](int i) {
    registro_aliquota r{};
    int res = le(i, &r);
    return std::to_string(res) + ":" + std::to_string(r.tipo) + " " + r.codigo + " " + r.taxa;
  };
  eps.define("modelo.aliquotas", "T1800|S0500||X1234");
  EXPECT_EQ(caso(0), "0:0 T1 18.00");
  EXPECT_EQ(caso(1), "0:20 S2 05.00");
  EXPECT_EQ(caso(2), "0:99  ");
  EXPECT_EQ(caso(3), "0:99  ");
  EXPECT_EQ(caso(17), "0:99  ");  // past the reply's end
  EXPECT_EQ(caso(18), "0:4 F 00.00");
  EXPECT_EQ(caso(21), "0:24 FS 00.00");
  EXPECT_EQ(caso(23), "0:26 NS 00.00");
  EXPECT_EQ(caso(24), "19:0  ");
  EXPECT_EQ(caso(-1), "19:0  ");
  EXPECT_EQ(le(0, nullptr), 2);

  modelo("TM-T900F");
  EXPECT_EQ(caso(0), "0:0 T1 18.00");
  EXPECT_EQ(caso(1), "0:20 S2 05.00");
  EXPECT_EQ(caso(18), "0:4 F1 00.00");
  EXPECT_EQ(caso(22), "0:25 IS1 00.00");
  eps.define("Obter_Tabela_Aliquotas.saida", std::string(23, ' ') + "Tc1200" + std::string(17, ' ') + "Tz1200");
  EXPECT_EQ(caso(1), "0:0 T3 12.00");
  EXPECT_EQ(caso(2), "19:0  ");
}

TEST_F(EpsonEstado, TableNames) {
  auto cnf = f<int (*)(int, unsigned char*)>("ECFIF_le_cnf");
  auto fpg = f<int (*)(int, char*)>("ECFIF_le_forma_de_pagamento");
  unsigned char n[32];
  char p[32];
  ASSERT_EQ(cnf(1, n), 0);
  EXPECT_EQ(n[0], 2);
  // 15 characters of the row, as the printer pads them.
  EXPECT_STREQ(reinterpret_cast<char*>(n + 1), "Suprimento     ");
  ASSERT_EQ(cnf(5, n), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(n + 1), "");
  EXPECT_EQ(cnf(20, n), 19);
  EXPECT_EQ(cnf(-1, n), 19);
  EXPECT_EQ(cnf(0, nullptr), 2);
  ASSERT_EQ(fpg(2, p), 0);
  EXPECT_STREQ(p, "Cartao         ");
  ASSERT_EQ(fpg(19, p), 0);
  EXPECT_STREQ(p, "");
  EXPECT_EQ(fpg(20, p), 19);
  EXPECT_EQ(fpg(0, nullptr), 2);

  modelo("TM-T900F");
  ASSERT_EQ(cnf(0, n), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(n + 1), "Sangria");
  ASSERT_EQ(cnf(29, n), 0);
  EXPECT_EQ(cnf(30, n), 19);
  ASSERT_EQ(fpg(0, p), 0);
  EXPECT_STREQ(p, "Dinheiro");
  EXPECT_EQ(eps.chamadas("SCU_Obter_Dados(\"14\"").back(), "SCU_Obter_Dados(\"14\",\"1\")");
  EXPECT_EQ(fpg(20, p), 19);
}

}  // namespace
