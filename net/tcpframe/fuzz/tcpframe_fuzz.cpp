// The framed TCP client reading a server's stream, fed through a socketpair: a run of receives in the three framing modes and the string form reads each message as its frame says, whole, cut to the buffer (15) or not at all, and stops at a bad length (19) or at the end of the stream (4), never waiting.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dynstr.h"
#include "sock.h"
#include "tcpframe.h"
#include "yvfuzz.hpp"

namespace {

// What one receive must give: its code, and the bytes kept.
struct Esperado {
  int codigo;
  std::string dados;
};

// The stream as the framing reads it from position i; modo 3 is the string
// form (up to a NUL). i moves past what the receive consumes.
Esperado modelo(const std::string& s, size_t& i, int modo, size_t cabe) {
  const size_t resta = s.size() - i;
  if (modo == YTAMTCP_MODO_LINHA || modo == 3) {
    const char fim = modo == 3 ? '\0' : '\n';
    const size_t p = s.find(fim, i);
    if (p == std::string::npos) return {YTAMTCP_ERR_RECEPCAO, ""};
    std::string m = s.substr(i, p - i);
    i = p + 1;
    if (m.size() > cabe) return {YTAMTCP_ERR_TRUNCADA, m.substr(0, cabe)};
    return {YTAMTCP_OK, m};
  }
  size_t n = 0;
  const size_t cab = modo == YTAMTCP_MODO_BINARIO ? 2 : 5;
  if (resta < cab) return {YTAMTCP_ERR_RECEPCAO, ""};
  if (modo == YTAMTCP_MODO_BINARIO) {
    n = static_cast<unsigned char>(s[i]) + 256u * static_cast<unsigned char>(s[i + 1]);
  } else {
    for (size_t k = 0; k < 5; ++k) {
      const char d = s[i + k];
      if (d < '0' || d > '9') return {YTAMTCP_ERR_DIGITO, ""};
      n = n * 10 + static_cast<size_t>(d - '0');
    }
  }
  if (resta < cab + n) return {YTAMTCP_ERR_RECEPCAO, ""};
  std::string m = s.substr(i + cab, n);
  i += cab + n;
  if (n > cabe) return {YTAMTCP_ERR_TRUNCADA, m.substr(0, cabe)};
  return {YTAMTCP_OK, m};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  struct Passo {
    int modo;
    int tam;
  };
  std::vector<Passo> passos(in.ConsumeIntegralInRange<size_t>(1, 8));
  for (auto& p : passos) {
    p.modo = in.ConsumeIntegralInRange<int>(0, 3);
    p.tam = in.ConsumeIntegralInRange<int>(0, 300);
  }
  const std::string fluxo = in.ConsumeRemainingBytesAsString();

  int par[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return 0;
  // The whole stream is there, then the end: every receive finds bytes or
  // the end, never a wait.
  size_t escrito = 0;
  while (escrito < fluxo.size()) {
    const ssize_t k = ::send(par[1], fluxo.data() + escrito, fluxo.size() - escrito, MSG_NOSIGNAL);
    if (k <= 0) break;
    escrito += static_cast<size_t>(k);
  }
  ::shutdown(par[1], SHUT_WR);
  ::fcntl(par[0], F_SETFL, ::fcntl(par[0], F_GETFL) | O_NONBLOCK);
  const std::string lido = fluxo.substr(0, escrito);

  YTAMTCP_CNX c;
  YTAMTCP_cria(&c);
  auto* ctrl = static_cast<YSQT_ctrl*>(std::malloc(static_cast<size_t>(YSQT_tam_ctrl)));
  YVFUZZ_CHECK(ctrl != nullptr && YSQT_inicializa(ctrl) == YSQT_OK);
  YSQT_use_handle(ctrl, par[0]);
  c.controle = ctrl;  // the record frees it
  c.conectado = 1;

  size_t i = 0;
  for (const Passo& p : passos) {
    // The string form keeps all that its buffer can grow to.
    const Esperado e = modelo(lido, i, p.modo, p.modo == 3 ? std::string::npos : static_cast<size_t>(p.tam));
    std::string obtido;
    int r;
    if (p.modo == 3) {
      DYNSTR* d = nullptr;
      YVFUZZ_CHECK(DYNSTR_cria(&d) == 0);
      r = YTAMTCP_dynstr_so_recebe(&c, d, 5);
      obtido.assign(DYNSTR_str(d), DYNSTR_tam(d));
      DYNSTR_destroi(d);
    } else {
      std::vector<char> buf(static_cast<size_t>(p.tam) + 1, '\x5a');
      short n = -1;
      r = YTAMTCP_modo_x_so_recebe(&c, p.modo, &n, buf.data(), p.tam, 5);
      if (r == YTAMTCP_OK || r == YTAMTCP_ERR_TRUNCADA) {
        YVFUZZ_CHECK(n >= 0 && n <= p.tam);
        obtido.assign(buf.data(), static_cast<size_t>(n));
      }
      YVFUZZ_CHECK(buf[static_cast<size_t>(p.tam)] == '\x5a');  // nothing past the buffer
    }
    YVFUZZ_CHECK(r == e.codigo);
    if (r != YTAMTCP_OK && r != YTAMTCP_ERR_TRUNCADA) {
      // A lost connection leaves the record disconnected.
      YVFUZZ_CHECK(r != YTAMTCP_ERR_RECEPCAO || c.conectado == 0);
      break;
    }
    YVFUZZ_CHECK(obtido == e.dados);
  }
  YTAMTCP_destroi(&c);
  ::close(par[1]);
  return 0;
}
