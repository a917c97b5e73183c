// "YFDET.CFG" through the settings rig, read by YFDET_cria as an emulator
// library makes its journal, and answered by YFDET_pega_path and
// YFDET_pega_modo_de_trabalho. "opcoes" is kept and nothing reads it back.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "journal.h"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvjournal";
  // The control file names a journal file in 59 characters: the folder,
  // "/" and the file's 27.
  l.chaves = {ajustes::texto("path", 31, false, true),
              ajustes::inteiro("modo_de_trabalho", INT32_MIN, INT32_MAX), ajustes::so_cobertura("opcoes")};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("YFDET.CFG", a);
    YFDET* j = YFDET_cria();
    char path[80] = "";
    std::map<std::string, std::string> r{{"path", YFDET_pega_path(j, path)},
                                         {"modo_de_trabalho", std::to_string(YFDET_pega_modo_de_trabalho(j))}};
    YFDET_destroi(j);
    return r;
  };
  return l;
}

TEST(JournalAjustes, EverySettingIsReadWholeOrKeepsItsDefault) {
  EXPECT_TRUE(ajustes::passa(leitor(), 3, 5 + 12));
}

}  // namespace
