// The remote presentation link reading what a presentation sends: a presentation connects to the checkout's server, sends its stream and closes; the keys, commands and selections the link hands over are exactly those the stream's keys and blocks say, in order, and the link is closed at the end of the stream.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kigy.h"
#include "ports.hpp"
#include "yvfuzz.hpp"

namespace {

int le16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// What the stream must give: the keys, and what the rings of four keep.
struct Modelo {
  std::vector<int> teclas;
  std::vector<int16_t> comandos;
  std::vector<KIGYSELEC_selecao> selecoes;

  void bloco(const uint8_t* b, int n) {
    if (n < 1) return;
    KIGYSELEC_selecao s = {};
    switch (b[0]) {
      case 0x00:
        if (n >= 2) teclas.push_back(b[1]);
        return;
      case 0x01: return;  // the presentation's capabilities
      case 0x03:
        if (n >= 3 && comandos.size() < 4) comandos.push_back(static_cast<int16_t>(le16(b + 1)));
        return;
      case 'G':
      case 'N':
        if (n < 5) return;
        s.primeiro = static_cast<int16_t>(le16(b + 1));
        s.segundo = static_cast<int16_t>(b[0] == 'G' ? le16(b + 3) : le16(b + 3) % 10000 + 10000);
        break;
      case 'R':
      case 'S':
        if (n < (b[0] == 'R' ? 4 : 5)) return;
        s.primeiro = static_cast<int16_t>((b[1] << 8) | b[2]);
        s.segundo = static_cast<int16_t>(b[3] + 20000);
        if (b[0] == 'S') s.extra = b[4];
        break;
      default: return;
    }
    if (selecoes.size() < 4) selecoes.push_back(s);
  }

  // Keys are bytes of their own; a 0 opens a block: two length bytes (low
  // first) and that many bytes, of which the first 64 count.
  explicit Modelo(const std::string& fluxo) {
    size_t i = 0;
    while (i < fluxo.size()) {
      const auto c = static_cast<uint8_t>(fluxo[i++]);
      if (c != 0) {
        teclas.push_back(c);
        continue;
      }
      if (i + 2 > fluxo.size()) return;
      const size_t n = static_cast<uint8_t>(fluxo[i]) | static_cast<uint8_t>(fluxo[i + 1]) << 8;
      i += 2;
      if (i + n > fluxo.size()) return;
      const size_t guardados = n < 64 ? n : 64;
      bloco(reinterpret_cast<const uint8_t*>(fluxo.data() + i), static_cast<int>(guardados));
      i += n;
    }
  }
};

bool ligada() { return KIGY_apresentacoes_suportam(1, 0) != 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint16_t porta = [] {
    // No slot is a client: the one presentation is the one that connects.
    for (int i = 0; i < 4; ++i) KIGY_altera_flags(i, 0, 0);
    std::strcpy(KIGY_meu_ip, "127.0.0.1");
    const uint16_t p = yvtest::port();
    KIGY_meu_numero = 1;
    KIGY_servidor_port_base = static_cast<uint16_t>(p - 1);
    return p;
  }();
  const std::string fluxo(reinterpret_cast<const char*>(data), size);
  KIGYSELEC_limpa_fila();
  KIGY_limpa_fila_comandos();
  // An adopted presentation is marked as needing synchronisation: the mark
  // shows it was taken even when its stream ended in the same step.
  KIGY_fim_sincro();

  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(porta);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The link listens from its first step on, and again at the step after
  // its listener ended (a stream that left it unable to accept, a bind the
  // port refused for a moment): a connection refused is tried again after
  // another step, however long the machine takes to get there.
  int tecla = -1;
  int fd = -1;
  for (int tentativa = 0; fd < 0; ++tentativa) {
    YVFUZZ_CHECK(tentativa < 100000);
    if (!ligada()) KIGY_ha_tecla(&tecla);
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    YVFUZZ_CHECK(fd >= 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    YVFUZZ_CHECK(errno == ECONNREFUSED);
    ::close(fd);
    fd = -1;
  }
  for (size_t k = 0; k < fluxo.size();) {
    const ssize_t n = ::send(fd, fluxo.data() + k, fluxo.size() - k, MSG_NOSIGNAL);
    YVFUZZ_CHECK(n > 0);
    k += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);

  // Until the link has taken the presentation and then closed it at the
  // end of its stream.
  std::vector<int> teclas;
  for (long volta = 0; volta < 100000000L; ++volta) {
    if (KIGY_ha_tecla(&tecla) != 0) teclas.push_back(tecla);
    if (KIGY_precisa_sincronizar() != 0 && !ligada()) break;
  }
  YVFUZZ_CHECK(KIGY_precisa_sincronizar() != 0 && !ligada());
  ::close(fd);

  const Modelo m(fluxo);
  YVFUZZ_CHECK(teclas == m.teclas);
  std::vector<int16_t> comandos;
  for (int16_t c = 0; KIGY_veio_comando(&c) != 0;) comandos.push_back(c);
  YVFUZZ_CHECK(comandos == m.comandos);
  std::vector<KIGYSELEC_selecao> selecoes;
  for (KIGYSELEC_selecao s = {}; KIGYSELEC_veio(&s) != 0;) selecoes.push_back(s);
  YVFUZZ_CHECK(selecoes.size() == m.selecoes.size());
  for (size_t i = 0; i < selecoes.size(); ++i)
    YVFUZZ_CHECK(selecoes[i].primeiro == m.selecoes[i].primeiro && selecoes[i].segundo == m.selecoes[i].segundo &&
                 selecoes[i].extra == m.selecoes[i].extra);
  return 0;
}
