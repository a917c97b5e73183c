// Folder synchronisation against vsftpd and sshd's sftp server, each case on both: first and later runs, changes fetched again, removals, empty folders, failed fetches, hostile names.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ftpcli.h"
#include "ftpcli_teste.hpp"
#include "peer.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using ftpcli_teste::kHoraFixa;
using ftpcli_teste::kTimeout;
using yvtest::read_file;
using yvtest::write_file;

class FtpSinc : public ftpcli_teste::ComPeer {
 protected:
  void SetUp() override {
    ComPeer::SetUp();
    fs::create_directory("L");
  }
  void sincroniza(const std::string& pasta = "/r") {
    YURLFTPCLI_sincronismo(kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kPasta, 0, 0, 0, peer.url(pasta).c_str(), "L");
    for (const char* f : {".dir_remoto", ".arq_remoto", ".arq_local"}) EXPECT_FALSE(fs::exists(f)) << f;
  }
  // The remote tree of most cases: two files and an empty folder.
  void arvore() {
    peer.arquivo("/r/a.txt", "aaa", kHoraFixa);
    peer.arquivo("/r/d/b.txt", "bb", kHoraFixa);
    peer.pasta("/r/d/e");
  }
  std::string estado(const std::string& tamanho) const {
    return tamanho + "-$$" + ftpcli_teste::hora_fixa(peer);
  }
};

// The first run fetches everything with a state file per file and makes the
// folders; the second fetches nothing (a local change of the same size stays).
TEST_P(FtpSinc, PrimeiraESegundaRodada) {
  arvore();
  sincroniza();
  EXPECT_EQ(read_file("L/a.txt"), "aaa");
  EXPECT_EQ(read_file("L/d/b.txt"), "bb");
  EXPECT_TRUE(fs::is_directory("L/d/e"));
  EXPECT_TRUE(fs::is_directory("L/YSYNC/d/e"));
  EXPECT_EQ(read_file("L/YSYNC/a.txt"), estado("3"));
  EXPECT_EQ(read_file("L/YSYNC/d/b.txt"), estado("2"));

  write_file("L/a.txt", "xxx");
  sincroniza();
  EXPECT_EQ(read_file("L/a.txt"), "xxx");
}

// A changed size or time is fetched again, and so is a file whose state
// record is gone, even when the local file has the remote size.
TEST_P(FtpSinc, MudancasBuscadasDeNovo) {
  arvore();
  peer.arquivo("/r/c.txt", "ccc", kHoraFixa);
  sincroniza();
  write_file("L/a.txt", "xxx");
  write_file("L/c.txt", "yyy");
  peer.arquivo("/r/d/b.txt", "bbbb", kHoraFixa);
  peer.arquivo("/r/c.txt", "ccc", kHoraFixa + 86400);
  sincroniza();
  EXPECT_EQ(read_file("L/a.txt"), "xxx");
  EXPECT_EQ(read_file("L/d/b.txt"), "bbbb");
  EXPECT_EQ(read_file("L/YSYNC/d/b.txt"), estado("4"));
  EXPECT_EQ(read_file("L/c.txt"), "ccc");
  EXPECT_NE(read_file("L/YSYNC/c.txt"), estado("3"));

  fs::remove("L/YSYNC/a.txt");
  sincroniza();
  EXPECT_EQ(read_file("L/a.txt"), "aaa");
  EXPECT_EQ(read_file("L/YSYNC/a.txt"), estado("3"));
}

// A local file the server no longer has goes with its state file; a name
// that only ends like a remote one goes too; the state folder stays.
TEST_P(FtpSinc, ApagaOQueOServidorNaoTemMais) {
  arvore();
  peer.arquivo("/r/baa.txt", "b", kHoraFixa);
  sincroniza();
  fs::remove(peer.local("/r/a.txt"));
  write_file("L/d/extra.txt", "e");
  write_file("L/aa.txt", "e");
  write_file("L/YSYNC/meu.txt", "m");
  sincroniza();
  EXPECT_FALSE(fs::exists("L/a.txt"));
  EXPECT_FALSE(fs::exists("L/YSYNC/a.txt"));
  EXPECT_FALSE(fs::exists("L/d/extra.txt"));
  EXPECT_FALSE(fs::exists("L/aa.txt"));
  EXPECT_TRUE(fs::exists("L/YSYNC/meu.txt"));
  EXPECT_EQ(read_file("L/d/b.txt"), "bb");
  EXPECT_EQ(read_file("L/baa.txt"), "b");
}

// An empty remote folder fails the folder listing: nothing is fetched or
// deleted.
TEST_P(FtpSinc, PastaRemotaVaziaNaoMexeEmNada) {
  peer.pasta("/vazia");
  write_file("L/a.txt", "a");
  sincroniza("/vazia");
  EXPECT_EQ(read_file("L/a.txt"), "a");
  EXPECT_FALSE(fs::exists("L/YSYNC"));
}

// A fetch that fails keeps the old copy and its old state, so the next run
// tries again.
TEST_P(FtpSinc, BuscaQueFalhaGuardaACopia) {
  arvore();
  sincroniza();
  peer.arquivo("/r/a.txt", "AAAA", kHoraFixa + 86400);
  ASSERT_EQ(::chmod(peer.local("/r/a.txt").c_str(), 0), 0);
  sincroniza();
  EXPECT_EQ(read_file("L/a.txt"), "aaa");
  EXPECT_EQ(read_file("L/YSYNC/a.txt"), estado("3"));
  ASSERT_EQ(::chmod(peer.local("/r/a.txt").c_str(), 0644), 0);
  sincroniza();
  EXPECT_EQ(read_file("L/a.txt"), "AAAA");
}

INSTANTIATE_TEST_SUITE_P(Servidores, FtpSinc, ::testing::Values("ftp", "sftp"));

// Paths of the server's listings with ".." are passed by: nothing is made
// or fetched outside the local folder.
TEST(FtpSincHostil, NadaForaDaPasta) {
  yvtest::Peer peer("ftp_hostil");
  ASSERT_TRUE(peer.ok());
  fs::create_directories("x/L");
  const std::string url = "ftp://" + peer.endereco() + "/inicio";
  YURLFTPCLI_sincronismo(kTimeout, 0, nullptr, nullptr, 0, 0, 0, 0, url.c_str(), "x/L");
  EXPECT_EQ(read_file("x/L/ok.txt"), "conteudo:ok.txt");
  EXPECT_EQ(read_file("x/L/sub/dentro.txt"), "conteudo:dentro.txt");
  EXPECT_FALSE(fs::exists("x/fora.txt"));
  EXPECT_FALSE(fs::exists("x/L/fora.txt"));
  EXPECT_FALSE(fs::exists("fuga"));
  EXPECT_FALSE(fs::exists("x/fuga"));
}

}  // namespace
