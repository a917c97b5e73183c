// JSON push parser: the edge list, failure codes and offsets, any split of
// the input giving the same tree, and a conformance table of the kinds the
// public JSON test suites use.
#include "json.h"
#include "json_testing.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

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

namespace {

// The whole-text parse as the push interface gives it: every byte fed,
// completion asked after each closing bracket (no other byte can complete a
// document, and asking before the top value began would end on a leading
// blank).
YJSON* pelo_empurrador(const std::string& s, long* off, int* code) {
  YJPARSER* p = YJPARSER_cria();
  YJSON* t = nullptr;
  for (std::size_t i = 0; i < s.size() && s[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!YJPARSER_tratou_caracter(p, c)) {
      *off = static_cast<long>(i);
      *code = YJPARSER_pega_ultima_falha(p);
      break;
    }
    if ((c == ']' || c == '}') && YJPARSER_terminou(p, &t)) break;
  }
  YJPARSER_destroi(p);
  return t;
}

// A random document: every kind of value, escapes, Latin-1 and control-free
// bytes, comments, nesting, and texts long enough to leave the bulk blocks.
std::string documento(std::mt19937& rng, int prof) {
  auto r = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  auto texto_qualquer = [&] {
    static const char* pecas[] = {"a", "Caf\xE9", "\\n", "\\\"", "\\\\", "\\/", "\\u00e9", "\\u20AC",
                                  "\\uD83D\\uDE00", " ", "}", "]", ",", "/*", "0123456789"};
    std::string t = "\"";
    const unsigned n = r(8) == 0 ? 300 + r(4000) : r(12);
    while (t.size() < n + 1) t += pecas[r(sizeof pecas / sizeof *pecas)];
    return t + "\"";
  };
  switch (prof >= 6 ? 2 + r(6) : r(8)) {
    case 0:
    case 1: {
      const bool obj = r(2) == 0;
      std::string s = obj ? "{" : "[";
      const unsigned n = r(6);
      for (unsigned i = 0; i < n; ++i) {
        if (i > 0) s += r(5) == 0 ? " ,\n\t" : ",";
        if (r(10) == 0) s += "/* c */";
        if (obj) s += texto_qualquer() + (r(4) == 0 ? " : " : ":");
        s += documento(rng, prof + 1);
      }
      return s + (obj ? "}" : "]");
    }
    case 2: return texto_qualquer();
    case 3: return std::to_string(static_cast<long long>(rng()) * (r(2) ? 1 : -1));
    case 4: return std::string(r(2) ? "-" : "") + std::string(1, static_cast<char>('1' + r(9))) +
                   std::string(15 + r(40), '7');
    case 5: return std::to_string(r(1000)) + "." + std::to_string(r(1000)) + (r(2) ? "e-" + std::to_string(r(30)) : "");
    case 6: return r(2) ? "true" : "null";
    default: return "false";
  }
}

}  // namespace

// The whole-text parse takes runs of bytes in one step; it must answer what
// the byte-by-byte push parser answers for the same text: the same tree, or
// the same refused offset and code, or nothing when the text ends first.
// Random documents, whole, cut short and with bytes changed, inserted and
// removed.
TEST(JsonParser, WholeTextParseMatchesThePushParser) {
  std::mt19937 rng(20240623);
  for (int rodada = 0; rodada < 1500; ++rodada) {
    std::string s = documento(rng, 0);
    if (s[0] != '{' && s[0] != '[') s = "[" + s + "]";
    if (rng() % 3 == 0) s = (rng() % 2 ? " /* x */ " : "\n ") + s;
    const int mudancas = rodada % 4 == 0 ? 0 : static_cast<int>(rng() % 3);
    for (int m = 0; m < mudancas && !s.empty(); ++m) {
      const std::size_t at = rng() % s.size();
      static const char bytes[] = {'"', '\\', ',', ':', '}', ']', '[', '{', '/', '*', '-', '.', 'e', '0', '1', ' ',
                                   '\t', '\x01', '\xE9', 'u', 'x', '\n'};
      switch (rng() % 4) {
        case 0: s[at] = bytes[rng() % sizeof bytes]; break;
        case 1: s.insert(s.begin() + static_cast<long>(at), bytes[rng() % sizeof bytes]); break;
        case 2: s.erase(at, 1); break;
        default: s.resize(at); break;
      }
    }
    SCOPED_TRACE(s.substr(0, 300));
    long off_a = -9, off_b = -9;
    int code_a = -9, code_b = -9;
    YJSON* a = YJSON_parse_str_erro(s.c_str(), &off_a, &code_a);
    YJSON* b = pelo_empurrador(s, &off_b, &code_b);
    ASSERT_EQ(a == nullptr, b == nullptr);
    ASSERT_EQ(off_a, off_b);
    ASSERT_EQ(code_a, code_b);
    if (a != nullptr) {
      ASSERT_EQ(texto(a), texto(b));
      ASSERT_EQ(texto(a, 1), texto(b, 1));
    }
    YJSON_destroi(a);
    YJSON_destroi(b);
  }
}

// Parsed nodes are taken in bulk, yet each is an ordinary node: detached and
// freed alone, moved into a built tree, re-keyed, freed on another thread,
// outliving the parser, in any order. The sanitizers watch every free.
TEST(JsonParser, ParsedNodesLiveAndDieAlone) {
  std::string doc = "{\"itens\":[";
  for (int i = 0; i < 3000; ++i)
    doc += (i ? "," : "") + std::string("{\"codigo\":") + std::to_string(i) + ",\"nome\":\"item " + std::to_string(i) +
           "\",\"longo\":\"" + std::string(i % 97 == 0 ? 400 : 3, 'x') + "\"}";
  doc += "]}";
  YJPARSER* p = YJPARSER_cria();
  for (char c : doc) ASSERT_EQ(YJPARSER_tratou_caracter(p, static_cast<unsigned char>(c)), 1);
  YJSON* raiz = nullptr;
  ASSERT_EQ(YJPARSER_terminou(p, &raiz), 1);
  YJSON* itens = YJSON_pega_item_de_objeto(raiz, "itens");
  ASSERT_EQ(YJSON_quantos_filhos(itens), 3000);
  // One item leaves the tree and is freed after the rest; another goes into
  // a tree built by hand under a new key.
  YJSON* sozinho = YJSON_destaca_item_de_array(itens, 10);
  YJSON* movido = YJSON_destaca_item_de_array(itens, 2000);  // item 2001 now
  YJSON* outro = YJSON_cria_um(YJSON_T_OBJECT);
  ASSERT_EQ(YJSON_adiciona_item(outro, "movido", movido), 1);
  ASSERT_EQ(YJSON_atualiza_item_em_objeto(movido, "nome", YJSON_cria_String("novo")), 1);
  YJSON_destroi(YJSON_destaca_item_de_objeto(movido, "longo"));
  YJSON_destroi(YJSON_destaca_item_de_array(itens, 0));
  YJPARSER_destroi(p);  // the parser goes first
  std::thread([raiz] { YJSON_destroi(raiz); }).join();
  EXPECT_EQ(texto(sozinho), "{\"codigo\":10,\"nome\":\"item 10\",\"longo\":\"xxx\"}");
  YJSON_destroi(sozinho);
  EXPECT_EQ(texto(outro), "{\"movido\":{\"codigo\":2001,\"nome\":\"novo\"}}");
  YJSON_destroi(outro);
}
