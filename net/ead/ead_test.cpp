// Tests of the EAD signature line: sizes, flags, raw mode checked by openssl, first-line names, the batch, the channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sign_teste.hpp"
#include "yrfd.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;
using signteste::gera_chave;
using signteste::roda;
using signteste::separa;
using yvtest::read_file;
using yvtest::write_file;

namespace {

class Ead : public testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    YRFD_inicializa();
  }
};

// The raw block of a source: the digest length, the MD5 of the bytes, zeros.
std::string bloco_bruto(const std::string& dados) {
  write_file("md5.in", dados);
  EXPECT_EQ(roda("openssl dgst -md5 -binary -out md5.bin md5.in"), 0);
  std::string b = "\x10" + read_file("md5.bin");
  b.resize(128, '\0');
  return b;
}

}  // namespace

// One byte: that byte, "EAD", 256 digits and CR LF; the source is deleted.
TEST_F(Ead, OneByteFileGivesTheLineAfterIt) {
  write_file("f.txt", "x");
  ASSERT_EQ(YRFD_gera_assinatura("f.txt", "saida.txt"), 0);
  const std::string saida = read_file("saida.txt");
  EXPECT_EQ(saida.size(), 262u);
  const auto a = separa(saida, "EAD");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.dados, "x");
  EXPECT_FALSE(fs::exists("f.txt"));
}

// With a PEM key the line checks with openssl; flags 0x10 and 0x20 give the line alone and keep the source.
TEST_F(Ead, SignatureModeChecksWithOpenssl) {
  const std::string chave = gera_chave("k.pem");
  const std::string dados = "linha 1\r\nlinha 2\r\n";
  write_file("f.txt", dados);
  ASSERT_EQ(YRFD_000("f.txt", "saida.txt", YRFD_FLAG_CHAVE | YRFD_FLAG_ASSINATURA, chave.c_str()), 0);
  const auto a = separa(read_file("saida.txt"), "EAD");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.dados, dados);
  EXPECT_TRUE(signteste::openssl_confirma("md5", "k.pem.pub", a));

  write_file("f.txt", dados);
  const int so_linha = YRFD_FLAG_CHAVE | YRFD_FLAG_ASSINATURA | YRFD_FLAG_SO_LINHA | YRFD_FLAG_MANTEM;
  ASSERT_EQ(YRFD_000("f.txt", "linha.txt", so_linha, chave.c_str()), 0);
  const auto b = separa(read_file("linha.txt"), "EAD");
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.dados, "");
  EXPECT_EQ(b.hexa, a.hexa);  // the same bytes were digested
  EXPECT_TRUE(fs::exists("f.txt"));
}

// Raw mode: the block encrypted with either half of the key, recovered by openssl with the other.
TEST_F(Ead, RawModeChecksWithOpenssl) {
  const std::string chave = gera_chave("k.pem");
  const std::string dados = "cupom fiscal\r\n";
  const std::string esperado = bloco_bruto(dados);

  write_file("f.txt", dados);
  ASSERT_EQ(YRFD_000("f.txt", "privada.txt", YRFD_FLAG_CHAVE, chave.c_str()), 0);
  auto a = separa(read_file("privada.txt"), "EAD");
  ASSERT_TRUE(a.ok);
  write_file("cifrado.bin", a.assinatura);
  ASSERT_EQ(roda("openssl pkeyutl -verifyrecover -pubin -inkey k.pem.pub -pkeyopt rsa_padding_mode:none"
                 " -in cifrado.bin -out claro.bin"),
            0);
  EXPECT_EQ(read_file("claro.bin"), esperado);

  write_file("f.txt", dados);
  ASSERT_EQ(YRFD_000("f.txt", "publica.txt", YRFD_FLAG_CHAVE | YRFD_FLAG_PUBLICA | YRFD_FLAG_INVERTE, chave.c_str()),
            0);
  a = separa(read_file("publica.txt"), "EAD");
  ASSERT_TRUE(a.ok);
  write_file("cifrado.bin", signteste::hexa_para_bytes(signteste::pares_invertidos(a.hexa)));
  ASSERT_EQ(roda("openssl pkeyutl -decrypt -inkey k.pem -pkeyopt rsa_padding_mode:none -in cifrado.bin -out claro.bin"),
            0);
  EXPECT_EQ(read_file("claro.bin"), esperado);
}

// Raw mode needs a 1024-bit key: a 2048-bit one is 3 and the source stays.
TEST_F(Ead, RawModeWithALargerKeyFails) {
  const std::string chave = gera_chave("g.pem", 2048);
  write_file("f.txt", "x");
  EXPECT_EQ(YRFD_000("f.txt", "saida.txt", YRFD_FLAG_CHAVE, chave.c_str()), 3);
  EXPECT_TRUE(fs::exists("f.txt"));
}

// The first line names the output; what follows its LF is copied and signed; flag 0x04 reverses byte pairs.
TEST_F(Ead, FirstLineNamesTheOutput) {
  const std::string chave = gera_chave("k.pem");
  fs::create_directory("out");
  write_file("a.txt", "NOTA.TXT\r\nitem 1\r\n");
  ASSERT_EQ(YRFD_001("a.txt", "out", YRFD_FLAG_CHAVE | YRFD_FLAG_ASSINATURA, chave.c_str()), 0);
  const auto a = separa(read_file("out/NOTA.TXT"), "EAD");
  write_file("b.txt", "NOTA.TXT\nitem 1\r\n");
  ASSERT_EQ(YRFD_001("b.txt", "out", YRFD_FLAG_CHAVE | YRFD_FLAG_ASSINATURA | YRFD_FLAG_INVERTE, chave.c_str()), 0);
  const auto b = separa(read_file("out/NOTA.TXT"), "EAD");
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.dados, "item 1\r\n");
  EXPECT_EQ(b.dados, "item 1\r\n");
  EXPECT_EQ(b.hexa, signteste::pares_invertidos(a.hexa));
  EXPECT_TRUE(signteste::openssl_confirma("md5", "k.pem.pub", a));
}

// Failures: names outside the directory, missing source, no directory, bad key, the batch.
TEST_F(Ead, Failures) {
  fs::create_directory("out");
  for (const char* nome : {"../fora.txt", "a/b.txt", ".."}) {
    SCOPED_TRACE(nome);
    write_file("a.txt", std::string(nome) + "\nx");
    EXPECT_EQ(YRFD_processa_arquivo("a.txt", "out"), 2);
    EXPECT_TRUE(fs::exists("a.txt"));
  }
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_EQ(YRFD_gera_assinatura("falta.txt", "s.txt"), 1);
  EXPECT_EQ(YRFD_gera_assinatura("a.txt", "nada/s.txt"), 2);
  EXPECT_EQ(YRFD_000("a.txt", "s.txt", YRFD_FLAG_CHAVE | YRFD_FLAG_ASSINATURA, "ruim"), 11);
  EXPECT_EQ(YRFD_gera_assinatura("a.txt", "a.txt"), 2);  // over itself: nothing lost
  EXPECT_EQ(read_file("a.txt"), "..\nx");

  fs::create_directory("ent");
  EXPECT_EQ(YRFD_processa_path("ent", "out", nullptr), 0);
  write_file("ent/RFD1", "R1.TXT\nx");
  write_file("ent/XRFD", "X.TXT\nx");
  EXPECT_EQ(YRFD_processa_path("ent", "out", nullptr), 0);
  EXPECT_TRUE(fs::exists("out/R1.TXT"));
  EXPECT_FALSE(fs::exists("out/X.TXT"));
  EXPECT_EQ(YRFD_processa_path("falta", "out", nullptr), 1);
}

// The channel installs once with the version first and takes the signer's lines and the file-server helpers.
TEST_F(Ead, LogChannel) {
  EXPECT_EQ(YRFD_log_instalou(), 1);
  EXPECT_EQ(YRFD_log_instalou(), 0);
  write_file("f.txt", "x");
  ASSERT_EQ(YRFD_gera_assinatura("f.txt", "saida.txt"), 0);
  YRFD_log_string("rot", "2", std::string(130, 'a').c_str(), 120);
  const std::string log = yvtest::read_folder("base/LOGYRFD");
  EXPECT_NE(log.find("YRFD 1.5.0"), std::string::npos);
  EXPECT_NE(log.find("[saida.txt]+EAD."), std::string::npos);
  EXPECT_NE(log.find("[f.txt]apagado."), std::string::npos);
  EXPECT_NE(log.find("rot2[" + std::string(120, 'a') + "...]"), std::string::npos);
}
