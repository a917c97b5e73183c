// libFuzzer target: a client session of the WebSocket library on a socket pair, given a raw answer to its handshake (every version), or a valid answer followed by raw frames or by fragmented messages whose delivery must be exact.
#include <cstdint>
#include <string>
#include <vector>

#include "ws_fuzz.hpp"

namespace {

wsfuzz::Visto* g_visto = nullptr;

int chama(YWSOCK_CNX* s, int motivo, void*, void* in, size_t n) {
  if (g_visto != nullptr) g_visto->registra(s, motivo, YWSOCK_CALLBACK_CLIENT_RECEIVE, in, n);
  return 0;
}

YWSOCK_CTX* contexto() {
  static const YWSOCK_PROTOCOLO protocolos[] = {{"http", chama, 0}, {"eco", chama, 16}};
  static YWSOCK_CTX* c = wsfuzz::contexto(protocolos, 2);
  return c;
}

// The session after it sent its handshake request: the request's key.
std::string conecta(YWSOCK_CTX* c, wsfuzz::Par& par, int versao) {
  YWSOCK_CNX* s = yvws::sessao_cliente(c, "/f", "h", "http://o", "eco", versao);
  YVFUZZ_CHECK(s != nullptr);
  s->fd = par.fd_lib();
  YVFUZZ_CHECK(yvws::entra_na_tabela(c, s));
  s->modo = yvws::kEnviaHandshake;
  par.adota(s);
  par.passa(1);
  const std::string& pedido = par.resposta();
  YVFUZZ_CHECK(pedido.rfind("GET /f HTTP/1.1\r\n", 0) == 0 && pedido.find("\r\n\r\n") != std::string::npos);
  const std::string nome = "Sec-WebSocket-Key: ";
  const size_t k = pedido.find(nome);
  if (k == std::string::npos) return "";
  const size_t ini = k + nome.size();
  return pedido.substr(ini, pedido.find("\r\n", ini) - ini);
}

std::string resposta_101(const std::string& chave) {
  const std::string m = chave + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char h[20];
  yvws::sha1(m.data(), m.size(), h);
  char aceite[64];
  YVFUZZ_CHECK(yvws::base64_codifica(h, sizeof h, aceite, sizeof aceite) > 0);
  return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: ") +
         aceite + "\r\nSec-WebSocket-Protocol: eco\r\n\r\n";
}

// Server frames are unmasked; the client delivers each ping's payload as it
// comes and each message whole at its end.
void estruturado(FuzzedDataProvider& d, wsfuzz::Par& par, const wsfuzz::Visto& v, size_t pedido) {
  std::vector<wsfuzz::Mensagem> ms;
  while (d.remaining_bytes() > 0 && ms.size() < 8) ms.push_back(wsfuzz::tira_mensagem(d, 6000));
  std::string bytes;
  for (const auto& m : ms) bytes += wsfuzz::quadros(m, nullptr);
  par.envia(bytes);

  std::vector<std::string> esperado;
  size_t pings = 0;
  bool grande = false;
  for (const auto& m : ms) {
    const bool junta = m.cortes.size() > 1;
    for (size_t i = 0; i < m.cortes.size(); ++i) {
      if (junta && m.cortes[i] > yvws::kMaiorMensagem) {
        grande = true;
        break;
      }
      if (m.ping_depois[i]) {
        esperado.push_back("pi");
        ++pings;
      }
    }
    if (grande || (junta && m.texto.size() > yvws::kMaiorMensagem)) {
      grande = true;
      break;
    }
    esperado.push_back(m.texto);
  }
  YVFUZZ_CHECK(v.estabelecidas == 1);
  YVFUZZ_CHECK(v.mensagens() == esperado);
  YVFUZZ_CHECK(par.viva() != grande);
  // What the client sent back: a masked pong for each ping, and a close with
  // 1009 when a message went beyond.
  std::vector<wsfuzz::Quadro> qs;
  YVFUZZ_CHECK(wsfuzz::le_quadros(par.resposta().substr(pedido), qs));
  size_t pongs = 0;
  for (size_t i = 0; i < qs.size(); ++i) {
    if (qs[i].primeiro == 0x8A && qs[i].carga == "pi") {
      ++pongs;
    } else {
      YVFUZZ_CHECK(grande && i + 1 == qs.size() && qs[i].primeiro == 0x88 && qs[i].carga == "\x03\xF1");
    }
  }
  YVFUZZ_CHECK(pongs == pings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t n) {
  if (n < 2) return 0;
  static const int kVersoes[] = {13, 8, 7, 6, 5, 4, 0};
  YWSOCK_CTX* c = contexto();
  wsfuzz::Visto v;
  g_visto = &v;
  {
    wsfuzz::Par par(c);
    const int modo = dados[0] % 3;
    const int versao = modo == 0 ? kVersoes[dados[1] % 7] : 13;
    const std::string chave = conecta(c, par, versao);
    const size_t pedido = par.resposta().size();
    const std::string resto(reinterpret_cast<const char*>(dados) + 2, n - 2);
    if (modo == 0) {
      par.envia(resto);
    } else {
      par.envia(resposta_101(chave));
      YVFUZZ_CHECK(v.estabelecidas == 1);
      if (modo == 1) {
        par.envia(resto);
      } else {
        FuzzedDataProvider d(dados + 2, n - 2);
        estruturado(d, par, v, pedido);
      }
    }
    YVFUZZ_CHECK(par.resposta().size() <= pedido + 4 * n + 512);
    par.fecha();
  }
  YVFUZZ_CHECK(v.fechadas == v.estabelecidas);
  g_visto = nullptr;
  return 0;
}
