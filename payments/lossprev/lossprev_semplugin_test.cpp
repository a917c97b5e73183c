// The forwarder loaded from a library folder without the vendor plug-in, as a store without it runs.
#include <gtest/gtest.h>

#include "json.h"
#include "ypperdas.h"
#include "yvtest.hpp"

namespace {

TEST(PerdasSemPlugin, FirstActionAnswers11) {
  yvtest::LibraryFolder pasta({{"libGCPlug.so", ""}});
  yvtest::Library lib(pasta / "libyvlossprev.so.u64");
  ASSERT_TRUE(lib.loaded());
  auto inicia = lib.sym<int (*)()>("YPPERDAS_inicia");
  auto trata = lib.sym<int (*)(YJSON*, int, int, YJSON*)>("YPPERDAS_trata_e_envia_acao");
  auto termina = lib.sym<int (*)()>("YPPERDAS_termina");
  yvtest::write_file("YPPERD00.CFG", "TIPO01=2\n");
  yvtest::write_file("YPPERD02.CFG", "endereco=10.0.0.1\n");
  ASSERT_EQ(inicia(), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(trata(YJSON_parse_string(R"({"NumPDV":1})"), YPPERDAS_ACAO_FECHA_CAIXA, 0, YJSON_parse_string("{}")),
              YPPERDAS_NAO_CONECTOU);
  }
  EXPECT_EQ(termina(), 0);
}

}  // namespace
