// "NVBLOCK0.CFG" through the settings rig, read once per process as a POS
// saves its first block: each run in a process of its own. Which bits of
// "opcoes" a save obeys shows only in its syncs, which NvblockEnergia
// checks for each setting; here each value is taken (the save answers 0)
// or refused, the save then writing nothing (2, notice 103) rather than
// run with a durability nobody asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ajustes.hpp"
#include "nvblock.h"
#include "yvtest.hpp"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "libyvnvblock";
  ajustes::Chave opcoes = ajustes::natural("opcoes", 0, 0xFFFF);
  opcoes.recusado = "(nada gravado)";
  l.chaves = {opcoes};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("NVBLOCK0.CFG", a);
    std::remove("MEM002.NVL");
    const auto r = ajustes::em_processo_proprio([] {
      static int aviso = 0;
      NVBLOCK_pf_notifica = [](NVBLOCK_bloco*, int codigo) { aviso = codigo; };
      char bytes[16] = "bloco";
      NVBLOCK_bloco b{bytes, sizeof bytes, 2, NVBLOCK_ALTERADO};
      const int g = NVBLOCK_grava(&b);
      return std::map<std::string, std::string>{{"grava", std::to_string(g)}, {"aviso", std::to_string(aviso)}};
    });
    std::string opcoes = "3";
    if (r.at("grava") != "0") opcoes = r.at("grava") == "2" && r.at("aviso") == "103" ? "(nada gravado)" : "?";
    else if (!a.empty()) opcoes = a.back().second;
    return std::map<std::string, std::string>{{"opcoes", opcoes}};
  };
  return l;
}

TEST(NvblockAjustes, TheDurabilityIsTakenWholeOrNoSaveIsMade) {
  EXPECT_TRUE(ajustes::passa(leitor(), 1, 12));
}

}  // namespace
