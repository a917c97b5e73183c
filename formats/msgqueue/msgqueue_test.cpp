// Message-queue facade over the stand-in wrapper: forwarding, parameters, file, XML, descriptions.
#include "msgqueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "yvtest.hpp"

namespace {

// Scripted wrapper failures, cleared again when the test ends.
struct Roteiro {
  explicit Roteiro(const char* falhas) { setenv("YRABBIT_FAKE_FALHAS", falhas, 1); }
  ~Roteiro() { unsetenv("YRABBIT_FAKE_FALHAS"); }
};

struct Parametros {
  YFILAP* p = nullptr;
  Parametros() { EXPECT_EQ(YFILAP_cria(&p), 0); }
  ~Parametros() { YFILAP_destroi(&p); }
};

}  // namespace

TEST(Msgqueue, PublishAndConsumeThroughTheWrapper) {
  ASSERT_EQ(YFILAMSG_inicializa(), 0);
  void* pub = nullptr;
  void* sub = nullptr;
  int st = -1;
  ASSERT_EQ(YFILAMSG_cria(&st, &pub), 0);
  EXPECT_EQ(st, 0);
  ASSERT_NE(pub, nullptr);
  ASSERT_EQ(YFILAMSG_cria(nullptr, &sub), 0);
  EXPECT_EQ(YFILAMSG_conecta(&st, pub, 5, "broker", 5672, "u", "p"), 0);
  EXPECT_EQ(YFILAMSG_conecta(&st, sub, 5, "broker", 5672, "u", "p"), 0);
  EXPECT_EQ(YFILAMSG_cria_fila_msg(&st, sub, "amq.direct", "caixa01"), 0);
  EXPECT_EQ(YFILAMSG_envia_msg(&st, pub, "amq.direct", "caixa01", "venda 123"), 0);
  EXPECT_EQ(YFILAMSG_envia_msg(&st, pub, "amq.direct", "outra", "perdida"), 0);
  char* texto = nullptr;
  int tam = -1;
  EXPECT_EQ(YFILAMSG_recebe_msg(&st, sub, 1, &texto, &tam), 0);
  EXPECT_EQ(st, 0);
  ASSERT_NE(texto, nullptr);
  EXPECT_STREQ(texto, "venda 123");
  EXPECT_EQ(tam, 9);
  EXPECT_EQ(YFILAMSG_libera(&texto), 0);
  EXPECT_EQ(texto, nullptr);
  EXPECT_EQ(YFILAMSG_desvincula_fila(&st, sub, "amq.direct", "caixa01"), 0);
  EXPECT_EQ(YFILAMSG_envia_msg(&st, pub, "amq.direct", "caixa01", "depois"), 0);
  EXPECT_EQ(YFILAMSG_recebe_msg(&st, sub, 1, &texto, &tam), 0);
  EXPECT_EQ(st, 29101);
  EXPECT_EQ(YFILAMSG_desconecta(&st, pub), 0);
  EXPECT_EQ(YFILAMSG_desconecta(&st, sub), 0);
  EXPECT_EQ(YFILAMSG_destroi(&pub), 0);
  EXPECT_EQ(YFILAMSG_destroi(&sub), 0);
  EXPECT_EQ(pub, nullptr);
  YFILAMSG_termina();
}

// A time limit that passes without a message is success with length 0.
TEST(Msgqueue, TimeOutIsAnEmptySuccess) {
  void* h = nullptr;
  int st = 0;
  ASSERT_EQ(YFILAMSG_cria(&st, &h), 0);
  ASSERT_EQ(YFILAMSG_conecta(&st, h, 5, "broker", 5672, nullptr, nullptr), 0);
  ASSERT_EQ(YFILAMSG_cria_fila_msg(&st, h, "amq.direct", "k"), 0);
  char* texto = nullptr;
  int tam = 77;
  EXPECT_EQ(YFILAMSG_recebe_msg(&st, h, 1, &texto, &tam), 0);
  EXPECT_EQ(st, 29101);
  EXPECT_EQ(tam, 0);
  EXPECT_EQ(texto, nullptr);
  {
    Roteiro r("recebe_msg=29102");
    EXPECT_EQ(YFILAMSG_recebe_msg(&st, h, 1, &texto, &tam), YFILAMSG_ERR_RECEBE);
    EXPECT_EQ(st, 29102);
  }
  YFILAMSG_destroi(&h);
}

// The wrapper's code reaches the caller through the status; the facade
// answers the function's own code.
TEST(Msgqueue, WrapperFailuresTable) {
  void* h = nullptr;
  int st = 0;
  ASSERT_EQ(YFILAMSG_cria(&st, &h), 0);
  struct Case {
    const char* roteiro;
    int esperado;
    int wrapper;
  };
  const Case cases[] = {{"conecta=29108", YFILAMSG_ERR_CONECTA, 29108},
                        {"desconecta=29113", YFILAMSG_ERR_DESCONECTA, 29113},
                        {"envia_msg=29115", YFILAMSG_ERR_ENVIA, 29115},
                        {"cria_fila_msg=29121", YFILAMSG_ERR_CRIA_FILA, 29121},
                        {"desvincula_fila=29118", YFILAMSG_ERR_DESVINCULA, 29118},
                        {"cria=29105", YFILAMSG_ERR_CRIA, 29105}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roteiro);
    Roteiro r(c.roteiro);
    st = 0;
    int got = -1;
    void* outro = nullptr;
    if (c.esperado == YFILAMSG_ERR_CONECTA) got = YFILAMSG_conecta(&st, h, 1, "b", 1, "", "");
    if (c.esperado == YFILAMSG_ERR_DESCONECTA) got = YFILAMSG_desconecta(&st, h);
    if (c.esperado == YFILAMSG_ERR_ENVIA) got = YFILAMSG_envia_msg(&st, h, "x", "k", "m");
    if (c.esperado == YFILAMSG_ERR_CRIA_FILA) got = YFILAMSG_cria_fila_msg(&st, h, "x", "k");
    if (c.esperado == YFILAMSG_ERR_DESVINCULA) got = YFILAMSG_desvincula_fila(&st, h, "x", "k");
    if (c.esperado == YFILAMSG_ERR_CRIA) got = YFILAMSG_cria(&st, &outro);
    EXPECT_EQ(got, c.esperado);
    EXPECT_EQ(st, c.wrapper);
  }
  YFILAMSG_destroi(&h);
}

TEST(Msgqueue, CredentialsReachTheWrapper) {
  setenv("YRABBIT_FAKE_USUARIO", "caixa", 1);
  setenv("YRABBIT_FAKE_SENHA", "s3gr3d0", 1);
  void* h = nullptr;
  int st = 0;
  ASSERT_EQ(YFILAMSG_cria(&st, &h), 0);
  EXPECT_EQ(YFILAMSG_conecta(&st, h, 5, "b", 5672, "caixa", "errada"), YFILAMSG_ERR_CONECTA);
  EXPECT_EQ(st, 29109);
  EXPECT_EQ(YFILAMSG_conecta(&st, h, 5, "b", 5672, "caixa", "s3gr3d0"), 0);
  YFILAMSG_destroi(&h);
  unsetenv("YRABBIT_FAKE_USUARIO");
  unsetenv("YRABBIT_FAKE_SENHA");
}

// The wrapper has no YRABBIT_ultimo_status: its slot never binds.
TEST(Msgqueue, LastStatusNeverBinds) {
  void* h = nullptr;
  int st = 0;
  ASSERT_EQ(YFILAMSG_cria(&st, &h), 0);
  int ultimo = 4242;
  EXPECT_EQ(YFILAMSG_ultimo_status(&ultimo, h), YFILAMSG_ERR_STATUS_FUNC);
  EXPECT_EQ(YFILAMSG_x_conecta(&st, &ultimo, h, 5, "b", 5672, "", ""), 0);
  EXPECT_EQ(ultimo, 4242);
  EXPECT_EQ(YFILAMSG_ultimo_status(&ultimo, h), YFILAMSG_ERR_STATUS_FUNC);
  YFILAMSG_destroi(&h);
  YFILAMSG_termina();
  EXPECT_EQ(YFILAMSG_inicializa(), 0);
  EXPECT_EQ(YFILAMSG_inicializa(), 0);
}

TEST(Yfilap, RecordFieldsCopyAndEquality) {
  Parametros a, b;
  EXPECT_EQ(YFILAP_pega_hostname(a.p), nullptr);
  EXPECT_EQ(YFILAP_pega_port(a.p), 0);
  EXPECT_EQ(YFILAP_guarda_parametros(a.p, "h", 10, "ex", "rk", "us", "pw"), 0);
  EXPECT_STREQ(YFILAP_pega_senha(a.p), "pw");
  EXPECT_EQ(YFILAP_iguais(a.p, b.p), 0);
  EXPECT_EQ(YFILAP_copia(b.p, a.p), 0);
  EXPECT_EQ(YFILAP_iguais(a.p, b.p), 1);
  EXPECT_NE(YFILAP_pega_exchange(a.p), YFILAP_pega_exchange(b.p));  // owned copies
  EXPECT_EQ(YFILAP_guarda_exchange(b.p, ""), 0);
  EXPECT_EQ(YFILAP_guarda_exchange(a.p, nullptr), 0);
  EXPECT_EQ(YFILAP_iguais(a.p, b.p), 1);  // unset counts as empty
  EXPECT_EQ(YFILAP_guarda_hostname(nullptr, "x"), YFILAP_ERR_NULO);
  EXPECT_EQ(YFILAP_guarda_port(nullptr, 1), YFILAP_ERR_NULO);
  EXPECT_EQ(YFILAP_copia(nullptr, a.p), YFILAP_ERR_NULO);
  EXPECT_EQ(YFILAP_cria(nullptr), YFILAP_ERR_NULO);
  EXPECT_STREQ(YFILAP_nome_cfg_default(), "YFILAMSG.CFG");
}

// A file holding only the host: without defaults the reading stops at the
// port, with them the rest is filled in.
TEST(Yfilap, ConfigurationWithOnlyTheHost) {
  yvtest::write_file("YFILAMSG.CFG", "HostName=broker.loja\n");
  {
    Parametros a;
    EXPECT_EQ(YFILAP_pega_de_cfg(a.p, nullptr, 0), YFILAP_ERR_CFG_PORT);
    EXPECT_STREQ(YFILAP_pega_hostname(a.p), "broker.loja");
    EXPECT_EQ(YFILAP_pega_exchange(a.p), nullptr);
  }
  Parametros b;
  EXPECT_EQ(YFILAP_pega_descritor_de_cfg(b.p, nullptr), 0);
  EXPECT_STREQ(YFILAP_pega_hostname(b.p), "broker.loja");
  EXPECT_EQ(YFILAP_pega_port(b.p), 5672);
  EXPECT_STREQ(YFILAP_pega_exchange(b.p), "amq.direct");
  EXPECT_TRUE(std::regex_match(YFILAP_pega_routingkey(b.p), std::regex("yfilap_[0-9A-F]{8}")));
  EXPECT_EQ(YFILAP_pega_usuario(b.p), nullptr);  // no built-in credentials
  EXPECT_EQ(YFILAP_pega_senha(b.p), nullptr);
}

TEST(Yfilap, MissingOrEmptyConfiguration) {
  Parametros a;
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, "NAOHA.CFG", 0), YFILAP_ERR_CFG_VAZIO);
  yvtest::write_file("VAZIO.CFG", "# nada\n");
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, "VAZIO.CFG", 0), YFILAP_ERR_CFG_VAZIO);
  EXPECT_EQ(YFILAP_pega_de_cfg(nullptr, "VAZIO.CFG", 0), YFILAP_ERR_NULO);
  // Each missing key has its own code, in key order.
  const char* linhas[] = {"", "hostname=h\n", "port=1\n", "exchange=e\n"};
  std::string cfg;
  for (int i = 0; i < 3; ++i) {
    cfg += linhas[i + 1];
    yvtest::write_file("P.CFG", cfg);
    EXPECT_EQ(YFILAP_pega_de_cfg(a.p, "P.CFG", 0), YFILAP_ERR_CFG_PORT + i);
  }
}

TEST(Yfilap, CredentialDefaultsComeFromSettings) {
  setenv(YFILAP_VAR_USUARIO, "padrao", 1);
  setenv(YFILAP_VAR_SENHA, "segredo", 1);
  Parametros a;
  YFILAP_guarda_hostname(a.p, "h");
  YFILAP_guarda_usuario(a.p, "proprio");
  EXPECT_EQ(YFILAP_carrega_defaults(a.p), 0);
  EXPECT_STREQ(YFILAP_pega_usuario(a.p), "proprio");  // only unset fields
  EXPECT_STREQ(YFILAP_pega_senha(a.p), "segredo");
  unsetenv(YFILAP_VAR_USUARIO);
  unsetenv(YFILAP_VAR_SENHA);
}

TEST(Yfilap, DefaultHostIsTheLocalAddress) {
  Parametros a;
  int r = YFILAP_carrega_defaults(a.p);
  if (YFILAP_ip_local()[0] == '\0') {
    EXPECT_EQ(r, YFILAP_ERR_SEM_IP_LOCAL);
    EXPECT_EQ(YFILAP_pega_hostname(a.p), nullptr);
  } else {
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(YFILAP_pega_hostname(a.p), YFILAP_ip_local());
  }
  EXPECT_EQ(YFILAP_pega_port(a.p), 5672);  // applied all the same
  EXPECT_STREQ(YFILAP_pega_exchange(a.p), "amq.direct");
}

TEST(Yfilap, WritingTheFileScramblesAndKeepsItPrivate) {
  yvtest::write_file("YFILAMSG.CFG", "hostname=h\nport=5673\nexchange=ex\n");
  ::chmod("YFILAMSG.CFG", 0644);
  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, nullptr, nullptr, nullptr), YFILAP_ERR_NADA_A_GRAVAR);
  EXPECT_EQ(yvtest::read_file("YFILAMSG.CFG"), "hostname=h\nport=5673\nexchange=ex\n");
  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, "rota", "caixa", "s3gr3d0"), 0);
  std::string txt = yvtest::read_file("YFILAMSG.CFG");
  EXPECT_EQ(txt.find("s3gr3d0"), std::string::npos);
  EXPECT_EQ(txt.find("caixa"), std::string::npos);
  EXPECT_NE(txt.find("hostname=h"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat("YFILAMSG.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Parametros a;
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, nullptr, 0), 0);
  EXPECT_EQ(YFILAP_pega_port(a.p), 5673);
  EXPECT_STREQ(YFILAP_pega_routingkey(a.p), "rota");
  EXPECT_STREQ(YFILAP_pega_usuario(a.p), "caixa");
  EXPECT_STREQ(YFILAP_pega_senha(a.p), "s3gr3d0");
  // A new file is private from the start; a folder that is not there fails.
  EXPECT_EQ(YFILAP_altera_def_em_cfg("NOVO.CFG", nullptr, nullptr, "x"), 0);
  ASSERT_EQ(::stat("NOVO.CFG", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(YFILAP_altera_def_em_cfg("naoha/X.CFG", "r", nullptr, nullptr), YFILAP_ERR_CFG_VAZIO);
}

TEST(Yfilap, DescriptionsMaskThePassword) {
  Parametros a;
  char buf[128];
  YFILAP_guarda_parametros(a.p, "10.0.0.1", 5672, "amq.direct", "rk", "caixa", "s3gr3d0");
  EXPECT_STREQ(YFILAP_descreve(a.p, buf, sizeof buf), "10.0.0.1:5672[amq.direct][rk][caixa][***]");
  YFILAP_guarda_senha(a.p, nullptr);
  EXPECT_STREQ(YFILAP_descreve(a.p, buf, sizeof buf), "10.0.0.1:5672[amq.direct][rk][caixa][]");
  EXPECT_STREQ(YFILAP_descr_resumido(a.p, buf, sizeof buf), "10.0.0.1:5672[rk]");
  char pequeno[10];
  EXPECT_EQ(YFILAP_descr_resumido(a.p, pequeno, sizeof pequeno), pequeno);
  EXPECT_STREQ(pequeno, "10.0.0.1:");
  Parametros vazio;
  EXPECT_STREQ(YFILAP_descreve(vazio.p, buf, sizeof buf), ":0[][][][]");
  buf[0] = 'x';
  YFILAP_descreve(a.p, buf, 0);
  EXPECT_EQ(buf[0], 'x');
}

TEST(Yfilap, XmlFormRoundTrip) {
  Parametros a, b;
  YFILAP_guarda_parametros(a.p, "broker", 5673, "ex", "rota", "caixa", "pw");
  YXML* x = nullptr;
  YXML_inicializa(&x);
  ASSERT_EQ(YXML_cria_escritor(&x, "config"), 0);
  EXPECT_EQ(YFILAP_gera_xml(&x, a.p, "fila"), 0);
  ASSERT_EQ(YXML_fecha_escritor(&x), 0);
  char* texto = nullptr;
  ASSERT_EQ(YXML_grava_xml_em_string(&x, &texto), 0);
  std::string xml = texto;
  YXML_descarta(&x);
  EXPECT_NE(xml.find("<fila><hostname>broker</hostname><port>5673</port><exchange>ex</exchange>"
                     "<routingkey>rota</routingkey><usuario>caixa</usuario><senha>pw</senha></fila>"),
            std::string::npos)
      << xml;

  YXML* y = nullptr;
  YXML_inicializa(&y);
  ASSERT_EQ(YXML_carrega_string(&y, xml.c_str()), 0);
  ASSERT_EQ(YXML_posiciona_em_tag(&y, 0, -1, "fila"), 0);
  EXPECT_EQ(YFILAP_extrai_de_xml(&y, 0, b.p), 0);
  EXPECT_EQ(YFILAP_iguais(a.p, b.p), 1);
  YXML_descarta(&y);
}

TEST(Yfilap, XmlMissingChildren) {
  YXML* y = nullptr;
  YXML_inicializa(&y);
  ASSERT_EQ(YXML_carrega_string(&y, "<fila><hostname>h</hostname><exchange>e</exchange></fila>"), 0);
  Parametros a, b;
  EXPECT_EQ(YFILAP_extrai_de_xml(&y, -1, a.p), YFILAP_ERR_XML_PORT);
  EXPECT_STREQ(YFILAP_pega_hostname(a.p), "h");
  EXPECT_EQ(YFILAP_extrai_def_de_xml(&y, -1, b.p, 1), 0);
  EXPECT_EQ(YFILAP_pega_port(b.p), 5672);
  EXPECT_STREQ(YFILAP_pega_exchange(b.p), "e");
  EXPECT_EQ(YFILAP_extrai_de_xml(&y, -1, nullptr), YFILAP_ERR_NULO);
  YXML_descarta(&y);
}
