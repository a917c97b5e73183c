// The partner web services of slots 10..19 against the HTTP peer: the request documents, the descriptor, the replies, the failures and the reply files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "peer.hpp"
#include "posttxn.h"
#include "posttxn_interno.hpp"
#include "posttxn_teste.hpp"
#include "yvtest.hpp"

namespace {

using posttxn_teste::Handle;
using posttxn_teste::resposta_http;
using posttxn_teste::valor;

// Undoes the XML escaping of a request document so that the tests can search it as plain markup.
// "&amp;" is replaced last: "&amp;lt;" must come back as the text "&lt;", and with "&amp;" handled
// first it would turn into "<".
std::string desescapa(std::string t) {
  for (const auto& [de, para] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                 {"&apos;", "'"}, {"&amp;", "&"}}) {
    // The search goes on behind the inserted character, so a "&" just put in is not read again as
    // the start of another entity: "&amp;amp;" gives "&amp;", not "&".
    for (std::size_t i = t.find(de); i != std::string::npos; i = t.find(de, i + para.size()))
      t.replace(i, de.size(), para);
  }
  return t;
}

// The partner's SOAP reply carrying the reply document.
std::string resposta(const std::string& documento) {
  // The reply document travels as escaped text inside one element, not as nested markup, so the
  // client has to unescape it before it can parse it. The element in front of it checks that the
  // client looks for the reply by name and not by position.
  return resposta_http(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
      "<ns:YFimTrnAcessoResponse xmlns:ns=\"urn:YFimTrnNs\"><outro>1</outro><xml_de_resposta>" +
      posttxn_teste::escapa_xml(documento) +
      "</xml_de_resposta></ns:YFimTrnAcessoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Points slot 12 at the peer; the handles of these tests use that slot. The lines in extra go
// behind the address and path, as "opcoes=8" does for the reply files.
void configura(const yvtest::HttpPeer& peer, const std::string& extra = "") {
  yvtest::write_file("YFIMTRN1200.CFG", "endereco=" + peer.endereco() + "\npath=" + peer.tag() + "/ws/\n" + extra);
}

// The request document of a recorded SOAP request.
std::string ida(const yvtest::HttpRequest& r) {
  // The 12 below is the length of "<xml_de_ida>". A request without either tag gives an empty
  // text, so the caller's search fails as an expectation instead of substr throwing.
  const std::size_t a = r.body.find("<xml_de_ida>"), b = r.body.find("</xml_de_ida>");
  if (a == std::string::npos || b == std::string::npos) return "";
  return desescapa(r.body.substr(a + 12, b - a - 12));
}

}  // namespace

TEST(Generico, NotificationRequest) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  peer.script(resposta("<YFimTrn><resultado>4</resultado></YFimTrn>"));
  // The order of the rounds matters: the marker file written in the second one stays on disk, so
  // the round without it has to come first.
  for (bool marcador : {false, true}) {
    SCOPED_TRACE(marcador);
    if (marcador) yvtest::write_file("YFIMTRN_SEM_CAMPOS_NOVOS.TXT", "");
    Handle h(12);
    const FIXVAL v = valor("12.34");
    // The arguments are picked to show their conversion: type -1 goes out as the unsigned
    // 4294967295, the control byte in the second item becomes a blank, and the two items not
    // entered become empty elements.
    EXPECT_EQ(YFIMTRN_notifica_ex(&h, -1, 7, 42, 123456789L, "|A1|B\x01|C", &v, 5, 6, "Ana"), 0);
    EXPECT_EQ(h.e().resultado, 4);
    EXPECT_EQ(h.e().cod_falha, 0);
  }
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/" + peer.tag() + "/ws/YFimTrnPortType");
  EXPECT_EQ(reqs[0].header("SOAPAction"), "\"urn:YFimTrnNs#YFimTrnAcesso\"");
  EXPECT_NE(reqs[0].body.find("<ns:YFimTrnAcesso><ACodLojaTrans>7</ACodLojaTrans><ACodPDVTrans>42</ACodPDVTrans>"
                              "<xml_de_ida>"),
            std::string::npos);
  // The part both documents share, up to the value. What follows it is checked separately, because
  // only that depends on the marker file.
  const std::string comum =
      "<YFimTrn><tratamento>12</tratamento><solicitacao>1</solicitacao><campo01>A1</campo01><campo02>B </campo02>"
      "<campo03>C</campo03><campo04/><campo05/><tipo>4294967295</tipo><loja>7</loja><pdv>42</pdv>"
      "<cupom>123456789</cupom><valor>12.34</valor>";
  const std::string doc0 = ida(reqs[0]), doc1 = ida(reqs[1]);
  EXPECT_NE(doc0.find(comum + "<guiche>5</guiche><nome_operador>Ana</nome_operador><funcao>6</funcao></YFimTrn>"),
            std::string::npos)
      << doc0;
  // The closing tag directly behind the shared part proves that guiche, nome_operador and funcao
  // are all left out once the marker file exists.
  EXPECT_NE(doc1.find(comum + "</YFimTrn>"), std::string::npos) << doc1;
  EXPECT_NE(doc0.find("ISO-8859-1"), std::string::npos);
}

// The value to pay is the partner's amount exactly, as the confirmation
// sends it back; one beyond a FIXVAL, that is no number or has a decimal no
// cent holds ("1.005", once taken as 1.00) is a bad reply (16), never
// stored as another amount, and nothing more is sent.
TEST(Generico, ValueThatDoesNotFitIsABadReply) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  struct Case {
    const char* dado;
    const char* cobrado;  // null: a bad reply
  };
  // The limits are 2^47 - 1 cents, 140737488355327, on both sides; one cent more is refused.
  // "12.340" passes because its third decimal is zero, and an empty element counts as zero.
  const Case cases[] = {{"1407374883553.27", "1407374883553.27"},
                        {"-1407374883553.27", "-1407374883553.27"},
                        {"12.340", "12.34"},
                        {"0.05", "0.05"},
                        {"", "0.00"},
                        {"1.005", nullptr},
                        {"1.0001", nullptr},
                        {"1407374883553.28", nullptr},
                        {"-1407374883553.28", nullptr},
                        {"99999999999999999999", nullptr},
                        {"1e400", nullptr},
                        {"inf", nullptr},
                        {"nan", nullptr},
                        {"abc", nullptr},
                        {"12abc", nullptr},
                        {"1e3", nullptr},
                        {"0x10", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dado);
    peer.script(resposta("<YFimTrn><resultado>2</resultado><valor>" + std::string(c.dado) + "</valor></YFimTrn>"));
    Handle h(12);
    const FIXVAL v = valor("12.34");
    // A value other than zero beforehand, so that the zero expected after a bad reply must have
    // been written by the call.
    h.e().valor_calculado = valor("5.00");
    const std::size_t antes = peer.requests().size();
    // The call answers 0 for a bad reply too; the failure shows only in the state's cod_falha,
    // resultado and display text.
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 7, 42, 1L, "1", &v), 0);
    if (c.cobrado == nullptr) {
      EXPECT_EQ(h.e().cod_falha, 16);
      EXPECT_EQ(h.e().resultado, 4);
      EXPECT_STREQ(h.e().exibicao, "Falha no acesso ao webserver (r=16)");
      EXPECT_EQ(_VALOR_se_zero(&h.e().valor_calculado), 0);
      // Just the calculation itself went out, with no retry after the bad reply.
      EXPECT_EQ(peer.requests().size(), antes + 1);
      continue;
    }
    EXPECT_EQ(h.e().cod_falha, 0);
    EXPECT_EQ(h.e().resultado, 2);
    // The confirmation takes its amount from the state the calculation left. The v passed here is
    // 12.34, so "0.05" coming back as cobrado shows that the partner's amount is used and not the
    // argument.
    EXPECT_EQ(YFIMTRN_confirma_valor(&h, 1, 7, 42, 1L, "1", &v), 0);
    const auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), antes + 2);
    EXPECT_NE(ida(reqs.back()).find("<cobrado>" + std::string(c.cobrado) + "</cobrado></YFimTrn>"),
              std::string::npos)
        << ida(reqs.back());
  }
}

TEST(Generico, Replies) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  peer.script(resposta(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><YFimTrn><resultado>2</resultado><timeout>7</timeout>"
      "<titulo>Parceiro</titulo><impressao>Cupom \xC3\xA9 seu</impressao><exibicao>Ok</exibicao><rodape>fim</rodape>"
      "<sem_confirmar>1</sem_confirmar><valor>3.21</valor><duracao>75</duracao></YFimTrn>"));
  Handle h(12);
  const FIXVAL v = valor("12.34");
  EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 7, 42, 1L, "1", &v), 0);
  EXPECT_EQ(h.e().resultado, 2);
  EXPECT_EQ(h.e().timeout, 7);
  EXPECT_STREQ(h.e().titulo, "Parceiro");
  // The reply declares UTF-8 and writes the letter as C3 A9; the state holds it as the single
  // Latin-1 byte E9.
  EXPECT_STREQ(h.e().impressao, "Cupom \xE9 seu");
  EXPECT_STREQ(h.e().exibicao, "Ok");
  EXPECT_STREQ(h.e().rodape, "fim");
  EXPECT_EQ(h.e().sem_confirmar, 1);
  EXPECT_EQ(h.e().duracao, 75);
  char texto[40];
  _VALOR_vtoa(&h.e().valor_calculado, texto, 2);
  EXPECT_STREQ(texto, "3.21");

  // The confirmation sends what the partner computed, and reads no value.
  peer.script("[{}," + resposta("<YFimTrn><resultado>4</resultado><valor>9</valor></YFimTrn>") + "]");
  // Same handle as the calculation, so the state still holds 3.21 from the first reply. The 9 in
  // this reply must not replace it.
  EXPECT_EQ(YFIMTRN_C_confirma_valor(&h, 1, 7, 42, 1L, "1", &v, &v, 0), 0);
  EXPECT_EQ(h.e().resultado, 4);
  // The second reply has no title and no time-out. Both must be emptied, or "Parceiro" and 7 from
  // the first reply would still be shown.
  EXPECT_STREQ(h.e().titulo, "");
  EXPECT_EQ(h.e().timeout, 0);
  _VALOR_vtoa(&h.e().valor_calculado, texto, 2);
  EXPECT_STREQ(texto, "3.21");
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(ida(reqs[1]).find("<solicitacao>4</solicitacao>"), std::string::npos);
  EXPECT_NE(ida(reqs[1]).find("<cobrado>3.21</cobrado></YFimTrn>"), std::string::npos) << ida(reqs[1]);
}

// A calculation reply without "valor" gives zero; every failure ends alike.
TEST(Generico, Failures) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  struct Case {
    bool configurado;
    std::string script;
    int cod_falha;
  };
  // One way to fail for each code: another root element gives 14, a text that is no XML 16, a
  // missing resultado 18, and an HTTP error or a missing configuration 13. The first row is the
  // success they are compared with.
  const Case cases[] = {
      {true, resposta("<YFimTrn><resultado>1</resultado></YFimTrn>"), 0},
      {true, resposta("<Outro><resultado>1</resultado></Outro>"), 14},
      {true, resposta("nada de xml"), 16},
      {true, resposta("<YFimTrn><timeout>3</timeout></YFimTrn>"), 18},
      {true, resposta_http("erro", 500), 13},
      {false, resposta("<YFimTrn><resultado>1</resultado></YFimTrn>"), 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Removed before each case, since the file of the case before would otherwise configure the
    // last one, which must run without it. Removing a file that does not exist is no error.
    std::filesystem::remove("YFIMTRN1200.CFG");
    if (c.configurado) configura(peer);
    peer.script(c.script);
    Handle h(12);
    // Old contents in the amount and the print text, to show that the call clears what an earlier
    // operation left, whether it succeeds or fails.
    h.e().valor_calculado = valor("5.00");
    std::strcpy(h.e().impressao, "antes");
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 7, 42, 1L, "1", &v), 0);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    EXPECT_STREQ(h.e().impressao, "");
    if (c.cod_falha == 0) {
      EXPECT_EQ(h.e().resultado, 1);
      EXPECT_EQ(_VALOR_se_zero(&h.e().valor_calculado), 0);
      continue;
    }
    EXPECT_EQ(h.e().resultado, YFIMTRN_RES_ENCERRADO);
    EXPECT_EQ(h.e().timeout, 0);
    EXPECT_STREQ(h.e().titulo, "FALHA (YFimTrn12)");
    EXPECT_EQ(h.e().exibicao, "Falha no acesso ao webserver (r=" + std::to_string(c.cod_falha) + ")");
    EXPECT_STREQ(h.e().rodape, "");
  }
}

// From the descriptor file when it has one, else asked of the partner once
// per initialisation; empty when that fails.
TEST(Generico, Descriptor) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  yvtest::write_file("FIMTRN12.CFG", "descritor=|1|CARTAO          0710010000|\n");
  peer.script(resposta("<YFimTrn><descritor>|1|PARCEIRO        0712010000|</descritor></YFimTrn>"));
  char d[300];
  YFIMTRN_objeto h;
  YFIMTRN_cria(&h);
  ASSERT_EQ(YFIMTRN_inicializou(&h, 12, d, sizeof d), 1);
  EXPECT_STREQ(d, "|1|CARTAO          0710010000|");
  // The descriptor in the file is enough: the partner is not contacted, although its scripted
  // reply holds another one.
  EXPECT_EQ(peer.requests().size(), 0u);

  // The file still exists but has no descriptor entry, so the partner has to be asked.
  yvtest::write_file("FIMTRN12.CFG", "OUTRA=1\n");
  for (int vez = 0; vez < 2; ++vez) {
    ASSERT_EQ(YFIMTRN_inicializou(&h, 12, d, sizeof d), 1);
    EXPECT_STREQ(d, "|1|PARCEIRO        0712010000|");
    YFIMTRN_pega_descritor(&h, d, sizeof d);
    EXPECT_STREQ(d, "|1|PARCEIRO        0712010000|");
  }
  const auto reqs = peer.requests();
  // Four reads of the descriptor but two requests: each initialisation asks once, and
  // YFIMTRN_pega_descritor returns what was stored.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(ida(reqs[0]).find("<YFimTrn><tratamento>12</tratamento><solicitacao>2</solicitacao></YFimTrn>"),
            std::string::npos)
      << ida(reqs[0]);

  peer.script(resposta("<YFimTrn><resultado>0</resultado></YFimTrn>"));
  // A partner reply without a descriptor does not make the initialisation fail: it answers 1, and
  // the descriptor is marked ready although it is empty.
  ASSERT_EQ(YFIMTRN_inicializou(&h, 12, d, sizeof d), 1);
  EXPECT_STREQ(d, "");
  EXPECT_EQ(h.estado->descritor_pronto, 1);
  YFIMTRN_destroi(&h);
}

// With log option 8 every reply document is kept in a numbered file.
TEST(Generico, ReplyFiles) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer, "opcoes=8\n");
  peer.script(resposta("<YFimTrn><resultado>3</resultado></YFimTrn>"));
  Handle h(12);
  const FIXVAL v = valor("1.00");
  // Both calls get the same reply, yet each must write its own file, 001 and then 002.
  for (int vez = 0; vez < 2; ++vez) EXPECT_EQ(YFIMTRN_notifica(&h, 1, 7, 42, 1L, "1", &v), 0);
  EXPECT_NE(yvtest::read_file("FIMTRNR001.XML").find("<resultado>3</resultado>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("FIMTRNR002.XML"));
  EXPECT_FALSE(std::filesystem::exists("FIMTRNR003.XML"));
  // The 1000th file is 000, the next one 001 again.
  unsigned n = 0;
  // The wrap-around is checked on the counter function alone, which avoids a thousand calls: 999
  // steps from 0 reach 999.
  for (int i = 0; i < 999; ++i) n = posttxn::proximo_arquivo_resposta(n);
  EXPECT_EQ(n, 999u);
  EXPECT_EQ(n = posttxn::proximo_arquivo_resposta(n), 0u);
  EXPECT_EQ(posttxn::proximo_arquivo_resposta(n), 1u);
}

// The partner's numbers are read whole within 32 bits: a result, time-out,
// flag or duration past them or no number makes the reply unusable
// (cod_falha 16), where they were cut ("4294967300" as 4) or read as 0.
// Empty optional numbers stay 0; an empty result is no result.
TEST(Generico, NumerosDaResposta) {
  yvtest::HttpPeer peer;
  ASSERT_TRUE(peer.ok());
  configura(peer);
  struct Caso {
    std::string resto;
    int cod_falha;
  };
  // The first row holds both ends of the 32-bit range. 4294967300 is 2^32 + 4, which cut to 32
  // bits would pass as result 4. An empty resultado gives 16, while a missing one gives 18 in the
  // failure test above.
  const Caso casos[] = {
      {"<resultado>2147483647</resultado><timeout>-2147483648</timeout>", 0},
      {"<resultado>4</resultado><timeout></timeout><duracao> </duracao>", 0},
      {"<resultado>4294967300</resultado>", 16},
      {"<resultado>4x</resultado>", 16},
      {"<resultado></resultado>", 16},
      {"<resultado>4</resultado><timeout>10s</timeout>", 16},
      {"<resultado>4</resultado><timeout>2147483648</timeout>", 16},
      {"<resultado>4</resultado><sem_confirmar>99999999999</sem_confirmar>", 16},
      {"<resultado>4</resultado><duracao>1e3</duracao>", 16},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resto);
    peer.script(resposta("<YFimTrn>" + c.resto + "</YFimTrn>"));
    Handle h(12);
    const FIXVAL v = valor("1.00");
    EXPECT_EQ(YFIMTRN_calcula_valor(&h, 1, 7, 42, 1L, "1", &v), 0);
    EXPECT_EQ(h.e().cod_falha, c.cod_falha);
    if (c.cod_falha != 0) {
      EXPECT_EQ(h.e().resultado, 4);
      EXPECT_STREQ(h.e().exibicao, "Falha no acesso ao webserver (r=16)");
    }
  }
}
