// FTP client without a server: creation, the codes of missing or unusable names, and the URLs made of names as the log shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ftpcli.h"
#include "httpcli_teste.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::write_file;

struct Cliente {
  YURLFTPCLI* c = nullptr;
  explicit Cliente(const char* prefixo = nullptr, int a = 1, int opcoes = 0) {
    EXPECT_EQ(YURLFTPCLI_cria(&c, 3, opcoes, prefixo, ".CFG", a, 0, 0), YURL_OK);
  }
  ~Cliente() { YURLFTPCLI_destroi(c); }
  operator YURLFTPCLI*() const { return c; }
};

bool no_log(const std::string& texto) { return httpcli_teste::log_yurl().find(texto) != std::string::npos; }

TEST(FtpCli, EnderecosValidos) {
  struct Caso {
    const char* texto;
    int valido;
  };
  const Caso casos[] = {{"ftp://h/x", 1}, {"sftp://h", 1}, {"FTP://h", 0}, {"ftps://h", 0},
                        {"http://h", 0},  {"ftp:/h", 0},   {"", 0},        {nullptr, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto != nullptr ? c.texto : "null");
    EXPECT_EQ(YURLFTPCLI_ftp_valido(c.texto), c.valido);
    EXPECT_EQ(YURLFTPCLI_valido(c.texto), c.valido);
  }
}

TEST(FtpCli, SemCliente) {
  EXPECT_EQ(YURLFTPCLI_cria(nullptr, 3, 0, nullptr, nullptr, 0, 0, 0), YURL_ERRO_FTP_CRIA);
  YURLFTPCLI_destroi(nullptr);
  const int k = YURL_ERRO_FTP_SEM_CLIENTE;
  EXPECT_EQ(YURLFTPCLI_ftp_get(nullptr, "a", "b", nullptr, nullptr), k);
  EXPECT_EQ(YURLFTPCLI_ftp_put(nullptr, "a", "b", nullptr, nullptr), k);
  EXPECT_EQ(YURLFTPCLI_ftp_existe_arquivo(nullptr, "b"), k);
  EXPECT_EQ(YURLFTPCLI_ftp_cria_diretorio(nullptr, "b"), k);
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_diretorio(nullptr, "b"), k);
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_arquivo(nullptr, "b"), k);
  EXPECT_EQ(YURLFTPCLI_ftp_copia_mascarado(nullptr, "b", ".", "*"), k);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_diretorios_remoto(nullptr, 0, "b", "l"), k);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_arquivos_remoto(nullptr, 0, "b", "l", "m"), k);
}

// Names an operation cannot do without, or cannot use, fail before any
// transfer: the client below has no server at all.
TEST(FtpCli, NomesQueFaltamOuNaoServem) {
  Cliente c;
  EXPECT_EQ(YURLFTPCLI_ftp_get(c, "a", nullptr, nullptr, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_put(c, nullptr, "ftp://h/b", nullptr, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_put(c, "a", nullptr, nullptr, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_put(c, "a", "sem_barra", nullptr, nullptr), YURL_ERRO_FTP_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_existe_arquivo(c, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_cria_diretorio(c, nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_cria_diretorio(c, "sem_barra"), YURL_ERRO_FTP_DIRETORIO);
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_diretorio(c, "sem_barra"), YURL_ERRO_FTP_DIRETORIO);
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_arquivo(c, "sem_barra"), YURL_ERRO_FTP_NOME);
  // A line break would end the command and start another one.
  EXPECT_EQ(YURLFTPCLI_ftp_apaga_arquivo(c, "ftp://127.0.0.1:1/x\r\nDELE y"), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_copia_mascarado(c, "d", ".", nullptr), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_copia_mascarado(c, nullptr, ".", "*"), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_diretorios_remoto(c, 0, nullptr, "l"), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_diretorios_remoto(c, 0, "ftp://127.0.0.1:1/x", nullptr), 1);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_arquivos_remoto(c, 0, nullptr, "l", "m"), YURL_ERRO_FTP_SEM_NOME);
  EXPECT_EQ(YURLFTPCLI_ftp_listar_arquivos_remoto(c, 0, "ftp://127.0.0.1:1/x", "nao_existe", "m"), 1);
  EXPECT_EQ(YURLFTPCLI_get(3, 0, nullptr, nullptr, 0, 0, 0, "a", nullptr, nullptr, nullptr), YURL_ERRO_FTP_SEM_NOME);
}

// The URL each operation reaches, from the configured folder and the
// remote path; the server's port refuses, so every transfer fails at once.
TEST(FtpCli, UrlsDasOperacoes) {
  const std::string srv = "127.0.0.1:" + std::to_string(yvtest::refused_port());
  write_file("U0100.CFG", "ftp_endereco=ftp://" + srv + "\nftp_path=base\n");
  write_file("U0200.CFG", "ftp_endereco=ftp://" + srv + "\nftp_path=base\nftp_modo_envia=1\n");
  struct Caso {
    std::string remoto;
    std::string url;
  };
  const Caso casos[] = {
      {"dir1\\dir2\\f.txt", "ftp://" + srv + "/base/dir1/dir2/f.txt"},
      {"dir1/dir2/f.txt", "ftp://" + srv + "/base/dir1/dir2/f.txt"},
      {"/f.txt", "ftp://" + srv + "/base/f.txt"},
      {"sftp://" + srv + "/outra/g.txt", "sftp://" + srv + "/outra/g.txt"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.remoto);
    Cliente c("U", 1, YURL_LOG_DETALHES);
    EXPECT_EQ(YURLFTPCLI_ftp_get(c, "l.txt", caso.remoto.c_str(), nullptr, nullptr), YURL_ERRO_CONEXAO);
    EXPECT_TRUE(no_log("ftp_get(\"l.txt\",\"" + caso.url + "\")=27.")) << httpcli_teste::log_yurl();
  }
  EXPECT_FALSE(std::filesystem::exists("l.txt"));

  // The client keeps the URL an operation made: a relative path is then
  // taken relative to the earlier target, a full URL starts afresh.
  Cliente c("U", 1, YURL_LOG_DETALHES);
  YURLFTPCLI_ftp_existe_arquivo(c, "a.txt");
  YURLFTPCLI_ftp_existe_arquivo(c, "b.txt");
  EXPECT_TRUE(no_log("URL=[ftp://" + srv + "/base/a.txt/b.txt]"));
  YURLFTPCLI_ftp_existe_arquivo(c, ("ftp://" + srv + "/c.txt").c_str());
  EXPECT_TRUE(no_log("URL=[ftp://" + srv + "/c.txt]"));
  EXPECT_TRUE(no_log("ftp_existe_arquivo(ftp://" + srv + "/c.txt)=27."));

  write_file("a.txt", "a");
  Cliente renomeia("U", 2, YURL_LOG_DETALHES);
  EXPECT_EQ(YURLFTPCLI_ftp_put(renomeia, "a.txt", nullptr, nullptr, nullptr), YURL_ERRO_CONEXAO);
  EXPECT_TRUE(no_log("put(a.txt):1b."));
  EXPECT_TRUE(no_log("URL=[ftp://" + srv + "/base/a.txt.tmp]"));
  EXPECT_TRUE(no_log("ftp_put(\"null\",\"ftp://" + srv + "/base\")=27."));
}

// A password written into the address does not reach the log.
TEST(FtpCli, SenhaDaUrlMascaradaNoLog) {
  const std::string srv = "127.0.0.1:" + std::to_string(yvtest::refused_port());
  write_file("S0100.CFG", "ftp_endereco=ftp://pdv:segredo@" + srv + "\nftp_path=p\nopcoes=3\n");
  Cliente c("S");
  EXPECT_EQ(YURLFTPCLI_ftp_existe_arquivo(c, "x"), YURL_ERRO_CONEXAO);
  EXPECT_TRUE(no_log("URL=[ftp://pdv:****@" + srv + "/p/x]")) << httpcli_teste::log_yurl();
  EXPECT_FALSE(no_log("segredo"));
}

}  // namespace
