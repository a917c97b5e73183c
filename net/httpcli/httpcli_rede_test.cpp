// URL client requests against the recording HTTP peer: URLs, parameters, bodies, status codes, proxy, SaaS redirector, files and the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "httpcli.h"
#include "httpcli_teste.hpp"
#include "json.h"
#include "peer.hpp"
#include "yv_base64.hpp"
#include "yvtest.hpp"

namespace {

using httpcli_teste::Buffer;
using httpcli_teste::Handle;
using yvtest::read_file;
using yvtest::write_file;

class YurlRede : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.ok()) << "the HTTP peer runs under CTest only"; }

  // Runs the handle's request and answers the one request the peer saw.
  yvtest::HttpRequest uma(YURL_CTX* h, int esperado = YURL_OK) {
    Buffer b;
    EXPECT_EQ(YURL_exec_string(h, b), esperado);
    resposta = b.str();
    auto rs = peer.requests();
    EXPECT_EQ(rs.size(), vistas + 1);
    vistas = rs.size();
    return rs.empty() ? yvtest::HttpRequest{} : rs.back();
  }

  std::string cabecalhos_descritos(YURL_CTX* h) {
    YJSON* j = nullptr;
    EXPECT_EQ(YURL_indireto_prepara_string(h, &j), YURL_OK);
    char* t = YJSON_print(YJSON_pega_item_de_objeto(j, "CURLOPT_HTTPHEADER"), 0);
    std::string s = t != nullptr ? t : "";
    YJSON_free(t);
    YJSON_destroi(j);
    return s;
  }

  yvtest::HttpPeer peer;
  std::string resposta;
  size_t vistas = 0;
};

TEST_F(YurlRede, SemEnderecoNadaSai) {
  Handle h;
  Buffer b;
  EXPECT_EQ(YURL_exec_string(h, b), YURL_ERRO_SEM_ENDERECO);
  EXPECT_EQ(b.str(), "");
}

TEST_F(YurlRede, ExplicitaAntesDaPadrao) {
  Handle h;
  YURL_guarda_default_url(h, peer.url("/padrao").c_str());
  YURL_guarda_url(h, peer.url("/explicita").c_str());
  auto r = uma(h);
  EXPECT_EQ(resposta, "ok");
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/" + peer.tag() + "/explicita");
  EXPECT_EQ(r.header("User-Agent"), "Yelvane_YURL");
  EXPECT_NE(r.header("Accept-Encoding").find("gzip"), std::string::npos);
}

// Parameters follow the dictionary's key order with their values escaped;
// a command other than GET and POST keeps none.
TEST_F(YurlRede, ParametrosDoGet) {
  Handle h;
  YURL_guarda_url(h, peer.url("/q").c_str());
  YURL_param_string(h, "b", "x y&z");
  YURL_param_inteiro(h, "a", 12);
  EXPECT_EQ(uma(h).target, "/" + peer.tag() + "/q?a=12&b=x%20y%26z");

  Handle patch;
  YURL_guarda_url(patch, peer.url("/p").c_str());
  YURL_guarda_comando_http(patch, YURL_CMD_PATCH);
  YURL_param_string(patch, "c", "3");
  auto r = uma(patch);
  EXPECT_EQ(r.method, "PATCH");
  EXPECT_EQ(r.target, "/" + peer.tag() + "/p");

  Handle sep;
  YURL_guarda_url(sep, peer.url("/s").c_str());
  YURL_muda_separadores(sep, ';', ',');
  YURL_param_string(sep, "a", "1");
  YURL_param_string(sep, "b", "2");
  EXPECT_EQ(uma(sep).target, "/" + peer.tag() + "/s;a=1,b=2");
}

// The method follows what there is to send, not the command alone.
TEST_F(YurlRede, MetodoSegueOCorpo) {
  Handle vazio;
  YURL_guarda_url(vazio, peer.url("/v").c_str());
  YURL_guarda_comando_http(vazio, YURL_CMD_POST);
  EXPECT_EQ(uma(vazio).method, "GET");

  Handle form;
  YURL_guarda_url(form, peer.url("/f").c_str());
  YURL_param_cmd_string(form, YURL_CMD_POST, "b", "2 3");
  YURL_param_cmd_string(form, YURL_CMD_POST, "a", "1");
  auto r = uma(form);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "a=1&b=2%203");
  EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");

  write_file("F.CFG", "flags=32\n");
  Handle flag;
  YURL_carrega_uma_config(flag, "F.CFG");
  YURL_guarda_url(flag, peer.url("/g").c_str());
  YURL_param_string(flag, "x", "1");
  r = uma(flag);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, "x=1");
}

// A body written from the form fields is written again at each request, so
// a field changed in between is sent; a body of the caller wins.
TEST_F(YurlRede, FormularioACadaExecucao) {
  Handle h;
  YURL_guarda_url(h, peer.url("/f").c_str());
  YURL_guarda_comando_http(h, YURL_CMD_POST);
  YURL_param_string(h, "a", "1");
  EXPECT_EQ(uma(h).body, "a=1");
  YURL_param_string(h, "a", "2");
  EXPECT_EQ(uma(h).body, "a=2");
  YURL_param_string(h, "a", nullptr);
  EXPECT_EQ(uma(h).method, "GET");
  YURL_param_string(h, "a", "3");
  YURL_guarda_http_dados(h, "proprio e mais", 7);
  EXPECT_EQ(uma(h).body, "proprio");
}

TEST_F(YurlRede, StatusDeErroFicaGuardado) {
  peer.script(R"([{"status":404,"body":"nada"},{"status":200}])");
  Handle h;
  YURL_guarda_url(h, peer.url("/x").c_str());
  uma(h, YURL_ERRO_HTTP);
  EXPECT_EQ(YURL_pega_response_code(h), 404);
  uma(h, YURL_OK);
  EXPECT_EQ(YURL_pega_response_code(h), 404);
}

TEST_F(YurlRede, ConexaoRecusada) {
  Handle h;
  YURL_guarda_url(h, ("http://127.0.0.1:" + std::to_string(yvtest::refused_port()) + "/").c_str());
  Buffer b;
  EXPECT_EQ(YURL_exec_string(h, b), YURL_ERRO_CONEXAO);
  EXPECT_EQ(YURL_pega_response_code(h), 0);
}

// A proxy of the environment is never used; the configured one is, with
// basic credentials, and only the user name reaches the log.
TEST_F(YurlRede, Proxy) {
  const std::string recusa = "http://127.0.0.1:" + std::to_string(yvtest::refused_port());
  ::setenv("http_proxy", recusa.c_str(), 1);
  ::setenv("HTTP_PROXY", recusa.c_str(), 1);
  ::setenv("ALL_PROXY", recusa.c_str(), 1);
  Handle direto;
  YURL_guarda_url(direto, peer.url("/direto").c_str());
  EXPECT_EQ(uma(direto).target, "/" + peer.tag() + "/direto");

  peer.script(R"({"proxy_auth":"pdv:segredo"})");
  const std::string distante = "http://servico.invalid/" + peer.tag() + "/x";
  write_file("P.CFG", "opcoes=2\nproxy=" + peer.endereco() + "\nautorizacao_proxy=pdv:segredo\n");
  Handle h;
  YURL_carrega_uma_config(h, "P.CFG");
  YURL_guarda_url(h, distante.c_str());
  auto r = uma(h);
  EXPECT_EQ(r.target, distante);
  EXPECT_EQ(r.header("Proxy-Authorization"), "Basic cGR2OnNlZ3JlZG8=");
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("proxyuser=[pdv]"), std::string::npos) << log;
  EXPECT_EQ(log.find("segredo"), std::string::npos) << log;

  write_file("Q.CFG", "proxy=" + peer.endereco() + "\nautorizacao_proxy=pdv:errada\n");
  Handle errado;
  YURL_carrega_uma_config(errado, "Q.CFG");
  YURL_guarda_url(errado, distante.c_str());
  uma(errado, YURL_ERRO_HTTP);
  EXPECT_EQ(YURL_pega_response_code(errado), 407);
}

// With a session the request goes to the redirector naming the service it
// stands for; with a body the envelope names it, so only "sou_pdv" is added.
TEST_F(YurlRede, RedirecionadorSaaS) {
  write_file("S.CFG", "endereco=servico.exemplo:8080\npath=/tarvelo/svc.php5\nsaas_endereco=" + peer.endereco() +
                          "\nsaas_path=" + peer.tag() + "/saas_redirect.php5\n");
  Handle h;
  YURL_carrega_uma_config(h, "S.CFG");
  YURL_SaaS_guarda_sessao(h, "S 1");
  YURL_param_string(h, "q", "1");
  const std::string redir = "/" + peer.tag() + "/saas_redirect.php5";
  EXPECT_EQ(uma(h).target, redir + "?sou_pdv=1&service_sessao_saas=S%201&saas_service=%2Ftarvelo%2Fsvc.php5&q=1");
  YURL_guarda_http_dados(h, "<x/>", -1);
  auto r = uma(h);
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, redir + "?sou_pdv=1&q=1");

  write_file("T.CFG", "saas_indic=\n");
  YURL_carrega_uma_config(h, "T.CFG");
  EXPECT_EQ(uma(h).target, redir + "?q=1");
}

// The empty "Expect:" goes on the handle once, however many requests it
// runs, and libcurl sends no Expect header at all.
TEST_F(YurlRede, ExpectUmaVezPorHandle) {
  Handle h;
  YURL_guarda_url(h, peer.url("/e").c_str());
  YURL_guarda_http_header(h, "X-Loja: 7");
  YURL_guarda_http_dados(h, std::string(4000, 'x').c_str(), -1);
  uma(h);
  auto r = uma(h);
  EXPECT_EQ(r.count("Expect"), 0);
  EXPECT_EQ(r.header("X-Loja"), "7");
  EXPECT_EQ(cabecalhos_descritos(h), R"(["X-Loja: 7","Expect:"])");

  write_file("N.CFG", "flags=64\n");
  Handle sem;
  YURL_carrega_uma_config(sem, "N.CFG");
  YURL_guarda_url(sem, peer.url("/n").c_str());
  uma(sem);
  EXPECT_EQ(cabecalhos_descritos(sem), R"(" ")");
}

TEST_F(YurlRede, RespostaComprimidaChegaDecodificada) {
  peer.script(R"({"gzip":true,"body":"texto comprimido"})");
  Handle h;
  YURL_guarda_url(h, peer.url("/z").c_str());
  uma(h);
  EXPECT_EQ(resposta, "texto comprimido");
}

// A reply is kept up to "max_resposta" bytes, counted decoded: a gzip or
// deflate body of about 512 KB standing for 512 MiB answers 22 once the
// limit has arrived (by default 128 MiB), into a buffer, into a file, as
// the reply of an upload and through the one-shot downloads. The peer
// compresses as it sends, so neither side ever holds more than the limit.
// Kept in memory the rows use a limit of 1 MiB: a reply buffer grows a
// step at a time, which under the sanitizers takes minutes for 16 MiB.
TEST_F(YurlRede, CorpoDecodificadoTemLimite) {
  constexpr long long kMiB = 1 << 20;
  constexpr long long kPadrao = YURL_MAX_RESPOSTA_PADRAO;
  static_assert(kPadrao == 128 * kMiB);
  enum Forma { string, arquivo, upload, baixa_string, baixa_arquivo };
  struct Case {
    Forma forma;
    const char* codificacao;
    long long tamanho;
    long long limite;  // 0: the default
    int esperado;
  };
  const Case cases[] = {
      {arquivo, "gzip", 512 * kMiB, 0, YURL_ERRO_MEMORIA},
      {baixa_arquivo, "deflate", 512 * kMiB, 0, YURL_ERRO_MEMORIA},
      {arquivo, "deflate", kPadrao, 0, YURL_OK},
      {string, "gzip", 512 * kMiB, kMiB, YURL_ERRO_MEMORIA},
      {string, "deflate", 512 * kMiB, kMiB, YURL_ERRO_MEMORIA},
      {upload, "deflate", 512 * kMiB, kMiB, YURL_ERRO_MEMORIA},
      {baixa_string, "gzip", 512 * kMiB, kMiB, YURL_ERRO_MEMORIA},
      {string, "deflate", kMiB, kMiB, YURL_OK},
      {string, "gzip", 1000, 1000, YURL_OK},
      {string, "gzip", 1001, 1000, YURL_ERRO_MEMORIA},
  };
  write_file("envio.bin", "pedido");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codificacao) + " " + std::to_string(c.tamanho) + " forma " + std::to_string(c.forma));
    peer.script("{\"encoding\":\"" + std::string(c.codificacao) + "\",\"size\":" + std::to_string(c.tamanho) + "}");
    // A loaded machine may need long to decode; a bounded request never
    // waits that long.
    std::string cfg = "timeout=120\nconexao_timeout=60\n";
    if (c.limite != 0) cfg += "max_resposta=" + std::to_string(c.limite) + "\n";
    write_file("YURL_BAIXA.CFG", cfg);
    Handle h;
    YURL_carrega_uma_config(h, "YURL_BAIXA.CFG");
    const std::string url = peer.url("/bomba");
    YURL_guarda_url(h, url.c_str());
    Buffer b;
    int r = -1;
    switch (c.forma) {
      case string: r = YURL_exec_string(h, b); break;
      case arquivo: r = YURL_exec_arquivo(h, "baixado.bin"); break;
      case upload: r = YURL_exec_upload(h, "envio.bin", b); break;
      case baixa_string: r = YURL_http_baixa_string(b, url.c_str(), YURL_CRIA_SEM_GLOBAIS); break;
      case baixa_arquivo: r = YURL_http_baixa_arquivo("baixado.bin", url.c_str(), YURL_CRIA_SEM_GLOBAIS); break;
    }
    EXPECT_EQ(r, c.esperado);
    // What was kept: its length, and whether it is all the peer's "y".
    long long guardados = 0;
    bool so_y = true;
    auto confere = [&](const char* p, size_t n) {
      guardados += static_cast<long long>(n);
      so_y = so_y && std::string_view(p, n).find_first_not_of('y') == std::string_view::npos;
    };
    if (c.forma == arquivo || c.forma == baixa_arquivo) {
      std::ifstream f("baixado.bin", std::ios::binary);
      std::vector<char> bloco(1 << 20);
      while (f.read(bloco.data(), static_cast<std::streamsize>(bloco.size())) || f.gcount() > 0)
        confere(bloco.data(), static_cast<size_t>(f.gcount()));
    } else {
      confere(DYNSTR_str(b), DYNSTR_tam(b));
    }
    if (c.esperado == YURL_OK) {
      EXPECT_EQ(guardados, c.tamanho);
    } else {
      EXPECT_LE(guardados, c.limite != 0 ? c.limite : kPadrao);
    }
    EXPECT_TRUE(so_y);
  }
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("Resposta acima de 134217728 bytes (max_resposta): recusada."), std::string::npos);
  EXPECT_NE(log.find("Resposta acima de 1048576 bytes (max_resposta): recusada."), std::string::npos);

  // A plain body is held to the limit too.
  write_file("LIMITE.CFG", "max_resposta=1000\n");
  for (const size_t n : {1000u, 1001u}) {
    SCOPED_TRACE(n);
    peer.script("{\"body\":\"" + std::string(n, 'y') + "\"}");
    Handle h;
    YURL_carrega_uma_config(h, "LIMITE.CFG");
    YURL_guarda_url(h, peer.url("/simples").c_str());
    Buffer b;
    const bool cabe = n == 1000;
    EXPECT_EQ(YURL_exec_string(h, b), cabe ? YURL_OK : YURL_ERRO_MEMORIA);
    if (cabe) {
      EXPECT_EQ(DYNSTR_tam(b), n);
    } else {
      EXPECT_LE(DYNSTR_tam(b), 1000u);
    }
  }
}

TEST_F(YurlRede, ArquivosBaixadosEEnviados) {
  peer.script(R"({"body":"conteudo do servidor"})");
  Handle h;
  YURL_guarda_url(h, peer.url("/a").c_str());
  EXPECT_EQ(YURL_exec_arquivo(h, "baixado.txt"), YURL_OK);
  EXPECT_EQ(read_file("baixado.txt"), "conteudo do servidor");
  EXPECT_EQ(YURL_exec_arquivo(h, "nao/existe/baixado.txt"), YURL_ERRO_ARQUIVO);

  write_file("envio.bin", std::string("dados\0do arquivo", 16));
  Buffer b;
  EXPECT_EQ(YURL_exec_upload(h, "envio.bin", b), YURL_OK);
  EXPECT_EQ(b.str(), "conteudo do servidor");
  auto rs = peer.requests();
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[1].method, "PUT");
  EXPECT_EQ(rs[1].body, std::string("dados\0do arquivo", 16));
  EXPECT_EQ(YURL_exec_upload(h, "ausente.bin", b), YURL_ERRO_ARQUIVO);
  // The upload settings last for one request.
  EXPECT_EQ(YURL_exec_string(h, b), YURL_OK);
  EXPECT_EQ(peer.requests().back().method, "GET");

  Buffer um;
  EXPECT_EQ(YURL_http_baixa_string(um, peer.url("/b").c_str(), YURL_CRIA_SEM_GLOBAIS), YURL_OK);
  EXPECT_EQ(um.str(), "conteudo do servidor");
  EXPECT_EQ(YURL_http_baixa_arquivo("um.txt", peer.url("/c").c_str(), YURL_CRIA_SEM_GLOBAIS), YURL_OK);
  EXPECT_EQ(read_file("um.txt"), "conteudo do servidor");
}

// HTTP credentials go out; the trace dumps the request headers with them
// masked.
TEST_F(YurlRede, CredenciaisMascaradasNoTrace) {
  Handle h;
  YURL_guarda_url(h, peer.url("/t").c_str());
  YURL_muda_opcoes_de_log(h, YURL_LOG_TRACE | YURL_LOG_TRACE_CAB | YURL_LOG_TRACE_DADOS);
  ASSERT_EQ(YURL_guardou_autenticacao(h, "pdv", "segredo"), 1);
  EXPECT_EQ(uma(h).header("Authorization"), "Basic cGR2OnNlZ3JlZG8=");
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("TxH"), std::string::npos) << log;
  EXPECT_NE(log.find("RxD"), std::string::npos) << log;
  EXPECT_NE(log.find("Authorization: Basic ****************"), std::string::npos) << log;
  EXPECT_NE(log.find("autentica:pdv."), std::string::npos) << log;
  EXPECT_EQ(log.find("cGR2OnNlZ3JlZG8"), std::string::npos) << log;
}

// A parking partner's access token goes out whole and is masked whole, both
// where the header line is stored and in the trace.
TEST_F(YurlRede, TokenWpsMascaradoNoLog) {
  for (long opcoes : {long{YURL_LOG_DETALHES}, long{YURL_LOG_TRACE | YURL_LOG_TRACE_CAB}}) {
    SCOPED_TRACE(opcoes);
    Handle h;
    YURL_guarda_url(h, peer.url("/t").c_str());
    YURL_muda_opcoes_de_log(h, opcoes);
    YURL_guarda_http_header(h, "TokenWPS: abc segredo");
    EXPECT_EQ(uma(h).header("TokenWPS"), "abc segredo");
    const std::string log = httpcli_teste::log_yurl();
    EXPECT_NE(log.find("TokenWPS: ***********"), std::string::npos) << log;
    EXPECT_EQ(log.find("segredo"), std::string::npos) << log;
  }
}

// A server that echoes the request sends the caller's tokens and
// credentials back in its reply: every dump of the reply (the body under 4,
// the trace's data under 16 and 64, with 32 or all of 127) masks them as
// the dumps of the request do, in every form they went out in. A password
// given in a URL (the request's or the proxy's) is not in the log either.
TEST_F(YurlRede, SegredosEcoadosMascaradosNaResposta) {
  struct Caso {
    const char* nome;
    std::function<void(YURL_CTX*)> prepara;
    std::vector<std::string> segredos;  // as the echo holds them
    const char* senha = nullptr;        // as given in a URL
  };
  const std::string distante = "http://servico.invalid/" + peer.tag() + "/eco";
  write_file("P.CFG", "proxy=" + peer.endereco() + "\nautorizacao_proxy=pdv:PROXY-SEGREDO\n");
  write_file("PU.CFG", "proxy=http://pdv:PROXYURL-SEGREDO@" + peer.endereco() + "\n");
  std::string com_senha = peer.url("/eco");
  com_senha.insert(com_senha.find("://") + 3, "pdv:URL-SEGREDO@");
  const Caso casos[] = {
      {"cabecalhos",
       [&](YURL_CTX* h) {
         YURL_guarda_url(h, peer.url("/eco").c_str());
         YURL_guarda_http_header(h, "Authorization: Bearer TOKEN-SEGREDO");
         YURL_guarda_http_header(h, "TokenWPS: WPS-SEGREDO");
       },
       {"TOKEN-SEGREDO", "WPS-SEGREDO"}},
      {"autenticacao",
       [&](YURL_CTX* h) {
         YURL_guarda_url(h, peer.url("/eco").c_str());
         ASSERT_EQ(YURL_guardou_autenticacao(h, "pdv", "SENHA-SEGREDO"), 1);
       },
       {"cGR2OlNFTkhBLVNFR1JFRE8="}},  // "pdv:SENHA-SEGREDO" as it goes out
      {"proxy",
       [&](YURL_CTX* h) {
         YURL_carrega_uma_config(h, "P.CFG");
         YURL_guarda_url(h, distante.c_str());
       },
       {"cGR2OlBST1hZLVNFR1JFRE8="}},  // "pdv:PROXY-SEGREDO"
      {"url", [&](YURL_CTX* h) { YURL_guarda_url(h, com_senha.c_str()); }, {"cGR2OlVSTC1TRUdSRURP"}, "URL-SEGREDO"},
      {"url do proxy",
       [&](YURL_CTX* h) {
         YURL_carrega_uma_config(h, "PU.CFG");
         YURL_guarda_url(h, distante.c_str());
       },
       {"cGR2OlBST1hZVVJMLVNFR1JFRE8="},  // "pdv:PROXYURL-SEGREDO"
       "PROXYURL-SEGREDO"},
  };
  peer.script(R"({"echo":true})");
  for (const auto& c : casos) {
    for (long opcoes : {YURL_LOG_CORPOS, YURL_LOG_TRACE | YURL_LOG_TRACE_DADOS,
                        YURL_LOG_TRACE | YURL_LOG_TRACE_CAB | YURL_LOG_TRACE_DADOS, 127L}) {
      SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(opcoes));
      const size_t antes = httpcli_teste::log_yurl().size();
      Handle h;
      c.prepara(h);
      YURL_guarda_http_header(h, "X-Loja: 7");
      YURL_muda_opcoes_de_log(h, opcoes);
      uma(h);
      for (const auto& s : c.segredos) EXPECT_NE(resposta.find(s), std::string::npos) << s << ": " << resposta;
      const std::string log = httpcli_teste::log_yurl().substr(antes);
      EXPECT_NE(log.find("X-Loja: 7"), std::string::npos) << log;  // the reply was dumped
      for (const auto& s : c.segredos) EXPECT_EQ(log.find(s), std::string::npos) << s << ": " << log;
      if (c.senha != nullptr) {
        EXPECT_EQ(log.find(c.senha), std::string::npos) << log;
      }
    }
  }
}

// The log as the dumps wrote it, made whole again: each line without its
// clock and thread prefix, dump titles and the text dump's own line breaks
// dropped, the lines joined, and the size line between two chunks (CR LF,
// hexadecimal digits, CR LF) taken out, so that a text cut by any of them
// reads as one.
std::string log_emendado(const std::string& log) {
  static const std::regex prefixo("^.{3} [0-9]+ ");
  static const std::regex titulo("^(RxD|TxD|RxH|TxH|Rx|cURL)\\[[0-9]+(\\*[if])?\\]");
  static const std::regex moldura("\\[CR\\]\\[LF\\][0-9a-fA-F]+\\[CR\\]\\[LF\\]");
  std::string junto;
  std::istringstream linhas(log);
  for (std::string l; std::getline(linhas, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    junto += std::regex_replace(std::regex_replace(l, prefixo, ""), titulo, "");
  }
  junto = std::regex_replace(junto, moldura, "");
  return std::regex_replace(junto, std::regex("\\[CR\\]|\\[LF\\]"), "");
}

// A server that shows what it checked echoes every secret the handle holds
// in its body: the tokens of the header lines, the password of the
// authentication, of the URL and of the proxy (in the setting's URL and in
// "autorizacao_proxy"), in the clear and as the Basic credentials they go
// out in. Whatever the log options, plain or cut into two chunks at any
// byte, the log shows none of them.
TEST_F(YurlRede, SegredosEcoadosEmPedacosMascarados) {
  const std::vector<std::string> senhas = {"WPSq7Zk1", "BRRx4Tn8", "PWDv9Rt2", "URLp3Kd6", "PXYw5Lm2", "APXj8Hc4"};
  std::vector<std::string> segredos = senhas;
  for (const char* basic : {"usr:PWDv9Rt2", "uurl:URLp3Kd6", "upx:PXYw5Lm2", "uap:APXj8Hc4"})
    segredos.push_back(yv::base64(basic));
  std::string corpo = "<r>before";
  for (const auto& s : segredos) corpo += "+" + s;
  corpo += " after</r>";
  const std::string url = "http://uurl:URLp3Kd6@servico.invalid/" + peer.tag() + "/eco";
  // Hundreds of requests: time-outs far beyond any machine's load.
  const std::string cfg = "timeout=120\nconexao_timeout=60\nproxy=http://upx:PXYw5Lm2@" + peer.endereco() +
                          "\nautorizacao_proxy=uap:APXj8Hc4\n";

  size_t pedidos = 0;
  auto pede = [&](long opcoes, const std::string& script) {
    SCOPED_TRACE(std::to_string(opcoes) + " " + script);
    peer.script(script);
    // The settings name the log options: their summary is logged as read.
    write_file("S.CFG", cfg + "opcoes=" + std::to_string(opcoes) + "\n");
    Handle h;
    YURL_carrega_uma_config(h, "S.CFG");
    YURL_guarda_url(h, url.c_str());
    YURL_guarda_http_header(h, "TokenWPS: WPSq7Zk1");
    YURL_guarda_http_header(h, "Authorization: Bearer BRRx4Tn8");
    ASSERT_EQ(YURL_guardou_autenticacao(h, "usr", "PWDv9Rt2"), 1);
    Buffer b;
    ASSERT_EQ(YURL_exec_string(h, b), YURL_OK);
    EXPECT_EQ(b.str(), corpo);
    ++pedidos;
  };
  const std::string uma = R"({"body":")" + corpo + R"("})";
  for (long opcoes = 0; opcoes < 128; ++opcoes) {
    pede(opcoes, uma);
    // Cut inside the password.
    pede(opcoes, R"({"body":")" + corpo + R"(","chunks":[)" + std::to_string(corpo.find("PWDv9Rt2") + 4) + "]}");
  }
  for (long opcoes : {YURL_LOG_TRACE | YURL_LOG_TRACE_DADOS, YURL_LOG_TRACE | YURL_LOG_TRACE_CAB |
                                                                 YURL_LOG_TRACE_DADOS, 127L})
    for (size_t corte = 0; corte < corpo.size(); ++corte)
      pede(opcoes, R"({"body":")" + corpo + R"(","chunks":[)" + std::to_string(corte) + "]}");
  EXPECT_EQ(peer.requests().size(), pedidos);

  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("before+"), std::string::npos);  // the reply was dumped
  const std::string emendado = log_emendado(log);
  EXPECT_NE(emendado.find("before+"), std::string::npos);
  for (const auto& s : segredos) {
    EXPECT_EQ(log.find(s), std::string::npos) << s;
    const size_t p = emendado.find(s);
    EXPECT_EQ(p, std::string::npos) << s << ": " << emendado.substr(p < 300 ? 0 : p - 300, 600);
  }
}

}  // namespace

// A header line holding a CR or LF would add lines of the caller's own: it
// is refused, and no request of the handle goes out, not even described.
TEST_F(YurlRede, CabecalhoComQuebraDeLinhaNadaEnvia) {
  for (const char* linha : {"TokenWPS: tok\r\nX-Injected: 1", "X-A: b\nX-Injected: 1", "X-A: b\r", "X-B\r\n: 1"}) {
    SCOPED_TRACE(linha);
    Handle h;
    YURL_guarda_url(h, peer.url("/h").c_str());
    YURL_guarda_http_header(h, "X-Loja: 7");
    YURL_guarda_http_header(h, linha);
    Buffer b;
    EXPECT_EQ(YURL_exec_string(h, b), YURL_ERRO_CABECALHO);
    YJSON* j = nullptr;
    EXPECT_EQ(YURL_indireto_prepara_string(h, &j), YURL_ERRO_CABECALHO);
    EXPECT_EQ(j, nullptr);
    EXPECT_EQ(peer.requests().size(), 0u);
  }
}
