// libFuzzer target: a server session of the WebSocket library on a socket pair, fed raw requests and frames (every version), or a version-13 handshake and fragmented messages whose delivery and echo must be exact.
#include <cstdint>
#include <string>
#include <vector>

#include "ws_fuzz.hpp"

namespace {

wsfuzz::Visto* g_visto = nullptr;

int chama(YWSOCK_CNX* s, int motivo, void*, void* in, size_t n) {
  if (g_visto == nullptr) return 0;
  g_visto->registra(s, motivo, YWSOCK_CALLBACK_SERVER_RECEIVE, in, n);
  if (motivo == YWSOCK_CALLBACK_SERVER_RECEIVE) {
    // A NUL behind the payload; echoed in place: the reserve in front of
    // the payload is the library's.
    auto* p = static_cast<unsigned char*>(in);
    YVFUZZ_CHECK(p[n] == '\0');
    YWSOCK_x_envia(s, p, n, YWSOCK_ENVIA_TEXTO);
  }
  if (motivo == YWSOCK_CALLBACK_HTTP_REQUEST) YVFUZZ_CHECK(in != nullptr);
  return 0;
}

YWSOCK_CTX* contexto() {
  static const YWSOCK_PROTOCOLO protocolos[] = {{"http", chama, 0}, {"eco", chama, 16}};
  static YWSOCK_CTX* c = wsfuzz::contexto(protocolos, 2);
  return c;
}

void estruturado(FuzzedDataProvider& d, wsfuzz::Par& par, const wsfuzz::Visto& v) {
  unsigned char mascara[4];
  for (unsigned char& b : mascara) b = d.ConsumeIntegral<unsigned char>();
  std::vector<wsfuzz::Mensagem> ms;
  while (d.remaining_bytes() > 0 && ms.size() < 8) ms.push_back(wsfuzz::tira_mensagem(d, 6000));
  std::string bytes = wsfuzz::pedido_13("eco");
  for (const auto& m : ms) bytes += wsfuzz::quadros(m, mascara);
  par.envia(bytes);

  // What must have arrived: every message up to one put together from
  // fragments beyond the buffer, which closes the session with 1009.
  std::vector<std::string> esperado;
  int pings = 0;
  bool grande = false;
  for (const auto& m : ms) {
    if (m.cortes.size() > 1 && m.texto.size() > yvws::kMaiorMensagem) {
      // The pings between the fragments before the one that went beyond.
      for (size_t i = 0; i < m.cortes.size() && m.cortes[i] <= yvws::kMaiorMensagem; ++i) pings += m.ping_depois[i];
      grande = true;
      break;
    }
    esperado.push_back(m.texto);
    for (bool p : m.ping_depois) pings += p;
  }
  YVFUZZ_CHECK(v.estabelecidas == 1);
  YVFUZZ_CHECK(v.mensagens() == esperado);
  YVFUZZ_CHECK(par.viva() != grande);

  // The answer: the handshake's, then an echo of every non-empty piece and
  // a pong for every ping, in the order they came; a close last.
  const std::string& r = par.resposta();
  const size_t fim = r.find("\r\n\r\n");
  YVFUZZ_CHECK(r.rfind("HTTP/1.1 101 ", 0) == 0 && fim != std::string::npos);
  std::vector<wsfuzz::Quadro> qs;
  YVFUZZ_CHECK(wsfuzz::le_quadros(r.substr(fim + 4), qs));
  std::vector<std::string> ecos;
  int pongs = 0;
  for (size_t i = 0; i < qs.size(); ++i) {
    const auto& q = qs[i];
    if (q.primeiro == 0x8A) {
      YVFUZZ_CHECK(q.carga == "pi");
      ++pongs;
    } else if (q.primeiro == 0x88) {
      YVFUZZ_CHECK(grande && i + 1 == qs.size() && q.carga == "\x03\xF1");
    } else {
      YVFUZZ_CHECK(q.primeiro == 0x81);
      ecos.push_back(q.carga);
    }
  }
  std::vector<std::string> pedacos;
  for (const auto& [carga, restantes] : v.recebidos)
    if (!carga.empty()) pedacos.push_back(carga);
  YVFUZZ_CHECK(ecos == pedacos);
  YVFUZZ_CHECK(pongs == pings);
  YVFUZZ_CHECK(!grande || (!qs.empty() && qs.back().primeiro == 0x88));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  if (n == 0) return 0;
  YWSOCK_CTX* c = contexto();
  wsfuzz::Visto v;
  g_visto = &v;
  {
    wsfuzz::Par par(c);
    par.adota(yvws::sessao_servidor(c, par.fd_lib()));
    YVFUZZ_CHECK(par.viva());
    if ((dados[0] & 1) != 0) {
      FuzzedDataProvider d(dados + 1, n - 1);
      estruturado(d, par, v);
    } else {
      par.envia(std::string(reinterpret_cast<const char*>(dados) + 1, n - 1));
      // Whatever came, the answers stay in proportion to it.
      YVFUZZ_CHECK(par.resposta().size() <= 4 * n + 512);
    }
    par.fecha();
  }
  // Every session established was closed once, through reason 2.
  YVFUZZ_CHECK(v.fechadas == v.estabelecidas);
  g_visto = nullptr;
  return 0;
}
