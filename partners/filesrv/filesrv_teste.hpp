// Test helpers of the file servers: a plain TCP client that speaks the length-prefixed files, and a bounded wait.
#ifndef YV_FILESRV_TESTE_HPP
#define YV_FILESRV_TESTE_HPP

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "sock.h"

namespace filesrv_teste {

// The address the servers listen on.
inline std::string endereco_local() {
  char texto[64] = {};
  YSQT_endereco_local(texto);
  return texto;
}

// Polls until pred holds; false after 120 s. Each poll of a server is one
// step, a byte at most: a large file arrives only as fast as it is polled,
// which on a loaded machine under the sanitizers takes many seconds. Only a
// failing test waits the whole time.
inline bool espera(const std::function<bool()>& pred) {
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < fim) {
    if (pred()) return true;
    std::this_thread::yield();
  }
  return pred();
}

class Cliente {
 public:
  // rcvbuf > 0 shrinks the receive buffer before connecting, so a large send fills up.
  explicit Cliente(int porta, int rcvbuf = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    ::inet_pton(AF_INET, endereco_local().c_str(), &a.sin_addr);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Cliente() { fecha(); }
  Cliente(const Cliente&) = delete;
  Cliente& operator=(const Cliente&) = delete;

  bool ok() const { return ok_; }
  void fecha() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void envia_bruto(const std::string& dados) {
    std::size_t feito = 0;
    while (feito < dados.size()) {
      const ssize_t n = ::send(fd_, dados.data() + feito, dados.size() - feito, MSG_NOSIGNAL);
      if (n <= 0) return;
      feito += static_cast<std::size_t>(n);
    }
  }
  // A whole file: length low byte first, then the data.
  void envia_arquivo(const std::string& dados) {
    const auto n = dados.size();
    envia_bruto(std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)} + dados);
  }
  // Up to n bytes, waiting at most ms for each piece; fewer when the peer
  // closed or went quiet.
  std::string recebe(std::size_t n, int ms = 2000) {
    std::string r;
    while (r.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) break;
      char buf[4096];
      const std::size_t quero = n - r.size() < sizeof buf ? n - r.size() : sizeof buf;
      const ssize_t k = ::recv(fd_, buf, quero, 0);
      if (k <= 0) break;
      r.append(buf, static_cast<std::size_t>(k));
    }
    return r;
  }
  // True when the server closed the connection within ms.
  bool fechado_pelo_outro(int ms = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK) <= 0;
  }

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace filesrv_teste

#endif
