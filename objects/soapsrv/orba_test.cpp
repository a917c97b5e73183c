// The remote-operation model: variables and their value area, the eight value types, requests, responses, peripherals and the class slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bin.h"
#include "binq.h"
#include "datac.h"
#include "obj_teste.hpp"
#include "soapsrv_orba.h"

using objteste::captura;

namespace {

// The text is copied into a std::string before the stream is released, so the result points at
// nothing the stream held. A stream with no text gives an empty string.
std::string grava(YNo* no) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YNo_gravaEm(no, s);
  std::string r = YStream_str(s) != nullptr ? YStream_str(s) : "";
  YliberaObjeto(s);
  return r;
}

// The reverse of grava: builds a node from its XML text. The stream is only borrowed for the read,
// while the node passes to the caller, who must release it as carrega does.
YNo* le(const std::string& texto) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YStream_vaiLer(s, texto.data(), texto.size());
  YNo* no = nullptr;
  YalocaObjeto(&no, YNo_rtti);
  YNo_leDe(no, s);
  YliberaObjeto(s);
  return no;
}

// Each test gets an operation of its own. Variables created with a null address live in its value
// area; the others point at locals of the test body. Those locals are already gone when TearDown
// releases the operation, so the release must not depend on them.
class Operacao : public ::testing::Test {
 protected:
  void SetUp() override { YalocaObjeto(&op, Yorba_Operacao_rtti); }
  void TearDown() override { YliberaObjeto(op); }

  // The dialog written into a response named r.
  std::string resposta() {
    YNo* r = nullptr;
    YalocaObjeto(&r, YNo_rtti);
    YNo_setNome(r, "r");
    Yorba_Operacao_descarregaNaResposta(op, r);
    std::string texto = grava(r);
    YliberaObjeto(r);
    return texto;
  }
  // The value the variable writes, alone.
  std::string valor(Yorba_Variavel* v) {
    // The value is fetched back from the "valor" child that the variable writes, so a variable
    // that writes none shows up as an empty string instead of a null pointer.
    YNo* campo = nullptr;
    YalocaObjeto(&campo, YNo_rtti);
    Yorba_Variavel_gravaEmYNo(v, campo);
    std::string texto = YNo_getString(campo, "valor") != nullptr ? YNo_getString(campo, "valor") : "";
    YliberaObjeto(campo);
    return texto;
  }
  // Loads a request text into op and hands back what was thrown, if anything. Catching it here
  // lets the request node be released on both paths. The text is parsed outside captura, so only
  // refusals by the operation itself are reported, not parsing errors.
  objteste::Lancado carrega(const std::string& pedido) {
    YNo* req = le(pedido);
    auto r = captura([&] { Yorba_Operacao_carregaDaRequisicao(op, req); });
    YliberaObjeto(req);
    return r;
  }

  Yorba_Operacao* op = nullptr;
};

}  // namespace

TEST_F(Operacao, AnExistingNameGivesTheExistingVariable) {
  Yorba_Variavel* v = Yorba_Operacao_criaVariavel(op, "v", Yorba_Tipo_getTipoId(), nullptr, 4);
  // The second call asks for another type and 900 bytes, but the name decides: the type, the size
  // and the 4 bytes taken from the area all stay as the first call left them.
  EXPECT_EQ(Yorba_Operacao_criaVariavel(op, "v", Yorba_Tipo_getTipoHORAC(), nullptr, 900), v);
  EXPECT_EQ(Yorba_Variavel_getTipo(v), Yorba_Tipo_getTipoId());
  EXPECT_EQ(Yorba_Variavel_getTamanho(v), 4);
  EXPECT_EQ(op->usados, 4);
  EXPECT_EQ(Yorba_Operacao_getVariavel(op, "v"), v);
  // An unknown name throws here, whereas Yorba_Operacao_recuperaVariavel, used in the next test,
  // answers null.
  auto r = captura([&] { Yorba_Operacao_getVariavel(op, "w"); });
  EXPECT_EQ(r.nome(), "YExc");
  EXPECT_STREQ(r.mensagem, "Vari\xE1vel desconhecida.");
}

TEST_F(Operacao, TheValueAreaHoldsExactlyItsBytes) {
  // 1000 + 24 = 1024 bytes fill the area completely, so one more byte must be refused. The
  // distance of exactly 1000 between the two addresses shows that no padding or header sits
  // between values.
  Yorba_Variavel* a = Yorba_Operacao_criaVariavel(op, "a", Yorba_Tipo_getTipoAutorizacao(), nullptr, 1000);
  Yorba_Variavel* b = Yorba_Operacao_criaVariavel(op, "b", Yorba_Tipo_getTipoAutorizacao(), nullptr, 24);
  EXPECT_EQ(static_cast<char*>(Yorba_Variavel_getEndereco(b)) - static_cast<char*>(Yorba_Variavel_getEndereco(a)),
            1000);
  auto r = captura([&] { Yorba_Operacao_criaVariavel(op, "c", Yorba_Tipo_getTipoAutorizacao(), nullptr, 1); });
  EXPECT_EQ(r.nome(), "YExcSoap");
  EXPECT_STREQ(r.mensagem, "Nova vari\xE1vel da opera\xE7\xE3o n\xE3o coube na \xE1rea pr\xE9-alocada.");
  // The refusal must leave no half-made variable registered under the name.
  EXPECT_EQ(Yorba_Operacao_recuperaVariavel(op, "c"), nullptr);
  // A variable at an address of its own takes nothing of the area.
  char proprio[4];
  EXPECT_NE(Yorba_Operacao_criaVariavel(op, "d", Yorba_Tipo_getTipoAutorizacao(), proprio, 4), nullptr);
  // A new dialog hands the area back.
  Yorba_Operacao_setTitulo(op, "T");
  // Clearing drops the variables and their claim on the area but keeps the title, which outlives a
  // single dialog.
  Yorba_Operacao_clear(op);
  EXPECT_EQ(Yorba_Operacao_recuperaVariavel(op, "a"), nullptr);
  EXPECT_STREQ(Yorba_Operacao_getTitulo(op), "T");
  // 1024 bytes fit only if the whole area came back, since the two earlier variables had used all
  // of it.
  EXPECT_NE(Yorba_Operacao_criaVariavel(op, "e", Yorba_Tipo_getTipoAutorizacao(), nullptr, 1024), nullptr);
}

TEST_F(Operacao, BinFieldsSetTheirDigitCounts) {
  BIN4 numero = {};
  Yorba_Variavel* v = Yorba_Operacao_criaVariavel(op, "v", Yorba_Tipo_getTipoBIN(), &numero, 4);
  ASSERT_FALSE(carrega("<req><campo nome=\"v\">12.345</campo></req>").lancou);
  EXPECT_EQ(Yorba_Variavel_getCaracteresAntesDaVirgula(v), 2);
  EXPECT_EQ(Yorba_Variavel_getCaracteresDepoisDaVirgula(v), 3);
  // Conversion stops at the point, so the stored number is 12. Had the point merely been skipped,
  // 12345 is 0x3039 and the low byte would be 0x39, which is 57.
  EXPECT_EQ(numero.b[0], 12);
  ASSERT_FALSE(carrega("<req><campo nome=\"v\">123456</campo></req>").lancou);
  EXPECT_EQ(Yorba_Variavel_getCaracteresAntesDaVirgula(v), 6);
  EXPECT_EQ(valor(v), "123456");
}

TEST_F(Operacao, NumericTypesOfEverySize) {
  // 1 to 8 bytes are BIN values, 9 to 18 BINQ ones.
  unsigned char bytes[18] = {};
  for (int tam : {1, 8, 9, 12, 18}) {
    SCOPED_TRACE(tam);
    // Without this, the name "v" would return the previous turn's variable with its old size.
    Yorba_Operacao_clear(op);
    Yorba_Variavel* v = Yorba_Operacao_criaVariavel(op, "v", Yorba_Tipo_getTipoId(), bytes, tam);
    // Each text exercises its size: 200 needs the eighth bit of a single unsigned byte,
    // 18446744073709551615 is 2^64 - 1, the largest 8-byte value, and the 21 and 22 digit numbers
    // no longer fit in 64 bits.
    const std::string texto = tam == 1   ? "200"
                              : tam == 8 ? "18446744073709551615"
                              : tam == 9 ? "123456789012345678901"  // BINQ9 holds 21 digits
                                         : "1234567890123456789012";
    ASSERT_FALSE(carrega("<req><campo nome=\"v\">" + texto + "</campo></req>").lancou);
    EXPECT_EQ(valor(v), texto);
  }
  // The sizes just outside the supported range. Creating the variable still succeeds; the size is
  // refused only when a value has to be converted.
  for (int tam : {0, 19}) {
    SCOPED_TRACE(tam);
    Yorba_Operacao_clear(op);
    Yorba_Operacao_criaVariavel(op, "v", Yorba_Tipo_getTipoSenha(), bytes, tam);
    auto r = carrega("<req><campo nome=\"v\">1</campo></req>");
    EXPECT_EQ(r.nome(), "YExc");
    EXPECT_STREQ(r.mensagem, "Tamanho n\xE3o suportado.");
  }
}

TEST_F(Operacao, Qtde3HasAPointBeforeItsLastThreeDigits) {
  BIN3 q = {};
  Yorba_Variavel* v = Yorba_Operacao_criaVariavel(op, "q", Yorba_Tipo_getTipoQTDE3(), &q, 3);
  // The stored value is a plain integer and the point exists only in the text: 12345 is written as
  // 12.345 and 1234567 as 1234.567, with no separator further left. A lone 5 gets neither point
  // nor leading zeros.
  _ato3(&q, "12345");
  EXPECT_EQ(valor(v), "12.345");
  _ato3(&q, "5");
  EXPECT_EQ(valor(v), "5");
  _ato3(&q, "1234567");
  EXPECT_EQ(valor(v), "1234.567");
  // Reading takes the point out again, so 12.345 is stored as the integer 12345, as the last check
  // confirms without going through the variable.
  ASSERT_FALSE(carrega("<req><campo nome=\"q\">12.345</campo></req>").lancou);
  EXPECT_EQ(valor(v), "12.345");
  char t[8];
  EXPECT_STREQ(_3toa(t, &q), "12345");
}

// Remote numeric texts are bounded before they are converted.
TEST_F(Operacao, OverlongNumericTextsAreRefused) {
  BIN8 n = {};
  Yorba_Operacao_criaVariavel(op, "q", Yorba_Tipo_getTipoQTDE3(), &n, 8);
  Yorba_Operacao_criaVariavel(op, "b", Yorba_Tipo_getTipoBIN(), &n, 8);
  const std::string longo(YORBA_MAX_NUMERO + 1, '1');
  // This text is one character longer than longo yet must be accepted for QTDE3: its points are
  // dropped first, and the digits left are exactly at the limit.
  const std::string com_pontos = std::string(YORBA_MAX_NUMERO, '1') + "..";
  EXPECT_FALSE(carrega("<req><campo nome=\"q\">" + com_pontos + "</campo></req>").lancou);
  for (const char* campo : {"q", "b"}) {
    SCOPED_TRACE(campo);
    auto r = carrega("<req><campo nome=\"" + std::string(campo) + "\">" + longo + "</campo></req>");
    EXPECT_EQ(r.nome(), "YExcSoap");
    // The literal is split because a hex escape takes every hex digit that follows; unsplit, the d
    // of "do" would be read as part of the escape.
    EXPECT_STREQ(r.mensagem, "Conte\xFA" "do num\xE9rico longo demais.");
  }
}

TEST_F(Operacao, HoracIsHoursAndMinutes) {
  // The time is held as hours * 100 + minutes, so 930 is 09:30 and 14:05 becomes 1405.
  HORAC h = 930;
  Yorba_Variavel* v = Yorba_Operacao_criaVariavel(op, "h", Yorba_Tipo_getTipoHORAC(), &h, 2);
  EXPECT_EQ(valor(v), "09:30");
  ASSERT_FALSE(carrega("<req><campo nome=\"h\">14:05</campo></req>").lancou);
  EXPECT_EQ(h, 1405);
  // Puts 930 back, so that the loop below can tell that a refused text leaves the old value alone.
  ASSERT_FALSE(carrega("<req><campo nome=\"h\">09:30</campo></req>").lancou);
  EXPECT_EQ(h, 930);
  // Minutes that carry into the hours, a value past 16 bits, no minutes or
  // no hours: none is taken as another time.
  for (const char* texto : {"0930", "1:150", "700:00", "12:", ":30", "x:30", "12:x"}) {
    SCOPED_TRACE(texto);
    auto r = carrega(std::string("<req><campo nome=\"h\">") + texto + "</campo></req>");
    EXPECT_EQ(r.nome(), "YExcSoap");
    EXPECT_STREQ(r.mensagem, "Conte\xFA" "do de hora mal formado.");
    EXPECT_EQ(h, 930);
  }
  // 655 * 100 + 35 = 65535 is the largest value 16 bits hold. It is accepted, so hours are bounded
  // by the storage and not by the length of a day.
  ASSERT_FALSE(carrega("<req><campo nome=\"h\">655:35</campo></req>").lancou);
  EXPECT_EQ(h, 65535);
}

TEST_F(Operacao, DatesAndTexts) {
  DATAC d = {};
  char autorizacao[4];
  char escolha[8];
  // Filled with a visible character so that the zeros expected after "sim" can only come from the
  // load.
  std::memset(escolha, 'x', sizeof escolha);
  Yorba_Variavel* vd = Yorba_Operacao_criaVariavel(op, "d", Yorba_Tipo_getTipoDATAC(), &d, 3);
  Yorba_Variavel* va = Yorba_Operacao_criaVariavel(op, "a", Yorba_Tipo_getTipoAutorizacao(), autorizacao, 4);
  Yorba_Variavel* ve = Yorba_Operacao_criaVariavel(op, "e", Yorba_Tipo_getTipoEscolhaMultipla(), escolha, 8);
  ASSERT_FALSE(carrega("<req><campo nome=\"d\">2020-05-17</campo><campo nome=\"a\">abcdef</campo>"
                       "<campo nome=\"e\">sim</campo></req>")
                   .lancou);
  EXPECT_EQ(DATAC_yuliano(&d), 14748);
  EXPECT_EQ(valor(vd), "2020-05-17");
  // Filled to its size, without terminator: read back no further.
  EXPECT_EQ(std::string(autorizacao, 4), "abcd");
  EXPECT_EQ(valor(va), "abcd");
  // The explicit length of 8 is needed because the literal contains zero bytes; without it the
  // string would end after "sim".
  EXPECT_EQ(std::string(escolha, 8), std::string("sim\0\0\0\0\0", 8));
  EXPECT_EQ(valor(ve), "sim");
}

TEST_F(Operacao, AMinimalFieldAndAFullDialog) {
  uint32_t n = 7;
  Yorba_Variavel* v = Yorba_Operacao_criaVariavel(op, "v", Yorba_Tipo_getTipoId(), &n, 4);
  // Only variables marked as used are written into the response; the one named oculta further down
  // stays out for lack of this mark.
  Yorba_Variavel_marcaUsada(v);
  EXPECT_EQ(resposta(),
            "<r><campo estilo=\"CampoSenha\" nome=\"v\" requerValidacao=\"false\" somenteLeitura=\"false\" tipo=\"id\">"
            "<valor>7</valor></campo><estilo>DialogoPadrao</estilo></r>");

  Yorba_Variavel_setDescricao(v, "Quantidade");
  Yorba_Variavel_setTitulo(v, "Qtd");
  Yorba_Variavel_setSomenteLeitura(v, 1);
  Yorba_Variavel_incluiPeriferico(v, Yorba_Periferico_getTECLADO());
  Yorba_Variavel_acrescentaOpcao(v, "1", "um");
  Yorba_Variavel_acrescentaOpcao(v, "2", "dois");
  Yorba_Operacao_focaEm(op, v);
  Yorba_Operacao_criaBotao(op, "ok", "Confirma");
  // A null title leaves out the titulo attribute but still produces the button.
  Yorba_Operacao_criaBotao(op, "sair", nullptr);
  Yorba_Variavel* oculta = Yorba_Operacao_criaVariavel(op, "oculta", Yorba_Tipo_getTipoId(), &n, 4);
  (void)oculta;  // not used: not written
  // The variable was not marked again after the first response, so writing a dialog leaves the
  // mark in place. Loading a request is what clears it, as the next test checks.
  EXPECT_EQ(resposta(),
            "<r><campo estilo=\"CampoSenha\" nome=\"v\" requerValidacao=\"false\" somenteLeitura=\"true\" tipo=\"id\""
            " titulo=\"Qtd\"><descricao>Quantidade</descricao><valor>7</valor><periferico>TECLADO</periferico>"
            "<opcao><chave>1</chave><texto>um</texto></opcao><opcao><chave>2</chave><texto>dois</texto></opcao>"
            "</campo><focado>v</focado>"
            "<botao estilo=\"BotaoAbertura\" nomeDaOperacao=\"ok\" titulo=\"Confirma\"/>"
            "<botao estilo=\"BotaoAbertura\" nomeDaOperacao=\"sair\"/><estilo>DialogoPadrao</estilo></r>");
}

TEST_F(Operacao, RequestsNamePeripheralsAndOptionsAndMayFailMidway) {
  uint32_t a = 0, b = 0;
  // An enabled peripheral goes to the variables created afterwards, so a gets PIN. Passing null
  // ends that, and b is left with no set at all, not an empty one.
  Yorba_Operacao_habilitaPeriferico(op, Yorba_Periferico_getPIN());
  Yorba_Variavel* va = Yorba_Operacao_criaVariavel(op, "a", Yorba_Tipo_getTipoId(), &a, 4);
  Yorba_Operacao_habilitaPeriferico(op, nullptr);
  Yorba_Variavel* vb = Yorba_Operacao_criaVariavel(op, "b", Yorba_Tipo_getTipoId(), &b, 4);
  EXPECT_EQ(YSet_tam(va->perifericos), 1u);
  EXPECT_EQ(vb->perifericos, nullptr);
  Yorba_Variavel_marcaUsada(va);
  Yorba_Variavel_marcaUsada(vb);

  // NFC is not a known peripheral and outro is not a field; neither fails the request. The first
  // leaves b without a peripheral used, the second is passed over.
  ASSERT_FALSE(carrega("<req><campo nome=\"a\" periferico=\"PIN\" opcao=\"2\">5</campo>"
                       "<campo nome=\"b\" periferico=\"NFC\">6</campo><outro/></req>")
                   .lancou);
  EXPECT_EQ(Yorba_Variavel_getPerifericoUtilizado(va), Yorba_Periferico_getPIN());
  EXPECT_STREQ(Yorba_Variavel_getOpcaoEscolhida(va), "2");
  EXPECT_EQ(Yorba_Variavel_getPerifericoUtilizado(vb), nullptr);
  EXPECT_EQ(Yorba_Variavel_getOpcaoEscolhida(vb), nullptr);
  EXPECT_EQ(Yorba_Variavel_foiUsada(va), 0);
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 6u);

  // Fields are stored in document order with nothing undone on failure, so a caller that catches
  // the exception finds the earlier fields already changed. The message shows the decoded name, x<
  // for the escaped text.
  auto r = carrega("<req><campo nome=\"a\">8</campo><campo nome=\"x&lt;\">9</campo></req>");
  EXPECT_EQ(r.nome(), "YExcSoap");
  EXPECT_STREQ(r.mensagem, "N\xE3o existe o campo \"x<\".");
  EXPECT_EQ(a, 8u);  // the field before the failing one kept its value
  r = carrega("<req><campo>1</campo></req>");
  EXPECT_STREQ(r.mensagem, "Faltou atributo nome na tag campo.");
}

TEST_F(Operacao, MessagesPopupsAndPeripherals) {
  EXPECT_EQ(Yorba_Operacao_temMensagem(op, "m"), 0);
  Yorba_Operacao_guardaMensagem(op, "m");
  EXPECT_EQ(Yorba_Operacao_temMensagem(op, "m"), 1);
  Yorba_Operacao_setRespostaDoPopup(op, "p", "sim");
  EXPECT_STREQ(Yorba_Operacao_getRespostaDoPopup(op, "p"), "sim");
  // A null answer removes the stored one.
  Yorba_Operacao_setRespostaDoPopup(op, "p", nullptr);
  EXPECT_EQ(Yorba_Operacao_getRespostaDoPopup(op, "p"), nullptr);
  Yorba_Operacao_clear(op);
  EXPECT_EQ(Yorba_Operacao_temMensagem(op, "m"), 0);

  struct Caso {
    Yorba_Periferico* (*getter)();
    const char* nome;
    int codigo;
  };
  // Each code is a separate bit, from 1 to 32. Keeping getters in the table, not pointers, lets
  // the loop compare the lookup by name with the very object each getter returns.
  const Caso casos[] = {{Yorba_Periferico_getTECLADO, "TECLADO", 1}, {Yorba_Periferico_getCMC7, "CMC7", 2},
                        {Yorba_Periferico_getMAGNETICO, "MAGNETICO", 4}, {Yorba_Periferico_getOPTICO, "OPTICO", 8},
                        {Yorba_Periferico_getPIN, "PIN", 16},         {Yorba_Periferico_getTOUCH, "TOUCH", 32}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Yorba_Periferico_getPeriferico(c.nome), c.getter());
    EXPECT_STREQ(Yorba_Entidade_getNome(&c.getter()->entidade), c.nome);
    EXPECT_EQ(Yorba_Periferico_getCodigo(c.getter()), c.codigo);
  }
  // Names are matched with regard to case.
  EXPECT_EQ(Yorba_Periferico_getPeriferico("pin"), nullptr);
  // The peripheral is a shared singleton, so this setting stays in place for whatever uses PIN
  // later in the same process.
  Yorba_Periferico_setFinalizadora(Yorba_Periferico_getPIN(), 3);
  EXPECT_EQ(Yorba_Periferico_getFinalizadora(Yorba_Periferico_getPIN()), 3);
}

TEST(Orba, SingletonsAreMadeOnceUnderConcurrentFirstUse) {
  std::vector<std::thread> ts;
  Yorba_Periferico* p[8] = {};
  Yorba_Tipo* t[8] = {};
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([&, i] {
      // Each thread writes only its own slot, so the arrays need no lock, and the joins below make
      // the writes visible before the comparison.
      p[i] = Yorba_Periferico_getPeriferico("TOUCH");
      t[i] = Yorba_Tipo_getTipoQTDE3();
    });
  for (auto& th : ts) th.join();
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(p[i], p[0]);
    EXPECT_EQ(t[i], t[0]);
  }
  EXPECT_STREQ(t[0]->ob.classe->nome, "Yorba_TipoQTDE3");
  // The parent is YOb_rtti directly, so a test of ancestry against Yorba_Tipo_rtti cannot rely on
  // this link.
  EXPECT_EQ(t[0]->ob.classe->pai, YOb_rtti);
}

namespace {

int g_tratados = 0;
void trata(Yorba_Operacao*) { ++g_tratados; }
// A class record extended with one slot: the common part gives parent, name, size, constructor and
// destructor, and trata fills the slot for handling fields. The subclass adds no data, hence the
// base's size and the null constructor and destructor.
Yorba_OperacaoRtti g_Minha = {{Yorba_Operacao_rtti, "Minha", sizeof(Yorba_Operacao), nullptr, nullptr}, trata};
const definicaoRtti* Minha_rtti() { return &g_Minha.rtti; }

}  // namespace

TEST(Orba, AbstractSlotsThrowAndSubclassesFillThem) {
  Yorba_Operacao* base = nullptr;
  Yorba_Tipo* tipo = nullptr;
  YalocaObjeto(&base, Yorba_Operacao_rtti);
  YalocaObjeto(&tipo, Yorba_Tipo_rtti);
  // The base classes can be allocated, but their unfilled slots throw when called. The null
  // arguments on the next line are therefore never meant to reach an implementation.
  EXPECT_EQ(captura([&] { Yorba_Operacao_trataCampos(base); }).nome(), "YExcChamouVirtualPura");
  EXPECT_EQ(captura([&] { Yorba_Tipo_gravaEmYNo(tipo, nullptr, nullptr); }).nome(), "YExcChamouVirtualPura");
  Yorba_Operacao* minha = nullptr;
  YalocaObjeto(&minha, Minha_rtti);
  // The call goes through the same function as for the base object; the object's class record is
  // what leads it to trata, and the counter shows it ran exactly once.
  Yorba_Operacao_trataCampos(minha);
  EXPECT_EQ(g_tratados, 1);
  YliberaObjeto(minha);
  YliberaObjeto(base);
  YliberaObjeto(tipo);
}
