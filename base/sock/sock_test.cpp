// Client sockets over loopback: connect results, deadlines on the rig's
// virtual clock, sends and receives, lost connections and the address helpers.
#include "sock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "rig.hpp"
#include "sock_testutil.hpp"
#include "yvtest.hpp"

using namespace socktest;


// A refused attempt also makes the socket writable: the poll answers 2 (not
// connected) and closes the socket.
TEST(Sock, ConnectToAClosedPort) {
  Record c;
  YSQT_ender e = loopback(yvtest::refused_port());
  int start = YSQT_dispara_conexao(c.r, &e, 5, nullptr);
  ASSERT_TRUE(start == 0 || start == 4);
  if (start == 0) {
    EXPECT_EQ(wait_connect(c.r), 2);
    EXPECT_EQ(*reinterpret_cast<int*>(c.r), -1);
    EXPECT_EQ(YSQT_envia_um_byte(c.r, 'x'), 2);
  }
  unsigned char b;
  EXPECT_EQ(YSQT_recebe_um_byte(c.r, &b), 1);
  EXPECT_EQ(YSQT_ve_se_conectou(c.r), 2);
  EXPECT_EQ(YSQT_continua_conectado(c.r), 7);
}

// A second start answers 4 and keeps the first connection.
TEST(Sock, SecondStartKeepsTheFirstConnection) {
  Server s;
  Record c;
  YSQT_ender e = loopback(s.port);
  ASSERT_EQ(YSQT_dispara_cnx_opc(123, c.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(c.r), 1);
  int fd = *reinterpret_cast<int*>(c.r);
  EXPECT_EQ(YSQT_dispara_conexao(c.r, &e, 0, nullptr), 4);
  EXPECT_EQ(*reinterpret_cast<int*>(c.r), fd);
  EXPECT_EQ(YSQT_continua_conectado(c.r), 0);
}

// A peer that never answers the handshake: 0 until the deadline of 5 whole
// seconds, then 3 with the socket closed.
TEST(Sock, ConnectDeadline) {
  Server s(0);
  Record filler, c;
  YSQT_ender e = loopback(s.port);
  // The first connection fills the backlog; the next handshake goes unanswered.
  ASSERT_EQ(YSQT_dispara_conexao(filler.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(filler.r), 1);
  yvrig::Clock clock(1700000000);  // on a whole second
  ASSERT_EQ(YSQT_dispara_conexao(c.r, &e, 5, nullptr), 0);
  EXPECT_EQ(YSQT_ve_se_conectou(c.r), 0);
  clock.advance_ms(4999);
  EXPECT_EQ(YSQT_ve_se_conectou(c.r), 0);
  clock.advance_ms(1);
  EXPECT_EQ(YSQT_ve_se_conectou(c.r), 3);
  EXPECT_EQ(YSQT_ve_se_conectou(c.r), 2);
}

// Bytes and blocks both ways; validation and disconnection deadlines.
TEST(Sock, ExchangeValidateDisconnect) {
  Server s;
  Record c;
  YSQT_ender e = loopback(s.port);
  ASSERT_EQ(YSQT_dispara_conexao(c.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(c.r), 1);
  int peer = s.take();
  ASSERT_GE(peer, 0);
  EXPECT_EQ(YSQT_envia_um_byte(c.r, 'A'), 0);
  int sent = -5;
  EXPECT_EQ(YSQT_envia_um_bloco(c.r, "bcd", 3, &sent), 0);
  EXPECT_EQ(sent, 3);
  sent = -5;
  EXPECT_EQ(YSQT_envia_um_bloco(c.r, "x", 0, &sent), 0);
  EXPECT_EQ(sent, -5);
  EXPECT_EQ(YSQT_tx_vazio(c.r), 0);
  char buf[8] = {};
  size_t got = 0;
  for (int i = 0; i < 1000 && got < 4; ++i) {
    ssize_t k = ::recv(peer, buf + got, sizeof buf - got, MSG_DONTWAIT);
    if (k > 0) got += static_cast<size_t>(k);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(std::string(buf, got), "Abcd");
  unsigned char b = 0;
  EXPECT_EQ(YSQT_recebe_um_byte(c.r, &b), 1);
  ASSERT_EQ(::send(peer, "yz", 2, 0), 2);
  EXPECT_EQ(receive_some(c.r, 2), "yz");

  yvrig::Clock clock(1700000000);
  EXPECT_EQ(YSQT_dispara_validacao(c.r, 2), 0);
  EXPECT_EQ(YSQT_ve_se_revalidou(c.r), 1);
  clock.advance_ms(2000);
  EXPECT_EQ(YSQT_ve_se_revalidou(c.r), 3);
  EXPECT_EQ(YSQT_dispara_desconexao(c.r, 1), 0);
  EXPECT_EQ(YSQT_ve_se_desconectou(c.r), 1);
  EXPECT_EQ(YSQT_dispara_desconexao(c.r, 1), 2);
  ::close(peer);

  // Reconnecting on the same record, then a late disconnection.
  ASSERT_EQ(YSQT_dispara_conexao(c.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(c.r), 1);
  EXPECT_EQ(YSQT_dispara_desconexao(c.r, 1), 0);
  clock.advance_ms(1000);
  EXPECT_EQ(YSQT_ve_se_desconectou(c.r), 3);
}

// A peer that closes: the next receive answers 2 and the record has no
// socket; a reset connection is lost for the health checks.
TEST(Sock, PeerCloseAndReset) {
  Server s;
  Record c, d;
  YSQT_ender e = loopback(s.port);
  ASSERT_EQ(YSQT_dispara_conexao(c.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(c.r), 1);
  int peer = s.take();
  ::send(peer, "bye", 3, 0);
  ::close(peer);
  EXPECT_EQ(receive_some(c.r, 3), "bye");
  char buf[8];
  int n = 0;
  int res = 1;
  for (int i = 0; i < 1000 && res == 1; ++i) res = YSQT_recebe_um_bloco(c.r, buf, sizeof buf, &n);
  EXPECT_EQ(res, 2);
  EXPECT_EQ(*reinterpret_cast<int*>(c.r), -1);
  unsigned char b;
  EXPECT_EQ(YSQT_recebe_um_byte(c.r, &b), 1);

  ASSERT_EQ(YSQT_dispara_conexao(d.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(d.r), 1);
  peer = s.take();
  struct linger l = {1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(peer);  // reset
  res = 0;
  for (int i = 0; i < 1000 && (res = YSQT_continua_conectado(d.r)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(res, 7);
  EXPECT_EQ(YSQT_dispara_validacao(d.r, 1), 7);
  EXPECT_EQ(YSQT_tx_vazio(d.r), 2);
}

// A socket numbered above FD_SETSIZE connects, sends and receives.
TEST(Sock, DescriptorAboveFdSetSize) {
  yvrig::HighDescriptors high;
  if (!high.ok()) GTEST_SKIP() << "descriptor limit too low";
  Server s;
  Record c;
  YSQT_ender e = loopback(s.port);
  ASSERT_EQ(YSQT_dispara_conexao(c.r, &e, 0, nullptr), 0);
  ASSERT_GE(*reinterpret_cast<int*>(c.r), FD_SETSIZE);
  ASSERT_EQ(wait_connect(c.r), 1);
  int peer = s.take();
  ::send(peer, "hi", 2, 0);
  EXPECT_EQ(receive_some(c.r, 2), "hi");
  ::close(peer);
}

TEST(Sock, Addresses) {
  struct Case {
    const char* text;
    int result;
  };
  const Case cases[] = {{"10.0.0.300", 6}, {"10.0.0.3", 0}, {"abc", 6}, {"", 6}, {"1.2.3", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    YSQT_ender e;
    EXPECT_EQ(YSQT_inet_addr(&e, c.text, 1), c.result);
  }
  YSQT_ender e;
  char text[YSQT_TAM_DESCRICAO];
  ASSERT_EQ(YSQT_inet_addr(&e, "192.168.1.250", 8080), 0);
  EXPECT_EQ(YSQT_extrai_port(&e), 8080);
  YSQT_soma_em_endereco(&e, 10);
  YSQT_descreve_apenas_ip(text, &e);
  EXPECT_STREQ(text, "192.168.1.4");
  YSQT_soma_em_endereco(&e, -5);
  YSQT_descreve_apenas_ip(text, &e);
  EXPECT_STREQ(text, "192.168.1.255");
  // Any int: the sum must not overflow on the way to its modulo.
  YSQT_soma_em_endereco(&e, INT_MAX);
  YSQT_descreve_apenas_ip(text, &e);
  EXPECT_STREQ(text, "192.168.1.254");
  YSQT_soma_em_endereco(&e, INT_MIN);
  YSQT_descreve_apenas_ip(text, &e);
  EXPECT_STREQ(text, "192.168.1.254");
  ASSERT_EQ(YSQT_inet_addr(&e, "127.0.0.1", 80), 0);
  YSQT_descreve_endereco(text, &e);
  EXPECT_STREQ(text, "127.0.0.1:80");
  YSQT_altera_port(&e, 65535);
  YSQT_descreve_endereco(text, &e);
  EXPECT_STREQ(text, "127.0.0.1:65535");
  e.sin_family = AF_INET6;
  YSQT_descreve_apenas_ip(text, &e);
  EXPECT_STREQ(text, "?(10)");
  EXPECT_EQ(YSQT_resolve_nome("localhost", &e), 5);
  YSQT_inet_ntoa(text, "localhost");
  EXPECT_STREQ(text, "127.0.0.1");
  YSQT_inet_ntoa(text, "");
  EXPECT_STREQ(text, "");
  EXPECT_EQ(YSQT_tam_ctrl, 488);
  EXPECT_EQ(YSQT_tam_ender, 16);
}
