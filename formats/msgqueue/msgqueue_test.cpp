// Message-queue facade: connection parameters, their file, XML form and descriptions.
#include "msgqueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "yvtest.hpp"

namespace {

// Exercises the C interface of the YFILAP record end to end: storing, copying and comparing
// fields, reading them from a key file or from XML, filling defaults, saving scrambled entries and
// printing descriptions. Records live in a guard that creates one on construction and destroys it
// on scope exit, so a fatal assertion that leaves a test early still frees them. File tests write
// their input under a relative name before the call under test, and a null file name stands for
// YFILAMSG.CFG. Environment variables and YXML handles have no such guard: the tests that use them
// release them by hand.
struct Parametros {
  YFILAP* p = nullptr;
  // A fatal assertion needs a function returning void, so a constructor can only use EXPECT. If
  // creation fails, p is null and the destructor's call does nothing.
  Parametros() { EXPECT_EQ(YFILAP_cria(&p), 0); }
  ~Parametros() { YFILAP_destroi(&p); }
};

}  // namespace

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
  // Here a holds a null pointer and b an allocated empty string: two different stored states that
  // the comparison treats alike.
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
  // The mixed-case key is deliberate: the reader asks for "hostname" and finds it because its
  // dictionary ignores case.
  yvtest::write_file("YFILAMSG.CFG", "HostName=broker.loja\n");
  {
    Parametros a;
    // The reading is not rolled back on failure: the hostname was stored before the missing port
    // ended it, and the exchange was never reached.
    EXPECT_EQ(YFILAP_pega_de_cfg(a.p, nullptr, 0), YFILAP_ERR_CFG_PORT);
    EXPECT_STREQ(YFILAP_pega_hostname(a.p), "broker.loja");
    EXPECT_EQ(YFILAP_pega_exchange(a.p), nullptr);
  }
  Parametros b;
  EXPECT_EQ(YFILAP_pega_descritor_de_cfg(b.p, nullptr), 0);
  EXPECT_STREQ(YFILAP_pega_hostname(b.p), "broker.loja");
  EXPECT_EQ(YFILAP_pega_port(b.p), 5672);
  EXPECT_STREQ(YFILAP_pega_exchange(b.p), "amq.direct");
  // The generated key ends in the current time in seconds as eight upper-case hex digits, so only
  // its shape can be checked.
  EXPECT_TRUE(std::regex_match(YFILAP_pega_routingkey(b.p), std::regex("yfilap_[0-9A-F]{8}")));
  // This holds only while the two credential variables are unset, which is why the test that sets
  // them removes them again.
  EXPECT_EQ(YFILAP_pega_usuario(b.p), nullptr);  // no built-in credentials
  EXPECT_EQ(YFILAP_pega_senha(b.p), nullptr);
}

TEST(Yfilap, MissingOrEmptyConfiguration) {
  Parametros a;
  // A file that is absent and one holding only a comment both yield no entries, so they share one
  // code.
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, "NAOHA.CFG", 0), YFILAP_ERR_CFG_VAZIO);
  yvtest::write_file("VAZIO.CFG", "# nada\n");
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, "VAZIO.CFG", 0), YFILAP_ERR_CFG_VAZIO);
  EXPECT_EQ(YFILAP_pega_de_cfg(nullptr, "VAZIO.CFG", 0), YFILAP_ERR_NULO);
  // Each missing key has its own code, in key order.
  const char* linhas[] = {"", "hostname=h\n", "port=1\n", "exchange=e\n"};
  std::string cfg;
  // The file grows by one key per round: hostname alone gives the port's code, adding port gives
  // the code after it, adding exchange the next. The sum with i works only while the error codes
  // stay consecutive in key order.
  for (int i = 0; i < 3; ++i) {
    cfg += linhas[i + 1];
    yvtest::write_file("P.CFG", cfg);
    EXPECT_EQ(YFILAP_pega_de_cfg(a.p, "P.CFG", 0), YFILAP_ERR_CFG_PORT + i);
  }
}

// The port key takes 0 to 65535 and nothing else: a value past it, however
// it would wrap, or a text that is no number ends the reading with the
// port's code, with defaults too, and the port stays as it was.
TEST(Yfilap, ConfigurationPortPastItsRangeOrNoNumberIsRefused) {
  struct Case {
    const char* port;
    int stored;  // -1 when refused
  };
  // The large values would look valid if cut down: 65536 leaves 0 in 16 bits, and 4294967297
  // leaves 1 in 32 bits. Blanks around the digits are accepted, but a sign, a fraction or trailing
  // letters are not.
  const Case cases[] = {
      {"0", 0},           {"65535", 65535},   {" 5673 ", 5673},  {"65536", -1}, {"99999999999", -1},
      {"4294967297", -1}, {"-1", -1},          {"", -1},          {"abc", -1},  {"56x", -1},
      {"5672.0", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    yvtest::write_file("YFILAMSG.CFG", std::string("hostname=h\nport=") + c.port + "\nexchange=e\n");
    for (int com_defaults : {0, 1}) {
      Parametros a;
      // Seven is neither the unset value 0 nor the default 5672, so a port overwritten by a
      // refused text or by the defaults would show.
      YFILAP_guarda_port(a.p, 7);
      const int r = YFILAP_pega_de_cfg(a.p, nullptr, com_defaults);
      if (c.stored < 0) {
        EXPECT_EQ(r, YFILAP_ERR_CFG_PORT);
        EXPECT_EQ(YFILAP_pega_port(a.p), 7);
        EXPECT_STREQ(YFILAP_pega_hostname(a.p), "h");  // the keys before it stay
        EXPECT_EQ(YFILAP_pega_exchange(a.p), nullptr);
      } else {
        // Success cannot be asked for here: without defaults an accepted port lets the reading go
        // on until it fails at the missing routing key.
        EXPECT_NE(r, YFILAP_ERR_CFG_PORT);
        // Zero is a legal text but also the record's mark for an unset port, so loading defaults
        // afterwards turns it into 5672.
        EXPECT_EQ(YFILAP_pega_port(a.p), c.stored == 0 && com_defaults != 0 ? 5672 : c.stored);
      }
    }
  }
}

TEST(Yfilap, CredentialDefaultsComeFromSettings) {
  setenv(YFILAP_VAR_USUARIO, "padrao", 1);
  setenv(YFILAP_VAR_SENHA, "segredo", 1);
  Parametros a;
  // With a hostname given, the defaults need no local address and the call returns 0 even on a
  // machine without a network.
  YFILAP_guarda_hostname(a.p, "h");
  YFILAP_guarda_usuario(a.p, "proprio");
  EXPECT_EQ(YFILAP_carrega_defaults(a.p), 0);
  EXPECT_STREQ(YFILAP_pega_usuario(a.p), "proprio");  // only unset fields
  EXPECT_STREQ(YFILAP_pega_senha(a.p), "segredo");
  // The environment belongs to the whole process, so values left here would fill the credentials
  // other tests expect to be null.
  unsetenv(YFILAP_VAR_USUARIO);
  unsetenv(YFILAP_VAR_SENHA);
}

TEST(Yfilap, DefaultHostIsTheLocalAddress) {
  Parametros a;
  int r = YFILAP_carrega_defaults(a.p);
  // Both outcomes are legitimate, since a machine may have no interface besides loopback. The
  // address is looked up once and kept, so this check and the call above see the same result.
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
  // With no value to write the call returns before touching the file, which the next line confirms
  // byte for byte.
  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, nullptr, nullptr, nullptr), YFILAP_ERR_NADA_A_GRAVAR);
  EXPECT_EQ(yvtest::read_file("YFILAMSG.CFG"), "hostname=h\nport=5673\nexchange=ex\n");
  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, "rota", "caixa", "s3gr3d0"), 0);
  std::string txt = yvtest::read_file("YFILAMSG.CFG");
  EXPECT_EQ(txt.find("s3gr3d0"), std::string::npos);
  EXPECT_EQ(txt.find("caixa"), std::string::npos);
  // Saving starts from the entries already in the file, so keys that were not passed survive, and
  // unscrambled ones stay readable.
  EXPECT_NE(txt.find("hostname=h"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat("YFILAMSG.CFG", &st), 0);
  // The file was made 0644 above, so this proves that saving tightens an existing file too.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Parametros a;
  // Without defaults, 0 means all six keys were found: three from the original text and three from
  // the save.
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

// A value too long for its scrambled form cannot be saved: the call fails
// and the file stays as it was (no file when there was none), the values
// given with it not saved either; one that fits is saved whole.
TEST(Yfilap, WritingAValueTooLongForTheFileWritesNothing) {
  // The limit lies somewhere between these two lengths, and the test does not pin it down.
  const std::string longo(200, 'k'), cabe(100, 'c');
  yvtest::write_file("YFILAMSG.CFG", "hostname=h\nport=5673\nexchange=ex\n");
  ASSERT_EQ(YFILAP_altera_def_em_cfg(nullptr, "rota", "caixa", "s3gr3d0"), 0);
  const std::string antes = yvtest::read_file("YFILAMSG.CFG");
  // The routing key "outra" would fit by itself, but one value that does not fit stops the whole
  // save, so "rota" must still be there below.
  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, "outra", longo.c_str(), nullptr), YFILAP_ERR_CFG_VAZIO);
  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, nullptr, nullptr, longo.c_str()), YFILAP_ERR_CFG_VAZIO);
  EXPECT_EQ(yvtest::read_file("YFILAMSG.CFG"), antes);
  Parametros a;
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, nullptr, 0), 0);
  EXPECT_STREQ(YFILAP_pega_routingkey(a.p), "rota");
  EXPECT_STREQ(YFILAP_pega_senha(a.p), "s3gr3d0");

  EXPECT_EQ(YFILAP_altera_def_em_cfg("NOVO.CFG", longo.c_str(), longo.c_str(), longo.c_str()), YFILAP_ERR_CFG_VAZIO);
  struct stat st {};
  EXPECT_NE(::stat("NOVO.CFG", &st), 0);

  EXPECT_EQ(YFILAP_altera_def_em_cfg(nullptr, nullptr, cabe.c_str(), nullptr), 0);
  EXPECT_EQ(YFILAP_pega_de_cfg(a.p, nullptr, 0), 0);
  // With a std::string on one side EXPECT_EQ compares the text; two char pointers would be
  // compared by address.
  EXPECT_EQ(YFILAP_pega_usuario(a.p), cabe);
}

TEST(Yfilap, DescriptionsMaskThePassword) {
  Parametros a;
  char buf[128];
  YFILAP_guarda_parametros(a.p, "10.0.0.1", 5672, "amq.direct", "rk", "caixa", "s3gr3d0");
  // The mask is three asterisks whatever the password's length, so the length does not show
  // either.
  EXPECT_STREQ(YFILAP_descreve(a.p, buf, sizeof buf), "10.0.0.1:5672[amq.direct][rk][caixa][***]");
  YFILAP_guarda_senha(a.p, nullptr);
  EXPECT_STREQ(YFILAP_descreve(a.p, buf, sizeof buf), "10.0.0.1:5672[amq.direct][rk][caixa][]");
  EXPECT_STREQ(YFILAP_descr_resumido(a.p, buf, sizeof buf), "10.0.0.1:5672[rk]");
  // Ten bytes hold nine characters and the terminator, so the description is cut just after the
  // colon.
  char pequeno[10];
  EXPECT_EQ(YFILAP_descr_resumido(a.p, pequeno, sizeof pequeno), pequeno);
  EXPECT_STREQ(pequeno, "10.0.0.1:");
  Parametros vazio;
  EXPECT_STREQ(YFILAP_descreve(vazio.p, buf, sizeof buf), ":0[][][][]");
  // A size of zero leaves no room even for a terminator, so the buffer must stay untouched.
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
  // The writer has to be closed before the document is turned into text.
  ASSERT_EQ(YXML_fecha_escritor(&x), 0);
  char* texto = nullptr;
  ASSERT_EQ(YXML_grava_xml_em_string(&x, &texto), 0);
  std::string xml = texto;
  YXML_descarta(&x);
  // The record is one element inside the config document, so the text is searched rather than
  // compared whole. The match also fixes the order of the children.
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
  // The children are read in a fixed order, so the missing port ends the reading although an
  // exchange follows it in the document.
  EXPECT_EQ(YFILAP_extrai_de_xml(&y, -1, a.p), YFILAP_ERR_XML_PORT);
  EXPECT_STREQ(YFILAP_pega_hostname(a.p), "h");
  // With defaults the missing port and routing key are filled in, and the hostname present in the
  // document spares the local address lookup.
  EXPECT_EQ(YFILAP_extrai_def_de_xml(&y, -1, b.p, 1), 0);
  EXPECT_EQ(YFILAP_pega_port(b.p), 5672);
  EXPECT_STREQ(YFILAP_pega_exchange(b.p), "e");
  EXPECT_EQ(YFILAP_extrai_de_xml(&y, -1, nullptr), YFILAP_ERR_NULO);
  YXML_descarta(&y);
}

// The port child is read as the file's key is; a port outside 0 to 65535 is
// not written either, so every form written reads back.
TEST(Yfilap, XmlPortPastItsRangeOrNoNumberIsRefused) {
  struct Case {
    const char* port;
    int stored;  // -1 when refused
  };
  // Read as 32 bits, 4294967295 would become -1 and 4294967297 would become 1.
  const Case cases[] = {{"65535", 65535}, {"0", 0},   {"65536", -1}, {"4294967295", -1},
                        {"4294967297", -1}, {"", -1}, {"x1", -1},    {"1x", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const std::string doc = std::string("<fila><hostname>h</hostname><port>") + c.port +
                            "</port><exchange>e</exchange><routingkey>r</routingkey><usuario>u</usuario>"
                            "<senha>s</senha></fila>";
    YXML* y = nullptr;
    YXML_inicializa(&y);
    ASSERT_EQ(YXML_carrega_string(&y, doc.c_str()), 0);
    for (int com_defaults : {0, 1}) {
      Parametros a;
      YFILAP_guarda_port(a.p, 7);
      const int r = YFILAP_extrai_def_de_xml(&y, -1, a.p, com_defaults);
      // The document has all six children, so unlike in the file test an accepted port gives 0
      // with and without defaults.
      EXPECT_EQ(r, c.stored < 0 ? YFILAP_ERR_XML_PORT : 0);
      EXPECT_EQ(YFILAP_pega_port(a.p), c.stored < 0 ? 7 : c.stored == 0 && com_defaults ? 5672 : c.stored);
    }
    YXML_descarta(&y);
  }
  // These are the nearest values outside the range on each side. The record stores any int, so the
  // refusal comes from the writer.
  for (int porta : {-1, 65536}) {
    SCOPED_TRACE(porta);
    Parametros a;
    YFILAP_guarda_parametros(a.p, "broker", porta, "ex", "rota", "caixa", "pw");
    YXML* x = nullptr;
    YXML_inicializa(&x);
    ASSERT_EQ(YXML_cria_escritor(&x, "config"), 0);
    EXPECT_EQ(YFILAP_gera_xml(&x, a.p, "fila"), YFILAP_ERR_XML_CAMPO);
    // Closing still succeeds because the port is checked before the element is opened, leaving no
    // half-written element behind.
    ASSERT_EQ(YXML_fecha_escritor(&x), 0);
    char* texto = nullptr;
    ASSERT_EQ(YXML_grava_xml_em_string(&x, &texto), 0);
    EXPECT_EQ(std::string(texto).find("fila"), std::string::npos) << texto;  // nothing written
    YXML_descarta(&x);
  }
}
