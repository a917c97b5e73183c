// Tests of the DES block codec: sizes, round trips, frames refused, keys refused, the 4-byte transform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ysnh.h"

namespace {

const unsigned char kChave[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
const unsigned char kOutra[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

std::vector<unsigned char> codifica(const std::string& dados, const unsigned char* chave = kChave) {
  std::vector<unsigned char> bloco(static_cast<std::size_t>(YSNH_007(static_cast<int>(dados.size()))));
  EXPECT_EQ(YSNH_005(dados.data(), static_cast<int>(dados.size()), bloco.data(), chave), 1);
  return bloco;
}

}  // namespace

TEST(DesBlock, BlockSize) {
  struct Case { int n, tamanho; };
  for (const Case c : {Case{0, 8}, Case{4, 8}, Case{5, 16}, Case{13, 24}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(YSNH_007(c.n), c.tamanho);
  }
  EXPECT_STREQ(YSNH_versao_da_biblioteca(), "YSNH 1.2.1");
}

// The data come back with their length, through a buffer or only as a length.
TEST(DesBlock, RoundTrip) {
  for (const std::string& dados : {std::string(""), std::string("abcd"), std::string("a\0b\xff" "cdefghijk", 13)}) {
    SCOPED_TRACE(dados.size());
    const auto bloco = codifica(dados);
    char saida[32] = {};
    int n = -1;
    ASSERT_EQ(YSNH_006(bloco.data(), static_cast<int>(bloco.size()), saida, &n, kChave), 1);
    EXPECT_EQ(std::string(saida, static_cast<std::size_t>(n)), dados);
    n = -1;
    EXPECT_EQ(YSNH_006(bloco.data(), static_cast<int>(bloco.size()), nullptr, &n, kChave), 1);
    EXPECT_EQ(n, static_cast<int>(dados.size()));
  }
  const std::string grande(YSNH_MAIOR_DADO, 'g');
  const auto bloco = codifica(grande);
  std::vector<char> saida(grande.size());
  int n = 0;
  ASSERT_EQ(YSNH_006(bloco.data(), static_cast<int>(bloco.size()), saida.data(), &n, kChave), 1);
  EXPECT_EQ(n, YSNH_MAIOR_DADO);
}

// Another key, a size of 12, a cut block, keys refused and data too long for the frame all answer 0.
TEST(DesBlock, Refusals) {
  const auto bloco = codifica("0123456789");
  char saida[32];
  int n = 0;
  EXPECT_EQ(YSNH_006(bloco.data(), static_cast<int>(bloco.size()), saida, &n, kOutra), 0);
  EXPECT_EQ(YSNH_006(bloco.data(), 12, saida, &n, kChave), 0);
  EXPECT_EQ(YSNH_006(bloco.data(), 8, saida, &n, kChave), 0);  // the length runs past the block
  const unsigned char par[8] = {0x12, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  const unsigned char fraca[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
  std::vector<unsigned char> out(16);
  EXPECT_EQ(YSNH_005("abc", 3, out.data(), par), 0);
  EXPECT_EQ(YSNH_005("abc", 3, out.data(), fraca), 0);
  EXPECT_EQ(YSNH_006(bloco.data(), static_cast<int>(bloco.size()), saida, &n, par), 0);
  std::vector<unsigned char> grande(YSNH_MAIOR_DADO + 1 + 16);
  EXPECT_EQ(YSNH_005(grande.data(), YSNH_MAIOR_DADO + 1, grande.data(), kChave), 0);
  EXPECT_EQ(YSNH_005("abc", -1, out.data(), kChave), 0);
}

// The 4-byte transform undoes itself, a weak key included.
TEST(DesBlock, CfbRoundTrip) {
  const unsigned char claro[4] = {9, 8, 7, 6};
  const unsigned char fraca[8] = {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE};
  for (const unsigned char* k : {kChave, fraca}) {
    unsigned char c[4], d[4];
    ASSERT_EQ(YSNH_001(claro, c, k), 1);
    ASSERT_EQ(YSNH_002(c, d, k), 1);
    EXPECT_EQ(std::memcmp(d, claro, 4), 0);
  }
}
