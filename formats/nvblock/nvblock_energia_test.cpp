// A block saved beneath the power-loss layer (testing/powerloss): cut at
// every write and sync of the save, with every subset of the sectors of
// its write, killed after each, and with each write and sync failing in
// each way, in every durability setting and both sum modes, over each file
// a block may find (none, the earlier version's, one slot, two). The next
// NVBLOCK_le answers 0 with the block before the save or the one saved,
// never a mix, never the block before that; a save answered 0 is on the
// disk where the setting promises it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "nvblock.h"
#include "nvblock_teste.hpp"
#include "powerloss.hpp"
#include "yvtest.hpp"

namespace {

constexpr uint16_t kTamanho = 4000;  // a maker's driver keeps 971 to 3967 bytes
constexpr uint8_t kId = 2;

std::vector<uint8_t> bytes_de(unsigned semente) {
  std::vector<uint8_t> b(kTamanho);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + semente * 31);
  return b;
}

const std::vector<uint8_t> kAnterior = bytes_de(1);  // the block before the old one
const std::vector<uint8_t> kVelho = bytes_de(2);
const std::vector<uint8_t> kNovo = bytes_de(3);

// What the block file holds before the save.
enum Antes { kNenhum, kVersaoAnterior, kUmSlot, kDoisSlots };
const char* const kNomesAntes[] = {"no file", "a file of the earlier version", "one slot", "two slots"};

// The settings ("opcoes") and the sum flag; a process each, since the
// settings are read once.
class NvblockEnergia : public ::testing::TestWithParam<std::tuple<int, uint8_t>> {
 protected:
  void SetUp() override {
    yvtest::write_file("NVBLOCK0.CFG", "opcoes=" + std::to_string(opcoes()) + "\n");
    NVBLOCK_pf_notifica = [](NVBLOCK_bloco*, int) {};
  }
  void TearDown() override { NVBLOCK_pf_notifica = nullptr; }
  int opcoes() const { return std::get<0>(GetParam()); }
  uint8_t flags() const { return std::get<1>(GetParam()); }
  bool duravel() const { return opcoes() != 3; }

  int grava(const std::vector<uint8_t>& b) {
    std::vector<uint8_t> bytes = b;
    NVBLOCK_bloco d{bytes.data(), kTamanho, kId, static_cast<uint8_t>(flags() | NVBLOCK_ALTERADO)};
    return NVBLOCK_grava(&d);
  }
  void prepara(Antes antes) {
    std::remove("MEM002.NVL");
    if (antes == kVersaoAnterior)
      yvtest::write_file("MEM002.NVL",
                         nvblock_teste::header(kTamanho, kId, (flags() & NVBLOCK_COM_SOMA) ? nvblock_teste::sum_of(kVelho) : 0) +
                             std::string(kVelho.begin(), kVelho.end()));
    if (antes == kDoisSlots) {
      ASSERT_EQ(grava(kAnterior), NVBLOCK_OK);
    }
    if (antes == kUmSlot || antes == kDoisSlots) {
      ASSERT_EQ(grava(kVelho), NVBLOCK_OK);
    }
  }
  // The reader on the disk of a cut: the old block or the new one (none
  // for a block that had no file), and the new one once a save answered 0
  // where the setting makes it durable, or after a restart.
  void confere(Antes antes, const powerloss::Corte& c) {
    std::vector<uint8_t> lido(kTamanho, 0x55);
    NVBLOCK_bloco d{lido.data(), kTamanho, kId, flags()};
    const int r = NVBLOCK_le(&d);
    const bool novo = r == NVBLOCK_OK && lido == kNovo;
    const bool velho = antes == kNenhum ? r != NVBLOCK_OK : r == NVBLOCK_OK && lido == kVelho;
    EXPECT_TRUE(novo || velho) << "NVBLOCK_le answered " << r << (r == NVBLOCK_OK ? " with a mix" : "");
    bool salvo = false;
    for (int resposta : c.respostas) salvo = salvo || resposta == NVBLOCK_OK;
    if (salvo && (duravel() || c.reinicio)) {
      EXPECT_TRUE(novo) << "a save answered 0 is not on the disk";
    }
  }
};

TEST_P(NvblockEnergia, ACutAtEveryWriteAndSyncOfASaveReadsTheOldBlockOrTheNew) {
  for (Antes antes : {kNenhum, kVersaoAnterior, kUmSlot, kDoisSlots}) {
    SCOPED_TRACE(kNomesAntes[antes]);
    ASSERT_NO_FATAL_FAILURE(prepara(antes));
    powerloss::corta_em_cada_registro(
        {"."}, [&] { return grava(kNovo); }, [&](const powerloss::Corte& c) { confere(antes, c); },
        {0, 1, 2, 3, powerloss::kNomes, powerloss::kTudo});
  }
}

TEST_P(NvblockEnergia, EveryWriteAndSyncOfASaveFailingReadsTheOldBlockOrTheNew) {
  for (Antes antes : {kNenhum, kVersaoAnterior, kUmSlot, kDoisSlots}) {
    SCOPED_TRACE(kNomesAntes[antes]);
    ASSERT_NO_FATAL_FAILURE(prepara(antes));
    powerloss::falha_em_cada_registro({"."}, [&] { return grava(kNovo); },
                                      [&](const powerloss::Corte& c) { confere(antes, c); });
  }
}

std::string nome_do_caso(const ::testing::TestParamInfo<std::tuple<int, uint8_t>>& i) {
  return "opcoes" + std::to_string(std::get<0>(i.param)) + (std::get<1>(i.param) ? "_WithSum" : "_NoSum");
}

INSTANTIATE_TEST_SUITE_P(Ajustes, NvblockEnergia,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(uint8_t{0}, uint8_t{NVBLOCK_COM_SOMA})),
                         nome_do_caso);

}  // namespace
