// The stream-fault rig (testing/fluxo) over every file the URL and FTP clients write from a peer: downloads, masked copies, the remote lists and the synchronisation's copies, each write, sync and creation failing and the call killed at each write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ftpcli.h"
#include "ftpcli_teste.hpp"
#include "fluxo.hpp"
#include "httpcli.h"
#include "httpcli_teste.hpp"
#include "peer.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using ftpcli_teste::Cliente;
using ftpcli_teste::kTimeout;
using yvtest::read_file;
using yvtest::write_file;

// What the caller had in each file before the call: kept byte for byte by
// every call that fails.
const std::string kVelho = "what the caller had before|";

// Three sectors, which each server sends, and the client takes, in one piece:
// one write of the local file.
// A local file that fails: a write during the transfer stops it (libcurl's
// write error, "any other" failure); the file's sync or rename afterwards
// is the local file's own code.
const std::vector<int> kFalhasFtp = {YURL_ERRO_OUTRO, YURL_ERRO_FTP_ABRE_LOCAL};
const std::vector<int> kFalhasHttp = {YURL_ERRO_OUTRO, YURL_ERRO_ARQUIVO};

std::string remoto() {
  std::string s(1500, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

class FtpFluxo : public ftpcli_teste::ComPeer {
 protected:
  void SetUp() override {
    ComPeer::SetUp();
    fs::create_directory("d");
  }
};

// The downloads into a file and the masked copies on a client and one-shot:
// a failure leaves the caller's file as it was.
TEST_P(FtpFluxo, DownloadsReplaceTheFileWholeOrLeaveIt) {
  peer.arquivo("/a.txt", remoto());
  peer.arquivo("/m/A.TXT", remoto());
  write_file("d/a.txt", kVelho);
  write_file("d/A.TXT", kVelho);
  fluxo::roda_tabela({
      {fluxo::substitui("YURLFTPCLI_ftp_get", "d/a.txt",
                [] {
                  Cliente c;
                  return YURLFTPCLI_ftp_get(c, "d/a.txt", "a.txt", nullptr, nullptr);
                },
                YURL_OK, kFalhasFtp),
       fluxo::substituicao(1)},
      {fluxo::substitui("YURLFTPCLI_get", "d/a.txt",
                [] {
                  return YURLFTPCLI_get(kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kPasta, 0, 0, "d/a.txt", "a.txt",
                                        nullptr, nullptr);
                },
                YURL_OK, kFalhasFtp),
       fluxo::substituicao(1)},
      {fluxo::substitui("YURLFTPCLI_ftp_copia_mascarado", "d/A.TXT",
                [] {
                  Cliente c;
                  return YURLFTPCLI_ftp_copia_mascarado(c, "m", "d", "*.TXT");
                },
                1, {0}),
       fluxo::substituicao(1)},
      {fluxo::substitui("YURLFTPCLI_copia_mascarado", "d/A.TXT",
                [] {
                  return YURLFTPCLI_copia_mascarado(kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kPasta, 0, 0, "m", "d",
                                                    "*.TXT");
                },
                1, {0}),
       fluxo::substituicao(1)},
  });
}

// The folder list is written once whole, a line a write; the file list a
// line a write as the server lists it. Either replaces the caller's list
// only whole: a list cut short would make the synchronisation remove the
// local files it leaves out.
TEST_P(FtpFluxo, RemoteListsReplaceTheFileWholeOrLeaveIt) {
  ftpcli_teste::arvore_de_listas(peer);
  write_file("d/dirs.txt", kVelho);
  write_file("d/arqs.txt", kVelho);
  write_file("pastas.txt", "/A\n/B\n/A/sub\n");
  const std::string url = peer.url("/t");
  fluxo::roda_tabela({
      {fluxo::substitui("YURLFTPCLI_ftp_listar_diretorios_remoto", "d/dirs.txt",
                [url] {
                  Cliente c;
                  return YURLFTPCLI_ftp_listar_diretorios_remoto(c, 0, url.c_str(), "d/dirs.txt");
                },
                YURL_OK, {1}),
       fluxo::substituicao(3)},
      {fluxo::substitui("YURLFTPCLI_ftp_listar_arquivos_remoto", "d/arqs.txt",
                [url] {
                  Cliente c;
                  return YURLFTPCLI_ftp_listar_arquivos_remoto(c, 0, url.c_str(), "pastas.txt", "d/arqs.txt");
                },
                YURL_OK, {1}),
       fluxo::substituicao(3)},
  });
  EXPECT_EQ(read_file("d/dirs.txt"), kVelho) << "the rig puts the folder back";
}

// A changed remote file fetched over an older local copy, beside one that is
// current. The run answers nothing: its answer here is whether the state
// record vouches for the new copy (0) or not (1), so that the rig holds it
// to what it vouches for. Every file of the run's own folders (the work
// lists in the working directory, the state records) fails in each way
// too; a run cut anywhere never removes the current copy, and the next run
// leaves the tree current.
TEST_P(FtpFluxo, SynchronisedCopiesAreOldOrNewAndTheStateVouchesOnlyForNew) {
  using ftpcli_teste::kHoraFixa;
  const std::string hora = ftpcli_teste::hora_fixa(peer);
  peer.arquivo("/r/a.txt", remoto(), kHoraFixa);
  peer.arquivo("/r/b.txt", "current", kHoraFixa);
  fs::create_directories("L/YSYNC");
  write_file("L/a.txt", kVelho);
  // The remote file changed since the old copy was fetched.
  write_file("L/YSYNC/a.txt", std::to_string(kVelho.size()) + "-$$Jan  1  2020");
  write_file("L/b.txt", "current");
  write_file("L/YSYNC/b.txt", "7-$$" + hora);
  const std::string url = peer.url("/r");
  const std::string novo_estado = "1500-$$" + hora;
  const auto sincroniza = [url] {
    YURLFTPCLI_sincronismo(kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kPasta, 0, 0, 0, url.c_str(), "L");
  };
  fluxo::Escritor e = fluxo::substitui("YURLFTPCLI_sincronismo", "L/a.txt", [=] {
    sincroniza();
    return fs::exists("L/YSYNC/a.txt") && read_file("L/YSYNC/a.txt") == novo_estado ? 0 : 1;
  });
  e.pastas = {"L/YSYNC", "."};
  e.retoma = [=](const fluxo::Caso&) {
    EXPECT_EQ(read_file("L/b.txt"), "current");
    sincroniza();
    EXPECT_EQ(read_file("L/a.txt"), remoto()) << "the next run left the copy out of date";
    EXPECT_EQ(read_file("L/YSYNC/a.txt"), novo_estado);
  };
  const fluxo::Contagem c = fluxo::roda(e);
  EXPECT_EQ(c, (fluxo::Contagem{20, 1, 48}));
}

INSTANTIATE_TEST_SUITE_P(Servidores, FtpFluxo, ::testing::Values("ftp", "sftp"));

class HttpFluxo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.ok()) << "the HTTP peer runs under CTest only";
    fs::create_directory("d");
    write_file("d/h.bin", kVelho);
    // Three chunks in one write of the peer's: three writes of the file,
    // however the body crosses the connection.
    peer.script(R"({"body":")" + remoto() + R"(","chunks":[500,1000]})");
  }
  yvtest::HttpPeer peer;
};

// The body of a download replaces the file only whole: a failed write, a
// full disk or a failed sync leaves the caller's file as it was.
TEST_F(HttpFluxo, DownloadsReplaceTheFileWholeOrLeaveIt) {
  const std::string url = peer.url("/h");
  fluxo::roda_tabela({
      {fluxo::substitui("YURL_exec_arquivo", "d/h.bin",
                [url] {
                  httpcli_teste::Handle h;
                  YURL_guarda_url(h, url.c_str());
                  return YURL_exec_arquivo(h, "d/h.bin");
                },
                YURL_OK, kFalhasHttp),
       fluxo::substituicao(3)},
      {fluxo::substitui("YURL_http_baixa_arquivo", "d/h.bin",
                [url] { return YURL_http_baixa_arquivo("d/h.bin", url.c_str(), YURL_CRIA_SEM_GLOBAIS); }, YURL_OK,
                kFalhasHttp),
       fluxo::substituicao(3)},
  });
}

}  // namespace
