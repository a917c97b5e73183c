// Tests of the partner client bridge against the scripted TradeVision stand-in.
#include <gtest/gtest.h>

#include <string>

#include "tecladosusb_roteiro.hpp"
#include "tradebridge.h"
#include "yvtest.hpp"
#include "yxml.h"

namespace {

using yvtest::write_file;

// A request document with the common fields and the operation's own.
std::string envio(const std::string& operacao, const std::string& campos = "",
                  const std::string& loja = "<LOJA>12</LOJA>") {
  // An empty loja leaves the LOJA element out altogether, which is not the same as sending it
  // empty: the first answers 21, the second 1. The values are pasted in unescaped, so callers pass
  // text that is already valid XML.
  return "<ENVIO><PDV>3</PDV>" + loja + "<OPERACAO>" + operacao + "</OPERACAO>" + campos + "</ENVIO>";
}

// Owns the response handle and discards it on destruction, so a copy would discard the same
// document twice. The initial codigo of -1 is none of the bridge's result codes.
struct Resposta {
  int codigo = -1;
  bool escrita = false;
  std::string campo(const char* nome) {
    char b[2048] = {};
    // An element that cannot be read fails the test here under its own name, rather than just
    // comparing as an empty text.
    EXPECT_EQ(YXML_extrai_texto_de_tag(&h, -1, nome, b, sizeof b, 0), 0) << nome;
    return b;
  }
  // Has to start null because the bridge writes only into an empty handle; hence a fresh Resposta
  // for each request.
  YXML* h = nullptr;
  ~Resposta() { YXML_descarta(&h); }
};

// Gives each test a scripted partner library, its own log base and a configuration with one
// channel. The bridge's channels are process-wide, so the fixture also has to clear them between
// tests.
class Tradebridge : public ::testing::Test {
 protected:
  explicit Tradebridge(const char* arquivo = "libTradeVisionClient.so") : parceiro_(arquivo) {}
  void SetUp() override {
    ASSERT_TRUE(parceiro_.carregado());
    yvtest::log_base_here();
    // Only the file is written here. The channel comes into being when a test calls
    // YNOTFTRN_inicializa or sends its first request.
    write_file("YNTFT000.CFG", "TIPO01=1\n");
  }
  // A channel left over would keep the next test's first request from reading its own
  // configuration, since a request loads it only while no channel exists.
  void TearDown() override { YNOTFTRN_finaliza(); }

  // Runs the request; the response's code and whether one was written.
  int executa(const std::string& xml, Resposta& r) {
    YXML* e = nullptr;
    EXPECT_EQ(YXML_carrega_string(&e, xml.c_str()), 0);
    r.codigo = YNOTFTRN_executa(&r.h, &e);
    YXML_descarta(&e);
    // A result code alone does not tell whether a document was produced: 8 comes both with and
    // without one. The handle does.
    r.escrita = r.h != nullptr;
    return r.codigo;
  }

  // As a member it outlives TearDown, so the finish call made there still reaches the scripted
  // library.
  tecladosusb::Roteiro parceiro_;
};

// Only kind 1 makes a channel, whatever key names it; "01" is 1.
TEST_F(Tradebridge, ConfigurationKeepsOneChannelPerKindOne) {
  struct Case { const char* cfg; int ret; int canais; };
  // Key case does not matter and a leading zero is accepted, so "tipo01=1" with "TIPO03=01" gives
  // two channels. "1x" is not all digits, an empty value names nothing, and TIPO04 is not among
  // the keys read; those leave no channel and answer 3.
  const Case cases[] = {{"TIPO01=2\nTIPO02=1\n", 0, 1},   {"TIPO01=01\n", 0, 1},
                        {"tipo01=1\nTIPO03=01\n", 0, 2},   {"TIPO01=1x\nTIPO02=\n", 3, 0},
                        {"TIPO04=1\n", 3, 0},              {"", 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg);
    write_file("YNTFT000.CFG", c.cfg);
    // The counts below are per case, so the calls recorded for the previous case must go first.
    parceiro_.limpa();
    EXPECT_EQ(YNOTFTRN_inicializa(), c.ret);
    EXPECT_EQ(parceiro_.conta("GetDllVersion"), c.canais);
    EXPECT_EQ(parceiro_.conta("GetDecimals"), c.canais);
  }
  // No explicit initialisation is needed: the last case above ended with no channel, so the
  // request below loads this file itself.
  write_file("YNTFT000.CFG", "TIPO01=1\nTIPO02=1\n");
  parceiro_.limpa();
  Resposta r;
  EXPECT_EQ(executa(envio("7", "<NUM_CUPOM>55</NUM_CUPOM>"), r), 0);
  EXPECT_EQ(parceiro_.conta("CancelaCupom"), 2);  // every operation runs on each channel
  EXPECT_NE(yvtest::read_folder("base/LOGYNTF").find("tipo=1"), std::string::npos);
}

TEST_F(Tradebridge, MissingConfigurationAnswersThreeWithoutResponse) {
  std::remove("YNTFT000.CFG");
  Resposta r;
  EXPECT_EQ(executa(envio("0"), r), YNOTFTRN_SEM_CONFIGURACAO);
  EXPECT_FALSE(r.escrita);
  // The failed request left r.h empty, so its address can serve as either argument while the other
  // one is null.
  EXPECT_EQ(YNOTFTRN_executa(nullptr, &r.h), YNOTFTRN_ARGUMENTO);
  EXPECT_EQ(YNOTFTRN_executa(&r.h, nullptr), YNOTFTRN_ARGUMENTO);
}

TEST_F(Tradebridge, CommonFieldsAreValidated) {
  struct Case { std::string xml; int codigo; const char* mensagem; };
  // The cases also fix the order of the checks: "-1" answers 5 because the sign is a non-digit,
  // before the range is considered, while "8" is all digits and fails only the range 0 to 7 with
  // 6.
  const Case cases[] = {
      {envio("0"), 0, "Sucesso"},
      {envio("8"), 6, "YNOTFTRN_executa() [ret=6]"},
      {envio("1", "", ""), 21, "YNOTFTRN_executa() [ret=21]"},
      {envio("1", "", "<LOJA>12a</LOJA>"), 5, "YNOTFTRN_executa() [ret=5]"},
      {envio("1", "", "<LOJA></LOJA>"), 1, "YNOTFTRN_executa() [ret=1]"},
      {envio("-1"), 5, "YNOTFTRN_executa() [ret=5]"},
      {"<OUTRO><PDV>1</PDV></OUTRO>", 20, "YNOTFTRN_executa() [ret=20]"},
      {envio("1"), 21, "YNOTFTRN_executa() [ret=21]"},  // no CPF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    Resposta r;
    EXPECT_EQ(executa(c.xml, r), c.codigo);
    // Fatal, because the field reads below need a document. Even a wrong root or a missing field
    // is answered with CODIGO and MENSAGEM.
    ASSERT_TRUE(r.escrita);
    EXPECT_EQ(r.campo("CODIGO"), std::to_string(c.codigo));
    EXPECT_EQ(r.campo("MENSAGEM"), c.mensagem);
  }
  EXPECT_EQ(parceiro_.conta("ConsultaCPFEx"), 0);
}

TEST_F(Tradebridge, CustomerQuery) {
  // Values separated by "|" answer successive calls: the first query gets 0 and no entity, the
  // second gets 1 and the name. For this function 0 is the refusal and 1 the success, the reverse
  // of the coupon functions.
  parceiro_.define("ConsultaCPFEx", "0|1");
  parceiro_.define("entidade", "|ASSOCIACAO XYZ");
  Resposta recusa;
  EXPECT_EQ(executa(envio("1", "<CPF>12345678909</CPF>"), recusa), 8);
  EXPECT_EQ(recusa.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_ConsultaCPF() [ret=0]");
  Resposta achou;
  EXPECT_EQ(executa(envio("1", "<CPF>12345678909</CPF>"), achou), 0);
  EXPECT_EQ(achou.campo("MENSAGEM"), "Sucesso");
  EXPECT_EQ(achou.campo("ENTIDADE"), "ASSOCIACAO XYZ");
  EXPECT_EQ(parceiro_.chamadas().back(), "ConsultaCPFEx(\"12345678909\",50)");
}

TEST_F(Tradebridge, ProductListAndCouponOpening) {
  // The first call returns 3 and is accepted, the second returns 0 and becomes result 8.
  parceiro_.define("ConsultaProdutos", "3|0");
  parceiro_.define("lista", "A;B;C");
  Resposta lista;
  EXPECT_EQ(executa(envio("2"), lista), 0);
  EXPECT_EQ(lista.campo("LISTA_PRODUTOS"), "A;B;C");
  Resposta vazia;
  EXPECT_EQ(executa(envio("2"), vazia), 8);
  EXPECT_EQ(vazia.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_ConsultaProdutos() [ret=0]");

  // Here 0 is success, so the same request passes the first time and is refused with 3 the second
  // time.
  parceiro_.define("AbrirCupom", "0|3");
  const std::string campos =
      "<CNPJ>11222333000181</CNPJ><NUM_CUPOM>123</NUM_CUPOM><NUM_SERIE>S1</NUM_SERIE>"
      "<VENDEDOR>Jo\xC3\xA3o</VENDEDOR><CPF>1</CPF>";
  Resposta aberto;
  EXPECT_EQ(executa(envio("5", campos), aberto), 0);
  // The seller's "ã" enters as the two UTF-8 bytes C3 A3 and must reach the partner as the single
  // Latin-1 byte E3.
  EXPECT_EQ(parceiro_.chamadas().back(), "AbrirCupom(\"11222333000181\",\"123\",\"S1\",\"Jo\xE3o\",\"1\")");
  Resposta recusado;
  EXPECT_EQ(executa(envio("5", campos), recusado), 8);
  EXPECT_EQ(recusado.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_AbrirCupom() [ret=3]");
}

// Price and quantity marks become the partner's separator; the discounts
// come back with ".".
TEST_F(Tradebridge, ItemDiscountUsesThePartnerSeparator) {
  struct Case { const char* decimais; const char* valor; const char* qtde; const char* passa; };
  // Marks are exchanged one for one and none is dropped: with separator ".", "1.000,00" becomes
  // "1.000.00". With ",", "12.50" becomes "12,50".
  const Case cases[] = {{".", "12,50", "1,000", "\"12.50\",\"1.000\""},
                        {".", "1.000,00", "2", "\"1.000.00\",\"2\""},
                        {",", "12.50", "3.5", "\"12,50\",\"3,5\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.valor);
    parceiro_.define("decimais", c.decimais);
    // Must equal the NUM_ITEM sent below; a different returned number would give 8 and no
    // response.
    parceiro_.define("item", "7");
    parceiro_.define("desc_unit", "1,25");
    parceiro_.define("desc_total", "2,50");
    // The separator is asked for when the channel is set up, so each case has to initialise again;
    // otherwise the last one would still run with ".".
    ASSERT_EQ(YNOTFTRN_inicializa(), 0);
    Resposta r;
    EXPECT_EQ(executa(envio("3", std::string("<NUM_ITEM>7</NUM_ITEM><COD_PRODUTO>789</COD_PRODUTO>") +
                                     "<VALOR_UNITARIO>" + c.valor + "</VALOR_UNITARIO><QUANTIDADE>" + c.qtde +
                                     "</QUANTIDADE>"),
                      r),
              0);
    const auto ch = parceiro_.chamadas();
    // Guards the index below. Desconto is the last call but one, because a successful discount is
    // followed by a further call that fetches its result.
    ASSERT_GE(ch.size(), 2u);
    EXPECT_EQ(ch[ch.size() - 2], std::string("Desconto(\"7\",\"789\",") + c.passa + ")");
    EXPECT_EQ(r.campo("NUM_ITEM"), "7");
    EXPECT_EQ(r.campo("VALDESC_UNITARIO"), "1.25");
    EXPECT_EQ(r.campo("VALDESC_TOTAL"), "2.50");
  }
}

TEST_F(Tradebridge, ItemDiscountFailures) {
  const std::string campos =
      "<NUM_ITEM>7</NUM_ITEM><COD_PRODUTO>789</COD_PRODUTO><VALOR_UNITARIO>1</VALOR_UNITARIO>"
      "<QUANTIDADE>1</QUANTIDADE>";
  // The request asks for item 7 and the partner answers for item 8, so the code is 8 and no
  // document is written.
  parceiro_.define("item", "8");
  Resposta outro_item;
  EXPECT_EQ(executa(envio("3", campos), outro_item), 8);
  EXPECT_FALSE(outro_item.escrita);

  parceiro_.define("Desconto", "4");
  Resposta recusa;
  EXPECT_EQ(executa(envio("3", campos), recusa), 8);
  EXPECT_EQ(recusa.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_Desconto() [ret=4]");
  // Desconto has to succeed again, or the request would stop there and never reach the failing
  // Retorno. Unlike the item mismatch, this failure does write a response.
  parceiro_.define("Desconto", "0");
  parceiro_.define("Retorno", "2");
  Resposta sem_retorno;
  EXPECT_EQ(executa(envio("3", campos), sem_retorno), 8);
  EXPECT_EQ(sem_retorno.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_Retorno() [ret=2]");
}

TEST_F(Tradebridge, CouponClosingWritesTheFinalMessage) {
  Resposta vazia;
  // No final message is scripted yet. Closing still succeeds, MSG_FINAL is present but empty, and
  // the log shows the absent text as "<null>".
  EXPECT_EQ(executa(envio("6"), vazia), 0);
  EXPECT_EQ(vazia.campo("MSG_FINAL"), "");
  EXPECT_NE(yvtest::read_folder("base/LOGYNTF").find("msgfinal:<null>"), std::string::npos);
  parceiro_.define("msg_final", "Obrigado");
  Resposta cheia;
  EXPECT_EQ(executa(envio("6"), cheia), 0);
  EXPECT_EQ(cheia.campo("MSG_FINAL"), "Obrigado");
  parceiro_.define("FecharCupomEx", "5");
  Resposta recusa;
  EXPECT_EQ(executa(envio("6"), recusa), 8);
  EXPECT_EQ(recusa.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_FecharCupom() [ret=5]");
  EXPECT_EQ(parceiro_.chamadas().back(), "FecharCupomEx(328)");
}

TEST_F(Tradebridge, CancellationsAndFinish) {
  parceiro_.define("CancelaItem", "0|6");
  Resposta item;
  EXPECT_EQ(executa(envio("4", "<NUM_ITEM>3</NUM_ITEM>"), item), 0);
  EXPECT_EQ(parceiro_.chamadas().back(), "CancelaItem(\"3\")");
  Resposta recusa;
  EXPECT_EQ(executa(envio("4", "<NUM_ITEM>3</NUM_ITEM>"), recusa), 8);
  EXPECT_EQ(recusa.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=8] - TradeVision_CancelaItem() [ret=6]");
  Resposta cupom;
  EXPECT_EQ(executa(envio("7", "<NUM_CUPOM>123456789</NUM_CUPOM>"), cupom), 0);
  EXPECT_EQ(parceiro_.chamadas().back(), "CancelaCupom(\"123456789\")");  // the field's 9 characters

  parceiro_.limpa();
  EXPECT_EQ(YNOTFTRN_finaliza(), 0);
  EXPECT_EQ(parceiro_.conta("Finaliza"), 1);
  Resposta depois;
  EXPECT_EQ(executa(envio("0"), depois), 0);  // configured again on the next request
  // Both calls came after the clearing above: YNOTFTRN_finaliza reads the configuration again
  // before finishing, and the next request loads it once more.
  EXPECT_EQ(parceiro_.conta("GetDllVersion"), 2);
}

// A field longer than its size answers 1 with the common response and no
// partner call, where it went cut to the size ("123456789012" cancelled
// receipt 123456789); the operation code is read whole (twenty digits
// were cut to their first nineteen, "00...0" operation 0); a kind past 64
// bits names no channel.
TEST_F(Tradebridge, CamposQueNaoCabem) {
  struct Caso {
    std::string xml;
    const char* funcao;  // the partner call, when it is made
  };
  // Nineteen zeros plus a digit make twenty characters, one too many for OPERACAO. Dropping one
  // zero before "4" gives nineteen, which fit and run operation 4.
  const std::string zeros(19, '0');
  // The sizes are tried at their edges: ten digits for a NUM_CUPOM of 9, "1000" against "999" for
  // a NUM_ITEM of 3, twenty characters for a VENDEDOR of 19 and eight for a QUANTIDADE of 7.
  const Caso casos[] = {
      {envio("7", "<NUM_CUPOM>123456789012</NUM_CUPOM>"), nullptr},
      {envio("7", "<NUM_CUPOM>1234567890</NUM_CUPOM>"), nullptr},
      {envio("4", "<NUM_ITEM>1000</NUM_ITEM>"), nullptr},
      {envio("4", "<NUM_ITEM>999</NUM_ITEM>"), "CancelaItem"},
      {envio("5", "<CNPJ>11222333000181</CNPJ><NUM_CUPOM>1</NUM_CUPOM><NUM_SERIE>S</NUM_SERIE><VENDEDOR>" +
                      std::string(20, 'V') + "</VENDEDOR><CPF>1</CPF>"),
       nullptr},
      {envio("3", "<NUM_ITEM>1</NUM_ITEM><COD_PRODUTO>7</COD_PRODUTO><VALOR_UNITARIO>1.00</VALOR_UNITARIO>"
                  "<QUANTIDADE>12345678</QUANTIDADE>"),
       nullptr},
      {envio(zeros + "0"), nullptr},
      {envio(zeros + "4", "<NUM_ITEM>9</NUM_ITEM>"), nullptr},
      {envio(zeros.substr(1) + "4", "<NUM_ITEM>9</NUM_ITEM>"), "CancelaItem"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.xml);
    parceiro_.limpa();
    Resposta r;
    const int codigo = executa(c.xml, r);
    if (c.funcao != nullptr) {
      EXPECT_EQ(codigo, 0);
      EXPECT_EQ(parceiro_.conta(c.funcao), 1);
      continue;
    }
    EXPECT_EQ(codigo, 1);
    ASSERT_TRUE(r.escrita);
    EXPECT_EQ(r.campo("CODIGO"), "1");
    for (const char* f : {"CancelaCupom", "CancelaItem", "AbrirCupom", "Desconto"}) EXPECT_EQ(parceiro_.conta(f), 0) << f;
  }
  // The values are 2^32+1 and 2^64+1. Cut to 32 or 64 bits respectively each would turn into 1 and
  // wrongly make a channel.
  write_file("YNTFT000.CFG", "TIPO01=4294967297\nTIPO02=18446744073709551617\n");
  YNOTFTRN_finaliza();
  EXPECT_EQ(YNOTFTRN_inicializa(), 3);
}

// Writing descriptors and the reading of fields by descriptor.
TEST_F(Tradebridge, Descriptors) {
  YXML* h = nullptr;
  EXPECT_EQ(YNOTFTRN_inicia_montagem_XML(&h, ""), 0);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(YNOTFTRN_inicia_montagem_XML(&h, "R"), 0);
  // A and B land inside G, the closing entry ends G, and C therefore sits directly under the root
  // R. The null text of B gives an empty element.
  const YNOTFTRN_campo_escrita escrita[] = {
      {YNOTFTRN_ABRE, "G", nullptr}, {YNOTFTRN_TEXTO, "A", "x&y"}, {YNOTFTRN_TEXTO, "B", nullptr},
      {YNOTFTRN_FECHA, nullptr, nullptr}, {YNOTFTRN_TEXTO, "C", "3"}};
  const YNOTFTRN_escrita de{5, escrita};
  EXPECT_EQ(YNOTFTRN_monta_XML(&h, &de), 0);
  // Both bad entries are tried while the document is open; their refusal leaves it usable, as it
  // is then ended and read back.
  const YNOTFTRN_campo_escrita ruins[] = {{YNOTFTRN_TEXTO, "", "x"}, {9, "D", "x"}};
  for (const auto& r : ruins) {
    const YNOTFTRN_escrita d1{1, &r};
    EXPECT_EQ(YNOTFTRN_monta_XML(&h, &d1), YNOTFTRN_ARGUMENTO);
  }
  EXPECT_EQ(YNOTFTRN_fecha_montagem_XML(&h), 0);
  // c has room for exactly "3" and its NUL.
  char a[8], c[2];
  YNOTFTRN_campo_leitura leitura[] = {{YNOTFTRN_TEXTO, "C", c, sizeof c}};
  const YNOTFTRN_leitura dl{1, leitura};
  EXPECT_EQ(YNOTFTRN_le_XML(&h, &dl), 0);
  EXPECT_STREQ(c, "3");
  // The descriptor dl points at this array, so replacing the entry changes what the next read asks
  // for.
  leitura[0] = {YNOTFTRN_TEXTO, "A", a, sizeof a};
  EXPECT_EQ(YNOTFTRN_le_XML(&h, &dl), YNOTFTRN_LEITURA);  // A is below G, not under the root
  // C does exist under the root, so the answer 7 comes from the entry's kind alone.
  leitura[0] = {YNOTFTRN_ABRE, "C", c, sizeof c};
  EXPECT_EQ(YNOTFTRN_le_XML(&h, &dl), YNOTFTRN_TIPO_LEITURA);
  EXPECT_EQ(YNOTFTRN_le_XML(nullptr, &dl), YNOTFTRN_ARGUMENTO);
  EXPECT_EQ(YNOTFTRN_monta_XML(&h, nullptr), YNOTFTRN_ARGUMENTO);
  EXPECT_EQ(YNOTFTRN_inicia_montagem_XML(nullptr, "R"), YNOTFTRN_ARGUMENTO);
  EXPECT_EQ(YNOTFTRN_inicia_montagem_XML(&h, "R"), YNOTFTRN_INICIO_XML);  // the handle holds a document
  EXPECT_EQ(YNOTFTRN_fecha_montagem_XML(nullptr), YNOTFTRN_ARGUMENTO);
  YXML_descarta(&h);
}

// The build of the partner library without "TradeVision_CancelaItem".
class TradebridgeSemCancela : public Tradebridge {
 protected:
  TradebridgeSemCancela() : Tradebridge("sem_cancela/libTradeVisionClient.so") {}
};

TEST_F(TradebridgeSemCancela, MissingFunctionAnswersNineAndReloads) {
  // The second turn shows that a missing function does not spoil the bridge: another operation
  // works after each failure, and the failure itself repeats with the same code and message.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    Resposta r;
    EXPECT_EQ(executa(envio("4", "<NUM_ITEM>3</NUM_ITEM>"), r), YNOTFTRN_SEM_FUNCAO);
    EXPECT_EQ(r.campo("MENSAGEM"), "YNOTFTRN_executa() [ret=9] - TradeVision_CancelaItem() [ret=9]");
    Resposta outra;
    EXPECT_EQ(executa(envio("7", "<NUM_CUPOM>5</NUM_CUPOM>"), outra), 0);
    EXPECT_EQ(parceiro_.chamadas().back(), "CancelaCupom(\"5\")");
  }
}

}  // namespace
