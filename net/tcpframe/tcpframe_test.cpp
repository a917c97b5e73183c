// The framed TCP client against loopback peers of the test: frames on the wire, receives, connect failures, deadlines on the rig's virtual clock.
#include "tcpframe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rig.hpp"
#include "sock_testutil.hpp"
#include "yvtest.hpp"

namespace {

using socktest::Server;

// The scheduler step of the tests: counts its calls, moves the virtual clock
// when one runs, and runs an action of the test.
struct Passo {
  int chamadas = 0;
  yvrig::Clock* relogio = nullptr;
  int avanco_ms = 0;
  std::function<void()> acao;
};
Passo* g_passo = nullptr;

void passo_do_pdv() {
  if (g_passo == nullptr) return;
  ++g_passo->chamadas;
  if (g_passo->relogio != nullptr) g_passo->relogio->advance_ms(g_passo->avanco_ms);
  if (g_passo->acao) g_passo->acao();
}

// Installs the step for the life of the object.
struct ComPasso {
  Passo passo;
  ComPasso() {
    g_passo = &passo;
    *YTAMTCP_aponta_pf_escalador() = passo_do_pdv;
  }
  ~ComPasso() {
    *YTAMTCP_aponta_pf_escalador() = nullptr;
    g_passo = nullptr;
  }
};

// A record connected to a loopback server of the test, and the server's end.
struct Par {
  Server servidor;
  YTAMTCP_CNX c;
  int outro = -1;

  Par() {
    YTAMTCP_cria(&c);
    YTAMTCP_muda_ip(&c, "127.0.0.1");
    YTAMTCP_muda_port(&c, servidor.port);
    EXPECT_EQ(YTAMTCP_conecta(&c), 0);
    outro = servidor.take();
    EXPECT_GE(outro, 0);
  }
  ~Par() {
    YTAMTCP_destroi(&c);
    if (outro >= 0) ::close(outro);
  }

  void manda(const std::string& bytes) const {
    ASSERT_EQ(::send(outro, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // What has arrived, waiting up to 2 s of real time for n bytes.
  std::string chegou(size_t n) const {
    std::string s;
    char buf[4096];
    while (s.size() < n) {
      struct pollfd p = {outro, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      ssize_t k = ::recv(outro, buf, std::min(sizeof buf, n - s.size()), 0);
      if (k <= 0) break;
      s.append(buf, static_cast<size_t>(k));
    }
    return s;
  }
  // Whatever arrived, without waiting.
  std::string disponivel() const {
    std::string s;
    char buf[65536];
    ssize_t k;
    while ((k = ::recv(outro, buf, sizeof buf, MSG_DONTWAIT)) > 0) s.append(buf, static_cast<size_t>(k));
    return s;
  }
};

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

std::string mensagem(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

}  // namespace

TEST(Tcpframe, FramesOnTheWire) {
  const std::string m = mensagem(300);
  struct Case {
    int modo;
    std::string antes, depois;
  };
  const Case cases[] = {{0, bytes({0x2C, 0x01}), ""}, {1, "00300", ""}, {2, "", "\n"}};
  Par par;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.modo);
    ASSERT_EQ(YTAMTCP_modo_so_envia(&par.c, k.modo, m.data(), static_cast<int>(m.size())), 0);
    const std::string esperado = k.antes + m + k.depois;
    EXPECT_EQ(par.chegou(esperado.size()), esperado);
  }
  // The mode-0 short form, and an empty message.
  ASSERT_EQ(YTAMTCP_so_envia(&par.c, "ok", 2), 0);
  ASSERT_EQ(YTAMTCP_modo_so_envia(&par.c, 1, nullptr, 0), 0);
  EXPECT_EQ(par.chegou(9), bytes({2, 0}) + "ok" + "00000");
}

// A message the length cannot say is refused before any byte goes; the
// limits themselves still go.
TEST(Tcpframe, TooLongForTheFramingIsRefused) {
  Par par;
  std::string grande = mensagem(100000);
  EXPECT_EQ(YTAMTCP_modo_so_envia(&par.c, 0, grande.data(), 65536), YTAMTCP_ERR_LONGA);
  EXPECT_EQ(YTAMTCP_modo_so_envia(&par.c, 1, grande.data(), 100000), YTAMTCP_ERR_LONGA);
  EXPECT_EQ(par.disponivel(), "");
  ComPasso p;  // the peer takes what it can while the client waits
  std::string recebido;
  p.passo.acao = [&] { recebido += par.disponivel(); };
  ASSERT_EQ(YTAMTCP_modo_so_envia(&par.c, 0, grande.data(), 65535), 0);
  ASSERT_EQ(YTAMTCP_modo_so_envia(&par.c, 1, grande.data(), 99999), 0);
  p.passo.acao = nullptr;
  recebido += par.chegou(2 + 65535 + 5 + 99999 - recebido.size());
  ASSERT_EQ(recebido.size(), 2u + 65535 + 5 + 99999);
  EXPECT_EQ(recebido.substr(0, 2), bytes({0xFF, 0xFF}));
  EXPECT_EQ(recebido.substr(2 + 65535, 5), "99999");
  EXPECT_EQ(recebido.substr(2 + 65535 + 5), grande.substr(0, 99999));
}

TEST(Tcpframe, ReceivesByMode) {
  struct Case {
    const char* nome;
    int modo;
    std::string chega;
    int tam_buffer;
    int resultado;
    std::string guardado;
  };
  const Case cases[] = {
      {"binary", 0, bytes({5, 0}) + "hello", 10, 0, "hello"},
      {"binary cut", 0, bytes({5, 0}) + "hello", 3, YTAMTCP_ERR_TRUNCADA, "hel"},
      {"decimal", 1, "00005hello", 5, 0, "hello"},
      {"decimal cut", 1, "00005hello", 2, YTAMTCP_ERR_TRUNCADA, "he"},
      {"line", 2, "abc\n", 10, 0, "abc"},
      {"line cut", 2, "abcdef\n", 3, YTAMTCP_ERR_TRUNCADA, "abc"},
      {"empty", 0, bytes({0, 0}), 4, 0, ""},
  };
  Par par;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.nome);
    // Each message is followed by another: a cut one is read to its end.
    par.manda(k.chega + "00002ok");
    std::vector<char> buf(static_cast<size_t>(k.tam_buffer) + 1, '#');
    short n = -1;
    EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, k.modo, &n, buf.data(), k.tam_buffer, 1), k.resultado);
    EXPECT_EQ(n, static_cast<short>(k.guardado.size()));
    EXPECT_EQ(std::string(buf.data(), k.guardado.size()), k.guardado);
    EXPECT_EQ(buf[static_cast<size_t>(k.tam_buffer)], '#');  // nothing written past the buffer
    char seguinte[8];
    EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, 1, &n, seguinte, sizeof seguinte, 1), 0);
    EXPECT_EQ(std::string(seguinte, static_cast<size_t>(n)), "ok");
  }
}

TEST(Tcpframe, ReceiveFailures) {
  Par par;
  char buf[16];
  short n = 77;
  par.manda("00a12");
  EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, 1, &n, buf, sizeof buf, 1), YTAMTCP_ERR_DIGITO);
  EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, 3, &n, buf, sizeof buf, 1), YTAMTCP_ERR_MODO);
  EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, -1, &n, buf, sizeof buf, 1), YTAMTCP_ERR_MODO);
  EXPECT_EQ(YTAMTCP_modo_so_envia(&par.c, 3, "x", 1), YTAMTCP_ERR_MODO);
  EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, 0, &n, nullptr, 4, 1), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, 0, &n, buf, -1, 1), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(YTAMTCP_modo_so_envia(&par.c, 0, nullptr, 1), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(YTAMTCP_modo_so_envia(&par.c, 0, "x", -1), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(YTAMTCP_so_recebe(&par.c, buf, 1, 1), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(n, 77);

  // The peer goes away in the middle of a message: 4, and the record is
  // disconnected with its blocks freed.
  par.manda(bytes({9, 0}) + "abc");
  ::close(par.outro);
  par.outro = -1;
  EXPECT_EQ(YTAMTCP_x_so_recebe(&par.c, &n, buf, sizeof buf, 1), YTAMTCP_ERR_RECEPCAO);
  EXPECT_EQ(par.c.conectado, 0);
  EXPECT_EQ(par.c.controle, nullptr);
  EXPECT_EQ(par.c.ender_remoto, nullptr);
  EXPECT_EQ(n, 77);
}

// The length a 16-bit field can hold bounds what a buffer takes.
TEST(Tcpframe, LineLongerThanTheLengthCanSay) {
  Par par;
  ComPasso p;
  const std::string m = mensagem(70000);
  size_t enviados = 0;
  p.passo.acao = [&] {  // the peer feeds the line while the client waits
    if (enviados < m.size() + 1) {
      std::string resto = m.substr(enviados) + "\n";
      ssize_t k = ::send(par.outro, resto.data(), resto.size(), MSG_DONTWAIT);
      if (k > 0) enviados += static_cast<size_t>(k);
    }
  };
  std::vector<char> buf(100000);
  short n = 0;
  EXPECT_EQ(YTAMTCP_modo_x_so_recebe(&par.c, 2, &n, buf.data(), static_cast<int>(buf.size()), 5),
            YTAMTCP_ERR_TRUNCADA);
  EXPECT_EQ(static_cast<uint16_t>(n), 65535);
  EXPECT_EQ(std::string(buf.data(), 65535), m.substr(0, 65535));
}

TEST(Tcpframe, LengthInFrontOfTheBuffer) {
  Par par;
  par.manda(bytes({3, 0}) + "abc");
  char buf[8] = {};
  EXPECT_EQ(YTAMTCP_so_recebe(&par.c, buf, sizeof buf, 1), 0);
  uint16_t n = 0;
  std::memcpy(&n, buf, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(buf + 2, 3), "abc");

  // Request and answer: the answer waits at the peer before the request goes.
  par.manda(bytes({2, 0}) + "42");
  EXPECT_EQ(YTAMTCP_envia_e_recebe(&par.c, "pergunta", 8, buf, sizeof buf, 1), 0);
  EXPECT_EQ(par.chegou(10), bytes({8, 0}) + "pergunta");
  EXPECT_EQ(std::string(buf + 2, 2), "42");
  par.manda("00003sim");
  short r = 0;
  EXPECT_EQ(YTAMTCP_modo_x_envia_e_recebe(&par.c, 1, "p", 1, &r, buf, sizeof buf, 1), 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(r)), "sim");
  EXPECT_EQ(par.chegou(6), "00001p");
}

TEST(Tcpframe, ReceiveIntoAFile) {
  const std::string m = mensagem(1300);  // two whole pieces and a part
  struct Case {
    int modo;
    std::string chega;
  };
  const Case cases[] = {{0, bytes({0x14, 0x05}) + m}, {1, "01300" + m}, {2, m + "\n"}};
  Par par;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.modo);
    yvtest::write_file("recebido.bin", "old contents, longer than nothing");
    par.manda(k.chega);
    EXPECT_EQ(YTAMTCP_modo_recebe_em_arq(&par.c, k.modo, "recebido.bin", 1), 0);
    EXPECT_EQ(yvtest::read_file("recebido.bin"), m);
  }
  par.manda(bytes({2, 0}) + "ok");
  EXPECT_EQ(YTAMTCP_recebe_em_arq(&par.c, "naoha/recebido.bin", 1), YTAMTCP_ERR_ARQUIVO);
  EXPECT_EQ(YTAMTCP_recebe_em_arq(&par.c, "curto.bin", 1), 0);
  EXPECT_EQ(yvtest::read_file("curto.bin"), "ok");
  EXPECT_EQ(YTAMTCP_modo_recebe_em_arq(&par.c, 7, "x.bin", 1), YTAMTCP_ERR_MODO);
  EXPECT_EQ(YTAMTCP_recebe_em_arq(&par.c, nullptr, 1), YTAMTCP_ERR_ARGUMENTO);
}

TEST(Tcpframe, StringBuffersAreFramedByTheirNul) {
  Par par;
  DYNSTR* pedido = nullptr;
  DYNSTR* resposta = nullptr;
  ASSERT_EQ(DYNSTR_cria_inic(&pedido, "consulta 1"), 0u);
  ASSERT_EQ(DYNSTR_cria_inic(&resposta, ">"), 0u);
  EXPECT_EQ(YTAMTCP_dynstr_so_envia(&par.c, pedido), 0);
  EXPECT_EQ(par.chegou(11), std::string("consulta 1", 11));
  par.manda(std::string("abc\0def\0", 8));
  EXPECT_EQ(YTAMTCP_dynstr_so_recebe(&par.c, resposta, 1), 0);
  EXPECT_STREQ(DYNSTR_str(resposta), ">abc");
  DYNSTR_limpa(resposta);
  EXPECT_EQ(YTAMTCP_dynstr_envia_e_recebe(&par.c, pedido, resposta, 1), 0);
  EXPECT_STREQ(DYNSTR_str(resposta), "def");
  EXPECT_EQ(YTAMTCP_dynstr_so_envia(&par.c, nullptr), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(YTAMTCP_dynstr_so_recebe(&par.c, nullptr, 1), YTAMTCP_ERR_ARGUMENTO);
  DYNSTR_destroi(pedido);
  DYNSTR_destroi(resposta);
}

// A receive from a silent peer gives up at its deadline, the POS's step
// running all the while.
TEST(Tcpframe, SilentPeerReachesTheDeadline) {
  Par par;
  yvrig::Clock relogio(1700000000);  // on a whole second
  ComPasso p;
  p.passo.relogio = &relogio;
  p.passo.avanco_ms = 10;
  char buf[8];
  short n = 0;
  EXPECT_EQ(YTAMTCP_x_so_recebe(&par.c, &n, buf, sizeof buf, 2), YTAMTCP_ERR_PRAZO_RECEPCAO);
  EXPECT_GE(relogio.elapsed_us(), 2000000);
  EXPECT_LT(relogio.elapsed_us(), 2100000);
  EXPECT_GE(p.passo.chamadas, 199);
  EXPECT_EQ(par.c.conectado, 1);  // the caller decides
  DYNSTR* d = nullptr;
  DYNSTR_cria(&d);
  EXPECT_EQ(YTAMTCP_dynstr_so_recebe(&par.c, d, 1), YTAMTCP_ERR_PRAZO_RECEPCAO);
  DYNSTR_destroi(d);
}

// A deadline of N seconds waits N seconds from wherever in a second it
// starts: a peer answering 400 ms into a 1-second deadline that began 700 ms
// past a whole second is answered, and a silent one is given up on no
// earlier than a second later.
TEST(Tcpframe, DeadlineCountsFromItsStartNotTheWholeSecond) {
  Par par;
  yvrig::Clock relogio(1700000000);
  relogio.advance_ms(700);
  ComPasso p;
  p.passo.relogio = &relogio;
  p.passo.avanco_ms = 10;
  p.passo.acao = [&] {
    if (p.passo.chamadas == 40) par.manda(bytes({2, 0}) + "ok");
  };
  char buf[8] = {};
  short n = 0;
  EXPECT_EQ(YTAMTCP_x_so_recebe(&par.c, &n, buf, sizeof buf, 1), 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "ok");

  p.passo.acao = nullptr;
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(YTAMTCP_x_so_recebe(&par.c, &n, buf, sizeof buf, 1), YTAMTCP_ERR_PRAZO_RECEPCAO);
  EXPECT_GE(relogio.elapsed_us() - antes, 1000000);
}

// A peer that takes nothing: the send gives up after its 5 seconds.
TEST(Tcpframe, SendDeadline) {
  Par par;
  yvrig::Clock relogio(1700000000);
  ComPasso p;
  p.passo.relogio = &relogio;
  p.passo.avanco_ms = 100;
  std::string enorme(16 << 20, 'x');  // more than the socket buffers hold
  EXPECT_EQ(YTAMTCP_modo_so_envia(&par.c, 2, enorme.data(), static_cast<int>(enorme.size())),
            YTAMTCP_ERR_PRAZO_ENVIO);
  EXPECT_GE(relogio.elapsed_us(), 5000000);
  EXPECT_GT(p.passo.chamadas, 0);
}

// The peer reset the connection: the next send fails.
TEST(Tcpframe, SendOverAResetConnection) {
  Par par;
  struct linger l = {1, 0};
  ::setsockopt(par.outro, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(par.outro);
  par.outro = -1;
  struct pollfd pf = {*reinterpret_cast<int*>(par.c.controle), POLLIN, 0};
  ASSERT_EQ(::poll(&pf, 1, 2000), 1);  // the reset has arrived
  EXPECT_EQ(YTAMTCP_so_envia(&par.c, "x", 1), YTAMTCP_ERR_ENVIO);
}

TEST(Tcpframe, NotConnected) {
  YTAMTCP_CNX c;
  std::memset(&c, 0x5A, sizeof c);
  YTAMTCP_cria(&c);
  EXPECT_STREQ(c.endereco, "");
  EXPECT_EQ(c.porta, 0);
  EXPECT_EQ(c.conectado, 0);
  EXPECT_EQ(c.prazo, 0);
  EXPECT_EQ(c.ender_local, nullptr);
  EXPECT_EQ(c.ender_remoto, nullptr);
  EXPECT_EQ(c.controle, nullptr);
  char buf[8];
  short n = 0;
  DYNSTR* d = nullptr;
  DYNSTR_cria(&d);
  EXPECT_EQ(YTAMTCP_so_envia(&c, "x", 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_EQ(YTAMTCP_x_so_recebe(&c, &n, buf, sizeof buf, 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_EQ(YTAMTCP_so_recebe(&c, buf, sizeof buf, 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_EQ(YTAMTCP_envia_e_recebe(&c, "x", 1, buf, sizeof buf, 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_EQ(YTAMTCP_recebe_em_arq(&c, "nada.bin", 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_FALSE(std::filesystem::exists("nada.bin"));
  EXPECT_EQ(YTAMTCP_dynstr_envia_e_recebe(&c, d, d, 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_EQ(YTAMTCP_so_envia(nullptr, "x", 1), YTAMTCP_ERR_DESCONECTADO);
  EXPECT_EQ(YTAMTCP_conecta(nullptr), YTAMTCP_ERR_ARGUMENTO);
  EXPECT_EQ(YTAMTCP_desconecta(&c), 0);
  EXPECT_EQ(YTAMTCP_destroi(&c), 0);
  EXPECT_EQ(YTAMTCP_destroi(nullptr), 0);
  YTAMTCP_cria(nullptr);
  DYNSTR_destroi(d);
}

TEST(Tcpframe, AddressAndPortChangeOnlyWhileDisconnected) {
  YTAMTCP_CNX c;
  YTAMTCP_cria(&c);
  YTAMTCP_muda_ip(&c, "10.1.2.3");
  EXPECT_STREQ(c.endereco, "10.1.2.3");
  for (const char* ruim : {"300.1.1.1", "caixa01", "", "10.1.2", "10.1.2.3 "}) {
    SCOPED_TRACE(ruim);
    YTAMTCP_muda_ip(&c, ruim);
    EXPECT_STREQ(c.endereco, "10.1.2.3");
  }
  YTAMTCP_muda_ip(&c, nullptr);
  YTAMTCP_muda_port(&c, 70000);
  YTAMTCP_muda_port(&c, -1);
  EXPECT_EQ(c.porta, 0);
  YTAMTCP_muda_port(&c, 65535);
  EXPECT_EQ(c.porta, 65535);

  Par par;
  YTAMTCP_muda_ip(&par.c, "10.1.2.3");
  YTAMTCP_muda_port(&par.c, 1);
  EXPECT_STREQ(par.c.endereco, "127.0.0.1");
  EXPECT_EQ(par.c.porta, par.servidor.port);
  EXPECT_EQ(YTAMTCP_conecta(&par.c), 0);  // already connected
  EXPECT_EQ(YTAMTCP_desconecta(&par.c), 0);
  EXPECT_EQ(par.c.conectado, 0);
  EXPECT_EQ(par.c.controle, nullptr);
  YTAMTCP_muda_port(&par.c, 1);
  EXPECT_EQ(par.c.porta, 1);
}

// The forced local port is the source port the server sees.
TEST(Tcpframe, ForcedLocalPort) {
  char local[YSQT_TAM_DESCRICAO];
  YSQT_endereco_local(local);
  if (local[0] == '\0') GTEST_SKIP() << "the host name has no IPv4 address";
  // The server listens on the loopback address: only a host address on
  // loopback reaches it.
  if (std::string(local).rfind("127.", 0) != 0) GTEST_SKIP() << "the host's address is " << local;
  const uint16_t porta_local = yvtest::port();
  Server s;
  YTAMTCP_CNX c;
  YTAMTCP_cria_com_port_forcado(&c, porta_local);
  ASSERT_NE(c.ender_local, nullptr);
  YTAMTCP_muda_ip(&c, "127.0.0.1");
  YTAMTCP_muda_port(&c, s.port);
  ASSERT_EQ(YTAMTCP_conecta(&c), 0);
  sockaddr_in outro = {};
  socklen_t len = sizeof outro;
  int fd = ::accept(s.fd, reinterpret_cast<sockaddr*>(&outro), &len);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ntohs(outro.sin_port), porta_local);
  ::close(fd);
  EXPECT_EQ(YTAMTCP_destroi(&c), 0);
  EXPECT_EQ(c.ender_local, nullptr);

  YTAMTCP_cria_com_port_forcado(&c, 0);
  EXPECT_EQ(c.ender_local, nullptr);
}

TEST(Tcpframe, ConnectFailures) {
  ComPasso p;
  YTAMTCP_CNX c;
  YTAMTCP_cria(&c);
  // No address yet.
  EXPECT_EQ(YTAMTCP_conecta(&c), YTAMTCP_ERR_ENDERECO);
  EXPECT_EQ(c.controle, nullptr);
  EXPECT_EQ(c.ender_remoto, nullptr);

  // Nothing listens: the refusal shows at the start or in the poll, and is
  // never taken for a connection.
  YTAMTCP_muda_ip(&c, "127.0.0.1");
  YTAMTCP_muda_port(&c, yvtest::refused_port());
  const int r = YTAMTCP_conecta(&c);
  EXPECT_TRUE(r == YTAMTCP_ERR_DISPARO || r == YTAMTCP_ERR_CONEXAO) << r;
  EXPECT_EQ(c.conectado, 0);
  EXPECT_EQ(c.controle, nullptr);
  EXPECT_EQ(c.ender_remoto, nullptr);
}

// A server whose backlog is full never answers the handshake: the connect
// waits, the POS's step running, until the socket library's 3 seconds pass
// or the poll reports an error.
TEST(Tcpframe, ConnectThatNeverCompletes) {
  Server s(0);
  YTAMTCP_CNX enche;
  YTAMTCP_cria(&enche);
  YTAMTCP_muda_ip(&enche, "127.0.0.1");
  YTAMTCP_muda_port(&enche, s.port);
  ASSERT_EQ(YTAMTCP_conecta(&enche), 0);

  YTAMTCP_CNX c;
  YTAMTCP_cria(&c);
  YTAMTCP_muda_ip(&c, "127.0.0.1");
  YTAMTCP_muda_port(&c, s.port);
  {
    yvrig::Clock relogio(1700000000);
    ComPasso p;
    p.passo.relogio = &relogio;
    p.passo.avanco_ms = 10;
    EXPECT_EQ(YTAMTCP_conecta(&c), YTAMTCP_ERR_PRAZO_CONEXAO);
    EXPECT_GE(relogio.elapsed_us(), 3000000);
    EXPECT_LT(relogio.elapsed_us(), 3100000);
    EXPECT_GE(p.passo.chamadas, 299);
  }
  EXPECT_EQ(c.conectado, 0);
  EXPECT_EQ(c.controle, nullptr);
  EXPECT_EQ(c.ender_remoto, nullptr);
  {
    // The socket goes away under the pending connect: the poll answers an
    // error.
    ComPasso p;
    p.passo.acao = [&] {
      if (c.controle != nullptr) YSQT_ve_se_desconectou(c.controle);
    };
    EXPECT_EQ(YTAMTCP_conecta(&c), YTAMTCP_ERR_CONEXAO);
    EXPECT_EQ(p.passo.chamadas, 1);
  }
  EXPECT_EQ(c.conectado, 0);
  EXPECT_EQ(c.controle, nullptr);
  EXPECT_EQ(c.ender_remoto, nullptr);
  YTAMTCP_destroi(&enche);
}

TEST(Tcpframe, DefaultStepAndHookAddress) {
  EXPECT_EQ(YTAMTCP_aponta_pf_escalador(), &YTAMTCP_pf_escalador);
  EXPECT_EQ(YTAMTCP_pf_escalador, nullptr);
  YTAMTCP_escalador();
}

namespace {

// ---- many connections at once ----

// The server's side of one message: read as the mode frames it (3: up to a
// NUL), or framed to go out. Reads wait at most 10 s for each byte.
bool le_bytes(int fd, size_t n, std::string& saida) {
  char buf[512];
  while (n > 0) {
    struct pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    ssize_t k = ::recv(fd, buf, std::min(n, sizeof buf), 0);
    if (k <= 0) return false;
    saida.append(buf, static_cast<size_t>(k));
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool le_quadro(int fd, int modo, std::string& m) {
  std::string cab;
  if (modo == 0 || modo == 1) {
    if (!le_bytes(fd, modo == 0 ? 2 : 5, cab)) return false;
    size_t n = modo == 0 ? static_cast<unsigned char>(cab[0]) + 256u * static_cast<unsigned char>(cab[1])
                         : static_cast<size_t>(std::stoul(cab));
    return le_bytes(fd, n, m);
  }
  const char fim = modo == 2 ? '\n' : '\0';
  for (std::string c; le_bytes(fd, 1, c); c.clear()) {
    if (c[0] == fim) return true;
    m += c;
  }
  return false;
}

std::string enquadra(int modo, const std::string& m) {
  if (modo == 0) return bytes({static_cast<int>(m.size() & 0xFF), static_cast<int>(m.size() >> 8)}) + m;
  if (modo == 1) {
    char d[6];
    std::snprintf(d, sizeof d, "%05zu", m.size());
    return d + m;
  }
  return m + (modo == 2 ? '\n' : '\0');
}

// A server of the test for one mode (3: strings): a thread for each
// connection, which reads one request after the other and does what it
// asks: "eco" answers it framed alike, "grande" answers more than the
// client's buffer holds, "digito" a five-digit length with a letter,
// "corta" half a message and the end, "fecha" only the end.
class ServidorDeQuadros {
 public:
  ServidorDeQuadros(int modo, int conexoes) : servidor_(conexoes + 8) {
    aceita_ = std::thread([this, modo] {
      for (;;) {
        int fd = servidor_.take();
        if (fd < 0 || fim_.load()) {
          if (fd >= 0) ::close(fd);
          return;
        }
        std::lock_guard<std::mutex> t(m_);
        trabalhos_.emplace_back([fd, modo] { atende(fd, modo); });
      }
    });
  }
  ~ServidorDeQuadros() {
    fim_ = true;
    // The accept returns on one last connection.
    YTAMTCP_CNX c;
    YTAMTCP_cria(&c);
    YTAMTCP_muda_ip(&c, "127.0.0.1");
    YTAMTCP_muda_port(&c, servidor_.port);
    YTAMTCP_conecta(&c);
    aceita_.join();
    YTAMTCP_destroi(&c);
    std::lock_guard<std::mutex> t(m_);
    for (auto& w : trabalhos_) w.join();
  }
  int porta() const { return servidor_.port; }

 private:
  static void atende(int fd, int modo) {
    for (;;) {
      std::string m;
      if (!le_quadro(fd, modo, m)) break;
      const std::string acao = m.substr(0, m.find(' '));
      std::string r;
      if (acao == "eco") {
        r = enquadra(modo, m);
      } else if (acao == "grande") {
        r = enquadra(modo, m + std::string(400, 'G'));
      } else if (acao == "digito") {
        r = "00a12" + m;
      } else if (acao == "corta") {
        r = enquadra(modo, m + std::string(100, 'c')).substr(0, 30);
      }
      if (!r.empty()) ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
      if (acao == "corta" || acao == "fecha" || acao == "digito") break;
    }
    ::close(fd);
  }

  Server servidor_;
  std::atomic<bool> fim_{false};
  std::thread aceita_;
  std::mutex m_;
  std::vector<std::thread> trabalhos_;
};

std::atomic<long> g_passos{0};
void passo_contado() { ++g_passos; }

}  // namespace

// 32 records on 32 threads at once for about two seconds, each connected to
// its own worker of one server: requests in the three modes and as strings,
// answers that echo, that do not fit the buffer, that carry a letter in
// their length, that stop in the middle or never come; every code and
// every byte received is what the answer called for, a record whose
// connection ended connects again, and the POS's step ran in all of them.
TEST(Tcpframe, ThirtyTwoRecordsOnThreadsAtOnce) {
  constexpr int kRegistros = 32;
  ServidorDeQuadros s0(0, kRegistros), s1(1, kRegistros), s2(2, kRegistros), s3(3, kRegistros);
  const int portas[] = {s0.porta(), s1.porta(), s2.porta(), s3.porta()};
  *YTAMTCP_aponta_pf_escalador() = passo_contado;
  std::mutex m;
  std::vector<std::string> falhas;
  std::atomic<int> trocas{0};
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::vector<std::thread> ts;
  for (int r = 0; r < kRegistros; ++r) {
    ts.emplace_back([&, r] {
      auto falha = [&](int rodada, const std::string& t) {
        std::lock_guard<std::mutex> g(m);
        falhas.push_back("registro " + std::to_string(r) + " rodada " + std::to_string(rodada) + ": " + t);
      };
      YTAMTCP_CNX c;
      YTAMTCP_cria(&c);
      YTAMTCP_muda_ip(&c, "127.0.0.1");
      unsigned semente = static_cast<unsigned>(r) * 2654435761u + 1;
      int modo = 0;
      for (int rodada = 0; rodada < 500 && std::chrono::steady_clock::now() < fim; ++rodada) {
        semente = semente * 1103515245u + 12345u;
        // Each connection speaks one mode, its server's.
        if (c.conectado == 0) {
          modo = static_cast<int>((semente >> 16) % 4);
          YTAMTCP_muda_port(&c, portas[modo]);
          if (YTAMTCP_conecta(&c) != YTAMTCP_OK) {
            falha(rodada, "conecta");
            break;
          }
        }
        static const char* const kAcoes[] = {"eco", "eco", "eco", "grande", "digito", "corta", "fecha"};
        const std::string acao = kAcoes[(semente >> 8) % 7];
        const std::string pedido = acao + " " + std::to_string(r) + "-" + std::to_string(rodada) +
                                   std::string((semente >> 4) % 200, 'p');
        int esperado = YTAMTCP_OK;
        std::string guardado = pedido;
        if (acao == "grande") {
          esperado = modo == 3 ? YTAMTCP_OK : YTAMTCP_ERR_TRUNCADA;
          guardado = modo == 3 ? pedido + std::string(400, 'G') : (pedido + std::string(400, 'G')).substr(0, 256);
        } else if (acao == "digito") {
          esperado = modo == 1 ? YTAMTCP_ERR_DIGITO : -1;  // another mode reads it as it may
        } else if (acao == "corta" || acao == "fecha") {
          esperado = YTAMTCP_ERR_RECEPCAO;
        }
        int codigo;
        std::string recebido;
        if (modo == 3) {
          DYNSTR* q = nullptr;
          DYNSTR* a = nullptr;
          DYNSTR_cria_inic(&q, pedido.c_str());
          DYNSTR_cria(&a);
          codigo = YTAMTCP_dynstr_envia_e_recebe(&c, q, a, 10);
          recebido = DYNSTR_str(a);
          DYNSTR_destroi(q);
          DYNSTR_destroi(a);
        } else {
          char buf[256];
          short n = 0;
          codigo = YTAMTCP_modo_x_envia_e_recebe(&c, modo, pedido.data(), static_cast<int>(pedido.size()), &n, buf,
                                                 sizeof buf, 10);
          recebido.assign(buf, static_cast<size_t>(std::max<short>(n, 0)));
        }
        ++trocas;
        if (esperado >= 0 && codigo != esperado) {
          falha(rodada, acao + " modo " + std::to_string(modo) + ": " + std::to_string(codigo));
        } else if (esperado == YTAMTCP_OK || esperado == YTAMTCP_ERR_TRUNCADA) {
          if (recebido != guardado) falha(rodada, acao + " modo " + std::to_string(modo) + ": bytes");
        }
        if (codigo == YTAMTCP_ERR_RECEPCAO && c.conectado != 0) falha(rodada, "conectado depois do fim");
        // After a length that is no number the stream holds no frame.
        if (acao == "digito") YTAMTCP_desconecta(&c);
      }
      YTAMTCP_destroi(&c);
    });
  }
  for (auto& t : ts) t.join();
  *YTAMTCP_aponta_pf_escalador() = nullptr;
  EXPECT_EQ(falhas, std::vector<std::string>{});
  EXPECT_GT(trocas.load(), kRegistros);
  EXPECT_GT(g_passos.load(), 0);
}
