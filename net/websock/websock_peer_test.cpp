// Against real peers: python3-websockets as client of the server and as server of the client (also through a CONNECT proxy), and curl for plain HTTP.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "peer.hpp"
#include "websock_teste.hpp"

using namespace wsteste;

namespace {

class WsPeer : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (!peer.ok()) GTEST_SKIP() << "the python3-websockets peer is not running";
  }
  yvtest::Peer peer{"websockets"};
};

// Echoes each received payload in place: the receive buffer keeps the
// reserve in front of it.
int eco(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho) {
  registra(s, motivo, usuario, in, tamanho);
  if (motivo == YWSOCK_CALLBACK_SERVER_RECEIVE)
    YWSOCK_x_envia(s, static_cast<unsigned char*>(in), tamanho, YWSOCK_ENVIA_TEXTO);
  return 0;
}

// An HTTP exchange of the test with the peer, while the context runs its
// passes: the whole answer (status line to the end of its body).
std::string http_com_passes(YWSOCK_CTX* ctx, int porta, const std::string& pedido) {
  Raw r(porta);
  r.envia(pedido);
  std::string resposta;
  for (int i = 0; i < 4000; ++i) {
    if (ctx != nullptr) YWSOCK_escala(ctx, 5);
    resposta += r.recebe(ctx != nullptr ? 0 : 5);
    size_t fim = resposta.find("\r\n\r\n");
    if (fim == std::string::npos) continue;
    std::string tam = cabecalho(resposta.substr(0, fim + 2), "Content-Length");
    if (!tam.empty() && resposta.size() >= fim + 4 + std::stoul(tam)) break;
  }
  return resposta;
}

std::string corpo(const std::string& resposta) {
  size_t fim = resposta.find("\r\n\r\n");
  return fim == std::string::npos ? "" : resposta.substr(fim + 4);
}

// python3-websockets connects to the server, sends a text and reads the echo.
TEST_F(WsPeer, PythonConectaNoServidor) {
  Registro reg;
  Servidor srv(reg, {{"http", registra, 0}, {"eco", eco, 16}});
  ASSERT_NE(srv.ctx, nullptr);
  std::string r = http_com_passes(srv.ctx, peer.port(),
                                  "GET /cliente?porta=" + std::to_string(srv.porta) +
                                      "&t=ola%20mundo&proto=eco HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.rfind("HTTP/1.1 200", 0), 0u) << r;
  EXPECT_EQ(corpo(r), "eco|ola mundo");
  EXPECT_EQ(reg.recebido(), "ola mundo");
  EXPECT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_CLOSED) == 1; }));
}

// python3-websockets sends a message in fragments and a second one behind
// it: each is delivered once and whole, and both come back.
TEST_F(WsPeer, PythonFragmentaNoServidor) {
  Registro reg;
  Servidor srv(reg, {{"http", registra, 0}, {"eco", eco, 16}});
  ASSERT_NE(srv.ctx, nullptr);
  std::string r = http_com_passes(srv.ctx, peer.port(),
                                  "GET /cliente?porta=" + std::to_string(srv.porta) +
                                      "&t=em%20quatro%20pedacos&frag=4&t2=segundo&respostas=2&proto=eco HTTP/1.1\r\n"
                                      "Host: x\r\n\r\n");
  EXPECT_EQ(corpo(r), "eco|em quatro pedacos|segundo") << r;
  std::vector<std::string> recebidos;
  for (const auto& e : reg.eventos)
    if (e.motivo == YWSOCK_CALLBACK_SERVER_RECEIVE) recebidos.push_back(e.dados);
  EXPECT_EQ(recebidos, (std::vector<std::string>{"em quatro pedacos", "segundo"}));
}

struct ClientePython {
  Registro reg;
  YWSOCK_CTX* ctx = nullptr;
  YWSOCK_CNX* sessao = nullptr;
  ClientePython(int porta, const std::string& path, const char* protocolos = "eco") {
    YWSOCK_PROTOCOLO p[] = {{"http", registra, 0}, {"eco", registra, 8}};
    ctx = YWSOCK_cria_contexto(0, p, 2, 0, &reg);
    const std::string host = "127.0.0.1:" + std::to_string(porta);
    if (YWSOCK_cli_conecta(ctx, "127.0.0.1", porta, path.c_str(), host.c_str(), "http://teste", protocolos, -1) !=
        nullptr)
      passa_ate(ctx, [&] { return reg.sessao() != nullptr || reg.conta(YWSOCK_CALLBACK_CLIENT_HANDSHAKE_FAILED) > 0; });
    sessao = reg.sessao();
  }
  ~ClientePython() { YWSOCK_destroi(ctx); }
  int envia(const std::string& texto) const {
    std::string buf(YWSOCK_PRE_RESERVA, '\0');
    buf += texto + '\0';
    return YWSOCK_x_envia(sessao, reinterpret_cast<unsigned char*>(buf.data()) + YWSOCK_PRE_RESERVA, texto.size(),
                          YWSOCK_ENVIA_TEXTO);
  }
};

// The client connects to a python3-websockets server, agrees on a protocol
// and gets its text echoed.
TEST_F(WsPeer, ClienteNoServidorPython) {
  ClientePython c(peer.port(), "/eco");
  ASSERT_NE(c.sessao, nullptr) << log_ws();
  EXPECT_EQ(c.reg.ultimo(YWSOCK_CALLBACK_CLIENT_ESTABLISHED)->protocolo, "eco");
  ASSERT_EQ(c.envia("vai e volta"), 0);
  ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 1; }));
  EXPECT_EQ(c.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE), "vai e volta");
  // Without a protocol list the server names none: protocol 0 serves it.
  ClientePython sem(peer.port(), "/eco", nullptr);
  ASSERT_NE(sem.sessao, nullptr);
  EXPECT_EQ(sem.reg.ultimo(YWSOCK_CALLBACK_CLIENT_ESTABLISHED)->protocolo, "http");
}

TEST_F(WsPeer, QuadrosDoServidorPython) {
  {
    // A message right behind the handshake answer.
    ClientePython c(peer.port(), "/envia?t=primeiro");
    ASSERT_NE(c.sessao, nullptr);
    ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 1; }));
    EXPECT_EQ(c.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE), "primeiro");
  }
  {
    ClientePython c(peer.port(), "/grande?n=10000");
    ASSERT_NE(c.sessao, nullptr);
    ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE).size() == 10000; }));
    std::vector<uint64_t> restantes;
    for (const auto& e : c.reg.eventos)
      if (e.motivo == YWSOCK_CALLBACK_CLIENT_RECEIVE) restantes.push_back(e.restantes);
    EXPECT_EQ(restantes, (std::vector<uint64_t>{5904, 1808, 0}));
  }
  {
    // The server's ping is delivered and answered; the server then says so.
    ClientePython c(peer.port(), "/ping");
    ASSERT_NE(c.sessao, nullptr);
    ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 2; }));
    EXPECT_EQ(c.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE), "pppong recebido");
  }
  {
    ClientePython c(peer.port(), "/fecha");
    ASSERT_NE(c.sessao, nullptr);
    ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLOSED) == 1; }));
    EXPECT_NE(log_ws().find("client sees server close packet len=7."), std::string::npos);
  }
}

// A fragmented message from a python3-websockets server arrives whole, and
// the echo of the next message on the same connection arrives as well.
TEST_F(WsPeer, ClienteRecebeFragmentosDoPython) {
  ClientePython c(peer.port(), "/fragmenta?t=chega%20inteiro&n=3");
  ASSERT_NE(c.sessao, nullptr) << log_ws();
  ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 1; }));
  ASSERT_EQ(c.envia("depois"), 0);
  ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 2; }));
  std::vector<std::string> recebidos;
  for (const auto& e : c.reg.eventos)
    if (e.motivo == YWSOCK_CALLBACK_CLIENT_RECEIVE) recebidos.push_back(e.dados);
  EXPECT_EQ(recebidos, (std::vector<std::string>{"chega inteiro", "depois"}));
}

// Through a CONNECT proxy that relays to the python3-websockets server.
TEST_F(WsPeer, ClienteAtravesDeProxy) {
  Escuta proxy;
  std::string connect;
  std::thread t([&] {
    Raw c = proxy.aceita();
    connect = c.recebe_ate("\r\n\r\n");
    Raw destino(peer.port());
    c.envia("HTTP/1.0 200 Connection established\r\n\r\n");
    for (int parado = 0; parado < 100;) {
      pollfd p[2] = {{c.fd, POLLIN, 0}, {destino.fd, POLLIN, 0}};
      if (::poll(p, 2, 10) <= 0) {
        ++parado;
        continue;
      }
      parado = 0;
      for (int i = 0; i < 2; ++i) {
        if (p[i].revents == 0) continue;
        char buf[4096];
        ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        ::send(p[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
  });
  ::setenv("http_proxy", ("127.0.0.1:" + std::to_string(proxy.porta)).c_str(), 1);
  {
    ClientePython c(peer.port(), "/eco");
    ASSERT_NE(c.sessao, nullptr) << log_ws();
    ASSERT_EQ(c.envia("pelo proxy"), 0);
    ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 1; }));
    EXPECT_EQ(c.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE), "pelo proxy");
  }
  t.join();
  EXPECT_EQ(connect.rfind("CONNECT 127.0.0.1:" + std::to_string(peer.port()) + " HTTP/1.0\r\n", 0), 0u);
}

// curl's GET and POST reach reason 7; the callback answers with raw bytes.
TEST_F(WsPeer, CurlGetEPost) {
  Registro reg;
  reg.acao = [](YWSOCK_CNX* s, int motivo, void*, void* in, size_t tamanho) {
    if (motivo != YWSOCK_CALLBACK_HTTP_REQUEST) return 0;
    std::string texto(static_cast<char*>(in), tamanho > 0 ? tamanho : std::strlen(static_cast<char*>(in)));
    std::string r = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(texto.size()) + "\r\n\r\n" + texto;
    return YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(r.data()), r.size(), YWSOCK_ENVIA_HTTP);
  };
  Servidor srv(reg, {{"http", registra, 0}});
  ASSERT_NE(srv.ctx, nullptr);
  const std::string url = "http://127.0.0.1:" + std::to_string(srv.porta);
  for (const auto& [args, esperado] : {std::pair<std::string, std::string>{url + "/a?b=1", "/a?b=1"},
                                       {"-d a=1 " + url + "/x", "/x?a=1"}}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(curl_com_passes(srv.ctx, args), esperado);
  }
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST)->tamanho, 6u);
}

// openssl s_client speaks TLS with a secured context: its plain GET inside
// reaches reason 7 and the raw answer goes back through TLS.
TEST_F(WsPeer, SClientNoContextoSeguro) {
  ASSERT_TRUE(certificado());
  Registro reg;
  reg.acao = [](YWSOCK_CNX* s, int motivo, void*, void*, size_t) {
    if (motivo != YWSOCK_CALLBACK_HTTP_REQUEST) return 0;
    std::string r = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nseguro";
    return YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(r.data()), r.size(), YWSOCK_ENVIA_HTTP);
  };
  YWSOCK_PROTOCOLO p[] = {{"http", registra, 0}};
  const int porta = yvtest::port();
  YWSOCK_CTX* ctx = YWSOCK_cria_ssl_contexto(porta, p, 1, 0, &reg, 1, "cert.pem", "chave.pem");
  ASSERT_NE(ctx, nullptr);
  // Its input stays open until the answer came: the end of it ends s_client.
  int entrada[2], saida[2];
  ASSERT_EQ(::pipe2(entrada, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(saida, O_CLOEXEC), 0);
  const std::string destino = "127.0.0.1:" + std::to_string(porta);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(entrada[0], 0);
    ::dup2(saida[1], 1);
    const int nulo = ::open("/dev/null", O_WRONLY);
    ::dup2(nulo, 2);
    ::execlp("openssl", "openssl", "s_client", "-quiet", "-no_ign_eof", "-connect", destino.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(entrada[0]);
  ::close(saida[1]);
  const std::string pedido = "GET /tls HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::write(entrada[1], pedido.data(), pedido.size()), static_cast<ssize_t>(pedido.size()));
  std::string r;
  // The deadline only bounds a failure.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (r.find("seguro") == std::string::npos && std::chrono::steady_clock::now() < limite) {
    YWSOCK_escala(ctx, 10);
    pollfd p = {saida[0], POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(saida[0], buf, sizeof buf);
    if (n <= 0) break;
    r.append(buf, static_cast<size_t>(n));
  }
  ::close(entrada[1]);
  if (r.find("seguro") == std::string::npos) ::kill(pid, SIGTERM);
  int estado = 0;
  while (::waitpid(pid, &estado, WNOHANG) == 0) YWSOCK_escala(ctx, 10);
  ::close(saida[0]);
  YWSOCK_destroi(ctx);
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST) != nullptr ? reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST)->dados : "",
            "/tls");
  EXPECT_NE(r.find("seguro"), std::string::npos) << r;
}

}  // namespace
