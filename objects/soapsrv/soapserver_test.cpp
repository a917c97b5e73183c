// The SOAP server against python's http.client with hand-made envelopes: service objects, built-in methods, Faults, WSDL macros, nested calls, Maps, limits and concurrency.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "soapsrv.h"
#include "soapsrv_orba.h"
#include "soapsrv_teste.hpp"

using namespace soapteste;
using objteste::captura;

namespace {

// The service class of the tests, as a POS derives one.
struct Calculadora {
  // The base stays the first field, so one address serves as the void pointer a handler receives,
  // as a YWebService and as a Calculadora.
  YWebService base;
  int total;
};
// The size covers total as well as the base. Nothing in this file sets total to 0, yet the tests
// count on it: soma with 4 on a fresh object must answer 4.
definicaoRtti g_Calculadora = {YWebService_rtti, "Calculadora", sizeof(Calculadora), nullptr, nullptr};
const definicaoRtti* Calculadora_rtti() { return &g_Calculadora; }

// Set by SetUp and cleared by TearDown. Handlers receive only the service object, so quem reaches
// the server's mutex and active set through this.
YSoapServer* g_servidor = nullptr;
std::atomic<void*> g_visto{nullptr};
// Stays -1 until quem has run, then holds 1 or 0. It is atomic, as g_visto is, because a
// connection thread writes it and the test thread reads it.
std::atomic<int> g_ativo_no_tratador{-1};
std::atomic<Yorba_Operacao*> g_operacao{nullptr};

// Adds to the object's running total and answers the new sum. It takes no resource, so calls on
// one object must come one after another, as they do in these tests; lento shows the guarded form.
int soma(void* eu, YNo* req, YNo* resp) {
  auto* c = static_cast<Calculadora*>(eu);
  c->total += YNo_getInt(req, "a");
  YNo_setInt(resp, "return", c->total);
  return 0;
}

// The tests also pass the address of an object already released, so the pointer must stay a mere
// key for the lookup and not be dereferenced here.
bool ativo(void* objeto) {
  YObMutex_requisita0(g_servidor->mutex, __FILE__, __LINE__);
  bool r = YSet_tem(&g_servidor->ativos->set, objeto) != 0;
  YObMutex_libera(g_servidor->mutex);
  return r;
}

// The test thread reaches service objects only under the server's mutex,
// as the server's threads do: what it learnt of them through a socket is no
// ordering a race detector sees.
time_t prazo_de(void* objeto) {
  // Unlike ativo, this reads a field of the object, so the caller must know that it is still
  // active.
  YObMutex_requisita0(g_servidor->mutex, __FILE__, __LINE__);
  time_t t = YWebService_getMomentoLimite(static_cast<YWebService*>(objeto));
  YObMutex_libera(g_servidor->mutex);
  return t;
}

void expira_ja(void* objeto) {
  YObMutex_requisita0(g_servidor->mutex, __FILE__, __LINE__);
  // One second in the past makes the object overdue at once. A deadline of 0 would not do, since
  // it means the object never expires.
  YWebService_setMomentoLimite(static_cast<YWebService*>(objeto), ::time(nullptr) - 1);
  YObMutex_libera(g_servidor->mutex);
}

// Stops the server and waits for its connections, so that its settings may
// change (they are set while it is stopped).
void para(YSoapServer* s) {
  // The stop ends the accept loop only; connections already open finish by themselves. The loop
  // below therefore waits until their count falls to 0, which can take about the 2 seconds a
  // connection waits for another request.
  YObThread_stop(&s->thread);
  while (__atomic_load_n(&s->web->conexoes, __ATOMIC_ACQUIRE) > 0) std::this_thread::yield();
}

int quem(void* eu, YNo*, YNo* resp) {
  // Only the address is kept. By the time the test reads it the object may be gone, which is just
  // what the test asks ativo about.
  g_visto = eu;
  g_ativo_no_tratador = ativo(eu) ? 1 : 0;
  YNo_setInt(resp, "return", static_cast<Calculadora*>(eu)->total);
  return 0;
}

int falha(void*, YNo*, YNo*) {
  // The text is prepared first and the throw then raises it, so no return is needed. Byte E1 is an
  // accented a in ISO-8859-1, while the test expects a plain a in the Fault; the angle brackets
  // and ampersand exercise the escaping.
  YContextoTry_printf("Valor inv\xE1lido <x> & y. ");
  YContextoTry_throw(YExcSoap_rtti, nullptr, __FILE__, __LINE__);
}

int mapa(void*, YNo* req, YNo* resp) {
  // Both values are looked up by path below the method's element, so they are found only if each
  // Map item has become a child named after its key.
  std::string r = std::string(YNo_getString(req, "p/nome")) + "," + YNo_getString(req, "p/endereco/rua");
  YNo_setString(resp, "return", r.c_str());
  return 0;
}

// Read, wait, write: without the object's resource two calls lose one.
int lento(void* eu, YNo*, YNo* resp) {
  YRetentor* r = nullptr;
  YalocaObjeto(&r, YRetentor_rtti);
  // Resource 1 must be held before total is read and kept until it is written. Otherwise two calls
  // could both read 0 during the 100 ms pause, and both would write and answer 1.
  YWebService_retemRecurso(static_cast<YWebService*>(eu), 1, r, __FILE__, __LINE__);
  auto* c = static_cast<Calculadora*>(eu);
  int antes = c->total;
  ::usleep(100000);
  c->total = antes + 1;
  // The other call can go on once the holder is released. The answer uses the local antes, so it
  // needs no protection.
  YliberaObjeto(r);
  YNo_setInt(resp, "return", antes + 1);
  return 0;
}

int sinaliza(void*, YNo*, YNo*) {
  Yorba_Operacao_sinalizaCondicao(g_operacao);
  return 0;
}

int meu_constroi(void*, YNo*, YNo* resp) {
  YNo_setString(resp, "return", "meu");
  return 0;
}

// The pair with a null name ends the table. Constroi, destroi and invoca are not listed because
// the server brings them itself.
const definicaoMetodoSoap k_metodos[] = {{"soma", soma},   {"quem", quem},   {"falha", falha},       {"mapa", mapa},
                                         {"lento", lento}, {"sinaliza", sinaliza}, {nullptr, nullptr}};
const definicaoMetodoSoap k_outros[] = {{"constroi", meu_constroi}, {nullptr, nullptr}};

// A packed WSDL: the 16-bit expanded length, then the compressed tokens.
struct Wsdl {
  // Owned and released once in the destructor, so a Wsdl must not be copied.
  YStream* s = nullptr;
  explicit Wsdl(const std::string& texto) {
    YalocaObjeto(&s, YStream_rtti);
    // The length goes low byte first: 300 characters give 44 and then 1, as 1 * 256 + 44 = 300.
    // Two bytes hold at most 65535.
    YStream_put(s, static_cast<int>(texto.size() & 0xFF));
    YStream_put(s, static_cast<int>(texto.size() >> 8));
    YStream_putComprimindo(s, texto.data(), texto.size());
  }
  ~Wsdl() { YliberaObjeto(s); }
  // The pointer leads into the stream's own bytes and the port type does not copy them, so the
  // Wsdl must outlive the server that uses it.
  const void* bloco() const { return YStream_strTam(s, nullptr); }
};

// Returns the text between the first de and the next ate after it: "<a>5</a>" with "<a>" and
// "</a>" gives "5". A missing mark gives "<ausente>", which keeps it apart from an empty element.
std::string entre(const std::string& texto, const std::string& de, const std::string& ate) {
  size_t a = texto.find(de);
  if (a == std::string::npos) return "<ausente>";
  a += de.size();
  size_t b = texto.find(ate, a);
  return b == std::string::npos ? "<ausente>" : texto.substr(a, b - a);
}

// The body is inserted as it is, so callers must escape any text in it that is not meant as
// markup.
std::string envelope(const std::string& metodo, const std::string& corpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:urn=\"urn:Calculadora\">"
         "<soapenv:Header/><soapenv:Body><urn:" + metodo + ">" + corpo + "</urn:" + metodo +
         "></soapenv:Body></soapenv:Envelope>";
}

std::string eu(const std::string& handle) { return "<eu>" + handle + "</eu>"; }

class Soap : public ::testing::Test {
 protected:
  void SetUp() override {
    YalocaObjeto(&servidor, YSoapServer_rtti);
    g_servidor = servidor;
    porta = yvtest::port();
    YSoapServer_setPorta(servidor, porta);
    // The definitions are locals of SetUp and end with it. What must last is what they point to:
    // the static method tables and the packed blocks held by the fixture's members.
    definicaoPortType calc = {"Calculadora", k_metodos, Calculadora_rtti, wsdl.bloco(), nullptr};
    definicaoPortType outro = {"Outro", k_outros, Calculadora_rtti, nullptr, nullptr};
    // Registering a WSDL with an unclosed macro is accepted; the error shows only when a client
    // asks for that WSDL.
    definicaoPortType quebrado = {"Quebrado", k_outros, Calculadora_rtti, wsdl_quebrado.bloco(), nullptr};
    ASSERT_NE(YSoapServer_registraPortType(servidor, &calc), nullptr);
    YSoapServer_registraPortType(servidor, &outro);
    YSoapServer_registraPortType(servidor, &quebrado);
    std::filesystem::create_directory("site");
    yvtest::write_file("site/a.html", "ola");
    YSoapServer_setDiretorioBase(servidor, "site");
    YObThread_start(&servidor->thread);
    // Starting the thread does not mean the port is open yet, so the tests wait until it accepts
    // connections.
    ASSERT_TRUE(espera_escuta(porta));
  }
  void TearDown() override {
    // The release waits for open connections, whose handlers may still use g_servidor, so the
    // global is cleared afterwards. The packed WSDLs are members and outlive this call.
    YliberaObjeto(servidor);
    g_servidor = nullptr;
  }

  Resposta chama(const std::string& metodo, const std::string& corpo, const std::string& port_type = "Calculadora") {
    return pede(porta, "POST", "/soap/" + port_type, envelope(metodo, corpo),
                {"SOAPAction=\"urn:" + port_type + "#" + metodo + "\"", "Content-Type=text/xml; charset=utf-8"});
  }
  // A Fault has no return element, so a failed call yields "<ausente>" here.
  std::string retorno(const std::string& metodo, const std::string& corpo) {
    return entre(chama(metodo, corpo).corpo, "<ns1:return>", "</ns1:return>");
  }
  std::string constroi() { return retorno("constroi", ""); }

  Wsdl wsdl{"<definitions><port location=\"http://$(*Host)/soap/Calculadora\" porta=\"$(PORTA)\"/></definitions>"};
  Wsdl wsdl_quebrado{"<definitions>$(FALTA</definitions>"};
  YSoapServer* servidor = nullptr;
  int porta = 0;
};

}  // namespace

TEST_F(Soap, ConstroiGivesAHandleThatLaterCallsReachUntilDestroi) {
  std::string handle = constroi();
  ASSERT_NE(handle, "<ausente>");
  // The handle is the object's pointer as text. Turning it back lets the test look the object up
  // in the server, which a real client could not do.
  void* objeto = YObStrToPtr(handle.c_str());
  EXPECT_TRUE(ativo(objeto));
  // The 10 seconds are slack for a slow machine: with a term of 1800 the deadline must lie more
  // than 1790 seconds ahead.
  EXPECT_GT(prazo_de(objeto), ::time(nullptr) + YSOAPSERVER_PRAZO - 10);
  EXPECT_EQ(retorno("soma", eu(handle) + "<a>2</a>"), "2");

  Resposta r = chama("soma", eu(handle) + "<a>3</a>");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=ISO-8859-1");
  EXPECT_EQ(r.corpo,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<SOAP-ENV:Envelope SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
            " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
            " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
            " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
            "<ns1:somaResponse xmlns:ns1=\"urn:Calculadora\"><ns1:return>5</ns1:return></ns1:somaResponse>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>");

  // The opening mark stops before the attribute, so what is left is the namespace and the closing
  // bracket, which shows that the element has no content.
  EXPECT_EQ(entre(chama("destroi", eu(handle)).corpo, "<ns1:destroiResponse", "</ns1:destroiResponse>"),
            " xmlns:ns1=\"urn:Calculadora\">");
  EXPECT_NE(chama("soma", eu(handle) + "<a>1</a>").corpo.find("Servico nao consta da lista de servicos ativos."),
            std::string::npos);
}

TEST_F(Soap, AnObjectPastItsDeadlineIsReleased) {
  std::string handle = constroi();
  void* objeto = YObStrToPtr(handle.c_str());
  expira_ja(objeto);
  // The expiry thread looks every second; the bound is only a failure's,
  // however loaded the machine.
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ativo(objeto) && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ativo(objeto));
  // The handle is still well formed, so this Fault comes from the search among active objects and
  // not from parsing.
  Resposta r = chama("soma", eu(handle) + "<a>1</a>");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(entre(r.corpo, "<faultcode>", "</faultcode>"), "SOAP-ENV:Client");
  EXPECT_NE(entre(r.corpo, "<faultstring>", "</faultstring>").find(
                "Servico nao consta da lista de servicos ativos."),
            std::string::npos)
      << r.corpo;
}

TEST_F(Soap, BuiltInsAndHandlersWithoutAnObject) {
  EXPECT_NE(chama("destroi", "").corpo.find("<ns1:destroiResponse xmlns:ns1=\"urn:Calculadora\"></ns1:destroiResponse>"),
            std::string::npos);
  // A handler named like a built-in wins.
  EXPECT_EQ(entre(chama("constroi", "", "Outro").corpo, "<ns1:return>", "</ns1:return>"), "meu");
  // Without "eu" a handler runs on a fresh object, gone afterwards.
  EXPECT_EQ(retorno("soma", "<a>4</a>"), "4");
  // An answer of 8 would mean that the object of the previous call had been reused.
  EXPECT_EQ(retorno("soma", "<a>4</a>"), "4");
  EXPECT_EQ(retorno("quem", ""), "0");
  EXPECT_EQ(g_ativo_no_tratador, 1);
  EXPECT_FALSE(ativo(g_visto));
}

TEST_F(Soap, ErrorsAreFaultsWithTheirTextEscaped) {
  Resposta r = chama("falha", "");
  EXPECT_EQ(r.status, 200);
  std::string texto = entre(r.corpo, "<faultstring>", "</faultstring>");
  EXPECT_NE(texto.find("Excecao YExcSoap em "), std::string::npos) << texto;
  EXPECT_NE(texto.find("Valor invalido &lt;x&gt; &amp; y. "), std::string::npos) << texto;
  EXPECT_NE(r.corpo.find("<faultactor/></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>"), std::string::npos);

  // The envelope calls x but the Fault names the text of SOAPAction, so the header decides which
  // method runs. Here it also comes without quotes.
  r = pede(porta, "POST", "/soap/Calculadora", envelope("x", ""), {"SOAPAction=urn:Calculadora#<b>x</b>"});
  texto = entre(r.corpo, "<faultstring>", "</faultstring>");
  EXPECT_NE(texto.find("nome: &lt;b&gt;x&lt;/b&gt;. Metodo desconhecido."), std::string::npos) << texto;
  EXPECT_EQ(r.corpo.find("<b>"), std::string::npos);

  texto = entre(chama("soma", "", "Nada").corpo, "<faultstring>", "</faultstring>");
  EXPECT_NE(texto.find("nome: Nada. PortType desconhecido."), std::string::npos) << texto;
  texto = entre(chama("soma", eu("lixo")).corpo, "<faultstring>", "</faultstring>");
  EXPECT_NE(texto.find("Faltam componentes no handle string."), std::string::npos) << texto;
  texto = entre(chama("invoca", "").corpo, "<faultstring>", "</faultstring>");
  EXPECT_NE(texto.find("Tag procurada: metodo. Faltou tag."), std::string::npos) << texto;
  texto = entre(pede(porta, "POST", "/soap/Calculadora", "<a><b></a>", {"SOAPAction=\"#soma\""}).corpo,
                "<faultstring>", "</faultstring>");
  EXPECT_NE(texto.find("Token inesperado."), std::string::npos) << texto;
}

TEST_F(Soap, RequestsThatEndTheConnectionUnanswered) {
  EXPECT_FALSE(pede(porta, "POST", "/soap/Calculadora", envelope("soma", ""), {"SOAPAction=soma"}).respondeu);
  // One character more than the 128 allowed.
  EXPECT_FALSE(pede(porta, "POST", "/soap/Calculadora", envelope("soma", ""),
                    {"SOAPAction=#" + std::string(129, 'a')})
                   .respondeu);
  std::string fundo;
  // The limit is reached by these elements alone; Envelope, Body and soma around them push the
  // innermost one beyond it.
  for (int i = 0; i < YSOAP_MAX_PROFUNDIDADE; ++i) fundo += "<p>";
  for (int i = 0; i < YSOAP_MAX_PROFUNDIDADE; ++i) fundo += "</p>";
  EXPECT_FALSE(chama("soma", fundo).respondeu);
  EXPECT_EQ(retorno("soma", "<a>1</a>"), "1");  // the server goes on
}

TEST_F(Soap, TheWsdlWithItsMacros) {
  Resposta r = pede(porta, "GET", "/soap/wsdl/Calculadora");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=ISO-8859-1");
  const std::string p = std::to_string(porta);
  EXPECT_EQ(r.corpo, "<definitions><port location=\"http://127.0.0.1:" + p + "/soap/Calculadora\" porta=\"" + p +
                         "\"/></definitions>");
  // Not a port type: the file server.
  EXPECT_EQ(pede(porta, "GET", "/soap/wsdl/Calculadora2").status, 404);
  EXPECT_FALSE(pede(porta, "GET", "/wsdl/Quebrado").respondeu);
  // As before YSoapServer_setPorta; macros are set while the server is stopped.
  para(servidor);
  // A null value removes the macro, so the WSDL that uses it can no longer be expanded. The port
  // itself is kept, and the server listens where it did.
  YSoapServer_registraMacro(servidor, "PORTA", nullptr);
  YObThread_start(&servidor->thread);
  ASSERT_TRUE(espera_escuta(porta));
  EXPECT_FALSE(pede(porta, "GET", "/soap/wsdl/Calculadora").respondeu);
}

TEST_F(Soap, ADeclarationIsSkippedAndWithoutBodyTheRootIsTheCall) {
  // The last part of the path names the port type; what stands before it need not be "soap".
  Resposta r = pede(porta, "POST", "/x/Calculadora", "<?xml version=\"1.0\"?>\n<soma><a>4</a></soma>",
                    {"SOAPAction=\"urn:Calculadora#soma\""});
  EXPECT_EQ(entre(r.corpo, "<ns1:return>", "</ns1:return>"), "4");
}

TEST_F(Soap, InvocaRunsTheInnerMethodAndReturnsItsAnswer) {
  const std::string interno = "&lt;soma&gt;&lt;a&gt;6&lt;/a&gt;&lt;/soma&gt;";
  EXPECT_EQ(retorno("invoca", "<metodo>soma</metodo><param>" + interno + "</param>"),
            "&lt;somaResponse&gt;&lt;return&gt;6&lt;/return&gt;&lt;/somaResponse&gt;");
  std::string handle = constroi();
  retorno("soma", eu(handle) + "<a>10</a>");
  // The inner call runs on the object of the outer "eu": 10 from the call before plus 6 gives 16,
  // where a fresh object gave 6.
  EXPECT_EQ(retorno("invoca", eu(handle) + "<metodo>soma</metodo><param>" + interno + "</param>"),
            "&lt;somaResponse&gt;&lt;return&gt;16&lt;/return&gt;&lt;/somaResponse&gt;");
  EXPECT_EQ(retorno("invoca", "<metodo>destroi</metodo>"), "&lt;destroiResponse&gt;&lt;/destroiResponse&gt;");
}

TEST_F(Soap, AMapArgumentIsRebuilt) {
  // The first item becomes p/nome with "Ana". The second becomes p/endereco, whose value keeps its
  // own child rua.
  EXPECT_EQ(retorno("mapa",
                    "<p xsi:type=\"ns2:Map\" xmlns:ns2=\"http://xml.apache.org/xml-soap\">"
                    "<item><key xsi:type=\"xsd:string\">nome</key><value xsi:type=\"xsd:string\">Ana</value></item>"
                    "<item><key>endereco</key><value><rua>A</rua></value></item></p>"),
            "Ana,A");
}

TEST_F(Soap, TwoConnectionsCallOneObjectAtOnce) {
  std::string handle = constroi();
  std::string a, b;
  std::thread t1([&] { a = retorno("lento", eu(handle)); });
  std::thread t2([&] { b = retorno("lento", eu(handle)); });
  t1.join();
  t2.join();
  // Either thread may come first, so the answers are compared in order. Comparing them as text
  // works because both are single digits.
  EXPECT_EQ(std::min(a, b), "1");
  EXPECT_EQ(std::max(a, b), "2");
}

TEST_F(Soap, AWaitingOperationIsReleasedFromASoapThread) {
  Yorba_Operacao* operacao = nullptr;
  YalocaObjeto(&operacao, Yorba_Operacao_rtti);
  g_operacao = operacao;
  std::atomic<bool> livre{false};
  std::thread espera([&] {
    Yorba_Operacao_esperaCondicao(g_operacao);
    livre = true;
  });
  // A signal given before the wait began is not kept: signal until it ends.
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!livre && std::chrono::steady_clock::now() < limite) retorno("sinaliza", "");
  // An EXPECT, not an ASSERT: leaving the test here would destroy a thread not yet joined, which
  // ends the whole program.
  EXPECT_TRUE(livre);
  while (!livre) Yorba_Operacao_sinalizaCondicao(g_operacao);  // no hang when it failed
  espera.join();
  // Cleared and released only after the join, since the waiting thread uses the operation until
  // then.
  g_operacao = nullptr;
  YliberaObjeto(operacao);
}

TEST_F(Soap, FilesStillServedAndTheFileServerPutBackOnStop) {
  std::string curl = roda("curl -s http://127.0.0.1:" + std::to_string(porta) + "/a.html");
  EXPECT_EQ(curl, "ola");
  para(servidor);
  // The web server is its own user pointer while the file server is its handler, so this equality
  // shows that the former pair is back.
  EXPECT_EQ(servidor->web->usuario, servidor->web);
  // Started again, on the same web server.
  YWebServer* web = servidor->web;
  YObThread_start(&servidor->thread);
  ASSERT_TRUE(espera_escuta(porta));
  EXPECT_EQ(servidor->web, web);
  EXPECT_EQ(retorno("soma", "<a>1</a>"), "1");
}

TEST(SoapServer, RegistriesWithoutTheNetwork) {
  YSoapServer* s = nullptr;
  YalocaObjeto(&s, YSoapServer_rtti);
  definicaoPortType um = {"P", k_metodos, Calculadora_rtti, nullptr, nullptr};
  YPortType* primeiro = YSoapServer_registraPortType(s, &um);
  EXPECT_EQ(YPortType_obtemTratador(primeiro, "soma"), soma);
  EXPECT_EQ(YPortType_obtemTratador(primeiro, "nada"), nullptr);
  definicaoPortType dois = {"P", k_outros, Calculadora_rtti, nullptr, nullptr};
  YPortType* segundo = YSoapServer_registraPortType(s, &dois);
  // The second registration has released primeiro, so it must not be used from here on. Its
  // methods are gone too: the tables are replaced, not merged.
  EXPECT_EQ(YSoapServer_recuperaPortType(s, "P"), segundo);
  EXPECT_EQ(YPortType_obtemTratador(segundo, "soma"), nullptr);

  YGrupoDeRecursos* grupo = nullptr;
  YalocaObjeto(&grupo, YGrupoDeRecursos_rtti);
  YSoapServer_setGrupoDeRecursos(s, grupo);
  Calculadora* c = nullptr;
  YPortType_constroiObjeto(segundo, &c);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(YWebService_getGrupoDeRecursos(&c->base), nullptr);
  YWebService_setSoapServer(&c->base, s);
  EXPECT_EQ(YWebService_getGrupoDeRecursos(&c->base), grupo);
  // Setting the server has already put the object in the active set, hence 1. The removals then
  // answer 1 and 0, and the last registration finds it absent and puts it back.
  EXPECT_EQ(YSoapServer_registraServico(s, &c->base), 1);
  EXPECT_EQ(YSoapServer_removeServico(s, &c->base), 1);
  EXPECT_EQ(YSoapServer_removeServico(s, &c->base), 0);
  EXPECT_EQ(YSoapServer_registraServico(s, &c->base), 0);
  // Objects still active go with the server.
  Calculadora* outro = nullptr;
  YPortType_constroiObjeto(segundo, &outro);
  YWebService_setSoapServer(&outro->base, s);
  YSoapServer_setContexto(s, grupo);
  EXPECT_EQ(YSoapServer_getContexto(s), grupo);
  // Both objects are active and go with the server, so the test does not release them. The group
  // is not owned by the server and is released last, after those that point to it.
  YliberaObjeto(s);
  YliberaObjeto(grupo);
}
