// "RECTABLE.CFG" through the settings rig, applied to a context of the
// test's own at its first close, as at a library's first use of its
// tables, and answered by the context's flags and detail level. The flag
// operations answer the bits they set or cleared: FLAGS_RESETA= on a
// context whose owner set every flag. The switches take no value, and
// KB_LIMITE= shows only as direct-mode memory refused past it.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "rectable.h"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvrectable";
  l.chaves = {ajustes::natural("FLAGS=", 0, 255),        ajustes::natural("FLAGS_SETA=", 0, 255),
              ajustes::natural("FLAGS_RESETA=", 0, 255), ajustes::natural("DETALHE=", 0, 255),
              ajustes::so_cobertura("VERIFICANDO"),      ajustes::so_cobertura("DIRETO_NAO"),
              ajustes::so_cobertura("KB_LIMITE=")};
  l.le = [](const ajustes::Ajustes& a) {
    const std::string dada = a.empty() ? "" : a.back().first;
    const bool reseta = dada == "FLAGS_RESETA=";
    ajustes::escreve("RECTABLE.CFG", a, "");
    RECTABLE_contexto c = {};
    c.flags = reseta ? 0xFF : 0;
    EXPECT_EQ(RECTABLE_c_fecha(&c, 1, 8), RECTABLE_OK);
    std::map<std::string, std::string> r{{"DETALHE=", std::to_string(c.detalhe)}};
    if (dada.empty() || dada == "FLAGS=") r["FLAGS="] = std::to_string(c.flags);
    if (dada.empty() || dada == "FLAGS_SETA=") r["FLAGS_SETA="] = std::to_string(c.flags);
    if (dada.empty() || reseta) r["FLAGS_RESETA="] = std::to_string(reseta ? ~c.flags & 0xFF : 0);
    RECTABLE_c_encerra(&c);
    return r;
  };
  return l;
}

TEST(RectableAjustes, TheFlagsAndTheDetailAreBytesOrStayAsTheyWere) {
  EXPECT_TRUE(ajustes::passa(leitor(), 7, 4 * 12));
}

}  // namespace
