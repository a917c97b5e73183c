// The older frame as the Epson driver carries it: the COO-initial file
// "EPSCOOIN.TXT" over the counters record, the consumer address held as two
// halves, the configuration defaults, the multiplication log, the sensor
// tries, the deferred reduction and the port set-up.
#include <cstring>
#include <string>
#include <vector>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

using Fpepson1Quadro = Fpepson1Registros;

size_t conta(const std::string& texto, const std::string& parte) {
  size_t n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

// A missing file gets the COO + 1; the after-Z writer the COO + 2, wrapping
// from 999999.
TEST_F(Fpepson1Quadro, ArquivoDoCooInicial) {
  FPLOG_modo = kLogErro;
  quadro_serial::ecfaux_garante_coo_inicial();
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "124");
  reg().fields[0x0907][0] = "999999";
  EXPECT_EQ(quadro_serial::ecfaux_grava_coo_inicial_apos_z(), 0);
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "2");
  char coo[7];
  EXPECT_EQ(quadro_serial::ecfaux_le_de_arquivo_coo_inicial(coo), 0);
  EXPECT_STREQ(coo, "2");
  ecf.answers[0x0907].code = 0x0301;
  EXPECT_EQ(quadro_serial::ecfaux_grava_coo_inicial(1), 12);
  EXPECT_EQ(yvtest::read_file("EPSCOOIN.TXT"), "2");
  EXPECT_NE(log().find("EPSCOOIN.TXT inexiste."), std::string::npos);
}

// Clearing the address clears both 40-character halves the receipt prints;
// an unknown kind only marks the block.
TEST_F(Fpepson1Quadro, ConsumidorEmDuasMetades) {
  const std::string longo(79, 'e');
  EXPECT_EQ(ECFIF_identifica_consumidor(3, longo.c_str()), 0);
  EXPECT_EQ(std::string(bloco.consumidor_endereco), longo);
  EXPECT_EQ(ECFIF_identifica_consumidor(3, nullptr), 0);
  EXPECT_EQ(bloco.consumidor_endereco[0], 0);
  EXPECT_EQ(bloco.consumidor_endereco[40], 0);
  // A short address leaves no second half of an earlier one.
  ECFIF_identifica_consumidor(3, longo.c_str());
  ECFIF_identifica_consumidor(3, "RUA A");
  EXPECT_EQ(bloco.consumidor_endereco[40], 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(1, "123.456.789-01234567890"), 0);
  EXPECT_EQ(std::string(bloco.consumidor_cpf), "123.456.789-01234567");
  ECFIF_nvmem.flags = 0;
  BlocoEpson antes = bloco;
  EXPECT_EQ(ECFIF_identifica_consumidor(4, "X"), 0);
  EXPECT_EQ(std::memcmp(&antes, &bloco, sizeof bloco), 0);
  EXPECT_EQ(ECFIF_nvmem.flags & 1, 1);
}

// The forced option, then the model's own mode; logged when it changes.
TEST_F(Fpepson1Quadro, ModoDeMultiplicacao) {
  FPLOG_modo = kLogErro;
  opcoes.multiplic = 3;
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 2);
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 2);
  opcoes.multiplic = 0;
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 0);
  EXPECT_TRUE(ecf.requests.empty());
  reg().fields[0x0402][3] = "TM-T88 FBIII";
  ASSERT_EQ(ECFIF_versao(), 0);
  reg().fields[0x0586] = {"S", "0"};
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 2);
  std::string l = log();
  EXPECT_EQ(conta(l, "Multipl=2(forc=3)"), 1u) << l;
  EXPECT_EQ(conta(l, "Multipl=0(forc=0)"), 1u);
  EXPECT_EQ(conta(l, "Multipl=2(forc=0)"), 1u);
}

// Deferred with ECFIF_modo_reducao 1; the fixed answers touch no printer;
// the fiscal memory to a file runs the driver's reading.
TEST_F(Fpepson1Quadro, EntradasDoQuadro) {
  quadro_serial::rz_pendente = false;
  ECFIF_modo_reducao = 1;
  EXPECT_EQ(ECFIF_rz_sem_esperar(), 0);
  EXPECT_TRUE(quadro_serial::rz_pendente);
  ECFIF_modo_reducao = 0;
  EXPECT_EQ(ECFIF_tem_doc_autent(), 0);
  EXPECT_EQ(ECFIF_pode_ler_dados_antes_da_rz(), 1);
  EXPECT_EQ(ECFIF_id_aplicacao("LOJA 1"), 0);
  EXPECT_STREQ(quadro_serial::identidade_aplicacao(), "LOJA 1");
  EXPECT_TRUE(ecf.requests.empty());
  // A printer answering the reading without its lines: the target as it was.
  yvtest::write_file("alvo.txt", "antigo");
  EXPECT_EQ(ECFIF_mf_em_arq_por_data("alvo.txt", nullptr, "010126310126", 1), 42);
  EXPECT_EQ(yvtest::read_file("alvo.txt"), "antigo");
}

// The detail memory to a file: on firmware up to 01.02 into the target
// itself; on the newer models through the maker's reader, with a range of
// exactly 12 digits since it goes into the reader's command line.
TEST_F(Fpepson1Quadro, MemoriaDeFitaEmArquivo) {
  static std::vector<std::string> chamadas;
  epson_mfd_em_disco = [](int tipo, int (*c)(int), const char* faixa) {
    chamadas.push_back("disco(" + std::to_string(tipo) + "," + faixa + ")");
    for (char ch : std::string("MFD\n")) c(ch);
    return 0;
  };
  epson_executa_leitor_mfd = [](const char* caminho, int modo, const char* a, const char* b) {
    chamadas.push_back(std::string("leitor(") + caminho + "," + std::to_string(modo) + "," + a + "," + b + ")");
    return 0;
  };
  reg().fields[0x0402][5] = "01.02.00";
  ASSERT_EQ(ECFIF_versao(), 0);
  int quantos = 9;
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("mfd.txt", &quantos, "000001000009"), 0);
  EXPECT_EQ(quantos, 0);
  EXPECT_EQ(yvtest::read_file("mfd.txt"), "MFD\n");

  ECFIF_versao_firmware = 0;
  reg().fields[0x0402][3] = "TM-T88 FBIII";
  ASSERT_EQ(ECFIF_versao(), 0);
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("mfd.txt", nullptr, "000001000009"), 0);
  EXPECT_EQ(ECFIF_mfd_em_arq_por_data("mfd.txt", nullptr, "010126310126"), 0);
  for (const char* faixa : {"00000100000", "0000010000091", "00000100000;", "; rm -rf /"})
    EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("mfd.txt", nullptr, faixa), 2) << faixa;
  epson_mfd_em_disco = nullptr;
  epson_executa_leitor_mfd = nullptr;
  EXPECT_EQ(chamadas, (std::vector<std::string>{"disco(1,000001000009)", "leitor(mfd.txt,2,000001,000009)",
                                                "leitor(mfd.txt,0,01012026,31012026)"}));
  EXPECT_EQ(ECFIF_mfd_em_arq_por_data("mfd.txt", nullptr, "010126310126"), 15);
  epson_mfd_em_disco = epson_mfd_por_tipo;
  epson_executa_leitor_mfd = epson_executa_leitor;
}

}  // namespace
