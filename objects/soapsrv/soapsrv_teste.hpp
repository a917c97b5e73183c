// Helpers of the SOAP server's tests: raw loopback connections, and requests sent by the python client or curl.
#ifndef YV_SOAPSRV_TESTE_HPP
#define YV_SOAPSRV_TESTE_HPP

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "obj_teste.hpp"
#include "yvtest.hpp"

namespace soapteste {

// A connection to the loopback port, or -1.
inline int conecta(int porta) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(porta));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// Waits (5 s at most) until the port takes connections.
inline bool espera_escuta(int porta) {
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < limite) {
    int fd = conecta(porta);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

inline void envia(int fd, const std::string& texto) {
  ASSERT_EQ(::send(fd, texto.data(), texto.size(), MSG_NOSIGNAL), static_cast<ssize_t>(texto.size()));
}

// Everything until the peer closes (10 s at most).
inline std::string recebe_tudo(int fd) {
  std::string r;
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buf[4096];
  while (std::chrono::steady_clock::now() < limite) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t k = ::recv(fd, buf, sizeof buf, 0);
    if (k <= 0) break;
    r.append(buf, static_cast<size_t>(k));
  }
  return r;
}

// What a raw request got before the server closed the connection.
inline std::string troca_cru(int porta, const std::string& pedido) {
  int fd = conecta(porta);
  EXPECT_GE(fd, 0);
  if (fd < 0) return "";
  envia(fd, pedido);
  std::string r = recebe_tudo(fd);
  ::close(fd);
  return r;
}

// One raw request and its answer as the server sent it (an interim "100
// Continue" included), read up to the end of the body its Content-Length
// announces (the server keeps a connection open for the next request), or
// up to the close when the server ends the connection: "" when nothing
// came. The client closes; 10 s at most.
inline std::string troca_http(int porta, const std::string& pedido) {
  int fd = conecta(porta);
  if (fd < 0) return "<sem conexao>";
  if (::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(pedido.size())) {
    ::close(fd);
    return "<sem envio>";
  }
  std::string r;
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buf[4096];
  const std::string interina = "HTTP/1.1 100 Continue\n\n";
  while (std::chrono::steady_clock::now() < limite) {
    const size_t inicio = r.rfind(interina, 0) == 0 ? interina.size() : 0;
    size_t fim = r.find("\n\n", inicio);
    if (fim != std::string::npos) {
      size_t cl = r.find("\nContent-Length: ", inicio);
      if (cl != std::string::npos && cl < fim) {
        size_t tam = std::strtoul(r.c_str() + cl + 17, nullptr, 10);
        if (r.size() >= fim + 2 + tam) break;
      }
    }
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t k = ::recv(fd, buf, sizeof buf, 0);
    if (k <= 0) break;
    r.append(buf, static_cast<size_t>(k));
  }
  ::close(fd);
  return r;
}

// A SOAP call as a client sends it: the SOAPAction names the method, the
// body is an envelope around the method's element.
inline std::string pedido_soap(const std::string& port_type, const std::string& metodo, const std::string& corpo) {
  std::string envelope = "<?xml version=\"1.0\"?>\n<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<soapenv:Body><urn:" + metodo + " xmlns:urn=\"urn:" + port_type + "\">" + corpo + "</urn:" +
                         metodo + "></soapenv:Body></soapenv:Envelope>";
  return "POST /soap/" + port_type + " HTTP/1.1\r\nHost: 127.0.0.1\r\nSOAPAction: \"urn:" + port_type + "#" + metodo +
         "\"\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(envelope.size()) + "\r\n\r\n" + envelope;
}

// The standard output of a shell command.
inline std::string roda(const std::string& comando) {
  std::string saida;
  FILE* p = ::popen(comando.c_str(), "r");
  if (p == nullptr) return saida;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) saida.append(buf, n);
  ::pclose(p);
  return saida;
}

inline std::string aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

struct Resposta {
  bool respondeu = false;
  int status = 0;
  std::string razao;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string corpo;

  std::string header(const std::string& nome) const {
    for (const auto& [k, v] : headers)
      if (k == nome) return v;
    return "";
  }
};

// One request through the python client (cliente_http.py); the body goes
// through a file of the test's working directory.
inline Resposta pede(int porta, const std::string& metodo, const std::string& alvo, const std::string& corpo = "",
                     const std::vector<std::string>& headers = {}) {
  static std::atomic<int> contador{0};
  std::string arquivo = "-";
  if (!corpo.empty()) {
    arquivo = "corpo" + std::to_string(::getpid()) + "_" + std::to_string(++contador);
    yvtest::write_file(arquivo, corpo);
  }
  std::string comando = SOAPSRV_PYTHON " " SOAPSRV_CLIENTE " " + std::to_string(porta) + " " + metodo + " " + aspas(alvo) +
                        " " + arquivo;
  for (const auto& h : headers) comando += " " + aspas(h);
  std::string saida = roda(comando);
  Resposta r;
  if (saida.empty() || saida.rfind("SEM RESPOSTA", 0) == 0) return r;
  r.respondeu = true;
  size_t fim_cabecalho = saida.find("\n\n");
  std::string cabeca = saida.substr(0, fim_cabecalho);
  r.corpo = fim_cabecalho == std::string::npos ? "" : saida.substr(fim_cabecalho + 2);
  size_t pos = 0;
  bool primeira = true;
  while (pos <= cabeca.size()) {
    size_t eol = cabeca.find('\n', pos);
    std::string linha = cabeca.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    if (primeira) {
      r.status = std::atoi(linha.c_str());
      size_t b = linha.find(' ');
      r.razao = b == std::string::npos ? "" : linha.substr(b + 1);
      primeira = false;
    } else if (size_t dp = linha.find(": "); dp != std::string::npos) {
      r.headers.emplace_back(linha.substr(0, dp), linha.substr(dp + 2));
    }
    if (eol == std::string::npos) break;
    pos = eol + 1;
  }
  return r;
}

}  // namespace soapteste

#endif
