// What the WebSocket fuzz targets share: a session of a context put on a socket pair of the target's own and driven by passes that never wait, and the frames a peer sends and reads.
#ifndef YV_WS_FUZZ_HPP
#define YV_WS_FUZZ_HPP

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "websock_interno.hpp"
#include "yvfuzz.hpp"

namespace wsfuzz {

// The library logs nothing: a file write per line would make the runs slow.
inline void cala(YWSOCK_CTX* c) {
  YWSOCK_log_muda_nivel(0);
  c->nivel_log = -1;
}

// What the callbacks of one input saw.
struct Visto {
  std::vector<std::pair<std::string, uint64_t>> recebidos;  // payload, still to come of its frame
  int estabelecidas = 0;
  int fechadas = 0;

  // Counts the established and closed sessions and keeps each payload of
  // reason `recebe`, which is at most what the receive buffer holds.
  void registra(YWSOCK_CNX* s, int motivo, int recebe, const void* in, size_t n) {
    if (motivo == YWSOCK_CALLBACK_SERVER_ESTABLISHED || motivo == YWSOCK_CALLBACK_CLIENT_ESTABLISHED) ++estabelecidas;
    if (motivo == YWSOCK_CALLBACK_CLOSED) ++fechadas;
    if (motivo != recebe) return;
    YVFUZZ_CHECK(n <= YWSOCK_MAX_PEDACO);
    recebidos.emplace_back(std::string(static_cast<const char*>(in), n), YWSOCK_bytes_restantes_no_pacote(s));
  }
  // Pieces of one frame belong together: a message ends where nothing of
  // its frame is still to come.
  std::vector<std::string> mensagens() const {
    std::vector<std::string> m;
    std::string atual;
    for (const auto& [carga, restantes] : recebidos) {
      atual += carga;
      if (restantes == 0) {
        m.push_back(atual);
        atual.clear();
      }
    }
    YVFUZZ_CHECK(atual.empty());
    return m;
  }
};

// A context of its own without a listening socket, made once, silent.
inline YWSOCK_CTX* contexto(const YWSOCK_PROTOCOLO* protocolos, int n) {
  YWSOCK_log_muda_nivel(0);
  YWSOCK_CTX* c = YWSOCK_cria_contextN(0, protocolos, n, 0, nullptr, YWSOCK_MAX_CONEXOES);
  YVFUZZ_CHECK(c != nullptr);
  cala(c);
  return c;
}

// One connection: the library's end is a session of the context, the other
// end is the peer's. Passes run with a zero timeout, so nothing waits.
class Par {
 public:
  explicit Par(YWSOCK_CTX* c) : c_(c) {
    int fds[2];
    YVFUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0);
    // Room for every answer of one input: a send of the library that found
    // the peer's end full would wait for it.
    const int grande = 8 << 20;
    for (int fd : fds) {
      if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &grande, sizeof grande) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &grande, sizeof grande);
    }
    lado_ = fds[0];
    fd_lib_ = fds[1];
  }
  ~Par() {
    if (lado_ >= 0) ::close(lado_);
  }
  Par(const Par&) = delete;
  Par& operator=(const Par&) = delete;

  int fd_lib() const { return fd_lib_; }
  // The session once made on fd_lib(); null when it could not be.
  void adota(YWSOCK_CNX* s) { s_ = s; }
  YWSOCK_CNX* sessao() const { return viva() ? s_ : nullptr; }
  bool viva() const { return s_ != nullptr && yvws::na_tabela(c_, s_); }

  // Sends the bytes and runs passes until the library took them all (or
  // closed the session), collecting what it answered.
  void envia(const std::string& bytes) {
    size_t feito = 0;
    for (int guarda = 0; guarda < 100000; ++guarda) {
      if (feito < bytes.size() && lado_ >= 0) {
        ssize_t n = ::send(lado_, bytes.data() + feito, bytes.size() - feito, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) feito += static_cast<size_t>(n);
      }
      le_resposta();
      if (!viva()) return;
      int pendente = 0;
      ::ioctl(fd_lib_, FIONREAD, &pendente);
      if (feito == bytes.size() && pendente == 0) break;
      YWSOCK_escala(c_, 0);
    }
    // The writable callbacks asked for during the last receive.
    for (int i = 0; i < 8 && viva(); ++i) YWSOCK_escala(c_, 0);
    le_resposta();
  }
  // Passes only: sends and writable callbacks without new input.
  void passa(int vezes) {
    for (int i = 0; i < vezes && viva(); ++i) YWSOCK_escala(c_, 0);
    le_resposta();
  }
  // The peer goes away: the session sees the end and is closed.
  void fecha() {
    if (lado_ >= 0) {
      le_resposta();
      ::close(lado_);
      lado_ = -1;
    }
    for (int guarda = 0; guarda < 1000 && viva(); ++guarda) YWSOCK_escala(c_, 0);
    YVFUZZ_CHECK(!viva());
  }
  // Everything the library sent so far.
  const std::string& resposta() const { return resposta_; }

 private:
  void le_resposta() {
    if (lado_ < 0) return;
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(lado_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) return;
      resposta_.append(buf, static_cast<size_t>(n));
    }
  }

  YWSOCK_CTX* c_;
  YWSOCK_CNX* s_ = nullptr;
  int lado_ = -1;
  int fd_lib_ = -1;
  std::string resposta_;
};

// A frame of version 13, masked when a mask is given (as a client sends it).
inline std::string quadro(unsigned char primeiro, const std::string& carga, const unsigned char* mascara) {
  std::string f(1, static_cast<char>(primeiro));
  const unsigned char bit = mascara != nullptr ? 0x80 : 0;
  const uint64_t n = carga.size();
  if (n <= 125) {
    f += static_cast<char>(bit | n);
  } else if (n <= 65535) {
    f += static_cast<char>(bit | 126);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xFF);
  } else {
    f += static_cast<char>(bit | 127);
    for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xFF);
  }
  if (mascara != nullptr) f.append(reinterpret_cast<const char*>(mascara), 4);
  for (size_t i = 0; i < n; ++i)
    f += mascara != nullptr ? static_cast<char>(carga[i] ^ mascara[i % 4]) : carga[i];
  return f;
}

struct Quadro {
  unsigned char primeiro;  // FIN and opcode
  std::string carga;
};

// The frames in bytes a peer read (unmasking masked ones); false when the
// bytes are not whole frames.
inline bool le_quadros(const std::string& b, std::vector<Quadro>& saida) {
  size_t p = 0;
  while (p < b.size()) {
    if (b.size() - p < 2) return false;
    const auto primeiro = static_cast<unsigned char>(b[p]);
    const auto segundo = static_cast<unsigned char>(b[p + 1]);
    p += 2;
    uint64_t n = segundo & 0x7F;
    const int extra = n == 126 ? 2 : n == 127 ? 8 : 0;
    if (extra != 0) {
      if (b.size() - p < static_cast<size_t>(extra)) return false;
      n = 0;
      for (int i = 0; i < extra; ++i) n = (n << 8) | static_cast<unsigned char>(b[p++]);
    }
    unsigned char m[4] = {0, 0, 0, 0};
    const bool mascarado = (segundo & 0x80) != 0;
    if (mascarado) {
      if (b.size() - p < 4) return false;
      std::memcpy(m, b.data() + p, 4);
      p += 4;
    }
    if (b.size() - p < n) return false;
    std::string carga = b.substr(p, n);
    if (mascarado)
      for (size_t i = 0; i < carga.size(); ++i) carga[i] = static_cast<char>(carga[i] ^ m[i % 4]);
    p += n;
    saida.push_back({primeiro, carga});
  }
  return true;
}

// A version-13 upgrade request asking for the protocol named.
inline std::string pedido_13(const std::string& protocolo) {
  return "GET /f HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Protocol: " + protocolo + "\r\n\r\n";
}

// A message as the fuzz input splits it: fragments of the sizes it chose,
// with a ping between them where it chose one, each masked with its mask.
struct Mensagem {
  unsigned char opcode;  // 1 text, 2 binary
  std::string texto;
  std::vector<size_t> cortes;  // fragment ends, the last one the size
  std::vector<bool> ping_depois;
};

inline Mensagem corta(FuzzedDataProvider& d, unsigned char opcode, std::string texto) {
  Mensagem m;
  m.opcode = opcode;
  m.texto = std::move(texto);
  const int partes = d.ConsumeIntegralInRange<int>(1, 5);
  size_t fim = 0;
  for (int i = 0; i + 1 < partes; ++i) {
    fim = d.ConsumeIntegralInRange<size_t>(fim, m.texto.size());
    m.cortes.push_back(fim);
    m.ping_depois.push_back(d.ConsumeBool());
  }
  m.cortes.push_back(m.texto.size());
  m.ping_depois.push_back(false);
  return m;
}

inline Mensagem tira_mensagem(FuzzedDataProvider& d, size_t maior) {
  const unsigned char opcode = d.ConsumeBool() ? 1 : 2;
  return corta(d, opcode, d.ConsumeRandomLengthString(maior));
}

// The frames of a message; a client's are masked.
inline std::string quadros(const Mensagem& m, const unsigned char* mascara) {
  std::string f;
  size_t ini = 0;
  for (size_t i = 0; i < m.cortes.size(); ++i) {
    const bool ultimo = i + 1 == m.cortes.size();
    const unsigned char op = i == 0 ? m.opcode : 0;
    f += quadro(static_cast<unsigned char>(op | (ultimo ? 0x80 : 0)), m.texto.substr(ini, m.cortes[i] - ini), mascara);
    if (m.ping_depois[i]) f += quadro(0x89, "pi", mascara);
    ini = m.cortes[i];
  }
  return f;
}

}  // namespace wsfuzz

#endif
