// FTP client operations against vsftpd and sshd's sftp server on loopback, each case on both: names, transfers, renamed uploads, masks, lists, folders, logins and the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dynstr.h"
#include "ftpcli.h"
#include "ftpcli_teste.hpp"
#include "httpcli_teste.hpp"
#include "peer.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using ftpcli_teste::Cliente;
using ftpcli_teste::kTimeout;
using httpcli_teste::Buffer;
using yvtest::read_file;
using yvtest::write_file;

class FtpRede : public ftpcli_teste::ComPeer {};

TEST_P(FtpRede, BaixaParaArquivoEBuffer) {
  peer.arquivo("/a.txt", "conteudo a");
  long n = 0;
  Cliente arquivo;
  EXPECT_EQ(YURLFTPCLI_ftp_get(arquivo, "local.txt", "a.txt", nullptr, &n), YURL_OK);
  EXPECT_EQ(read_file("local.txt"), "conteudo a");
  EXPECT_EQ(n, 10);

  Cliente buffer;
  Buffer b;
  DYNSTR_puts(b, ">");
  EXPECT_EQ(YURLFTPCLI_ftp_get(buffer, nullptr, "a.txt", b, &n), YURL_OK);
  EXPECT_EQ(b.str(), ">conteudo a");
  EXPECT_EQ(n, 11);

  // A failed download leaves the local file as it was, and none where there
  // was none.
  write_file("velho.txt", "antes");
  Cliente falta;
  EXPECT_EQ(YURLFTPCLI_ftp_get(falta, "velho.txt", "falta.txt", nullptr, nullptr), YURL_ERRO_NAO_ENCONTRADO);
  EXPECT_EQ(read_file("velho.txt"), "antes");
  Cliente falta_de_novo;
  EXPECT_EQ(YURLFTPCLI_ftp_get(falta_de_novo, "novo.txt", "falta.txt", nullptr, nullptr), YURL_ERRO_NAO_ENCONTRADO);
  EXPECT_FALSE(fs::exists("novo.txt"));
  Cliente sem_nome;
  EXPECT_EQ(YURLFTPCLI_ftp_get(sem_nome, "x.txt", nullptr, nullptr, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_get(sem_nome, "nao/existe/x.txt", "a.txt", nullptr, nullptr), YURL_ERRO_FTP_ABRE_LOCAL);
}

// A full URL stands alone on a client configured for another server, each
// time; without a local path the file takes the URL's last component.
TEST_P(FtpRede, UrlCompletaEmQualquerCliente) {
  peer.arquivo("/a.txt", "A");
  peer.arquivo("/b.txt", "BB");
  Cliente c(ftpcli_teste::kOutroServidor);
  EXPECT_EQ(YURLFTPCLI_ftp_get(c, "x.txt", peer.url("/a.txt").c_str(), nullptr, nullptr), YURL_OK);
  EXPECT_EQ(YURLFTPCLI_ftp_get(c, nullptr, peer.url("/b.txt").c_str(), nullptr, nullptr), YURL_OK);
  EXPECT_EQ(read_file("x.txt"), "A");
  EXPECT_EQ(read_file("b.txt"), "BB");
  long n = 0;
  EXPECT_EQ(YURLFTPCLI_get(kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kOutroServidor, 0, 0, "y.txt",
                           peer.url("/b.txt").c_str(), nullptr, &n),
            YURL_OK);
  EXPECT_EQ(n, 2);
  write_file("z.txt", "ZZZ");
  EXPECT_EQ(YURLFTPCLI_put(kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kOutroServidor, 0, 0, "z.txt",
                           peer.url("/novo.txt").c_str(), nullptr, &n),
            YURL_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(read_file(peer.local("/novo.txt")), "ZZZ");
}

// "dir1\dir2\file.txt" moves the client's URL into dir1/dir2 and names the
// file alone; "dir1/dir2/file.txt" keeps the URL and names the whole path,
// which is then also the local file.
TEST_P(FtpRede, BarrasInvertidasMudamAPasta) {
  peer.arquivo("/dir1/dir2/file.txt", "f");
  Cliente invertidas;
  EXPECT_EQ(YURLFTPCLI_ftp_get(invertidas, nullptr, "dir1\\dir2\\file.txt", nullptr, nullptr), YURL_OK);
  EXPECT_EQ(read_file("file.txt"), "f");

  fs::create_directories("dir1/dir2");
  Cliente barras;
  EXPECT_EQ(YURLFTPCLI_ftp_get(barras, nullptr, "dir1/dir2/file.txt", nullptr, nullptr), YURL_OK);
  EXPECT_EQ(read_file("dir1/dir2/file.txt"), "f");
  // Under two backslashes the path is a name relative to the URL.
  Cliente uma;
  EXPECT_EQ(YURLFTPCLI_ftp_get(uma, nullptr, "dir1\\dir2/file.txt", nullptr, nullptr), YURL_OK);
}

// With "ftp_modo_envia" the bytes go to "<name>.tmp", renamed at the end
// (also over a file of that name); without it straight to the name. A
// folder in the way of the temporary name shows which name was written.
TEST_P(FtpRede, EnvioComESemRenomeacao) {
  write_file("a.txt", "dados");
  long n = 0;
  Cliente renomeia(ftpcli_teste::kRenomeia);
  EXPECT_EQ(YURLFTPCLI_ftp_put(renomeia, "a.txt", nullptr, nullptr, &n), YURL_OK);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(read_file(peer.local("/a.txt")), "dados");
  EXPECT_FALSE(fs::exists(peer.local("/a.txt.tmp")));
  write_file("a.txt", "outros dados");
  Cliente de_novo(ftpcli_teste::kRenomeia);
  EXPECT_EQ(YURLFTPCLI_ftp_put(de_novo, "a.txt", "a.txt", nullptr, nullptr), YURL_OK);
  EXPECT_EQ(read_file(peer.local("/a.txt")), "outros dados");

  peer.pasta("/b.txt.tmp");
  write_file("b.txt", "direto");
  Cliente bloqueado(ftpcli_teste::kRenomeia);
  EXPECT_NE(YURLFTPCLI_ftp_put(bloqueado, "b.txt", "b.txt", nullptr, nullptr), YURL_OK);
  EXPECT_FALSE(fs::exists(peer.local("/b.txt")));
  Cliente direto;
  EXPECT_EQ(YURLFTPCLI_ftp_put(direto, "b.txt", "b.txt", nullptr, nullptr), YURL_OK);
  EXPECT_EQ(read_file(peer.local("/b.txt")), "direto");
}

// From a buffer the bytes after its read position go, under the remote
// name or, without one, the local path's.
TEST_P(FtpRede, EnvioDeBuffer) {
  Buffer b;
  DYNSTR_puts(b, "##do buffer");
  DYNSTR_getc(b);
  DYNSTR_getc(b);
  Cliente c;
  EXPECT_EQ(YURLFTPCLI_ftp_put(c, "nome-local.txt", "c.txt", b, nullptr), YURL_OK);
  EXPECT_EQ(read_file(peer.local("/c.txt")), "do buffer");
  Buffer d;
  DYNSTR_puts(d, "d");
  Cliente sem_remoto(ftpcli_teste::kRenomeia);
  EXPECT_EQ(YURLFTPCLI_ftp_put(sem_remoto, "d.txt", nullptr, d, nullptr), YURL_OK);
  EXPECT_EQ(read_file(peer.local("/d.txt")), "d");
  Cliente sem_local;
  EXPECT_EQ(YURLFTPCLI_ftp_put(sem_local, nullptr, "e.txt", d, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_put(sem_local, "ausente.txt", "e.txt", nullptr, nullptr), YURL_ERRO_FTP_TAMANHO_LOCAL);
}

TEST_P(FtpRede, ExistenciaDeArquivo) {
  peer.arquivo("/existe.txt", "x");
  Cliente c;
  EXPECT_EQ(YURLFTPCLI_ftp_existe_arquivo(c, "existe.txt"), YURL_OK);
  EXPECT_EQ(YURLFTPCLI_existe_arquivo(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, "falta.txt"), YURL_ERRO_NAO_ENCONTRADO);
  EXPECT_EQ(YURLFTPCLI_existe_arquivo(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, peer.url("/existe.txt").c_str()),
            YURL_OK);
}

// "*.TXT" over two matching files, one other and a folder copies two.
TEST_P(FtpRede, CopiaMascarada) {
  peer.arquivo("/m/A.TXT", "aaa");
  peer.arquivo("/m/B.TXT", "b");
  peer.arquivo("/m/c.dat", "c");
  peer.pasta("/m/D.TXT");
  fs::create_directory("destino");
  Cliente c;
  EXPECT_EQ(YURLFTPCLI_ftp_copia_mascarado(c, "m", "destino", "*.TXT"), 2);
  EXPECT_EQ(read_file("destino/A.TXT"), "aaa");
  EXPECT_EQ(read_file("destino/B.TXT"), "b");
  EXPECT_FALSE(fs::exists("destino/c.dat"));
  EXPECT_FALSE(fs::exists("destino/D.TXT"));
  // A local folder that does not exist stops the copy at its first file.
  EXPECT_EQ(YURLFTPCLI_copia_mascarado(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, "m", "falta", "*.TXT"), 0);
  EXPECT_EQ(YURLFTPCLI_copia_mascarado(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, "m", "destino", "*.XYZ"), 0);
}

// The lists byte for byte: folders breadth first, files with the size in 10
// columns and the time as the server lists it.
TEST_P(FtpRede, ListasDePastasEArquivos) {
  ftpcli_teste::arvore_de_listas(peer);
  Cliente c;
  ASSERT_EQ(YURLFTPCLI_ftp_listar_diretorios_remoto(c, 0, peer.url("/t").c_str(), "dirs.txt"), YURL_OK);
  EXPECT_EQ(read_file("dirs.txt"), "/A\n/B\n/A/sub\n");
  // The copy the list was finished through is gone, whatever its name.
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_NE(e.path().filename().string().rfind("dirs.txt.tmp", 0), 0u) << e.path();
  ASSERT_EQ(YURLFTPCLI_ftp_listar_arquivos_remoto(c, 0, peer.url("/t").c_str(), "dirs.txt", "arqs.txt"), YURL_OK);
  const std::string h = ftpcli_teste::hora_fixa(peer);
  EXPECT_EQ(read_file("arqs.txt"), "4         $$" + h + "##/raiz.txt\n" +  //
                                       "5         $$" + h + "##/A/y.txt\n" +  //
                                       "3         $$" + h + "##/A/sub/x.bin\n");

  // An empty folder matches nothing, which fails the first listing.
  peer.pasta("/vazia");
  EXPECT_EQ(YURLFTPCLI_ftp_listar_diretorios_remoto(c, 0, peer.url("/vazia").c_str(), "v.txt"), 1);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_diretorios_remoto(c, 0, peer.url("/t").c_str(), nullptr), 1);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_arquivos_remoto(c, 0, peer.url("/t").c_str(), "falta.txt", "a.txt"), 1);
}

TEST_P(FtpRede, PastasEApagamentos) {
  EXPECT_EQ(YURLFTPCLI_cria_diretorio(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, "nova"), YURL_OK);
  EXPECT_TRUE(fs::is_directory(peer.local("/nova")));
  Cliente c;
  EXPECT_EQ(YURLFTPCLI_ftp_cria_diretorio(c, peer.url("/nova/sub").c_str()), YURL_OK);
  EXPECT_TRUE(fs::is_directory(peer.local("/nova/sub")));
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_diretorio(c, peer.url("/nova/sub").c_str()), YURL_OK);
  EXPECT_FALSE(fs::exists(peer.local("/nova/sub")));
  EXPECT_EQ(YURLFTPCLI_apaga_diretorio(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, "nova"), YURL_OK);
  EXPECT_FALSE(fs::exists(peer.local("/nova")));

  peer.arquivo("/f.txt", "f");
  EXPECT_EQ(YURLFTPCLI_apaga_arquivo(kTimeout, 0, "YFTP", ".CFG", 1, 0, 0, "f.txt"), YURL_OK);
  EXPECT_FALSE(fs::exists(peer.local("/f.txt")));
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_arquivo(c, peer.url("/f.txt").c_str()), YURL_ERRO_OUTRO);
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_arquivo(c, nullptr), YURL_ERRO_FTP_SEM_NOME);
}

// The system's login delays a refusal by seconds, hence the longer time-out.
TEST_P(FtpRede, CredenciaisErradas) {
  peer.arquivo("/a.txt", "a");
  EXPECT_EQ(YURLFTPCLI_get(10, 0, "YFTP", ".CFG", ftpcli_teste::kSenhaErrada, 0, 0, "a.txt", "a.txt", nullptr, nullptr),
            YURL_ERRO_LOGIN);
  EXPECT_FALSE(fs::exists("a.txt"));
}

// The trace dumps the commands with the password masked; no log line holds it.
TEST_P(FtpRede, TraceSemSenha) {
  peer.arquivo("/a.txt", "a");
  Cliente c(ftpcli_teste::kPasta, YURL_LOG_DETALHES | YURL_LOG_TRACE | YURL_LOG_TRACE_CAB);
  EXPECT_EQ(YURLFTPCLI_ftp_get(c, "a.txt", "a.txt", nullptr, nullptr), YURL_OK);
  const std::string credenciais = read_file("YFTP0000.CFG");
  const std::string senha = credenciais.substr(credenciais.find("ftp_senha=") + 10, 20);
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("URL=[" + peer.url("/a.txt") + "]"), std::string::npos) << log;
  EXPECT_NE(log.find("cURL"), std::string::npos) << log;
  EXPECT_EQ(log.find(senha), std::string::npos) << log;
  if (!peer.sftp()) {
    EXPECT_NE(log.find("PASS ****"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Servidores, FtpRede, ::testing::Values("ftp", "sftp"));

// An SFTP server is taken only with its own key: in the "ftp_known_hosts"
// file, else in the user's ~/.ssh/known_hosts. An unknown or changed key is
// a server that could not be connected to, logged, with nothing fetched.
TEST(FtpChave, ServidorSftpConhecido) {
  yvtest::FtpPeer peer("sftp");
  ASSERT_TRUE(peer.ok());
  peer.credenciais();
  peer.arquivo("/a.txt", "a");
  const std::string pasta = "ftp_endereco=" + peer.servidor() + "\nftp_path=" + peer.caminho() + "\n";
  ASSERT_EQ(std::system("ssh-keygen -q -t ed25519 -N '' -f outra"), 0);
  write_file("conhecidos", ftpcli_teste::chave_conhecida(peer));
  write_file("outros", ftpcli_teste::chave_conhecida(peer, "outra.pub"));
  write_file("YFTP0100.CFG", pasta + "ftp_known_hosts=conhecidos\n");
  write_file("YFTP0200.CFG", pasta + "ftp_known_hosts=outros\n");
  write_file("YFTP0300.CFG", pasta);
  const std::string casa = fs::current_path().string() + "/casa";
  fs::create_directories(casa + "/.ssh");
  const char* antes = std::getenv("HOME");
  const std::string home_antes = antes != nullptr ? antes : "";
  ::setenv("HOME", casa.c_str(), 1);
  struct Volta {
    std::string h;
    ~Volta() { ::setenv("HOME", h.c_str(), 1); }
  } volta{home_antes};
  auto busca = [&](int a, const char* destino) {
    return YURLFTPCLI_get(kTimeout, YURL_LOG_PASSOS, "YFTP", ".CFG", a, 0, 0, destino, "a.txt", nullptr, nullptr);
  };
  EXPECT_EQ(busca(1, "a.txt"), YURL_OK);
  EXPECT_EQ(busca(2, "b.txt"), YURL_ERRO_CONEXAO);
  EXPECT_EQ(busca(3, "c.txt"), YURL_ERRO_CONEXAO);  // no ~/.ssh/known_hosts
  write_file(casa + "/.ssh/known_hosts", ftpcli_teste::chave_conhecida(peer, "outra.pub"));
  EXPECT_EQ(busca(3, "d.txt"), YURL_ERRO_CONEXAO);  // another key there
  write_file(casa + "/.ssh/known_hosts", ftpcli_teste::chave_conhecida(peer));
  EXPECT_EQ(busca(3, "e.txt"), YURL_OK);
  for (const char* f : {"b.txt", "c.txt", "d.txt"}) EXPECT_FALSE(fs::exists(f)) << f;
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("SFTP: the server's key is unknown or changed in [outros]: refused"), std::string::npos) << log;
  EXPECT_NE(log.find("[" + casa + "/.ssh/known_hosts]: refused"), std::string::npos) << log;
}

// Names of a server's listing that would lead out of the local folder are
// passed by.
TEST(FtpHostil, CopiaMascaradaSoComNomesSimples) {
  yvtest::Peer peer("ftp_hostil");
  ASSERT_TRUE(peer.ok());
  fs::create_directories("a/b");
  const std::string url = "ftp://" + peer.endereco() + "/inicio";
  EXPECT_EQ(YURLFTPCLI_copia_mascarado(kTimeout, 0, nullptr, nullptr, 0, 0, 0, url.c_str(), "a/b", "*"), 1);
  EXPECT_EQ(read_file("a/b/ok.txt"), "conteudo:ok.txt");
  EXPECT_FALSE(fs::exists("a/fora.txt"));
}

}  // namespace
