// JSON push parser: the edge list, failure codes and offsets, any split of
// the input giving the same tree, and a conformance table of the kinds the
// public JSON test suites use.
#include "json.h"
#include "json_testing.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using jsontest::texto;

struct Resultado {
  bool aceito = false;  // complete document, every byte accepted
  int codigo = 0;       // failure code when a byte was refused
  long offset = -1;
  std::string arvore;  // the tree printed compact
};

// Feeds the whole text byte by byte, asking for completion only at the end.
Resultado alimenta(const std::string& s) {
  Resultado r;
  YJPARSER* p = YJPARSER_cria();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!YJPARSER_tratou_caracter(p, static_cast<unsigned char>(s[i]))) {
      r.codigo = YJPARSER_pega_ultima_falha(p);
      r.offset = static_cast<long>(i);
      YJPARSER_destroi(p);
      return r;
    }
  }
  YJSON* t = nullptr;
  if (YJPARSER_terminou(p, &t) && t != nullptr) {
    r.aceito = true;
    r.arvore = texto(t);
  } else {
    r.codigo = YJPARSER_pega_ultima_falha(p);
  }
  YJSON_destroi(t);
  YJPARSER_destroi(p);
  return r;
}

std::string aninhado(int n) { return std::string(static_cast<std::size_t>(n), '[') + std::string(static_cast<std::size_t>(n), ']'); }

}  // namespace

TEST(JsonParser, NestedObjectYieldsTree) {
  const std::string s = "{\"a\":[1,-2],\"b\":{\"c\":\"d\"}}";
  YJPARSER* p = YJPARSER_cria();
  YJSON* t = nullptr;
  for (std::size_t i = 0; i < s.size(); ++i) {
    ASSERT_EQ(YJPARSER_tratou_caracter(p, static_cast<unsigned char>(s[i])), 1);
    EXPECT_EQ(YJPARSER_terminou(p, &t), i + 1 == s.size() ? 1 : 0) << i;
  }
  ASSERT_NE(t, nullptr);
  YJSON* a = YJSON_pega_item_de_objeto(t, "a");
  EXPECT_EQ(YJSON_tipo(a), YJSON_T_ARRAY);
  EXPECT_EQ(YJSON_tipo(YJSON_pega_item_de_array(a, 0)), YJSON_T_INTEIRO);
  EXPECT_EQ(YJSON_tipo(YJSON_pega_item_de_array(a, 1)), YJSON_T_INTEIRO_NEGATIVO);
  EXPECT_EQ(texto(t), s);
  YJSON_destroi(t);
  // After the document the parser takes nothing more.
  EXPECT_EQ(YJPARSER_tratou_caracter(p, ' '), 0);
  YJPARSER_destroi(p);
}

// Each case: text, accepted, failure code, offset of the refused byte, tree.
TEST(JsonParser, EdgeList) {
  struct Case { std::string in; bool ok; int code; long off; std::string tree; };
  const Case cases[] = {
      {"[\"\\u00E9\"]", true, 0, -1, "[\"\\u00E9\"]"},                    // one Latin-1 byte
      {"[\"\\u20AC\"]", true, 0, -1, "[\"\\u00E2\\u0082\\u00AC\"]"},      // UTF-8 E2 82 AC
      {"[\"\\uD83D\\uDE00\"]", true, 0, -1, "[\"\\u00F0\\u009F\\u0098\\u0080\"]"},
      {"[\"\\uDE00\"]", false, 4, 7, ""},
      {"[\"\\uD83Dx\"]", false, 4, 8, ""},
      {"[\"\\uD83D\\u0041\"]", false, 4, 13, ""},
      {"[\"a\tb\"]", false, 1, 3, ""},                                 // raw TAB
      {"[\"\xE9\"]", true, 0, -1, "[\"\\u00E9\"]"},                     // raw Latin-1 kept
      {"1", false, 1, 0, ""}, {"\"s\"", false, 1, 0, ""},               // top-level scalars
      {"[0e5]", false, 5, 2, ""},
      {"[1.]", true, 0, -1, "[1.]"}, {"[1.e5]", true, 0, -1, "[1.e5]"},
      {"[-0]", true, 0, -1, "[-0]"}, {"[0.5E-3,2e+7]", true, 0, -1, "[0.5E-3,2e+7]"},
      {"[1, /* c */ 2]", true, 0, -1, "[1,2]"},
      {"[1e5/* c */]", false, 5, 4, ""}, {"[1e5 /* c */]", true, 0, -1, "[1e5]"},
      {"[1  ,2]", true, 0, -1, "[1,2]"},
      {"[1,]", false, 1, 3, ""}, {"[1 2]", false, 1, 3, ""}, {"[\"a\"}", false, 7, 4, ""},
      {"{\"a\"}", false, 9, 4, ""}, {"{,}", false, 8, 1, ""}, {"{\"a\":1,}", false, 8, 7, ""},
      {"]", false, 7, 0, ""}, {"[tru]", false, 2, 4, ""}, {"[nul1]", false, 2, 4, ""},
      {"[\"\\x\"]", false, 1, 3, ""}, {"[\"\\u12G4\"]", false, 4, 6, ""},
      {"[-]", false, 5, 2, ""}, {"[01]", false, 5, 2, ""}, {"[1e]", false, 5, 3, ""},
      {"[/x]", false, 1, 2, ""},
      {"{\"k\":/*v*/true}", true, 0, -1, "{\"k\":true}"},
      {"[1]", true, 0, -1, "[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Resultado r = alimenta(c.in);
    EXPECT_EQ(r.aceito, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.arvore, c.tree);
    } else {
      EXPECT_EQ(r.codigo, c.code);
      EXPECT_EQ(r.offset, c.off);
    }
  }
}

TEST(JsonParser, DepthLimit) {
  EXPECT_TRUE(alimenta(aninhado(40)).aceito);
  Resultado r = alimenta(aninhado(41));
  EXPECT_EQ(r.codigo, 6);
  EXPECT_EQ(r.offset, 40);
  std::string objs;
  for (int i = 0; i < 40; ++i) objs += i == 0 ? "{\"k\":" : "{\"k\":";
  EXPECT_EQ(alimenta(objs + "{").codigo, 6);
}

// The completion test answers 0 (code 7) mid-document, and a value spanning
// more than the inline text area is kept whole.
TEST(JsonParser, CompletionAndLongValues) {
  YJPARSER* p = YJPARSER_cria();
  EXPECT_EQ(YJPARSER_tratou_caracter(p, '['), 1);
  YJSON* t = nullptr;
  EXPECT_EQ(YJPARSER_terminou(p, &t), 0);
  EXPECT_EQ(YJPARSER_pega_ultima_falha(p), 7);
  EXPECT_EQ(YJPARSER_tratou_caracter(p, -1), 0);
  EXPECT_EQ(YJPARSER_pega_ultima_falha(p), 1);
  YJPARSER_destroi(p);  // frees the partial tree

  // Before any value the parser counts as done, with no tree.
  p = YJPARSER_cria();
  EXPECT_EQ(YJPARSER_tratou_caracter(p, ' '), 1);
  t = reinterpret_cast<YJSON*>(&p);
  EXPECT_EQ(YJPARSER_terminou(p, &t), 1);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(YJPARSER_tratou_caracter(p, '['), 0);
  YJPARSER_destroi(p);

  std::string longo(10000, 'x');
  YJSON* a = YJSON_parse_string(("[\"" + longo + "\"]").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(YJSON_conteudo_pstring(a->filho)), longo);
  YJSON_destroi(a);
}

TEST(JsonParser, WholeTextParse) {
  long off = -5;
  int code = -5;
  // An extra closing bracket after a complete object is never read.
  YJSON* t = YJSON_parse_str_erro("{\"a\":1}]", &off, &code);
  EXPECT_EQ(texto(t), "{\"a\":1}");
  YJSON_destroi(t);
  EXPECT_EQ(YJSON_parse_str_erro("{\"a\":[1,2", &off, &code), nullptr);
  EXPECT_EQ(off, -5);
  EXPECT_EQ(code, -5);
  EXPECT_EQ(YJSON_parse_string(""), nullptr);
  EXPECT_EQ(YJSON_parse_string("   "), nullptr);
  EXPECT_EQ(YJSON_parse_str_erro("{\"abcdefghijk\":1x}", &off, &code), nullptr);
  EXPECT_EQ(off, 16);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(YJSON_parse_str_erro("[1,2,3,4,5,6,7,\"x\"zz]", &off, &code), nullptr);
  EXPECT_EQ(off, 18);
  // Leading white space and comments are skipped.
  t = YJSON_parse_string(" \t\r\n[1]");
  EXPECT_EQ(texto(t), "[1]");
  YJSON_destroi(t);
  t = YJSON_parse_string("/* lead */ {\"a\":null}");
  EXPECT_EQ(texto(t), "{\"a\":null}");
  YJSON_destroi(t);
  EXPECT_EQ(YJSON_parse_str_erro("  \x01[1]", &off, &code), nullptr);
  EXPECT_EQ(off, 2);
}

// Any split of the input gives the same tree: byte by byte with the
// completion asked after each byte, and random chunk sizes.
TEST(JsonParser, AnySplitSameTree) {
  const std::string doc =
      "{\"id\":123456789012345678901234567890,\"neg\":-42,\"f\":-1.25e-3,\"s\":\"a\\\"b\\\\c\\/"
      "\\u00e9\\uD83D\\uDE00\\n\",\"l\":[true,false,null,[],{},[1,[2,[3]]]],"
      " /* note */ \"o\":{\"k\":\"v\",\"e\":\"\"}}";
  YJSON* ref = YJSON_parse_string(doc.c_str());
  ASSERT_NE(ref, nullptr);
  const std::string esperado = texto(ref);
  YJSON_destroi(ref);
  std::mt19937 rng(1234);
  for (int rodada = 0; rodada < 200; ++rodada) {
    YJPARSER* p = YJPARSER_cria();
    YJSON* t = nullptr;
    std::size_t i = 0;
    bool fim = false;
    while (i < doc.size() && !fim) {
      std::size_t n = rodada == 0 ? 1 : 1 + rng() % 17;
      for (std::size_t k = 0; k < n && i < doc.size(); ++k, ++i)
        ASSERT_EQ(YJPARSER_tratou_caracter(p, static_cast<unsigned char>(doc[i])), 1) << i;
      if (YJPARSER_terminou(p, &t)) fim = true;
    }
    EXPECT_TRUE(fim);
    EXPECT_EQ(i, doc.size());
    EXPECT_EQ(texto(t), esperado);
    YJSON_destroi(t);
    YJPARSER_destroi(p);
  }
}

// Printed text parses back to a tree that prints the same, in both styles.
TEST(JsonParser, PrintParseRoundTrip) {
  const char* doc = "{\"a\\/b\":[1,-2,\"\\u00E9\\t\",0.5,1e5,true],\"c\":{\"d\":{}},\"e\":[[],[null]]}";
  YJSON* t = YJSON_parse_string(doc);
  for (int fmt = 0; fmt < 2; ++fmt) {
    char* s = YJSON_print(t, fmt);
    YJSON* u = YJSON_parse_string(s);
    char* s2 = YJSON_print(u, fmt);
    EXPECT_STREQ(s, s2);
    if (fmt == 0) {
      EXPECT_STREQ(s, doc);
    }
    YJSON_free(s);
    YJSON_free(s2);
    YJSON_destroi(u);
  }
  YJSON_destroi(t);
}

// Must-accept and must-reject texts of the kinds the public JSON test
// suites hold (structure, numbers, strings, escapes, literals, nesting),
// within this parser's rules: the top value is an array or an object,
// comments are allowed, and "1." is a number.
TEST(JsonParser, ConformanceTable) {
  const char* aceita[] = {
      "[]", "{}", "[[]]", "[{}]", "{\"a\":{}}", "[null]", "[true]", "[false]", "[0]", "[-0]",
      "[123]", "[-123]", "[1.5]", "[-1.5]", "[1e1]", "[1E1]", "[1e+1]", "[1e-1]", "[0.1e1]",
      "[1.0E+2]", "[123e65]", "[-0.000000001]", "[12345678901234567890123456789012345678901234567890]",
      "[\"\"]", "[\"a b\"]", "[\"\\\"\"]", "[\"\\\\\"]", "[\"\\/\"]", "[\"\\b\\f\\n\\r\\t\"]",
      "[\"\\u0000\"]", "[\"\\u0061\"]", "[\"\\uFFFF\"]", "[\"\\uDBFF\\uDFFF\"]", "[\"\\u00FF\"]",
      "[\"\x7F\"]", "[\"\xC3\xA9\"]", "[\"\xFF\"]", "[\"/*\"]", "{\"\":0}", "{\"a\":1,\"a\":2}",
      "{\"a\":[1,{\"b\":[2]}]}", " [ 1 , 2 ] ", "\n{\r\n\"a\"\t:\t1\n}\n", "[1,2,3,4,5]",
      "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]", "{\"a\":true,\"b\":false,\"c\":null}",
      "[/**/]", "[/* * / */1]", "[1.]", "[1.e5]", "[\"\\u0080\"]",
  };
  const char* rejeita[] = {
      "", " ", "[", "]", "{", "}", "[1", "[1,", "{\"a\"", "{\"a\":", "{\"a\":1", "[1,]",
      "[,1]", "[1,,2]", "{\"a\":1,}", "{,\"a\":1}", "{\"a\" 1}", "{a:1}", "{'a':1}", "['a']",
      "[1}", "{\"a\":1]", "[1]]", "[01]", "[-01]", "[+1]", "[.5]", "[-]", "[1e]", "[1e+]",
      "[0e5]", "[1.5.5]", "[0x1F]", "[Infinity]", "[NaN]", "[-Infinity]", "[1 000]", "[True]",
      "[nulll]", "[tru]", "[fals]", "[\"a]", "[\"\\a\"]", "[\"\\u12\"]", "[\"\\uZZZZ\"]",
      "[\"\\uDC00\"]", "[\"\\uD800\"]", "[\"\\uD800\\n\"]", "[\"\x01\"]", "[\"\n\"]", "[\"\t\"]",
      "[\x0B]", "[\x0C 1]", "\"a\"", "1", "true", "null", "[1e5/**/]", "[/]", "[/*]", "{\"a\":1 \"b\":2}",
      "[\"a\" \"b\"]", "{\"a\"::1}", "[1:2]", "{[]:1}", "{1:1}", "[*]", "[\\u0041]",
  };
  for (const char* s : aceita) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(alimenta(s).aceito);
  }
  for (const char* s : rejeita) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(alimenta(s).aceito);
  }
}
