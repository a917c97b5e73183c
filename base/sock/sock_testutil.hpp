// Loopback helpers of the socket tests: a caller's record, a plain server
// socket, and polls bounded in real time.
#ifndef YV_SOCK_TESTUTIL_HPP
#define YV_SOCK_TESTUTIL_HPP

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "sock.h"
#include "yvtest.hpp"

namespace socktest {

// A 1 ms pause for the bodies of workers and callbacks, which the listener
// may cancel while they wait: select is a cancellation point that
// ThreadSanitizer follows, while a thread cancelled inside a sleep
// (nanosleep, usleep, poll) leaves it blind to the locks the thread's
// clean-up takes, reported then as races.
inline void pause_1ms() {
  timeval tv{0, 1000};
  ::select(0, nullptr, nullptr, nullptr, &tv);
}

// A caller's record, at the exported size.
struct Record {
  YSQT_ctrl* r;
  Record() : r(static_cast<YSQT_ctrl*>(std::malloc(static_cast<size_t>(YSQT_tam_ctrl)))) { YSQT_inicializa(r); }
  ~Record() {
    YSQT_encerra(r);
    std::free(r);
  }
};

// A plain listening socket of the test on a free loopback port.
struct Server {
  int fd = -1;
  uint16_t port = 0;
  explicit Server(int backlog = 5) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Server() { ::close(fd); }
  int take() { return ::accept(fd, nullptr, nullptr); }
};

inline YSQT_ender loopback(uint16_t port) {
  YSQT_ender e;
  EXPECT_EQ(YSQT_inet_addr(&e, "127.0.0.1", port), 0);
  return e;
}

// Polls until the connect attempt leaves 0 (real time, at most 30 s: a
// loaded machine may not run the other side for seconds).
inline int wait_connect(YSQT_ctrl* r) {
  int res = 0;
  for (int i = 0; i < 30000 && (res = YSQT_ve_se_conectou(r)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return res;
}

inline std::string receive_some(YSQT_ctrl* r, size_t want) {
  std::string got;
  char buf[64];
  for (int i = 0; i < 30000 && got.size() < want; ++i) {
    int n = 0;
    int res = YSQT_recebe_um_bloco(r, buf, sizeof buf, &n);
    if (res == 0) got.append(buf, static_cast<size_t>(n));
    if (res == 2) break;
    if (res == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

}  // namespace socktest

#endif
