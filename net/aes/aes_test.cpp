// Tests of the AES buffer cipher: sizes, the bytes of openssl enc, round trips and failures shown in the length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sign_teste.hpp"
#include "ycripaaa.h"
#include "yvtest.hpp"

namespace {

const unsigned char kChave[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
const unsigned char kIv[16] = {0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08,
                               0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00};

std::string cifra(const std::string& claro) {
  std::vector<unsigned char> saida(YCRIPAAA_010(claro.size()));
  uint64_t n = claro.size();
  YCRIPAAA_008(saida.data(), claro.data(), &n, kChave, kIv);
  return std::string(reinterpret_cast<char*>(saida.data()), n);
}

}  // namespace

// 1 to 16 bytes of padding are always added.
TEST(Aes, EncryptedSize) {
  struct Case { uint64_t n, tamanho; };
  for (const Case c : {Case{0, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(YCRIPAAA_010(c.n), c.tamanho);
    EXPECT_EQ(cifra(std::string(c.n, 'a')).size(), c.tamanho);
  }
}

// The bytes are those of openssl enc, and decrypt back to the plain text.
TEST(Aes, MatchesOpensslAndRoundTrips) {
  for (const std::string& claro : {std::string(""), std::string(16, 'x'), std::string("cupom 123\0\xff", 11)}) {
    SCOPED_TRACE(claro.size());
    const std::string cifrado = cifra(claro);
    yvtest::write_file("claro.bin", claro);
    ASSERT_EQ(signteste::roda("openssl enc -aes-128-cbc -K 00112233445566778899AABBCCDDEEFF"
                              " -iv 0F0E0D0C0B0A09080706050403020100 -in claro.bin -out cifrado.bin"),
              0);
    EXPECT_EQ(cifrado, yvtest::read_file("cifrado.bin"));
    std::vector<unsigned char> volta(cifrado.size());
    uint64_t n = cifrado.size();
    YCRIPAAA_009(volta.data(), cifrado.data(), &n, kChave, kIv);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(volta.data()), n), claro);
  }
}

// A wrong key fails on the padding: the length counts only the blocks before it; null pointers give 0.
TEST(Aes, FailuresShowInTheLength) {
  const std::string cifrado = cifra(std::string(40, 'q'));
  ASSERT_EQ(cifrado.size(), 48u);
  unsigned char outra[16] = {1};
  std::vector<unsigned char> volta(48);
  uint64_t n = 48;
  YCRIPAAA_009(volta.data(), cifrado.data(), &n, outra, kIv);
  EXPECT_LT(n, 40u);
  n = 47;  // not whole blocks
  YCRIPAAA_009(volta.data(), cifrado.data(), &n, kChave, kIv);
  EXPECT_LT(n, 40u);
  n = 16;
  YCRIPAAA_008(volta.data(), nullptr, &n, kChave, kIv);
  EXPECT_EQ(n, 0u);
  YCRIPAAA_008(volta.data(), cifrado.data(), nullptr, kChave, kIv);  // nothing to report into: no crash
}
