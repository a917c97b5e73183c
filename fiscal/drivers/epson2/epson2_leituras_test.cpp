// The Epson driver's fiscal readings over the stand-in: the X reading in
// both generations, its repeat code, the frame's entries over it and the
// day's opening with a reading; the clock bytes and the daylight-saving
// switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "epson2_teste.hpp"

namespace {

using epson2_teste::Epson;

TEST_F(Epson, XReading) {
  struct Caso {
    const char* modelo;
    const char* funcao;
  };
  for (const Caso& c : {Caso{"TM-T88 FBIII", "RelatorioFiscal_LeituraX"},
                        Caso{"TM-T900F", "SCU_RelatorioFiscal_LeituraX"}}) {
    SCOPED_TRACE(c.modelo);
    // The model is identified again.
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.modelo);
    eps.limpa();
    EXPECT_EQ(op("ECFIF_leitura_x"), 0);
    EXPECT_EQ(eps.conta(c.funcao), 1);
    // A refused reading is repeated by its code.
    eps.define(std::string(c.funcao) + ".erro", "0E14;0000");
    EXPECT_EQ(op("ECFIF_leitura_x"), 19);
    EXPECT_EQ(op("ECFIF_repete"), 0);
    EXPECT_EQ(eps.conta(c.funcao), 3);
  }
}

TEST_F(Epson, XReadingEntriesOfTheFrame) {
  modelo("TM-T88 FBIII");
  // With a report after it.
  EXPECT_EQ(op("ECFIF_leitura_x_com_relat"), 0);
  EXPECT_EQ(eps.conta("RelatorioFiscal_LeituraX"), 1);
  EXPECT_EQ(eps.conta("NaoFiscal_Abrir_Relatorio_Gerencial"), 1);
  EXPECT_EQ(op("ECFIF_leit_x_troca1"), 0);
  EXPECT_EQ(eps.conta("RelatorioFiscal_LeituraX"), 2);
  // The day opened with a reading first; its failure does not stop it.
  *f<int32_t*>("ECFIF_inicio_dia_com_lx") = 1;
  eps.define("RelatorioFiscal_LeituraX.erro", "0E14");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_abre"), 0);
  std::vector<std::string> v = eps.chamadas("RelatorioFiscal_");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "RelatorioFiscal_LeituraX()");
  EXPECT_EQ(v[1], "RelatorioFiscal_Abrir_Jornada()");
}

TEST_F(Epson, ClockDigits) {
  const std::vector<int> esperado = {0x31, 0x12, 0x20, 0x23, 0x23, 0x59, 0x59, 0x01};
  // First generation: the time and the daylight-saving state apart.
  eps.define("modelo.relogio", "31122023235959");
  eps.define("modelo.verao", "1");
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(*f<int32_t*>("ECFIF_tam_retorno"), 8);
  EXPECT_EQ(retornado(8), esperado);
  uint64_t lida = 0;
  ASSERT_EQ(f<int (*)(uint64_t*)>("ECFIF_le_datalida")(&lida), 0);
  EXPECT_EQ(std::memcmp(&lida, retornado(), 8), 0);
  // SCU: one reply with the flag after the digits.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  ASSERT_EQ(op("ECFIF_le_relogio"), 0);
  EXPECT_EQ(retornado(8), esperado);
  // A failed read is repeated by its code; a reply cut short reads blanks.
  eps.define("SCU_Obter_Dados.erro", "0E14;0000");
  EXPECT_EQ(op("ECFIF_le_relogio"), 19);
  eps.define("SCU_Obter_Dados.9.0", "3112");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(retornado(8)[1], 0x12);
  EXPECT_EQ(retornado(8)[7], 0);
}

TEST_F(Epson, DaylightSaving) {
  modelo("TM-T88 FBIII");
  constexpr int kVeraoPendente = 2319;
  auto pendente = [&] {
    int32_t v;
    std::memcpy(&v, bloco() + kVeraoPendente, 4);
    return v;
  };
  // First generation: recorded for the next Z, switched when asked again.
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(pendente(), 1);
  EXPECT_EQ(eps.conta("Config_Horario_Verao"), 0);
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(eps.conta("Config_Horario_Verao"), 1);
  EXPECT_EQ(pendente(), 0);
  // In force now: entering again does nothing; leaving is recorded.
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(pendente(), 2);
  EXPECT_EQ(eps.conta("Config_Horario_Verao"), 1);
  // SCU (the printer still in force): at once, and only when it changes
  // anything.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  eps.limpa();
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(op("ECFIF_sai_verao"), 0);
  EXPECT_EQ(op("ECFIF_entra_verao"), 0);
  const std::vector<std::string> esperado = {"SCU_Config_Horario_Verao(\"0\")", "SCU_Config_Horario_Verao(\"1\")"};
  EXPECT_EQ(eps.chamadas("SCU_Config_Horario_Verao("), esperado);
}

TEST_F(Epson, MayReduce) {
  struct Caso {
    const char* modelo;
    const char* chave;
    std::string resposta;
    int esperado;
  };
  const std::string jornada(64, '0');
  const Caso casos[] = {
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada + "10", 1},
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada + "01", 1},
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada + "00", 0},
      {"TM-T88 FBIII", "Obter_Dados_Jornada.saida", jornada, 0},  // cut short: blanks
      {"TM-T900F", "SCU_Obter_Dados.8.0", "0|2", 1},
      {"TM-T900F", "SCU_Obter_Dados.8.0", "0|0", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo + std::string(" ") + c.resposta);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.modelo);
    eps.define(c.chave, c.resposta);
    EXPECT_EQ(op("ECFIF_pode_reduzir"), c.esperado);
  }
  // A failed read: 1.
  eps.define("SCU_Obter_Dados.erro", "0E14");
  EXPECT_EQ(op("ECFIF_pode_reduzir"), 1);
}

}  // namespace
