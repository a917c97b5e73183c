// Element trees: paths, writing, parsing with its errors and nesting bound, Map rebuild, typed accessors and day numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "obj_teste.hpp"
#include "soapsrv_no.h"

using objteste::captura;

namespace {

// Exercises the element trees through their public functions, with trees built by setters or
// parsed from text and checked by writing them back or reading single nodes. Arvore owns a root
// for the length of a scope, so nodes attached below it go with it, while a detached node must be
// released by the test. le and grava pass text in and out through a temporary stream. Expected
// failures run inside captura, which returns what was thrown for its class and message to be
// compared.
struct Arvore {
  YNo* raiz = nullptr;
  Arvore() { YalocaObjeto(&raiz, YNo_rtti); }
  ~Arvore() { YliberaObjeto(raiz); }
};

std::string grava(YNo* no) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YNo_gravaEm(no, s);
  // Copied into a std::string because the stream is released before the return; a null text from
  // the stream becomes "".
  std::string r = YStream_str(s) != nullptr ? YStream_str(s) : "";
  YliberaObjeto(s);
  return r;
}

// Parses the text into the tree's root; what was thrown, if anything.
objteste::Lancado le(Arvore& a, const char* texto) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YStream_vaiLer(s, texto, std::strlen(texto));
  // Captured so that the stream is released even when the parse throws; the caller looks at the
  // result.
  auto r = captura([&] { YNo_leDe(a.raiz, s); });
  YliberaObjeto(s);
  return r;
}

// One text inside the given number of elements: 2 gives "<a><a>x</a></a>".
std::string aninhado(int niveis) {
  std::string t;
  for (int i = 0; i < niveis; ++i) t += "<a>";
  t += "x";
  for (int i = 0; i < niveis; ++i) t += "</a>";
  return t;
}

}  // namespace

// Two sets on one path must leave two siblings "a" with one "b" each, in call order, and not one
// "a" with two children.
TEST(No, APathSetTwiceMakesTwoChainsInOrder) {
  Arvore a;
  YNo_setString(a.raiz, "a/b", "um");
  YNo_setString(a.raiz, "a/b", "dois");
  ASSERT_EQ(YVetor_tam(YNo_getFilhos(a.raiz)), 2u);
  for (int i = 0; i < 2; ++i) {
    YNo* filho = YNo_getFilho(a.raiz, "a", i);
    ASSERT_NE(filho, nullptr);
    EXPECT_EQ(YVetor_tam(YNo_getFilhos(filho)), 1u);
    EXPECT_STREQ(YNo_getString(filho, "b"), i == 0 ? "um" : "dois");
  }
  EXPECT_EQ(YNo_getFilho(a.raiz, "a", 2), nullptr);
  // Lookup takes the first match.
  EXPECT_STREQ(YNo_getString(a.raiz, "a/b"), "um");
  // An empty or null path has no segment to follow, so both functions return the starting node and
  // create nothing.
  EXPECT_EQ(YNo_procuraDescendente(a.raiz, ""), a.raiz);
  EXPECT_EQ(YNo_criaDescendente(a.raiz, nullptr), a.raiz);
  // "a" exists but "c" does not: a plain search answers null where the getters throw.
  EXPECT_EQ(YNo_procuraDescendente(a.raiz, "a/c"), nullptr);
}

TEST(No, AMissingRequiredTagNamesThePath) {
  Arvore a;
  auto r = captura([&] { YNo_getString(a.raiz, "x/y"); });
  EXPECT_EQ(r.nome(), "YExcSoap");
  // The message is made of two pieces, the path noted before the throw and the thrown text itself.
  EXPECT_STREQ(r.mensagem, "Tag procurada: x/y. Faltou tag.");
}

TEST(No, ChildrenFollowTheirParentAndLeaveIt) {
  Arvore a;
  YNo* filho = nullptr;
  YalocaObjeto(&filho, YNo_rtti);
  YNo_setNome(filho, "ns:f");
  EXPECT_STREQ(YNo_getNome(filho), "f");
  YNo_acrescentaFilho(a.raiz, filho);
  EXPECT_EQ(YNo_getPai(filho), a.raiz);
  EXPECT_EQ(YNo_removeFilho(a.raiz, filho), 1);
  // The second removal finds nothing and says so with 0; it is not an error.
  EXPECT_EQ(YNo_removeFilho(a.raiz, filho), 0);
  EXPECT_EQ(YNo_getPai(filho), nullptr);
  EXPECT_EQ(YNo_temFilho(a.raiz), 1);  // the emptied vector stays
  // A released child leaves its parent's children.
  YNo_acrescentaFilho(a.raiz, filho);
  // The node was attached again just above, so this release also checks that a dying child takes
  // itself out of the vector.
  YliberaObjeto(filho);
  EXPECT_EQ(YVetor_tam(YNo_getFilhos(a.raiz)), 0u);
  // No node goes below itself.
  YNo* b = YNo_criaDescendente(a.raiz, "b");
  // a.raiz is the parent of b, so the walk up from b meets it and the append is refused before
  // anything changes.
  EXPECT_EQ(captura([&] { YNo_acrescentaFilho(b, a.raiz); }).nome(), "YExcSoap");
}

TEST(No, WritingEmptyElementsPrefixesAndAttributes) {
  Arvore a;
  YNo_setNome(a.raiz, "r");
  EXPECT_EQ(grava(a.raiz), "<r/>");
  YNo* f = YNo_criaDescendente(a.raiz, "f");
  // Detached, f no longer goes with the tree, which is why it is released by hand below.
  YNo_removeFilho(a.raiz, f);
  EXPECT_EQ(grava(a.raiz), "<r></r>");  // a children vector, empty
  YliberaObjeto(f);
  YNo_setAtributo(a.raiz, "z", "1");
  YNo_setAtributo(a.raiz, "b", "<&\"");
  YNo_setValor(a.raiz, "x<y");
  // "z" was set first but "b" is written first, as the dictionary decides the order. The quote is
  // escaped in the attribute, where it would otherwise end the value.
  EXPECT_EQ(grava(a.raiz), "<r b=\"&lt;&amp;&quot;\" z=\"1\">x&lt;y</r>");
  YNo_setAtributo(a.raiz, "z", nullptr);
  EXPECT_EQ(YNo_getAtributo(a.raiz, "z"), nullptr);

  Arvore sem_nome;
  YNo_setPrefixo(sem_nome.raiz, "ns1");
  // The nameless root writes no tag, yet its prefix reaches the child, which has none of its own.
  YNo_setInt(sem_nome.raiz, "return", 7);
  EXPECT_EQ(grava(sem_nome.raiz), "<ns1:return>7</ns1:return>");
}

TEST(No, ParsingDropsNilElementsAndPrefixesAndDecodesText) {
  Arvore a;
  // Covers several leniencies at once: an attribute value without quotes, blanks between elements,
  // and text after the root's closing tag.
  ASSERT_FALSE(le(a,
                  "<soap:Envelope xmlns:soap=\"urn:e\"> <soap:Body>\n"
                  "  <m:vazio xsi:nil=\"true\"/>\n"
                  "  <m:g xsi:a=\"v&amp;w\" b=nome>x &amp; y </m:g>\n"
                  "</soap:Body></soap:Envelope>resto")
                   .lancou);
  EXPECT_STREQ(YNo_getNome(a.raiz), "Envelope");
  EXPECT_EQ(YNo_getPai(a.raiz), nullptr);
  YNo* body = YNo_getFilhoUnico(a.raiz, "Body");
  // One child and not two: the element marked nil was dropped by the parser.
  ASSERT_EQ(YVetor_tam(YNo_getFilhos(body)), 1u);
  YNo* g = YNo_getFilho(body, "g", 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(YNo_getPai(g), body);
  EXPECT_STREQ(YNo_getAtributo(g, "a"), "v&w");
  EXPECT_STREQ(YNo_getAtributo(g, "b"), "nome");
  EXPECT_STREQ(YNo_getValor(g), "x & y ");  // trailing blanks kept
  // Element and attribute prefixes are gone, so "xmlns:soap" comes back as "soap", and the
  // unquoted value is written with quotes.
  EXPECT_EQ(grava(a.raiz), "<Envelope soap=\"urn:e\"><Body><g a=\"v&amp;w\" b=\"nome\">x &amp; y </g></Body></Envelope>");
}

TEST(No, AClosingTagNamingAnotherElementIsAccepted) {
  Arvore a;
  // "</c>" closes b and "</e>" closes a: the parser does not compare the names, and the tree keeps
  // the opening ones.
  ASSERT_FALSE(le(a, "<a><b>1</c><d/></e>").lancou);
  EXPECT_EQ(grava(a.raiz), "<a><b>1</b><d/></a>");
}

TEST(No, ParserErrors) {
  struct Caso {
    const char* texto;
    const char* classe;
    const char* mensagem;
  };
  // Most cases fail in the parser with YExcSoap. The last runs out of text inside an element, so
  // the error is the stream's own, of class YExc.
  const Caso casos[] = {
      {"a b", "YExcSoap", "Token inesperado."},
      {"<a x>", "YExcSoap", "Token inesperado."},
      {"<a x=>", "YExcSoap", "Mensagem SOAP mal formada."},
      {"<a>texto<b>", "YExcSoap", "Mensagem SOAP mal formada. Esperava tag fechando."},
      {"<a></>", "YExcSoap", "Token inesperado."},
      {"<?xml version=\"1.0\"?><a/>", "YExcSoap", "Token inesperado."},
      {"</a>", "YExcSoap", "Mensagem SOAP mal formada."},
      {"<a>sem fim", "YExc", "Tentativa de ler ap\xF3s o fim de YStream."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    Arvore a;
    auto r = le(a, c.texto);
    EXPECT_EQ(r.nome(), c.classe);
    EXPECT_STREQ(r.mensagem, c.mensagem);
    // The root has no name because YNo_leDe moves the parsed members in only after the whole parse
    // succeeded.
    EXPECT_EQ(YNo_getNome(a.raiz), nullptr);
  }
}

// A request must not exhaust a connection thread's stack.
TEST(No, NestingPastTheBoundIsRefused) {
  Arvore dentro;
  // The bound itself is accepted and one level more is refused, so both sides of the limit are
  // pinned.
  EXPECT_FALSE(le(dentro, aninhado(YSOAP_MAX_PROFUNDIDADE).c_str()).lancou);
  Arvore fora;
  auto r = le(fora, aninhado(YSOAP_MAX_PROFUNDIDADE + 1).c_str());
  EXPECT_EQ(r.nome(), "YExcSoapLimite");
  EXPECT_STREQ(r.mensagem, "Mensagem SOAP aninhada demais.");
  // The limit's class derives from YExcSoap, so code that catches YExcSoap also gets this refusal.
  EXPECT_EQ(r.classe->pai(), YExcSoap_rtti());
}

TEST(No, WrittenTreesReadBack) {
  Arvore a;
  YNo_setNome(a.raiz, "pedido");
  // Text with an accented byte, '&', '<' and '>', so the round trip depends on escaping and
  // decoding undoing each other.
  YNo_setString(a.raiz, "cliente/nome", "Jo\xE3o & Cia <SA>");
  // Finds the "cliente" made above; a path setter would have created a second one.
  YNo_setAtributo(YNo_getFilhoUnico(a.raiz, "cliente"), "id", "7\"8");
  // Two calls make two "itens" elements with one "item" each, and the rebuilt tree must keep them
  // apart.
  YNo_setInt(a.raiz, "itens/item", 3);
  YNo_setInt(a.raiz, "itens/item", 4);
  std::string texto = grava(a.raiz);
  Arvore b;
  ASSERT_FALSE(le(b, texto.c_str()).lancou);
  EXPECT_EQ(grava(b.raiz), texto);
  EXPECT_STREQ(YNo_getString(b.raiz, "cliente/nome"), "Jo\xE3o & Cia <SA>");
}

TEST(No, MapsAreRebuiltFromTheirItems) {
  Arvore a;
  // One item for each way a value can come: plain text, child elements, and no value at all.
  ASSERT_FALSE(le(a,
                  "<m><p xsi:type=\"apachesoap:Map\">"
                  "<item><key>nome</key><value>Ana</value></item>"
                  "<item><key>endereco</key><value><rua>A</rua><n>5</n></value></item>"
                  "<item><key>vazio</key></item>"
                  "</p></m>")
                   .lancou);
  YNo_corrigeMaps(a.raiz);
  YNo* p = YNo_getFilhoUnico(a.raiz, "p");
  EXPECT_EQ(YNo_getAtributo(p, "type"), nullptr);
  EXPECT_EQ(grava(p), "<p><nome>Ana</nome><endereco><rua>A</rua><n>5</n></endereco><vazio/></p>");
  // The children moved out of "value" must point at the new entry, as the item they came from has
  // been released.
  EXPECT_EQ(YNo_getPai(YNo_getFilhoUnico(p, "endereco/rua")), YNo_getFilhoUnico(p, "endereco"));

  Arvore sem_chave;
  // Any prefix before ":Map" selects the rebuild, and an item without a key stops it with the
  // usual missing tag message.
  ASSERT_FALSE(le(sem_chave, "<p type=\"x:Map\"><item><value>1</value></item></p>").lancou);
  auto r = captura([&] { YNo_corrigeMaps(sem_chave.raiz); });
  EXPECT_STREQ(r.mensagem, "Tag procurada: key. Faltou tag.");
}

TEST(No, TypedSettersWriteTheirTexts) {
  Arvore a;
  struct Caso {
    YNo* elemento;
    const char* texto;
  };
  // All setters use the path "v", each adding a new element; the checks use the returned nodes,
  // because a lookup would find the first every time.
  const Caso casos[] = {
      {YNo_setUnsignedByte(a.raiz, "v", 300), "44"},
      {YNo_setShort(a.raiz, "v", 40000), "-25536"},
      {YNo_setUnsignedShort(a.raiz, "v", 70000), "4464"},
      {YNo_setInt(a.raiz, "v", -12), "-12"},
      {YNo_setInteger(a.raiz, "v", 12), "12"},
      {YNo_setLong(a.raiz, "v", 0x100000005L), "5"},
      {YNo_setInt64(a.raiz, "v", INT64_MIN), "-9223372036854775808"},
      {YNo_setDouble(a.raiz, "v", 1.5), "1.500000"},
      {YNo_setFloat(a.raiz, "v", 0.25f), "0.250000"},
      {YNo_setBoolean(a.raiz, "v", 5), "true"},
      {YNo_setDecimal(a.raiz, "v", "10.50"), "10.50"},
      {YNo_setAnyType(a.raiz, "xsd:int", "v", "qualquer"), "qualquer"},
      {YNo_setDateZ(a.raiz, "v", 61), "1980-03-01"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_STREQ(YNo_getValor(c.elemento), c.texto);
    // No setter records a type, not even YNo_setAnyType, which was given "xsd:int".
    EXPECT_EQ(YNo_getAtributo(c.elemento, "type"), nullptr);
  }
}

TEST(No, TypedGettersReadTheirTexts) {
  Arvore a;
  // Blanks around a number are allowed, unlike letters after it.
  YNo_setString(a.raiz, "i", " 42 ");
  YNo_setString(a.raiz, "b", "TRUE");
  YNo_setString(a.raiz, "f", "fAlSe");
  YNo_setString(a.raiz, "x", "talvez");
  YNo_setString(a.raiz, "g", "9223372036854775807");
  YNo_setString(a.raiz, "d", "2.5e3");
  YNo_setString(a.raiz, "z", "1981-01-01");
  // An element that exists but has no text: 0 for an int and null for a handle, with no throw.
  YNo_criaDescendente(a.raiz, "vazio");
  EXPECT_EQ(YNo_getInt(a.raiz, "i"), 42);
  EXPECT_EQ(YNo_getLong(a.raiz, "i"), 42);
  EXPECT_EQ(YNo_getBoolean(a.raiz, "b"), 1);
  EXPECT_EQ(YNo_getBoolean(a.raiz, "f"), 0);
  EXPECT_EQ(YNo_getInt64(a.raiz, "g"), INT64_MAX);
  EXPECT_DOUBLE_EQ(YNo_getDouble(a.raiz, "d"), 2500.0);
  EXPECT_FLOAT_EQ(YNo_getFloat(a.raiz, "d"), 2500.0f);
  // 1980 was a leap year of 366 days, so the first day of 1981 is 367.
  EXPECT_EQ(YNo_getDateZ(a.raiz, "z"), 367);
  EXPECT_EQ(YNo_getInt(a.raiz, "vazio"), 0);
  EXPECT_EQ(YNo_getPtr(a.raiz, "vazio"), nullptr);
  auto r = captura([&] { YNo_getBoolean(a.raiz, "x"); });
  EXPECT_EQ(r.nome(), "YExcSoap");
  EXPECT_STREQ(r.mensagem, "valor desconhecido para boolean.");
}

// A client's number is read whole and within its type, or the call is
// refused: never the digits before a letter, a wrapped or a saturated value.
TEST(No, NumbersNotWholeOrPastTheirTypeAreRefused) {
  struct Caso {
    const char* texto;
    const char* int_le;    // the int (and long) getter's value, or null: refused
    const char* int64_le;  // the same of the 64-bit getter
    const char* double_le;
  };
  // 2147483648 is one past the largest int; 4294967297 is 2^32 + 1 and would wrap to 1; the row of
  // nines passes 64 bits but not a double; 1e999 passes even that.
  const Caso casos[] = {
      {"-7", "-7", "-7", "-7"},
      {"+2147483647", "2147483647", "2147483647", "2147483647"},
      {"2147483648", nullptr, "2147483648", "2147483648"},
      {"4294967297", nullptr, "4294967297", "4294967297"},
      {"-9223372036854775808", nullptr, "-9223372036854775808", "-9223372036854775808"},
      {"99999999999999999999", nullptr, nullptr, "99999999999999999999"},
      {"42abc", nullptr, nullptr, nullptr},
      {"1.5", nullptr, nullptr, "1.5"},
      {"1,5", nullptr, nullptr, nullptr},
      {"1e999", nullptr, nullptr, nullptr},
      {"0x10", nullptr, nullptr, nullptr},
      {"- 1", nullptr, nullptr, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    // A new tree for each case: a second set of "n" would add an element that the getters, taking
    // the first, would never read.
    Arvore a;
    YNo_setString(a.raiz, "n", c.texto);
    // Assigned inside the captured call and read after it, also when that call was left by a
    // throw.
    volatile int i = 0;
    volatile long l = 0;
    volatile int64_t g = 0;
    volatile double d = 0;
    auto ri = captura([&] { i = YNo_getInt(a.raiz, "n"); });
    auto rl = captura([&] { l = YNo_getLong(a.raiz, "n"); });
    auto rg = captura([&] { g = YNo_getInt64(a.raiz, "n"); });
    auto rd = captura([&] { d = YNo_getDouble(a.raiz, "n"); });
    EXPECT_EQ(ri.lancou, c.int_le == nullptr);
    // The long getter reads through the int one, so it shares its column and refuses 2147483648
    // even where long has 64 bits.
    EXPECT_EQ(rl.lancou, c.int_le == nullptr);
    EXPECT_EQ(rg.lancou, c.int64_le == nullptr);
    EXPECT_EQ(rd.lancou, c.double_le == nullptr);
    if (c.int_le != nullptr) {
      EXPECT_EQ(i, std::stoi(c.int_le));
      EXPECT_EQ(l, std::stol(c.int_le));
    } else {
      EXPECT_EQ(ri.nome(), "YExcSoap");
      EXPECT_STREQ(ri.mensagem, "valor inv\xE1lido para int.");
    }
    if (c.int64_le != nullptr) {
      EXPECT_EQ(g, std::stoll(c.int64_le));
    } else {
      EXPECT_STREQ(rg.mensagem, "valor inv\xE1lido para long.");
    }
    if (c.double_le != nullptr) {
      EXPECT_DOUBLE_EQ(d, std::stod(c.double_le));
    } else {
      EXPECT_STREQ(rd.mensagem, "valor inv\xE1lido para double.");
    }
  }
}

// A finite value past float's range has no float (its conversion was
// undefined); float's own limits and the infinities stay.
TEST(No, FloatsPastTheirRangeAreRefused) {
  struct Caso {
    const char* texto;
    bool recusa;
  };
  // 3.4028234663852886e38 is the largest float written as a double, so it passes; 3.4028236e38 is
  // just above it. "inf" is not finite, so the range check lets it through.
  const Caso casos[] = {
      {"3.4028234663852886e38", false}, {"-3.4028234663852886e38", false}, {"inf", false},
      {"3.4028236e38", true},           {"-3.4028236e38", true},           {"1e39", true},
      {"-1e300", true},                 {"1.7976931348623157e308", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    Arvore a;
    // The returned element lets the same text be read both by path and directly, and the two must
    // agree.
    YNo* e = YNo_setString(a.raiz, "f", c.texto);
    volatile float f = 0;
    auto r = captura([&] { f = YNo_getFloat(a.raiz, "f"); });
    auto rv = captura([&] { YNo_getFloatVal(e); });
    EXPECT_EQ(r.lancou, c.recusa);
    EXPECT_EQ(rv.lancou, c.recusa);
    if (c.recusa) {
      EXPECT_EQ(r.nome(), "YExcSoap");
      EXPECT_STREQ(r.mensagem, "valor inv\xE1lido para float.");
    } else {
      EXPECT_EQ(f, static_cast<float>(std::stod(c.texto)));
    }
  }
}

TEST(No, HandlesReachTheSameObject) {
  Arvore a;
  // The text stored is a handle to the root itself, so reading it back must give the same address.
  YNo_setPtr(a.raiz, "eu", a.raiz);
  EXPECT_EQ(YNo_getPtr(a.raiz, "eu"), a.raiz);
  YNo_setString(a.raiz, "outro", "host 1 0x10 5");
  // A text that leads to no object here must throw and not return a pointer.
  EXPECT_TRUE(captura([&] { YNo_getPtr(a.raiz, "outro"); }).lancou);
}

TEST(No, DateTexts) {
  Arvore a;
  // A character other than a digit where the pattern has one was read as
  // another digit ("2O24" as the year 5124).
  for (const char* c : {"2020/05/17", "2020-05-17T10:11:12Z", "2O24-01-01", "202 -01-01", "-020-01-01",
                        "2024-0a-01", "2024-01-3:", "2024-01-01T1x:00:00", "2024-01-01T10:0+:00",
                        "2024-01-01T10:00:0/"}) {
    SCOPED_TRACE(c);
    // Fresh for each text, since lookups stop at the first "d".
    Arvore b;
    YNo_setString(b.raiz, "d", c);
    // Several texts use '/' or ':', the characters just below '0' and just above '9', so a digit
    // check off by one at either end would show. The one ending in 'Z' is a character longer than
    // the pattern.
    auto r = captura([&] { YNo_getDateTime(b.raiz, "d"); });
    EXPECT_EQ(r.nome(), "YExcSoap");
    EXPECT_STREQ(r.mensagem, "DateTime inv\xE1lido.");
    // Both getters read through the same function, so the day getter refuses a bad time even
    // though it has no use for one.
    auto z = captura([&] { YNo_getDateZ(b.raiz, "d"); });
    EXPECT_EQ(z.nome(), "YExcSoap");
    EXPECT_STREQ(z.mensagem, "DateTime inv\xE1lido.");
  }
  struct tm meia_noite = {};
  meia_noite.tm_year = 120;
  meia_noite.tm_mon = 4;
  meia_noite.tm_mday = 17;
  YNo_setString(a.raiz, "data", "2020-05-17");
  // Compared with mktime of the same fields, not with a fixed number, so the result does not
  // depend on the machine's time zone.
  EXPECT_EQ(YNo_getDateTime(a.raiz, "data"), std::mktime(&meia_noite));

  time_t quando = std::mktime(&meia_noite) + 10 * 3600 + 11 * 60 + 12;
  YNo* e = YNo_setDateTime(a.raiz, "dt", quando);
  EXPECT_STREQ(YNo_getValor(e), "2020-05-17T10:11:12");
  EXPECT_EQ(YNo_getDateTimeVal(e), quando);
  // The time of day is dropped and only the local date is written.
  EXPECT_STREQ(YNo_getValor(YNo_setDate(a.raiz, "d", quando)), "2020-05-17");
}

TEST(No, DayNumbers) {
  struct Caso {
    long dia;
    int ano, mes, dia_do_mes;
  };
  // Chosen at the edges: 60 is 31 + 29, the leap day; 366 and 367 are the two sides of the first
  // new year; 1462 opens the second four-year cycle; 14976 is ten cycles (14610) plus the 366 days
  // of 2020.
  const Caso casos[] = {{1, 1980, 1, 1},     {60, 1980, 2, 29},   {61, 1980, 3, 1},    {366, 1980, 12, 31},
                        {367, 1981, 1, 1},   {1462, 1984, 1, 1},  {1521, 1984, 2, 29}, {14976, 2020, 12, 31},
                        {40000, 2089, 7, 6}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dia);
    struct tm tm;
    yuliano_to_tm(c.dia, &tm);
    EXPECT_EQ(tm.tm_year + 1900, c.ano);
    EXPECT_EQ(tm.tm_mon + 1, c.mes);
    EXPECT_EQ(tm.tm_mday, c.dia_do_mes);
    EXPECT_EQ(tm.tm_hour, 0);
    // Goes back from the broken-down date, so the two conversions are held to be inverses on each
    // row.
    EXPECT_EQ(tm_to_yuliano(&tm), c.dia);
  }
  struct tm antes = {};
  antes.tm_year = 79;
  antes.tm_mday = 31;
  // Any date before 1980 gives 0, not a negative day number.
  EXPECT_EQ(tm_to_yuliano(&antes), 0);
  // A month past December (a remote "1980-13-01") counts into the next year.
  struct tm treze = {};
  treze.tm_year = 80;
  treze.tm_mon = 12;
  treze.tm_mday = 1;
  // tm_mon 12 is one whole year and month 0, so this is 1 January 1981, the same 367 as in the
  // table.
  EXPECT_EQ(tm_to_yuliano(&treze), 367);
}
