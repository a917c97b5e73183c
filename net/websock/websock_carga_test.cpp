// Many clients at once against a WebSocket server and against the HTTP file server: echoes, plain requests, disconnections in the middle, the fuzz corpora's hostile inputs and the library's own client, every answer checked, the server still answering at the end.
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include "srvhttp.h"
#include "srvhttp_pasta.hpp"
#include "websock_carga_teste.hpp"

using namespace wsteste;
using namespace wscarga;

namespace {

constexpr int kClientes = 32;
constexpr auto kDuracao = std::chrono::seconds(3);
constexpr int kRodadas = 400;

// ---- the WebSocket server ----

// Protocol 0 answers a plain request with its own path; "eco" sends every
// message back in place, as it came.
int http(YWSOCK_CNX* s, int motivo, void*, void* in, size_t) {
  if (motivo != YWSOCK_CALLBACK_HTTP_REQUEST || in == nullptr) return 0;
  const std::string path = static_cast<const char*>(in);
  std::string r = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n" + path;
  YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(r.data()), r.size(), YWSOCK_ENVIA_HTTP);
  return 0;
}

int eco(YWSOCK_CNX* s, int motivo, void*, void* in, size_t n) {
  if (motivo == YWSOCK_CALLBACK_SERVER_RECEIVE) YWSOCK_x_envia(s, static_cast<unsigned char*>(in), n, YWSOCK_ENVIA_TEXTO);
  return 0;
}

// Inputs a hostile client sends, beside the corpus: what the fuzz target
// found worth keeping as edge cases of the parsers.
std::vector<std::string> hostis() {
  std::vector<std::string> v = corpus(YV_CORPUS_SERVIDOR);
  const std::string ws = pedido_13("/", "Sec-WebSocket-Protocol: eco\r\n");
  v.push_back(ws + quadro(0x81, "sem mascara", ""));
  v.push_back(ws + std::string("\x81\xFF\x80\x00\x00\x00\x00\x00\x00\x01", 10));
  v.push_back(ws + std::string("\x89\xFE\x01\x00", 4));
  v.push_back(ws + quadro(0x01, std::string(4000, 'a')) + quadro(0x00, std::string(200, 'b')));
  v.push_back(ws + std::string("\x8F\x80\x01\x02\x03\x04", 6));
  v.push_back("GET / HTTP/1.1\r\nHost: " + std::string(YWSOCK_MAX_VALOR + 1, 'h') + "\r\n\r\n");
  v.push_back("POST /x HTTP/1.1\r\nContent-Length: 65537\r\n\r\n");
  std::string versao = ws;
  v.push_back(versao.replace(versao.find("Version: 13"), 11, "Version: 4294967309"));
  v.push_back("GET / HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\nOrigin: o\r\n"
              "Sec-WebSocket-Key1: 4294967296 \r\nSec-WebSocket-Key2: 1 \r\n\r\n12345678");
  v.push_back(std::string("<policy-file-request/>") + '\0');
  return v;
}

bool cabecalho_inteiro(const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; }

// Counts a round the server never ran (a full table, a full backlog);
// false then, and for a request it took and left unanswered.
bool veio(Primeira p, const char* tipo, int cli, int rodada, Relato& relato) {
  if (p == Primeira::kRecusada) relato.conta(std::string(tipo) + " recusado (tabela cheia)");
  if (p == Primeira::kFora) relato.conta(std::string(tipo) + " fora (backlog cheio)");
  if (p == Primeira::kFalha) relato.falha(cli, rodada, std::string(tipo) + ": sem resposta");
  return p == Primeira::kVeio;
}

// The answer to a version-13 upgrade for "eco".
enum class Aceite { kSim, kNao, kFalha };
Aceite aceita_upgrade(const Conexao& c, std::string& resto, std::string& erro, int cli, int rodada, Relato& relato) {
  if (!veio(primeira_resposta(c, pedido_13("/eco", "Sec-WebSocket-Protocol: eco\r\n"), resto, cabecalho_inteiro),
            "upgrade", cli, rodada, relato))
    return Aceite::kNao;
  const std::string head = resto.substr(0, resto.find("\r\n\r\n") + 4);
  resto.erase(0, head.size());
  if (head.rfind("HTTP/1.1 101 ", 0) != 0 || cabecalho(head, "Sec-WebSocket-Accept") != aceite("dGhlIHNhbXBsZSBub25jZQ==") ||
      cabecalho(head, "Sec-WebSocket-Protocol") != "eco") {
    erro = "upgrade respondido com " + head;
    return Aceite::kFalha;
  }
  return Aceite::kSim;
}

// Messages sent one batch at a time, each echo compared in order; pongs
// to the pings between fragments are counted apart.
void rodada_eco(int porta, int cli, int rodada, std::mt19937& g, Relato& relato) {
  Conexao c(porta);
  std::string buf, erro;
  switch (aceita_upgrade(c, buf, erro, cli, rodada, relato)) {
    case Aceite::kNao:
      return;
    case Aceite::kFalha:
      relato.falha(cli, rodada, erro);
      return;
    case Aceite::kSim:
      break;
  }
  const int n = 1 + sorteia(g, 8);
  std::vector<std::string> enviadas;
  std::string bytes;
  int pings = 0;
  for (int i = 0; i < n; ++i) {
    enviadas.push_back(std::to_string(cli) + "/" + std::to_string(rodada) + "/" + std::to_string(i) + ":" +
                       bytes_aleatorios(g, static_cast<size_t>(sorteia(g, 4000))));
    bytes += mensagem_cliente(g, enviadas.back(), pings);
  }
  if (!c.envia(bytes)) {
    relato.falha(cli, rodada, "envio recusado");
    return;
  }
  std::vector<std::string> ecos;
  int pongs = 0;
  auto fim = c.le_ate(buf, [&](std::string& b) {
    unsigned char primeiro;
    std::string carga;
    while (tira_quadro(b, primeiro, carga)) {
      if (primeiro == 0x8A && carga == "pi") ++pongs;
      else if (primeiro == 0x81) ecos.push_back(carga);
      else ecos.push_back("quadro " + std::to_string(primeiro));
    }
    return ecos.size() >= enviadas.size() && pongs >= pings;
  }, 10000);
  if (fim != Conexao::Fim::kPronto || ecos != enviadas || pongs != pings) {
    relato.falha(cli, rodada, "eco: " + std::to_string(ecos.size()) + " de " + std::to_string(enviadas.size()) +
                                   " ecos, " + std::to_string(pongs) + " de " + std::to_string(pings) + " pongs");
    return;
  }
  if (sorteia(g, 2) == 0) {
    // The close handshake: the server sends the status back and closes.
    c.envia(quadro(0x88, "\x03\xE8", bytes_aleatorios(g, 4)));
    std::string fecho;
    c.le_ate(fecho, [](const std::string&) { return false; }, 5000);
    if (fecho.rfind("\x88\x02\x03\xE8", 0) != 0) relato.falha(cli, rodada, "fecho sem resposta");
  }
  relato.conta("eco");
}

// The same through the library's own client: a client-only context of the
// client's thread, its passes run there.
struct Eco {
  std::vector<std::string> recebidas;
  bool estabelecida = false, fechada = false;
};
int cliente_eco(YWSOCK_CNX* s, int motivo, void*, void* in, size_t n) {
  auto* e = static_cast<Eco*>(YWSOCK_pega_ptr_aplic(s));
  if (motivo == YWSOCK_CALLBACK_CLIENT_ESTABLISHED) e->estabelecida = true;
  if (motivo == YWSOCK_CALLBACK_CLOSED || motivo == YWSOCK_CALLBACK_CLIENT_HANDSHAKE_FAILED) e->fechada = true;
  if (motivo == YWSOCK_CALLBACK_CLIENT_RECEIVE) e->recebidas.emplace_back(static_cast<const char*>(in), n);
  return 0;
}

void rodada_cliente_da_biblioteca(int porta, int cli, int rodada, std::mt19937& g, Relato& relato) {
  Eco e;
  const YWSOCK_PROTOCOLO p[] = {{"http", cliente_eco, 0}, {"eco", cliente_eco, 8}};
  YWSOCK_CTX* ctx = YWSOCK_cria_contextN(0, p, 2, 0, &e, 3);
  if (ctx == nullptr) {
    relato.falha(cli, rodada, "contexto do cliente");
    return;
  }
  YWSOCK_ctx_log_muda_nivel(ctx, 1);
  YWSOCK_CNX* s = YWSOCK_cli_conecta(ctx, "127.0.0.1", porta, "/eco", "h", nullptr, "eco", 13);
  const auto prazo = Relogio::now() + std::chrono::seconds(10);
  // A session the server closed leaves the context without any: the pass
  // answers 1.
  bool viva = s != nullptr;
  while (viva && !e.estabelecida && !e.fechada && Relogio::now() < prazo)
    viva = YWSOCK_escala(ctx, 10) == YWSOCK_ESCALA_OK;
  if (!e.estabelecida) {
    // A full table closes the connection before any answer.
    if (!viva || e.fechada) relato.conta("biblioteca recusada (tabela cheia)");
    else relato.falha(cli, rodada, "cliente da biblioteca sem resposta");
    YWSOCK_destroi(ctx);
    return;
  }
  std::vector<std::string> enviadas;
  for (int i = 0, n = 1 + sorteia(g, 5); i < n && !e.fechada; ++i) {
    enviadas.push_back("b" + std::to_string(cli) + "/" + std::to_string(rodada) + "/" + std::to_string(i) + ":" +
                       bytes_aleatorios(g, static_cast<size_t>(sorteia(g, 3000))));
    std::string buf(YWSOCK_PRE_RESERVA, '\0');
    buf += enviadas.back() + '\0';
    if (YWSOCK_x_envia(s, reinterpret_cast<unsigned char*>(buf.data()) + YWSOCK_PRE_RESERVA, enviadas.back().size(),
                       YWSOCK_ENVIA_TEXTO) != 0)
      relato.falha(cli, rodada, "envio do cliente da biblioteca");
  }
  while (e.recebidas.size() < enviadas.size() && !e.fechada && Relogio::now() < prazo) YWSOCK_escala(ctx, 10);
  if (e.recebidas != enviadas) relato.falha(cli, rodada, "ecos do cliente da biblioteca");
  else relato.conta("biblioteca");
  YWSOCK_destroi(ctx);
}

void rodada_http(int porta, int cli, int rodada, Relato& relato) {
  Conexao c(porta);
  const std::string path = "/q/" + std::to_string(cli) + "/" + std::to_string(rodada);
  std::string r;
  if (!veio(primeira_resposta(c, "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n", r, resposta_inteira), "http", cli,
            rodada, relato))
    return;
  if (corpo_de(r) != path) {
    relato.falha(cli, rodada, "http: " + r.substr(0, 200));
    return;
  }
  relato.conta("http");
}

// A client gone in the middle: of a frame, or of a request's header.
void rodada_corte(int porta, bool no_quadro, std::mt19937& g, Relato& relato) {
  Conexao c(porta);
  if (no_quadro) {
    std::string resto, erro;
    Relato nada;
    if (aceita_upgrade(c, resto, erro, 0, 0, nada) != Aceite::kSim) return;
    const std::string q = quadro(0x81, bytes_aleatorios(g, 1000), bytes_aleatorios(g, 4));
    c.envia(q.substr(0, 1 + static_cast<size_t>(sorteia(g, static_cast<int>(q.size()) - 1))));
  } else {
    const std::string p = "GET /cortado HTTP/1.1\r\nHost: h\r\nX-Longo: " + std::string(500, 'x') + "\r\n\r\n";
    c.envia(p.substr(0, 1 + static_cast<size_t>(sorteia(g, static_cast<int>(p.size()) - 2))));
  }
  if (sorteia(g, 2) == 0) c.corta();
  relato.conta(no_quadro ? "corte no quadro" : "corte no pedido");
}

// A hostile input: whatever comes back stays in proportion to it (the fuzz
// target's bound) and the connection ends.
void rodada_hostil(int porta, int cli, int rodada, const std::string& entrada, Relato& relato) {
  Conexao c(porta);
  c.envia(entrada);
  std::string r;
  c.le_ate(r, [](const std::string&) { return false; }, 100);
  if (r.size() > 4 * entrada.size() + 512) relato.falha(cli, rodada, "resposta de " + std::to_string(r.size()) + " bytes");
  relato.conta("hostil");
}

class WsCarga : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    YWSOCK_log_muda_nivel(1);
  }
};

// 32 clients for 3 seconds against one context of 10 slots: echoes in one
// frame or fragments with pings between, plain requests, the library's own
// client on four threads, disconnections in the middle of a frame or of a
// request, hostile inputs. Every echo and answer is what was sent; a client
// refused by the full table tries again; at the end the server answers.
TEST_F(WsCarga, TrintaEDoisClientesAoMesmoTempo) {
  const YWSOCK_PROTOCOLO protocolos[] = {{"http", http, 0}, {"eco", eco, 16}};
  const int porta = yvtest::port();
  YWSOCK_CTX* ctx = YWSOCK_cria_contextN(porta, protocolos, 2, 0, nullptr, YWSOCK_MAX_CONEXOES);
  ASSERT_NE(ctx, nullptr);
  YWSOCK_ctx_log_muda_nivel(ctx, 1);
  const std::vector<std::string> entradas = hostis();
  Relato relato;
  {
    Servico servidor([&] { YWSOCK_escala(ctx, 10); });
    em_paralelo(kClientes, kDuracao, kRodadas, [&](int cli, int rodada, std::mt19937& g) {
      if (cli < 4) {
        rodada_cliente_da_biblioteca(porta, cli, rodada, g, relato);
        return;
      }
      switch (sorteia(g, 10)) {
        case 0: case 1: case 2: case 3: rodada_eco(porta, cli, rodada, g, relato); break;
        case 4: case 5: rodada_http(porta, cli, rodada, relato); break;
        case 6: rodada_corte(porta, true, g, relato); break;
        case 7: rodada_corte(porta, false, g, relato); break;
        default:
          rodada_hostil(porta, cli, rodada, entradas[static_cast<size_t>(sorteia(g, static_cast<int>(entradas.size())))],
                        relato);
      }
    });
    // Still answering, every slot free again once the clients are gone.
    std::mt19937 g(1);
    for (int i = 0; i < 3; ++i) rodada_eco(porta, 99, i, g, relato);
    rodada_http(porta, 99, 3, relato);
  }
  YWSOCK_destroi(ctx);
  const auto contagens = relato.contagens();
  EXPECT_EQ(relato.falhas(), std::vector<std::string>{}) << relato.resumo();
  for (const char* tipo : {"eco", "http", "biblioteca", "hostil", "corte no quadro", "corte no pedido"})
    EXPECT_GT(contagens.count(tipo) ? contagens.at(tipo) : 0, 0) << tipo << ": " << relato.resumo();
}

// ---- the HTTP file server ----

using srvhttp_pasta::kCodigo;
using srvhttp_pasta::kSegredo;

int filtro_api(void*, const char*, const char* resto, DYNSTR* resposta) {
  DYNSTR_puts(resposta, "api:");
  DYNSTR_puts(resposta, resto);
  return YSRVHTTP_RESPONDE_TEXTO;
}

int filtro_falha(void*, const char*, const char*, DYNSTR* resposta) {
  DYNSTR_puts(resposta, "404 Nao Achado");
  return YSRVHTTP_RESPONDE_FALHA;
}

// The folder of the file server's fuzz target, so that its seeds ask for
// what lies inside, outside and through links, and a file of several blocks.
struct Pasta {
  std::string a = srvhttp_pasta::kA, b = srvhttp_pasta::kB, grande;
  Pasta() {
    srvhttp_pasta::planta([](const char* p, std::string_view d) { yvtest::write_file(p, d); });
    std::mt19937 g(5);
    grande = bytes_aleatorios(g, 5000);
    yvtest::write_file("base/sub/grande.bin", grande);
  }
};

std::string status(const std::string& r) { return r.substr(0, r.find("\r\n")); }

// One or two requests on a connection and their answers, in order, each
// checked: a file whole, a filter's text or failure, a refusal.
void rodada_arquivos(int porta, int cli, int rodada, std::mt19937& g, const Pasta& p, Relato& relato) {
  struct Pedido {
    std::string pedido, status, corpo;
  };
  const std::string id = std::to_string(cli) + "-" + std::to_string(rodada);
  const Pedido opcoes[] = {
      {"GET /a.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", p.a},
      {"GET /sub/b.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", p.b},
      {"GET /atalho.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", p.b},
      {"GET /sub/grande.bin HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", p.grande},
      {"GET /api/" + id + " HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "api:/" + id},
      {"POST /api/p HTTP/1.0\r\nContent-Length: " + std::to_string(id.size()) + "\r\n\r\n" + id, "HTTP/1.0 200 OK",
       "api:/p?" + id},
      {"GET /falha/" + id + " HTTP/1.0\r\n\r\n", "HTTP/1.0 404 Nao Achado", ""},
      {"GET /../fora/segredo.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad", ""},
      {"GET /link.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad", ""},
      {"GET /cfg.txt HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad", ""},
      {"GET /X.CFG HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad", ""},
  };
  constexpr int kOpcoes = sizeof opcoes / sizeof opcoes[0];
  std::vector<const Pedido*> pedidos = {&opcoes[sorteia(g, kOpcoes)]};
  if (sorteia(g, 3) == 0) pedidos.push_back(&opcoes[sorteia(g, kOpcoes)]);
  std::string bytes;
  for (const Pedido* q : pedidos) bytes += q->pedido;
  Conexao c(porta);
  std::string r;
  if (!veio(primeira_resposta(c, bytes, r, resposta_inteira), "arquivos", cli, rodada, relato)) return;
  for (size_t i = 0; i < pedidos.size(); ++i) {
    const auto fim = c.le_ate(r, resposta_inteira, 15000);
    const size_t tam = r.find("\r\n\r\n");
    const std::string t = cabecalho(r.substr(0, tam + 2), "Content-Length");
    const std::string uma = fim == Conexao::Fim::kPronto ? r.substr(0, tam + 4 + (t.empty() ? 0 : std::stoul(t))) : r;
    if (fim != Conexao::Fim::kPronto || status(uma) != pedidos[i]->status || corpo_de(uma) != pedidos[i]->corpo) {
      relato.falha(cli, rodada, pedidos[i]->pedido.substr(0, 40) + " respondido com " + uma.substr(0, 120));
      return;
    }
    r.erase(0, uma.size());
  }
  relato.conta("arquivos");
}

// Nothing from outside the folder, nor a settings file, whatever comes.
void rodada_hostil_http(int porta, int cli, int rodada, const std::string& entrada, Relato& relato) {
  Conexao c(porta);
  c.envia(entrada);
  std::string r;
  c.le_ate(r, [](const std::string&) { return false; }, 100);
  if (r.find(kSegredo) != std::string::npos || r.find(kCodigo) != std::string::npos || r.find("root:x:0:0") != std::string::npos)
    relato.falha(cli, rodada, "serviu o que nao devia: " + r.substr(0, 200));
  if (r.size() > 4 * entrada.size() + 16 * 6000) relato.falha(cli, rodada, "resposta de " + std::to_string(r.size()));
  relato.conta("hostil");
}

// 32 clients for 3 seconds against the file server with 10 connections:
// files whole, filters, refusals, pipelined pairs, disconnections in the
// middle of a request, the fuzz seeds; then it still serves.
TEST_F(WsCarga, ServidorDeArquivosComTrintaEDoisClientes) {
  Pasta pasta;
  const int porta = yvtest::port();
  yvtest::write_file("YSRVHTTP.CFG", "MAX_CONEXOES=10\nNIVEL_LOG=1\nTIMEOUT=10\n");
  YSRVHTTP_SRV* srv = YSRVHTTP_cria_com_porta_servidor(porta, "base");
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(YSRVHTTP_configura_filtro(srv, "api", "/api", filtro_api, nullptr), YSRVHTTP_OK);
  ASSERT_EQ(YSRVHTTP_configura_filtro(srv, "falha", "/falha", filtro_falha, nullptr), YSRVHTTP_OK);
  std::vector<std::string> entradas = corpus(YV_CORPUS_SRVHTTP);
  entradas.push_back("GET /" + std::string(300, 'n') + " HTTP/1.0\r\n\r\n");
  entradas.push_back("POST /api/x HTTP/1.0\r\nContent-Length: abc\r\n\r\nabc");
  entradas.push_back("GET /a.txt HTTP/1.0\r\nOrigin: http://o\nX-Injetado: 1\r\n\r\n");
  Relato relato;
  {
    Servico servidor([&] { YSRVHTTP_escala(srv); });
    em_paralelo(kClientes, kDuracao, kRodadas, [&](int cli, int rodada, std::mt19937& g) {
      switch (sorteia(g, 8)) {
        case 0: case 1: case 2: case 3: case 4: rodada_arquivos(porta, cli, rodada, g, pasta, relato); break;
        case 5: rodada_corte(porta, false, g, relato); break;
        default:
          rodada_hostil_http(porta, cli, rodada,
                             entradas[static_cast<size_t>(sorteia(g, static_cast<int>(entradas.size())))], relato);
      }
    });
    std::mt19937 g(2);
    for (int i = 0; i < 3; ++i) rodada_arquivos(porta, 99, i, g, pasta, relato);
  }
  YSRVHTTP_destroi(srv);
  const auto contagens = relato.contagens();
  EXPECT_EQ(relato.falhas(), std::vector<std::string>{}) << relato.resumo();
  for (const char* tipo : {"arquivos", "hostil", "corte no pedido"})
    EXPECT_GT(contagens.count(tipo) ? contagens.at(tipo) : 0, 0) << tipo << ": " << relato.resumo();
}

}  // namespace
