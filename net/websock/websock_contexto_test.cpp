// Contexts and the service pass: creation rules, the connection table, writable credit, time-outs on the virtual clock, closing, flow control, broadcast and descriptors above FD_SETSIZE.
#include <cstdlib>
#include <string>

#include "rig.hpp"
#include "websock_teste.hpp"

using namespace wsteste;

namespace {

class WsContexto : public Base {};

int sem_nada(YWSOCK_CNX*, int, void*, void*, size_t) { return 0; }

// The maximum is clamped to 3..10; the listening socket takes slot 0.
TEST_F(WsContexto, MaximoLimitadoDeTresADez) {
  struct Caso {
    int pedido, efetivo;
  };
  const Caso casos[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {7, 7}, {10, 10}, {11, 10}, {100, 10}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pedido);
    const size_t antes = log_ws().size();
    Registro reg;
    Servidor srv(reg, {{"eco", registra, 0}}, c.pedido);
    ASSERT_NE(srv.ctx, nullptr);
    EXPECT_NE(log_ws().find("MaiorConexao=0[max=" + std::to_string(c.efetivo) + "].", antes), std::string::npos);
  }
}

// With 3 slots two connections are served; a third is closed at once and
// the others go on.
TEST_F(WsContexto, TabelaCheiaFechaSoANova) {
  Registro reg;
  Servidor srv(reg, {{"eco", registra, 0}}, 3);
  Raw a(srv.porta), b(srv.porta);
  passa(srv.ctx, 5);
  Raw c(srv.porta);
  passa(srv.ctx, 5);
  EXPECT_TRUE(c.fechado());
  EXPECT_FALSE(a.fechado(50));
  EXPECT_FALSE(b.fechado(50));
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_ACCEPT_FILTER), 2);
  EXPECT_NE(log_ws().find("sem controle vazio para aceitar novo cliente."), std::string::npos);
  a.envia("GET /a HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_HTTP_REQUEST) == 1; }));
}

TEST_F(WsContexto, SemProtocoloComCallbackNaoCria) {
  YWSOCK_PROTOCOLO sem[] = {{"a", nullptr, 0}, {"b", nullptr, 8}};
  EXPECT_EQ(YWSOCK_cria_contexto(0, sem, 2, 0, nullptr), nullptr);
  EXPECT_EQ(YWSOCK_cria_contexto(0, nullptr, 0, 0, nullptr), nullptr);
  EXPECT_NE(log_ws().find("Sem protocolo."), std::string::npos);
}

// Entries without a callback are skipped and the first 4 with one are kept:
// of p1, p2, p3 (no callback), p4, p5, p6, an upgrade naming p5 is taken,
// one naming p3 or p6 is refused.
TEST_F(WsContexto, GuardaOsQuatroPrimeirosComCallback) {
  Registro reg;
  Servidor srv(reg, {{"p1", registra, 0}, {"p2", registra, 0}, {"p3", nullptr, 0}, {"p4", registra, 0},
                     {"p5", registra, 0}, {"p6", registra, 0}});
  ASSERT_NE(srv.ctx, nullptr);
  for (const char* fora : {"p3", "p6"}) {
    Raw cli(srv.porta);
    cli.envia(pedido_13("/", std::string("Sec-WebSocket-Protocol: ") + fora + "\r\n"));
    passa(srv.ctx, 5);
    EXPECT_TRUE(cli.fechado()) << fora;
    EXPECT_NE(log_ws().find(std::string("[") + fora + "]Protocolo nao suportado."), std::string::npos);
  }
  Raw quinto(srv.porta);
  quinto.envia(pedido_13("/", "Sec-WebSocket-Protocol: p5\r\n"));
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; }));
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_SERVER_ESTABLISHED)->protocolo, "p5");
}

TEST_F(WsContexto, SoClienteSemConexaoFalhaNoPasso) {
  Registro reg;
  YWSOCK_PROTOCOLO p[] = {{nullptr, registra, 0}};
  YWSOCK_CTX* ctx = YWSOCK_cria_contexto(0, p, 1, 0, &reg);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(YWSOCK_escala(ctx, 0), YWSOCK_ESCALA_FALHA);
  EXPECT_NE(log_ws().find("Contexto sem nenhuma conexao."), std::string::npos);
  EXPECT_NE(std::string(YWSOCK_nome_do_host_local(ctx)), "");
  YWSOCK_destroi(ctx);
}

TEST_F(WsContexto, ProxySemDoisPontosNaoCria) {
  YWSOCK_PROTOCOLO p[] = {{nullptr, sem_nada, 0}};
  ::setenv("http_proxy", "proxyhost", 1);
  EXPECT_EQ(YWSOCK_cria_contexto(0, p, 1, 0, nullptr), nullptr);
  EXPECT_NE(log_ws().find("http_proxy deve ser ads:port."), std::string::npos);
  ::setenv("http_proxy", "proxyhost:3128", 1);
  YWSOCK_CTX* ctx = YWSOCK_cria_contexto(0, p, 1, 0, nullptr);
  EXPECT_NE(ctx, nullptr);
  EXPECT_NE(log_ws().find("Usando proxy proxyhost:3128."), std::string::npos);
  YWSOCK_destroi(ctx);
}

// What follows the colon must be a port: 65535 is one; 65536, 0, no digits
// or a URL's "//host:port" make every creation fail, as a missing colon
// does (read with atoi they were a cut port, or no proxy at all). A value
// longer than the 255 characters kept of it fails too: it was cut inside
// its port, 31289 taken as 3128.
TEST_F(WsContexto, ProxyComPortaQueNaoCabe) {
  YWSOCK_PROTOCOLO p[] = {{nullptr, sem_nada, 0}};
  const std::string longo = std::string(250, 'h') + ":31289";
  for (const std::string valor : {"proxyhost:65536", "proxyhost:0", "proxyhost:", "proxyhost:3128x", "proxyhost:-1",
                                  "proxyhost:4294967297", longo.c_str()}) {
    SCOPED_TRACE(valor);
    ::setenv("http_proxy", valor.c_str(), 1);
    YWSOCK_CTX* ctx = YWSOCK_cria_contexto(0, p, 1, 0, nullptr);
    EXPECT_EQ(ctx, nullptr);
    YWSOCK_destroi(ctx);
  }
  EXPECT_NE(log_ws().find("http_proxy longo demais."), std::string::npos);
  ::setenv("http_proxy", "proxyhost:65535", 1);
  YWSOCK_CTX* ctx = YWSOCK_cria_contexto(0, p, 1, 0, nullptr);
  EXPECT_NE(ctx, nullptr);
  EXPECT_NE(log_ws().find("Usando proxy proxyhost:65535."), std::string::npos);
  YWSOCK_destroi(ctx);
  // The URL form other programs take is no proxy here, as it always was,
  // and never the end of every context.
  ::setenv("http_proxy", "http://proxyhost:3128", 1);
  ctx = YWSOCK_cria_contexto(0, p, 1, 0, nullptr);
  EXPECT_NE(ctx, nullptr);
  EXPECT_NE(log_ws().find("http_proxy em forma de URL, sem proxy."), std::string::npos);
  EXPECT_EQ(log_ws().find("Usando proxy http"), std::string::npos);
  YWSOCK_destroi(ctx);
}

TEST_F(WsContexto, PortaOcupadaNaoCria) {
  Registro reg;
  Servidor um(reg);
  YWSOCK_PROTOCOLO p[] = {{nullptr, registra, 0}};
  EXPECT_EQ(YWSOCK_cria_contexto(um.porta, p, 1, 0, &reg), nullptr);
  EXPECT_NE(log_ws().find("ERROR on binding to port " + std::to_string(um.porta)), std::string::npos);
}

// A nonzero accept filter refuses the connection; a zero one lets it in
// with the new descriptor.
TEST_F(WsContexto, FiltroDeAceite) {
  Registro reg;
  bool recusa = true;
  reg.acao = [&](YWSOCK_CNX*, int motivo, void*, void*, size_t) {
    return motivo == YWSOCK_CALLBACK_ACCEPT_FILTER && recusa ? 1 : 0;
  };
  Servidor srv(reg);
  Raw a(srv.porta);
  passa(srv.ctx, 3);
  EXPECT_TRUE(a.fechado());
  recusa = false;
  Raw b(srv.porta);
  passa(srv.ctx, 3);
  EXPECT_FALSE(b.fechado(50));
  EXPECT_NE(log_ws().find("Callback denied network connection."), std::string::npos);
}

// One request gives four writable callbacks on four passes, then none.
TEST_F(WsContexto, UmPedidoDeEscritaQuatroCallbacks) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  YWSOCK_callback_on_writable(s.sessao());
  passa(s.ctx(), 10);
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_WRITABLE), 4);
  // The credit starts again from 0; two requests before a pass give seven.
  YWSOCK_callback_on_writable(s.sessao());
  YWSOCK_callback_on_writable(s.sessao());
  passa(s.ctx(), 12);
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_WRITABLE), 4 + 7);
}

TEST_F(WsContexto, ProtocoloPedeEscritaEDifunde) {
  Registro reg;
  Servidor srv(reg, {{"a", registra, 0}, {"b", registra, 0}});
  Raw ca(srv.porta), cb(srv.porta);
  ca.envia(pedido_13("/", "Sec-WebSocket-Protocol: a\r\n"));
  cb.envia(pedido_13("/", "Sec-WebSocket-Protocol: b\r\n"));
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.conta(YWSOCK_CALLBACK_SERVER_ESTABLISHED) == 2; }));
  const YWSOCK_PROTOCOLO a = {"a", sem_nada, 0}, c = {"c", sem_nada, 0};
  EXPECT_EQ(YWSOCK_protoc_tem_conexao(srv.ctx, &a), 1);
  EXPECT_EQ(YWSOCK_protoc_tem_conexao(srv.ctx, &c), 0);
  std::string dados = "para a";
  YWSOCK_protoc_broadcast(srv.ctx, &a, dados.data(), dados.size());
  ASSERT_EQ(reg.conta(YWSOCK_CALLBACK_BROADCAST), 1);
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_BROADCAST)->protocolo, "a");
  EXPECT_EQ(reg.ultimo(YWSOCK_CALLBACK_BROADCAST)->dados, "para a");
  YWSOCK_protoc_callback_on_writable(srv.ctx, &a);
  passa(srv.ctx, 6);
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_WRITABLE), 4);
  for (const auto& e : reg.eventos) {
    if (e.motivo == YWSOCK_CALLBACK_WRITABLE) {
      EXPECT_EQ(e.protocolo, "a");
    }
  }
}

// An accepted connection that sends no request is closed after 6 s; an
// established one that receives nothing for 120 s after its last receive.
TEST_F(WsContexto, PrazosNoRelogioVirtual) {
  yvrig::Clock relogio;
  Registro reg;
  Servidor srv(reg);
  Raw mudo(srv.porta);
  passa(srv.ctx, 3);
  relogio.advance_ms(6000);
  passa(srv.ctx, 2);
  EXPECT_FALSE(mudo.fechado(20));
  relogio.advance_ms(1500);
  passa(srv.ctx, 2);
  EXPECT_TRUE(mudo.fechado());
  EXPECT_NE(log_ws().find("Timeout(4)."), std::string::npos);

  Raw cli(srv.porta);
  cli.envia(pedido_13());
  ASSERT_TRUE(passa_ate(srv.ctx, [&] { return reg.sessao() != nullptr; })) << log_ws();
  relogio.advance_ms(100 * 1000);
  cli.envia(quadro(0x81, "oi"));
  passa(srv.ctx, 3);
  relogio.advance_ms(119 * 1000);
  passa(srv.ctx, 2);
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_CLOSED), 0);
  relogio.advance_ms(2 * 1000);
  passa(srv.ctx, 2);
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
  EXPECT_NE(log_ws().find("Timeout(5)."), std::string::npos);
}

// Destroying the context sends an established server session a close frame
// of status 1001 and calls its reason 2 first.
TEST_F(WsContexto, DestroiFechaComStatus1001) {
  auto s = std::make_unique<Sessao13>();
  ASSERT_NE(s->sessao(), nullptr);
  Raw& cli = s->cli;
  Registro& reg = s->reg;
  YWSOCK_destroi(s->srv.ctx);
  s->srv.ctx = nullptr;
  EXPECT_EQ(hex(cli.recebe_n(4)), "88 02 03 E9");
  EXPECT_EQ(reg.conta(YWSOCK_CALLBACK_CLOSED), 1);
  EXPECT_TRUE(cli.fechado());
}

// Flow control off holds reasons 3 (the data waits in the system); on again,
// it is delivered.
TEST_F(WsContexto, ControleDeFluxo) {
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  EXPECT_EQ(YWSOCK_controla_fluxo_rx(s.sessao(), 0), 0);
  s.cli.envia(quadro(0x81, "retido"));
  passa(s.ctx(), 5);
  EXPECT_EQ(s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE), 0);
  EXPECT_EQ(YWSOCK_controla_fluxo_rx(s.sessao(), 1), 0);
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(s.reg.recebido(), "retido");
  EXPECT_EQ(YWSOCK_controla_fluxo_rx(nullptr, 1), 1);
}

// Descriptors of 1024 and more work: the pass polls instead of selecting.
TEST_F(WsContexto, DescritoresAcimaDeFdSetsize) {
  yvrig::HighDescriptors altos;
  if (!altos.ok()) GTEST_SKIP() << "the hard limit of descriptors is too low";
  Sessao13 s;
  ASSERT_NE(s.sessao(), nullptr);
  EXPECT_GE(YWSOCK_pega_handle_do_soquete(s.sessao()), 1024);
  s.cli.envia(quadro(0x81, "alto"));
  ASSERT_TRUE(passa_ate(s.ctx(), [&] { return s.reg.conta(YWSOCK_CALLBACK_SERVER_RECEIVE) == 1; }));
  EXPECT_EQ(s.reg.recebido(), "alto");
}

TEST_F(WsContexto, GettersESessaoNula) {
  Sessao13 s;
  YWSOCK_CNX* c = s.sessao();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(YWSOCK_pega_ptr_aplic(c), &s.reg);
  EXPECT_EQ(YWSOCK_pega_contexto(c), s.ctx());
  EXPECT_GT(YWSOCK_pega_handle_do_soquete(c), 2);
  ASSERT_NE(YWSOCK_pega_protocolo(c), nullptr);
  EXPECT_EQ(YWSOCK_pega_protocolo(c)->callback, registra);
  EXPECT_EQ(YWSOCK_pega_ptr_aplic(nullptr), nullptr);
  EXPECT_EQ(YWSOCK_pega_contexto(nullptr), nullptr);
  EXPECT_EQ(YWSOCK_pega_handle_do_soquete(nullptr), -1);
  EXPECT_EQ(YWSOCK_pega_protocolo(nullptr), nullptr);
  EXPECT_EQ(YWSOCK_nome_do_host_local(nullptr), nullptr);
  EXPECT_EQ(YWSOCK_bytes_restantes_no_pacote(nullptr), 0u);
  EXPECT_EQ(YWSOCK_escala(nullptr, 0), YWSOCK_ESCALA_FALHA);
  EXPECT_EQ(YWSOCK_x_envia(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(YWSOCK_cli_conecta(nullptr, "127.0.0.1", 1, "/", "h", nullptr, nullptr, 13), nullptr);
  YWSOCK_destroi(nullptr);
}

// The context's level and identity select and title its lines.
TEST_F(WsContexto, NivelEIdentidadeDoLog) {
  Registro reg;
  Servidor srv(reg);
  EXPECT_EQ(YWSOCK_ctx_log_muda_nivel(srv.ctx, 2), 9);
  EXPECT_EQ(YWSOCK_ctx_log_muda_nivel(srv.ctx, -1), 2);
  YWSOCK_ctx_log_muda_identif(srv.ctx, "TESTE");
  YWSOCK_ctx_log_print(srv.ctx, 2, "linha %d", 1);
  YWSOCK_ctx_log_print(srv.ctx, 3, "linha %d", 2);
  YWSOCK_ctx_log_muda_identif(srv.ctx, nullptr);
  YWSOCK_ctx_log_print(srv.ctx, 0, "sem identidade");
  const std::string log = log_ws();
  EXPECT_NE(log.find("-TESTE]linha 1"), std::string::npos);
  EXPECT_EQ(log.find("linha 2"), std::string::npos);
  EXPECT_NE(log.find(" sem identidade"), std::string::npos);
  EXPECT_EQ(YWSOCK_log_muda_nivel(-1), 9);
  EXPECT_EQ(YWSOCK_ctx_log_muda_nivel(nullptr, 3), 0);
}

}  // namespace
