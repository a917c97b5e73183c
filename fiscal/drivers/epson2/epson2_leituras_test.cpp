// The Epson driver's fiscal readings over the stand-in: the X reading in
// both generations, its repeat code, the frame's entries over it and the
// day's opening with a reading.
#include <gtest/gtest.h>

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

}  // namespace
