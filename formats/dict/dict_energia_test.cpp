// A dictionary saved beneath the power-loss layer (testing/powerloss): cut
// at every write and sync of the save, and with each failing in each way,
// the file reads back as the dictionary before the save or the one saved,
// never a part; a save answered with its count is on the disk.
#include "dict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "powerloss.hpp"
#include "yvtest.hpp"

namespace {

// Every entry of the file, in key order.
std::vector<std::string> lido(const char* caminho) {
  std::vector<std::string> r;
  YDIC* d = YDIC_constroi();
  YDIC_le_de_arquivo(d, caminho);
  for (YDIC_IT* it = YDIC_inicio(d); it != YDIC_fim(d); YDIC_IT_anda(&it))
    r.push_back(std::string(YDIC_IT_getChave(it)) + "=" + YDIC_IT_getValor(it));
  YDIC_destroi(d);
  return r;
}

}  // namespace

TEST(DictEnergia, ASaveCutOrFailingAtEachWriteAndSyncLeavesTheOldFileOrTheNew) {
  // Large enough for several sectors, so that a torn write shows.
  std::string velho;
  for (int i = 0; i < 60; ++i) velho += "CHAVE" + std::to_string(i) + "=velho " + std::string(20, 'v') + "\n";
  yvtest::write_file("LOJA.CFG", velho);
  const std::vector<std::string> antes = lido("LOJA.CFG");
  YDIC* d = YDIC_constroi();
  for (int i = 0; i < 70; ++i)
    YDIC_guarda(d, ("CHAVE" + std::to_string(i)).c_str(), ("novo " + std::string(25, 'n')).c_str());
  YDIC_cript_guarda(d, "SENHA", "s3gr3do");
  const int n = static_cast<int>(YDIC_tam(d));
  const auto salva = [&] { return YDIC_salva_em_arquivo(d, "LOJA.CFG"); };
  std::vector<std::string> depois;
  const auto confere = [&](const powerloss::Corte& c) {
    const std::vector<std::string> agora = lido("LOJA.CFG");
    EXPECT_TRUE(agora == antes || agora == depois) << agora.size() << " entries";
    for (int r : c.respostas) {
      if (r == n) {
        EXPECT_EQ(agora, depois) << "a save answered " << n << " is not on the disk";
      }
    }
  };
  // What the save writes, read back.
  ASSERT_EQ(salva(), n);
  depois = lido("LOJA.CFG");
  ASSERT_EQ(depois.size(), static_cast<size_t>(n));
  yvtest::write_file("LOJA.CFG", velho);
  powerloss::corta_em_cada_registro({"."}, salva, confere, {0, 1, 2, 3, powerloss::kNomes, powerloss::kTudo});
  yvtest::write_file("LOJA.CFG", velho);
  powerloss::falha_em_cada_registro({"."}, salva, confere);
  YDIC_destroi(d);
}
