// The HTTP file server against raw peers and curl: settings, files, filters, refusals and the cross-origin lines.
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <map>
#include <string>

#include "srvhttp.h"
#include "websock_teste.hpp"

using namespace wsteste;

namespace {

void escreve(const std::string& nome, const std::string& conteudo) { std::ofstream(nome, std::ios::binary) << conteudo; }

// A server of the test on a port of its own, serving `base`.
struct Srv {
  int porta = yvtest::port();
  YSRVHTTP_SRV* srv = nullptr;
  explicit Srv(const char* base = nullptr) : srv(YSRVHTTP_cria_com_porta_servidor(porta, base)) {}
  ~Srv() { YSRVHTTP_destroi(srv); }
  // A request and the whole answer: up to its Content-Length, or, without
  // one, up to the empty line.
  std::string troca(const std::string& pedido) const {
    Raw r(porta);
    r.envia(pedido);
    std::string resposta;
    for (int i = 0; i < 1000; ++i) {
      YWSOCK_escala(srv->contexto, 10);
      resposta += r.recebe(0);
      size_t fim = resposta.find("\r\n\r\n");
      if (fim == std::string::npos) continue;
      std::string tam = cabecalho(resposta.substr(0, fim + 2), "Content-Length");
      if (tam.empty() || resposta.size() >= fim + 4 + std::stoul(tam)) break;
    }
    return resposta;
  }
  std::string get(const std::string& path, const std::string& extra = "") const {
    return troca("GET " + path + " HTTP/1.0\r\n" + extra + "\r\n");
  }
};

std::string status(const std::string& resposta) { return resposta.substr(0, resposta.find("\r\n")); }

class SrvHttp : public Base {};

// Without settings: port 8877 and the working directory; curl reads a file
// whole with the success header. The default port is the point: taken by
// number.
TEST_F(SrvHttp, SemConfiguracaoServeAPastaDeTrabalho) {
  escreve("a.txt", "conteudo de a\n");
  if (!yvtest::hold_port(8877)) GTEST_SKIP() << "port 8877 is taken on this machine";
  YSRVHTTP_SRV* srv = YSRVHTTP_cria_servidor(nullptr);
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(YSRVHTTP_pega_porta(srv), 8877);
  EXPECT_STREQ(YSRVHTTP_pega_diretorio_base(srv), ".");
  EXPECT_EQ(srv->timeout, 500);
  std::string r = curl_com_passes(srv->contexto, "-i http://127.0.0.1:8877/a.txt");
  YSRVHTTP_destroi(srv);
  EXPECT_EQ(status(r), "HTTP/1.0 200 OK");
  EXPECT_EQ(cabecalho(r, "Server"), "YWSOCK");
  EXPECT_EQ(cabecalho(r, "Content-Type"), "application/x-download");
  EXPECT_EQ(cabecalho(r, "Content-Length"), "14");
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "conteudo de a\n");
}

// The settings file: its port, a base losing every trailing slash, the
// timeout raised to 10 ms; the arguments replace port and base.
TEST_F(SrvHttp, Configuracao) {
  const int porta = yvtest::port();
  escreve("YSRVHTTP.CFG", "port=" + std::to_string(porta) + "\nPATH_LOCAL=dados///\nTIMEOUT=3\nMAX_CONEXOES=5\n");
  YSRVHTTP_SRV* srv = YSRVHTTP_cria_servidor(nullptr);
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(YSRVHTTP_pega_porta(srv), porta);
  EXPECT_STREQ(YSRVHTTP_pega_diretorio_base(srv), "dados");
  EXPECT_EQ(srv->timeout, 10);
  EXPECT_EQ(srv->max_conexoes, 5);
  EXPECT_EQ(YSRVHTTP_escala(srv), YWSOCK_ESCALA_OK);
  YSRVHTTP_destroi(srv);

  Srv outro("");
  ASSERT_NE(outro.srv, nullptr);
  EXPECT_STREQ(YSRVHTTP_pega_diretorio_base(outro.srv), ".");
  EXPECT_NE(YSRVHTTP_pega_porta(outro.srv), porta);
  EXPECT_EQ(YSRVHTTP_escala(nullptr), YWSOCK_ESCALA_FALHA);
  YSRVHTTP_destroi(nullptr);
}

// Files under the base; a large one streams whole; a missing one, a way out
// of the base and the settings files get "400 Bad"; the connection stays
// open for the next request.
TEST_F(SrvHttp, ArquivosERecusas) {
  ::mkdir("pub", 0755);
  escreve("pub/b.txt", "bbb");
  std::string grande(5000, 'g');
  grande[4999] = 'z';
  escreve("pub/grande.bin", grande);
  escreve("pub/YELSAT.CFG", "codigo de ativacao");
  escreve("pub/outro.cfg", "senha");
  escreve("segredo.txt", "fora");
  ::mkdir("pub/sub", 0755);
  Srv s("pub/");
  ASSERT_NE(s.srv, nullptr);

  std::string r = s.get("/b.txt");
  EXPECT_EQ(status(r), "HTTP/1.0 200 OK");
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "bbb");
  r = s.get("/grande.bin");
  EXPECT_EQ(cabecalho(r, "Content-Length"), "5000");
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), grande);

  for (const char* path : {"/falta.txt", "/../segredo.txt", "/sub/../../segredo.txt", "/..", "/YELSAT.CFG",
                           "/outro.cfg", "/sub/../YELSAT.CfG", "/sub"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(s.get(path), "HTTP/1.0 400 Bad\r\nServer: YWSOCK\r\n\r\n");
  }
  // Names like ".." inside a segment are not a way out.
  escreve("pub/a..b", "ok");
  EXPECT_EQ(status(s.get("/a..b")), "HTTP/1.0 200 OK");

  Raw cli(s.porta);
  cli.envia("GET /b.txt HTTP/1.0\r\n\r\n");
  passa(s.srv->contexto, 5);
  EXPECT_NE(cli.recebe(100).find("bbb"), std::string::npos);
  cli.envia("GET /b.txt HTTP/1.0\r\n\r\n");
  passa(s.srv->contexto, 5);
  EXPECT_NE(cli.recebe(100).find("bbb"), std::string::npos);

  // Base and name beyond 254 characters: no answer, the server goes on.
  Raw longo(s.porta);
  longo.envia("GET /" + std::string(250, 'x') + " HTTP/1.0\r\n\r\n");
  passa(s.srv->contexto, 10);
  EXPECT_EQ(longo.recebe(0), "");
  EXPECT_NE(log_ws().find("nome de arquivo muito longo para servir(251b)."), std::string::npos);
  EXPECT_EQ(status(s.get("/b.txt")), "HTTP/1.0 200 OK");
}

// Links planted in the base: one leading out to a file, one to a folder, a
// dangling one and one to a settings file are refused; one to a file inside
// the base is served.
TEST_F(SrvHttp, LinksSoParaDentroDaBase) {
  ::mkdir("pub", 0755);
  ::mkdir("fora", 0755);
  ::mkdir("pub/sub", 0755);
  escreve("fora/s.txt", "segredo");
  escreve("pub/sub/dentro.txt", "de dentro");
  escreve("pub/YELSAT.CFG", "codigo");
  ASSERT_EQ(::symlink("../fora/s.txt", "pub/link.txt"), 0);
  ASSERT_EQ(::symlink("../fora", "pub/pasta"), 0);
  ASSERT_EQ(::symlink("../fora/nada.txt", "pub/solto.txt"), 0);
  ASSERT_EQ(::symlink("YELSAT.CFG", "pub/cfg.txt"), 0);
  ASSERT_EQ(::symlink("sub/dentro.txt", "pub/atalho.txt"), 0);
  Srv s("pub");
  ASSERT_NE(s.srv, nullptr);
  for (const char* path : {"/link.txt", "/pasta", "/pasta/s.txt", "/solto.txt", "/cfg.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(s.get(path), "HTTP/1.0 400 Bad\r\nServer: YWSOCK\r\n\r\n");
  }
  const std::string r = s.get("/atalho.txt");
  EXPECT_EQ(status(r), "HTTP/1.0 200 OK");
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "de dentro");
}

// One whole answer on a connection that stays open: the head, and the body
// its Content-Length announces (none without one); empty when the server
// sent nothing for a minute.
std::string le_resposta(const Raw& cli) {
  std::string r;
  for (int t = 0; t < 6000;) {
    const size_t fim = r.find("\r\n\r\n");
    if (fim != std::string::npos) {
      const std::string tam = cabecalho(r.substr(0, fim + 2), "Content-Length");
      if (tam.empty() || r.size() >= fim + 4 + std::stoul(tam)) return r;
    }
    pollfd p = {cli.fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) {
      ++t;
      continue;
    }
    char buf[4096];
    const ssize_t n = ::recv(cli.fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    r.append(buf, static_cast<size_t>(n));
  }
  return "";
}

// A folder and a file of the base trade places with links leading out of it
// again and again while a client asks for what lies under their names:
// every answer is the file inside or a refusal, never the one outside.
TEST_F(SrvHttp, LinksTrocadosDuranteOsPedidos) {
  for (const char* d : {"pub", "pub/d", "fora"}) ::mkdir(d, 0755);
  escreve("pub/d/s.txt", "dentro");
  escreve("pub/f.txt", "dentro");
  escreve("fora/s.txt", "FORA");
  escreve("fora.txt", "FORA");
  ASSERT_EQ(::symlink("../fora", "pub/d_link"), 0);
  ASSERT_EQ(::symlink("../fora.txt", "pub/f_link"), 0);
  Srv s("pub");
  ASSERT_NE(s.srv, nullptr);
  // Thousands of requests: their log lines (each synced to disk) are not the point.
  YWSOCK_ctx_log_muda_nivel(s.srv->contexto, 0);
  constexpr int kPedidos = 2000;
  std::map<std::string, int> vistos;
  {
    yvtest::NameSwapper troca({{"pub/d", "pub/d_link"}, {"pub/f.txt", "pub/f_link"}});
    auto cliente = std::async(std::launch::async, [&] {
      Raw cli(s.porta);
      for (int i = 0; i < kPedidos; ++i) {
        for (const char* path : {"/d/s.txt", "/f.txt"}) {
          if (!cli.envia(std::string("GET ") + path + " HTTP/1.0\r\n\r\n")) return;
          const std::string r = le_resposta(cli);
          if (r.empty()) return;
          ++vistos[status(r) == "HTTP/1.0 200 OK" ? r.substr(r.find("\r\n\r\n") + 4) : status(r)];
        }
      }
    });
    while (cliente.wait_for(std::chrono::seconds(0)) != std::future_status::ready) YWSOCK_escala(s.srv->contexto, 10);
    EXPECT_EQ(troca.failures(), 0);
  }
  EXPECT_EQ(vistos.count("FORA"), 0u);
  EXPECT_EQ(vistos["dentro"] + vistos["HTTP/1.0 400 Bad"], 2 * kPedidos) << ::testing::PrintToString(vistos);
  // Once the names stay put, both are served again.
  for (const char* path : {"/d/s.txt", "/f.txt"}) {
    const std::string r = s.get(path);
    EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "dentro") << path;
  }
}

// Requests sent together in one segment are each answered, in order; so is
// a request behind a POST's announced body (the POST itself names no file:
// its body joins its path).
TEST_F(SrvHttp, PedidosEmSequenciaNoMesmoSegmento) {
  escreve("um.txt", "primeiro");
  escreve("dois.txt", "segundo");
  Srv s(".");
  ASSERT_NE(s.srv, nullptr);
  Raw cli(s.porta);
  cli.envia("GET /um.txt HTTP/1.0\r\n\r\nGET /dois.txt HTTP/1.0\r\n\r\nPOST /um.txt HTTP/1.0\r\n"
            "Content-Length: 3\r\n\r\nx=1GET /um.txt HTTP/1.0\r\n\r\n");
  const std::string um = "Content-Length: 8\r\n\r\nprimeiro", dois = "Content-Length: 7\r\n\r\nsegundo";
  std::string r;
  passa_ate(s.srv->contexto, [&] {
    r += cli.recebe(0);
    const size_t a = r.find(um);
    return a != std::string::npos && r.find(um, a + 1) != std::string::npos;
  });
  const size_t a = r.find(um), b = r.find(dois), c = r.find("HTTP/1.0 400 Bad"), d = r.find(um, a + 1);
  ASSERT_NE(d, std::string::npos) << r;
  EXPECT_LT(a, b) << r;
  EXPECT_LT(b, c) << r;
  EXPECT_LT(c, d) << r;
}

struct Visto {
  std::string pedido, resto;
  void* usuario = nullptr;
  YWSOCK_CNX* sessao = nullptr;
  int resultado = 0;
  std::string texto;
};

int filtro(void* u, const char* pedido, const char* resto, DYNSTR* resposta) {
  auto* v = static_cast<Visto*>(u);
  v->pedido = pedido;
  v->resto = resto;
  DYNSTR_puts(resposta, v->texto.c_str());
  return v->resultado;
}

int filtro_par(void* u, const char* pedido, const char* resto, DYNSTR* resposta) {
  auto* par = static_cast<YSRVHTTP_PAR*>(u);
  auto* v = static_cast<Visto*>(par->usuario);
  v->sessao = par->sessao;
  // Room for 7 characters holds no address; 9 hold 127.0.0.1.
  char ip[8], inteiro[10];
  YSRVHTTP_le_info(par->sessao, YSRVHTTP_INFO_IP, ip, 7);
  YSRVHTTP_le_info(par->sessao, YSRVHTTP_INFO_IP, inteiro, 9);
  v->texto = std::string(ip) + "|" + inteiro;
  return filtro(v, pedido, resto, resposta);
}

// Filters take requests by prefix, in entry order, and answer by their result.
TEST_F(SrvHttp, Filtros) {
  Srv s;
  ASSERT_NE(s.srv, nullptr);
  Visto api, outro, par;
  api.resultado = 1;
  api.texto = "404 Not Found";
  ASSERT_EQ(YSRVHTTP_configura_filtro(s.srv, "api", "/api", filtro, &api), YSRVHTTP_OK);
  ASSERT_EQ(YSRVHTTP_configura_filtro(s.srv, "vazio", "/vazio", filtro, &outro), YSRVHTTP_OK);
  ASSERT_EQ(YSRVHTTP_configura2_filtro(s.srv, nullptr, "/par", filtro_par, &par, YSRVHTTP_FILTRO_COM_SESSAO), 0);

  EXPECT_EQ(s.get("/api/x?y=1"), "HTTP/1.0 404 Not Found\r\nServer: YWSOCK\r\n\r\n");
  EXPECT_EQ(api.pedido, "/api/x?y=1");
  EXPECT_EQ(api.resto, "/x?y=1");

  outro.resultado = 2;
  EXPECT_EQ(s.get("/vazio"), "HTTP/1.0 200 OK\r\nServer: YWSOCK\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n");
  outro.texto = "<p>oi</p>";
  std::string r = s.get("/vazio/a");
  EXPECT_EQ(cabecalho(r, "Content-Length"), "9");
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "<p>oi</p>");

  // A POST's body comes after "?"; the pair carries the session.
  par.resultado = 2;
  r = s.troca("POST /par/p HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(par.pedido, "/par/p?abc");
  EXPECT_EQ(par.resto, "/p?abc");
  EXPECT_NE(par.sessao, nullptr);
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), "|127.0.0.1");  // never the address cut to 7 characters

  // Any other result answers nothing.
  outro.resultado = 0;
  Raw cli(s.porta);
  cli.envia("GET /vazio HTTP/1.0\r\n\r\n");
  passa(s.srv->contexto, 10);
  EXPECT_EQ(cli.recebe(0), "");

  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "x", "", filtro, &api), YSRVHTTP_FILTRO_RECUSADO);
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "x", nullptr, filtro, &api), YSRVHTTP_FILTRO_RECUSADO);
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "x", "/x", nullptr, &api), YSRVHTTP_FILTRO_RECUSADO);
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "quarto", "/q", filtro, &api), YSRVHTTP_OK);
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "quinto", "/5", filtro, &api), YSRVHTTP_FILTRO_RECUSADO);

  char ip[20] = "x";
  EXPECT_EQ(YSRVHTTP_le_info(nullptr, YSRVHTTP_INFO_IP, ip, 19), 0);
  EXPECT_STREQ(ip, "");
}

// Texts kept in fixed fields are refused, never cut, when they do not fit:
// a base folder of 256 characters (argument or PATH_LOCAL) makes no server,
// a prefix of 256 no filter (cut, either would name something else); 255
// of each are taken.
TEST_F(SrvHttp, TextosQueNaoCabemSaoRecusados) {
  const std::string d255 = std::string(254, 'd') + "/", d256(256, 'd');
  const int porta = yvtest::port();
  EXPECT_EQ(YSRVHTTP_cria_com_porta_servidor(porta, d256.c_str()), nullptr);
  escreve("YSRVHTTP.CFG", "PATH_LOCAL=" + d256 + "\n");
  EXPECT_EQ(YSRVHTTP_cria_com_porta_servidor(porta, nullptr), nullptr);
  escreve("YSRVHTTP.CFG", "PATH_LOCAL=" + d255 + "\n");
  YSRVHTTP_SRV* srv = YSRVHTTP_cria_com_porta_servidor(porta, nullptr);
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(std::string(YSRVHTTP_pega_diretorio_base(srv)), std::string(254, 'd'));
  YSRVHTTP_destroi(srv);
  Srv s;
  ASSERT_NE(s.srv, nullptr);
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "f", ("/" + std::string(255, 'p')).c_str(), filtro_par, nullptr),
            YSRVHTTP_FILTRO_RECUSADO);
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, "f", ("/" + std::string(254, 'p')).c_str(), filtro_par, nullptr),
            YSRVHTTP_OK);
  // The name only titles log lines: cut to its 29 characters.
  EXPECT_EQ(YSRVHTTP_configura_filtro(s.srv, std::string(40, 'n').c_str(), "/n", filtro_par, nullptr), YSRVHTTP_OK);
  EXPECT_EQ(std::string(s.srv->filtros[1].nome), std::string(29, 'n'));
}

// Cross-origin lines: with an Origin, and for a POST; none for a plain GET.
TEST_F(SrvHttp, LinhasDeOrigemCruzada) {
  escreve("a.txt", "a");
  Srv s;
  ASSERT_NE(s.srv, nullptr);
  EXPECT_EQ(cabecalho(s.get("/a.txt"), "Access-Control-Allow-Credentials"), "");
  std::string r = s.troca("POST /a.txt HTTP/1.0\r\nOrigin: http://caixa:81\r\n\r\n");
  EXPECT_EQ(cabecalho(r, "Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(cabecalho(r, "Access-Control-Allow-Origin"), "http://caixa:81");
  r = s.get("/falta", "Origin: http://o\r\n");
  EXPECT_EQ(r, "HTTP/1.0 400 Bad\r\nServer: YWSOCK\r\nAccess-Control-Allow-Credentials: true\r\n"
               "Access-Control-Allow-Origin: http://o\r\n\r\n");
  // Without the flag file, found missing once, a POST without Origin gets no
  // wildcard, even once the file appears.
  r = s.troca("POST /a.txt HTTP/1.0\r\n\r\n");
  EXPECT_EQ(cabecalho(r, "Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(cabecalho(r, "Access-Control-Allow-Origin"), "");
  escreve("YSRVHTTP_CAB0.TXT", "");
  EXPECT_EQ(cabecalho(s.troca("POST /a.txt HTTP/1.0\r\n\r\n"), "Access-Control-Allow-Origin"), "");
}

// A filter that answers by the library's three HTTP functions, with the
// status and content type a test gives, keeping what each one returned.
struct Respostas {
  const char* status = nullptr;
  const char* tipo = nullptr;
  bool chamado = false;
  int falha = 1, texto = 1, arquivo = 1;
};

int filtro_que_responde(void* u, const char*, const char*, DYNSTR* resposta) {
  auto* par = static_cast<YSRVHTTP_PAR*>(u);
  auto* r = static_cast<Respostas*>(par->usuario);
  DYNSTR_puts(resposta, "corpo");
  r->chamado = true;
  r->falha = YWSOCK_x_http_serve_falha(par->sessao, r->status);
  r->texto = YWSOCK_x_http_serve_string(par->sessao, resposta, r->tipo, "t");
  r->arquivo = YWSOCK_x_http_serve_arquivo(par->sessao, "a.txt", r->tipo);
  return 0;
}

// No text of the client's or the caller's becomes a line of an answer. The
// header reader keeps a bare LF inside a value: an Origin holding one is
// dropped, the answer then being the one for no Origin at all. A status or
// a content type holding a CR or LF is refused (-1) and nothing is sent.
TEST_F(SrvHttp, TextoComQuebraDeLinhaNaoViraCabecalho) {
  escreve("a.txt", "a");
  Srv s;
  ASSERT_NE(s.srv, nullptr);
  for (const char* origin : {"http://o\nX-Injetado: 1", "\nX-Injetado: 1"}) {
    SCOPED_TRACE(origin);
    for (const std::string pedido : {"GET /a.txt", "GET /falta", "POST /a.txt"}) {
      SCOPED_TRACE(pedido);
      const std::string com = s.troca(pedido + " HTTP/1.0\r\nOrigin: " + origin + "\r\n\r\n");
      EXPECT_EQ(com, s.troca(pedido + " HTTP/1.0\r\n\r\n"));
      EXPECT_EQ(com.find("X-Injetado"), std::string::npos);
    }
  }
  EXPECT_NE(log_ws().find("Origin com CR ou LF descartado."), std::string::npos);

  Respostas r;
  ASSERT_EQ(YSRVHTTP_configura2_filtro(s.srv, "r", "/r", filtro_que_responde, &r, YSRVHTTP_FILTRO_COM_SESSAO), 0);
  struct Caso {
    const char *status, *tipo;
    int resultado;
  };
  const Caso casos[] = {
      {"404 Nada\r\nX-Injetado: 1", "text/plain\nX-Injetado: 1", -1},
      {"404 Nada\nX-Injetado: 1", "text/plain\rX-Injetado: 1", -1},
      {"404 Nada", "text/plain", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.status);
    r = {c.status, c.tipo};
    Raw cli(s.porta);
    cli.envia("GET /r HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(passa_ate(s.srv->contexto, [&] { return r.chamado; }));
    EXPECT_EQ(r.falha, c.resultado);
    EXPECT_EQ(r.texto, c.resultado);
    EXPECT_EQ(r.arquivo, c.resultado);
    // What the functions sent went out within the pass that called them.
    const std::string recebido = cli.recebe(0);
    EXPECT_EQ(recebido.find("X-Injetado"), std::string::npos);
    EXPECT_EQ(recebido.empty(), c.resultado != 0) << recebido;
  }
}

TEST_F(SrvHttp, CuringaComArquivoDeSinal) {
  escreve("a.txt", "a");
  escreve("YSRVHTTP_CAB0.TXT", "");
  Srv s;
  ASSERT_NE(s.srv, nullptr);
  EXPECT_EQ(cabecalho(s.troca("POST /a.txt HTTP/1.0\r\n\r\n"), "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(cabecalho(s.get("/a.txt"), "Access-Control-Allow-Origin"), "");
}

}  // namespace
