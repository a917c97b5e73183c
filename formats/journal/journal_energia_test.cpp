// Journals beneath the power-loss layer (testing/powerloss): blocks
// appended, an operation closed and the next started, each cut at every
// write and sync and with each write and sync failing. After a restart
// every journal reads as the blocks appended, in order, all those answered
// 0 among them: at most the block being appended is missing, never one
// before it, and a torn block is never read as one; a block appended after
// the restart follows the whole ones.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "journal.h"
#include "powerloss.hpp"
#include "yvtest.hpp"

namespace {

const char* const K1 = "00100000012305032024";
const char* const K2 = "00200000012406032024";
const std::string kInicio = "#IniciouOP#|v1_0|";

// Blocks large enough to span sectors, so that a torn append shows.
std::string dados(char c, size_t n) { return std::string(n, c); }
const std::string B1 = dados('a', 700), B2 = dados('b', 40), B3 = dados('c', 1300), B4 = dados('d', 5);

std::string arquivo(char letra, const char* chave) { return std::string("jrn/") + letra + chave + ".YFDET"; }

int recebe(const void* d, int n, void* u) {
  static_cast<std::vector<std::string>*>(u)->emplace_back(static_cast<const char*>(d), static_cast<size_t>(n));
  return 0;
}

// The blocks of the operation's journal, in state T or P (there is never
// both); with its letter.
std::vector<std::string> blocos(const char* chave, char* letra = nullptr) {
  std::vector<std::string> r;
  for (char l : {'T', 'P'}) {
    if (::access(arquivo(l, chave).c_str(), F_OK) != 0) continue;
    EXPECT_TRUE(r.empty()) << "both the T and the P file of " << chave;
    if (letra != nullptr) *letra = l;
    const std::string c = yvtest::read_file(arquivo(l, chave));
    YFDET_extraiu_decodificado(c.data(), static_cast<long>(c.size()), nullptr, recebe, &r);
  }
  return r;
}

int anexa(const char* chave, const std::string& b) {
  YFDET* j = YFDET_cria();
  const int r = YFDET_mais_um_bloco(j, chave, b.data(), static_cast<int>(b.size()), 1);
  YFDET_destroi(j);
  return r;
}

// Whether `lidos` is what saves of the blocks `vez` each, run in turn,
// leave: each save a prefix of `vez`, whole when it answered 0 (`respostas`,
// the saves that ended), any prefix for one that failed or was cut.
::testing::AssertionResult como_gravado(const std::vector<std::string>& lidos, const std::vector<std::string>& vez,
                                        const std::vector<int>& respostas) {
  size_t inteiras = 0, partes = 0;
  for (size_t i = 0; i < lidos.size();) {
    size_t k = 0;
    while (k < vez.size() && i + k < lidos.size() && lidos[i + k] == vez[k]) ++k;
    if (k == 0) return ::testing::AssertionFailure() << "block " << i << " is no block that was appended";
    (k == vez.size() ? inteiras : partes)++;
    i += k;
  }
  size_t zeros = 0;
  for (int r : respostas) zeros += r == 0;
  if (inteiras < zeros)
    return ::testing::AssertionFailure() << zeros << " saves answered 0 but " << inteiras << " are whole";
  if (inteiras + partes > respostas.size() + 1)
    return ::testing::AssertionFailure() << inteiras + partes << " saves found, " << respostas.size() << " ran";
  return ::testing::AssertionSuccess();
}

class JournalEnergia : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("jrn", 0777);
    yvtest::write_file("YFDET.CFG", "path=jrn\n");
    // An operation K1 open with two blocks, as a run before left it.
    ASSERT_EQ(anexa(K1, dados('x', 300)), YFDET_OK);
    ASSERT_EQ(anexa(K1, dados('y', 20)), YFDET_OK);
    antes = blocos(K1);
    ASSERT_EQ(antes.size(), 4u);  // each a start block and its own
  }

  // A block appended after the restart follows every whole block.
  void anexa_depois() {
    const std::vector<std::string> lidos = blocos(K2);
    ASSERT_EQ(anexa(K2, B4), YFDET_OK);
    std::vector<std::string> esperados = lidos;
    esperados.push_back(kInicio);
    esperados.push_back(B4);
    EXPECT_EQ(blocos(K2), esperados);
  }

  std::vector<std::string> antes;
};

}  // namespace

// Whether `lidos` is a prefix of `esperados` of at least `minimo` blocks.
::testing::AssertionResult prefixo(const std::vector<std::string>& lidos, const std::vector<std::string>& esperados,
                                   size_t minimo) {
  if (lidos.size() > esperados.size() || lidos.size() < minimo ||
      !std::equal(lidos.begin(), lidos.end(), esperados.begin()))
    return ::testing::AssertionFailure() << lidos.size() << " blocks read, " << minimo << " to "
                                         << esperados.size() << " of those appended expected, in order";
  return ::testing::AssertionSuccess();
}

// One object appends two blocks of K1, then two of K2 (closing K1 to P,
// the control file, the start block of K2): after a cut anywhere, K1 holds
// its blocks so far, in state T or P, and K2 its own, every block answered
// 0 among them.
TEST_F(JournalEnergia, ACutAnywhereLosesAtMostTheBlockBeingAppended) {
  YFDET* j = YFDET_cria();
  const auto bloco = [j](const char* chave, const std::string& b) {
    return [=] { return YFDET_mais_um_bloco(j, chave, b.data(), static_cast<int>(b.size()), 1); };
  };
  std::vector<std::string> k1 = antes;
  k1.push_back(kInicio);  // an object's first block starts its operation
  k1.push_back(B1);
  k1.push_back(B2);
  const std::vector<std::string> k2 = {kInicio, B3, B2};
  powerloss::corta_em_cada_registro(
      {"jrn"}, {bloco(K1, B1), bloco(K1, B2), bloco(K2, B3), bloco(K2, B2)}, [&](const powerloss::Corte& c) {
        const std::vector<int>& r = c.respostas;
        for (int x : r) ASSERT_EQ(x, YFDET_OK);
        EXPECT_TRUE(prefixo(blocos(K1), k1, antes.size() + (r.empty() ? 0 : std::min<size_t>(r.size(), 2) + 1)))
            << "K1";
        EXPECT_TRUE(prefixo(blocos(K2), k2, r.size() < 3 ? 0 : r.size() == 3 ? 2 : 3)) << "K2";
        anexa_depois();
      });
  YFDET_destroi(j);
}

// One block appended to the open operation, and one that starts K2, with
// each write and sync failing in each way and then asked again: the
// journals hold whole blocks only, the one answered 0 among them.
TEST_F(JournalEnergia, AFailedAppendLeavesWholeBlocksOnly) {
  const std::vector<std::string> k1_antes = antes;
  powerloss::falha_em_cada_registro(
      {"jrn"}, [] { return anexa(K1, B1); },
      [&](const powerloss::Corte& c) {
        std::vector<std::string> lidos = blocos(K1);
        ASSERT_GE(lidos.size(), k1_antes.size());
        EXPECT_EQ(std::vector<std::string>(lidos.begin(), lidos.begin() + static_cast<long>(k1_antes.size())),
                  k1_antes);
        lidos.erase(lidos.begin(), lidos.begin() + static_cast<long>(k1_antes.size()));
        EXPECT_TRUE(como_gravado(lidos, {kInicio, B1}, c.respostas));
      });
  powerloss::falha_em_cada_registro(
      {"jrn"}, [] { return anexa(K2, B3); },
      [&](const powerloss::Corte& c) {
        EXPECT_EQ(blocos(K1), k1_antes);
        EXPECT_TRUE(como_gravado(blocos(K2), {kInicio, B3}, c.respostas));
      });
}

// A journal the earlier version left with a torn last block (its total
// there, its bytes cut short): the walk stops before it, and the next block
// is appended after the whole ones instead of inside the torn one.
TEST_F(JournalEnergia, ATornLastBlockIsCutOffBeforeTheNextAppend) {
  std::string c = yvtest::read_file(arquivo('T', K1));
  std::string torn = c;
  torn += std::string("\x10\x00\x01\x09\x00\x00\x00", 7) + "abc";  // announces 9 bytes, holds 3
  yvtest::write_file(arquivo('T', K1), torn);
  EXPECT_EQ(blocos(K1), antes);
  ASSERT_EQ(anexa(K1, B2), YFDET_OK);
  std::vector<std::string> esperados = antes;
  esperados.push_back(kInicio);
  esperados.push_back(B2);
  EXPECT_EQ(blocos(K1), esperados);
}

// An append whose header, and so its total, lies across two disk sectors
// (it begins at byte 511; its total 1307 has both bytes set): after a cut
// at each record, with every subset of the sectors unsynced, the journal
// holds whole blocks and takes the next block after them, whatever part of
// the torn header or total reached the disk.
TEST_F(JournalEnergia, AnAppendAcrossASectorBoundaryLeavesOnlyATornTail) {
  YFDET* j = YFDET_cria();
  const std::string z = dados('z', 98);
  ASSERT_EQ(YFDET_mais_um_bloco(j, K1, z.data(), static_cast<int>(z.size()), 1), YFDET_OK);
  ASSERT_EQ(yvtest::read_file(arquivo('T', K1)).size(), 511u);
  std::vector<std::string> k1 = blocos(K1);
  const size_t antes_do_corte = k1.size();
  k1.push_back(B3);
  powerloss::corta_em_cada_registro(
      {"jrn"}, [j] { return YFDET_mais_um_bloco(j, K1, B3.data(), static_cast<int>(B3.size()), 1); },
      [&](const powerloss::Corte& c) {
        const std::vector<std::string> lidos = blocos(K1);
        EXPECT_TRUE(prefixo(lidos, k1, c.respostas.empty() ? antes_do_corte : k1.size()));
        ASSERT_EQ(anexa(K1, B4), YFDET_OK);
        std::vector<std::string> esperados = lidos;
        esperados.push_back(kInicio);
        esperados.push_back(B4);
        EXPECT_EQ(blocos(K1), esperados);
      });
  YFDET_destroi(j);
}
