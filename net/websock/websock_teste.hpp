// Test helpers of the WebSocket library: a context on a test port whose callbacks record every event, raw TCP peers, frames built by hand, digests from OpenSSL, and the "LGYWSOCK" log.
#ifndef YV_WEBSOCK_TESTE_HPP
#define YV_WEBSOCK_TESTE_HPP

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <utility>
#include <string>
#include <vector>

#include "sock_testutil.hpp"
#include "websock.h"
#include "yvtest.hpp"

namespace wsteste {

// One callback as the library made it.
struct Evento {
  YWSOCK_CNX* sessao;
  int motivo;
  std::string dados;     // in and length as text (reasons 3, 4, 5, 7, 8)
  size_t tamanho;
  uint64_t restantes;    // YWSOCK_bytes_restantes_no_pacote during the call
  bool nul_depois;       // a NUL stood right behind the data
  std::string protocolo; // the session's protocol name during the call
};

// The application pointer of every context made here: records each callback
// and lets a test answer it.
struct Registro {
  std::vector<Evento> eventos;
  std::function<int(YWSOCK_CNX*, int, void*, void*, size_t)> acao;

  int conta(int motivo) const {
    int n = 0;
    for (const auto& e : eventos) n += e.motivo == motivo;
    return n;
  }
  const Evento* ultimo(int motivo) const {
    for (auto it = eventos.rbegin(); it != eventos.rend(); ++it)
      if (it->motivo == motivo) return &*it;
    return nullptr;
  }
  // The session of the last reason 0 or 1.
  YWSOCK_CNX* sessao() const {
    const Evento* e = ultimo(YWSOCK_CALLBACK_SERVER_ESTABLISHED);
    if (e == nullptr) e = ultimo(YWSOCK_CALLBACK_CLIENT_ESTABLISHED);
    return e != nullptr ? e->sessao : nullptr;
  }
  std::string recebido(int motivo = YWSOCK_CALLBACK_SERVER_RECEIVE) const {
    std::string s;
    for (const auto& e : eventos)
      if (e.motivo == motivo) s += e.dados;
    return s;
  }
};

inline int registra(YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho) {
  auto* r = static_cast<Registro*>(YWSOCK_pega_ptr_aplic(s));
  if (r == nullptr) return 0;
  Evento e{s, motivo, "", tamanho, YWSOCK_bytes_restantes_no_pacote(s), false, ""};
  const YWSOCK_PROTOCOLO* p = YWSOCK_pega_protocolo(s);
  if (p != nullptr && p->nome != nullptr) e.protocolo = p->nome;
  if (in != nullptr && motivo != YWSOCK_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER) {
    const char* t = static_cast<const char*>(in);
    e.dados.assign(t, motivo == YWSOCK_CALLBACK_HTTP_REQUEST && tamanho == 0 ? std::strlen(t) : tamanho);
    e.nul_depois = t[tamanho] == '\0';
  }
  r->eventos.push_back(e);
  return r->acao ? r->acao(s, motivo, usuario, in, tamanho) : 0;
}

// A listening context on a port of the test (yvtest::port), destroyed with
// the object.
struct Servidor {
  int porta = yvtest::port();
  YWSOCK_CTX* ctx = nullptr;
  explicit Servidor(Registro& r, std::vector<YWSOCK_PROTOCOLO> protocolos = {{nullptr, registra, 16}},
                    int maximo = YWSOCK_MAX_CONEXOES, int opcoes = 0)
      : ctx(YWSOCK_cria_contextN(porta, protocolos.data(), static_cast<int>(protocolos.size()), opcoes, &r, maximo)) {}
  ~Servidor() { YWSOCK_destroi(ctx); }
  Servidor(const Servidor&) = delete;
  Servidor& operator=(const Servidor&) = delete;
};

// Passes of 10 ms until the condition holds (at least about 10 s when it
// does not: a loaded machine is waited for, a ready one returns at once).
inline bool passa_ate(YWSOCK_CTX* ctx, const std::function<bool()>& condicao, int passes = 1000) {
  for (int i = 0; i < passes; ++i) {
    if (condicao()) return true;
    YWSOCK_escala(ctx, 10);
  }
  return condicao();
}

inline void passa(YWSOCK_CTX* ctx, int passes) {
  for (int i = 0; i < passes; ++i) YWSOCK_escala(ctx, 10);
}

// A raw TCP peer: a connection of the test's own.
struct Raw {
  int fd = -1;
  Raw() = default;
  explicit Raw(int porta) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
    int um = 1;
    if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
  }
  explicit Raw(int aceito, bool) : fd(aceito) {}
  ~Raw() {
    if (fd >= 0) ::close(fd);
  }
  Raw(Raw&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Raw& operator=(Raw&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool envia(const std::string& s) const {
    return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // What is waiting, waiting up to ms of real time for the first byte.
  std::string recebe(int ms = 0) const {
    std::string s;
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return s;
    char buf[16384];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
    }
    return s;
  }
  // Up to n bytes, waiting up to ms in all.
  std::string recebe_n(size_t n, int ms = 2000) const {
    std::string s;
    for (int t = 0; t < ms && s.size() < n; t += 10) s += recebe(10);
    return s;
  }
  // Everything up to and including the separator, waiting up to ms.
  std::string recebe_ate(const std::string& sep, int ms = 2000) const {
    std::string s;
    char c;
    for (int t = 0; t < ms && s.find(sep) == std::string::npos;) {
      pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) {
        t += 10;
        continue;
      }
      if (::recv(fd, &c, 1, 0) != 1) break;
      s += c;
    }
    return s;
  }
  // True when the library closed the connection (end of stream or reset).
  bool fechado(int ms = 5000) const {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
  }
};

// A listening socket of the test (the scripted servers and proxies).
struct Escuta : socktest::Server {
  int porta = port;
  // The next connection, waiting up to ms.
  Raw aceita(int ms = 3000) const {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return Raw();
    return Raw(::accept(fd, nullptr, nullptr), true);
  }
};

inline std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

inline std::string resumo(const EVP_MD* md, const std::string& s) {
  unsigned char h[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), h, &n, md, nullptr);
  return std::string(reinterpret_cast<char*>(h), n);
}
inline std::string sha1(const std::string& s) { return resumo(EVP_sha1(), s); }
inline std::string md5(const std::string& s) { return resumo(EVP_md5(), s); }

inline std::string aceite(const std::string& chave) { return base64(sha1(chave + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11")); }

// The value of a header line of an HTTP head ("" when absent).
inline std::string cabecalho(const std::string& head, const std::string& nome) {
  size_t p = 0;
  while ((p = head.find("\r\n", p)) != std::string::npos) {
    p += 2;
    if (strncasecmp(head.c_str() + p, (nome + ":").c_str(), nome.size() + 1) == 0) {
      size_t v = head.find_first_not_of(' ', p + nome.size() + 1);
      return head.substr(v, head.find("\r\n", v) - v);
    }
  }
  return "";
}

// A version-13 upgrade request with the RFC 6455 example key.
inline std::string pedido_13(const std::string& path = "/", const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

// A frame of versions 7 to 13 as a client sends it: masked unless the mask is
// empty.
inline std::string quadro(int primeiro, const std::string& carga, const std::string& mascara = "\x11\x22\x33\x44") {
  std::string f(1, static_cast<char>(primeiro));
  const char bit = mascara.empty() ? 0 : static_cast<char>(0x80);
  if (carga.size() <= 125) {
    f += static_cast<char>(bit | static_cast<char>(carga.size()));
  } else if (carga.size() <= 65535) {
    f += static_cast<char>(bit | 126);
    f += static_cast<char>(carga.size() >> 8);
    f += static_cast<char>(carga.size() & 0xFF);
  } else {
    f += static_cast<char>(bit | 127);
    for (int i = 7; i >= 0; --i) f += static_cast<char>((static_cast<uint64_t>(carga.size()) >> (8 * i)) & 0xFF);
  }
  f += mascara;
  for (size_t i = 0; i < carga.size(); ++i)
    f += mascara.empty() ? carga[i] : static_cast<char>(carga[i] ^ mascara[i % 4]);
  return f;
}

// Bytes as hex pairs, for messages.
inline std::string hex(const std::string& s) {
  static const char d[] = "0123456789ABCDEF";
  std::string o;
  for (unsigned char c : s) {
    if (!o.empty()) o += ' ';
    o += d[c >> 4];
    o += d[c & 15];
  }
  return o;
}

// Everything the library logged so far (no GENLOGER.CFG: under the working
// directory).
inline std::string log_ws() { return yvtest::read_folder("LGYWSOCK"); }

// What a shell command printed, while the context runs its passes.
inline std::string roda_com_passes(YWSOCK_CTX* ctx, const std::string& comando) {
  auto saida = std::async(std::launch::async, [comando] {
    std::string texto;
    FILE* p = ::popen(comando.c_str(), "r");
    if (p == nullptr) return texto;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) texto.append(buf, n);
    ::pclose(p);
    return texto;
  });
  while (saida.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) YWSOCK_escala(ctx, 10);
  return saida.get();
}

// What curl printed for its arguments.
inline std::string curl_com_passes(YWSOCK_CTX* ctx, const std::string& args) {
  return roda_com_passes(ctx, "curl -s --noproxy '*' --max-time 20 " + args);
}

// A throw-away self-signed certificate "cert.pem" and its key "chave.pem" in
// the working directory.
inline bool certificado() {
  return std::system("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                     "-subj /CN=localhost -keyout chave.pem -out cert.pem >/dev/null 2>&1") == 0;
}

// Every test logs all but the send dumps and starts without a proxy.
class Base : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("http_proxy");
    YWSOCK_log_muda_nivel(9);
  }
};

// A server with an established version-13 session of a raw client.
struct Sessao13 {
  Registro reg;
  Servidor srv;
  Raw cli;
  std::string resposta;
  explicit Sessao13(std::vector<YWSOCK_PROTOCOLO> protocolos = {{nullptr, registra, 16}}, const std::string& path = "/")
      : srv(reg, std::move(protocolos)), cli(srv.porta) {
    cli.envia(pedido_13(path));
    passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; });
    resposta = cli.recebe_ate("\r\n\r\n");
  }
  YWSOCK_CNX* sessao() const { return reg.sessao(); }
  YWSOCK_CTX* ctx() const { return srv.ctx; }
};

}  // namespace wsteste

#endif
