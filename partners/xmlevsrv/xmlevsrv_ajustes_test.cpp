// The XML event server's start options through the settings rig: each goes
// to both file servers, server b's base port following a's + 256, so a base
// is at most 65279. Each option after an earlier one: a value that does not
// fit answers 0 and the earlier value stays. The folder and the mode are the
// file server's (its own table), here for their coverage.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "xmlevsrv.h"

namespace {

TEST(XmlevsrvAjustes, OptionsAreReadWholeOrKeepTheValueBefore) {
  ajustes::Leitor l;
  l.nome = "libyvxmlevsrv";
  l.chaves = {ajustes::so_cobertura("PATH="), ajustes::natural("SERVIDOR.PORTA=", 0, 65279, true),
              ajustes::natural("SERVIDOR.FIXO=", 0, 65535, true), ajustes::so_cobertura("SERVIDOR.MODO=")};
  l.le = [](const ajustes::Ajustes& a) {
    XMLEVSRV_ctrl h{};
    EXPECT_EQ(XMLEVSRV_cria(&h), 0);
    for (const auto& [k, v] : a) (void)XMLEVSRV_tratou_argumento(&h, (k + v).c_str());
    std::map<std::string, std::string> r{{"SERVIDOR.PORTA=", std::to_string(XMLEVSRV_pega_porta_base(&h))},
                                         {"SERVIDOR.FIXO=", std::to_string(XMLEVSRV_pega_numero_fixo(&h))}};
    XMLEVSRV_encerra(&h);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 4, 12 + 12));
}

}  // namespace
