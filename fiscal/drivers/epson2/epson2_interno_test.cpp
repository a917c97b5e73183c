// The Epson driver's internal routines called directly: the fields of a
// generic SCU reply, the replies read within the text received, the dropped
// line of the mapping and the long item description.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "epson2.hpp"
#include "interfaceepson_roteiro.hpp"
#include "rig.hpp"
#include "yvtest.hpp"

namespace {

TEST(EpsonInterno, FieldOfAReply) {
  struct Caso {
    const char* resposta;
    int maximo, k, pula, campos;
    const char* esperado;
  };
  const Caso casos[] = {
      {"A|B|C", 10, 1, 0, 3, "B"},
      {"A|B|C", 10, 0, 1, 1, "B"},     // the COO read: the text after the first '|'
      {"A|B|C", 10, 1, 1, 3, "C"},
      {"A|B|C", 10, 3, 0, 3, "0"},     // k not below the count: the reply is not read
      {"A|B", 10, 4, 0, 5, ""},        // the reply ends before the field
      {"ABCDEF|G", 3, 0, 0, 2, "ABC"},
      {"A||C", 10, 1, 0, 3, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.resposta) + " " + std::to_string(c.k));
    char saida[16] = "lixo";
    epson2::epson_pega_campo(saida, c.resposta, c.maximo, c.k, c.pula, c.campos);
    EXPECT_STREQ(saida, c.esperado);
  }
}

TEST(EpsonInterno, ReplyReadOnlyWithinTheText) {
  epson2::Resposta r;
  std::strcpy(r.dados(), "0123");
  EXPECT_EQ(r.em(3), '3');
  EXPECT_EQ(r.em(4), ' ');
  EXPECT_EQ(r.em(500), ' ');
  EXPECT_EQ(r.trecho(2, 4), "23  ");
  EXPECT_EQ(r.numero(1, 2), 12);
  EXPECT_STREQ(r.desde(100), "");
  // A text without its NUL is cut within the room.
  std::memset(r.dados(), '7', epson2::kTamResposta);
  EXPECT_EQ(r.tamanho(), epson2::kTamResposta - 1);
}

// A dropped line (40) closes the connection and gives the printer 5 s when
// it was open; when it was closed only the flag is cleared.
TEST(EpsonInterno, DroppedLine) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000);
  interfaceepson::Roteiro eps;
  ASSERT_TRUE(eps.carregado());
  ASSERT_EQ(epson2::epson_garante_sessao(), 0);
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(epson2::epson_resultado_mapeado(40), 40);
  EXPECT_EQ(epson2::epson_sessao_aberta, 0);
  EXPECT_EQ(FPEPSON2_ultima_falha, 40);
  EXPECT_EQ(eps.conta("Serial_Fechar_Porta"), 1);
  EXPECT_GE(relogio.elapsed_us() - antes, 5'000'000);

  const int64_t depois = relogio.elapsed_us();
  EXPECT_EQ(epson2::epson_resultado_mapeado(40), 40);
  EXPECT_EQ(eps.conta("Serial_Fechar_Porta"), 1);
  EXPECT_LT(relogio.elapsed_us() - depois, 1'000'000);
}

TEST(EpsonInterno, LongDescription) {
  FPEPSON2_colunas_ecf = 48;
  // Leading digits and blanks go; padded to the first line.
  std::string d = epson2::epson_monta_descricao_longa("123  CAFE", 36);
  EXPECT_EQ(d, "CAFE" + std::string(32, ' '));
  // Past the first line: up to whole printer lines after it.
  d = epson2::epson_monta_descricao_longa(std::string(40, 'A').c_str(), 36);
  EXPECT_EQ(d.size(), 36u + 48u);
  EXPECT_EQ(epson2::epson_monta_descricao_longa("", 36), "");
  // Never past 233 characters.
  EXPECT_EQ(epson2::epson_monta_descricao_longa(std::string(400, 'B').c_str(), 36).size(), 233u);
}

}  // namespace

namespace {

class EpsonArquivoAliquotas : public ::testing::Test {
 protected:
  void SetUp() override {
    relogio.auto_step_us(1000);
    ASSERT_TRUE(eps.carregado());
    eps.define("modelo.aliquotas", "T1800|T1200");
  }
  void TearDown() override { epson2::epson_fecha_sessao(); }
  static bool existe(const char* nome) { return std::filesystem::exists(nome); }

  yvrig::Clock relogio;
  interfaceepson::Roteiro eps;
};

// Rates the printer lacks are programmed (ICMS 07.00 as "700", ISS 05.00 as
// "500" with iss 1); the ones it has are not; the file is then kept as
// "EPSALIQ.OLD". A rate of more than four digits is none, never its first
// four (T09005 is no 09.00).
TEST_F(EpsonArquivoAliquotas, ProgramsTheMissingRates) {
  yvtest::write_file("EPSALIQ.OLD", "velho");
  yvtest::write_file("EPSALIQ.CFG", "# rates\n01=T9900\n[aliquotas]\n02=S0500 # ISS\n03=T0700\n04=T1800\n05=X1000\n06=T12\n"
                                    "07=T09005\n");
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 0);
  EXPECT_EQ(eps.chamadas("Config_Aliquota"),
            std::vector<std::string>({"Config_Aliquota(\"500\",1)", "Config_Aliquota(\"700\",0)"}));
  EXPECT_FALSE(existe("EPSALIQ.CFG"));
  EXPECT_NE(yvtest::read_file("EPSALIQ.OLD").find("02=S0500"), std::string::npos);

  // Present now: nothing is programmed again.
  eps.limpa();
  yvtest::write_file("EPSALIQ.CFG", "[ALIQUOTAS]\n02=S0500\n");
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 0);
  EXPECT_EQ(eps.conta("Config_Aliquota"), 0);
  EXPECT_FALSE(existe("EPSALIQ.CFG"));
}

TEST_F(EpsonArquivoAliquotas, FileFaults) {
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 81);
  yvtest::write_file("EPSALIQ.CFG", "02=S0500\n");
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 83);
  EXPECT_TRUE(existe("EPSALIQ.CFG"));
  yvtest::write_file("EPSALIQ.CFG", "[ALIQUOTAS]\n02=X0500\n");
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 83);
  // A refused programming keeps the file for the next reduction.
  yvtest::write_file("EPSALIQ.CFG", "[ALIQUOTAS]\n02=S0500\n");
  eps.define("Config_Aliquota.erro", "0E14");
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 19);
  EXPECT_TRUE(existe("EPSALIQ.CFG"));
  EXPECT_EQ(eps.conta("SCU_Config_Aliquota"), 0);
}

// The SCU models program the first free position with the four digits.
TEST_F(EpsonArquivoAliquotas, ScuPosition) {
  eps.define("modelo.nome", "TM-T900F");
  epson2::RegistroModelo m;
  ASSERT_EQ(epson2::epson_identifica_modelo(m), 0);
  yvtest::write_file("EPSALIQ.CFG", "[ALIQUOTAS]\n02=S0500\n");
  EXPECT_EQ(epson2::epson_le_arqconfig_aliquotas(), 0);
  EXPECT_EQ(eps.chamadas("SCU_Config_Aliquota"),
            std::vector<std::string>({"SCU_Config_Aliquota(\"3\",\"S\",\"0500\")"}));
}

}  // namespace

namespace {

// The slip taken out ends the wait; an unreadable status gives up after 5 s.
TEST(EpsonInterno, WaitForTheDocumentToBeRemoved) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000);
  interfaceepson::Roteiro eps;
  ASSERT_TRUE(eps.carregado());
  static std::vector<std::string> avisos;
  ECFIF_pfunc_aviso = [](int motivo, const char* t) {
    avisos.push_back(std::to_string(motivo) + (t != nullptr ? t : ""));
    return 0;
  };
  ASSERT_EQ(epson2::epson_garante_sessao(), 0);
  eps.limpa();
  eps.define("Obter_Estado_ImpressoraEX.saida", "0000000100000000;0000000000010000;0000000000000000");
  int64_t antes = relogio.elapsed_us();
  epson2::epson_espera_retirar_documento();
  EXPECT_EQ(eps.conta("Obter_Estado_ImpressoraEX"), 3);
  EXPECT_EQ(avisos, std::vector<std::string>({"1", "1", "0"}));
  EXPECT_GE(relogio.elapsed_us() - antes, 2'000'000);

  avisos.clear();
  eps.define("Obter_Estado_ImpressoraEX", "1");
  antes = relogio.elapsed_us();
  epson2::epson_espera_retirar_documento();
  EXPECT_EQ(avisos, std::vector<std::string>({"3ImpressoraFalhou", "0", "0"}));
  EXPECT_GE(relogio.elapsed_us() - antes, 5'000'000);
  epson2::epson_fecha_sessao();
}

TEST(EpsonInterno, ChequePositionMarker) {
  EXPECT_EQ(epson2::epson_existe_posicao_cheque(), 0);
  yvtest::write_file("poscheque.dat", "");
  EXPECT_EQ(epson2::epson_existe_posicao_cheque(), 1);
}

}  // namespace
