// The Bematech driver's internal routines called directly: the fields of a
// maker's answer and the last item sold.
#include <gtest/gtest.h>

#include <string>

#include "bemafiscal_roteiro.hpp"
#include "bematech2.hpp"
#include "rig.hpp"

namespace {

TEST(BematechInterno, FieldOfAnAnswer) {
  struct Caso {
    const char* resposta;
    int maximo, n, pula, campos;
    const char* esperado;
  };
  const Caso casos[] = {
      {"A|B|C", 10, 1, 0, 3, "B"},
      {"A|B|C", 10, 0, 0, 3, "A"},
      {"A|B|C", 10, 0, 1, 3, "B"},     // further separators skipped
      {"A,B|C", 10, 2, 0, 3, "C"},     // either separator
      {"A|B|C", 10, 3, 0, 3, "0"},     // n not below the field count
      {"A|B", 10, 2, 0, 5, "0"},       // the answer ends before field n
      {"ABCDEF|G", 3, 0, 0, 2, "ABC"},
      {"A||C", 10, 1, 0, 3, ""},
      {nullptr, 10, 0, 0, 3, "0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.resposta != nullptr ? c.resposta : "(null)") + " " + std::to_string(c.n));
    char saida[16] = "lixo";
    bematech2::ecflocal_dado_coletado(saida, c.resposta, c.maximo, c.n, c.pula, c.campos);
    EXPECT_STREQ(saida, c.esperado);
  }
}

TEST(BematechInterno, LastItemSold) {
  yvrig::Clock relogio;
  relogio.auto_step_us(1000);
  bemafiscal::Roteiro bema;
  ASSERT_TRUE(bema.carregado());
  bema.define("ModeloImpressora.saida", "MP4000FI");
  bema.define("UltimoItemVendido.saida", "00125");
  int n = -1;
  EXPECT_EQ(bematech2::ecflocal_ultimo_item_vendido(&n), 0);
  EXPECT_EQ(n, 12);
  bema.define("UltimoItemVendido", "0");
  n = -1;
  EXPECT_EQ(bematech2::ecflocal_ultimo_item_vendido(&n), 41);
  EXPECT_EQ(n, -1);
  bematech2::ecflocal_fecha_sessao();
}

}  // namespace
