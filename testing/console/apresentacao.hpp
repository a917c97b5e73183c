// Loopback presentations for the tests of the console libraries: a presentation listening for the checkout, one connecting to it, and the frames of what arrived.
#ifndef YV_TEST_APRESENTACAO_HPP
#define YV_TEST_APRESENTACAO_HPP

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "yvtest.hpp"

namespace yvtest {

inline std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// One end of a connection with a presentation.
class Conexao {
 public:
  explicit Conexao(int fd = -1) : fd_(fd) {}
  Conexao(Conexao&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Conexao& operator=(Conexao&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Conexao() { fecha(); }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void fecha() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes with a reset, as a presentation that is switched off.
  void derruba() {
    struct linger l = {1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    fecha();
  }
  bool envia(const std::string& s) const {
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // What arrived, waiting up to ms of real time for n bytes.
  std::string recebe(size_t n, int ms = 3000) const {
    std::string s;
    char buf[4096];
    while (s.size() < n) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) break;
      ssize_t k = ::recv(fd_, buf, std::min(sizeof buf, n - s.size()), 0);
      if (k <= 0) break;
      s.append(buf, static_cast<size_t>(k));
    }
    return s;
  }
  // Whatever arrived, waiting at most ms for the first byte.
  std::string disponivel(int ms = 0) const {
    std::string s;
    char buf[4096];
    struct pollfd p = {fd_, POLLIN, 0};
    if (ms > 0) ::poll(&p, 1, ms);
    ssize_t k;
    while ((k = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0) s.append(buf, static_cast<size_t>(k));
    return s;
  }
  // Whether the checkout closed its end (waiting up to ms).
  bool fechou(int ms = 2000) const {
    struct pollfd p = {fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }
  uint16_t porta_local() const { return porta(::getsockname); }
  uint16_t porta_remota() const { return porta(::getpeername); }

 private:
  template <typename F>
  uint16_t porta(F f) const {
    sockaddr_in a = {};
    socklen_t n = sizeof a;
    f(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  int fd_;
};

// A presentation that listens for the checkout (the checkout's client
// role), on every interface so that the checkout's own address reaches it.
class ApresentacaoOuvindo {
 public:
  explicit ApresentacaoOuvindo(uint16_t porta = 0, int fila = 5) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(porta);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, fila) == 0;
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
  }
  ~ApresentacaoOuvindo() { ::close(fd_); }
  bool ok() const { return ok_; }
  uint16_t porta() const { return porta_; }
  // The checkout's connection, waiting up to ms of real time.
  Conexao aceita(int ms = 2000) const {
    struct pollfd p = {fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return Conexao();
    return Conexao(::accept(fd_, nullptr, nullptr));
  }

 private:
  int fd_ = -1;
  uint16_t porta_ = 0;
  bool ok_ = false;
};

// A presentation connecting to the checkout's listening port.
inline Conexao conecta(uint16_t porta, const char* ip = "127.0.0.1") {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(porta);
  ::inet_pton(AF_INET, ip, &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return Conexao();
  }
  return Conexao(fd);
}

// The payloads of the frames in a byte stream (length u16 LE, payload); a
// cut-off last frame is left out.
inline std::vector<std::string> quadros(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i + 2 <= s.size()) {
    size_t n = static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8);
    if (i + 2 + n > s.size()) break;
    out.push_back(s.substr(i + 2, n));
    i += 2 + n;
  }
  return out;
}

}  // namespace yvtest

#endif
