// Echo probe against loopback peers in test threads: a right echo, a plain echo, a silent peer, none.
#include "ecoyelt.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "fakeclock.hpp"
#include "yvtest.hpp"

namespace {

enum class Modo { Certo, Igual, Mudo };

class PeerEco;
// The test's peer, whose answer the probe's clock waits for.
std::atomic<const PeerEco*> g_peer{nullptr};

// One connection on 127.0.0.1: reads the probe and answers it as the mode says.
class PeerEco {
 public:
  explicit PeerEco(Modo modo, int porta = yvtest::port()) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int um = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 2) == 0;
    porta_ = porta;
    if (!ok_) return;
    responde_ = modo != Modo::Mudo;
    g_peer = this;
    thread_ = std::thread([this, modo] { serve(modo); });
  }
  ~PeerEco() {
    g_peer = nullptr;
    fim_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  bool ok() const { return ok_; }
  int porta() const { return porta_; }
  int bytes_recebidos() const { return recebidos_; }
  // Whether the probe has sent something the peer has yet to answer: the
  // connection waits to be taken or is being taken, bytes wait in it, or are
  // being read or were read. Read in the order the peer moves them, so that
  // none is missed in between.
  bool devendo() const {
    if (!responde_ || respondeu_) return false;
    pollfd pendente{fd_, POLLIN, 0};
    if (::poll(&pendente, 1, 0) > 0) return true;  // not accepted yet
    if (aceitando_) return true;                     // taken, not yet stored
    const int c = conexao_;
    int n = 0;
    if (c >= 0 && ::ioctl(c, FIONREAD, &n) == 0 && n > 0) return true;
    return lendo_ || recebidos_ > 0;
  }

 private:
  void serve(Modo modo) {
    pollfd p{fd_, POLLIN, 0};
    while (!fim_ && ::poll(&p, 1, 50) == 0) {
    }
    if (fim_) return;
    aceitando_ = true;
    const int c = ::accept(fd_, nullptr, nullptr);
    conexao_ = c;
    aceitando_ = false;
    unsigned char buf[ECOYELT_TAM_SONDA];
    pollfd pc{c, POLLIN, 0};
    while (!fim_ && recebidos_ < ECOYELT_TAM_SONDA) {
      if (::poll(&pc, 1, 50) <= 0) continue;
      lendo_ = true;
      const ssize_t k = ::recv(c, buf + recebidos_, ECOYELT_TAM_SONDA - recebidos_, 0);
      if (k > 0) recebidos_ += static_cast<int>(k);
      lendo_ = false;
      if (k <= 0) break;
    }
    if (recebidos_ == ECOYELT_TAM_SONDA && modo != Modo::Mudo) {
      if (modo == Modo::Certo) buf[4] ^= ECOYELT_MASCARA;
      ::send(c, buf, sizeof buf, MSG_NOSIGNAL);
    }
    respondeu_ = true;
    while (!fim_ && ::poll(&pc, 1, 50) == 0) {
    }
    conexao_ = -1;
    ::close(c);
  }

  int fd_;
  int porta_ = 0;
  bool ok_ = false;
  std::atomic<bool> fim_{false};
  std::atomic<int> recebidos_{0};
  std::atomic<int> conexao_{-1};
  bool responde_ = false;
  std::atomic<bool> respondeu_{false};
  std::atomic<bool> lendo_{false};
  std::atomic<bool> aceitando_{false};
  std::thread thread_;
};

std::atomic<int> g_segundos{0};

// Each wait of the probe moves the test's clock one second on, once the
// peer's thread has answered what the probe sent (a minute of real time at
// most).
void avanca_relogio() {
  for (int i = 0; i < 60000; ++i) {
    const PeerEco* p = g_peer.load();
    if (p == nullptr || !p->devendo()) break;
    ::usleep(1000);
  }
  ++g_segundos;
  yvtest::fakeclock_advance(1);
}

class EchoProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
    g_segundos = 0;
  }
  void TearDown() override { yvtest::fakeclock_clear(); }
};

TEST_F(EchoProbe, AnswersByThePeer) {
  struct Caso {
    Modo modo;
    int resultado;
  };
  // A plain echo fails: the challenge must come back masked.
  const Caso casos[] = {{Modo::Certo, ECOYELT_OK}, {Modo::Igual, ECOYELT_RESPOSTA_ERRADA}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    PeerEco peer(c.modo);
    ASSERT_TRUE(peer.ok());
    EXPECT_EQ(ECOYELT_testa("127.0.0.1", peer.porta(), avanca_relogio), c.resultado);
  }
}

TEST_F(EchoProbe, SilentPeerTimesOutAfterFiveSeconds) {
  PeerEco peer(Modo::Mudo);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(ECOYELT_testa("127.0.0.1", peer.porta(), avanca_relogio), ECOYELT_RESPOSTA_PRAZO);
  EXPECT_GE(g_segundos.load(), 5);
  EXPECT_LE(g_segundos.load(), 8);
}

TEST_F(EchoProbe, ConnectionOnlyTests) {
  {
    // The probe's own port for a bare connection: taken by number.
    if (!yvtest::hold_port(ECOYELT_PORTA_SO_CONEXAO)) GTEST_SKIP() << "port 139 is taken here";
    PeerEco peer(Modo::Mudo, ECOYELT_PORTA_SO_CONEXAO);
    ASSERT_TRUE(peer.ok());
    EXPECT_EQ(ECOYELT_testa("127.0.0.1", ECOYELT_PORTA_SO_CONEXAO, nullptr), ECOYELT_OK);
    EXPECT_EQ(peer.bytes_recebidos(), 0);
  }
  PeerEco peer(Modo::Mudo);
  EXPECT_EQ(ECOYELT_flag_testa("127.0.0.1", peer.porta(), nullptr, ECOYELT_SO_CONEXAO), ECOYELT_OK);
  EXPECT_EQ(peer.bytes_recebidos(), 0);
}

// The default port is the point: taken by number.
TEST_F(EchoProbe, PortZeroIsTheDefaultPort) {
  if (!yvtest::hold_port(ECOYELT_PORTA_PADRAO)) GTEST_SKIP() << "port 29999 is taken here";
  PeerEco peer(Modo::Certo, ECOYELT_PORTA_PADRAO);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(ECOYELT_testa("127.0.0.1", 0, avanca_relogio), ECOYELT_OK);
}

TEST_F(EchoProbe, BadAddressesAndNoPeer) {
  EXPECT_EQ(ECOYELT_testa(nullptr, 1, nullptr), ECOYELT_ENDERECO_INVALIDO);
  EXPECT_EQ(ECOYELT_testa("localhost", 1, nullptr), ECOYELT_ENDERECO_INVALIDO);
  EXPECT_EQ(ECOYELT_testa("1.2.3", 1, nullptr), ECOYELT_ENDERECO_INVALIDO);
  // Nothing listens: the refused connection is a failed connection.
  EXPECT_EQ(ECOYELT_testa("127.0.0.1", yvtest::refused_port(), avanca_relogio), ECOYELT_CONEXAO_FALHOU);
}

// A port outside 0-65535 is a bad address, nothing sent: cut to 16 bits,
// the probe went to another port (95535 probed 29999). The peer listens
// where the cut ones would land.
TEST_F(EchoProbe, PortOutsideSixteenBitsIsABadAddress) {
  PeerEco peer(Modo::Certo);
  ASSERT_TRUE(peer.ok());
  for (const int porta : {peer.porta() + 65536, peer.porta() - 65536, peer.porta() + 2 * 65536, 65536}) {
    SCOPED_TRACE(porta);
    EXPECT_EQ(ECOYELT_testa("127.0.0.1", porta, avanca_relogio), ECOYELT_ENDERECO_INVALIDO);
    EXPECT_EQ(ECOYELT_flag_testa("127.0.0.1", porta, nullptr, ECOYELT_SO_CONEXAO), ECOYELT_ENDERECO_INVALIDO);
    EXPECT_EQ(peer.bytes_recebidos(), 0);
  }
  EXPECT_EQ(ECOYELT_testa("127.0.0.1", peer.porta(), avanca_relogio), ECOYELT_OK);
}

// The top port is still a port; -1 and 131071, which cut to 16 bits land
// on it, are none. Taken by number.
TEST_F(EchoProbe, TopPortIsStillAPort) {
  if (!yvtest::hold_port(65535)) GTEST_SKIP() << "port 65535 is taken here";
  PeerEco peer(Modo::Certo, 65535);
  ASSERT_TRUE(peer.ok());
  for (const int porta : {-1, 65536 + 65535}) {
    SCOPED_TRACE(porta);
    EXPECT_EQ(ECOYELT_testa("127.0.0.1", porta, avanca_relogio), ECOYELT_ENDERECO_INVALIDO);
    EXPECT_EQ(peer.bytes_recebidos(), 0);
  }
  EXPECT_EQ(ECOYELT_testa("127.0.0.1", 65535, avanca_relogio), ECOYELT_OK);
}

}  // namespace
