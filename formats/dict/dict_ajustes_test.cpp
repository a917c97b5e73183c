// A key of a layered configuration series through the settings rig: the
// value given in the top layer over one the base layer holds, read by
// YDIC_cria_lendo_cfg as a library reads its series. A value is read as it
// stands up to the longest a line holds, and a line longer than that
// leaves the base layer's value: cut, it would be another value.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "dict.h"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvdict";
  // A line holds 1023 characters: the key, "=" and the value.
  l.chaves = {ajustes::texto("chave", 1023 - 6)};
  l.le = [](const ajustes::Ajustes& a) {
    yvtest::write_file("P0000N.CFG", "chave=da base\n");
    ajustes::escreve("P0102N.CFG", a);
    YDIC* d = YDIC_cria_lendo_cfg(YDIC_OPC_IGNORA_CAIXA, "P", "N.CFG", 1, 2, -1);
    const char* v = YDIC_recupera(d, "chave");
    std::map<std::string, std::string> r{{"chave", v != nullptr ? v : "(nenhum)"}};
    YDIC_destroi(d);
    return r;
  };
  return l;
}

TEST(DictAjustes, AValueIsReadAsItStandsOrTheLayerBelowStays) {
  EXPECT_TRUE(ajustes::passa(leitor(), 1, 5));
}

}  // namespace
