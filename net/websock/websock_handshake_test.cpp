// Handshakes and HTTP requests: the server side against raw clients, the client side against scripted servers and a CONNECT proxy.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "websock_teste.hpp"

using namespace wsteste;

namespace {

class WsHandshake : public Base {};

// ---- server side ----

TEST_F(WsHandshake, ChaveDoExemploDaRfc) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  EXPECT_EQ(s.resposta.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
  EXPECT_EQ(cabecalho(s.resposta, "Sec-WebSocket-Accept"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(cabecalho(s.resposta, "Upgrade"), "WebSocket");
  EXPECT_EQ(cabecalho(s.resposta, "Connection"), "Upgrade");
  EXPECT_EQ(cabecalho(s.resposta, "Sec-WebSocket-Nonce"), "");
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_PROTOCOL_FILTER), 1);
  EXPECT_NE(log_ws().find("accepted v13 connection."), std::string::npos);
}

TEST_F(WsHandshake, UpgradeSemConnectionEGetSimples) {
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("GET /a HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nSec-WebSocket-Key: abc\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 1; }));
  const Evento* e = reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST);
  EXPECT_EQ(e->dados, "/a");
  EXPECT_EQ(e->tamanho, 0u);
  EXPECT_EQ(reg.sessao(), nullptr);
  // The connection stays open for another request.
  cli.envia("GET /b?c=1 HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 2; }));
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST)->dados, "/b?c=1");
}

// A Protocol value matches only an entry of that whole name; no Protocol
// header only an entry without a name.
TEST_F(WsHandshake, EscolhaDoProtocolo) {
  struct Caso {
    const char* cabecalho;
    std::vector<YWSOCK_PROTOCOLO> tabela;
    const char* escolhido;  // null: refused
  };
  const Caso casos[] = {
      {"Sec-WebSocket-Protocol: a,b\r\n", {{"a", registra, 0}, {"a,b", registra, 0}}, "a,b"},
      {"Sec-WebSocket-Protocol: a,b\r\n", {{"a", registra, 0}, {"b", registra, 0}}, nullptr},
      {"", {{"a", registra, 0}, {nullptr, registra, 0}}, ""},
      {"", {{"a", registra, 0}}, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cabecalho);
    Registro reg;
    Servidor srv(reg, c.tabela);
    Raw cli(srv.porta);
    cli.envia(pedido_13("/", c.cabecalho));
    passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr || cli.fechado(0); });
    if (c.escolhido == nullptr) {
      EXPECT_TRUE(cli.fechado());
      EXPECT_EQ(reg.sessao(), nullptr);
    } else {
      ASSERT_NE(reg.sessao(), nullptr);
      EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_SERVER_ESTABLISHED)->protocolo, c.escolhido);
      std::string r = cli.recebe_ate("\r\n\r\n");
      EXPECT_EQ(cabecalho(r, "Sec-WebSocket-Protocol"), c.escolhido);
    }
  }
}

// The hixie-76 example of its draft: no Version, two keys, 8 bytes after the
// empty line, and an answer ending in their MD5.
TEST_F(WsHandshake, Hixie76DoRascunho) {
  Registro reg;
  Servidor srv(reg, {{"sample", registra, 8}});
  Raw cli(srv.porta);
  const std::string pedido =
      "GET /demo HTTP/1.1\r\nHost: example.com\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\nSec-WebSocket-Protocol: sample\r\nUpgrade: WebSocket\r\n"
      "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\nOrigin: http://example.com\r\n\r\n^n:ds[4U";
  // The 8 bytes come in a later receive: the header waits for them.
  cli.envia(pedido.substr(0, pedido.size() - 3));
  passa(srv.ctx, 3);
  EXPECT_EQ(reg.sessao(), nullptr);
  cli.envia(pedido.substr(pedido.size() - 3));
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; }));
  std::string r = cli.recebe_ate("\r\n\r\n");
  r += cli.recebe_n(16);
  EXPECT_EQ(r.rfind("HTTP/1.1 101 WebSocket Protocol Handshake\r\n", 0), 0u);
  EXPECT_EQ(cabecalho(r, "Sec-WebSocket-Origin"), "http://example.com");
  EXPECT_EQ(cabecalho(r, "Sec-WebSocket-Location"), "ws://example.com/demo");
  EXPECT_EQ(cabecalho(r, "Sec-WebSocket-Protocol"), "sample");
  EXPECT_EQ(r.substr(r.size() - 16), "8jKS'y:G*Co,Wxa-");
  EXPECT_NE(log_ws().find("accepted v00 connection."), std::string::npos);
}

TEST_F(WsHandshake, ChaveHixie76Invalida) {
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  // An odd number over 2 blanks leaves a remainder.
  cli.envia("GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\nOrigin: o\r\n"
            "Sec-WebSocket-Key1: 1235 5 7\r\nSec-WebSocket-Key2: 1 2\r\n\r\n12345678");
  passa(srv.ctx, 5);
  EXPECT_TRUE(cli.fechado());
  EXPECT_NE(log_ws().find("interpret_key(1235 5 7) falhou."), std::string::npos);
}

// A Key of up to 127 characters is taken; 128 is refused.
TEST_F(WsHandshake, ChaveDe127E128) {
  for (size_t n : {size_t{127}, size_t{128}}) {
    SCOPED_TRACE(n);
    Registro reg;
    Servidor srv(reg);
    Raw cli(srv.porta);
    const std::string chave(n, 'k');
    cli.envia("GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + chave +
              "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr || cli.fechado(0); });
    if (n == 127) {
      ASSERT_NE(reg.sessao(), nullptr);
      EXPECT_EQ(cabecalho(cli.recebe_ate("\r\n\r\n"), "Sec-WebSocket-Accept"), aceite(chave));
    } else {
      EXPECT_EQ(reg.sessao(), nullptr);
      EXPECT_TRUE(cli.fechado());
      EXPECT_NE(log_ws().find("muito longa (max=128)."), std::string::npos);
    }
  }
}

// Requests refused at the handshake, closed with nothing answered: a value
// missing or a version unknown, and (the header reader keeps a bare LF
// inside a value) a hixie-76 Origin, Host or path holding a LF, which the
// answer would repeat: nothing the client wrote becomes a line of it.
TEST_F(WsHandshake, PedidoIncompletoRecusado) {
  struct Caso {
    std::string pedido, mensagem;
  };
  const std::string chaves = "Connection: Upgrade\r\nUpgrade: WebSocket\r\nSec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
                             "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\n";
  const Caso casos[] = {
      {"GET /demo HTTP/1.1\r\nHost: example.com\r\nOrigin: http://o\nX-Injetado: 1\r\n" + chaves + "\r\n^n:ds[4U",
       "handshake: Origin: com CR ou LF recusado."},
      {"GET /demo HTTP/1.1\r\nHost: example.com\nX-Injetado: 1\r\nOrigin: http://o\r\n" + chaves + "\r\n^n:ds[4U",
       "handshake: Host: com CR ou LF recusado."},
      {"GET /demo\nX-Injetado:1 HTTP/1.1\r\nHost: example.com\r\nOrigin: http://o\r\n" + chaves + "\r\n^n:ds[4U",
       "handshake: GET  com CR ou LF recusado."},
      {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n"
       "Sec-WebSocket-Version: 13\r\n\r\n",
       "handshake_0405: faltando HOST."},
      {"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n",
       "handshake_0405: faltando KEY."},
      {"GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n"
       "Sec-WebSocket-Version: 9\r\n\r\n",
       "Unknown client spec version 9."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Registro reg;
    Servidor srv(reg);
    Raw cli(srv.porta);
    cli.envia(c.pedido);
    passa(srv.ctx, 5);
    EXPECT_TRUE(cli.fechado());
    EXPECT_EQ(reg.sessao(), nullptr);
    EXPECT_EQ(cli.recebe(0), "");
    EXPECT_NE(log_ws().find(c.mensagem), std::string::npos);
    // Every refusal came after the protocol filter.
    EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_PROTOCOL_FILTER), 1);
  }
}

// The numbers of a request, at and just past what they may be: a Version
// that is no int (4294967309 wrapped to 13, 4294967296 to hixie-76's 0) or
// carries more than digits is no version; a Content-Length up to the body's
// limit waits for its body, one past it, negative or with more than digits
// closes the session (strtol took "abc" for no body and "3x" for 3).
TEST_F(WsHandshake, NumerosDoPedidoNoLimite) {
  const std::string upgrade = "GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: ";
  const std::string hixie = "GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\nOrigin: o\r\n"
                            "Sec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\nSec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n"
                            "Sec-WebSocket-Version: ";
  struct Caso {
    std::string pedido;
    bool estabelece;     // a session of the upgrade
    int pedidos;         // plain requests handed over
    const char* mensagem;
  };
  const std::string post = "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: ";
  const Caso casos[] = {
      {upgrade + "13\r\n\r\n", true, 0, "accepted v13 connection."},
      {upgrade + "4294967309\r\n\r\n", false, 0, "Unknown client spec version 4294967309."},
      {upgrade + "13x\r\n\r\n", false, 0, "Unknown client spec version 13x."},
      {upgrade + "2147483647\r\n\r\n", false, 0, "Unknown client spec version 2147483647."},
      {hixie + "4294967296\r\n\r\n^n:ds[4U", false, 0, "Unknown client spec version 4294967296."},
      {post + "3\r\n\r\nabc", false, 1, "parsing complete."},
      {post + "3x\r\n\r\nabc", false, 0, "Content-Length [3x] maior que 65536 ou invalido."},
      {post + "abc\r\n\r\n", false, 0, "Content-Length [abc] maior que 65536 ou invalido."},
      {post + "-1\r\n\r\n", false, 0, "Content-Length [-1] maior que 65536 ou invalido."},
      {post + "65537\r\n\r\n", false, 0, "Content-Length [65537] maior que 65536 ou invalido."},
      {post + "65536\r\n\r\n", false, 0, "pegando corpo (0 de 65536)."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pedido);
    const size_t antes = log_ws().size();
    Registro reg;
    Servidor srv(reg);
    Raw cli(srv.porta);
    cli.envia(c.pedido);
    passa_ate(srv.ctx, [&] { return log_ws().find(c.mensagem, antes) != std::string::npos; });
    passa(srv.ctx, 3);
    EXPECT_NE(log_ws().find(c.mensagem, antes), std::string::npos);
    EXPECT_EQ(reg.sessao() != nullptr, c.estabelece);
    EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST), c.pedidos);
    // Refused: closed, nothing answered; waiting for its body: still open.
    const bool espera = c.estabelece || c.pedidos > 0 || std::string(c.mensagem).rfind("pegando", 0) == 0;
    EXPECT_EQ(cli.fechado(espera ? 50 : 5000), !espera);
    if (!espera) {
      EXPECT_EQ(cli.recebe(0), "");
    }
  }
}

// A hixie-76 key whose quotient needs more than the 32 bits the challenge
// gives it is refused, never cut to its low bits; one that fills them is
// answered with the MD5 of exactly that number.
TEST_F(WsHandshake, ChaveHixie76AteTrintaEDoisBits) {
  struct Caso {
    const char* chave1;
    uint32_t numero;  // 0: refused
  };
  const Caso casos[] = {{"4294967295 ", 4294967295u}, {"85899 34590 ", 4294967295u}, {"4294967296 ", 0},
                        {"85899 34592 ", 0}, {"9999999999999999999 ", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.chave1);
    Registro reg;
    Servidor srv(reg);
    Raw cli(srv.porta);
    cli.envia(std::string("GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\nOrigin: o\r\n"
                          "Sec-WebSocket-Key1: ") +
              c.chave1 + "\r\nSec-WebSocket-Key2: 1 \r\n\r\n12345678");
    passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr || cli.fechado(0); });
    if (c.numero == 0) {
      EXPECT_TRUE(cli.fechado());
      EXPECT_EQ(reg.sessao(), nullptr);
      EXPECT_NE(log_ws().find(std::string("interpret_key(") + c.chave1 + ") falhou."), std::string::npos);
      continue;
    }
    ASSERT_NE(reg.sessao(), nullptr);
    std::string r = cli.recebe_ate("\r\n\r\n");
    r += cli.recebe_n(16);
    std::string bloco = {static_cast<char>(c.numero >> 24), static_cast<char>(c.numero >> 16),
                         static_cast<char>(c.numero >> 8), static_cast<char>(c.numero), 0, 0, 0, 1};
    EXPECT_EQ(r.substr(r.size() - 16), md5(bloco + "12345678"));
  }
}

// The protocol filter reads the request's headers and may refuse it.
TEST_F(WsHandshake, FiltroDeProtocolo) {
  Registro reg;
  std::string host_visto;
  reg.acao = [&](YWSOCK_CNX*, int motivo, void* usuario, void*, size_t) {
    if (motivo != YWSOCK_CALLBACK_PROTOCOL_FILTER) return 0;
    host_visto = static_cast<YWSOCK_TOKEN*>(usuario)[WSI_TOKEN_HOST].texto;
    return 1;
  };
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia(pedido_13());
  passa(srv.ctx, 5);
  EXPECT_EQ(host_visto, "localhost");
  EXPECT_TRUE(cli.fechado());
  EXPECT_NE(log_ws().find("[?]Conexao recusada pelo aplicativo."), std::string::npos);
}

// POST with a body: path "?" body; a body still short of Content-Length waits.
TEST_F(WsHandshake, PostComCorpo) {
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\na=");
  passa(srv.ctx, 5);
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST), 0);
  EXPECT_NE(log_ws().find("pegando corpo (2 de 3)."), std::string::npos);
  cli.envia("1");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 1; }));
  const Evento* e = reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST);
  EXPECT_EQ(e->dados, "/x?a=1");
  EXPECT_EQ(e->tamanho, 6u);
  EXPECT_TRUE(e->nul_depois);
  // Without a body: the path alone.
  cli.envia("POST /y HTTP/1.1\r\nHost: h\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 2; }));
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST)->dados, "/y");
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST)->tamanho, 0u);
  cli.envia("PUT /z HTTP/1.1\r\nHost: h\r\n\r\n");
  passa(srv.ctx, 3);
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST), 2);
  EXPECT_NE(log_ws().find("HTTP diferente de GET e de POST."), std::string::npos);
}

// A header value beyond its limit, or a body announced beyond its own,
// closes the session instead of growing without end.
TEST_F(WsHandshake, LimitesDeCabecalhoECorpo) {
  struct Caso {
    std::string pedido, mensagem;
  };
  const Caso casos[] = {
      {"GET / HTTP/1.1\r\nHost: " + std::string(YWSOCK_MAX_VALOR + 1, 'h') + "\r\n\r\n", "Cabecalho 4 com mais de"},
      {"POST /x HTTP/1.1\r\nContent-Length: " + std::to_string(YWSOCK_MAX_CORPO + 1) + "\r\n\r\n", "Content-Length"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Registro reg;
    Servidor srv(reg);
    Raw cli(srv.porta);
    cli.envia(c.pedido);
    passa(srv.ctx, 10);
    EXPECT_TRUE(cli.fechado());
    EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST), 0);
    EXPECT_NE(log_ws().find(c.mensagem), std::string::npos);
  }
  // At the limits themselves the request goes through.
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("GET /" + std::string(YWSOCK_MAX_VALOR - 1, 'p') + " HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 1; }));
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_HTTP_REQUEST)->dados.size(), static_cast<size_t>(YWSOCK_MAX_VALOR));
}

// The policy request is answered only with its NUL (23 bytes).
TEST_F(WsHandshake, PedidoDePolitica) {
  Registro reg;
  Servidor srv(reg);
  Raw sem_nul(srv.porta), com_nul(srv.porta);
  sem_nul.envia("<policy-file-request/>");
  com_nul.envia(std::string("<policy-file-request/>") + '\0');
  passa(srv.ctx, 5);
  EXPECT_EQ(sem_nul.recebe(50), "");
  const std::string esperado = "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"" +
                               std::to_string(srv.porta) + "\" /></cross-domain-policy>" + '\0';
  EXPECT_EQ(com_nul.recebe_n(esperado.size()), esperado);
  EXPECT_FALSE(com_nul.fechado(20));
}

// ---- client side ----

// A scripted server on a thread of its own: takes one connection and runs
// the script on it.
struct Roteiro {
  Escuta escuta;
  std::thread t;
  std::string pedido;  // the handshake request it read
  explicit Roteiro(std::function<void(Roteiro&, Raw&)> script) {
    t = std::thread([this, script] {
      Raw r = escuta.aceita();
      if (r.fd < 0) return;
      pedido = r.recebe_ate("\r\n\r\n");
      script(*this, r);
    });
  }
  ~Roteiro() {
    if (t.joinable()) t.join();
  }
  int porta() const { return escuta.porta; }
};

std::string resposta_101(const std::string& pedido, const std::string& extra = "") {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         aceite(cabecalho(pedido, "Sec-WebSocket-Key")) + "\r\n" + extra + "\r\n";
}

// A client-only context whose callbacks are recorded.
struct Cliente {
  Registro reg;
  YWSOCK_CTX* ctx = nullptr;
  explicit Cliente(std::vector<YWSOCK_PROTOCOLO> p = {{"http", registra, 0}, {"eco", registra, 8}}, int maximo = 10,
                   int opcoes = 0) {
    ctx = YWSOCK_cria_contextN(0, p.data(), static_cast<int>(p.size()), opcoes, &reg, maximo);
  }
  ~Cliente() { YWSOCK_destroi(ctx); }
};

// Version -1 speaks 13; the request carries every text given, and protocol
// 0 may append header lines.
TEST_F(WsHandshake, ClienteVersao13) {
  Roteiro srv([](Roteiro& r, Raw& c) {
    c.envia(resposta_101(r.pedido, "Sec-WebSocket-Protocol: eco\r\n"));
    c.recebe(1000);
  });
  Cliente cli;
  cli.reg.acao = [](YWSOCK_CNX*, int motivo, void*, void* in, size_t espaco) {
    if (motivo == YWSOCK_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER) {
      char** pos = static_cast<char**>(in);
      *pos += std::snprintf(*pos, espaco, "X-Extra: 1\r\n");
    }
    return 0;
  };
  YWSOCK_CNX* s = YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", srv.porta(), "/caminho", "h:1", "http://o", "eco, p2", -1);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(passa_ate(cli.ctx, [&] { return cli.reg.conta(YWSOCK_CALLBACK_CLIENT_ESTABLISHED) == 1; }));
  EXPECT_EQ(cli.reg.sessao(), s);
  EXPECT_EQ(cli.reg.ultimo(YWSOCK_CALLBACK_CLIENT_ESTABLISHED)->protocolo, "eco");
  YWSOCK_destroi(cli.ctx);
  cli.ctx = nullptr;
  srv.t.join();
  const std::string& p = srv.pedido;
  EXPECT_EQ(p.rfind("GET /caminho HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(cabecalho(p, "Sec-WebSocket-Version"), "13");
  EXPECT_EQ(cabecalho(p, "Host"), "h:1");
  EXPECT_EQ(cabecalho(p, "Sec-WebSocket-Origin"), "http://o");
  EXPECT_EQ(cabecalho(p, "Sec-WebSocket-Protocol"), "eco, p2");
  EXPECT_EQ(cabecalho(p, "X-Extra"), "1");
  EXPECT_EQ(base64(std::string(16, 'x')).size(), cabecalho(p, "Sec-WebSocket-Key").size());
}

TEST_F(WsHandshake, ClienteVersaoDesconhecidaETabelaCheia) {
  Escuta escuta;
  Cliente cli;
  EXPECT_EQ(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", escuta.porta, "/", "h", nullptr, nullptr, 9), nullptr);
  EXPECT_EQ(escuta.aceita(50).fd, -1);
  EXPECT_NE(log_ws().find("Cliente ietf version 9 nao suportado."), std::string::npos);
  EXPECT_EQ(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", escuta.porta, nullptr, "h", nullptr, nullptr, 13), nullptr);

  // Three slots: the fourth connection is refused before it is made.
  Cliente pequeno({{nullptr, registra, 0}}, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(YWSOCK_cli_conecta(pequeno.ctx, "127.0.0.1", escuta.porta, "/", "h", nullptr, nullptr, 13), nullptr);
  EXPECT_EQ(YWSOCK_cli_conecta(pequeno.ctx, "127.0.0.1", escuta.porta, "/", "h", nullptr, nullptr, 13), nullptr);
  EXPECT_NE(log_ws().find("tabela de controles cheia."), std::string::npos);
}

// Each text of the caller's goes into a line of the request: one holding a
// CR or LF is refused before any connection is made.
TEST_F(WsHandshake, ClienteRecusaTextoComQuebraDeLinha) {
  Escuta escuta;
  Cliente cli;
  struct Caso {
    const char *path, *host, *origin, *protocolos;
  };
  const Caso casos[] = {
      {"/a\r\nX-Injetado: 1", "h", nullptr, nullptr},
      {"/", "h\nX-Injetado: 1", nullptr, nullptr},
      {"/", "h", "http://o\rX-Injetado: 1", nullptr},
      {"/", "h", nullptr, "eco\r\nX-Injetado: 1"},
  };
  for (const Caso& c : casos) {
    for (int versao : {13, 0}) {
      SCOPED_TRACE(versao);
      EXPECT_EQ(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", escuta.porta, c.path, c.host, c.origin, c.protocolos, versao),
                nullptr);
    }
  }
  EXPECT_EQ(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1\r\n", escuta.porta, "/", "h", nullptr, nullptr, 13), nullptr);
  // A connection made would be waiting already: the connect is not left to
  // a later pass.
  EXPECT_EQ(escuta.aceita(0).fd, -1);
  EXPECT_NE(log_ws().find("Cliente: origin com CR ou LF recusado."), std::string::npos);
}

// A port goes into 16 bits: one outside 1-65535 is refused before any
// connection is made (65536 + p reached p).
TEST_F(WsHandshake, ClientePortaForaDeDezesseisBits) {
  Escuta escuta;
  Cliente cli;
  for (int porta : {0, -1, 65536 + escuta.porta, 65535 + 65536}) {
    SCOPED_TRACE(porta);
    EXPECT_EQ(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", porta, "/", "h", nullptr, nullptr, 13), nullptr);
    EXPECT_EQ(escuta.aceita(50).fd, -1);
  }
  EXPECT_NE(log_ws().find("Cliente: porta 0 invalida."), std::string::npos);
}

TEST_F(WsHandshake, ClienteSemServidor) {
  Cliente cli;
  uint16_t fechada = yvtest::refused_port();
  EXPECT_EQ(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", fechada, "/", "h", nullptr, nullptr, 13), nullptr);
  EXPECT_NE(log_ws().find("Connect failed"), std::string::npos);
}

// Answers the client refuses: reason 9, then the session is closed.
TEST_F(WsHandshake, ClienteRecusaResposta) {
  struct Caso {
    std::string (*resposta)(const std::string& pedido);
    const char* mensagem;
  };
  const Caso casos[] = {
      {[](const std::string& p) {
         std::string r = resposta_101(p, "Sec-WebSocket-Protocol: eco\r\n");
         return r.replace(9, 3, "200");
       },
       "server sent bad HTTP response '200 Switching Protocols'."},
      {[](const std::string&) { return std::string("HTTP/1.1 101 OK\r\nConnection: Upgrade\r\n\r\n"); },
       "faltando header WSI_TOKEN_UPGRADE."},
      {[](const std::string&) {
         return std::string("HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: x\r\n"
                            "Sec-WebSocket-Protocol: eco\r\n\r\n");
       },
       "server sent bad ACCEPT 'x'"},
      {[](const std::string& p) { return resposta_101(p, "Sec-WebSocket-Protocol: outro\r\n"); },
       "server sent bad protocol 'outro'."},
      {[](const std::string& p) { return resposta_101(p, "Sec-WebSocket-Protocol: p2\r\n"); },
       "server requested protocol 'p2', which we said we supported but we don't!."},
      {[](const std::string& p) {
         return resposta_101(p, "Sec-WebSocket-Protocol: eco\r\nSec-WebSocket-Extensions: deflate\r\n");
       },
       "Server said we should use extensions: \"deflate\"."},
      {[](const std::string& p) { return resposta_101(p); }, "faltando header WSI_TOKEN_PROTOCOL (protocol=eco,p2)."},
      {[](const std::string& p) {
         std::string r = resposta_101(p, "Sec-WebSocket-Protocol: eco\r\n");
         return r.replace(r.find("websocket"), 9, "xyz");
       },
       "server sent bad Upgrade header 'xyz'."},
      // The right text with a NUL and more behind it is not the right text.
      {[](const std::string& p) {
         std::string r = resposta_101(p, "Sec-WebSocket-Protocol: eco\r\n");
         return r.insert(r.find("\r\n", r.find("Accept:")), std::string("\0junk", 5));
       },
       "server sent bad ACCEPT"},
      {[](const std::string& p) { return resposta_101(p, std::string("Sec-WebSocket-Protocol: eco") + '\0' + "x\r\n"); },
       "server sent bad protocol 'eco'."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Roteiro srv([&](Roteiro& r, Raw& conn) {
      conn.envia(c.resposta(r.pedido));
      conn.recebe(500);
    });
    Cliente cli;
    YWSOCK_CNX* s = YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", srv.porta(), "/", "h", nullptr, "eco,p2", 13);
    if (s != nullptr) passa_ate(cli.ctx, [&] { return cli.reg.conta(YWSOCK_CALLBACK_CLIENT_HANDSHAKE_FAILED) > 0; });
    EXPECT_EQ(cli.reg.conta(YWSOCK_CALLBACK_CLIENT_HANDSHAKE_FAILED), 1);
    EXPECT_EQ(cli.reg.conta(YWSOCK_CALLBACK_CLIENT_ESTABLISHED), 0);
    EXPECT_NE(log_ws().find(c.mensagem), std::string::npos);
    EXPECT_EQ(YWSOCK_escala(cli.ctx, 0), YWSOCK_ESCALA_FALHA);  // the session is gone
  }
}

// An answer that comes in parts over several passes: no pass waits for the
// rest, and a frame right behind the answer is delivered.
TEST_F(WsHandshake, RespostaEmPartesNaoPrendeOPasso) {
  std::atomic<int> passos{0};
  Roteiro srv([&](Roteiro& r, Raw& c) {
    std::string resposta = resposta_101(r.pedido) + quadro(0x81, "logo", "");
    c.envia(resposta.substr(0, 20));
    // A pass that waited for the whole answer would never come back here.
    while (passos.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    c.envia(resposta.substr(20));
    c.recebe(1000);
  });
  Cliente cli({{nullptr, registra, 0}});
  YWSOCK_CNX* s = YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", srv.porta(), "/", "h", nullptr, nullptr, 13);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 1000 && cli.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 0; ++i) {
    YWSOCK_escala(cli.ctx, 10);
    ++passos;
  }
  EXPECT_EQ(cli.reg.conta(YWSOCK_CALLBACK_CLIENT_ESTABLISHED), 1);
  EXPECT_EQ(cli.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE), "logo");
}

// hixie-76 client: the keys are digits, noise and blanks whose number
// divides by the blanks, and the answer is checked against their MD5.
TEST_F(WsHandshake, ClienteHixie76) {
  std::string chave1, chave2;
  Roteiro srv([&](Roteiro& r, Raw& c) {
    std::string chave3 = c.recebe_n(8);
    chave1 = cabecalho(r.pedido, "Sec-WebSocket-Key1");
    chave2 = cabecalho(r.pedido, "Sec-WebSocket-Key2");
    auto numero = [](const std::string& k) {
      uint64_t n = 0, brancos = 0;
      for (char ch : k) {
        if (ch >= '0' && ch <= '9') n = n * 10 + static_cast<uint64_t>(ch - '0');
        if (ch == ' ') ++brancos;
      }
      return brancos > 0 && n % brancos == 0 ? static_cast<uint32_t>(n / brancos) : 0xFFFFFFFFu;
    };
    std::string bloco;
    for (uint32_t n : {numero(chave1), numero(chave2)})
      for (int i = 3; i >= 0; --i) bloco += static_cast<char>((n >> (8 * i)) & 0xFF);
    c.envia("HTTP/1.1 101 WebSocket Protocol Handshake\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n\r\n" +
            md5(bloco + chave3) + std::string("\x00oi\xFF", 4));
    c.recebe(1000);
  });
  Cliente cli({{nullptr, registra, 0}});
  ASSERT_NE(YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", srv.porta(), "/", "h", "o", nullptr, 0), nullptr);
  ASSERT_TRUE(passa_ate(cli.ctx, [&] { return cli.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE) == 1; }));
  EXPECT_EQ(cli.reg.recebido(YWSOCK_CALLBACK_CLIENT_RECEIVE), "oi");
  YWSOCK_destroi(cli.ctx);
  cli.ctx = nullptr;
  srv.t.join();
  EXPECT_EQ(cabecalho(srv.pedido, "Origin"), "o");
  for (const std::string& k : {chave1, chave2}) {
    SCOPED_TRACE(k);
    EXPECT_NE(k.find(' '), std::string::npos);
    EXPECT_NE(k.find_first_of("!\"#$%&'()*+,-./"), std::string::npos);
    EXPECT_NE(k[0], ' ');
  }
}

// A proxy that answers HTTP/1.1 is refused; one that answers "HTTP/1.0 200 "
// (in parts) tunnels the handshake.
TEST_F(WsHandshake, ProxyConnect) {
  for (const std::string status : {"HTTP/1.1 200 OK", "HTTP/1.0 200 Connection established"}) {
    SCOPED_TRACE(status);
    const bool aceita = status[7] == '0';
    std::string connect;
    Escuta proxy;
    std::thread t([&] {
      Raw c = proxy.aceita();
      connect = c.recebe_ate("\r\n\r\n");
      std::string r = status + "\r\nVia: teste\r\n\r\n";
      c.envia(r.substr(0, 5));
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      c.envia(r.substr(5));
      if (!aceita) return;
      std::string pedido = c.recebe_ate("\r\n\r\n");
      c.envia(resposta_101(pedido));
      c.recebe(1000);
    });
    ::setenv("http_proxy", ("127.0.0.1:" + std::to_string(proxy.porta)).c_str(), 1);
    Cliente cli({{nullptr, registra, 0}});
    ASSERT_NE(cli.ctx, nullptr);
    YWSOCK_CNX* s = YWSOCK_cli_conecta(cli.ctx, "destino.exemplo", 8080, "/", "destino.exemplo", nullptr, nullptr, 13);
    ASSERT_NE(s, nullptr);
    passa_ate(cli.ctx, [&] {
      return aceita ? cli.reg.conta(YWSOCK_CALLBACK_CLIENT_ESTABLISHED) == 1
                    : log_ws().find("WAITING_PROXY_REPLY: error from proxy") != std::string::npos;
    });
    EXPECT_EQ(cli.reg.conta(YWSOCK_CALLBACK_CLIENT_ESTABLISHED), aceita ? 1 : 0);
    if (!aceita) {
      EXPECT_EQ(YWSOCK_escala(cli.ctx, 0), YWSOCK_ESCALA_FALHA);
      EXPECT_NE(log_ws().find("WAITING_PROXY_REPLY: error from proxy[HTTP/1.1 200 ]"), std::string::npos);
    }
    YWSOCK_destroi(cli.ctx);
    cli.ctx = nullptr;
    t.join();
    EXPECT_EQ(connect, "CONNECT destino.exemplo:8080 HTTP/1.0\r\nUser-agent: YWSOCK\r\n\r\n");
  }
}

// The client's own key is fresh each time and the C library's generator is
// left alone.
TEST_F(WsHandshake, ChavesNaoUsamRand) {
  std::srand(1234);
  const int esperado = std::rand();
  std::srand(1234);
  std::string chaves[2];
  for (auto& chave : chaves) {
    Roteiro srv([&](Roteiro& r, Raw&) { chave = cabecalho(r.pedido, "Sec-WebSocket-Key"); });
    Cliente cli;
    YWSOCK_cli_conecta(cli.ctx, "127.0.0.1", srv.porta(), "/", "h", nullptr, nullptr, 13);
    srv.t.join();
  }
  EXPECT_EQ(std::rand(), esperado);
  EXPECT_NE(chaves[0], chaves[1]);
  EXPECT_EQ(chaves[0].size(), 24u);
}

}  // namespace
