// A loopback TCP server of the payment tests on its own thread: each accepted connection runs a script that reads, answers in pieces, stalls, closes or resets.
#ifndef YV_PAYMENTS_SERVIDOR_TESTE_HPP
#define YV_PAYMENTS_SERVIDOR_TESTE_HPP

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sock_testutil.hpp"

namespace pagtest {

// One accepted connection as the script sees it. Every read waits at most
// 2 s of real time, so a fault of the client ends the test instead of
// hanging it.
class Canal {
 public:
  explicit Canal(int fd) : fd_(fd) {}
  // Exactly n bytes, or fewer when the client closed or went silent.
  std::string le(size_t n) {
    std::string s;
    char buf[4096];
    while (s.size() < n) {
      pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      ssize_t k = ::recv(fd_, buf, std::min(sizeof buf, n - s.size()), 0);
      if (k <= 0) break;
      s.append(buf, static_cast<size_t>(k));
    }
    return s;
  }
  // Everything until the client closes or is silent for `ms`.
  std::string le_tudo(int ms = 300) {
    std::string s;
    char buf[4096];
    for (;;) {
      pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0) break;
      ssize_t k = ::recv(fd_, buf, sizeof buf, 0);
      if (k <= 0) break;
      s.append(buf, static_cast<size_t>(k));
    }
    return s;
  }
  // Sends the bytes as one segment; a pause after it keeps the next apart.
  void manda(const std::string& bytes, int pausa_ms = 0) {
    ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (pausa_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pausa_ms));
  }
  // Closes with a reset instead of an orderly end.
  void reseta() {
    linger l = {1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

using Roteiro = std::function<void(Canal&)>;

// Listens on a free loopback port; the n-th accepted connection runs the
// n-th script, then is closed. The destructor waits for the thread.
class Servidor {
 public:
  explicit Servidor(std::vector<Roteiro> roteiros) : roteiros_(std::move(roteiros)) {
    thread_ = std::thread([this] { corre(); });
  }
  ~Servidor() {
    parar_ = true;
    thread_.join();
  }
  int porta() const { return escuta_.port; }
  int atendidas() const { return atendidas_; }
  // Waits until every script has run (two minutes at most: only a failing
  // test waits that long, however loaded the machine).
  bool terminou() const {
    for (int i = 0; i < 120000 && atendidas_ < static_cast<int>(roteiros_.size()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return atendidas_ == static_cast<int>(roteiros_.size());
  }

 private:
  void corre() {
    for (auto& r : roteiros_) {
      int c = -1;
      while (c < 0 && !parar_) {
        pollfd p = {escuta_.fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) c = escuta_.take();
      }
      if (c < 0) return;
      Canal canal(c);
      r(canal);
      ::close(c);
      ++atendidas_;
    }
  }

  std::vector<Roteiro> roteiros_;
  socktest::Server escuta_;
  std::atomic<bool> parar_{false};
  std::atomic<int> atendidas_{0};
  std::thread thread_;
};

inline std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace pagtest

#endif
