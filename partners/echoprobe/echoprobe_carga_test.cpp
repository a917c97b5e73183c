// 32 echo probes at once on as many threads against loopback peers that answer right, wrong, in part, too much or not at all.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ecoyelt.h"
#include "fakeclock.hpp"
#include "yvtest.hpp"

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int kSondas = 32;
constexpr int kRodadas = 8;
constexpr int kMaisRodadas = 400;
constexpr auto kCarga = std::chrono::seconds(3);

enum class Modo { Certo, Igual, Fecha, Metade, Lixo, Longo };

// Many connections at once on one thread: reads each probe and answers it
// as the mode says, then waits for the probe to close.
class Peer {
 public:
  explicit Peer(Modo modo) : modo_(modo), fd_(::socket(AF_INET, SOCK_STREAM, 0)), porta_(yvtest::port()) {
    const int um = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A backlog for every probe at once: a dropped connection would be
    // tried again only a second later.
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 128) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~Peer() {
    fim_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  bool ok() const { return ok_; }
  int porta() const { return porta_; }

 private:
  struct Conexao {
    std::string lido;
    bool respondeu = false;
  };
  void responde(int c, Conexao& k) {
    std::string r = k.lido.substr(0, ECOYELT_TAM_SONDA);
    r[4] = static_cast<char>(static_cast<unsigned char>(r[4]) ^ ECOYELT_MASCARA);
    switch (modo_) {
      case Modo::Certo: break;
      case Modo::Igual: r = k.lido.substr(0, ECOYELT_TAM_SONDA); break;
      case Modo::Fecha: r.clear(); break;
      case Modo::Metade: r.resize(3); break;
      case Modo::Lixo: r = std::string(ECOYELT_TAM_SONDA, '\0'); break;
      case Modo::Longo: r += std::string(100, 'x'); break;
    }
    if (!r.empty()) ::send(c, r.data(), r.size(), MSG_NOSIGNAL);
    k.respondeu = true;
  }
  void serve() {
    std::map<int, Conexao> conexoes;
    while (!fim_) {
      std::vector<pollfd> p{{fd_, POLLIN, 0}};
      for (const auto& [c, k] : conexoes) p.push_back({c, POLLIN, 0});
      if (::poll(p.data(), p.size(), 20) <= 0) continue;
      if ((p[0].revents & POLLIN) != 0) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c >= 0) conexoes[c];
      }
      for (std::size_t i = 1; i < p.size(); ++i) {
        if (p[i].revents == 0) continue;
        const int c = p[i].fd;
        Conexao& k = conexoes[c];
        char buf[64];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n > 0) k.lido.append(buf, static_cast<std::size_t>(n));
        const bool tem_sonda = k.lido.size() >= ECOYELT_TAM_SONDA;
        if (tem_sonda && !k.respondeu) responde(c, k);
        // Closing right after the answer is the Fecha and Metade peers' way.
        if (n <= 0 || (k.respondeu && (modo_ == Modo::Fecha || modo_ == Modo::Metade))) {
          ::close(c);
          conexoes.erase(c);
        }
      }
    }
    for (const auto& [c, k] : conexoes) ::close(c);
  }

  Modo modo_;
  int fd_;
  int porta_;
  bool ok_ = false;
  std::atomic<bool> fim_{false};
  std::thread thread_;
};

void cede() { std::this_thread::yield(); }

// The clock stands still: no deadline of the probe passes, so each answer
// depends on the peer alone, however loaded the machine.
TEST(EchoProbeLoad, ThirtyTwoProbesAtOnce) {
  yvtest::fakeclock_set(15, 12, 2026, 10, 0, 0);
  struct Alvo {
    std::unique_ptr<Peer> peer;
    int flags;
    int resultado;
  };
  std::vector<Alvo> alvos;
  for (const auto& [modo, resultado] : std::vector<std::pair<Modo, int>>{{Modo::Certo, ECOYELT_OK},
                                                                          {Modo::Igual, ECOYELT_RESPOSTA_ERRADA},
                                                                          {Modo::Fecha, ECOYELT_RECEPCAO_FALHOU},
                                                                          {Modo::Metade, ECOYELT_RECEPCAO_FALHOU},
                                                                          {Modo::Lixo, ECOYELT_RESPOSTA_ERRADA},
                                                                          {Modo::Longo, ECOYELT_OK}}) {
    alvos.push_back({std::make_unique<Peer>(modo), 0, resultado});
    ASSERT_TRUE(alvos.back().peer->ok());
  }
  // A connection test alone on a peer that would answer a probe wrong.
  alvos.push_back({std::make_unique<Peer>(Modo::Igual), ECOYELT_SO_CONEXAO, ECOYELT_OK});
  const int recusada = yvtest::refused_port();

  const auto inicio = Relogio::now();
  std::mutex m;
  std::vector<std::string> falhas;
  std::atomic<int> sondas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kSondas; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRodadas || (r < kMaisRodadas && Relogio::now() - inicio < kCarga); ++r) {
        const std::size_t k = static_cast<std::size_t>(t + r) % (alvos.size() + 1);
        const bool recusa = k == alvos.size();
        const int porta = recusa ? recusada : alvos[k].peer->porta();
        const int esperado = recusa ? ECOYELT_CONEXAO_FALHOU : alvos[k].resultado;
        const int obtido = ECOYELT_flag_testa("127.0.0.1", porta, cede, recusa ? 0 : alvos[k].flags);
        ++sondas;
        if (obtido != esperado) {
          std::lock_guard<std::mutex> l(m);
          falhas.push_back("probe " + std::to_string(t) + " round " + std::to_string(r) + " target " +
                           std::to_string(k) + ": " + std::to_string(obtido) + ", not " + std::to_string(esperado));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& f : falhas) ADD_FAILURE() << f;
  EXPECT_GE(sondas.load(), kSondas * kRodadas);
  // Still answering after it all.
  EXPECT_EQ(ECOYELT_testa("127.0.0.1", alvos[0].peer->porta(), cede), ECOYELT_OK);
  yvtest::fakeclock_clear();
}

}  // namespace
