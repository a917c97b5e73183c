// Load tests of the servers over the WebSocket library: many clients at once on threads of their own, each round checked against what it sent, against a server whose passes run on one thread; blocking client connections with deadlines, server frames read off a buffer, the hostile inputs of the fuzz corpora.
#ifndef YV_WEBSOCK_CARGA_TESTE_HPP
#define YV_WEBSOCK_CARGA_TESTE_HPP

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "websock_teste.hpp"

namespace wscarga {

using wsteste::cabecalho;
using wsteste::quadro;
using Relogio = std::chrono::steady_clock;

// A client's connection to the server of the test, closed with the object.
// Every wait is bounded: a server that stops answering fails the round,
// never the whole test by hanging.
class Conexao {
 public:
  explicit Conexao(int porta) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    int um = 1;
    if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  }
  ~Conexao() {
    if (fd_ >= 0) ::close(fd_);
  }
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Everything, within ms; false when the peer is gone or takes nothing.
  bool envia(std::string_view bytes, int ms = 5000) const {
    const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (Relogio::now() >= fim) return false;
      pollfd p = {fd_, POLLOUT, 0};
      ::poll(&p, 1, 50);
    }
    return true;
  }

  enum class Fim { kPronto, kFechou, kPrazo };
  // Reads into buf until pronto(buf) holds (it may take what it read off
  // buf), the peer closes (or resets), or ms pass.
  Fim le_ate(std::string& buf, const std::function<bool(std::string&)>& pronto, int ms) const {
    const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
    char bloco[16384];
    while (!pronto(buf)) {
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
      if (resta <= 0) return Fim::kPrazo;
      pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(resta, 100))) <= 0) continue;
      ssize_t n = ::recv(fd_, bloco, sizeof bloco, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return pronto(buf) ? Fim::kPronto : Fim::kFechou;
      if (n > 0) buf.append(bloco, static_cast<size_t>(n));
    }
    return Fim::kPronto;
  }

  // Bytes sent and not yet acknowledged: a connection the server's kernel
  // still holds outside its accept queue (the listen backlog of 5 was full,
  // so the handshake's last ACK was dropped) takes none, and the server
  // never saw it. Any other silence is the server's.
  bool nao_chegou() const {
    int n = 0;
    return ::ioctl(fd_, TIOCOUTQ, &n) == 0 && n > 0;
  }

  // Gone at once, with a reset: a client that vanishes in the middle.
  void corta() {
    linger l = {1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// How the first answer of a round came: whole; the connection closed without
// a byte (the server's table was full: it closes such a connection at once);
// never taken by the server's kernel (its listen backlog was full); or a
// failure: the server took the request and did not answer it.
enum class Primeira { kVeio, kRecusada, kFora, kFalha };
inline Primeira primeira_resposta(const Conexao& c, std::string_view pedido, std::string& buf,
                                  const std::function<bool(std::string&)>& pronto, int ms = 15000) {
  if (!c.envia(pedido)) return Primeira::kRecusada;
  const auto fim = c.le_ate(buf, pronto, ms);
  if (fim == Conexao::Fim::kPronto) return Primeira::kVeio;
  if (buf.empty() && fim == Conexao::Fim::kFechou) return Primeira::kRecusada;
  if (buf.empty() && fim == Conexao::Fim::kPrazo && c.nao_chegou()) return Primeira::kFora;
  return Primeira::kFalha;
}

// The server's next frame (unmasked, as a server sends it) taken off the
// front of buf: its first byte and payload; false while it is incomplete.
inline bool tira_quadro(std::string& buf, unsigned char& primeiro, std::string& carga) {
  if (buf.size() < 2) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
  size_t cabecalho = 2;
  uint64_t n = b[1] & 0x7F;
  if (n == 126) {
    if (buf.size() < 4) return false;
    n = (uint64_t{b[2]} << 8) | b[3];
    cabecalho = 4;
  } else if (n == 127) {
    if (buf.size() < 10) return false;
    n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | b[2 + i];
    cabecalho = 10;
  }
  if (buf.size() < cabecalho + n) return false;
  primeiro = b[0];
  carga = buf.substr(cabecalho, static_cast<size_t>(n));
  buf.erase(0, cabecalho + static_cast<size_t>(n));
  return true;
}

// The end of an HTTP answer: its header and as many bytes as its
// Content-Length says (none without one).
inline bool resposta_inteira(const std::string& r) {
  const size_t fim = r.find("\r\n\r\n");
  if (fim == std::string::npos) return false;
  const std::string tam = cabecalho(r.substr(0, fim + 2), "Content-Length");
  return tam.empty() || r.size() >= fim + 4 + std::stoul(tam);
}

// The body of an HTTP answer, after its empty line.
inline std::string corpo_de(const std::string& r) {
  const size_t fim = r.find("\r\n\r\n");
  return fim == std::string::npos ? std::string() : r.substr(fim + 4);
}

// The seed inputs of a fuzz target's corpus: each file without its first
// byte, which only selects the target's mode, so the rest is what a hostile
// peer sends.
inline std::vector<std::string> corpus(const std::string& pasta) {
  std::vector<std::string> v;
  for (const auto& f : std::filesystem::directory_iterator(pasta)) {
    std::string bytes = yvtest::read_file(f.path().string());
    if (bytes.size() > 1) v.push_back(bytes.substr(1));
  }
  std::sort(v.begin(), v.end());
  return v;
}

// What every client found: counts by kind of round and the failures, each
// with the client and round it came from.
class Relato {
 public:
  void conta(const std::string& tipo) {
    std::lock_guard<std::mutex> t(m_);
    ++contagens_[tipo];
  }
  void falha(int cliente, int rodada, const std::string& texto) {
    std::lock_guard<std::mutex> t(m_);
    falhas_.push_back("cliente " + std::to_string(cliente) + " rodada " + std::to_string(rodada) + ": " + texto);
  }
  std::map<std::string, int> contagens() const {
    std::lock_guard<std::mutex> t(m_);
    return contagens_;
  }
  std::vector<std::string> falhas() const {
    std::lock_guard<std::mutex> t(m_);
    return falhas_;
  }
  std::string resumo() const {
    std::lock_guard<std::mutex> t(m_);
    std::string s;
    for (const auto& [tipo, n] : contagens_) s += tipo + "=" + std::to_string(n) + " ";
    return s;
  }

 private:
  mutable std::mutex m_;
  std::map<std::string, int> contagens_;
  std::vector<std::string> falhas_;
};

// `clientes` threads at once, each running rounds (its number, the round's,
// a generator of its own) until `duracao` has passed or it ran `rodadas`.
inline void em_paralelo(int clientes, std::chrono::milliseconds duracao, int rodadas,
                        const std::function<void(int, int, std::mt19937&)>& rodada) {
  const auto fim = Relogio::now() + duracao;
  std::vector<std::thread> ts;
  for (int c = 0; c < clientes; ++c) {
    ts.emplace_back([&, c] {
      std::mt19937 g(static_cast<unsigned>(c) * 7919u + 17u);
      for (int r = 0; r < rodadas && Relogio::now() < fim; ++r) rodada(c, r, g);
    });
  }
  for (auto& t : ts) t.join();
}

// A number in [0, n).
inline int sorteia(std::mt19937& g, int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); }

inline std::string bytes_aleatorios(std::mt19937& g, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

// A message as a client sends it: masked, in one frame or in up to three
// fragments with pings ("pi") between them, counted into pings.
inline std::string mensagem_cliente(std::mt19937& g, const std::string& texto, int& pings) {
  const std::string mascara = bytes_aleatorios(g, 4);
  const int partes = texto.size() < 3 ? 1 : 1 + sorteia(g, 3);
  if (partes == 1) return quadro(0x81, texto, mascara);
  std::string out;
  size_t ini = 0;
  for (int i = 0; i < partes; ++i) {
    const size_t fim = i + 1 == partes ? texto.size() : ini + (texto.size() - ini) / 2;
    const int op = i == 0 ? 0x01 : 0x00;
    out += quadro((i + 1 == partes ? 0x80 : 0x00) | op, texto.substr(ini, fim - ini), mascara);
    if (i + 1 < partes && sorteia(g, 2) == 0) {
      out += quadro(0x89, "pi", mascara);
      ++pings;
    }
    ini = fim;
  }
  return out;
}

// A server in the test's process: `passo` runs on a thread of its own until
// the object goes (the passes, and whatever the application does between
// them), as a POS's main loop runs them.
class Servico {
 public:
  explicit Servico(std::function<void()> passo) : t_([this, passo] {
    while (!fim_.load()) passo();
  }) {}
  ~Servico() { para(); }
  void para() {
    fim_ = true;
    if (t_.joinable()) t_.join();
  }

 private:
  std::atomic<bool> fim_{false};
  std::thread t_;
};

}  // namespace wscarga

#endif
