// The small store-server services against the substitute store server and its second instance as the separate loyalty server: SaaS login, messages, recipes, SAT relay and prices, loyalty on both back-ends, stock files and tender reports, and the back office.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storesvc.h"
#include "storesvc_teste.hpp"
#include "yvtest.hpp"

namespace {

using storesvc_teste::carrega;
using storesvc_teste::como_membro;
using storesvc_teste::json;
using storesvc_teste::log_yurl;
using storesvc_teste::texto_de;
using yvtest::read_file;
using yvtest::write_file;
namespace fs = std::filesystem;

using StoresvcServicos = storesvc_teste::ComDocumentos;
using storesvc_teste::operacao;

// ---- SaaS login ----

using StoresvcSessao = StoresvcServicos;

// The key and password reach the redirector and no file here, whatever the
// options; the session document is traced owner-only.
TEST_F(StoresvcSessao, CredenciaisNuncaNoLog) {
  // With the general file gone, the login has to find its settings in the service's own file, so
  // success also shows that this file is read.
  fs::remove("YMWS0000.CFG");
  // In two's complement -1 sets all bits, here and in the global word below, so the search further
  // down covers what is written with each log option on.
  configura("YMWS1501.CFG", "opcoes=-1\n");
  PDVYMWS_log_opcoes = -1;
  responde_retorno("<SESSAO><ID>S-77</ID></SESSAO>");
  // A distinctive value, because a short one such as "s" would turn up by chance in almost any
  // file searched below.
  const std::string senha = "S3nh4SaaS";
  EXPECT_EQ(PDVSAAS_sessao_estabelece("Chave9", senha.c_str(), "PDV", "caixa 1", &resposta), 0);
  EXPECT_NE(texto_de(&resposta).find("S-77"), std::string::npos);
  const auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo_saas/saas_redirect.php5");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:saas_redirect#autenticarUsuario\"");
  EXPECT_EQ(operacao(r, "autenticarUsuario"),
            "<ns:autenticarUsuario><chave>Chave9</chave><senha>" + senha +
                "</senha><nome_aplicacao>PDV</nome_aplicacao><identificador>caixa 1</identificador>"
                "</ns:autenticarUsuario>");
  struct stat st{};
  ASSERT_EQ(::stat("sessao_saas.xml", &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions, which must be read
  // and write for the owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(read_file("sessao_saas.xml").find("S-77"), std::string::npos);
  // The whole working directory is walked rather than a list of known names, so a log or trace
  // file added later is searched too.
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    const std::string conteudo = read_file(e.path().string());
    EXPECT_EQ(conteudo.find(senha), std::string::npos);
    EXPECT_EQ(conteudo.find("Chave9"), std::string::npos);
  }
  // An older trace open to others is closed again.
  fs::permissions("sessao_saas.xml", fs::perms::all);
  YXML_descarta(&resposta);
  EXPECT_EQ(PDVSAAS_sessao_estabelece("Chave9", senha.c_str(), "PDV", "caixa 1", &resposta), 0);
  ASSERT_EQ(::stat("sessao_saas.xml", &st), 0);
  // The file stood at 0777 before this second call, so 0600 shows that the mode is also forced on
  // a file that already exists, not just given at creation.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The result tells how far the call got: 59 for a null argument, 13 when the server answers HTTP
// 500, 53 when an answer arrives but its text is no XML. The caller's handle follows the same
// line, kept on 13 and set to null on 53.
TEST_F(StoresvcSessao, RespostaEArgumentos) {
  YXML* antigo = carrega("<ANTIGO/>");
  // A second pointer to the same document, so that the test can tell a handle left alone (h equals
  // antigo) from one that was emptied.
  YXML* h = antigo;
  responde("{\"status\":500}");
  EXPECT_EQ(PDVSAAS_sessao_estabelece("c", "s", "a", "i", &h), 13);
  EXPECT_EQ(h, antigo);
  responde_retorno("sem xml");
  EXPECT_EQ(PDVSAAS_sessao_estabelece("c", "s", "a", "i", &h), 53);
  EXPECT_EQ(h, nullptr);
  // The call set h to null without releasing the document, so antigo is the pointer left to free
  // it with.
  YXML_descarta(&antigo);
  // The request count is taken before the refused calls and compared after them; an unchanged
  // count proves that the arguments are checked ahead of the exchange.
  const size_t enviados = servidor.requests().size();
  EXPECT_EQ(PDVSAAS_sessao_estabelece(nullptr, "s", "a", "i", &resposta), 59);
  EXPECT_EQ(PDVSAAS_sessao_estabelece("c", nullptr, "a", "i", &resposta), 59);
  EXPECT_EQ(PDVSAAS_sessao_estabelece("c", "s", "a", "i", nullptr), 59);
  EXPECT_EQ(servidor.requests().size(), enviados);
}

// ---- Messages, recipes, SAT relay and prices ----

using StoresvcMensagens = StoresvcServicos;

TEST_F(StoresvcMensagens, MensagemESat) {
  fs::remove("YMWS0000.CFG");
  // Each of the two services called below has its own settings file, and since the general one is
  // removed both must be present.
  configura("YMWS1401.CFG");
  configura("YMWS1901.CFG");
  responde_retorno("<MSGS><M>oi</M></MSGS>");
  EXPECT_EQ(PDVYMWS_busca_mensagem(3, 4, &pedido, &resposta), 0);
  EXPECT_NE(texto_de(&resposta).find("<M>oi</M>"), std::string::npos);
  auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/tarvelo_webservices.php5");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarvelo#buscarMensagemPDV\"");
  EXPECT_EQ(operacao(r, "buscarMensagemPDV"), "<ns:buscarMensagemPDV><Axml_envio>" + como_membro(&pedido) +
                                                  "</Axml_envio><ACodLojaTrans>3</ACodLojaTrans>"
                                                  "<ACodPDVTrans>4</ACodPDVTrans></ns:buscarMensagemPDV>");
  // A call overwrites the handle without freeing what it held, so the reply is released before the
  // next call to avoid a leak.
  YXML_descarta(&resposta);
  EXPECT_EQ(PDVYMWS_sat_generico(&pedido, &resposta), 0);
  YXML_descarta(&resposta);
  r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/web_services/ws_sat/server.php5");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:tarveloSAT#metodoSatGenerico\"");
  EXPECT_EQ(operacao(r, "metodoSatGenerico"),
            "<ns:metodoSatGenerico><strXML>" + como_membro(&pedido) + "</strXML></ns:metodoSatGenerico>");

  // The value 8 is bit 3, the option that has the reply document of a successful call written to a
  // trace file.
  PDVYMWS_log_opcoes = 8;
  // The trace counter grows before each file and wraps at ten: the calls write 0001 to 0009 and
  // the tenth gives 10 modulo 10, which is 0000. Fewer calls would not reach the wrap.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(PDVSAAS_sat_generico("", &pedido, &resposta), 0);
    YXML_descarta(&resposta);
  }
  // An empty session counts as none, so this export sends the same kind of call as its PDVYMWS
  // counterpart. Its trace has a counter of its own and starts at 0001 although ten SAT files came
  // before.
  EXPECT_EQ(PDVSAAS_busca_mensagem("", 3, 4, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  EXPECT_TRUE(fs::exists("SATG0001.XML"));
  EXPECT_TRUE(fs::exists("SATG0009.XML"));
  EXPECT_TRUE(fs::exists("SATG0000.XML"));
  EXPECT_TRUE(fs::exists("mpdv0001.XML"));

  // Refused before anything is sent; an answer that is no document empties
  // the handle, an early failure leaves it.
  const size_t enviados = servidor.requests().size();
  EXPECT_EQ(PDVYMWS_busca_mensagem(3, 4, nullptr, &resposta), 59);
  EXPECT_EQ(PDVYMWS_busca_mensagem(3, 4, &pedido, nullptr), 59);
  EXPECT_EQ(PDVYMWS_sat_generico(nullptr, &resposta), 59);
  EXPECT_EQ(PDVYMWS_sat_generico(&pedido, nullptr), 59);
  // A handle that exists but holds no document is a different refusal from a null handle: there is
  // nothing to write to text, so the result is 56 and not 59.
  YXML* vazio = nullptr;
  EXPECT_EQ(PDVYMWS_sat_generico(&vazio, &resposta), 56);
  EXPECT_EQ(servidor.requests().size(), enviados);
  YXML* antigo = carrega("<ANTIGO/>");
  YXML* h = antigo;
  responde("{\"status\":500}");
  EXPECT_EQ(PDVYMWS_busca_mensagem(3, 4, &pedido, &h), 13);
  EXPECT_EQ(PDVYMWS_sat_generico(&pedido, &h), 13);
  EXPECT_EQ(h, antigo);
  responde_retorno("x");
  EXPECT_EQ(PDVYMWS_sat_generico(&pedido, &h), 53);
  EXPECT_EQ(h, nullptr);
  YXML_descarta(&antigo);
}

// The recipe reads its own settings series, RECEIT0_0000, 0100, 0199 and
// 0101, each over the earlier; its handle is emptied first of all.
TEST_F(StoresvcMensagens, Receita) {
  fs::remove("YMWS0000.CFG");
  // Nothing listens on this port, so the call can succeed only if the address in 0199 replaces
  // this one.
  write_file("RECEIT0_0000.CFG", "endereco=127.0.0.1:" + std::to_string(yvtest::refused_port()) + "\n");
  // This path must lose to the one in 0101; if it stayed in force, "errado" would show in the
  // request target checked below.
  write_file("RECEIT0_0100.CFG", "path=errado\n");
  write_file("RECEIT0_0199.CFG", "endereco=" + servidor.lugar() + "\n");
  write_file("RECEIT0_0101.CFG", "path=receitas/\n");
  // The document travels as escaped text inside the return element. Reading the SOAP reply undoes
  // one level of escaping, and the resulting text is then parsed as the recipe document.
  responde("{\"body\":" +
           json("<ns1:receitaResponse><volta>&lt;RECEITA&gt;&lt;V&gt;1&lt;/V&gt;&lt;/RECEITA&gt;</volta>"
                "</ns1:receitaResponse>") +
           "}");
  PDVYMWS_log_opcoes = 8;
  EXPECT_EQ(PDVYMWS_receita_v0("<MERC><I>1</I></MERC>", &resposta), 0);
  EXPECT_NE(texto_de(&resposta).find("<V>1</V>"), std::string::npos);
  // This trace has a fixed name and no counter, so a later traced call writes to the same file.
  EXPECT_NE(read_file("receit0.xml").find("<V>1</V>"), std::string::npos);
  const auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/receitas/receitawsdlPortType");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:receitawsdl#receita\"");
  // The goods are passed as a plain string and not as a document handle; they are escaped once on
  // the way into the member, like any other text.
  EXPECT_EQ(operacao(r, "receita"),
            "<ns:receita><mercadorias>&lt;MERC&gt;&lt;I&gt;1&lt;/I&gt;&lt;/MERC&gt;</mercadorias></ns:receita>");
  // Emptied, not freed: the document stays the caller's.
  YXML* antigo = resposta;
  responde("{\"status\":500}");
  EXPECT_EQ(PDVYMWS_receita_v0("<MERC/>", &resposta), 13);
  EXPECT_EQ(resposta, nullptr);
  YXML_descarta(&antigo);
  EXPECT_EQ(PDVYMWS_receita_v0(nullptr, &resposta), 59);
  EXPECT_EQ(PDVYMWS_receita_v0("<MERC/>", nullptr), 59);
}

// The size given to the price lookup counts characters without the terminator: the call writes up
// to tamanho + 1 bytes, so a caller passing 10 must own at least 11.
TEST_F(StoresvcMensagens, Preco) {
  fs::remove("YMWS0000.CFG");
  configura("YMWS9001.CFG");
  // Longer than the size of 10 passed below, to show that the price is cut there and the call
  // still answers 0.
  const std::string longo(25, 'p');
  responde_retorno(longo);
  std::vector<char> b(32, 'x');
  EXPECT_EQ(PDVYMWS_busca_preco("1", "789", "10.0.0.1", b.data(), 10), 0);
  EXPECT_EQ(std::string(b.data()), std::string(10, 'p'));
  EXPECT_EQ(b[10], '\0');
  // The byte after the terminator keeps its filler, which proves that the write ends at index 10.
  EXPECT_EQ(b[11], 'x');
  const auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/TerminalDeConsulta");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:TerminalDeConsulta#buscarPreco\"");
  EXPECT_EQ(operacao(r, "buscarPreco"), "<ns:buscarPreco><_cod_loja>1</_cod_loja><_cod_mercadoria>789"
                                        "</_cod_mercadoria><_ip>10.0.0.1</_ip></ns:buscarPreco>");
  responde_retorno("9,99");
  // The buffer is filled again so that the zeros checked below can come only from this call and
  // not from the one before.
  std::fill(b.begin(), b.end(), 'x');
  EXPECT_EQ(PDVSAAS_busca_preco("", "1", "789", "ip", b.data(), 10), 0);
  EXPECT_EQ(std::string(b.data()), "9,99");
  // A short price is padded with NULs up to and including index 10: "9,99" takes 0 to 3 and the
  // zeros run from 4 to 10, leaving index 11 untouched.
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(b[static_cast<size_t>(i)], '\0') << i;
  EXPECT_EQ(b[11], 'x');

  const size_t enviados = servidor.requests().size();
  // A size of 0 or less is refused with 59 like a null pointer, before anything is sent.
  EXPECT_EQ(PDVYMWS_busca_preco("1", "789", "ip", b.data(), 0), 59);
  EXPECT_EQ(PDVYMWS_busca_preco("1", "789", "ip", b.data(), -1), 59);
  EXPECT_EQ(PDVYMWS_busca_preco(nullptr, "789", "ip", b.data(), 10), 59);
  EXPECT_EQ(PDVYMWS_busca_preco("1", "789", "ip", nullptr, 10), 59);
  EXPECT_EQ(servidor.requests().size(), enviados);
}

// ---- Loyalty ----

class StoresvcFidelidade : public StoresvcServicos {
 protected:
  // The base fixture is set up first. A fatal failure here keeps the test body from running, so no
  // test goes on without its second server.
  void SetUp() override {
    StoresvcServicos::SetUp();
    ASSERT_TRUE(separado.ok());
  }
  // The presence of this file is what switches loyalty to the separate server. It is written whole
  // each time, so lines given in an earlier call do not linger; the path test relies on that when
  // it calls this without arguments.
  void configura_separado(const std::string& mais = "") {
    write_file("FDLZB.CFG", "endereco=" + separado.endereco() + "\n" + mais);
  }
  // The "*" entry serves as the answer whatever the operation, and corpo becomes the content of
  // the envelope's Body.
  void responde_separado(const std::string& corpo) {
    separado.script("{\"*\":{\"body\":" + json(corpo) + "}}");
  }
  // The server finds a test's script by the tag in the first path segment, which is why the tests
  // put separado.tag() into path_forcado or path_base.
  yvtest::HttpPeer separado{"storesrv_fidelidade"};
};

// While "FDLZB.CFG" exists the hand-written envelope goes to the separate
// server, byte for byte (the document in CDATA, split where it holds "]]>",
// the codes in decimal); without it the next call goes to the store server.
TEST_F(StoresvcFidelidade, OsDoisServidores) {
  // The fixture's request is replaced by one with a CDATA section, so that its text contains the
  // very marker that would end the envelope's own CDATA too early.
  YXML_descarta(&pedido);
  pedido = carrega("<FID><T><![CDATA[x<y]]></T></FID>");
  char* texto = nullptr;
  ASSERT_EQ(YXML_grava_xml_em_string(&pedido, &texto), 0);
  // Copied before the next line releases the save buffer, which must not be read afterwards.
  std::string documento = texto;
  YXML_libera_string_gravado(&pedido);
  // Guards the test itself: if the writer turned the section into escaped text, the split below
  // would never be exercised.
  ASSERT_NE(documento.find("]]>"), std::string::npos);

  configura_separado("path_forcado=" + separado.tag() + "/fid\n");
  responde_separado("<FidelizAcessoResult>&lt;PONTOS&gt;10&lt;/PONTOS&gt;</FidelizAcessoResult>");
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(-12, 3, &pedido, &resposta), 0);
  EXPECT_NE(texto_de(&resposta).find("<PONTOS>10</PONTOS>"), std::string::npos);
  YXML_descarta(&resposta);
  auto rs = separado.requests();
  ASSERT_EQ(rs.size(), 1u);
  std::string cdata;
  // Rebuilds the expected splitting. Each piece is cut after the two brackets, so x]]>y gives the
  // pieces x]] and >y and neither section holds the full end marker. The search resumes at the >
  // sign, past the brackets, so it cannot find the same marker twice and the loop ends.
  for (size_t de = 0;;) {
    const size_t fim = documento.find("]]>", de);
    if (fim == std::string::npos) {
      cdata += "<![CDATA[" + documento.substr(de) + "]]>";
      break;
    }
    cdata += "<![CDATA[" + documento.substr(de, fim + 2 - de) + "]]>";
    de = fim + 2;
  }
  EXPECT_EQ(rs[0].body, "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" >"
                        "<soapenv:Header/><soapenv:Body><sAxml_envio>" + cdata +
                            "</sAxml_envio><nACodLojaTrans>-12</nACodLojaTrans><nACodPDVTrans>3</nACodPDVTrans>"
                            "</soapenv:Body></soapenv:Envelope>");
  // path_forcado is taken as the complete path: no service name is added, unlike path_base in the
  // next test.
  EXPECT_EQ(rs[0].target, "/" + separado.tag() + "/fid");
  // The separate server's action joins namespace and operation with a slash, while the store
  // server's, checked further down, uses a # sign.
  EXPECT_EQ(rs[0].header("SOAPAction"), "\"urn:nsfideliz/FidelizAcesso\"");
  EXPECT_EQ(rs[0].header("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(rs[0].version, "HTTP/1.1");
  EXPECT_TRUE(servidor.requests().empty());

  fs::remove("FDLZB.CFG");
  responde_retorno("<FID><OK/></FID>");
  EXPECT_EQ(PDVSAAS_acessa_fidelizacao("", 7, 8, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  const auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/tarvelo/web_services/fideliz/server.php5");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:nsfideliz#FidelizAcesso\"");
  EXPECT_EQ(operacao(r, "FidelizAcesso"), "<ns:FidelizAcesso><Axml_envio>" + como_membro(&pedido) +
                                              "</Axml_envio><ACodLojaTrans>7</ACodLojaTrans>"
                                              "<ACodPDVTrans>8</ACodPDVTrans></ns:FidelizAcesso>");
  // Still the one request from the first half, so the second call did not also go to the separate
  // server.
  EXPECT_EQ(separado.requests().size(), 1u);
}

// The separate server's path: "path_base" with the service's last segment,
// or the built-in service and path; HTTP/1.0 with flag 1.
TEST_F(StoresvcFidelidade, CaminhoDoServidorSeparado) {
  responde_separado("<FidelizAcessoResult>&lt;A/&gt;</FidelizAcessoResult>");
  // The two leading slashes must collapse into one: //tag/lojas/fid goes out as
  // /tag/lojas/fid/nsfideliz.awws.
  configura_separado("path_base=//" + separado.tag() + "/lojas/fid\nflags=1\n");
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &resposta), 0);
  YXML_descarta(&resposta);
  auto rs = separado.requests();
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].target, "/" + separado.tag() + "/lojas/fid/nsfideliz.awws");
  EXPECT_EQ(rs[0].version, "HTTP/1.0");
  // Without either the built-in service's path, whose first segment is no tag
  // of this test: the request is answered by the server's default.
  configura_separado();
  EXPECT_NE(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &resposta), 0);
}

// The separate server's answers: Body, FidelizAcessoResult directly in it,
// its text a document; a failure of that server never goes to the store
// server. The reply handle is emptied only once an answer arrived.
TEST_F(StoresvcFidelidade, RespostasDoServidorSeparado) {
  // The 8 sets bit 3 through this file and not through the global word, so the trace files checked
  // at the end depend on the separate server's own options.
  configura_separado("path_forcado=" + separado.tag() + "/fid\nopcoes=8\n");
  struct Caso {
    std::string script;
    int resultado;
  };
  // The failures follow the order in which the answer is unwrapped: 53 when the envelope is no
  // XML, 54 when it has no Body, 55 when the result element is not directly in Body, 50 when that
  // element is empty, and 57 when its text is no document.
  const Caso casos[] = {
      {"{\"body\":" + json("<FidelizAcessoResult>&lt;OK/&gt;</FidelizAcessoResult>") + "}", 0},
      {"{\"body\":" + json("<R><FidelizAcessoResult>&lt;OK/&gt;</FidelizAcessoResult></R>") + "}", 55},
      {"{\"body\":" + json("<FidelizAcessoResult></FidelizAcessoResult>") + "}", 50},
      {"{\"body\":" + json("<FidelizAcessoResult>nao xml</FidelizAcessoResult>") + "}", 57},
      {"{\"envelope\":\"<Envelope><Header/></Envelope>\"}", 54},
      {"{\"envelope\":\"nao xml\"}", 53},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.script);
    separado.script("{\"*\":" + c.script + "}");
    EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &resposta), c.resultado);
    // The handle starts out null in each round, so this also shows that a failed check leaves no
    // half-read document with the caller.
    EXPECT_EQ(resposta != nullptr, c.resultado == 0);
    YXML_descarta(&resposta);
  }
  // One of the six cases succeeds, so a first trace file without a second shows that failed calls
  // are not traced.
  EXPECT_TRUE(fs::exists("FDLZB_RX0001.XML"));
  EXPECT_FALSE(fs::exists("FDLZB_RX0002.XML"));
  YXML* antigo = carrega("<ANTIGO/>");
  YXML* h = antigo;
  separado.script("{\"*\":{\"status\":500}}");
  EXPECT_NE(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &h), 0);
  // A 500 counts as no answer, so the old document is still in the handle.
  EXPECT_EQ(h, antigo);
  YXML_descarta(&antigo);
  EXPECT_TRUE(servidor.requests().empty());
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, nullptr, &resposta), 59);
  YXML* vazio = nullptr;
  const size_t enviados = separado.requests().size();
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &vazio, &resposta), 56);
  EXPECT_EQ(separado.requests().size(), enviados);
}

// The log options of "FDLZB.CFG" govern the call: its line and its dumps.
TEST_F(StoresvcFidelidade, LogDoServidorSeparado) {
  // The 5 is 4 + 1, bits 0 and 2; bit 3 is clear, so this call logs without writing a reply trace.
  configura_separado("path_forcado=" + separado.tag() + "/fid\nopcoes=5\n");
  responde_separado("<FidelizAcessoResult>&lt;OK/&gt;</FidelizAcessoResult>");
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &resposta), 0);
  const std::string log = log_yurl();
  EXPECT_NE(log.find("FDLZB(\"urn:nsfideliz/FidelizAcesso\")=0."), std::string::npos);
  // This name occurs in the request envelope and not in the scripted reply, so finding it means
  // the sent body was dumped.
  EXPECT_NE(log.find("nACodLojaTrans"), std::string::npos);
}

// Without "FDLZB.CFG" the same export goes to the store server and follows the common reply check.
// A reply text that is no XML therefore gives 53 here, where the separate server's path gives 57.
TEST_F(StoresvcFidelidade, ServidorDaLoja) {
  fs::remove("YMWS0000.CFG");
  configura("YMWS1801.CFG");
  responde_retorno("<FID/>");
  PDVYMWS_log_opcoes = 8;
  // Ten traced calls take this counter once round its ring, from 0001 to 0009 and then to 0000.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &resposta), 0);
    YXML_descarta(&resposta);
  }
  EXPECT_TRUE(fs::exists("FDLZ0001.XML"));
  EXPECT_TRUE(fs::exists("FDLZ0000.XML"));
  YXML* antigo = carrega("<ANTIGO/>");
  YXML* h = antigo;
  responde("{\"status\":500}");
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &h), 13);
  EXPECT_EQ(h, antigo);
  responde_retorno("x");
  EXPECT_EQ(PDVYMWS_acessa_fidelizacao(1, 2, &pedido, &h), 53);
  EXPECT_EQ(h, nullptr);
  YXML_descarta(&antigo);
}

// ---- Stock files and tender reports ----

using StoresvcEstoque = StoresvcServicos;

// The reply of a "Paf" operation: its response element holding dentro.
std::string resposta_paf(const std::string& op, const std::string& dentro) {
  // The result is one complete script entry: it can be handed to responde as it is, or set under
  // an operation's name in a larger script.
  return "{\"body\":" + json("<ns1:" + op + "Response>" + dentro + "</ns1:" + op + "Response>") + "}";
}

// Gives the second at which a day begins in the process's local zone, the same basis the tests
// expect of the client. The struct counts months from 0 and years from 1900, so 31/12/2020 becomes
// 31, 11 and 120.
std::time_t meia_noite(int dia, int mes, int ano) {
  std::tm tm{};
  tm.tm_mday = dia;
  tm.tm_mon = mes - 1;
  tm.tm_year = ano - 1900;
  // States standard time outright, so that mktime does not decide for itself whether daylight
  // saving applies.
  tm.tm_isdst = 0;
  return std::mktime(&tm);
}

TEST_F(StoresvcEstoque, ArquivosDeEstoque) {
  // The first reply carries text on purpose: the result is still 0, so this operation's content is
  // not examined.
  servidor.script("{\"geraArquivoDeEstoque\":" + resposta_paf("geraArquivoDeEstoque", "ignorado") +
                  ",\"gera2ArquivoDeEstoque\":" + resposta_paf("gera2ArquivoDeEstoque", "") +
                  ",\"gera2Arquivo2DeEstoque\":" + resposta_paf("gera2Arquivo2DeEstoque", "") + "}");
  EXPECT_EQ(PDVYMWS_gera_arquivo_estoque(3, 4, "/tmp/e.txt"), 0);
  auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/Paf");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:Paf-Paf#geraArquivoDeEstoque\"");
  EXPECT_EQ(operacao(r, "geraArquivoDeEstoque"),
            "<ns:geraArquivoDeEstoque><path>/tmp/e.txt</path></ns:geraArquivoDeEstoque>");
  // As long as the switch is not set, both exports end in the same server operation, and the store
  // and POS numbers are not sent.
  EXPECT_EQ(PDVSAAS_gera_arquivo2_estoque("", 3, 4, "p"), 0);
  EXPECT_EQ(ultima().header("SOAPAction"), "\"urn:Paf-Paf#geraArquivoDeEstoque\"");

  // This switch selects the operations that also carry store and POS, and from here on the two
  // exports go to different ones.
  write_file("PIFPAF00.CFG", "estoque_com_loja=1\n");
  fs::remove("YMWS0000.CFG");
  configura("YMWS6003.CFG");
  EXPECT_EQ(PDVYMWS_gera_arquivo_estoque(3, 4, "p"), 0);
  r = ultima();
  EXPECT_EQ(operacao(r, "gera2ArquivoDeEstoque"),
            "<ns:gera2ArquivoDeEstoque><path>p</path><loja>3</loja><pdv>4</pdv></ns:gera2ArquivoDeEstoque>");
  EXPECT_EQ(PDVYMWS_gera_arquivo2_estoque(3, 4, "p"), 0);
  EXPECT_EQ(ultima().header("SOAPAction"), "\"urn:Paf-Paf#gera2Arquivo2DeEstoque\"");
  // A child element in the reply without content is no empty element.
  responde(resposta_paf("gera2Arquivo2DeEstoque", "<x/>"));
  EXPECT_EQ(PDVYMWS_gera_arquivo2_estoque(3, 4, "p"), 15);

  // A switch that is no whole number counts as absent, never as the number
  // read up to its stray character ("1x" as 1) or cut to its type.
  configura("YMWS6001.CFG");
  servidor.script("{\"geraArquivoDeEstoque\":" + resposta_paf("geraArquivoDeEstoque", "") +
                  ",\"gera2ArquivoDeEstoque\":" + resposta_paf("gera2ArquivoDeEstoque", "") + "}");
  struct Chave {
    const char* valor;
    const char* operacao;
  };
  // The large value is 2 to the 64th, one more than an unsigned 64-bit number can hold. Blanks
  // around a number are accepted, and any nonzero value such as 2 switches the option on.
  for (const Chave& c : {Chave{"1x", "geraArquivoDeEstoque"}, Chave{"18446744073709551616", "geraArquivoDeEstoque"},
                         Chave{"abc", "geraArquivoDeEstoque"}, Chave{" 2 ", "gera2ArquivoDeEstoque"}}) {
    SCOPED_TRACE(c.valor);
    // The key is in capitals here and was in lower case above; the " 2 " case shows that both
    // spellings are found.
    write_file("PIFPAF00.CFG", std::string("ESTOQUE_COM_LOJA=") + c.valor + "\n");
    EXPECT_EQ(PDVYMWS_gera_arquivo_estoque(3, 4, "p"), 0);
    EXPECT_EQ(ultima().header("SOAPAction"), std::string("\"urn:Paf-Paf#") + c.operacao + "\"");
  }
}

TEST_F(StoresvcEstoque, RelatorioDeFinalizadoras) {
  fs::remove("YMWS0000.CFG");
  // The operation without store and the one with it have separate settings files, and the test
  // uses both.
  configura("YMWS6002.CFG");
  configura("YMWS6004.CFG");
  servidor.script("{\"geraRelatorioDeFinalizadoras\":" +
                  resposta_paf("geraRelatorioDeFinalizadoras", "<path>/srv/fin.txt</path>") +
                  ",\"gera2RelatorioDeFinalizadoras\":" +
                  resposta_paf("gera2RelatorioDeFinalizadoras", "<path>/srv/fin.txt</path>") + "}");
  char path[32] = "x";
  // The second argument, 99, appears in no member of the request below. A two-digit year is
  // accepted next to a four-digit one: 20 is read as 2020.
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 99, "123", 4, "31/12/20", "01/01/2021", path, sizeof path), 0);
  EXPECT_STREQ(path, "/srv/fin.txt");
  auto r = ultima();
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:Paf-Paf#geraRelatorioDeFinalizadoras\"");
  // The period runs from the first second of the first day to the last second of the last: 24
  // times 3600 is 86400, less one gives 86399, which is 23:59:59.
  EXPECT_EQ(operacao(r, "geraRelatorioDeFinalizadoras"),
            "<ns:geraRelatorioDeFinalizadoras><cnpj>123</cnpj><pdv>4</pdv><inicio>" +
                std::to_string(meia_noite(31, 12, 2020)) + "</inicio><fim>" +
                std::to_string(meia_noite(1, 1, 2021) + 86399) + "</fim></ns:geraRelatorioDeFinalizadoras>");
  // Dates may also come without slashes, and equal dates make a period of one full day.
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/03/2020", "01032020", path, sizeof path), 0);
  EXPECT_NE(operacao(ultima(), "geraRelatorioDeFinalizadoras")
                .find("<inicio>" + std::to_string(meia_noite(1, 3, 2020)) + "</inicio><fim>" +
                      std::to_string(meia_noite(1, 3, 2020) + 86399) + "</fim>"),
            std::string::npos);

  write_file("PIFPAF00.CFG", "FINALIZ_COM_LOJA=1\n");
  // The third accepted form is six digits, here 1 March 2020. The store number goes out only in
  // this variant, as the last member.
  EXPECT_EQ(PDVSAAS_gera_relatorio_finalizadoras("", 3, 0, "1", 4, "010320", "010320", path, sizeof path), 0);
  r = ultima();
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:Paf-Paf#gera2RelatorioDeFinalizadoras\"");
  EXPECT_NE(operacao(r, "gera2RelatorioDeFinalizadoras").find("</fim><loja>3</loja></ns:"), std::string::npos);

  // Dates not understood, or no room: nothing sent.
  const size_t enviados = servidor.requests().size();
  // A date beyond the server's 32-bit seconds (2040, or 1969 and before) is
  // refused, never sent as another date.
  for (const char* data : {"1/01/2020", "01-01-2020", "0101/2020", "01/0a/2020", "01/01/40", "20/01/2038",
                           "31/12/1969", "01/01/41"}) {
    // The first four are malformed: a one-digit day, dashes, a single slash, a letter. The others
    // are well formed but out of range. Signed 32-bit seconds end on 19/01/2038 at 03:14:07 UTC,
    // so 20/01/2038 no longer fits.
    SCOPED_TRACE(data);
    // Each date is tried as the beginning and then as the end, since both must be checked before
    // sending.
    EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, data, "01/01/2020", path, sizeof path), 59);
    EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/01/2020", data, path, sizeof path), 59);
  }
  EXPECT_EQ(servidor.requests().size(), enviados);
  // In UTC this is the last end date that fits: the 18th closes at 23:59:59, a little over three
  // hours before the limit, while the end of the 19th would lie beyond it.
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/01/2038", "18/01/2038", path, sizeof path), 0);
  EXPECT_NE(operacao(ultima(), "gera2RelatorioDeFinalizadoras")
                .find("<fim>" + std::to_string(meia_noite(18, 1, 2038) + 86399) + "</fim>"),
            std::string::npos);
  const size_t depois = servidor.requests().size();
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/01/2020", "01/01/2020", path, 0), 59);
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/01/2020", "01/01/2020", nullptr, 9), 59);
  EXPECT_EQ(servidor.requests().size(), depois);

  // A path of exactly tamanho characters has no room for its NUL.
  std::strcpy(path, "antes");
  // The path /srv/fin.txt has 12 characters, so 12 gives 60 and 13 succeeds. Here the size
  // includes the terminator, unlike the price lookup, where it does not.
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "010320", "010320", path, 12), 60);
  // The buffer is emptied on this failure, so the caller cannot mistake the old text for the
  // report's path.
  EXPECT_STREQ(path, "");
  EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "010320", "010320", path, 13), 0);
  EXPECT_STREQ(path, "/srv/fin.txt");
}

// The period may begin on 01/01/1970 in any zone, as its header says: in UTC
// its midnight is second 0, which the date reader took for a failure (59);
// east of UTC it is before second 0 and goes out as such. The day before is
// refused everywhere.
TEST_F(StoresvcEstoque, RelatorioDesdeOPrimeiroDia1970) {
  fs::remove("YMWS0000.CFG");
  configura("YMWS6002.CFG");
  servidor.script("{\"geraRelatorioDeFinalizadoras\":" +
                  resposta_paf("geraRelatorioDeFinalizadoras", "<path>/srv/fin.txt</path>") + "}");
  const char* tz = std::getenv("TZ");
  // Copied into a string because the pointer from getenv may not survive the setenv calls below.
  // The optional keeps an unset variable apart from an empty one.
  const std::optional<std::string> antes = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
  struct Caso {
    const char* tz;
    long primeiro_dia;
  };
  // Local midnight in UTC seconds: São Paulo is three hours behind, so its day begins at 3 times
  // 3600, or 10800; Berlin is one hour ahead and begins at -3600.
  for (const Caso& c : {Caso{"UTC", 0}, Caso{"America/Sao_Paulo", 10800}, Caso{"Europe/Berlin", -3600}}) {
    SCOPED_TRACE(c.tz);
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    char path[32] = "x";
    // The two-digit year 70 is read as 1970, where 20 was read as 2020 in the test above.
    EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/01/1970", "010170", path, sizeof path), 0);
    EXPECT_STREQ(path, "/srv/fin.txt");
    // In Berlin the period goes out as -3600 to 82799, so a negative number must pass through the
    // member unchanged.
    EXPECT_NE(operacao(ultima(), "geraRelatorioDeFinalizadoras")
                  .find("<inicio>" + std::to_string(c.primeiro_dia) + "</inicio><fim>" +
                        std::to_string(c.primeiro_dia + 86399) + "</fim>"),
              std::string::npos);
    const size_t enviados = servidor.requests().size();
    // The refusal cannot rest on the sign of the seconds, because Berlin's -3600 was accepted just
    // above; what counts is the calendar day.
    EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "31/12/1969", "01/01/1970", path, sizeof path), 59);
    EXPECT_EQ(PDVYMWS_gera_relatorio_finalizadoras(3, 0, "1", 4, "01/01/1970", "31/12/1969", path, sizeof path), 59);
    EXPECT_EQ(servidor.requests().size(), enviados);
  }
  // The zone belongs to the whole process, so it is put back for the tests that follow. A variable
  // that was not set before is removed again rather than left empty.
  if (antes)
    ::setenv("TZ", antes->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// ---- Back office ----

using StoresvcRetaguarda = StoresvcServicos;

// A family-01 request: "Y", family at 7-8, service at 9-10, operation at
// 44-46, store at 183-187.
std::string requisicao_01(int servico, int operacao, int loja) {
  // Starts from blanks and overwrites fields in place. Each replacement has the length of the
  // field it covers, so the later offsets stay valid and the text keeps its 200 characters.
  std::string t(200, ' ');
  char b[8];
  t[0] = 'Y';
  // Family and service are adjacent and written together: service 1 gives "0101" for positions 7
  // to 10.
  std::snprintf(b, sizeof b, "01%02d", servico);
  t.replace(7, 4, b);
  std::snprintf(b, sizeof b, "%03d", operacao);
  t.replace(44, 3, b);
  // Store 1234 becomes "01234", the same five digits that end the names of the per-store files.
  std::snprintf(b, sizeof b, "%05d", loja);
  t.replace(183, 5, b);
  return t;
}

TEST_F(StoresvcRetaguarda, ArquivosDeConfiguracao) {
  fs::remove("YMWS0000.CFG");
  responde_retorno("RESPOSTA");
  // YRTG0000.CFG is read again as the operation layer: it wins over 0099.
  write_file("YRTG0000.CFG", "endereco=" + servidor.lugar() + "\n");
  // This address refuses connections, so success of the call below proves that it was overridden.
  write_file("YRTG0099.CFG", "endereco=127.0.0.1:" + std::to_string(yvtest::refused_port()) + "\n");
  // The text does not begin with "Y", so it is no family request and the YRTG files apply, not the
  // RT ones.
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, "X qualquer"), 0);
  EXPECT_EQ(read_file("saida.txt"), "RESPOSTA");
  auto r = ultima();
  EXPECT_EQ(r.target, "/" + servidor.tag() + "/Retaguarda");
  EXPECT_EQ(r.header("SOAPAction"), "\"urn:Retaguarda-Retaguarda#acessaRetaguarda\"");
  EXPECT_EQ(operacao(r, "acessaRetaguarda"), "<ns:acessaRetaguarda><ACodLojaTrans>3</ACodLojaTrans><ACodPDVTrans>4"
                                             "</ACodPDVTrans><ACodLoja>5</ACodLoja><entrada>X qualquer</entrada>"
                                             "</ns:acessaRetaguarda>");

  // Service 1, operation 2, store 1234: the eight layers, the last one
  // winning, the per-store general layer read.
  const std::vector<std::string> arquivos = {"RT010000.CFG",      "RT010100.CFG",      "RT010199.CFG",
                                             "RT010102.CFG",      "RT01000001234.CFG", "RT01010001234.CFG",
                                             "RT01019901234.CFG", "RT01010201234.CFG"};
  // Each layer names a path with its own index, so the request target reveals which file had the
  // last word.
  for (size_t i = 0; i < arquivos.size(); ++i)
    write_file(arquivos[i], "endereco=" + servidor.lugar() + "\npath=camada" + std::to_string(i) + "/\n");
  const std::string entrada = requisicao_01(1, 2, 1234);
  // Runs from index 7 down to 0; the test comes before the decrement, so the unsigned index never
  // wraps inside the body. Each round expects the highest remaining layer to win and then removes
  // it: camada7 first, then camada6, and at last camada0 from RT010000.CFG alone.
  for (size_t ultimo = arquivos.size(); ultimo-- > 0;) {
    SCOPED_TRACE(arquivos[ultimo]);
    EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, entrada.c_str()), 0);
    EXPECT_EQ(ultima().target, "/" + servidor.tag() + "/camada" + std::to_string(ultimo) + "/Retaguarda");
    fs::remove(arquivos[ultimo]);
  }
  // Service 3: operation 0 and no store layers.
  write_file("RT010300.CFG", "endereco=" + servidor.lugar() + "\npath=s3/\n");
  // A decoy for store 3: if the per-store layer were read for this service, "nunca" would appear
  // in the target.
  write_file("RT01030000003.CFG", "path=nunca\n");
  // The request names operation 2, yet RT010300.CFG, with 00 in the operation's place, is the file
  // that supplies the path.
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, requisicao_01(3, 2, 3).c_str()), 0);
  EXPECT_EQ(ultima().target, "/" + servidor.tag() + "/s3/Retaguarda");
}

// The ring of ten traced pairs; an empty answer is an empty file; failures.
TEST_F(StoresvcRetaguarda, RastrosEFalhas) {
  configura("YRTG0000.CFG");
  PDVYMWS_log_opcoes = 8;
  // One call more than the ring holds: the eleventh has number 11 modulo 10, which is 1, and
  // overwrites the first pair. The tenth lands on 0, and the ninth stays as written.
  for (int i = 1; i <= 11; ++i) {
    responde_retorno("R" + std::to_string(i));
    EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, ("T" + std::to_string(i)).c_str()), 0);
  }
  EXPECT_EQ(read_file("YRTG_1TX.TXT"), "T11");
  EXPECT_EQ(read_file("YRTG_1RX.TXT"), "R11");
  EXPECT_EQ(read_file("YRTG_0TX.TXT"), "T10");
  EXPECT_EQ(read_file("YRTG_9RX.TXT"), "R9");
  // Tracing is switched off again so that the calls below do not write to the ring.
  PDVYMWS_log_opcoes = 0;

  responde_retorno("");
  // Old content is put in place first, so an empty file afterwards shows that an empty answer
  // replaces it and is not taken for a missing one.
  write_file("saida.txt", "antiga");
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, "T"), 0);
  EXPECT_TRUE(fs::exists("saida.txt"));
  EXPECT_EQ(read_file("saida.txt"), "");

  write_file("saida.txt", "antiga");
  responde("{\"status\":500}");
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, "T"), 13);
  // When the exchange itself fails, the caller's file is not touched, in contrast to the empty
  // answer above.
  EXPECT_EQ(read_file("saida.txt"), "antiga");
  responde_retorno("R");
  // The directory does not exist, so the answer arrives but cannot be stored, and the result is
  // 61.
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "nao/existe/saida.txt", 5, "T"), 61);
  const size_t enviados = servidor.requests().size();
  // Null arguments are refused ahead of the exchange, as the unchanged request count shows.
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, nullptr, 5, "T"), 59);
  EXPECT_EQ(PDVYMWS_acessa_retaguarda(3, 4, "saida.txt", 5, nullptr), 59);
  EXPECT_EQ(servidor.requests().size(), enviados);
}

}  // namespace
