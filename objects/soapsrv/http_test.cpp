// The web server against loopback clients: raw requests, curl for the file server, request lines, methods, limits and handlers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dict.h"
#include "soapsrv_http.h"
#include "soapsrv_teste.hpp"

using namespace soapteste;

namespace {

// Echoes what a request brought: the target, header X-Um and the body.
void eco(void*, const char* alvo, YMensagemHttp* requisicao, YMensagemHttp* resposta) {
  const char* um = YDIC_recupera(YMensagemHttp_getHeader(requisicao), "X-Um");
  YMensagemHttp_printf(resposta, "%s|%s|%s", alvo, um != nullptr ? um : "-",
                       YStream_str(YMensagemHttp_getBody(requisicao)) != nullptr
                           ? YStream_str(YMensagemHttp_getBody(requisicao))
                           : "");
  YStream_puts(YMensagemHttp_getPrimeiraLinha(resposta), "200 OK");
}

std::string data_http(time_t t) {
  static const char* meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm tm;
  gmtime_r(&t, &tm);
  char texto[64];
  std::snprintf(texto, sizeof texto, "%02d %s %d %02d:%02d:%02d GMT", tm.tm_mday, meses[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return texto;
}

class Web : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory("www");
    yvtest::write_file("www/a.html", "ola");
    yvtest::write_file("segredo", "SEGREDO");
    YalocaObjeto(&web, YWebServer_rtti);
    porta = yvtest::port();
    YWebServer_setPorta(web, porta);
    YObThread_start(&web->thread);
    ASSERT_TRUE(espera_escuta(porta));
  }
  void TearDown() override { YliberaObjeto(web); }

  // A raw request; the write side is closed after it, so the server ends
  // the connection as soon as it has answered.
  std::string pede_cru(const std::string& pedido) {
    int fd = conecta(porta);
    EXPECT_GE(fd, 0);
    envia(fd, pedido);
    ::shutdown(fd, SHUT_WR);
    std::string r = recebe_tudo(fd);
    ::close(fd);
    return r;
  }

  YWebServer* web = nullptr;
  int porta = 0;
};

}  // namespace

TEST_F(Web, CurlGetsAFileWithItsHeadersInKeyOrder) {
  std::string saida = roda("curl -s -i http://127.0.0.1:" + std::to_string(porta) + "/a.html");
  EXPECT_EQ(saida.rfind("HTTP/1.1 200 OK\n", 0), 0u) << saida;
  EXPECT_NE(saida.find("\n\nola"), std::string::npos) << saida;

  struct stat st;
  ::stat("www/a.html", &st);
  EXPECT_EQ(pede_cru("GET /a.html HTTP/1.0\r\n\r\n"),
            "HTTP/1.1 200 OK\nConnection: close\nContent-Length: 3\nContent-Type: text/html; charset=ISO-8859-1\n"
            "Date: " + data_http(st.st_mtime) + "\n\nola");
}

TEST_F(Web, MissingAndForbiddenFiles) {
  std::string r = roda("curl -s -i http://127.0.0.1:" + std::to_string(porta) + "/nada.html");
  EXPECT_EQ(r.rfind("HTTP/1.1 404 File not found.\n", 0), 0u) << r;
  EXPECT_NE(r.find("<h1>Erro 404</h1><br/>Inexistente: nada.html"), std::string::npos);

  // Two dots anywhere: refused before anything is opened.
  for (const char* alvo : {"/../segredo", "//a/../a.html", "/\\..\\segredo"}) {
    SCOPED_TRACE(alvo);
    r = pede_cru(std::string("GET ") + alvo + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 403 Forbidden.\n", 0), 0u) << r;
    EXPECT_EQ(r.find("SEGREDO"), std::string::npos);
  }
  // The target goes back escaped.
  r = pede_cru("GET /<b>x</b>.. HTTP/1.1\r\n\r\n");
  EXPECT_NE(r.find("Proibido: &lt;b&gt;x&lt;/b&gt;.."), std::string::npos) << r;
}

// A link planted in the folder reaches nothing outside it, whether it
// names a file, a folder or nothing (what lies outside is not even looked
// at, so a dangling link out is refused like the others); a link that stays
// inside is served, and one dangling inside is a missing file.
TEST_F(Web, LinksLeadingOutOfTheFolderAreRefused) {
  std::filesystem::create_directory("fora");
  yvtest::write_file("fora/s.txt", "FORA");
  std::filesystem::create_symlink("../segredo", "www/link.txt");
  std::filesystem::create_symlink(std::filesystem::absolute("segredo"), "www/absoluto.txt");
  std::filesystem::create_symlink("../fora", "www/pasta");
  std::filesystem::create_symlink("../fora/nada.txt", "www/pendente.txt");
  std::filesystem::create_symlink("nada.txt", "www/pendente_dentro.txt");
  std::filesystem::create_symlink("a.html", "www/dentro.html");
  struct Caso {
    const char* alvo;
    const char* status;
  };
  for (const Caso& c : {Caso{"/link.txt", "403 Forbidden."}, Caso{"/absoluto.txt", "403 Forbidden."},
                        Caso{"/pasta/s.txt", "403 Forbidden."}, Caso{"/pasta", "403 Forbidden."},
                        Caso{"/pendente.txt", "403 Forbidden."}, Caso{"/pendente_dentro.txt", "404 File not found."},
                        Caso{"/dentro.html", "200 OK"}}) {
    SCOPED_TRACE(c.alvo);
    std::string r = pede_cru(std::string("GET ") + c.alvo + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(r.rfind(std::string("HTTP/1.1 ") + c.status + "\n", 0), 0u) << r;
    EXPECT_EQ(r.find("SEGREDO"), std::string::npos);
    EXPECT_EQ(r.find("FORA"), std::string::npos);
  }
  EXPECT_NE(pede_cru("GET /dentro.html HTTP/1.1\r\n\r\n").find("\n\nola"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("fora/nada.txt"));
}

// Only a regular file has an end and a size to answer with: a device in
// the folder would be read without end and a FIFO answered empty, so they
// (and a socket) are missing files; the folder itself still fails as one.
TEST_F(Web, OnlyRegularFilesAreServed) {
  ASSERT_EQ(::mkfifo("www/fila", 0600), 0);
  const bool dispositivo = ::mknod("www/zero", S_IFCHR | 0600, makedev(1, 5)) == 0;
  const int unix_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  std::strcpy(a.sun_path, "www/tomada");
  ASSERT_EQ(::bind(unix_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  std::vector<std::string> alvos = {"/fila", "/tomada"};
  if (dispositivo) alvos.push_back("/zero");
  for (const auto& alvo : alvos) {
    SCOPED_TRACE(alvo);
    const std::string r = pede_cru("GET " + alvo + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 404 File not found.\n", 0), 0u) << r.substr(0, 200);
    EXPECT_NE(r.find("Inexistente: " + alvo.substr(1)), std::string::npos) << r.substr(0, 200);
  }
  EXPECT_EQ(pede_cru("GET / HTTP/1.1\r\n\r\n"), "");
  EXPECT_NE(pede_cru("GET /a.html HTTP/1.1\r\n\r\n").find("\n\nola"), std::string::npos);
  ::close(unix_fd);
  if (!dispositivo) GTEST_SKIP() << "no device node can be made here: the FIFO and the socket were tried";
}

// One answer on a connection that stays open: its head up to the empty
// line and the body its Content-Length announces; empty when nothing came
// for a minute or the server closed the connection first.
std::string uma_resposta(int fd) {
  std::string r;
  for (int t = 0; t < 600;) {
    const size_t fim = r.find("\n\n");
    if (fim != std::string::npos) {
      const size_t cl = r.find("\nContent-Length: ");
      if (cl != std::string::npos && cl < fim &&
          r.size() >= fim + 2 + std::strtoul(r.c_str() + cl + 17, nullptr, 10))
        return r;
    }
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) {
      ++t;
      continue;
    }
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    r.append(buf, static_cast<size_t>(n));
  }
  return "";
}

// A folder and a file of the folder trade places with links leading out of
// it again and again while clients ask for what lies under their names:
// every answer is the file inside or a refusal, never the one outside.
TEST_F(Web, LinksSwappedDuringRequestsServeNothingOutside) {
  std::filesystem::create_directories("www/d");
  std::filesystem::create_directory("fora");
  yvtest::write_file("www/d/s.txt", "dentro");
  yvtest::write_file("www/f.txt", "dentro");
  yvtest::write_file("fora/s.txt", "FORA");
  yvtest::write_file("fora.txt", "FORA");
  std::filesystem::create_symlink("../fora", "www/d_link");
  std::filesystem::create_symlink("../fora.txt", "www/f_link");
  // Each connection's reads poll every 10 ms: the requests go over several
  // connections at once.
  constexpr int kConexoes = 16, kPorConexao = 125;
  std::map<std::string, int> vistos[kConexoes];
  {
    yvtest::NameSwapper troca({{"www/d", "www/d_link"}, {"www/f.txt", "www/f_link"}});
    std::vector<std::thread> clientes;
    for (int c = 0; c < kConexoes; ++c) {
      clientes.emplace_back([&, c] {
        const int fd = conecta(porta);
        for (int i = 0; fd >= 0 && i < kPorConexao; ++i) {
          for (const char* alvo : {"/d/s.txt", "/f.txt"}) {
            const std::string pedido = std::string("GET ") + alvo + " HTTP/1.1\r\n\r\n";
            if (::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(pedido.size())) break;
            const std::string r = uma_resposta(fd);
            if (r.empty()) break;
            const std::string linha = r.substr(0, r.find('\n'));
            ++vistos[c][linha == "HTTP/1.1 200 OK" ? r.substr(r.find("\n\n") + 2) : linha];
          }
        }
        if (fd >= 0) ::close(fd);
      });
    }
    for (auto& t : clientes) t.join();
    EXPECT_EQ(troca.failures(), 0);
  }
  std::map<std::string, int> todos;
  for (const auto& v : vistos)
    for (const auto& [k, n] : v) todos[k] += n;
  EXPECT_EQ(todos.count("FORA"), 0u);
  EXPECT_EQ(todos["dentro"] + todos["HTTP/1.1 403 Forbidden."] + todos["HTTP/1.1 404 File not found."],
            2 * kConexoes * kPorConexao)
      << ::testing::PrintToString(todos);
  // Once the names stay put, both are served again.
  for (const char* alvo : {"/d/s.txt", "/f.txt"}) {
    SCOPED_TRACE(alvo);
    EXPECT_NE(pede_cru(std::string("GET ") + alvo + " HTTP/1.1\r\n\r\n").find("\n\ndentro"), std::string::npos);
  }
}

TEST_F(Web, BadRequestLinesEndTheConnectionWithoutAnAnswer) {
  for (const char* pedido : {"GET /a.html\r\n\r\n", "GET /a.html HTTP/1.2\r\n\r\n", "GET /a.html FTP/1.0\r\n\r\n",
                             "GET /a.html HTTP\r\n\r\n", "GET / HTTP/1.1\r\n\r\n", "\r\n",
                             // numbers that wrapped to 1 in an int
                             "GET /a.html HTTP/4294967297.1\r\n\r\n", "GET /a.html HTTP/1.4294967297\r\n\r\n"}) {
    SCOPED_TRACE(pedido);
    EXPECT_EQ(pede_cru(pedido), "");
  }
  EXPECT_EQ(pede_cru("GET /a.html HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200 OK\n", 0), 0u);
}

TEST_F(Web, MethodsOutsideTheFourAndPutAndHead) {
  EXPECT_EQ(pede_cru("DELETE /a.html HTTP/1.1\r\n\r\n"), "HTTP/1.1 501 Not Implemented.\n");
  std::string put = pede_cru("PUT /a.html HTTP/1.1\r\nContent-Length: 2\r\n\r\nxy");
  EXPECT_EQ(put.rfind("HTTP/1.1 501 Not Implemented\nConnection: close\nContent-Length: 0\n", 0), 0u) << put;
  EXPECT_EQ(put.substr(put.size() - 2), "\n\n");
  std::string head = pede_cru("HEAD /a.html HTTP/1.1\r\n\r\n");
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\nConnection: close\nContent-Length: 0\n", 0), 0u) << head;
  EXPECT_EQ(head.substr(head.size() - 2), "\n\n");
}

TEST_F(Web, AHandlerInstalledInFrontGetsEveryRequestOfAConnection) {
  YParTratadorHttp antes = YWebServer_setTratador(web, nullptr, eco);
  EXPECT_EQ(antes.usuario, web);
  EXPECT_NE(antes.tratador, nullptr);
  // Two requests at once; the second reads no header of the first.
  std::string r = pede_cru(
      "POST /um HTTP/1.1\r\nX-Um: 1\r\nContent-Length: 3\r\n\r\nabc"
      "GET /dois HTTP/1.1\r\n\r\n");
  size_t segunda = r.find("HTTP/1.1 200 OK", 1);
  ASSERT_NE(segunda, std::string::npos) << r;
  EXPECT_NE(r.substr(0, segunda).find("\n\n/um|1|abc"), std::string::npos) << r;
  EXPECT_NE(r.substr(segunda).find("\n\n/dois|-|"), std::string::npos) << r;

  YParTratadorHttp eco_par = YWebServer_setTratador(web, antes.usuario, antes.tratador);
  EXPECT_EQ(eco_par.tratador, eco);
  EXPECT_NE(pede_cru("GET /a.html HTTP/1.1\r\n\r\n").find("\n\nola"), std::string::npos);
}

// A handler's text holding a CR or LF never becomes a line of the answer:
// the status line ends at its first one, and a header holding one in its
// name or value is left out.
TEST_F(Web, AHandlersLineBreaksAddNoLinesToTheAnswer) {
  YWebServer_setTratador(web, nullptr, [](void*, const char*, YMensagemHttp*, YMensagemHttp* resposta) {
    YStream_puts(YMensagemHttp_getPrimeiraLinha(resposta), "200 OK\nX-Injetado: 1");
    YDIC* h = YMensagemHttp_getHeader(resposta);
    YDIC_guarda(h, "X-Valor", "a\r\nX-Injetado: 2");
    YDIC_guarda(h, "X-Nome\nX-Injetado", "3");
    YDIC_guarda(h, "X-Cr", "c\rX-Injetado: 4");
    YDIC_guarda(h, "X-Bom", "b");
    YMensagemHttp_printf(resposta, "corpo");
  });
  const std::string r = pede_cru("GET /x HTTP/1.1\r\n\r\n");
  EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\nConnection: close\nContent-Length: 5\n", 0), 0u) << r;
  EXPECT_NE(r.find("\nX-Bom: b\n\ncorpo"), std::string::npos) << r;
  EXPECT_EQ(r.find("X-Injetado"), std::string::npos) << r;
  EXPECT_EQ(r.find("X-Valor"), std::string::npos) << r;
}

TEST_F(Web, AnExpectedContinueIsAnsweredBeforeTheBody) {
  YWebServer_setTratador(web, nullptr, eco);
  int fd = conecta(porta);
  ASSERT_GE(fd, 0);
  envia(fd, "POST /x HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n");
  std::string interino;
  char c;
  while (interino.size() < 23 && ::recv(fd, &c, 1, 0) == 1) interino += c;
  EXPECT_EQ(interino, "HTTP/1.1 100 Continue\n\n");
  envia(fd, "corp");
  ::shutdown(fd, SHUT_WR);
  std::string r = recebe_tudo(fd);
  ::close(fd);
  EXPECT_NE(r.find("\n\n/x|-|corp"), std::string::npos) << r;
}

// A peer must not make the server hold what it likes in memory.
TEST_F(Web, RequestsPastTheLimitsEndTheConnection) {
  YWebServer_setTratador(web, nullptr, eco);
  std::string muitos = "GET /x HTTP/1.1\r\n";
  for (int i = 0; i <= YMENSAGEMHTTP_MAX_CABECALHOS; ++i) muitos += "X-" + std::to_string(i) + ": v\r\n";
  const std::string pedidos[] = {
      "GET /" + std::string(YMENSAGEMHTTP_MAX_LINHA, 'a') + " HTTP/1.1\r\n\r\n",
      "GET /x HTTP/1.1\r\nX-Longo: " + std::string(YMENSAGEMHTTP_MAX_LINHA, 'b') + "\r\n\r\n",
      muitos + "\r\n",
      "POST /x HTTP/1.1\r\nContent-Length: " + std::to_string(YMENSAGEMHTTP_MAX_CORPO + 1) + "\r\n\r\nabc",
      "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\nabc",
      // no count of bytes: read as 3 before
      "POST /x HTTP/1.1\r\nContent-Length: 3abc\r\n\r\nabc",
      "POST /x HTTP/1.1\r\nContent-Length: 3.0\r\n\r\nabc",
  };
  for (const auto& p : pedidos) {
    SCOPED_TRACE(p.substr(0, 60));
    EXPECT_EQ(pede_cru(p), "");
  }
  // Right at the limits it is served.
  std::string linha = "GET /" + std::string(YMENSAGEMHTTP_MAX_LINHA - 14, 'a') + " HTTP/1.1";
  ASSERT_EQ(linha.size(), static_cast<size_t>(YMENSAGEMHTTP_MAX_LINHA));
  EXPECT_NE(pede_cru(linha + "\r\n\r\n").find("200 OK"), std::string::npos);
}

TEST_F(Web, ConnectionsAreServedAtTheSameTime) {
  YWebServer_setTratador(web, nullptr, eco);
  // The first connection stays open without a request while the second one
  // is answered.
  int parado = conecta(porta);
  ASSERT_GE(parado, 0);
  EXPECT_NE(pede_cru("GET /b HTTP/1.1\r\n\r\n").find("/b|-|"), std::string::npos);
  envia(parado, "GET /a HTTP/1.1\r\n\r\n");
  ::shutdown(parado, SHUT_WR);
  EXPECT_NE(recebe_tudo(parado).find("/a|-|"), std::string::npos);
  ::close(parado);
}

// A peer that announced a body and left while the headers were read: its
// body cannot come, and the reader says so at once instead of waiting out
// the deadline (an hour here).
TEST(MensagemHttp, APeerGoneBeforeItsBodyFailsAtOnce) {
  for (const char* pedido : {"POST /x HTTP/1.1\r\nContent-Length: 5", "POST /x HTTP/1.1\r\nContent-Length: 5\r\nX: y"}) {
    SCOPED_TRACE(pedido);
    int fd[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    envia(fd[0], pedido);
    ::shutdown(fd[0], SHUT_WR);
    YSocket* s = nullptr;
    YMensagemHttp* m = nullptr;
    YalocaObjeto(&s, YSocket_rtti);
    YalocaObjeto(&m, YMensagemHttp_rtti);
    YSocket_useHandle(s, fd[1]);
    YMensagemHttp_setSocket(m, s);
    objteste::Lancado r = objteste::captura([&] { YMensagemHttp_obtemDoSocket(m, ::time(nullptr) + 3600); });
    EXPECT_TRUE(r.lancou);
    EXPECT_EQ(r.nome(), "YExcRede");
    YliberaObjeto(m);
    YliberaObjeto(s);
    ::close(fd[0]);
  }
}

TEST(MensagemHttp, KeepAliveAndTheTextFile) {
  YMensagemHttp* m = nullptr;
  YalocaObjeto(&m, YMensagemHttp_rtti);
  EXPECT_EQ(YMensagemHttp_obtemDoSocket(m, ::time(nullptr) + 1), 0);  // no socket
  YDIC_guarda(YMensagemHttp_getHeader(m), "connection", "Keep-Alive");
  EXPECT_EQ(YMensagemHttp_deveManterConectado(m), 0);
  YDIC_guarda(YMensagemHttp_getHeader(m), "Connection", "keep-alive");
  EXPECT_EQ(YMensagemHttp_deveManterConectado(m), 1);
  YStream_puts(YMensagemHttp_getPrimeiraLinha(m), "GET / HTTP/1.1");
  YDIC_guarda(YMensagemHttp_getHeader(m), "Accept", "*/*");
  YMensagemHttp_putBloco(m, "ab", 2);
  YMensagemHttp_printf(m, "%d", 7);
  YMensagemHttp_salvaEmArquivo(m, "msg.txt");
  YMensagemHttp_salvaEmArquivo(m, "msg.txt");
  YMensagemHttp_salvaEmArquivo(m, "nao/existe/msg.txt");
  const std::string uma = "GET / HTTP/1.1\nAccept: */*\nconnection: keep-alive\n\nab7\n\n";
  EXPECT_EQ(yvtest::read_file("msg.txt"), uma + uma);
  YliberaObjeto(m);
}

// A port past 16 bits listened on the port it was cut to (70000 on 4464);
// each accept now fails, logged, with nothing listening.
TEST(WebPorta, APortPast16BitsListensOnNothing) {
  YObLOG_muda_opcoes(YOB_LOG_EXCECAO);
  YWebServer* web = nullptr;
  YalocaObjeto(&web, YWebServer_rtti);
  const int porta = yvtest::port();
  YWebServer_setPorta(web, porta + 65536);
  YObThread_start(&web->thread);
  bool recusou = false;
  for (int i = 0; i < 500 && !recusou; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    recusou = objteste::log_do_runtime().find("Porta fora de 0 a 65535.") != std::string::npos;
  }
  EXPECT_TRUE(recusou);
  const int fd = conecta(porta);
  EXPECT_EQ(fd, -1);
  if (fd >= 0) ::close(fd);
  YliberaObjeto(web);
  YObLOG_muda_opcoes(0);
}
