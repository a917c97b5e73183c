// What the tests of the TCP ticket checks share: a framed partner server on a loopback port, the NEPOS answer to a request, the settings file.
#ifndef YV_POSTTXN_TCP_TESTE_HPP
#define YV_POSTTXN_TCP_TESTE_HPP

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sock_testutil.hpp"
#include "yvtest.hpp"

namespace posttxn_tcp_teste {

using yvtest::write_file;

// How the server answers one request: the answer's bytes, or nothing (it
// stays silent until the client goes), or it closes at once.
struct Resposta {
  enum Tipo { texto, mudo, fecha } tipo = texto;
  std::string bytes;
  int atraso_ms = 0;  // real time before the answer
};

// A partner server on a loopback port: serves `conexoes` connections in a
// thread, one framed request each, and records the requests.
class Servidor {
 public:
  using Regra = std::function<Resposta(const std::string& pedido)>;
  Servidor(int modo, int conexoes, Regra regra) : modo_(modo) {
    thread_ = std::thread([this, conexoes, regra] {
      for (int n = 0; n < conexoes; ++n) {
        pollfd p = {socket_.fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        const int fd = socket_.take();
        if (fd < 0) return;
        const std::string pedido = le_quadro(fd);
        {
          std::lock_guard<std::mutex> l(m_);
          pedidos_.push_back(pedido);
        }
        const Resposta r = regra(pedido);
        if (r.atraso_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.atraso_ms));
        if (r.tipo == Resposta::texto) {
          const std::string q = quadro(r.bytes);
          ::send(fd, q.data(), q.size(), MSG_NOSIGNAL);
        }
        if (r.tipo != Resposta::fecha) espera_fim(fd);
        ::close(fd);
      }
    });
  }
  ~Servidor() {
    ::shutdown(socket_.fd, SHUT_RDWR);
    thread_.join();
  }
  int porta() const { return socket_.port; }
  std::vector<std::string> pedidos() {
    std::lock_guard<std::mutex> l(m_);
    return pedidos_;
  }

 private:
  std::string quadro(const std::string& d) const {
    if (modo_ == 0) return std::string{static_cast<char>(d.size() & 0xFF), static_cast<char>(d.size() >> 8)} + d;
    char n[8];
    std::snprintf(n, sizeof n, "%05zu", d.size());
    return n + d;
  }
  static std::string le(int fd, size_t n) {
    std::string s;
    char buf[4096];
    while (s.size() < n) {
      pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      const ssize_t k = ::recv(fd, buf, std::min(sizeof buf, n - s.size()), 0);
      if (k <= 0) break;
      s.append(buf, static_cast<size_t>(k));
    }
    return s;
  }
  std::string le_quadro(int fd) const {
    if (modo_ == 0) {
      const std::string t = le(fd, 2);
      if (t.size() < 2) return "";
      return le(fd, static_cast<unsigned char>(t[0]) | static_cast<unsigned char>(t[1]) << 8);
    }
    const std::string t = le(fd, 5);
    return t.size() < 5 ? "" : le(fd, static_cast<size_t>(std::atoi(t.c_str())));
  }
  static void espera_fim(int fd) {
    char c;
    pollfd p = {fd, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::recv(fd, &c, 1, 0) > 0) {
    }
  }

  int modo_;
  socktest::Server socket_;
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> pedidos_;
};

inline int32_t i32(const std::string& s, size_t pos) {
  int32_t v;
  std::memcpy(&v, s.data() + pos, 4);
  return v;
}

inline void poe32(std::string& s, size_t pos, uint32_t v) { std::memcpy(&s[pos], &v, 4); }

// The answer a NEPOS server makes to a request: its fields echoed, the
// status and the texts.
inline std::string resposta_nepos(const std::string& pedido, uint32_t status, const std::string& exibe,
                           const std::string& imprime) {
  std::string r(498, '\0');
  if (pedido.size() < 130) return r;
  r.replace(2, 16, pedido.substr(2, 16));
  r.replace(18, 2, pedido.substr(18, 2));
  r.replace(22, 4, pedido.substr(22, 4));
  r.replace(30, 4, pedido.substr(30, 4));
  r.replace(34, 64, pedido.substr(34, 64));
  poe32(r, 98, status);
  r.replace(102, exibe.size(), exibe);
  r.replace(358, imprime.size(), imprime);
  return r;
}

inline void configura(const char* arquivo, int porta, const std::string& resto = "") {
  write_file(arquivo, "IP=127.0.0.1\nPORT=" + std::to_string(porta) + "\n" + resto);
}

}  // namespace posttxn_tcp_teste

#endif
