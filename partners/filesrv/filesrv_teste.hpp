// Test helpers of the file servers: a plain TCP client that speaks the length-prefixed files, and a bounded wait.
#ifndef YV_FILESRV_TESTE_HPP
#define YV_FILESRV_TESTE_HPP

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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
  // rcvbuf > 0 shrinks the receive buffer before connecting, so a large send
  // fills up. ms >= 0 gives up a connection not made within ms (ok() false):
  // a listener with a short backlog drops what it cannot queue, and a plain
  // connect tries again only a second later.
  explicit Cliente(int porta, int rcvbuf = 0, int ms = -1) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    ::inet_pton(AF_INET, endereco_local().c_str(), &a.sin_addr);
    if (ms < 0) {
      ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      ok_ = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd_, POLLOUT, 0};
      int erro = 0;
      socklen_t n = sizeof erro;
      ok_ = ::poll(&p, 1, ms) == 1 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &erro, &n) == 0 && erro == 0;
    }
    ::fcntl(fd_, F_SETFL, flags);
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
  // The next whole file from the server (its length, then its data) into
  // arquivo: 1 read, 0 nothing came within ms, -1 the connection ended.
  int recebe_arquivo(std::string& arquivo, int ms) {
    while (true) {
      if (pendente_.size() >= 2) {
        const std::size_t n = static_cast<unsigned char>(pendente_[0]) |
                              (static_cast<std::size_t>(static_cast<unsigned char>(pendente_[1])) << 8);
        if (pendente_.size() >= n + 2) {
          arquivo = pendente_.substr(2, n);
          pendente_.erase(0, n + 2);
          return 1;
        }
      }
      pollfd p{fd_, POLLIN, 0};
      const int k = ::poll(&p, 1, ms);
      if (k == 0) return 0;
      if (k < 0) return -1;
      char buf[4096];
      const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) return -1;
      pendente_.append(buf, static_cast<std::size_t>(r));
    }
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
  std::string pendente_;  // received bytes not yet a whole file
};

}  // namespace filesrv_teste

#endif
