// URL client without the network: settings files and their values, URL precedence, credentials and the request description.
#include "httpcli.h"

#include <gtest/gtest.h>

#include <string>

#include "httpcli_teste.hpp"
#include "json.h"
#include "yvtest.hpp"

namespace {

using httpcli_teste::Buffer;
using httpcli_teste::Handle;
using yvtest::write_file;

std::string url_efetiva(YURL_CTX* h, int* codigo = nullptr) {
  Buffer b;
  int r = YURL_pega_efet_url(h, b);
  if (codigo != nullptr) *codigo = r;
  return b.str();
}

std::string impresso(YJSON* j) {
  char* t = YJSON_print(j, 0);
  std::string s = t != nullptr ? t : "(null)";
  YJSON_free(t);
  return s;
}

// The store-server client's series: 00 00, service 00, default operation,
// operation; later files win, keys found without regard to case.
TEST(YurlConfig, CamadasNaOrdemSemCaixa) {
  write_file("YMWS0000.CFG", "a=0000\nb=0000\nc=0000\nd=0000\n");
  write_file("YMWS1500.CFG", "b=1500\nc=1500\nd=1500\n");
  write_file("YMWS1599.CFG", "c=1599\nd=1599\n");
  write_file("YMWS1501.CFG", "d=1501\nTIMEOUT=9\nEndereco=servidor:81\n");
  write_file("YMWS1502.CFG", "d=outra operacao\n");
  Handle h;
  YURL_carrega_configs(h, "YMWS", ".CFG", 15, 1, 99);
  EXPECT_STREQ(YURL_cfg_le_token(h, "a"), "0000");
  EXPECT_STREQ(YURL_cfg_le_token(h, "B"), "1500");
  EXPECT_STREQ(YURL_cfg_le_token(h, "c"), "1599");
  EXPECT_STREQ(YURL_cfg_le_token(h, "d"), "1501");
  EXPECT_EQ(YURL_timeout_em_segundos(h), 9);
  EXPECT_STREQ(YURL_le_endereco(h), "servidor:81");
  EXPECT_EQ(YURL_cfg_le_token(h, "ausente"), nullptr);

  // Load option 1 leaves the general file out.
  Handle sem_geral;
  YURL_C_carrega_configs(sem_geral, "YMWS", ".CFG", 15, 1, 99, nullptr, YURL_CARGA_SEM_GERAL);
  EXPECT_EQ(YURL_cfg_le_token(sem_geral, "a"), nullptr);
  EXPECT_STREQ(YURL_cfg_le_token(sem_geral, "b"), "1500");
}

// The extra name part reads the same four layers again before the suffix.
TEST(YurlConfig, ComplementoDoNome) {
  write_file("YMWS1501.CFG", "x=base\n");
  write_file("YMWS1501loja.CFG", "x=loja\n");
  Handle h;
  YURL_B_carrega_configs(h, "YMWS", ".CFG", 15, 1, 99, "loja");
  EXPECT_STREQ(YURL_cfg_le_token(h, "x"), "loja");
}

TEST(YurlConfig, TimeoutsNoIntervalo) {
  struct Caso {
    const char* linhas;
    long timeout, cnx;
  };
  const Caso casos[] = {
      {"timeout=10\n", 10, 9},  {"timeout=10\nconexao_timeout=30\n", 10, 9}, {"timeout=1\n", 3, 2},
      {"timeout=20\nconexao_timeout=1\n", 20, 2}, {"", 3, 2}, {"timeout=20\nconexao_timeout=5\n", 20, 5},
      {"timeout=abc\n", 3, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linhas);
    write_file("T.CFG", c.linhas);
    Handle h;
    YURL_carrega_uma_config(h, "T.CFG");
    EXPECT_EQ(YURL_timeout_em_segundos(h), c.timeout);
    EXPECT_EQ(YURL_cnx_timeout_em_segundos(h), c.cnx);
  }
  Handle h;
  YURL_muda_timeout(h, 30);
  YURL_muda_cnx_timeout(h, 1);
  EXPECT_EQ(YURL_pega_timeout(h), 30);
  EXPECT_EQ(YURL_pega_cnx_timeout(h), 2);
}

// "_or" adds bits and "_and" clears them, on the value current at that
// point; a later file without the key keeps it.
TEST(YurlConfig, BitsDeOpcoesFlagsDepuracao) {
  write_file("OP0100.CFG", "opcoes=7\nopcoes_or=16\nopcoes_and=2\nflags=1\nflags_or=8\ndepurando_or=3\n");
  write_file("OP0102.CFG", "flags_and=1\n");
  Handle h;
  YURL_muda_opcoes_de_log(h, 64);
  YURL_carrega_configs(h, "OP", ".CFG", 1, 2, -1);
  EXPECT_EQ(YURL_opcoes_de_log(h), 21);
  EXPECT_EQ(YURL_flags_gerais(h), 8u);
  EXPECT_EQ(YURL_flags_depuracao(h), 3u);
  EXPECT_EQ(YURL_descartando_sessao_SaaS(h), 0);

  // Without the key the value set by hand survives the load.
  Handle manual;
  YURL_muda_opcoes_de_log(manual, 64);
  YURL_carrega_uma_config(manual, "OP0102.CFG");
  EXPECT_EQ(YURL_pega_opcoes_de_log(manual), 64);
}

// A number key whose value is no whole decimal number of its field keeps
// the value as an absent key does: "timeout=10x" was 10 s, "ssl=1x" TLS,
// "flags=-1" every flag and "flags=4294967297" flag 1.
TEST(YurlConfig, NumerosQueNaoSaoNumeros) {
  write_file("N.CFG",
             "timeout=10x\nconexao_timeout=5s\nopcoes=7x\nopcoes_or=16 16\nopcoes_and=64\nflags=-1\n"
             "depurando=4294967297\nssl=1x\n");
  Handle h;
  YURL_muda_timeout(h, 20);
  YURL_muda_opcoes_de_log(h, 64);
  YURL_carrega_uma_config(h, "N.CFG");
  EXPECT_EQ(YURL_timeout_em_segundos(h), 20);
  EXPECT_EQ(YURL_cnx_timeout_em_segundos(h), 19);
  EXPECT_EQ(YURL_opcoes_de_log(h), 0);
  EXPECT_EQ(YURL_flags_gerais(h), 0u);
  EXPECT_EQ(YURL_flags_depuracao(h), 0u);
  EXPECT_EQ(YURL_pega_modo_seguro(h), 0);
  write_file("M.CFG", "timeout= 12 \nflags=4294967295\nssl=+1\n");
  YURL_carrega_uma_config(h, "M.CFG");
  EXPECT_EQ(YURL_timeout_em_segundos(h), 12);
  EXPECT_EQ(YURL_flags_gerais(h), 4294967295u);
  EXPECT_EQ(YURL_pega_modo_seguro(h), 1);
  // The redirector's "saas_ssl" alike.
  Handle s;
  YURL_SaaS_guarda_sessao(s, "S1");
  write_file("S.CFG", "saas_endereco=redir:81\nsaas_path=r.php5\nsaas_ssl=1x\n");
  YURL_carrega_uma_config(s, "S.CFG");
  EXPECT_EQ(url_efetiva(s), "http://redir:81/r.php5");
}

TEST(YurlConfig, PathEPathForcado) {
  write_file("P0100.CFG", "path=/tarvelo/x.php5\n");
  write_file("P0102.CFG", "path_forcado=//y\n");
  Handle h;
  YURL_carrega_configs(h, "P", ".CFG", 1, 3, -1);
  EXPECT_STREQ(YURL_pega_path(h), "tarvelo/x.php5");
  EXPECT_EQ(YURL_usando_path_forcado(h), 0);
  YURL_carrega_configs(h, "P", ".CFG", 1, 2, -1);
  EXPECT_STREQ(YURL_pega_path(h), "y");
  EXPECT_EQ(YURL_usando_path_forcado(h), 1);

  // Without a path: the default URL, then an empty text.
  Handle vazio;
  EXPECT_STREQ(YURL_pega_path(vazio), "");
  YURL_guarda_default_url(vazio, "http://h/p");
  EXPECT_STREQ(YURL_pega_path(vazio), "http://h/p");
  YURL_guarda_path(vazio, "///z");
  EXPECT_STREQ(YURL_pega_path(vazio), "z");
}

TEST(YurlConfig, EnderecoPadraoDaOpcao2) {
  Handle h;
  YURL_C_carrega_configs(h, "NADA", ".CFG", 1, 1, 1, nullptr, YURL_CARGA_ENDERECO_PADRAO);
  EXPECT_STREQ(YURL_le_endereco(h), "127.0.0.1:9090");
  Handle sem;
  YURL_C_carrega_configs(sem, "NADA", ".CFG", 1, 1, 1, nullptr, 0);
  EXPECT_EQ(YURL_le_endereco(sem), nullptr);
  write_file("TEM0100.CFG", "endereco=outro:1\n");
  Handle tem;
  YURL_C_carrega_configs(tem, "TEM", ".CFG", 1, 1, -1, nullptr, YURL_CARGA_ENDERECO_PADRAO);
  EXPECT_STREQ(YURL_le_endereco(tem), "outro:1");
}

// Under log bit 1 a load writes its name and the summary into "LGYURL".
TEST(YurlConfig, ResumoNoLog) {
  write_file("A.CFG", "opcoes=1\nendereco=host:1\npath=/p\nssl=1\ntimeout=8\n");
  Handle h;
  YURL_carrega_uma_config(h, "A.CFG");
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("====CFG(\"A.CFG\")."), std::string::npos) << log;
  EXPECT_NE(log.find("s1[host:1][(null)][p]8s/7s;log=1;f=0;cmd=0;depu=0."), std::string::npos) << log;
}

// Explicit URL, default URL, configured address and path; "https:" in any
// case turns TLS on whatever "ssl" says.
TEST(YurlUrl, Precedencia) {
  Handle h;
  int r = -1;
  EXPECT_EQ(url_efetiva(h, &r), "");
  EXPECT_EQ(r, YURL_ERRO_SEM_ENDERECO);

  write_file("E.CFG", "endereco=servidor:8080\npath=/svc/x.php5\n");
  YURL_carrega_uma_config(h, "E.CFG");
  EXPECT_EQ(url_efetiva(h), "http://servidor:8080/svc/x.php5");
  YURL_muda_ssl(h, 1);
  EXPECT_EQ(url_efetiva(h), "https://servidor:8080/svc/x.php5");
  EXPECT_STREQ(YURL_prefixo_protocolo(h), "https:");
  YURL_muda_ssl(h, 0);

  YURL_guarda_default_url(h, "http://padrao/d");
  EXPECT_EQ(url_efetiva(h), "http://padrao/d");
  YURL_guarda_url(h, "HTTPS://explicita/e");
  EXPECT_EQ(url_efetiva(h), "HTTPS://explicita/e");
  EXPECT_STREQ(YURL_prefixo_protocolo(h), "https:");
  EXPECT_STREQ(YURL_pega_url(h), "HTTPS://explicita/e");
  EXPECT_STREQ(YURL_pega_default_url(h), "http://padrao/d");
}

// A session sends everything to the redirector, built in or configured.
TEST(YurlUrl, RedirecionadorSaaS) {
  Handle h;
  YURL_guarda_url(h, "http://servico/x");
  YURL_SaaS_guarda_sessao(h, "S1");
  EXPECT_EQ(YURL_SaaS_sessao_ativa(h), 1);
  EXPECT_EQ(url_efetiva(h), "http://saas.yelvane.com.br/tarvelo_saas/saas_redirect.php5");
  write_file("S.CFG", "saas_endereco=redir:81\nsaas_path=r.php5\nsaas_ssl=1\n");
  YURL_carrega_uma_config(h, "S.CFG");
  EXPECT_EQ(url_efetiva(h), "https://redir:81/r.php5");
  YURL_SaaS_guarda_sessao(h, "");
  EXPECT_EQ(YURL_SaaS_sessao_ativa(h), 0);
  EXPECT_EQ(url_efetiva(h), "http://servico/x");
}

// "user:password" must fit 110 bytes with its terminator.
TEST(YurlAutenticacao, Tamanhos) {
  struct Caso {
    size_t usuario, senha;
    int guardou;
  };
  const Caso casos[] = {{60, 50, 0}, {60, 48, 1}, {60, 49, 0}, {0, 5, 0}, {5, 0, 0}, {1, 1, 1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.usuario) + "+" + std::to_string(c.senha));
    Handle h;
    EXPECT_EQ(YURL_guardou_autenticacao(h, std::string(c.usuario, 'u').c_str(), std::string(c.senha, 's').c_str()),
              c.guardou);
  }
  Handle h;
  EXPECT_EQ(YURL_guardou_autenticacao(h, nullptr, "s"), 0);
  EXPECT_EQ(YURL_guardou_autenticacao(h, "u", nullptr), 0);
}

// The GET case: query in the URL, no header lines, no body, the handle's
// time-outs.
TEST(YurlDescricao, Get) {
  Handle h;
  YURL_guarda_url(h, "http://servico.exemplo/api/v1");
  YURL_param_string(h, "a", "1");
  YURL_indireto_param_booleano(h, "b", 0);
  YJSON* j = nullptr;
  ASSERT_EQ(YURL_indireto_prepara_json(h, &j), YURL_OK);
  EXPECT_EQ(impresso(j),
            R"({"CURLOPT_URL":"http:\/\/servico.exemplo\/api\/v1?a=1&b=FALSE","CURLOPT_CUSTOMREQUEST":"GET",)"
            R"("CURLOPT_HTTPHEADER":" ","CURLOPT_TIMEOUT":3,"CURLOPT_CONNECTTIMEOUT":2,)"
            R"("CURLOPT_SSL_VERIFYPEER":false,"CURLOPT_RETURNTRANSFER":true})");
  YJSON_destroi(j);
}

// A POST with header lines and a body: the body goes as JSON when it is,
// else as a string.
TEST(YurlDescricao, PostComCabecalhosECorpo) {
  Handle h;
  YURL_guarda_url(h, "http://s/p");
  YURL_guarda_comando_http(h, YURL_CMD_POST);
  YURL_guarda_http_header(h, "Content-Type: application/json");
  YURL_guarda_http_header(h, "X-Loja: 7");
  YURL_guarda_http_dados(h, R"({"v":1})", -1);
  YURL_muda_timeout(h, 10);
  YJSON* j = nullptr;
  ASSERT_EQ(YURL_indireto_prepara_json(h, &j), YURL_OK);
  EXPECT_EQ(impresso(j),
            R"({"CURLOPT_URL":"http:\/\/s\/p","CURLOPT_CUSTOMREQUEST":"POST",)"
            R"("CURLOPT_HTTPHEADER":["Content-Type: application\/json","X-Loja: 7"],"CURLOPT_POSTFIELDS":{"v":1},)"
            R"("CURLOPT_TIMEOUT":10,"CURLOPT_CONNECTTIMEOUT":9,"CURLOPT_SSL_VERIFYPEER":false,)"
            R"("CURLOPT_RETURNTRANSFER":true})");
  YJSON_destroi(j);
  YURL_guarda_http_dados(h, "a=1&b=2", -1);
  ASSERT_EQ(YURL_indireto_prepara_string(h, &j), YURL_OK);
  EXPECT_EQ(impresso(j), R"({"CURLOPT_HTTPHEADER":["Content-Type: application\/json","X-Loja: 7"],)"
                         R"("CURLOPT_POSTFIELDS":"a=1&b=2"})");
  YJSON_destroi(j);
}

// Parameter values typed by their first character.
TEST(YurlDescricao, ParametrosTipados) {
  Handle h;
  YURL_indireto_param_string(h, "nome", "Fulano");
  YURL_param_string(h, "plano", "Fulano");
  YURL_indireto_param_inteiro(h, "n", 42);
  YURL_indireto_param_booleano(h, "sim", 1);
  YURL_param_string(h, "aspas", "'x");
  YURL_indireto_param_string(h, "nulo", nullptr);
  YJSON* j = nullptr;
  ASSERT_EQ(YURL_indireto_prepara_string(h, &j), YURL_OK);
  EXPECT_EQ(impresso(j), R"({"CURLOPT_HTTPHEADER":" ","aspas":"x","n":"42","nome":"Fulano","nulo":"",)"
                         R"("plano":false,"sim":true})");
  YJSON_destroi(j);
}

TEST(YurlDescricao, SemEnderecoNadaDevolvido) {
  Handle h;
  YJSON* j = reinterpret_cast<YJSON*>(&h);
  EXPECT_EQ(YURL_indireto_prepara_json(h, &j), YURL_ERRO_SEM_ENDERECO);
  EXPECT_EQ(j, nullptr);
  EXPECT_EQ(YURL_indireto_prepara_json(nullptr, &j), YURL_ERRO_ALOCA);
  EXPECT_EQ(YURL_indireto_prepara_json(h, nullptr), YURL_ERRO_JSON);
  EXPECT_STREQ(YURL_indireto_tag_url(), "CURLOPT_URL");
  EXPECT_STREQ(YURL_indireto_tag_comando(), "CURLOPT_CUSTOMREQUEST");
  EXPECT_STREQ(YURL_indireto_tag_postfields(), "CURLOPT_POSTFIELDS");
  EXPECT_STREQ(YURL_indireto_tag_verifypeer(), "CURLOPT_SSL_VERIFYPEER");
  EXPECT_STREQ(YURL_indireto_tag_returntransfer(), "CURLOPT_RETURNTRANSFER");
}

// Setters and readers answer a null handle without touching it.
TEST(YurlHandle, NuloECriacao) {
  EXPECT_EQ(YURL_cria(nullptr, 0), YURL_ERRO_ALOCA);
  YURL_destroi(nullptr);
  YURL_ptr_destroi(nullptr);
  YURL_guarda_url(nullptr, "x");
  YURL_param_string(nullptr, "a", "b");
  YURL_guarda_http_dados(nullptr, "x", 1);
  EXPECT_EQ(YURL_exec_string(nullptr, nullptr), YURL_ERRO_ALOCA);
  EXPECT_EQ(YURL_pega_url(nullptr), nullptr);
  EXPECT_STREQ(YURL_pega_path(nullptr), "");
  YURL_CTX* h = nullptr;
  ASSERT_EQ(YURL_cria(&h, 0), YURL_OK);
  EXPECT_EQ(YURL_exec_string(h, nullptr), YURL_ERRO_DYNSTR);
  YURL_ptr_destroi(&h);
  EXPECT_EQ(h, nullptr);
}

}  // namespace
