// "GENLOGER.CFG" through the settings rig: "BASE" given every value, read as
// a POS's first log line reads it, once per process: each run in a process
// of its own, which answers the base folder GENLOG_path_base hands over.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "genlog.h"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvgenlog";
  l.chaves = {ajustes::texto("BASE", 241)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("GENLOGER.CFG", a);
    std::string base = ajustes::em_processo_proprio([] {
      return std::map<std::string, std::string>{{"BASE", GENLOG_path_base()}};
    })["BASE"];
    // The folder as given: the library ends it with the '/' it joins by.
    if (!base.empty() && base.back() == '/') base.pop_back();
    return std::map<std::string, std::string>{{"BASE", base}};
  };
  return l;
}

TEST(GenlogAjustes, TheBaseFolderIsReadWholeOrNotAtAll) {
  EXPECT_TRUE(ajustes::passa(leitor(), 1, 5));
}

}  // namespace
