// Test helpers of the FTP client: a client that frees itself, and the settings that point it at the test's folder of an FTP or SFTP peer.
#ifndef YV_FTPCLI_TESTE_HPP
#define YV_FTPCLI_TESTE_HPP

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ftpcli.h"
#include "peer.hpp"
#include "yvtest.hpp"

namespace ftpcli_teste {

// Settings "YFTP<a>00.CFG" of the tests, over the peer's credentials in
// YFTP0000.CFG: 1 the test's folder; 2 the same, uploads renamed; 3 another
// server; 4 the test's folder with a wrong password.
constexpr int kPasta = 1;
constexpr int kRenomeia = 2;
constexpr int kOutroServidor = 3;
constexpr int kSenhaErrada = 4;

// The client's time-out, also its connection time-out, on loopback.
constexpr int kTimeout = 5;

struct Cliente {
  YURLFTPCLI* c = nullptr;
  explicit Cliente(int a = kPasta, int opcoes_log = 0) {
    EXPECT_EQ(YURLFTPCLI_cria(&c, kTimeout, opcoes_log, "YFTP", ".CFG", a, 0, 0), YURL_OK);
  }
  ~Cliente() { YURLFTPCLI_destroi(c); }
  Cliente(const Cliente&) = delete;
  Cliente& operator=(const Cliente&) = delete;
  operator YURLFTPCLI*() const { return c; }
};

// 2021-03-04 05:06:07 UTC, more than half a year ago: both servers list it
// with its year.
constexpr std::time_t kHoraFixa = 1614834367;

// The time text of kHoraFixa as each server lists it.
inline std::string hora_fixa(const yvtest::FtpPeer& p) { return p.sftp() ? "Mar  4  2021" : "Mar 04  2021"; }

// The tree "/t" of the list tests: a file at its top, the folders A, B and
// A/sub, a file in A and one in A/sub, all of kHoraFixa. Its folder list is
// "/A\n/B\n/A/sub\n".
inline void arvore_de_listas(const yvtest::FtpPeer& p) {
  p.arquivo("/t/raiz.txt", "1234", kHoraFixa);
  p.arquivo("/t/A/y.txt", "12345", kHoraFixa);
  p.arquivo("/t/A/sub/x.bin", "123", kHoraFixa);
  p.pasta("/t/B");
}

// A known-hosts line for the SFTP peer with the key of the given public key
// file (by default the peer's own).
inline std::string chave_conhecida(const yvtest::FtpPeer& p, const std::string& pub = "") {
  return "[127.0.0.1]:" + std::to_string(p.port()) + " " + yvtest::read_file(pub.empty() ? p.dir() + "/host.pub" : pub);
}

// The peer's credentials in YFTP0000.CFG; for SFTP with "ftp_known_hosts"
// naming a file that holds the peer's key.
inline void credenciais(const yvtest::FtpPeer& p) {
  p.credenciais();
  if (!p.sftp()) return;
  yvtest::write_file("conhecidos", chave_conhecida(p));
  yvtest::write_file("YFTP0000.CFG", yvtest::read_file("YFTP0000.CFG") + "\nftp_known_hosts=conhecidos\n");
}

class ComPeer : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok()) << "the " << GetParam() << " peer runs under CTest only";
    credenciais(peer);
    const std::string pasta = "ftp_endereco=" + peer.servidor() + "\nftp_path=" + peer.caminho() + "\n";
    yvtest::write_file("YFTP0100.CFG", pasta);
    yvtest::write_file("YFTP0200.CFG", pasta + "ftp_modo_envia=1\n");
    yvtest::write_file("YFTP0300.CFG", "ftp_endereco=ftp://servidor.invalid\nftp_path=x\n");
    yvtest::write_file("YFTP0400.CFG", pasta + "ftp_senha=errada\n");
  }
  yvtest::FtpPeer peer{GetParam()};
};

}  // namespace ftpcli_teste

#endif
