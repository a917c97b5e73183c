// Version registry in JSON: entry objects, lists, official lists, summaries.
#include "versjson.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "yvtest.hpp"

namespace {

// The ASSERT in this helper leaves only the helper when it fails; the calling test goes on with
// the entry missing.
void registra(const char* nome, const char* versao, const char* descri = nullptr, long inst = 0, long flg = 0) {
  // The two numbers go in by address, the texts as plain pointers. A null descri stands for no
  // description.
  const YVERSMOD_PAR t[] = {{YVERSMOD_NOME, nome},
                            {YVERSMOD_VERSAO, versao},
                            {YVERSMOD_DESCRICAO, descri},
                            {YVERSMOD_INST, &inst},
                            {YVERSMOD_FLG, &flg}};
  ASSERT_EQ(YVERSGLOB_registrou_versao(t, 5), 1);
}

std::string texto_global() {
  char* t = YVERS_gera_texto_json(0);
  // Building a std::string from a null pointer is undefined, so a failed print becomes "(null)"
  // and shows up as a plain mismatch in the caller's comparison.
  std::string s = t != nullptr ? t : "(null)";
  YVERS_libera_texto_json(t);
  return s;
}

std::vector<std::string> resumos(int limite, const char* prefixo, const char* sufixo) {
  std::vector<std::string> v;
  // The lambda captures nothing, so it converts to the C callback type; the vector travels through
  // usuario instead. push_back copies each piece, which matters because the text is emptied after
  // it is handed over.
  YVERS_varre_resumos([](const char* t, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(t); }, &v,
                      limite, prefixo, sufixo);
  return v;
}

}  // namespace

// The exact texts need a process-wide list free of other tests' entries: "pos", registered here,
// must not appear in the list that OfficialListMarksOlderModules compares.
TEST(Versjson, ProcessListAsJson) {
  registra("pos", "3.1", "caixa", 2, -1);
  // The flg of -1 is printed as its unsigned 64-bit form, 2^64 - 1. Entries without a description
  // or numbers carry just "n" and "v".
  EXPECT_EQ(texto_global(),
            "{\"versoes\":[{\"n\":\"pos\",\"v\":\"3.1\",\"descri\":\"caixa\",\"inst\":2,"
            "\"flg\":18446744073709551615},{\"n\":\"yvers\",\"v\":\"1.1.1\"},{\"n\":\"yvers0\",\"v\":\"1.0.0\"}]}");
  YJSON* arr = YVERS_gera_json();
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(YJSON_tipo(arr), static_cast<unsigned>(YJSON_T_ARRAY));
  EXPECT_EQ(YJSON_quantos_filhos(arr), 3);
  // An entry object reads back into an equal entry, the long included.
  YVERSMOD* m = YVERS_modulo_extrai_de_json(YJSON_pega_item_de_array(arr, 0));
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(YVERSMOD_pega_nome(m), "pos");
  EXPECT_STREQ(YVERSMOD_pega_descricao(m), "caixa");
  EXPECT_EQ(YVERSMOD_pega_longo(m, YVERSMOD_INST), 2);
  EXPECT_EQ(YVERSMOD_pega_longo(m, YVERSMOD_FLG), -1);
  // The entry and the array are freed separately; the item it was read from still belongs to arr.
  YVERSMOD_destroi(m);
  YJSON_destroi(arr);
}

TEST(Versjson, FileHoldsTheText) {
  YVERS_grava_json_em_arquivo("versoes.json", 1);
  char* t = YVERS_gera_texto_json(1);
  ASSERT_NE(t, nullptr);
  // The whole file is compared, so a trailing NUL or an extra newline would fail here.
  EXPECT_EQ(yvtest::read_file("versoes.json"), t);
  YVERS_libera_texto_json(t);
  YVERS_libera_texto_json(nullptr);
}

// Official version 1.2.0 marks yvers 1.1.1 outdated: "ofi" and the summary show it.
TEST(Versjson, OfficialListMarksOlderModules) {
  // Passing 1 also clears the change mark, so changes made before this point do not count below.
  YVERSGLOB_mudou(1);
  // Four cases: "YVERS" matches yvers whatever its case, the element without "n" is skipped, 0.9
  // is not newer than 1.0.0, and "nada" is not registered and gains no entry.
  YVERS_trata_lista_oficial("\n [{\"n\":\"YVERS\",\"v\":\"1.2.0\"},{\"v\":\"9\"},{\"n\":\"yvers0\",\"v\":\"0.9\"},"
                            "{\"n\":\"nada\",\"v\":\"5\"}]");
  EXPECT_EQ(YVERSGLOB_mudou(1), 1u);
  EXPECT_EQ(texto_global(),
            "{\"versoes\":[{\"n\":\"yvers\",\"v\":\"1.1.1\",\"ofi\":\"1.2.0\"},{\"n\":\"yvers0\",\"v\":\"1.0.0\"}]}");
  // The limit of 1000 is never reached, so prefix, entries and suffix arrive as one piece at the
  // end.
  EXPECT_EQ(resumos(1000, "<", ">"), (std::vector<std::string>{"< yvers 1.1.1 [1.2.0]; yvers0 1.0.0;>"}));
  // A text that does not parse changes nothing.
  YVERS_trata_lista_oficial("[{\"n\":\"yvers0\",\"v\":\"7\"}");
  // This text does parse, but it is an object and not an array, so it is ignored too.
  YVERS_trata_lista_oficial("{\"n\":\"yvers0\",\"v\":\"7\"}");
  EXPECT_EQ(YVERSGLOB_mudou(0), 0u);
}

TEST(Versjson, OfficialListFromFile) {
  registra("pdv", "2.0");
  // Only the first JSON value is read, so the word after the closing bracket does no harm.
  yvtest::write_file("oficial.json", "\n  [ {\"n\": \"pdv\", \"v\": \"2.0.1\"} ] lixo");
  YVERS_le_arquivo_com_lista_oficial("oficial.json");
  YVERS_le_arquivo_com_lista_oficial("naoha.json");
  EXPECT_NE(texto_global().find("{\"n\":\"pdv\",\"v\":\"2.0\",\"ofi\":\"2.0.1\"}"), std::string::npos);
  // An incomplete or refused value is dropped.
  registra("pdv", "2.0");
  yvtest::write_file("cortado.json", "[{\"n\":\"pdv\",\"v\":\"3\"}");
  YVERS_le_arquivo_com_lista_oficial("cortado.json");
  // The stray brace comes before the array closes, so the value is refused although its first
  // element is complete.
  yvtest::write_file("ruim.json", "[{\"n\":\"pdv\",\"v\":\"3\"}}]");
  YVERS_le_arquivo_com_lista_oficial("ruim.json");
  // The brace right after the version makes the search fail if an "ofi" member follows.
  EXPECT_NE(texto_global().find("{\"n\":\"pdv\",\"v\":\"2.0\"}"), std::string::npos);
}

// Member kinds: strings, integers and booleans count; others are absent.
TEST(Versjson, EntryFromMembersOfEachKind) {
  // "N" is found as "n", 12 becomes the text "12" and true becomes "1"; 1.5 is no integer, so flg
  // stays 0.
  YJSON* o = YJSON_parse_string(
      "{\"N\":\"mod\",\"v\":12,\"descri\":true,\"inst\":-5,\"flg\":1.5,\"x\":\"ignorado\"}");
  ASSERT_NE(o, nullptr);
  YVERSMOD* m = YVERS_modulo_extrai_de_json(o);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(YVERSMOD_pega_nome(m), "mod");
  EXPECT_STREQ(YVERSMOD_pega_versao(m), "12");
  EXPECT_STREQ(YVERSMOD_pega_descricao(m), "1");
  EXPECT_EQ(m->inst, -5);
  EXPECT_EQ(m->flg, 0);
  YVERSMOD_destroi(m);
  YJSON_destroi(o);
  // A null "n" counts as absent, and without a name no entry is made.
  YJSON* sem_n = YJSON_parse_string("{\"n\":null,\"v\":\"1\"}");
  EXPECT_EQ(YVERS_modulo_extrai_de_json(sem_n), nullptr);
  YJSON_destroi(sem_n);
  // A value longer than 255 characters is cut.
  std::string longo(300, 'a');
  YJSON* l = YJSON_parse_string(("{\"n\":\"" + longo + "\"}").c_str());
  m = YVERS_modulo_extrai_de_json(l);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::string(YVERSMOD_pega_nome(m)), longo.substr(0, 255));
  YVERSMOD_destroi(m);
  YJSON_destroi(l);
}

// "inst" and "flg" take a long or the unsigned form of a negative one; a
// value past 64 bits, or a text that is no number, counts as absent rather
// than as its wrapped or saturated value or its leading digits.
TEST(Versjson, EntryNumberPast64BitsOrNoNumberIsAbsent) {
  struct Case {
    const char* member;
    long inst;
  };
  // 2^64 - 1 reads as -1 and 2^63 as LONG_MIN, their signed 64-bit forms. One step past either end
  // gives 0, as does "12x", which must not yield 12.
  const Case cases[] = {{"18446744073709551615", -1},
                        {"-9223372036854775808", LONG_MIN},
                        {"9223372036854775808", LONG_MIN},
                        {"\"42\"", 42},
                        {"18446744073709551616", 0},
                        {"-9223372036854775809", 0},
                        {"\"12x\"", 0},
                        {"\"abc\"", 0},
                        {"\"\"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    // The member is pasted in as raw JSON, so the cases with their own quotes become strings and
    // the rest numbers.
    const std::string text = std::string("{\"n\":\"mod\",\"inst\":") + c.member + ",\"flg\":" + c.member + "}";
    YJSON* o = YJSON_parse_string(text.c_str());
    ASSERT_NE(o, nullptr);
    YVERSMOD* m = YVERS_modulo_extrai_de_json(o);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->inst, c.inst);
    EXPECT_EQ(m->flg, c.inst);
    YVERSMOD_destroi(m);
    YJSON_destroi(o);
  }
}

TEST(Versjson, EntryWithNothingButNameAndVersion) {
  YVERSMOD* m = YVERSMOD_cria();
  YVERSMOD_guarda(m, YVERSMOD_NOME, "a");
  YVERSMOD_guarda(m, YVERSMOD_VERSAO, "1");
  YJSON* o = YVERS_modulo_gera_json(m);
  char* t = YJSON_print(o, 0);
  EXPECT_STREQ(t, "{\"n\":\"a\",\"v\":\"1\"}");
  YJSON_free(t);
  YJSON_destroi(o);
  YVERSMOD_destroi(m);
}

// Threshold 0: one piece per entry, the prefix with the first, the suffix alone.
TEST(Versjson, SummaryPieces) {
  registra("abc", "1");
  // Any text holds at least 0 characters, so each entry is handed over at once and the suffix is
  // left for the final call.
  EXPECT_EQ(resumos(0, "P:", "-fim"),
            (std::vector<std::string>{"P: abc 1;", " yvers 1.1.1;", " yvers0 1.0.0;", "-fim"}));
  // " abc 1;" has 7 characters and " yvers 1.1.1;" 13, so the text reaches exactly 20 and is
  // handed over; the last 14 go out at the end.
  EXPECT_EQ(resumos(20, nullptr, nullptr), (std::vector<std::string>{" abc 1; yvers 1.1.1;", " yvers0 1.0.0;"}));
}

TEST(Versjson, SeparateListToText) {
  YVERSLIST* l = YVERSLIST_cria();
  char* t = YVERS_lista_gera_texto_json(l, 0);
  // A separate list does not receive the "yvers" entry, and "versoes" is written even when the
  // list is empty.
  EXPECT_STREQ(t, "{\"versoes\":[]}");
  YVERS_libera_texto_json(t);
  YVERS_lista_grava_json_em_arquivo(l, "l.json", 0);
  EXPECT_EQ(yvtest::read_file("l.json"), "{\"versoes\":[]}");
  YVERSLIST_destroi(l);
}
