// The payment terminal session reading what a terminal server sends, fed through a socketpair: every complete frame reaches its callback whole, the result is copied as framed, the fields read back bounded, and what the session sends is well framed with the queued keys in order.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sock.h"
#include "yvfuzz.hpp"
#include "ypaygo.h"

namespace {

constexpr int kChamador = 7;

// What the callbacks were handed, in order.
struct Visto {
  std::vector<std::string> display, pin, linhas;
};
Visto* g_visto = nullptr;

int criar(int chamador, int, int, int) { return chamador == kChamador ? 0 : 1; }
int destruir(int) { return 0; }
int atualizar(int, const unsigned char* d, int n) {
  YVFUZZ_CHECK(n >= 0 && n <= YPGCOM_MAX_CORPO - 2);
  g_visto->display.emplace_back(reinterpret_cast<const char*>(d), static_cast<std::size_t>(n));
  return 0;
}
int pin(int, const unsigned char* d, int n) {
  YVFUZZ_CHECK(n >= 0 && n <= YPGCOM_MAX_CORPO - 2);
  g_visto->pin.emplace_back(reinterpret_cast<const char*>(d), static_cast<std::size_t>(n));
  return 0;
}
int guardar(int, int, int numero, int, const char* texto) {
  YVFUZZ_CHECK(numero >= 0 && numero <= 999);
  YVFUZZ_CHECK(std::strlen(texto) <= 32);
  g_visto->linhas.emplace_back(texto);
  return 0;
}

// The frames of a byte stream as the server framed them (two length bytes,
// high first): the bodies of the complete ones up to the first that closes
// the connection (over 1028 bytes) or is cut. Empty frames are skipped.
std::vector<std::string> quadros(const std::string& s) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i + 2 <= s.size()) {
    const std::size_t n = static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
    i += 2;
    if (n == 0) continue;
    if (n > YPGCOM_MAX_CORPO || i + n > s.size()) break;
    r.push_back(s.substr(i, n));
    i += n;
  }
  return r;
}

std::string le_tudo(int fd) {
  std::string r;
  char b[4096];
  for (;;) {
    const ssize_t k = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
    if (k <= 0) return r;
    r.append(b, static_cast<std::size_t>(k));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int id = in.ConsumeIntegralInRange<int>(1, 255);
  const std::string teclas = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 20));
  const std::string dados_pin = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 300));
  const std::string fluxo = in.ConsumeRemainingBytesAsString();

  int par[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return 0;
  // The server's whole stream is there at once and then it closes its
  // side: every step of the session finds bytes or the end, never a wait.
  std::size_t escrito = 0;
  while (escrito < fluxo.size()) {
    const ssize_t k = ::send(par[1], fluxo.data() + escrito, fluxo.size() - escrito, MSG_NOSIGNAL);
    if (k <= 0) break;
    escrito += static_cast<std::size_t>(k);
  }
  ::shutdown(par[1], SHUT_WR);
  ::fcntl(par[0], F_SETFL, ::fcntl(par[0], F_GETFL) | O_NONBLOCK);

  Visto visto;
  g_visto = &visto;
  YPAYGO_sessao* s = nullptr;
  YVFUZZ_CHECK(YPAYGO_Inicializar(&s, 1, kChamador) == YPAYGO_OK);
  YPAYGO_PFCriarDisplay(s, criar);
  YPAYGO_PFAtualizarDisplay(s, atualizar);
  YPAYGO_PFDestruirDisplay(s, destruir);
  YPAYGO_PFEnviarDadosPIN(s, pin);
  YPAYGO_PFGuardarLinha(s, guardar);
  for (int c = 0; c < 256; ++c) YPAYGO_ConfiguraTecla(s, c, c);

  // The connection module takes over the socket: the session frees it.
  auto* ctrl = static_cast<YSQT_ctrl*>(std::malloc(static_cast<std::size_t>(YSQT_tam_ctrl)));
  YVFUZZ_CHECK(ctrl != nullptr && YSQT_inicializa(ctrl) == YSQT_OK);
  YSQT_use_handle(ctrl, par[0]);
  s->cnx.tcp.controle = ctrl;
  s->cnx.tcp.conectado = 1;

  YVFUZZ_CHECK(YPAYGO_IniciarSessao(s, id) == YPAYGO_OK);
  // A full key ring refuses the rest; what it took is what must leave.
  YPAYGO_ReceberTeclas(s, reinterpret_cast<const unsigned char*>(teclas.data()), static_cast<int>(teclas.size()));
  YPAYGO_ReceberDadosPIN(s, reinterpret_cast<const unsigned char*>(dados_pin.data()),
                         static_cast<int>(dados_pin.size()));

  // Each step takes at least one byte of the stream or ends the session.
  int r = YPAYGO_OK;
  for (std::size_t passo = 0; passo <= fluxo.size() + 2 && r == YPAYGO_OK &&
                              (s->estado == YPAYGO_INICIADA || s->estado == YPAYGO_COMPROVANTE);
       ++passo)
    r = YPAYGO_Escalador(s);
  YVFUZZ_CHECK(s->estado == YPAYGO_FINALIZADA);

  // Display and PIN-pad frames reach the callbacks whole and in order.
  const std::vector<std::string> recebidos = quadros(fluxo);
  std::vector<std::string> displays, pins;
  // A result is taken while the session reads: the first ends the wait for
  // it, later ones (while the receipt comes) replace it.
  std::vector<std::string> resultados;
  for (const auto& q : recebidos) {
    if (q.size() < 2 || q[0] != 0x03) break;
    if (q[1] == 6) displays.push_back(q.substr(2));
    if (q[1] == 7) pins.push_back(q.substr(2));
    if (q[1] == 2 && q.size() >= 3 + YPAYGO_TAM_RETORNO && static_cast<unsigned char>(q[2]) == id)
      resultados.push_back(q.substr(3, YPAYGO_TAM_RETORNO));
  }
  YVFUZZ_CHECK(visto.display.size() <= displays.size());
  for (std::size_t i = 0; i < visto.display.size(); ++i) YVFUZZ_CHECK(visto.display[i] == displays[i]);
  YVFUZZ_CHECK(visto.pin.size() <= pins.size());
  for (std::size_t i = 0; i < visto.pin.size(); ++i) YVFUZZ_CHECK(visto.pin[i] == pins[i]);
  // The result is one of those framed, byte for byte, or none at all.
  const std::string retorno(reinterpret_cast<const char*>(s->retorno), YPAYGO_TAM_RETORNO);
  bool framed = retorno == std::string(YPAYGO_TAM_RETORNO, '\0');
  for (const auto& q : resultados) framed = framed || retorno == q;
  YVFUZZ_CHECK(framed);
  // Every field reads back within its own size, terminated.
  for (int campo = 0; campo <= 16; ++campo) {
    char campo_lido[64];
    std::memset(campo_lido, 'x', sizeof campo_lido);
    YVFUZZ_CHECK(YPAYGO_LerDadosDeRetorno(s, campo, campo_lido, sizeof campo_lido) == YPAYGO_OK);
    YVFUZZ_CHECK(std::memchr(campo_lido, '\0', 41) != nullptr);
  }

  // What went out: the session start, then key and PIN frames, each framed
  // and begun with 0x03; the keys leave in the order they were queued.
  const std::string saida = le_tudo(par[1]);
  std::size_t i = 0;
  std::string teclas_enviadas;
  bool primeiro = true;
  while (i + 2 <= saida.size()) {
    const std::size_t n = static_cast<unsigned char>(saida[i]) << 8 | static_cast<unsigned char>(saida[i + 1]);
    YVFUZZ_CHECK(n >= 2 && i + 2 + n <= saida.size());
    const std::string q = saida.substr(i + 2, n);
    YVFUZZ_CHECK(q[0] == 0x03);
    if (primeiro) {
      YVFUZZ_CHECK(q[1] == 1 && n == 3 + YPAYGO_TAM_PARAMETROS && static_cast<unsigned char>(q[2]) == id);
      primeiro = false;
    } else {
      YVFUZZ_CHECK(q[1] == 5 || q[1] == 8);
      if (q[1] == 5) teclas_enviadas += q.substr(2);
    }
    i += 2 + n;
  }
  YVFUZZ_CHECK(i == saida.size());
  std::string aceitas;
  for (unsigned char c : teclas)
    if (aceitas.size() < YPAYGO_TAM_ANEL_TECLAS &&
        ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 1 && c <= 12) || c == '*'))
      aceitas += static_cast<char>(c);
  YVFUZZ_CHECK(aceitas.compare(0, teclas_enviadas.size(), teclas_enviadas) == 0);

  YPAYGO_Terminar(&s);
  ::close(par[1]);
  return 0;
}
