// SOAP client against the recording HTTP peer: action header, URL path, the envelope byte for byte, SaaS, settings, reuse and the log.
#include "soapcli.h"

#include <gtest/gtest.h>

#include <string>

#include "httpcli_teste.hpp"
#include "peer.hpp"
#include "yvtest.hpp"

namespace {

using yvtest::read_file;
using yvtest::write_file;

const std::string kCorpo = "<ns:Op><x>1</x></ns:Op>";

class Soapcli : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.ok()) << "the HTTP peer runs under CTest only"; }

  // The operation's settings file of the series WS, service 1, operation 2.
  void cfg(const std::string& linhas, bool com_endereco = true) {
    write_file("WS0102.CFG", (com_endereco ? "endereco=" + peer.endereco() + "\n" : std::string()) + linhas);
  }

  int acessa(const char* acao, const char* path, const char* sessao = nullptr, const char* porta = nullptr,
             const std::string& corpo = kCorpo, int opcoes_log = 0) {
    char* r = reinterpret_cast<char*>(this);  // must be replaced
    int codigo = YURLSOAPCLI_C_SaaS_acessa(&r, &opcoes, 5, opcoes_log, "WS", ".CFG", 1, 2, 99, nullptr, 0, acao,
                                           "ns1", path, porta, corpo.c_str(), sessao);
    resposta = r != nullptr ? r : "(null)";
    EXPECT_EQ(r == nullptr, codigo != 0);
    YURLSOAPCLI_libera_memoria(r);
    return codigo;
  }

  yvtest::HttpRequest ultima() {
    auto rs = peer.requests();
    return rs.empty() ? yvtest::HttpRequest{} : rs.back();
  }

  std::string raiz(const std::string& resto) { return "/" + peer.tag() + resto; }

  yvtest::HttpPeer peer;
  std::string resposta;
  long opcoes = -1;
};

TEST_F(Soapcli, AcaoECabecalhos) {
  cfg("");
  struct Caso {
    const char* acao;
    const char* valor;
  };
  const Caso casos[] = {{"#Op", "\"urn:ns1#Op\""}, {"Op", "\"urn:Op\""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.acao);
    ASSERT_EQ(acessa(c.acao, raiz("/s.php5").c_str()), 0);
    auto r = ultima();
    EXPECT_EQ(r.header("SOAPAction"), c.valor);
    EXPECT_EQ(r.count("SOAPAction"), 1);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(r.header("Connection"), "close");
    EXPECT_EQ(r.count("Accept"), 1);  // libcurl's own
  }
  EXPECT_EQ(resposta, "ok");
}

// "path_forcado" wins over everything; "path_base" takes the place of the
// argument's first component; without an argument the configured path and
// the port name.
TEST_F(Soapcli, PathDaRequisicao) {
  struct Caso {
    std::string linhas;
    std::string path;  // empty: none
    const char* porta;
    std::string alvo;
  };
  const Caso casos[] = {
      {"path_base=/" + peer.tag() + "\n", "/svc/web/server.php5", nullptr, raiz("/web/server.php5")},
      {"path_base=/" + peer.tag() + "\n", "/server.php5", nullptr, raiz("/server.php5")},
      {"path_base=" + peer.tag() + "\n", "server.php5", nullptr, raiz("/server.php5")},
      {"path_forcado=/" + peer.tag() + "/forcado.php5\n", "/outro/x.php5", nullptr, raiz("/forcado.php5")},
      {"path=" + peer.tag() + "/dir/\n", "", "Porta.php5", raiz("/dir/Porta.php5")},
      {"", raiz("/direto.php5"), nullptr, raiz("/direto.php5")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linhas + c.path);
    cfg(c.linhas);
    ASSERT_EQ(acessa("#Op", c.path.empty() ? nullptr : c.path.c_str(), nullptr, c.porta), 0);
    EXPECT_EQ(ultima().target, c.alvo);
  }
}

// The envelope byte for byte; the header block only with a session, whose
// markup is escaped, and then the request goes to the redirector.
TEST_F(Soapcli, EnvelopeComoOArquivo) {
  cfg("");
  ASSERT_EQ(acessa("#Op", raiz("/s.php5").c_str()), 0);
  EXPECT_EQ(ultima().body, read_file(YV_HTTPCLI_DADOS "/envelope.xml"));

  cfg("endereco=servico.invalid:1\nsaas_endereco=" + peer.endereco() + "\nsaas_path=" + peer.tag() + "/r.php5\n",
      false);
  ASSERT_EQ(acessa("#Op", "/svc/a&b.php5", "s<1>&2"), 0);
  auto r = ultima();
  EXPECT_EQ(r.body, read_file(YV_HTTPCLI_DADOS "/envelope_saas.xml"));
  EXPECT_EQ(r.target, raiz("/r.php5?sou_pdv=1"));
}

// General flag 4 drops the session: straight to the configured address.
TEST_F(Soapcli, Flag4DescartaASessao) {
  cfg("flags=4\nsaas_endereco=servico.invalid:1\n");
  ASSERT_EQ(acessa("#Op", raiz("/x.php5").c_str(), "S1"), 0);
  auto r = ultima();
  EXPECT_EQ(r.target, raiz("/x.php5"));
  EXPECT_EQ(r.body.find("SOAP-ENV:Header"), std::string::npos);
}

TEST_F(Soapcli, SemEndereco) {
  cfg("path=/p/q.php5\n", false);
  EXPECT_EQ(acessa("#Op", "/x"), YURL_ERRO_SOAP_SEM_ENDERECO);
  EXPECT_EQ(resposta, "(null)");
  EXPECT_EQ(YURLSOAPCLI_C_le_ender_de_cfg("WS", ".CFG", 1, 2, 99, nullptr, 0), nullptr);
  EXPECT_EQ(YURLSOAPCLI_C_le_path_de_cfg("WS", ".CFG", 1, 2, 99, nullptr, 0), nullptr);
  EXPECT_TRUE(peer.requests().empty());

  cfg("path=/p/q.php5\n");
  char* e = YURLSOAPCLI_le_endereco_de_cfg("WS", ".CFG", 1, 2, 99);
  char* p = YURLSOAPCLI_C_le_path_de_cfg("WS", ".CFG", 1, 2, 99, nullptr, 0);
  EXPECT_STREQ(e, peer.endereco().c_str());
  EXPECT_STREQ(p, "p/q.php5");
  YURLSOAPCLI_libera_memoria(e);
  YURLSOAPCLI_libera_memoria(p);
  YURLSOAPCLI_libera_memoria(nullptr);
}

// An HTTP 500 is 32 through the redirector, 31 straight to the service; a
// fault with a success status is a reply like any other.
TEST_F(Soapcli, FalhasDoServidor) {
  peer.script(R"([{"status":500,"body":"<Fault/>"},{"status":500},{"status":200,"body":"<Fault/>"}])");
  cfg("saas_endereco=" + peer.endereco() + "\nsaas_path=" + peer.tag() + "/r.php5\n");
  EXPECT_EQ(acessa("#Op", "/x", "S1"), YURL_ERRO_SAAS_500);
  EXPECT_EQ(resposta, "(null)");
  EXPECT_EQ(acessa("#Op", raiz("/x").c_str()), YURL_ERRO_HTTP);
  EXPECT_EQ(acessa("#Op", raiz("/x").c_str()), 0);
  EXPECT_EQ(resposta, "<Fault/>");
}

// The log options in force after the files, else those passed in.
TEST_F(Soapcli, OpcoesDeLogDevolvidas) {
  cfg("opcoes=5\n");
  ASSERT_EQ(acessa("#Op", raiz("/x").c_str(), nullptr, nullptr, kCorpo, 3), 0);
  EXPECT_EQ(opcoes, 5);
  cfg("");
  ASSERT_EQ(acessa("#Op", raiz("/x").c_str(), nullptr, nullptr, kCorpo, 3), 0);
  EXPECT_EQ(opcoes, 3);
  cfg("opcoes=5\n", false);
  EXPECT_EQ(acessa("#Op", "/x", nullptr, nullptr, kCorpo, 3), YURL_ERRO_SOAP_SEM_ENDERECO);
  EXPECT_EQ(opcoes, 3);
}

// A client used twice sends its own header lines once each time, and its
// reply is the last one only.
TEST_F(Soapcli, ClienteReusado) {
  peer.script(R"([{"body":"um"},{"body":"dois"}])");
  cfg("");
  YURLSOAPCLI* cli = nullptr;
  ASSERT_EQ(YURLSOAPCLI_cria(&cli, 5, 0, "WS", ".CFG", 1, 2, 99), 0);
  ASSERT_EQ(YURLSOAPCLI_submete(cli, "#Um", "ns1", raiz("/x").c_str(), nullptr, kCorpo.c_str()), 0);
  EXPECT_STREQ(YURLSOAPCLI_pega_resposta(cli), "um");
  ASSERT_EQ(YURLSOAPCLI_submete(cli, "#Dois", "ns1", raiz("/x").c_str(), nullptr, kCorpo.c_str()), 0);
  EXPECT_STREQ(YURLSOAPCLI_pega_resposta(cli), "dois");
  auto r = ultima();
  EXPECT_EQ(r.count("SOAPAction"), 1);
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:ns1#Dois\"");
  EXPECT_EQ(r.count("Content-Type"), 1);
  YURLSOAPCLI_destroi(cli);

  EXPECT_EQ(YURLSOAPCLI_submete(nullptr, "#Op", "ns1", "/x", nullptr, ""), YURL_ERRO_SOAP_RESPOSTA);
  EXPECT_STREQ(YURLSOAPCLI_pega_resposta(nullptr), "");
  YURLSOAPCLI_destroi(nullptr);
  EXPECT_EQ(YURLSOAPCLI_cria(nullptr, 5, 0, nullptr, nullptr, 0, 0, 0), YURL_ERRO_SOAP_CRIA);
}

// General flag 1 sends HTTP/1.0; debug bit 1 asks for XML and no encoding.
TEST_F(Soapcli, FlagsEDepuracao) {
  cfg("flags=1\ndepurando=1\n");
  ASSERT_EQ(acessa("#Op", raiz("/x").c_str()), 0);
  auto r = ultima();
  EXPECT_EQ(r.version, "HTTP/1.0");
  EXPECT_EQ(r.header("Accept"), "text/xml");
  EXPECT_EQ(r.count("Accept-Encoding"), 0);
}

// Bodies reach the log under bit 4, except through the entry for calls that
// carry passwords, whatever the files say.
TEST_F(Soapcli, ChamadaSigilosaSemDumps) {
  cfg("opcoes=68\n");
  ASSERT_EQ(acessa("#Op", raiz("/x").c_str(), nullptr, nullptr, "<a>MARCA-ABERTA</a>"), 0);
  char* r = nullptr;
  long op = 0;
  ASSERT_EQ(YURLSOAPCLI_C_SaaS_acessa_sigilo(&r, &op, 5, 0, "WS", ".CFG", 1, 2, 99, nullptr, 0, "#Login", "ns1",
                                             raiz("/x").c_str(), nullptr, "<senha>MARCA-SIGILO</senha>", nullptr),
            0);
  EXPECT_STREQ(r, "ok");
  EXPECT_EQ(op, 68);
  YURLSOAPCLI_libera_memoria(r);
  EXPECT_NE(ultima().body.find("MARCA-SIGILO"), std::string::npos);
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("MARCA-ABERTA"), std::string::npos) << log;
  EXPECT_EQ(log.find("MARCA-SIGILO"), std::string::npos) << log;
}

// The SaaS session is a credential: at every log option it reaches the
// server (envelope header, or the caller's body) but never the log, raw or
// escaped, also when general flag 4 drops it from the envelope.
TEST_F(Soapcli, SessaoMascaradaEmTodoLog) {
  const std::string sessao = "Sess&ao<7>QZ";
  const std::string corpo = "<ns:Grava><sessao>Sess&amp;ao&lt;7&gt;QZ</sessao></ns:Grava>";
  const char* formas[] = {"Sess&ao<7>QZ", "Sess&amp;ao&lt;7&gt;QZ", "Sess%26ao%3C7%3EQZ"};
  for (const char* flags : {"", "flags=4\n"}) {
    cfg(std::string(flags) + "saas_endereco=" + peer.endereco() + "\nsaas_path=" + peer.tag() + "/r.php5\n");
    for (int opcoes_log = 0; opcoes_log < 128; ++opcoes_log) {
      SCOPED_TRACE(std::string(flags) + std::to_string(opcoes_log));
      ASSERT_EQ(acessa("#Op", raiz("/s.php5").c_str(), sessao.c_str(), nullptr, corpo, opcoes_log), 0);
      EXPECT_NE(ultima().body.find(formas[1]), std::string::npos);
    }
  }
  const std::string log = httpcli_teste::log_yurl();
  EXPECT_NE(log.find("<sessao>"), std::string::npos) << log;  // the bodies were dumped
  for (const char* f : formas) EXPECT_EQ(log.find(f), std::string::npos) << f;
  // Nor a piece of one, as a cut between two pieces of a transfer would
  // leave it. Not "QZ" alone: each line's clock prefix reads "?QZ" at
  // hh:26:35.
  for (const char* pedaco : {"Sess&", "Sess%", ">QZ", "gt;QZ", "3EQZ"}) {
    const size_t p = log.find(pedaco);
    EXPECT_EQ(p, std::string::npos) << pedaco << ": " << log.substr(p < 300 ? 0 : p - 300, 600);
  }
}

}  // namespace
