// Tests of the file signatures, digests, buffer signatures, raw RSA, the DES text cipher and the log channel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "sign_teste.hpp"
#include "yad.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;
using signteste::gera_chave;
using signteste::separa;
using yvtest::read_file;
using yvtest::write_file;

namespace {

class Sign : public testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    YAD_000();
  }
};

}  // namespace

// An empty file: the digest of no bytes, the line alone, the source gone.
TEST_F(Sign, EmptyFileGivesTheLineAlone) {
  write_file("vazio.txt", "");
  ASSERT_EQ(YAD_003("vazio.txt", "saida.txt"), 0);
  const auto a = separa(read_file("saida.txt"));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.dados, "");
  EXPECT_EQ(read_file("saida.txt").size(), 258u);
  EXPECT_FALSE(fs::exists("vazio.txt"));
}

// A copy signed with a given key, PKCS#8 or traditional, checks with openssl over the copied bytes.
TEST_F(Sign, PemSignedCopyChecksWithOpenssl) {
  struct Case { int tipo; const char* digesto; bool tradicional; };
  for (const Case c : {Case{YAD_MD5, "md5", false}, Case{YAD_SHA1, "sha1", true}}) {
    SCOPED_TRACE(c.digesto);
    const std::string chave = gera_chave("k.pem", 1024, c.tradicional);
    const std::string dados = std::string("linha 1\r\nlinha 2\n\0\xff fim", 22);
    write_file("fonte.txt", dados);
    ASSERT_EQ(YAD_005("fonte.txt", "saida.txt", YAD_FLAG_CHAVE, chave.c_str(), c.tipo), 0);
    const auto a = separa(read_file("saida.txt"));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.dados, dados);
    EXPECT_TRUE(signteste::openssl_confirma(c.digesto, "k.pem.pub", a));
  }
}

// Generated keys also sign with SHA-1; a PEM key asked for but unreadable is 12 and the source stays.
TEST_F(Sign, GeneratedKeysAndBadKeys) {
  write_file("fonte.txt", "abc");
  EXPECT_EQ(YAD_010("fonte.txt", "saida.txt"), 0);
  EXPECT_TRUE(separa(read_file("saida.txt")).ok);
  write_file("fonte.txt", "abc");
  EXPECT_EQ(YAD_005("fonte.txt", "saida.txt", YAD_FLAG_CHAVE, "nao e chave", YAD_MD5), 12);
  EXPECT_EQ(YAD_005("fonte.txt", "saida.txt", YAD_FLAG_CHAVE, nullptr, YAD_MD5), 12);
  EXPECT_EQ(YAD_005("fonte.txt", "saida.txt", 0, nullptr, 3), 1);
  EXPECT_EQ(YAD_005("falta.txt", "saida.txt", 0, nullptr, YAD_MD5), 3);
  EXPECT_EQ(YAD_005("fonte.txt", "nada/saida.txt", 0, nullptr, YAD_MD5), 3);
  EXPECT_EQ(YAD_005("fonte.txt", "./fonte.txt", 0, nullptr, YAD_MD5), 3);  // over itself: nothing lost
  EXPECT_EQ(read_file("fonte.txt"), "abc");
}

// CR LF and LF first lines name the same output; the copy starts after the LF; flag 2 reverses byte pairs.
TEST_F(Sign, FirstLineNamesTheOutputAndFlagReverses) {
  const std::string chave = gera_chave("k.pem");
  fs::create_directory("out");
  write_file("a.txt", "NOTA.TXT\r\nconteudo\n");
  ASSERT_EQ(YAD_006("a.txt", "out", YAD_FLAG_CHAVE, chave.c_str(), YAD_MD5), 0);
  const auto crlf = separa(read_file("out/NOTA.TXT"));
  write_file("b.txt", "NOTA.TXT\nconteudo\n");
  ASSERT_EQ(YAD_006("b.txt", "out", YAD_FLAG_CHAVE | YAD_FLAG_INVERTE, chave.c_str(), YAD_MD5), 0);
  const auto lf = separa(read_file("out/NOTA.TXT"));
  ASSERT_TRUE(crlf.ok && lf.ok);
  EXPECT_EQ(crlf.dados, "conteudo\n");
  EXPECT_EQ(lf.dados, "conteudo\n");
  EXPECT_EQ(lf.hexa, signteste::pares_invertidos(crlf.hexa));
  EXPECT_TRUE(signteste::openssl_confirma("md5", "k.pem.pub", crlf));
  EXPECT_FALSE(fs::exists("a.txt"));
}

// A first line that would leave the output directory writes nothing and keeps the source.
TEST_F(Sign, FirstLineOutsideTheDirectoryIsRefused) {
  fs::create_directory("out");
  for (const char* nome : {"../fora.txt", "sub/x.txt", "/tmp/x.txt", "..", ""}) {
    SCOPED_TRACE(nome);
    write_file("a.txt", std::string(nome) + "\r\nconteudo");
    EXPECT_EQ(YAD_002("a.txt", "out"), 3);
    EXPECT_TRUE(fs::exists("a.txt"));
  }
  EXPECT_EQ(YAD_002("a.txt", nullptr), 3);
  EXPECT_TRUE(fs::is_empty("out"));
  EXPECT_FALSE(fs::exists("fora.txt"));
}

// The batch takes "RFD" names by default, another prefix when given; an empty directory is 0, a missing one 1.
TEST_F(Sign, DirectoryBatch) {
  fs::create_directories("ent");
  fs::create_directories("out");
  EXPECT_EQ(YAD_001("ent", "out", nullptr), 0);
  write_file("ent/RFD1.txt", "RFD1.OUT\nx");
  write_file("ent/RFD2.txt", "RFD2.OUT\ny");
  write_file("ent/OUTRO.txt", "OUTRO.OUT\nz");
  EXPECT_EQ(YAD_001("ent", "out", nullptr), 0);
  EXPECT_TRUE(fs::exists("out/RFD1.OUT") && fs::exists("out/RFD2.OUT"));
  EXPECT_FALSE(fs::exists("out/OUTRO.OUT"));
  EXPECT_TRUE(fs::exists("ent/OUTRO.txt"));
  EXPECT_EQ(YAD_001("ent", "out", "OUT"), 0);
  EXPECT_TRUE(fs::exists("out/OUTRO.OUT"));
  EXPECT_EQ(YAD_001("falta", "out", nullptr), 1);
  EXPECT_NE(yvtest::read_folder("base/LOGYAD").find("[ent]0 proc."), std::string::npos);
}

// The standard digests of "abc"; bad arguments are 1.
TEST_F(Sign, BufferDigests) {
  unsigned char d[20];
  ASSERT_EQ(YAD_004(d, 16, "abc", 3), 0);
  EXPECT_EQ(signteste::hexa_para_bytes("900150983CD24FB0D6963F7D28E17F72"), std::string(reinterpret_cast<char*>(d), 16));
  ASSERT_EQ(YAD_009(d, 20, "abc", 3), 0);
  EXPECT_EQ(signteste::hexa_para_bytes("A9993E364706816ABA3E25717850C26C9CD0D89D"),
            std::string(reinterpret_cast<char*>(d), 20));
  EXPECT_EQ(YAD_004(d, 15, "abc", 3), 1);
  EXPECT_EQ(YAD_009(d, 19, "abc", 3), 1);
  EXPECT_EQ(YAD_004(nullptr, 16, "abc", 3), 1);
  EXPECT_EQ(YAD_004(d, 16, nullptr, 3), 1);
  EXPECT_EQ(YAD_004(d, 16, "abc", 0), 1);
}

// The digest file holds the MD5 of the whole file and CR LF.
TEST_F(Sign, DigestFile) {
  write_file("f.txt", "abc");
  ASSERT_EQ(YAD_008("f.txt", "f.md5"), 0);
  EXPECT_EQ(read_file("f.md5"), "900150983CD24FB0D6963F7D28E17F72\r\n");
  EXPECT_EQ(YAD_008("falta.txt", "f.md5"), 3);
  EXPECT_EQ(YAD_008("f.txt", "nada/f.md5"), 3);
}

// Buffer signatures: the output sizes, hexadecimal of either case, raw bytes, lengths that are not the key's.
TEST_F(Sign, BufferSignAndCheck) {
  const std::string chave = gera_chave("k.pem");
  const std::string publica = read_file("k.pem.pub");
  char saida[600];
  int n = -1;
  EXPECT_EQ(YAD_007(saida, 256, &n, "abc", 3, YAD_FLAG_CHAVE | YAD_FLAG_HEXA, chave.c_str(), YAD_MD5), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(YAD_007(saida, 128, &n, "abc", 3, YAD_FLAG_CHAVE, chave.c_str(), YAD_MD5), 1);
  ASSERT_EQ(YAD_007(saida, 257, &n, "abc", 3, YAD_FLAG_CHAVE | YAD_FLAG_HEXA, chave.c_str(), YAD_SHA1), 0);
  ASSERT_EQ(n, 256);
  std::string hexa(saida);
  EXPECT_EQ(hexa.size(), 256u);
  EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), hexa.c_str(), 256, YAD_FLAG_HEXA, YAD_SHA1), 0);
  std::string minusculas = hexa;
  for (auto& c : minusculas) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), minusculas.c_str(), 256, YAD_FLAG_HEXA, YAD_SHA1), 0);
  EXPECT_EQ(YAD_012("abd", 3, publica.c_str(), hexa.c_str(), 256, YAD_FLAG_HEXA, YAD_SHA1), 14);
  EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), hexa.c_str(), 255, YAD_FLAG_HEXA, YAD_SHA1), 15);
  // A character that is no hexadecimal digit is no signature text, not the
  // digit 0 it was read as (the signature then checked where it holds a 0).
  const std::size_t zero = hexa.find('0');
  ASSERT_NE(zero, std::string::npos);
  for (char c : {'G', 'g', ' ', 'x', '\0'}) {
    std::string estranha = hexa;
    estranha[zero] = c;
    EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), estranha.data(), 256, YAD_FLAG_HEXA, YAD_SHA1), 1) << c;
  }
  EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), (hexa + "00").c_str(), 258, YAD_FLAG_HEXA, YAD_SHA1), 15);
  EXPECT_EQ(YAD_012("abc", 3, "nao e chave", hexa.c_str(), 256, YAD_FLAG_HEXA, YAD_SHA1), 12);
  EXPECT_EQ(YAD_012("abc", 0, publica.c_str(), hexa.c_str(), 256, YAD_FLAG_HEXA, YAD_SHA1), 1);

  ASSERT_EQ(YAD_007(saida, 129, &n, "abc", 3, YAD_FLAG_CHAVE, chave.c_str(), YAD_MD5), 0);
  ASSERT_EQ(n, 128);
  EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), saida, 128, 0, YAD_MD5), 0);
  EXPECT_EQ(YAD_012("abc", 3, publica.c_str(), saida, 127, 0, YAD_MD5), 15);
  signteste::Assinado a;
  a.dados = "abc";
  a.assinatura.assign(saida, 128);
  EXPECT_TRUE(signteste::openssl_confirma("md5", "k.pem.pub", a));

  // A 2048-bit key's signature does not fit the 1024-bit sizes.
  const std::string grande = gera_chave("g.pem", 2048);
  EXPECT_EQ(YAD_007(saida, 257, &n, "abc", 3, YAD_FLAG_CHAVE | YAD_FLAG_HEXA, grande.c_str(), YAD_MD5), 1);
  EXPECT_EQ(YAD_007(saida, 513, &n, "abc", 3, YAD_FLAG_CHAVE | YAD_FLAG_HEXA, grande.c_str(), YAD_MD5), 0);
  EXPECT_EQ(n, 512);
}

// Raw RSA round trip, and the high-level SHA-1 signature checked by openssl.
TEST_F(Sign, RawRsaAndSha1Signature) {
  const std::string chave = gera_chave("k.pem");
  const std::string publica = read_file("k.pem.pub");
  unsigned char cifrado[128], claro[128];
  ASSERT_EQ(YAD_015("segredo", 7, chave.c_str(), cifrado), 128);
  ASSERT_EQ(YAD_016(cifrado, 128, publica.c_str(), claro), 7);
  EXPECT_EQ(std::memcmp(claro, "segredo", 7), 0);
  EXPECT_EQ(YAD_015(std::string(118, 'x').data(), 118, chave.c_str(), cifrado), -1);
  EXPECT_EQ(YAD_015("x", 1, "ruim", cifrado), -1);
  EXPECT_EQ(YAD_016(cifrado, 128, "ruim", claro), -1);

  unsigned char assinatura[128];
  ASSERT_EQ(YAD_017("abc", 3, chave.c_str(), assinatura), 128);
  signteste::Assinado a;
  a.dados = "abc";
  a.assinatura.assign(reinterpret_cast<char*>(assinatura), 128);
  EXPECT_TRUE(signteste::openssl_confirma("sha1", "k.pem.pub", a));
  EXPECT_EQ(YAD_017("abc", 3, "ruim", assinatura), -1);
  EXPECT_NE(yvtest::read_folder("base/LOGYAD").find("PEM_read_bio_PrivateKey"), std::string::npos);
}

namespace {
// Odd parity in every byte, not weak.
const unsigned char kChave[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
const unsigned char kOutra[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
}  // namespace

// Cipher-text sizes by text length, and the text back.
TEST_F(Sign, DesTextSizesAndRoundTrip) {
  struct Case { std::size_t n; std::size_t base64; };
  for (const Case c : {Case{0, 12}, Case{3, 12}, Case{4, 24}, Case{75, 108}}) {
    SCOPED_TRACE(c.n);
    const std::string texto(c.n, 'z');
    char cifrado[200];
    ASSERT_EQ(YCRIP64_000(cifrado, sizeof cifrado, 1, texto.c_str(), kChave), 0);
    EXPECT_EQ(std::strlen(cifrado), c.base64);
    char claro[80];
    ASSERT_EQ(YCRIP64_001(claro, sizeof claro, cifrado, 1, kChave), 0);
    EXPECT_EQ(claro, texto);
  }
  char cifrado[200];
  EXPECT_EQ(YCRIP64_000(cifrado, sizeof cifrado, 1, std::string(76, 'z').c_str(), kChave), 26220);
  EXPECT_EQ(YCRIP64_000(cifrado, sizeof cifrado, 2, "a", kChave), 26201);
  EXPECT_EQ(YCRIP64_000(cifrado, 12, 1, "a", kChave), 26222);
  const unsigned char par[8] = {0x12, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  const unsigned char fraca[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
  EXPECT_EQ(YCRIP64_000(cifrado, sizeof cifrado, 1, "a", par), 26221);
  EXPECT_EQ(YCRIP64_000(cifrado, sizeof cifrado, 1, "a", fraca), 26221);
}

// Output of exactly n bytes is too small; another key breaks the frame; bad Base64 is refused.
TEST_F(Sign, DesTextDecryptErrors) {
  char cifrado[200];
  ASSERT_EQ(YCRIP64_000(cifrado, sizeof cifrado, 1, "12345", kChave), 0);
  char claro[80];
  EXPECT_EQ(YCRIP64_001(claro, 5, cifrado, 1, kChave), 26213);
  EXPECT_EQ(YCRIP64_001(claro, 6, cifrado, 1, kChave), 0);
  EXPECT_STREQ(claro, "12345");
  EXPECT_EQ(YCRIP64_001(claro, sizeof claro, cifrado, 1, kOutra), 26212);
  EXPECT_EQ(YCRIP64_001(claro, sizeof claro, cifrado, 0, kChave), 26201);
  EXPECT_EQ(YCRIP64_001(claro, sizeof claro, "QUJD=", 1, kChave), 26210);
  EXPECT_EQ(YCRIP64_001(claro, sizeof claro, std::string(120, 'A').c_str(), 1, kChave), 26210);
  const unsigned char par[8] = {0x12, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  EXPECT_EQ(YCRIP64_001(claro, sizeof claro, cifrado, 1, par), 26211);
}

// The 4-byte transform undoes itself whatever the parity bits; a weak key gives a defined result.
TEST_F(Sign, DesCfbRoundTrip) {
  const unsigned char claro[4] = {'a', 'b', 'c', 'd'};
  const unsigned char par[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  const unsigned char fraca[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
  const unsigned char fraca_par[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (const unsigned char* k : {kChave, par, fraca}) {
    unsigned char c[4], d[4];
    ASSERT_EQ(YAD_013(claro, c, k), 1);
    EXPECT_NE(std::memcmp(c, claro, 4), 0);
    ASSERT_EQ(YAD_014(c, d, k), 1);
    EXPECT_EQ(std::memcmp(d, claro, 4), 0);
  }
  unsigned char a[4], b[4];
  YAD_013(claro, a, fraca);
  YAD_013(claro, b, fraca_par);
  EXPECT_EQ(std::memcmp(a, b, 4), 0);
  // Only the parity bits differ from kChave.
  const unsigned char mesma[8] = {0x12, 0x35, 0x56, 0x78, 0x9A, 0xBD, 0xDE, 0xF0};
  YAD_013(claro, a, kChave);
  YAD_013(claro, b, mesma);
  EXPECT_EQ(std::memcmp(a, b, 4), 0);
}

// The channel installs once with the version first; the file-server helpers escape and cut.
TEST_F(Sign, LogChannel) {
  EXPECT_EQ(YAD_log_instalou(), 1);
  EXPECT_EQ(YAD_log_instalou(), 0);
  YAD_log_string("r1", nullptr, "a\tb\\c", 120);
  YAD_log_buf_print("x\ny", 120, "n=%d ", 7);
  YAD_log_buf_print("", 120, "so=%s", "linha");
  write_file("dump.txt", "CONTEUDO-DO-ARQUIVO");
  YAD_log_arqdump("titulo", "sub", "dump.txt");
  YAD_log_arqdump("titulo", "sub", "falta.txt");
  std::string grande = "GRANDE";
  grande.resize(65534, '.');
  write_file("grande.txt", grande);
  YAD_log_arqdump("titulo", "sub", "grande.txt");
  const std::string log = yvtest::read_folder("base/LOGYAD");
  EXPECT_NE(log.find("YAD 1.6.0"), std::string::npos);
  EXPECT_NE(log.find("r1[a\\tb\\\\c]"), std::string::npos);
  EXPECT_NE(log.find("n=7 [x\\ny]"), std::string::npos);
  EXPECT_NE(log.find("so=linha"), std::string::npos);
  EXPECT_NE(log.find("CONTEUDO"), std::string::npos);
  EXPECT_EQ(log.find("GRANDE"), std::string::npos);
}

// The 4-byte transform is DES-CFB64 as openssl enc makes it, with the key set to odd parity as the vector;
// a weak key gives the same defined bytes.
TEST_F(Sign, DesCfbMatchesOpenssl) {
  const unsigned char par[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  const unsigned char fraca[8] = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
  const unsigned char fraca_par[8] = {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFF};
  write_file("claro.bin", "abcd");
  for (const unsigned char* k : {kChave, par, fraca, fraca_par}) {
    std::string hexa, iv;
    char b[3];
    for (int i = 0; i < 8; ++i) {
      std::snprintf(b, sizeof b, "%02X", k[i]);
      hexa += b;
      const unsigned char impar = (__builtin_popcount(k[i] >> 1) % 2 == 0) ? (k[i] | 1) : (k[i] & 0xFE);
      std::snprintf(b, sizeof b, "%02X", impar);
      iv += b;
    }
    SCOPED_TRACE(hexa);
    ASSERT_EQ(signteste::roda("openssl enc -des-cfb -provider legacy -provider default -K " + hexa + " -iv " + iv +
                              " -in claro.bin -out cifrado.bin"),
              0);
    unsigned char c[4];
    ASSERT_EQ(YAD_013(reinterpret_cast<const unsigned char*>("abcd"), c, k), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c), 4), read_file("cifrado.bin"));
  }
}
