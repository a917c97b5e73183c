// The file server's start options through the settings rig, on a server
// made and never started (FILESRV_tratou_argumento is the reader alone).
// Each option after an earlier one: a value that does not fit answers 0 and
// the earlier value stays. The folder shows in the names it gives files.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "filesrv.h"

namespace {

// The folder of the received file number 0: its name without "/SRVR0000.007".
std::string pasta(FILESRV_ctrl* h) {
  char nome[256];
  std::string n = FILESRV_nome_arq_rx(h, nome, 0);
  const std::string fim = "SRVR0000.007";
  if (n.size() < fim.size() || n.compare(n.size() - fim.size(), fim.size(), fim) != 0) return "(no name)";
  n.erase(n.size() - fim.size());
  if (!n.empty() && n.back() == '/') n.pop_back();
  return n;
}

TEST(FilesrvAjustes, OptionsAreReadWholeOrKeepTheValueBefore) {
  ajustes::Leitor l;
  l.nome = "libyvfilesrv";
  // A folder leaves room in a 256-byte name for "/", its 12 characters and
  // the NUL: at most 242 characters (one longer named no file, and every
  // file received was dropped). The mode goes to the accept poll, which
  // ignores it, and is read back by nothing: in the table for its coverage.
  l.chaves = {ajustes::texto("PATH=", 242, true), ajustes::natural("SERVIDOR.PORTA=", 0, 65535, true),
              ajustes::natural("SERVIDOR.FIXO=", 0, 65535, true), ajustes::so_cobertura("SERVIDOR.MODO=")};
  l.le = [](const ajustes::Ajustes& a) {
    FILESRV_ctrl h{};
    EXPECT_EQ(FILESRV_cria(&h, 7), 0);
    for (const auto& [k, v] : a) (void)FILESRV_tratou_argumento(&h, (k + v).c_str());
    std::map<std::string, std::string> r{{"PATH=", pasta(&h)},
                                         {"SERVIDOR.PORTA=", std::to_string(FILESRV_pega_porta_base(&h))},
                                         {"SERVIDOR.FIXO=", std::to_string(FILESRV_pega_numero_fixo(&h))}};
    FILESRV_encerra(&h);
    return r;
  };
  EXPECT_TRUE(ajustes::passa(l, 4, 5 + 12 + 12));
}

}  // namespace
