// "GENLOGER.CFG" through the settings rig: "BASE" given every value, read as
// a POS's first log line reads it, once per process: each run in a process
// of its own, which answers the base folder GENLOG_path_base hands over and
// the keys it asked.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ajustes.hpp"
#include "child.hpp"
#include "genlog.h"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvgenlog";
  l.chaves = {ajustes::texto("BASE", 241)};
  l.le = [](const ajustes::Ajustes& a) {
    std::string cfg;
    for (const auto& [k, v] : a) cfg += k + "=" + v + "\n";
    yvtest::write_file("GENLOGER.CFG", cfg);
    yvtest::Child filho([](const std::string& pedido) {
      if (pedido == "base") return std::string(GENLOG_path_base());
      std::string chaves;
      for (const std::string& k : ajustes::pedidas_notadas()) chaves += k + "\n";
      return chaves;
    });
    std::string base = filho.call("base");
    std::istringstream chaves(filho.call("chaves"));
    for (std::string k; std::getline(chaves, k);) ajustes::nota_pedida(k);
    // The folder as given: the library ends it with the '/' it joins by.
    if (!base.empty() && base.back() == '/') base.pop_back();
    return std::map<std::string, std::string>{{"BASE", base}};
  };
  return l;
}

TEST(GenlogAjustes, TheBaseFolderIsReadWholeOrNotAtAll) {
  const auto r = ajustes::roda(leitor());
  EXPECT_TRUE(r.falhas.empty()) << r.texto();
  EXPECT_EQ(r.chaves, 1);
  EXPECT_EQ(r.valores, 5);
}

}  // namespace
