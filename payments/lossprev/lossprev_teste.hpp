// What the loss-prevention forwarder's tests share: JSON objects from text
// and a UDP receiver on 127.0.0.1.
#ifndef YV_LOSSPREV_TESTE_HPP
#define YV_LOSSPREV_TESTE_HPP

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "json.h"

namespace lossprev_teste {

inline YJSON* j(const char* texto) { return YJSON_parse_string(texto); }

inline int porta_de(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

inline int liga(int tipo) {
  const int fd = ::socket(AF_INET, tipo, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

// A UDP receiver on 127.0.0.1.
class ReceptorUdp {
 public:
  ReceptorUdp() : fd_(liga(SOCK_DGRAM)) {}
  ~ReceptorUdp() { ::close(fd_); }
  int porta() const { return porta_de(fd_); }
  // The next datagram, or empty after ms.
  std::string recebe(int ms = 1000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return "";
    char buf[2048];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  }

 private:
  int fd_;
};

}  // namespace lossprev_teste

#endif
