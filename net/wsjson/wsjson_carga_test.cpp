// Many clients at once against a JSON over WebSocket server whose received values are taken on another thread and echoed to every peer: raw clients and python3-websockets bursts, disconnections in the middle, hostile JSON and frames; every echo each client sent comes back, in order, and the server still answers at the end.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "peer.hpp"
#include "websock_carga_teste.hpp"
#include "wsjson.h"

using namespace wsteste;
using namespace wscarga;

namespace {

constexpr int kClientes = 32;
constexpr int kPython = 4;  // of them, bursts of the python3-websockets peer
constexpr auto kDuracao = std::chrono::seconds(3);
constexpr int kRodadas = 400;

// A value as the server prints it back.
std::string impresso(const std::string& texto) {
  YJSON* a = YJSON_parse_string(texto.c_str());
  char* t = a != nullptr ? YJSON_print(a, 0) : nullptr;
  std::string r = t != nullptr ? t : "";
  YJSON_free(t);
  YJSON_destroi(a);
  return r;
}

// The application: a thread takes every received value off the queue (as a
// POS may), and the passes' thread sends each back to every peer, again
// later when the send was refused.
class Eco {
 public:
  explicit Eco(YWSJSON_SRV* srv) : srv_(srv) {}
  void passo() {
    YWSJSON_escala(srv_);
    std::lock_guard<std::mutex> t(m_);
    while (!pendentes_.empty()) {
      const std::string& m = pendentes_.front();
      if (YWSJSON_envia(srv_, m.data(), static_cast<int>(m.size())) != YWSJSON_OK) break;
      pendentes_.pop_front();
    }
  }
  void toma() {
    YWSJSON_ELEMENTO e;
    bool algum = false;
    while (YWSJSON_proximo_rx(srv_, &e) == YWSJSON_OK) {
      algum = true;
      char* t = YJSON_print(static_cast<YJSON*>(e.ptr), 0);
      YJSON_destroi(static_cast<YJSON*>(e.ptr));
      std::lock_guard<std::mutex> g(m_);
      pendentes_.emplace_back(t != nullptr ? t : "");
      YJSON_free(t);
    }
    if (!algum) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  size_t pendentes() {
    std::lock_guard<std::mutex> g(m_);
    return pendentes_.size();
  }

 private:
  YWSJSON_SRV* srv_;
  std::mutex m_;
  std::deque<std::string> pendentes_;
};

// An established session of the JSON protocol; a round the server never ran
// (a full table, a full backlog) is counted and false, and so is one it
// took and left unanswered, a failure.
bool conecta_json(const Conexao& c, std::string& resto, int cli, int rodada, Relato& relato) {
  const Primeira p = primeira_resposta(c, pedido_13("/", "Sec-WebSocket-Protocol: yelvane-websocket\r\n"), resto,
                                       [](const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; });
  if (p == Primeira::kRecusada) relato.conta("json recusado (tabela cheia)");
  if (p == Primeira::kFora) relato.conta("json fora (backlog cheio)");
  if (p != Primeira::kVeio || resto.rfind("HTTP/1.1 101 ", 0) != 0) {
    if (p == Primeira::kVeio || p == Primeira::kFalha) relato.falha(cli, rodada, "upgrade: " + resto.substr(0, 100));
    return false;
  }
  resto.erase(0, resto.find("\r\n\r\n") + 4);
  return true;
}

// Values of the client's own id, several to a frame or one over fragments;
// its echoes among everyone's, in order.
void rodada_json(int porta, int cli, int rodada, std::mt19937& g, Relato& relato) {
  Conexao c(porta);
  std::string buf;
  if (!conecta_json(c, buf, cli, rodada, relato)) return;
  const std::string id = "\"id\":\"c" + std::to_string(cli) + "-" + std::to_string(rodada) + "\"";
  std::vector<std::string> esperados;
  std::string bytes, juntos;
  int pings = 0;
  for (int i = 0, n = 1 + sorteia(g, 20); i < n; ++i) {
    const std::string v = "{" + id + ",\"i\":" + std::to_string(i) + ",\"x\":\"" +
                          std::string(static_cast<size_t>(sorteia(g, 300)), 'x') + "\"}";
    esperados.push_back(impresso(v));
    juntos += v;
    // Now and then values travel together in one message.
    if (sorteia(g, 3) != 0 || i + 1 == n) {
      bytes += mensagem_cliente(g, juntos, pings);
      juntos.clear();
    }
  }
  if (!c.envia(bytes)) {
    relato.falha(cli, rodada, "envio recusado");
    return;
  }
  std::vector<std::string> ecos;
  auto fim = c.le_ate(buf, [&](std::string& b) {
    unsigned char primeiro;
    std::string carga;
    while (tira_quadro(b, primeiro, carga))
      if (primeiro == 0x81 && carga.find(id) != std::string::npos) ecos.push_back(carga);
    return ecos.size() >= esperados.size();
  }, 15000);
  if (fim != Conexao::Fim::kPronto || ecos != esperados) {
    relato.falha(cli, rodada, std::to_string(ecos.size()) + " de " + std::to_string(esperados.size()) + " ecos");
    return;
  }
  relato.conta("json");
}

// A burst of the python3-websockets peer: n values of its own id, sent as
// fast as they go while it reads; it answers the order of its echoes.
void rodada_python(int porta_peer, int porta, int cli, int rodada, Relato& relato) {
  constexpr int kN = 150;
  Conexao http(porta_peer);
  const std::string id = "p" + std::to_string(cli) + "-" + std::to_string(rodada);
  http.envia("GET /rajada?porta=" + std::to_string(porta) + "&n=" + std::to_string(kN) + "&id=" + id +
             "&quieto=15&proto=yelvane-websocket HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string r;
  http.le_ate(r, [](const std::string&) { return false; }, 60000);
  std::string esperado;
  for (int i = 0; i < kN; ++i) esperado += (i > 0 ? "|" : "") + std::to_string(i);
  if (r.rfind("HTTP/1.1 200", 0) == 0 && corpo_de(r) == esperado) {
    relato.conta("python");
  } else if (r.rfind("HTTP/1.1 503", 0) == 0) {
    // The connection was closed before its handshake's answer (a full
    // table) or never taken (a full backlog).
    relato.conta("python recusado");
  } else {
    relato.falha(cli, rodada, "python: " + r.substr(0, 300));
  }
}

void rodada_corte(int porta, std::mt19937& g, Relato& relato) {
  Conexao c(porta);
  if (sorteia(g, 2) == 0) {
    std::string resto;
    Relato nada;
    if (!conecta_json(c, resto, 0, 0, nada)) return;
    const std::string q = quadro(0x81, "{\"meio\":[1,2,3,\"" + std::string(500, 'm') + "\"]}", bytes_aleatorios(g, 4));
    c.envia(q.substr(0, 1 + static_cast<size_t>(sorteia(g, static_cast<int>(q.size()) - 1))));
    relato.conta("corte no quadro");
  } else {
    const std::string p = pedido_13("/", "Sec-WebSocket-Protocol: yelvane-websocket\r\n");
    c.envia(p.substr(0, 1 + static_cast<size_t>(sorteia(g, static_cast<int>(p.size()) - 2))));
    relato.conta("corte no pedido");
  }
  if (sorteia(g, 2) == 0) c.corta();
}

// Hostile JSON (the fuzz target's seeds and texts of any bytes) in frames
// of an established session, or the WebSocket seeds as they stand.
void rodada_hostil(int porta, int cli, int rodada, std::mt19937& g, const std::vector<std::string>& json,
                   const std::vector<std::string>& crus, Relato& relato) {
  Conexao c(porta);
  std::string r, entrada;
  if (sorteia(g, 2) == 0) {
    Relato nada;
    if (!conecta_json(c, r, cli, rodada, nada)) return;
    for (int i = 0, n = 1 + sorteia(g, 4); i < n; ++i) {
      const std::string& t = sorteia(g, 2) == 0 ? json[static_cast<size_t>(sorteia(g, static_cast<int>(json.size())))]
                                                : bytes_aleatorios(g, static_cast<size_t>(sorteia(g, 2000)));
      entrada += quadro(0x81, t.substr(0, 4000), bytes_aleatorios(g, 4));
    }
  } else {
    entrada = crus[static_cast<size_t>(sorteia(g, static_cast<int>(crus.size())))];
  }
  c.envia(entrada);
  c.le_ate(r, [](const std::string&) { return false; }, 100);
  relato.conta("hostil");
}

class WsJsonCarga : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (!peer.ok()) GTEST_SKIP() << "the python3-websockets peer is not running";
  }
  yvtest::Peer peer{"websockets"};
};

// 32 clients for 3 seconds, four of them python3-websockets bursts: values
// in frames, fragments and several to a message, echoed to every peer by an
// application that takes them on a thread of its own; disconnections in the
// middle of a frame or a request; hostile JSON and frames. Each client gets
// every echo of its own values, in order, among everyone's.
TEST_F(WsJsonCarga, TrintaEDoisClientesAoMesmoTempo) {
  const int porta = yvtest::port();
  yvtest::write_file("YWSJSON.CFG", "NIVEL_LOG=0\nTIMEOUT=10\nPORT=" + std::to_string(porta) + "\n");
  YWSJSON_SRV* srv = YWSJSON_cria_servidor();
  ASSERT_NE(srv, nullptr);
  const std::vector<std::string> json = corpus(YV_CORPUS_WSJSON);
  const std::vector<std::string> crus = corpus(YV_CORPUS_SERVIDOR);
  Eco eco(srv);
  Relato relato;
  {
    Servico servidor([&] { eco.passo(); });
    Servico aplicacao([&] { eco.toma(); });
    em_paralelo(kClientes, kDuracao, kRodadas, [&](int cli, int rodada, std::mt19937& g) {
      if (cli < kPython) {
        rodada_python(peer.port(), porta, cli, rodada, relato);
        return;
      }
      switch (sorteia(g, 8)) {
        case 0: case 1: case 2: case 3: case 4: rodada_json(porta, cli, rodada, g, relato); break;
        case 5: rodada_corte(porta, g, relato); break;
        default: rodada_hostil(porta, cli, rodada, g, json, crus, relato);
      }
    });
    std::mt19937 g(3);
    for (int i = 0; i < 3; ++i) rodada_json(porta, 99, i, g, relato);
    rodada_python(peer.port(), porta, 99, 3, relato);
  }
  YWSJSON_destroi(srv);
  const auto contagens = relato.contagens();
  EXPECT_EQ(relato.falhas(), std::vector<std::string>{}) << relato.resumo();
  for (const char* tipo : {"json", "python", "hostil", "corte no quadro", "corte no pedido"})
    EXPECT_GT(contagens.count(tipo) ? contagens.at(tipo) : 0, 0) << tipo << ": " << relato.resumo();
}

}  // namespace
