// Frames: receiving on server and client sessions (unmasking, pieces, control frames, errors) and the framing of sends for every version.
#include <string>
#include <thread>
#include <vector>

#include "websock_teste.hpp"

using namespace wsteste;

namespace {

class WsQuadro : public Base {};

// Sends text from a buffer with the reserve in front and one byte behind.
int envia(YWSOCK_CNX* s, const std::string& dados, int tipo) {
  std::string buf(YWSOCK_PRE_RESERVA, '\0');
  buf += dados;
  buf += '\0';
  return YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(buf.data()) + YWSOCK_PRE_RESERVA, dados.size(), tipo);
}

TEST_F(WsQuadro, TextoMascaradoDeCincoBytes) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  s.cli.envia(quadro(0x81, "Hello", "\x37\xfa\x21\x3d"));
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  const Evento* e = s.reg.ultimo(YWSOCK_CALLBACK_SERVER_RECEIVE);
  EXPECT_EQ(e->dados, "Hello");
  EXPECT_TRUE(e->nul_depois);
  EXPECT_EQ(e->restantes, 0u);
}

// A masked empty ping is complete after its mask; no pong goes out for it
// (nothing to send), and the next frame is read from its first byte.
TEST_F(WsQuadro, PingVazioEProximoQuadro) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  s.cli.envia(quadro(0x89, "") + quadro(0x81, "depois"));
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(s.reg.recebido(), "depois");
  EXPECT_EQ(s.cli.recebe(50), "");
  // A ping with payload is answered with a pong carrying it.
  s.cli.envia(quadro(0x89, "pp"));
  passa(s.ctx(), 3);
  EXPECT_EQ(hex(s.cli.recebe_n(4)), "8A 02 70 70");
}

// 10000 bytes arrive as 4096, 4096 and 1808, with 5904, 1808 and 0 still to
// come during each callback.
TEST_F(WsQuadro, QuadroGrandeEmPedacos) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  std::string carga;
  for (int i = 0; i < 10000; ++i) carga += static_cast<char>('a' + i % 26);
  s.cli.envia(quadro(0x82, carga));
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 3; }));
  std::vector<std::pair<size_t, uint64_t>> pedacos;
  for (const auto& e : s.reg.eventos)
    if (e.motivo == YWSOCK_CALLBACK_SERVER_RECEIVE) pedacos.emplace_back(e.tamanho, e.restantes);
  EXPECT_EQ(pedacos, (std::vector<std::pair<size_t, uint64_t>>{{4096, 5904}, {4096, 1808}, {1808, 0}}));
  EXPECT_EQ(s.reg.recebido(), carga);
}

// Headers that close the session at once, without a close frame.
TEST_F(WsQuadro, CabecalhosIlegaisFecham) {
  struct Caso {
    std::string bytes, mensagem;
  };
  const Caso casos[] = {
      {std::string("\x82\xFF\x80\x00\x00\x00\x00\x00\x00\x01", 10), "Frame length with its top bit set."},
      {std::string("\x89\xFE\x00\x02", 4), "Control frame asking for extended length is illegal."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Sessao13 s;
    ASSERT_NE(s.sessao(), nullptr);
    s.cli.envia(c.bytes);
    passa(s.ctx(), 3);
    EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
    EXPECT_TRUE(s.cli.fechado());
    EXPECT_EQ(s.cli.recebe(20), "");
    EXPECT_NE(log_ws().find(c.mensagem), std::string::npos);
  }
}

// A close frame is answered with its own payload and ends the session with
// reason 2; a continuation frame is dropped on a server session.
TEST_F(WsQuadro, FechoEContinuacaoNoServidor) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  s.cli.envia(quadro(0x00, "solto"));
  passa(s.ctx(), 3);
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE), 0);
  EXPECT_NE(log_ws().find("Unhandled extended opcode 0x0 - ignoring frame."), std::string::npos);
  s.cli.envia(quadro(0x88, "\x03\xE8"));
  passa(s.ctx(), 3);
  EXPECT_EQ(hex(s.cli.recebe_n(4)), "88 02 03 E8");
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
  EXPECT_TRUE(s.cli.fechado());
}

// A fragmented message is handed over whole, in place and with its NUL,
// with a ping between its fragments answered on the way; the messages after
// it arrive as they came. A data frame that interrupts one keeps only itself.
TEST_F(WsQuadro, FragmentosJuntosNoServidor) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  const std::string longo(3000, 'l');
  s.cli.envia(quadro(0x01, "Hel") + quadro(0x89, "pp") + quadro(0x00, "lo, ") + quadro(0x80, "mundo") +
              quadro(0x81, "depois") + quadro(0x02, longo) + quadro(0x80, "!") + quadro(0x01, "perdido") +
              quadro(0x81, "novo") + quadro(0x81, "ultimo"));
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 5; }));
  std::vector<std::string> recebidos;
  for (const auto& e : s.reg.eventos) {
    if (e.motivo != YWSOCK_CALLBACK_SERVER_RECEIVE) continue;
    recebidos.push_back(e.dados);
    EXPECT_TRUE(e.nul_depois);
    EXPECT_EQ(e.restantes, 0u);
  }
  EXPECT_EQ(recebidos, (std::vector<std::string>{"Hello, mundo", "depois", longo + "!", "novo", "ultimo"}));
  EXPECT_EQ(hex(s.cli.recebe_n(4)), "8A 02 70 70");
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_CLOSED), 0);
}

// Beyond what the session takes a fragmented message closes it with 1009,
// whether the excess comes in a later fragment or is announced by the first,
// and as soon as a fragment's length announces it: only 10 bytes of such a
// fragment need to arrive (18 bytes with its header and mask). An unmasked
// frame from a client closes it with 1002. Nothing is delivered.
TEST_F(WsQuadro, FragmentosGrandesEQuadroSemMascaraFecham) {
  struct Caso {
    std::string bytes, fecho, mensagem;
  };
  const std::string tres_mil = quadro(0x01, std::string(3000, 'a'));
  const Caso casos[] = {
      {tres_mil + quadro(0x80, std::string(1097, 'b')), "88 02 03 F1", "Fragmented message beyond 4096 bytes."},
      {quadro(0x02, std::string(5000, 'a')), "88 02 03 F1", "Fragmented message beyond 4096 bytes."},
      {quadro(0x02, std::string(5000, 'a')).substr(0, 18), "88 02 03 F1", "Fragmented message beyond 4096 bytes."},
      {tres_mil + quadro(0x00, std::string(1097, 'b')).substr(0, 18), "88 02 03 F1",
       "Fragmented message beyond 4096 bytes."},
      {quadro(0x81, "abc", ""), "88 02 03 EA", "Unmasked frame from the client."},
      {quadro(0x01, "ab", ""), "88 02 03 EA", "Unmasked frame from the client."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Sessao13 s;
    ASSERT_NE(s.sessao(), nullptr);
    s.cli.envia(c.bytes);
    ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_CLOSED) == 1; }));
    EXPECT_EQ(hex(s.cli.recebe_n(4)), c.fecho);
    EXPECT_TRUE(s.cli.fechado());
    EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE), 0);
    EXPECT_NE(log_ws().find(c.mensagem), std::string::npos);
  }
  // Exactly as much as the session takes is still one message.
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  s.cli.envia(quadro(0x01, std::string(4000, 'a')) + quadro(0x80, std::string(96, 'b')));
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(s.reg.recebido(), std::string(4000, 'a') + std::string(96, 'b'));
}

// What a server session puts on the wire for each kind and length.
TEST_F(WsQuadro, EnviosDoServidor) {
  Sessao13 s;
  YWSOCK_CNX* c = s.sessao();
  ASSERT_NE(c, nullptr);
  struct Caso {
    std::string dados;
    int tipo;
    std::string cabecalho;  // hex of the bytes before the data
  };
  const Caso casos[] = {
      {"abc", YWSOCK_ENVIA_TEXTO, "81 03"},
      {"abc", YWSOCK_ENVIA_BINARIO, "82 03"},
      {"p", YWSOCK_ENVIA_PING, "89 01"},
      {"p", YWSOCK_ENVIA_PONG, "8A 01"},
      {std::string(126, 'x'), YWSOCK_ENVIA_TEXTO, "81 7E 00 7E"},
      {std::string(70000, 'y'), YWSOCK_ENVIA_BINARIO, "82 7F 00 00 00 00 00 01 11 70"},
      // A fragmented send: first piece, a middle one, the last.
      {"um", YWSOCK_ENVIA_TEXTO | YWSOCK_ENVIA_SEM_FIM, "01 02"},
      {"dois", YWSOCK_ENVIA_CONTINUACAO | YWSOCK_ENVIA_SEM_FIM, "00 04"},
      {"tres", YWSOCK_ENVIA_CONTINUACAO, "80 04"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.cabecalho);
    ASSERT_EQ(envia(c, k.dados, k.tipo), 0);
    const size_t n = k.cabecalho.size() / 3 + 1;
    std::string r = s.cli.recebe_n(n + k.dados.size());
    EXPECT_EQ(hex(r.substr(0, n)), k.cabecalho);
    EXPECT_EQ(r.substr(n), k.dados);
  }
  // Nothing for an empty text; an empty close frame for kind 3.
  EXPECT_EQ(envia(c, "", YWSOCK_ENVIA_TEXTO), 0);
  EXPECT_EQ(envia(c, "", YWSOCK_ENVIA_FECHA), 0);
  EXPECT_EQ(hex(s.cli.recebe_n(2)), "88 00");
  EXPECT_EQ(envia(c, "x", 7), -1);
  EXPECT_EQ(envia(c, "x", YWSOCK_ENVIA_HTTP | YWSOCK_ENVIA_SEM_FIM), -1);
  EXPECT_EQ(s.cli.recebe(20), "");
}

// A peer that takes nothing while a send waits gets part of the frame: the
// send answers -1, nothing more goes onto that stream, and the next pass
// closes the session, so the peer never reads a frame beginning inside
// another (before, the session stayed and its next send followed the part).
TEST_F(WsQuadro, EnvioInterrompidoFechaASessao) {
  Sessao13 s;
  YWSOCK_CNX* c = s.sessao();
  ASSERT_NE(c, nullptr);
  const int pequeno = 4096;
  ::setsockopt(YWSOCK_pega_handle_do_soquete(c), SOL_SOCKET, SO_SNDBUF, &pequeno, sizeof pequeno);
  const std::string grande(1 << 22, 'g');
  EXPECT_EQ(envia(c, grande, YWSOCK_ENVIA_BINARIO), -1);
  EXPECT_EQ(envia(c, "depois", YWSOCK_ENVIA_TEXTO), -1);
  passa(s.ctx(), 1);
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
  EXPECT_NE(log_ws().find("envio interrompido."), std::string::npos);
  std::string r;
  for (std::string parte; !(parte = s.cli.recebe(2000)).empty();) r += parte;
  EXPECT_GT(r.size(), 0u);
  EXPECT_LT(r.size(), grande.size());
  EXPECT_EQ(r.find("depois"), std::string::npos);
  EXPECT_TRUE(s.cli.fechado(0));
}

// A peer that reads slowly holds no send up: what its socket has no room
// for waits in the session (up to 64 KB) and the call answers 0 at once;
// the passes write it when the peer reads, every frame whole and in order.
// Before, each such send waited up to 5 s, holding every other session.
TEST_F(WsQuadro, LeitorLentoNaoPrendeOEnvio) {
  Registro reg;
  Servidor srv(reg);
  const int pequeno = 4096;
  Raw cli;
  cli.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::setsockopt(cli.fd, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(srv.porta));
  ASSERT_EQ(::connect(cli.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  cli.envia(pedido_13());
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; }));
  std::string chegou = cli.recebe_ate("\r\n\r\n");
  YWSOCK_CNX* c = reg.sessao();
  ::setsockopt(YWSOCK_pega_handle_do_soquete(c), SOL_SOCKET, SO_SNDBUF, &pequeno, sizeof pequeno);
  std::vector<std::string> enviados;
  for (int i = 0; i < 60; ++i) {
    enviados.push_back(std::to_string(i) + std::string(1000, static_cast<char>('a' + i % 26)));
    ASSERT_EQ(envia(c, enviados.back(), YWSOCK_ENVIA_BINARIO), 0) << i;
  }
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_CLOSED), 0);
  std::vector<std::string> quadros;
  chegou.clear();
  for (int i = 0; i < 2000 && quadros.size() < enviados.size(); ++i) {
    YWSOCK_escala(srv.ctx, 5);
    chegou += cli.recebe(0);
    // Binary frames of 126 to 65535 bytes: 82 7E and the length.
    while (chegou.size() >= 4) {
      const size_t n = (static_cast<unsigned char>(chegou[2]) << 8) | static_cast<unsigned char>(chegou[3]);
      if (chegou.size() < 4 + n) break;
      quadros.push_back(chegou.substr(4, n));
      chegou.erase(0, 4 + n);
    }
  }
  EXPECT_EQ(quadros, enviados);
}

// A framed send needs an established session; raw bytes go out anyway.
TEST_F(WsQuadro, SessaoNaoEstabelecida) {
  Registro reg;
  int tipo_texto = 1, tipo_http = 1;
  reg.acao = [&](YWSOCK_CNX* c, int motivo, void*, void*, size_t) {
    if (motivo != YWSOCK_CALLBACK_HTTP_REQUEST) return 0;
    tipo_texto = envia(c, "x", YWSOCK_ENVIA_TEXTO);
    tipo_http = envia(c, "HTTP/1.0 200 OK\r\n\r\n", YWSOCK_ENVIA_HTTP);
    return 0;
  };
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("GET / HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 1; }));
  EXPECT_EQ(tipo_texto, -1);
  EXPECT_EQ(tipo_http, 0);
  EXPECT_EQ(cli.recebe_n(19), "HTTP/1.0 200 OK\r\n\r\n");
}

// hixie-76 frames: 0x00 text 0xFF both ways, 0xFF 0x00 closes, binary sends
// a type byte and the length in groups of 7 bits.
TEST_F(WsQuadro, Versao0) {
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\nOrigin: o\r\n"
            "Sec-WebSocket-Key1: 1 2\r\nSec-WebSocket-Key2: 3 4\r\n\r\n12345678");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; }));
  cli.recebe_ate("\r\n\r\n");
  cli.recebe_n(16);
  cli.envia(std::string("\x00ola\xFF", 5));
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(reg.recebido(), "ola");
  ASSERT_EQ(envia(reg.sessao(), "oi", YWSOCK_ENVIA_TEXTO), 0);
  EXPECT_EQ(hex(cli.recebe_n(4)), "00 6F 69 FF");
  ASSERT_EQ(envia(reg.sessao(), std::string(200, 'b'), YWSOCK_ENVIA_BINARIO), 0);
  EXPECT_EQ(hex(cli.recebe_n(203).substr(0, 3)), "80 81 48");
  cli.envia(std::string("\xFF\x00", 2));
  passa(srv.ctx, 3);
  EXPECT_EQ(hex(cli.recebe_n(2)), "FF 00");
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
}

// hybi-05: a nonce in front of each client frame masks its header and
// payload, opcodes are numbered the old way, and a server's close frame on
// an empty payload carries "S".
TEST_F(WsQuadro, Versao5ComNonce) {
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n"
            "Sec-WebSocket-Version: 5\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; }));
  cli.recebe_ate("\r\n\r\n");
  const std::string nonce = "\x0A\x0B\x0C\x0D";
  std::string claro = std::string("\x84\x03", 2) + "abc";
  std::string f = nonce;
  for (size_t i = 0; i < claro.size(); ++i) f += static_cast<char>(claro[i] ^ nonce[i % 4]);
  cli.envia(f);
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(reg.recebido(), "abc");
  ASSERT_EQ(envia(reg.sessao(), "xy", YWSOCK_ENVIA_TEXTO), 0);
  EXPECT_EQ(hex(cli.recebe_n(4)), "84 02 78 79");
  ASSERT_EQ(envia(reg.sessao(), "", YWSOCK_ENVIA_FECHA), 0);
  EXPECT_EQ(hex(cli.recebe_n(3)), "81 01 53");
  // Opcode 6 does not exist before version 7.
  std::string ruim = nonce;
  ruim += static_cast<char>(0x86 ^ nonce[0]);
  cli.envia(ruim);
  passa(srv.ctx, 3);
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
}

// hybi-04: the masking key comes from the Key, the answer's Nonce and the
// version-4 suffix; each frame's key is the SHA-1 of its nonce and that key.
TEST_F(WsQuadro, Versao4ChaveDeQuadro) {
  Registro reg;
  Servidor srv(reg);
  Raw cli(srv.porta);
  cli.envia("GET / HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: chave4\r\n"
            "Sec-WebSocket-Version: 4\r\n\r\n");
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; }));
  std::string r = cli.recebe_ate("\r\n\r\n");
  const std::string nonce_srv = cabecalho(r, "Sec-WebSocket-Nonce");
  ASSERT_EQ(nonce_srv.size(), 24u);
  const std::string chave_mascara = sha1("chave4" + nonce_srv + "61AC5F19-FBBA-4540-B96F-6561F1AB40A8");
  const std::string nonce = "\x01\x02\x03\x04";
  const std::string chave_quadro = sha1(nonce + chave_mascara);
  std::string claro = std::string("\x84\x04", 2) + "v4ok";
  std::string f = nonce;
  for (size_t i = 0; i < claro.size(); ++i) f += static_cast<char>(claro[i] ^ chave_quadro[i % 20]);
  cli.envia(f);
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(reg.recebido(), "v4ok");
}

// ---- client sessions, against a scripted server ----

struct ClienteEstabelecido {
  Escuta escuta;
  Registro reg;
  YWSOCK_CTX* ctx = nullptr;
  Raw srv;
  YWSOCK_CNX* sessao = nullptr;
  explicit ClienteEstabelecido(int opcoes = 0, int versao = 13) {
    YWSOCK_PROTOCOLO p[] = {{nullptr, registra, 4}};
    ctx = YWSOCK_cria_contexto(0, p, 1, opcoes, &reg);
    std::thread t([&] {
      srv = escuta.aceita();
      std::string pedido = srv.recebe_ate("\r\n\r\n");
      srv.envia("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " +
                aceite(cabecalho(pedido, "Sec-WebSocket-Key")) + "\r\n\r\n");
    });
    YWSOCK_cli_conecta(ctx, "127.0.0.1", escuta.porta, "/", "h", nullptr, nullptr, versao);
    t.join();
    passa_ate(ctx, [&] { return reg.sessao() != nullptr; });
    sessao = reg.sessao();
  }
  ~ClienteEstabelecido() { YWSOCK_destroi(ctx); }
};

// A client masks its frames with 4 fresh bytes; flag 0x80 sends a zero mask
// and the payload as it is; option bit 0 sends no mask at all.
TEST_F(WsQuadro, ClienteMascara) {
  ClienteEstabelecido c;
  ASSERT_NE(c.sessao, nullptr);
  ASSERT_EQ(envia(c.sessao, "abc", YWSOCK_ENVIA_TEXTO), 0);
  std::string f = c.srv.recebe_n(9);
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(hex(f.substr(0, 2)), "81 83");
  std::string claro;
  for (int i = 0; i < 3; ++i) claro += static_cast<char>(f[6 + i] ^ f[2 + i]);
  EXPECT_EQ(claro, "abc");
  ASSERT_EQ(envia(c.sessao, "abc", YWSOCK_ENVIA_TEXTO), 0);
  EXPECT_NE(c.srv.recebe_n(9).substr(2, 4), f.substr(2, 4));
  ASSERT_EQ(envia(c.sessao, "abc", YWSOCK_ENVIA_TEXTO | YWSOCK_ENVIA_SEM_MASCARA), 0);
  EXPECT_EQ(hex(c.srv.recebe_n(9)), "81 83 00 00 00 00 61 62 63");

  ClienteEstabelecido sem(YWSOCK_OPCAO_SEM_MASCARA);
  ASSERT_NE(sem.sessao, nullptr);
  ASSERT_EQ(envia(sem.sessao, "abc", YWSOCK_ENVIA_TEXTO), 0);
  EXPECT_EQ(hex(sem.srv.recebe_n(5)), "81 03 61 62 63");
}

// Frames from the server: a fragmented text (handed over whole), a ping
// (answered with a masked pong and delivered as it came), a pong, and a
// close that ends the session.
TEST_F(WsQuadro, ClienteRecebe) {
  ClienteEstabelecido c;
  ASSERT_NE(c.sessao, nullptr);
  c.srv.envia(quadro(0x01, "meio", "") + quadro(0x80, "fim", "") + quadro(0x89, "pi", "") + quadro(0x8A, "po", ""));
  ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLIENT_PONG) == 1; }));
  std::vector<std::string> recebidos;
  for (const auto& e : c.reg.eventos)
    if (e.motivo == YWSOCK_CALLBACK_CLIENT_RECEIVE) recebidos.push_back(e.dados);
  EXPECT_EQ(recebidos, (std::vector<std::string>{"meiofim", "pi"}));
  EXPECT_EQ(c.reg.recebido(YWSOCK_CALLBACK_CLIENT_PONG), "po");
  std::string pong = c.srv.recebe_n(8);
  ASSERT_EQ(pong.size(), 8u);
  EXPECT_EQ(hex(pong.substr(0, 2)), "8A 82");
  EXPECT_EQ(std::string({static_cast<char>(pong[6] ^ pong[2]), static_cast<char>(pong[7] ^ pong[3])}), "pi");
  c.srv.envia(quadro(0x88, "\x03\xE8", ""));
  passa(c.ctx, 3);
  EXPECT_EQ(c.reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
  std::string fecho = c.srv.recebe_n(8);
  ASSERT_EQ(fecho.size(), 8u);
  EXPECT_EQ(hex(fecho.substr(0, 2)), "88 82");
  EXPECT_TRUE(c.srv.fechado());
}

// A client session closes a message from its server with 1009 as soon as a
// fragment announces more than the session takes, with 10 bytes of it here.
TEST_F(WsQuadro, ClienteFechaMensagemAnunciadaGrandeDemais) {
  ClienteEstabelecido c;
  ASSERT_NE(c.sessao, nullptr);
  c.srv.envia(quadro(0x01, std::string(5000, 'a'), "").substr(0, 14));
  ASSERT_TRUE(passa_ate(c.ctx, [&] { return c.reg.conta(YWSOCK_CALLBACK_CLOSED) == 1; }));
  const std::string fecho = c.srv.recebe_n(8);
  ASSERT_EQ(fecho.size(), 8u);
  EXPECT_EQ(hex(fecho.substr(0, 2)), "88 82");
  EXPECT_EQ(hex(std::string({static_cast<char>(fecho[6] ^ fecho[2]), static_cast<char>(fecho[7] ^ fecho[3])})),
            "03 F1");
  EXPECT_EQ(c.reg.conta(YWSOCK_CALLBACK_CLIENT_RECEIVE), 0);
  EXPECT_TRUE(c.srv.fechado());
}

// The C library's generator is neither used nor re-seeded for masks.
TEST_F(WsQuadro, MascarasNaoUsamRand) {
  std::srand(77);
  const int esperado = std::rand();
  std::srand(77);
  ClienteEstabelecido c;
  ASSERT_NE(c.sessao, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(envia(c.sessao, "m", YWSOCK_ENVIA_BINARIO), 0);
  EXPECT_EQ(std::rand(), esperado);
}

}  // namespace
