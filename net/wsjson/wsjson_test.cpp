// JSON over WebSocket against raw version-13 peers and python3-websockets: settings, parsing into the receive queue, broadcast, the client's request, the file send.
#include "wsjson.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <string>
#include <thread>

#include "peer.hpp"
#include "websock_teste.hpp"

using namespace wsteste;

namespace {

void escreve(const std::string& nome, const std::string& conteudo) { std::ofstream(nome, std::ios::binary) << conteudo; }

// A JSON server on a port of the test with the settings lines given, run by
// passes of 10 ms.
struct Json {
  YWSJSON_SRV* srv = nullptr;
  explicit Json(const std::string& linhas = "") {
    escreve("YWSJSON.CFG", "NIVEL_LOG=3\nTIMEOUT=10\nPORT=" + std::to_string(yvtest::port()) + "\n" + linhas);
    srv = YWSJSON_cria_servidor();
  }
  ~Json() { YWSJSON_destroi(srv); }
  void passa(int n = 5) const {
    for (int i = 0; i < n; ++i) YWSJSON_escala(srv);
  }
  bool ate(const std::function<bool()>& c) const {
    for (int i = 0; i < 1000 && !c(); ++i) YWSJSON_escala(srv);
    return c();
  }
  // A raw client with an established session of the JSON protocol.
  Raw conecta() const {
    Raw r(srv->porta);
    r.envia(pedido_13("/", "Sec-WebSocket-Protocol: yelvane-websocket\r\n"));
    std::string resposta;
    ate([&] {
      resposta += r.recebe(0);
      return resposta.find("\r\n\r\n") != std::string::npos;
    });
    return r;
  }
  // The received trees, printed.
  std::vector<std::string> arvores() const {
    std::vector<std::string> v;
    YWSJSON_ELEMENTO e;
    while (YWSJSON_proximo_rx(srv, &e) == YWSJSON_OK) {
      if (e.tamanho < 0) {
        char* t = YJSON_print(static_cast<YJSON*>(e.ptr), 0);
        v.emplace_back(t);
        YJSON_free(t);
        YJSON_destroi(static_cast<YJSON*>(e.ptr));
      } else {
        v.emplace_back(static_cast<char*>(e.ptr), static_cast<size_t>(e.tamanho));
        YWSJSON_libera_elemento(&e);
      }
    }
    return v;
  }
};

// The text frames of a server in what came (unmasked, up to 125 bytes each).
std::vector<std::string> textos(const std::string& bytes) {
  std::vector<std::string> v;
  for (size_t i = 0; i + 2 <= bytes.size();) {
    size_t n = static_cast<unsigned char>(bytes[i + 1]) & 0x7F;
    if (static_cast<unsigned char>(bytes[i]) != 0x81 || i + 2 + n > bytes.size()) break;
    v.push_back(bytes.substr(i + 2, n));
    i += 2 + n;
  }
  return v;
}

class WsJson : public Base {};

const char* const kTls = "SSL=1\nCERTIFICADO=cert.pem\nCHAVE_PRIVADA=chave.pem\n";

// Without a settings file: 8899 (B form: its port) and JSON mode; the file's
// values with their minimums. The default port is the point: taken by
// number, its checks left out where a program outside the tests holds it.
TEST_F(WsJson, Configuracao) {
  YWSJSON_SRV* s = nullptr;
  if (yvtest::hold_port(8899)) {
    s = YWSJSON_cria_servidor();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(YWSJSON_pega_porta(s), 8899);
    EXPECT_EQ(s->json, 1);
    EXPECT_EQ(s->tam_fila_rx, 16);
    EXPECT_EQ(s->tam_fila_tx, 100);
    EXPECT_EQ(s->timeout, 500);
    EXPECT_STREQ(s->diretorio_base, ".");
    YWSJSON_destroi(s);
  }
  const int argumento = yvtest::port();
  s = YWSJSON_cria_B_servidor(nullptr, argumento);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(YWSJSON_pega_porta(s), argumento);
  YWSJSON_destroi(s);

  const int porta = yvtest::port();
  escreve("outro.cfg", "port=" + std::to_string(porta) +
                           "\nTAM_FILA_RX=5\nTAM_FILA_TX=3\nTIMEOUT=3\nPATH_LOCAL=pasta//\nJSON=0\nVERSAO_IETF=8\n");
  s = YWSJSON_cria_B_servidor("outro.cfg", argumento);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(YWSJSON_pega_porta(s), porta);
  EXPECT_EQ(s->rx.capacidade, 16);
  EXPECT_EQ(s->tam_fila_tx, 32);
  EXPECT_EQ(s->timeout, 10);
  EXPECT_STREQ(s->diretorio_base, "pasta/");
  EXPECT_EQ(s->json, 0);
  EXPECT_EQ(s->versao, 8);
  EXPECT_EQ(YWSJSON_escala(s), YWSOCK_ESCALA_OK);
  YWSJSON_destroi(s);

  YWSJSON_SRV* c = YWSJSON_cria_B_cliente("outro.cfg");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(YWSJSON_tem_conexao_ativa(c), 0);
  YWSJSON_destroi(c);
  YWSJSON_destroi(nullptr);
  EXPECT_EQ(YWSJSON_escala(nullptr), YWSOCK_ESCALA_FALHA);
}

// A setting that is no int keeps its default (read with atoi it wrapped or
// stopped at the first other character); one at the edge of an int is taken.
TEST_F(WsJson, ConfiguracaoComNumerosQueNaoCabem) {
  const int argumento = yvtest::port();
  const int outra = yvtest::port();
  escreve("n.cfg", "PORT=" + std::to_string(outra + 4294967296LL) +
                       "\nTIMEOUT=2147483647\nTAM_FILA_RX=4294967396\nTAM_FILA_TX=40x\nJSON=0x\nNIVEL_LOG=-\n");
  YWSJSON_SRV* s = YWSJSON_cria_B_servidor("n.cfg", argumento);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(YWSJSON_pega_porta(s), argumento);
  EXPECT_EQ(s->timeout, 2147483647);
  EXPECT_EQ(s->tam_fila_rx, 16);
  EXPECT_EQ(s->tam_fila_tx, 100);
  EXPECT_EQ(s->json, 1);
  EXPECT_EQ(s->nivel_log, 0);
  YWSJSON_destroi(s);
  escreve("n.cfg", "TIMEOUT=2147483648\n");
  s = YWSJSON_cria_B_servidor("n.cfg", argumento);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->timeout, 500);
  YWSJSON_destroi(s);
}

// A path setting that does not fit its 255 characters makes no record
// (cut, it names another file); 255 are taken.
TEST_F(WsJson, CaminhosQueNaoCabem) {
  const int porta = yvtest::port();
  for (const char* chave : {"CERTIFICADO", "CHAVE_PRIVADA", "PATH_LOCAL"}) {
    SCOPED_TRACE(chave);
    escreve("c.cfg", std::string(chave) + "=" + std::string(256, 'c') + "\n");
    EXPECT_EQ(YWSJSON_cria_B_servidor("c.cfg", porta), nullptr);
    EXPECT_EQ(YWSJSON_cria_B_cliente("c.cfg"), nullptr);
    escreve("c.cfg", std::string(chave) + "=" + std::string(255, 'c') + "\n");
    YWSJSON_SRV* s = YWSJSON_cria_B_servidor("c.cfg", porta);
    ASSERT_NE(s, nullptr);
    YWSJSON_destroi(s);
  }
}

// Values in the received text: two in one frame, one over two frames, a
// syntax error logged and the parser restarted on the next byte.
TEST_F(WsJson, RecebeArvores) {
  Json j;
  ASSERT_NE(j.srv, nullptr);
  Raw cli = j.conecta();
  ASSERT_EQ(YWSJSON_tem_conexao_ativa(j.srv), 1);
  cli.envia(quadro(0x81, "{\"a\":1} [2,\"}\"]"));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 2; }));
  EXPECT_EQ(j.arvores(), (std::vector<std::string>{"{\"a\":1}", "[2,\"}\"]"}));

  cli.envia(quadro(0x81, "{\"b\":"));
  j.passa();
  EXPECT_EQ(YWSJSON_rx_quantos(j.srv), 0);
  cli.envia(quadro(0x81, "true}"));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 1; }));
  EXPECT_EQ(j.arvores(), (std::vector<std::string>{"{\"b\":true}"}));

  cli.envia(quadro(0x81, "{x}{\"c\":3}"));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 1; }));
  EXPECT_EQ(j.arvores(), (std::vector<std::string>{"{\"c\":3}"}));
  EXPECT_NE(log_ws().find("falha na sintaxe(i=1,0x78)."), std::string::npos);

  // An empty queue leaves the element as it was.
  YWSJSON_ELEMENTO e{&j, 77};
  EXPECT_EQ(YWSJSON_proximo_rx(j.srv, &e), YWSJSON_FILA_VAZIA);
  EXPECT_EQ(e.ptr, &j);
  EXPECT_EQ(e.tamanho, 77);
}

// A receive queue of 16 places: the 17th value waits, the session unread,
// until one is taken, and then arrives; trees left in the queue are freed
// with the record (the sanitizer sees any leak).
TEST_F(WsJson, FilaCheiaEDestruicao) {
  Json j("TAM_FILA_RX=5\n");
  ASSERT_NE(j.srv, nullptr);
  Raw cli = j.conecta();
  std::string muitos;
  for (int i = 0; i < 17; ++i) muitos += "[" + std::to_string(i) + "]";
  cli.envia(quadro(0x81, muitos));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 16; }));
  // Meanwhile the peer's next message waits in the system.
  cli.envia(quadro(0x81, "[17]"));
  j.passa();
  EXPECT_EQ(YWSJSON_rx_quantos(j.srv), 16);
  YWSJSON_ELEMENTO e;
  ASSERT_EQ(YWSJSON_proximo_rx(j.srv, &e), YWSJSON_OK);
  YJSON_destroi(static_cast<YJSON*>(e.ptr));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 16; }));
  ASSERT_EQ(YWSJSON_proximo_rx(j.srv, &e), YWSJSON_OK);
  YJSON_destroi(static_cast<YJSON*>(e.ptr));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 16; }));
  std::vector<std::string> esperado;
  for (int i = 2; i < 18; ++i) esperado.push_back("[" + std::to_string(i) + "]");
  EXPECT_EQ(j.arvores(), esperado);
  // A value half received when the session closes, 16 trees queued and one
  // waiting for room.
  for (int i = 0; i < 17; ++i) cli.envia(quadro(0x81, "[" + std::to_string(i) + "]"));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 16; }));
  cli.envia(quadro(0x81, "{\"meio\":"));
  j.passa();
}

// Text mode queues each piece as NUL-terminated text.
TEST_F(WsJson, ModoTexto) {
  Json j("JSON=0\n");
  ASSERT_NE(j.srv, nullptr);
  Raw cli = j.conecta();
  cli.envia(quadro(0x81, "nao e {json"));
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 1; }));
  YWSJSON_ELEMENTO e;
  ASSERT_EQ(YWSJSON_proximo_rx(j.srv, &e), YWSJSON_OK);
  EXPECT_EQ(e.tamanho, 11);
  EXPECT_STREQ(static_cast<char*>(e.ptr), "nao e {json");
  EXPECT_EQ(YWSJSON_libera_elemento(&e), &e);
  EXPECT_EQ(YWSJSON_libera_elemento(&e), nullptr);
}

// Sending reaches every session in order, one text frame per message; with
// nobody connected nothing is sent.
TEST_F(WsJson, Envia) {
  Json j;
  ASSERT_NE(j.srv, nullptr);
  EXPECT_EQ(YWSJSON_envia(j.srv, "ninguem", 7), YWSJSON_OK);
  EXPECT_EQ(YWSJSON_envia(j.srv, nullptr, 3), YWSJSON_SEM_TEXTO);
  Raw a = j.conecta();
  Raw b = j.conecta();
  YJSON* arvore = YJSON_parse_string("{\"x\":[1,2]}");
  ASSERT_NE(arvore, nullptr);
  EXPECT_EQ(YWSJSON_envia(j.srv, "um", 2), YWSJSON_OK);
  EXPECT_EQ(YWSJSON_json_envia(j.srv, arvore), YWSJSON_OK);
  YJSON_destroi(arvore);
  escreve("msg.json", "{\"arquivo\":1}");
  EXPECT_EQ(YWSJSON_tx_arquivo(j.srv, "msg.json"), YWSJSON_OK);
  EXPECT_EQ(YWSJSON_tx_arquivo(j.srv, "falta.json"), YWSJSON_ARQUIVO_NAO_ABRE);
  const std::vector<std::string> esperado{"um", "{\"x\":[1,2]}", "{\"arquivo\":1}"};
  for (Raw* r : {&a, &b}) {
    std::string bytes;
    j.ate([&] {
      bytes += r->recebe(0);
      return textos(bytes).size() >= 3;
    });
    EXPECT_EQ(textos(bytes), esperado);
  }
}

// Sending far past the send queue (100) at once: each send waits for room
// while the session writes, and every message answered 0 arrives, in order
// (before, the 101st and later were answered 0 and dropped). A peer that
// stops reading fills the queue: a send then answers 1 after the pass's
// time-out, nothing of it queued, and once the peer reads again every
// message answered 0 arrives and sending goes on.
TEST_F(WsJson, RajadaDoServidorEFilaQueNaoEsvazia) {
  Json j;
  ASSERT_NE(j.srv, nullptr);
  Raw cli = j.conecta();
  ASSERT_EQ(YWSJSON_tem_conexao_ativa(j.srv), 1);
  std::vector<std::string> enviadas;
  for (int i = 0; i < 300; ++i) {
    const std::string m = "[" + std::to_string(i) + "]";
    ASSERT_EQ(YWSJSON_envia(j.srv, m.data(), static_cast<int>(m.size())), YWSJSON_OK) << i;
    enviadas.push_back(m);
  }
  std::string bytes;
  j.ate([&] {
    bytes += cli.recebe(0);
    return textos(bytes).size() >= enviadas.size();
  });
  EXPECT_EQ(textos(bytes), enviadas);

  // The peer stops reading: small buffers on both ends fill soon.
  const int pequeno = 4096;
  ASSERT_NE(j.srv->sessoes, nullptr);
  ::setsockopt(YWSOCK_pega_handle_do_soquete(j.srv->sessoes->sessao), SOL_SOCKET, SO_SNDBUF, &pequeno, sizeof pequeno);
  ::setsockopt(cli.fd, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
  const std::string carga(60, 'x');
  enviadas.clear();
  int r = YWSJSON_OK;
  for (int i = 0; i < 100000 && r == YWSJSON_OK; ++i) {
    const std::string m = "[\"" + carga + "\"," + std::to_string(i) + "]";
    r = YWSJSON_envia(j.srv, m.data(), static_cast<int>(m.size()));
    if (r == YWSJSON_OK) enviadas.push_back(m);
  }
  EXPECT_EQ(r, YWSJSON_FILA_CHEIA);
  EXPECT_EQ(j.srv->sessoes->tx.quantos, j.srv->sessoes->tx.capacidade);
  bytes.clear();
  j.ate([&] {
    bytes += cli.recebe(0);
    return textos(bytes).size() >= enviadas.size();
  });
  EXPECT_EQ(textos(bytes), enviadas);
  EXPECT_EQ(YWSJSON_envia(j.srv, "[1]", 3), YWSJSON_OK);
}

// The client's request: path "/", the protocol list (null: with the
// exclamation mark), the configured version.
TEST_F(WsJson, PedidoDoCliente) {
  YWSJSON_SRV* c = YWSJSON_cria_cliente();
  ASSERT_NE(c, nullptr);
  Escuta e;
  struct Caso {
    const char* lista;
    const char* pedido;
  };
  for (const Caso& k : {Caso{nullptr, "!yelvane-websocket"}, Caso{"yelvane-websocket", "yelvane-websocket"}}) {
    int r = k.lista != nullptr ? YWSJSON_cli_conecta(c, "127.0.0.1", e.porta)
                               : YWSJSON_cli_protoc_conecta(c, "127.0.0.1", e.porta, nullptr);
    ASSERT_EQ(r, YWSJSON_OK);
    Raw par = e.aceita();
    std::string pedido;
    for (int i = 0; i < 100 && pedido.find("\r\n\r\n") == std::string::npos; ++i) {
      YWSJSON_escala(c);
      pedido += par.recebe(5);
    }
    EXPECT_EQ(pedido.rfind("GET / HTTP/1.1\r\n", 0), 0u) << pedido;
    EXPECT_EQ(cabecalho(pedido, "Sec-WebSocket-Protocol"), k.pedido);
    EXPECT_EQ(cabecalho(pedido, "Sec-WebSocket-Version"), "13");
  }
  EXPECT_EQ(YWSJSON_cli_conecta(c, "127.0.0.1", yvtest::refused_port()) == YWSJSON_SEM_CONEXAO ||
                YWSJSON_escala(c) == YWSOCK_ESCALA_OK,
            true);
  YWSJSON_destroi(c);
}

// A secure channel whose certificate or key cannot be loaded is never a
// plain one; a secured server speaks no plain text.
TEST_F(WsJson, CanalSeguro) {
  escreve("YWSJSON.CFG", "SSL=1\nCERTIFICADO=falta.pem\nCHAVE_PRIVADA=falta.key\n");
  EXPECT_EQ(YWSJSON_cria_cliente(), nullptr);
  EXPECT_EQ(YWSJSON_cria_B_servidor(nullptr, yvtest::port()), nullptr);
  ASSERT_TRUE(certificado());
  escreve("YWSJSON.CFG", "SSL=1\nCERTIFICADO=cert.pem\n");
  EXPECT_EQ(YWSJSON_cria_B_servidor(nullptr, yvtest::port()), nullptr);
  escreve("YWSJSON.CFG", "SSL=1\nCERTIFICADO=chave.pem\nCHAVE_PRIVADA=cert.pem\n");
  EXPECT_EQ(YWSJSON_cria_B_servidor(nullptr, yvtest::port()), nullptr);

  Json j(kTls);
  ASSERT_NE(j.srv, nullptr);
  Raw cli(j.srv->porta);
  cli.envia(pedido_13("/", "Sec-WebSocket-Protocol: yelvane-websocket\r\n"));
  std::string resposta;
  j.ate([&] {
    resposta += cli.recebe(0);
    return cli.fechado(0);
  });
  EXPECT_EQ(resposta.find("HTTP/1.1 101"), std::string::npos);
  EXPECT_EQ(YWSJSON_tem_conexao_ativa(j.srv), 0);
}

// The client record and a secured server, each on its own thread: TLS on
// connect and on accept, messages both ways.
TEST_F(WsJson, ClienteEServidorSobreTls) {
  ASSERT_TRUE(certificado());
  const int porta = yvtest::port();
  escreve("srv.cfg", std::string(kTls) + "NIVEL_LOG=3\nPORT=" + std::to_string(porta) + "\n");
  escreve("cli.cfg", "SSL=1\n");
  YWSJSON_SRV* srv = YWSJSON_cria_B_servidor("srv.cfg", 0);
  ASSERT_NE(srv, nullptr);
  std::atomic<bool> fim{false};
  std::thread servidor([&] {
    while (!fim) {
      YWSOCK_escala(srv->contexto, 5);
      YWSJSON_ELEMENTO e;
      while (YWSJSON_proximo_rx(srv, &e) == YWSJSON_OK) {
        char* t = YJSON_print(static_cast<YJSON*>(e.ptr), 0);
        std::string eco = std::string("{\"eco\":") + t + "}";
        YJSON_free(t);
        YJSON_destroi(static_cast<YJSON*>(e.ptr));
        YWSJSON_envia(srv, eco.data(), static_cast<int>(eco.size()));
      }
    }
  });
  YWSJSON_SRV* c = YWSJSON_cria_B_cliente("cli.cfg");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(YWSJSON_cli_conecta(c, "127.0.0.1", porta), YWSJSON_OK);
  for (int i = 0; i < 1000 && YWSJSON_tem_conexao_ativa(c) == 0; ++i) YWSOCK_escala(c->contexto, 10);
  EXPECT_EQ(YWSJSON_tem_conexao_ativa(c), 1);
  EXPECT_EQ(YWSJSON_envia(c, "[\"seguro\"]", 10), YWSJSON_OK);
  for (int i = 0; i < 1000 && YWSJSON_rx_quantos(c) == 0; ++i) YWSOCK_escala(c->contexto, 10);
  YWSJSON_ELEMENTO e{nullptr, 0};
  ASSERT_EQ(YWSJSON_proximo_rx(c, &e), YWSJSON_OK);
  char* t = YJSON_print(static_cast<YJSON*>(e.ptr), 0);
  EXPECT_STREQ(t, "{\"eco\":[\"seguro\"]}");
  YJSON_free(t);
  YJSON_destroi(static_cast<YJSON*>(e.ptr));
  // Beyond one read of the pass and one TLS record: what TLS holds back is
  // read in the same pass.
  const std::string longo = "[\"" + std::string(40000, 'L') + "\"]";
  EXPECT_EQ(YWSJSON_envia(c, longo.data(), static_cast<int>(longo.size())), YWSJSON_OK);
  for (int i = 0; i < 1000 && YWSJSON_rx_quantos(c) == 0; ++i) YWSOCK_escala(c->contexto, 10);
  ASSERT_EQ(YWSJSON_proximo_rx(c, &e), YWSJSON_OK);
  t = YJSON_print(static_cast<YJSON*>(e.ptr), 0);
  EXPECT_EQ(std::string(t), "{\"eco\":" + longo + "}");
  YJSON_free(t);
  YJSON_destroi(static_cast<YJSON*>(e.ptr));
  YWSJSON_destroi(c);
  fim = true;
  servidor.join();
  YWSJSON_destroi(srv);
}

class WsJsonPython : public WsJson {
 protected:
  void SetUp() override {
    WsJson::SetUp();
    if (!peer.ok()) GTEST_SKIP() << "the python3-websockets peer is not running";
  }
  yvtest::Peer peer{"websockets"};
};

// python3-websockets as client of the server: its message arrives as a
// tree and the answer sent to every peer reaches it.
TEST_F(WsJsonPython, PythonConectaNoServidor) {
  Json j;
  ASSERT_NE(j.srv, nullptr);
  Raw http(peer.port());
  http.envia("GET /cliente?porta=" + std::to_string(j.srv->porta) +
             "&t=%7B%22ola%22%3A1%7D&proto=yelvane-websocket HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 1; }));
  EXPECT_EQ(j.arvores(), (std::vector<std::string>{"{\"ola\":1}"}));
  EXPECT_EQ(YWSJSON_envia(j.srv, "{\"resposta\":2}", 14), YWSJSON_OK);
  std::string r;
  j.ate([&] {
    r += http.recebe(0);
    return r.find("resposta") != std::string::npos;
  });
  EXPECT_NE(r.find("yelvane-websocket|{\"resposta\":2}"), std::string::npos) << r;
}

// A burst of 300 messages from one python3-websockets client, each echoed
// as it is taken: past the receive queue (16) and the send queue (100),
// every message sent reaches the application, every echo answered 0 comes
// back, in order, and an echo refused is sent again later. Before, a value
// found the queue full and was dropped, and an echo answered 0 was lost.
TEST_F(WsJsonPython, RajadaAlemDasFilas) {
  Json j;
  ASSERT_NE(j.srv, nullptr);
  constexpr int kMensagens = 300;
  Raw http(peer.port());
  http.envia("GET /rajada?porta=" + std::to_string(j.srv->porta) + "&n=" + std::to_string(kMensagens) +
             "&id=a&quieto=5&proto=yelvane-websocket HTTP/1.1\r\nHost: x\r\n\r\n");
  std::deque<std::string> ecos;
  int recebidas = 0, zeros = 0, recusas = 0;
  std::string resposta;
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!http.fechado(0) && std::chrono::steady_clock::now() < fim) {
    YWSJSON_escala(j.srv);
    for (std::string& t : j.arvores()) {
      ecos.push_back(std::move(t));
      ++recebidas;
    }
    while (!ecos.empty()) {
      const int r = YWSJSON_envia(j.srv, ecos.front().data(), static_cast<int>(ecos.front().size()));
      if (r != YWSJSON_OK) {
        EXPECT_EQ(r, YWSJSON_FILA_CHEIA);
        ++recusas;
        break;
      }
      ++zeros;
      ecos.pop_front();
    }
    resposta += http.recebe(0);
  }
  resposta += http.recebe(0);
  ASSERT_EQ(resposta.rfind("HTTP/1.1 200", 0), 0u) << resposta;
  std::vector<std::string> voltaram;
  std::string corpo = resposta.substr(resposta.find("\r\n\r\n") + 4);
  for (size_t i = 0; i < corpo.size();) {
    size_t f = corpo.find('|', i);
    if (f == std::string::npos) f = corpo.size();
    voltaram.push_back(corpo.substr(i, f - i));
    i = f + 1;
  }
  std::vector<std::string> esperado;
  for (int i = 0; i < kMensagens; ++i) esperado.push_back(std::to_string(i));
  EXPECT_EQ(recebidas, kMensagens);
  EXPECT_EQ(static_cast<size_t>(zeros), voltaram.size());
  EXPECT_EQ(voltaram, esperado) << recusas << " refused";
}

// A value sent in fragments, then a second message on the same connection:
// both arrive as trees.
TEST_F(WsJsonPython, PythonFragmentaNoServidor) {
  Json j;
  ASSERT_NE(j.srv, nullptr);
  Raw http(peer.port());
  http.envia("GET /cliente?porta=" + std::to_string(j.srv->porta) +
             "&t=%5B1%2C2%5D&frag=2&t2=%5B3%5D&respostas=0&proto=yelvane-websocket HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 2; })) << log_ws();
  EXPECT_EQ(j.arvores(), (std::vector<std::string>{"[1,2]", "[3]"}));
}

// The same over wss:// with a throw-away certificate.
TEST_F(WsJsonPython, PythonConectaPorTls) {
  ASSERT_TRUE(certificado());
  Json j(kTls);
  ASSERT_NE(j.srv, nullptr);
  Raw http(peer.port());
  http.envia("GET /cliente?porta=" + std::to_string(j.srv->porta) +
             "&t=%5B1%5D&proto=yelvane-websocket&tls=1 HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(j.ate([&] { return YWSJSON_rx_quantos(j.srv) == 1; })) << log_ws();
  EXPECT_EQ(j.arvores(), (std::vector<std::string>{"[1]"}));
  EXPECT_EQ(YWSJSON_envia(j.srv, "[2]", 3), YWSJSON_OK);
  std::string r;
  j.ate([&] {
    r += http.recebe(0);
    return r.find("|[2]") != std::string::npos;
  });
  EXPECT_NE(r.find("yelvane-websocket|[2]"), std::string::npos) << r;
}

// The client record against python3-websockets' echo: messages both ways,
// in order.
TEST_F(WsJsonPython, ClienteNoServidorPython) {
  escreve("YWSJSON.CFG", "NIVEL_LOG=3\n");
  YWSJSON_SRV* c = YWSJSON_cria_cliente();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(YWSJSON_cli_conecta(c, "127.0.0.1", peer.port()), YWSJSON_OK);
  for (int i = 0; i < 1000 && YWSJSON_tem_conexao_ativa(c) == 0; ++i) YWSOCK_escala(c->contexto, 10);
  ASSERT_EQ(YWSJSON_tem_conexao_ativa(c), 1) << log_ws();
  for (int i = 0; i < 3; ++i) {
    std::string m = "[" + std::to_string(i) + "]";
    EXPECT_EQ(YWSJSON_envia(c, m.data(), static_cast<int>(m.size())), YWSJSON_OK);
  }
  for (int i = 0; i < 1000 && YWSJSON_rx_quantos(c) < 3; ++i) YWSOCK_escala(c->contexto, 10);
  std::vector<std::string> v;
  YWSJSON_ELEMENTO e;
  while (YWSJSON_proximo_rx(c, &e) == YWSJSON_OK) {
    char* t = YJSON_print(static_cast<YJSON*>(e.ptr), 0);
    v.emplace_back(t);
    YJSON_free(t);
    YJSON_destroi(static_cast<YJSON*>(e.ptr));
  }
  EXPECT_EQ(v, (std::vector<std::string>{"[0]", "[1]", "[2]"}));
  YWSJSON_destroi(c);
}

}  // namespace
