// The Epson driver loaded by file name over the stand-in of the maker's
// library: exported data, options, the connection, the call generation, the
// mapping of the maker's errors, the model identification, the version, the
// day opening and the periodic check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "fpshared.h"

namespace {

using epson2_teste::Epson;

TEST_F(Epson, DataAndDescriptor) {
  ECFIF_nvmem_desc* d = f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")();
  EXPECT_EQ(d->tamanho, 2355);
  EXPECT_EQ(d->id, 2);
  EXPECT_STREQ(f<const char* (*)()>("ECFIF_versao_da_biblioteca")(), "ECFIF 1.3.6");
  // The protocol buffer is the brand's own from load.
  EXPECT_EQ(*f<char** (*)()>("ECFIF_aponta_buffer_protocolo")(), f<char*>("FPEPSON2_retornado"));
  EXPECT_EQ(*f<int32_t* (*)()>("FPEPSON2_aponta_colunas_ecf")(), 0);
  EXPECT_EQ(*f<int32_t* (*)()>("FPEPSON2_aponta_tipo_relger")(), 1);
  EXPECT_STREQ(f<char* (*)()>("FPEPSON2_aponta_unidade_do_item")(), "UN");
  EXPECT_EQ(dado("FPEPSON2_modelo_ecf"), 0);
}

TEST_F(Epson, Options) {
  auto shared = f<int (*)(const char*)>("FPSHARED_tratou_argumento");
  EXPECT_EQ(opcao("fpepson1_papel=1"), 1);
  EXPECT_EQ(opcao("FPEPSON1_NADA"), 1);         // the prefix is consumed without a key
  EXPECT_EQ(opcao("FPEPSON1_ATIVA_LOGX"), 1);   // a flag matches the whole rest only
  EXPECT_EQ(opcao("OUTRA=1"), shared("OUTRA=1"));
  EXPECT_EQ(opcao(nullptr), 0);

  // PAPEL=1 refuses on paper near its end.
  eps.define("Obter_Estado_ImpressoraEX.saida", "0000000000000001");
  EXPECT_EQ(op("ECFIF_verifica"), 11);
  // ATIVA_LOGX switched nothing on.
  EXPECT_EQ(eps.conta("Sys_Log"), 0);
}

TEST_F(Epson, ConnectionOpensOnceWithTheMakersLog) {
  EXPECT_EQ(opcao("FPEPSON1_ATIVA_LOG"), 1);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(eps.conta("Serial_Abrir_PortaEX"), 1);
  EXPECT_EQ(eps.chamadas("Sys_Log"), std::vector<std::string>({"Sys_Log(\"InterfaceEpson\",1)"}));
  f<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_EQ(eps.conta("Serial_Fechar_Porta"), 1);
  // Closed already: nothing more is sent.
  f<void (*)()>("ECFIF_fim_protocolo")();
  EXPECT_EQ(eps.conta("Serial_Fechar_Porta"), 1);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(eps.conta("Serial_Abrir_PortaEX"), 2);
}

TEST_F(Epson, PortNotOpened) {
  eps.define("Serial_Abrir_PortaEX", "1;0");
  EXPECT_EQ(op("ECFIF_verifica"), 40);
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(eps.conta("Serial_Abrir_PortaEX"), 2);
}

// Model 0 and every model but the TM-T800F and TM-T900F use the first
// generation of calls.
TEST_F(Epson, GenerationFollowsTheModel) {
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  EXPECT_EQ(eps.conta("Obter_Dados_Jornada"), 1);
  EXPECT_EQ(eps.conta("SCU_Obter_Dados"), 0);
  struct Caso {
    const char* nome;
    int numero;
    bool scu;
  };
  const Caso casos[] = {{"TM-H6000 FB", 1, false}, {"TM-T81 FBII", 4, false}, {"TM-T88 FBIII", 8, false},
                        {"TM-T800F", 9, true},     {"TM-T900F", 10, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.nome);
    EXPECT_EQ(dado("FPEPSON2_modelo_ecf"), c.numero);
    eps.limpa();
    EXPECT_EQ(op("ECFIF_verifica"), 0);
    EXPECT_EQ(eps.conta("SCU_Obter_Dados"), c.scu ? 1 : 0);
    EXPECT_EQ(eps.conta("Obter_Dados_Jornada"), c.scu ? 0 : 1);
  }
}

// The maker's error of a failed call through the table; the day opening is
// the failing call.
TEST_F(Epson, ErrorMapping) {
  struct Caso {
    const char* erro;
    const char* estado;  // result of the status read
    int esperado, ultima;
  };
  const Caso casos[] = {
      {"0a04", "0", 26, 26},      // upper-cased before the search
      {"0A04", "0", 26, 26},
      {"0101", "0", 1, 1},
      {"0E0B", "0", 28, 28},
      {"3009", "0", 27, 27},
      {"0000", "0", 0, 0},        // a failure the status calls none
      {"ABCD", "0", 1177, 177},   // in no table
      {"0A04", "3", 34, 34},      // the error cannot be read
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.erro + std::string(" ") + c.estado);
    eps.define("RelatorioFiscal_Abrir_Jornada", "1");
    eps.define("RelatorioFiscal_Abrir_Jornada.erro", c.erro);
    eps.define("Obter_Estado_ImpressoraEX", c.estado);
    EXPECT_EQ(op("ECFIF_abre"), c.esperado);
    EXPECT_EQ(dado("FPEPSON2_ultima_falha"), c.ultima);
  }
  // A success leaves 177 too.
  eps.define("RelatorioFiscal_Abrir_Jornada", "0");
  eps.define("RelatorioFiscal_Abrir_Jornada.erro", "0000");
  eps.define("Obter_Estado_ImpressoraEX", "0");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(dado("FPEPSON2_ultima_falha"), 177);
  EXPECT_NE(log().find("err=1:1177"), std::string::npos);
}

TEST_F(Epson, ModelIdentification) {
  auto* firmware = f<int32_t*>("ECFIF_versao_firmware");
  // A width above 51 is kept at 51.
  eps.define("modelo.colunas", "56");
  modelo("TM-T88 FBIII");
  EXPECT_EQ(dado("FPEPSON2_colunas_ecf"), 51);
  EXPECT_EQ(dado("FPEPSON2_modelo_ecf"), 8);

  // A failed width read leaves 50 and answers 39.
  *firmware = 0;
  eps.define("Obter_Caracteres_Linha.erro", "0101");
  eps.define("modelo.nome", "TM-T81 FBII");
  EXPECT_EQ(op("ECFIF_versao"), 39);
  EXPECT_EQ(dado("FPEPSON2_colunas_ecf"), 50);
  EXPECT_EQ(dado("FPEPSON2_modelo_ecf"), 4);
  eps.define("Obter_Caracteres_Linha.erro", "0000");

  // An unknown name: 39, the model stays.
  eps.define("modelo.nome", "TM-U220");
  EXPECT_EQ(op("ECFIF_versao"), 39);
  EXPECT_EQ(dado("FPEPSON2_modelo_ecf"), 4);
  EXPECT_EQ(*firmware, 0);

  // A reply that ends before the model name reads as blanks, not beyond.
  eps.define("Obter_Dados_Impressora.saida", "EPSON");
  EXPECT_EQ(op("ECFIF_versao"), 39);
  // The printer data cannot be read.
  eps.define("Obter_Dados_Impressora.erro", "0101");
  EXPECT_EQ(op("ECFIF_versao"), 39);
  // The version is repeated by its code.
  eps.define("Obter_Dados_Impressora.erro", "0000");
  eps.define("modelo.nome", "TM-T88 FBIII");
  eps.define("Obter_Dados_Impressora.saida", std::string(60, ' ') + "        TM-T88 FBIII" + std::string(20, ' ') + "02.03.04");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(*firmware, 0x0204);
}

// A width answer past its type or past the version answer's width byte, or
// no number at all, is the printer's failure at ECFIF_versao: 39, the
// width as it was and the version not taken, where a wrapped or cut value
// (4294967344 as 48, 999999999999 as 0) was stored and answered 0. So is a
// width of 0, which was taken, after which every text call answered 2.
// Within the byte a width above 51 is 51.
TEST_F(Epson, LineWidthThatIsNoWidthFailsTheVersion) {
  auto* firmware = f<int32_t*>("ECFIF_versao_firmware");
  struct Caso {
    const char* colunas;
    int resultado;
    int32_t largura;
  };
  const Caso casos[] = {
      {"4294967344", 39, 42}, {"999999999999", 39, 42}, {"256", 39, 42},  {"-48", 39, 42}, {"4X", 39, 42},
      {"", 39, 42},           {"0", 39, 42},            {"000", 39, 42},  {"255", 0, 51},  {"51", 0, 51},
      {"48", 0, 48},          {" 40", 0, 40},           {"1", 0, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.colunas);
    *firmware = 0;
    *f<int32_t* (*)()>("FPEPSON2_aponta_colunas_ecf")() = 42;
    eps.define("modelo.colunas", c.colunas);
    EXPECT_EQ(op("ECFIF_versao"), c.resultado);
    EXPECT_EQ(dado("FPEPSON2_colunas_ecf"), c.largura);
    EXPECT_EQ(*firmware != 0, c.resultado == 0);
  }
  // A text call after a refused width lays out as before.
  *firmware = 0;
  eps.define("modelo.colunas", "4294967344");
  EXPECT_EQ(op("ECFIF_versao"), 39);
  EXPECT_EQ(op("ECFIF_abre_relatorio"), 0);
  eps.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_linha")("linha"), 0);
  EXPECT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_FALSE(eps.chamadas("NaoFiscal_Imprimir_Linha").empty());
}

TEST_F(Epson, VersionAnswer) {
  struct Caso {
    const char* nome;
    std::vector<int> bytes;
  };
  const Caso casos[] = {
      {"TM-T88 FBIII", {0x01, 0x02, '[', 48, 5, 1, '-', 2, 0, 0, 1, 0, 0, 4, 2, 20, 20, 1, 0, 0, 12, 6, 0, 0}},
      {"TM-H6000 FBII", {0x01, 0x02, '[', 48, 5, 1, '-', 2, 3, 0, 1, 0, 0, 4, 2, 20, 20, 1, 1, '(', 12, 6, 1, 0}},
      {"TM-T900F", {0x01, 0x02, '[', 48, 5, 1, '-', 2, 0, 0, 1, 0, 0, 4, 2, 30, 20, 1, 0, 0, 12, 6, 0, 0}},
  };
  auto* firmware = f<int32_t*>("ECFIF_versao_firmware");
  auto* tam = f<int32_t*>("ECFIF_tam_retorno");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    *firmware = 0;
    modelo(c.nome);
    EXPECT_EQ(*firmware, 0x0102);  // "01.00.02"
    ASSERT_EQ(*tam, 24);
    EXPECT_EQ(retornado(24), c.bytes);
  }
  // Once read the printer is not asked again; the same bytes come back.
  eps.limpa();
  std::memset(f<unsigned char*>("ECFIF_retornado"), 'x', 30);
  EXPECT_EQ(op("ECFIF_versao"), 0);
  EXPECT_EQ(eps.texto(), "");
  EXPECT_EQ(retornado(24), casos[2].bytes);
}

TEST_F(Epson, DayOpeningWritesTheInitialCoo) {
  eps.define("modelo.coo", "123");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "124");
  EXPECT_EQ(eps.conta("RelatorioFiscal_Abrir_Jornada"), 1);
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  EXPECT_EQ(f<ECFIF_nvmem_desc* (*)()>("ECFIF_aponta_nvmem")()->flags & 1, 1);

  // The file is kept once written.
  eps.define("modelo.coo", "500");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "124");
}

TEST_F(Epson, DayOpeningOnTheScuModels) {
  modelo("TM-T900F");
  eps.define("SCU_Obter_Dados.1.1", "0|000000987");
  EXPECT_EQ(op("ECFIF_abre"), 0);
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "988");
}

TEST_F(Epson, DayOpeningFailsAndIsRepeated) {
  eps.define("RelatorioFiscal_Abrir_Jornada.erro", "0804;0000");
  EXPECT_EQ(op("ECFIF_abre"), 16);
  EXPECT_EQ(bloco()[kEstadoDia], 0);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  EXPECT_EQ(eps.conta("RelatorioFiscal_Abrir_Jornada"), 2);
}

TEST_F(Epson, PeriodicCheck) {
  struct Caso {
    const char* papel;  // option value
    std::string s1;
    std::string jornada;
    int esperado;
    const char* aviso;  // the last notice, "" none
  };
  const std::string limpo(16, '0');
  auto com = [&](int i) {
    std::string s = limpo;
    s[i] = '1';
    return s;
  };
  std::string dia(80, '0');
  dia[65] = '1';
  const Caso casos[] = {
      {"0", limpo, "", 0, "0"},
      {"0", com(15), "", 0, "3Pouco papel"},
      {"1", com(15), "", 11, ""},
      {"0", com(14), "", 11, "0"},
      {"0", com(2), "", 71, "0"},
      {"0", com(0), "", 12, "0"},
      {"0", com(1), "", 12, "0"},
      {"0", "000", "", 0, "0"},  // a short row reads as no flag set
      {"0", limpo, dia, 16, "0"},
  };
  std::vector<std::string>& v = avisos();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.s1 + " papel " + c.papel);
    opcao((std::string("FPEPSON1_PAPEL=") + c.papel).c_str());
    eps.define("Obter_Estado_ImpressoraEX.saida", c.s1);
    if (!c.jornada.empty()) eps.define("Obter_Dados_Jornada.saida", c.jornada);
    v.clear();
    EXPECT_EQ(op("ECFIF_verifica"), c.esperado);
    EXPECT_EQ(v.empty() ? "" : v.back(), c.aviso);
  }
}

// On the SCU models the day state of query 8/0: '2' asks for a Z reduction;
// a status that cannot be read leaves the check to the day read.
TEST_F(Epson, PeriodicCheckOnTheScuModels) {
  modelo("TM-T900F");
  EXPECT_EQ(op("ECFIF_verifica"), 0);
  eps.define("SCU_Obter_Dados.8.0", "2|1");
  EXPECT_EQ(op("ECFIF_verifica"), 16);
  eps.define("Obter_Estado_ImpressoraEX", "1");
  eps.define("Obter_Estado_ImpressoraEX.saida", std::string(16, '1'));
  EXPECT_EQ(op("ECFIF_verifica"), 16);
}

TEST_F(Epson, FixedAnswers) {
  EXPECT_EQ(op("ECFIF_tem_relger"), 1);
  EXPECT_EQ(op("ECFIF_pode_desc_item"), 0);
  EXPECT_EQ(op("ECFIF_pode_acres_item"), 0);
  EXPECT_EQ(op("ECFIF_maximo_de_itens"), 999);
  EXPECT_EQ(op("ECFIF_permite_imprimir_barscanras"), 0);
  opcao("FPEPSON1_MAXIMO_DE_ITENS=300");
  opcao("FPEPSON1_PROIBE_BARSCAN");
  EXPECT_EQ(op("ECFIF_maximo_de_itens"), 300);
  EXPECT_EQ(op("ECFIF_max_itens_anteriores"), 300);
  EXPECT_EQ(op("ECFIF_permite_imprimir_barscanras"), 15);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_id_aplicacao")("PDV 1.0"), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_id_aplicacao")(nullptr), 2);
}

}  // namespace
