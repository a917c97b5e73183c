// Tests of the XML handle: loading, cursors, node operations, saving, content
// reading, the writer, record tables, and refusal of hostile documents.
#include "yxml.h"

#include <gtest/gtest.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "yv_file.hpp"
#include "yvtest.hpp"

namespace {

// A handle loaded from a text, discarded at the end of the test.
struct Doc {
  YXML* h = nullptr;
  Doc() = default;
  explicit Doc(const char* text, int opcoes = 0) { EXPECT_EQ(YXML_opc_carrega_string(&h, text, 0, opcoes), 0); }
  ~Doc() { YXML_descarta(&h); }
  YXML** operator&() { return &h; }
};

std::string serialised(YXML** h, int opcoes = 0) {
  DYNSTR* b = nullptr;
  EXPECT_EQ(YXML_grava_opc_xml_em_DYNSTR(h, &b, opcoes), 0);
  std::string s = b != nullptr ? DYNSTR_str(b) : "";
  DYNSTR_destroi(b);
  return s;
}

constexpr const char* kBlanks = "<r>\n  <a>1</a>\n</r>";

// Options 0 keep the blank text nodes, which a scan starts on; options 1
// drop them.
TEST(Yxml, BlankNodesInScansFollowTheLoadOptions) {
  {
    Doc d(kBlanks, 0);
    ASSERT_EQ(YXML_inicia_varredura(&d, 0, -1), 0);
    EXPECT_EQ(YXML_compara_tag(&d, 0, "a"), YXML_ERRO_NOME);
    EXPECT_EQ(YXML_proximo_filho(&d, 0), 0);
    EXPECT_EQ(YXML_compara_tag(&d, 0, "a"), 0);
    EXPECT_EQ(YXML_proximo_filho(&d, 0), YXML_ERRO_FIM_FILHOS);
    EXPECT_EQ(d.h->cursor[0], nullptr);
    EXPECT_EQ(YXML_proximo_filho(&d, 0), YXML_ERRO_FIM_FILHOS);
  }
  {
    Doc d(kBlanks, 1);
    ASSERT_EQ(YXML_inicia_varredura(&d, 0, -1), 0);
    EXPECT_EQ(YXML_compara_tag(&d, 0, "a"), 0);
    EXPECT_EQ(YXML_inicia_varredura(&d, 1, 0), 0);  // the text "1"
    EXPECT_EQ(YXML_inicia_varredura(&d, 1, 1), YXML_ERRO_FIM_FILHOS);
  }
}

TEST(Yxml, NavigationCodes) {
  Doc d("<r><a><b>x</b></a><c/></r>");
  EXPECT_EQ(YXML_posiciona_em_tag(&d, 6, -1, "a"), YXML_ERRO_CURSOR);
  EXPECT_EQ(YXML_posiciona_em_tag(&d, 0, -2, "a"), YXML_ERRO_ORIGEM);
  EXPECT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "zz"), YXML_ERRO_TAG);
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  EXPECT_EQ(YXML_compara_tag(&d, 0, "a"), 0);
  // A missing second level leaves the target where it was.
  EXPECT_EQ(YXML_procura_subnivel(&d, 0, -1, "a", "zz", nullptr), YXML_ERRO_SUBNIVEL);
  EXPECT_EQ(YXML_compara_tag(&d, 0, "a"), 0);
  ASSERT_EQ(YXML_procura_subnivel(&d, 2, -1, "a", "b", nullptr), 0);
  EXPECT_EQ(YXML_compara_conteudo(&d, 2, "x"), 0);
  EXPECT_EQ(YXML_procura_subnivel(&d, 3, 2, nullptr), 0);  // empty list: the source
  EXPECT_EQ(YXML_compara_tag(&d, 3, "b"), 0);
  EXPECT_EQ(YXML_root_igual(&d, "r"), 1);
  EXPECT_EQ(YXML_root_igual(&d, "a"), 0);
  YXML* none = nullptr;
  EXPECT_EQ(YXML_posiciona_em_tag(nullptr, 0, -1, "a"), YXML_ERRO_HANDLE);
  EXPECT_EQ(YXML_posiciona_em_tag(&none, 0, -1, "a"), YXML_ERRO_VAZIO);
}

TEST(Yxml, FailedLoadLeavesTheVariableEmpty) {
  YXML* h = nullptr;
  EXPECT_EQ(YXML_carrega_string(&h, "<r><a></r>"), YXML_ERRO_PARSE);
  EXPECT_EQ(h, nullptr);
  YXML_descarta(&h);
  EXPECT_EQ(YXML_carrega_DYNSTR(&h, nullptr), YXML_ERRO_PARSE);
  EXPECT_EQ(YXML_carrega_arquivo(&h, "missing.xml"), YXML_ERRO_PARSE);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(YXML_carrega_string(nullptr, "<r/>"), YXML_ERRO_HANDLE);
}

TEST(Yxml, LoadsFromBufferAndFileAndSaves) {
  DYNSTR* b = nullptr;
  ASSERT_EQ(DYNSTR_cria_inic(&b, "junk<r><a>1</a></r>"), 0u);
  b->posicao = 4;
  Doc d;
  ASSERT_EQ(YXML_carrega_DYNSTR(&d, b), 0);
  DYNSTR_destroi(b);
  ASSERT_EQ(YXML_grava_xml_em_arquivo(&d, "out.xml"), 0);
  ASSERT_EQ(YXML_grava_opc_xml_em_arquivo(&d, "nodecl.xml", 1), 0);
  EXPECT_EQ(yvtest::read_file("nodecl.xml"), "<r><a>1</a></r>\n");
  Doc e;
  ASSERT_EQ(YXML_carrega_arquivo(&e, "out.xml"), 0);
  EXPECT_EQ(YXML_extrai_UTF8_texto_de_tag(&e, -1, "a", nullptr, 0, 0), 0);
  char buf[8];
  EXPECT_EQ(YXML_extrai_texto_de_tag(&e, -1, "a", buf, sizeof buf, 1), 0);
  EXPECT_STREQ(buf, "1");
  EXPECT_EQ(YXML_grava_xml_em_arquivo(&e, "no/such/dir/x.xml"), YXML_ERRO_GRAVA_ARQUIVO);
  // Encoding code 2 reads the bytes as Latin-1, overriding the declaration.
  Doc l;
  ASSERT_EQ(YXML_opc_carrega_string(&l, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>\xE9</a></r>", 2, 0), 0);
  EXPECT_EQ(YXML_extrai_texto_de_tag(&l, -1, "a", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "\xC3\xA9");
  YXML* empty = nullptr;
  EXPECT_EQ(YXML_grava_xml_em_arquivo(&empty, "x.xml"), YXML_ERRO_GRAVA_ARQUIVO);
  YXML_descarta(&empty);
}

TEST(Yxml, SavingToTheStringAppendsUntilReleased) {
  Doc d("<r/>");
  char* t = nullptr;
  ASSERT_EQ(YXML_grava_opc_xml_em_string(&d, &t, 1), 0);
  EXPECT_STREQ(t, "<r/>\n");
  ASSERT_EQ(YXML_grava_opc_xml_em_string(&d, &t, 1), 0);
  EXPECT_STREQ(t, "<r/>\n<r/>\n");
  YXML_libera_string_gravado(&d);
  ASSERT_EQ(YXML_grava_xml_em_string(&d, &t), 0);
  EXPECT_STREQ(t, "<?xml version=\"1.0\"?>\n<r/>\n");
  YXML* none = nullptr;
  EXPECT_EQ(YXML_grava_xml_em_string(&none, &t), YXML_ERRO_VAZIO);
  EXPECT_EQ(YXML_grava_xml_em_string(nullptr, &t), YXML_ERRO_HANDLE);
}

TEST(Yxml, NodeOperations) {
  Doc d("<r><a>old</a></r>");
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  EXPECT_EQ(YXML_atualiza_conteudo(&d, 0, "new"), 0);
  EXPECT_EQ(YXML_adiciona_tag(&d, -1, "b", "x<y"), 0);
  EXPECT_EQ(YXML_adiciona_tag(&d, 0, "c", nullptr), 0);
  EXPECT_EQ(YXML_adiciona_tag(&d, 5, "c", "z"), 0);  // cursor 5 is at the root
  EXPECT_EQ(YXML_adiciona_tag(&d, 6, "c", "z"), YXML_ERRO_CURSOR);
  EXPECT_EQ(YXML_adiciona_tag(&d, 0, nullptr, "z"), 0);
  EXPECT_EQ(serialised(&d, 1), "<r><a>new<c></c></a><b>x&lt;y</b><c>z</c></r>\n");
  EXPECT_EQ(YXML_inicia_varredura(&d, 1, -1), 0);
  EXPECT_EQ(YXML_proximo_filho(&d, 1), 0);
  EXPECT_EQ(YXML_proximo_filho(&d, 1), 0);
  EXPECT_EQ(YXML_proximo_filho(&d, 1), YXML_ERRO_FIM_FILHOS);
  EXPECT_EQ(YXML_atualiza_conteudo(&d, 1, "x"), YXML_ERRO_TAG);
}

TEST(Yxml, CopiesNodesBetweenHandles) {
  Doc src("<s><n k=\"v\"><m>1</m></n></s>");
  ASSERT_EQ(YXML_posiciona_em_tag(&src, 0, -1, "n"), 0);
  struct Case {
    int mode;
    const char* want;
  };
  const Case cases[] = {{1, "<t><n k=\"v\"><m>1</m></n></t>\n"}, {2, "<t><n k=\"v\"/></t>\n"}, {0, "<t><n/></t>\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Doc t("<t/>");
    EXPECT_EQ(YXML_copia_no(&t, -1, &src, 0, c.mode), 0);
    EXPECT_EQ(serialised(&t, 1), c.want);
  }
  Doc t("<t/>");
  EXPECT_EQ(YXML_copia_no(nullptr, -1, &src, 0, 1), YXML_ERRO_HANDLE);
  EXPECT_EQ(YXML_copia_no(&t, -1, nullptr, 0, 1), YXML_ERRO_ORIGEM_NULA);
  EXPECT_EQ(YXML_copia_no(&t, 7, &src, 0, 1), YXML_ERRO_CURSOR);
  EXPECT_EQ(YXML_copia_no(&t, -1, &src, 9, 1), YXML_ERRO_CURSOR);

  // A document without a root element takes the copy as its root.
  xmlNodePtr root = xmlDocGetRootElement(t.h->documento);
  xmlUnlinkNode(root);
  xmlFreeNode(root);
  t.h->raiz = nullptr;
  for (auto& c : t.h->cursor) c = nullptr;
  EXPECT_EQ(YXML_copia_no(&t, -1, &src, -1, 1), 0);
  EXPECT_EQ(serialised(&t, 1), "<s><n k=\"v\"><m>1</m></n></s>\n");
}

TEST(Yxml, NodesSavedAndLoadedAsDocuments) {
  Doc d("<r><a><b>1</b></a></r>");
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  DYNSTR* b = nullptr;
  ASSERT_EQ(YXML_grava_opc_no_em_DYNSTR(&d, 0, &b, 1), 0);
  EXPECT_STREQ(DYNSTR_str(b), "<a><b>1</b></a>\n");
  DYNSTR_destroi(b);
  ASSERT_EQ(YXML_grava_no_em_arquivo(&d, 0, "node.xml"), 0);
  EXPECT_EQ(yvtest::read_file("node.xml"), "<?xml version=\"1.0\"?>\n<a><b>1</b></a>\n");
  EXPECT_EQ(YXML_grava_opc_no_em_DYNSTR(&d, 6, &b, 0), YXML_ERRO_CURSOR);
  // A text node is no document's root: refused rather than saved as a text
  // that does not load.
  ASSERT_EQ(YXML_procura_subnivel(&d, 1, -1, "a", "b", nullptr), 0);
  ASSERT_EQ(YXML_inicia_varredura(&d, 1, 1), 0);
  EXPECT_EQ(YXML_grava_opc_no_em_DYNSTR(&d, 1, &b, 0), YXML_ERRO_CURSOR);
  YXML* empty = nullptr;
  ASSERT_EQ(YXML_carrega_string(&empty, "<x/>"), 0);
  xmlUnlinkNode(empty->raiz);
  xmlFreeNode(empty->raiz);
  empty->raiz = nullptr;
  for (auto& c : empty->cursor) c = nullptr;
  EXPECT_EQ(YXML_copia_no(&empty, -1, &d, 1, 1), YXML_ERRO_CURSOR);
  EXPECT_EQ(YXML_copia_no(&empty, -1, &d, 0, 1), 0);
  YXML_descarta(&empty);

  Doc t("<t/>");
  EXPECT_EQ(YXML_carrega_no_de_arquivo(&t, -1, "node.xml"), 0);
  EXPECT_EQ(YXML_carrega_no_de_arquivo(&t, -1, "missing.xml"), YXML_ERRO_PARSE);
  EXPECT_EQ(serialised(&t, 1), "<t><a><b>1</b></a></t>\n");
}

// ---- content ----

TEST(Yxml, Utf8FormsGiveLatin1) {
  Doc d("<r><n>Jos\xC3\xA9</n><e>a\xE2\x82\xAC" "b</e><x/></r>");
  char buf[16];
  ASSERT_EQ(YXML_extrai_UTF8_texto_de_tag(&d, -1, "n", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "Jos\xE9");
  ASSERT_EQ(YXML_extrai_texto_de_tag(&d, -1, "n", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "Jos\xC3\xA9");
  ASSERT_EQ(YXML_extrai_UTF8_texto_de_tag(&d, -1, "e", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "a b");
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "n"), 0);
  EXPECT_EQ(YXML_compara_UTF8_conteudo(&d, 0, "Jos\xE9"), 0);
  EXPECT_EQ(YXML_compara_conteudo(&d, 0, "Jos\xE9"), YXML_ERRO_DIFERENTE);
  DYNSTR* b = nullptr;
  ASSERT_EQ(YXML_extrai_DYNSTR_UTF8_conteudo(&d, 0, &b), 0);
  EXPECT_EQ(YXML_compara_DYNSTR_UTF8_conteudo(&d, 0, b), 0);
  EXPECT_EQ(YXML_compara_DYNSTR_conteudo(&d, 0, b), YXML_ERRO_DIFERENTE);
  DYNSTR_destroi(b);
  // A node without text reads as the empty text.
  ASSERT_EQ(YXML_extrai_DYNSTR_de_tag(&d, -1, "x", &b), 0);
  EXPECT_STREQ(DYNSTR_str(b), "");
  DYNSTR_destroi(b);
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 1, -1, "x"), 0);
  EXPECT_EQ(YXML_compara_conteudo(&d, 1, ""), 0);
  EXPECT_EQ(YXML_extrai_texto_de_tag(&d, -1, "zz", buf, sizeof buf, 0), YXML_ERRO_TAG);
  EXPECT_EQ(YXML_extrai_texto_de_tag(&d, 6, "n", buf, sizeof buf, 0), YXML_ERRO_ORIGEM);
}

TEST(Yxml, MalformedUtf8CountsAsNoText) {
  YXML* h = nullptr;
  // Loads and node edits keep the tree valid UTF-8; a broken sequence is
  // put straight into the tree through libxml2.
  ASSERT_EQ(YXML_carrega_string(&h, "<r><n>x</n></r>"), 0);
  ASSERT_EQ(YXML_posiciona_em_tag(&h, 0, -1, "n"), 0);
  xmlNodeSetContent(h->cursor[0], reinterpret_cast<const xmlChar*>("a\xC3"));
  char buf[8] = "keep";
  EXPECT_EQ(YXML_extrai_UTF8_conteudo(&h, 0, buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "");
  YXML_descarta(&h);
}

TEST(Yxml, BufferLimits) {
  Doc d("<r><a>abcdef</a><e/></r>");
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 1, -1, "e"), 0);
  char buf[8] = "zzzzzzz";
  EXPECT_EQ(YXML_extrai_conteudo(&d, 0, buf, 4, 1), YXML_ERRO_TAMANHO);
  EXPECT_STREQ(buf, "zzzzzzz");
  EXPECT_EQ(YXML_extrai_conteudo(&d, 0, buf, 4, 0), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(YXML_extrai_conteudo(&d, 0, buf, 1, 0), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(YXML_extrai_conteudo(&d, 0, buf, 1, 1), YXML_ERRO_TAMANHO);
  EXPECT_EQ(YXML_extrai_conteudo(&d, 1, buf, 1, 1), 0);
  // Cursor 2 is at the root, whose own text (not its children's) is empty.
  EXPECT_EQ(YXML_extrai_conteudo(&d, 2, buf, 8, 0), 0);
  EXPECT_STREQ(buf, "");
  d.h->cursor[3] = nullptr;
  EXPECT_EQ(YXML_extrai_conteudo(&d, 3, buf, 8, 0), YXML_ERRO_CURSOR);
  EXPECT_EQ(YXML_extrai_conteudo(&d, 6, buf, 8, 0), YXML_ERRO_CURSOR);
}

TEST(Yxml, Attributes) {
  Doc d("<r><a k=\"v&amp;w\"/></r>");
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  char buf[8];
  EXPECT_EQ(YXML_extrai_propriedade(&d, 0, buf, sizeof buf, 0, "k"), 0);
  EXPECT_STREQ(buf, "v&w");
  EXPECT_EQ(YXML_extrai_propriedade(&d, 0, buf, sizeof buf, 0, "q"), YXML_ERRO_ATRIBUTO);
  DYNSTR* b = nullptr;
  EXPECT_EQ(YXML_extrai_DYNSTR_propriedade(&d, 0, &b, 0, "k"), 0);
  EXPECT_STREQ(DYNSTR_str(b), "v&w");
  DYNSTR_destroi(b);
  d.h->cursor[1] = nullptr;
  EXPECT_EQ(YXML_extrai_propriedade(&d, 1, buf, sizeof buf, 0, "k"), YXML_ERRO_ATRIBUTO);
}

TEST(Yxml, DatesYearFirstAndDayFirst) {
  std::string text = "<r><d>2024-01-31T10:20:30</d><l>2024-01-31T10:20:30Z</l><x>" + std::string(50, '1') + "</x></r>";
  Doc e(text.c_str());
  int v[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(YXML_extrai_data_AAAA_MM_DD(&e, -1, "d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{31, 1, 2024, 10, 20, 30}));
  ASSERT_EQ(YXML_extrai_data(&e, -1, "d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{20, 4, 1, 10, 20, 30}));
  ASSERT_EQ(YXML_extrai_UTF8_data_DD_MM_AAAA(&e, -1, "d", nullptr, &v[1], nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(YXML_extrai_data(&e, -1, "l", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), YXML_ERRO_DATA);
  EXPECT_EQ(YXML_extrai_data(&e, -1, "x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), YXML_ERRO_TAMANHO);
}

TEST(Yxml, NumbersAmountsAndPackedTexts) {
  Doc d("<r><n>65537</n><v>-12.34</v><p>ab1</p></r>");
  unsigned char out[8];
  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(YXML_extrai_binario(&d, -1, "n", out, 3), 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], 0xEE);
  EXPECT_EQ(YXML_extrai_binario(&d, -1, "n", out, 9), YXML_ERRO_LARGURA);
  EXPECT_EQ(YXML_extrai_UTF8_binario(&d, -1, "n", out, -1), YXML_ERRO_LARGURA);
  FIXVAL v;
  ASSERT_EQ(YXML_extrai_valor(&d, -1, "v", &v), 0);
  char t[32];
  _VALOR_vtoa(&v, t, 2);
  EXPECT_STREQ(t, "-12.34");
  unsigned char packed[4];
  ASSERT_EQ(YXML_extrai_UTF8_compacto(&d, -1, "p", packed, 4), 0);
  char back[8];
  Yalfaunpack(back, packed, 4);
  EXPECT_STREQ(back, "AB1 ");
}

// A value past its width, or an amount past the money value, answers 10
// with the destination untouched: the readers keep the low bytes (65537 in
// two bytes would be 1), at and one past each limit.
TEST(Yxml, NumbersPastTheirWidthAreNotTaken) {
  // Leading zeros and blanks cost no digit: the whole text is read.
  const std::string zeros(60, '0'), blanks(60, ' ');
  Doc d((std::string("<r><n2>65535</n2><p2>65537</p2><n8>18446744073709551615</n8><p8>18446744073709551617</p8>"
                     "<m>1407374883553.27</m><pm>1407374883553.28</pm><nm>-1407374883553.27</nm>"
                     "<pn>-1407374883553.28</pn><z2>") +
         zeros + "65535</z2><zp>" + zeros + "65536</zp><b2>" + blanks + "65535</b2><zm>" + zeros +
         "1407374883553.27</zm></r>")
            .c_str());
  struct Case { const char* name; int width; int code; };
  for (const Case& c : {Case{"n2", 2, 0}, Case{"p2", 2, YXML_ERRO_TAMANHO}, Case{"n8", 8, 0},
                        Case{"p8", 8, YXML_ERRO_TAMANHO}, Case{"z2", 2, 0}, Case{"zp", 2, YXML_ERRO_TAMANHO},
                        Case{"b2", 2, 0}}) {
    SCOPED_TRACE(c.name);
    unsigned char out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(YXML_extrai_binario(&d, -1, c.name, out, c.width), c.code);
    EXPECT_EQ(YXML_extrai_UTF8_binario(&d, -1, c.name, out, c.width), c.code);
    EXPECT_EQ(out[0], c.code == 0 ? 0xFF : 0xEE);
  }
  // The magnitude wraps before the sign: -(2^47) units would be read as 0.
  for (const Case& c : {Case{"m", 0, 0}, Case{"pm", 0, YXML_ERRO_TAMANHO}, Case{"nm", 0, 0},
                        Case{"pn", 0, YXML_ERRO_TAMANHO}, Case{"zm", 0, 0}}) {
    SCOPED_TRACE(c.name);
    FIXVAL v;
    _VALOR_atr_long(&v, 7);
    EXPECT_EQ(YXML_extrai_valor(&d, -1, c.name, &v), c.code);
    char t[32];
    _VALOR_vtoa(&v, t, 2);
    EXPECT_STREQ(t, c.code != 0 ? "0.07" : std::string(c.name) == "nm" ? "-1407374883553.27" : "1407374883553.27");
  }
}

TEST(Yxml, Base64ChildWrittenToAFile) {
  Doc d("<r><b>QUJD\nRA==</b><e/></r>");
  ASSERT_EQ(YXML_extrai_base64_para_arquivo(&d, -1, "b", "out.bin"), 0);
  EXPECT_EQ(yvtest::read_file("out.bin"), "ABCD");
  ASSERT_EQ(YXML_extrai_base64_para_arquivo(&d, -1, "e", "empty.bin"), 0);
  EXPECT_EQ(yvtest::read_file("empty.bin"), "");
  EXPECT_EQ(YXML_extrai_base64_para_arquivo(&d, -1, "b", "no/dir/x.bin"), YXML_ERRO_ABRE_SAIDA);
  EXPECT_EQ(YXML_extrai_base64_para_arquivo(&d, -1, "zz", "x.bin"), YXML_ERRO_TAG);
  // A file size limit makes the write fail: the failure is reported and the
  // partial file removed.
  std::string big = "<r><b>" + std::string(400000, 'Q') + "</b></r>";
  Doc f(big.c_str());
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{}, small{4096, 4096};
  getrlimit(RLIMIT_FSIZE, &old);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int r = YXML_extrai_base64_para_arquivo(&f, -1, "b", "big.bin");
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(r, YXML_ERRO_ESCREVE_SAIDA);
  EXPECT_FALSE(yv::file_exists("big.bin"));
}

// ---- writer ----

TEST(Yxml, WriterBuildsAnIso88591Document) {
  YXML* h = nullptr;
  ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
  EXPECT_EQ(h->raiz, nullptr);
  EXPECT_EQ(YXML_cria_escritor(&h, "other"), 0);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "a", "x\ty\rz"), 0);
  EXPECT_EQ(YXML_escritor_grava_filtr_tag(&h, "c", "a\xE7", 2), 0);
  EXPECT_EQ(YXML_escritor_grava_inteiro(&h, "i", -7), 0);
  const unsigned char bytes[3] = {0x01, 0x00, 0x01};
  EXPECT_EQ(YXML_escritor_grava_binario(&h, "b", bytes, 3), 0);
  EXPECT_EQ(YXML_escritor_grava_binario(&h, "nine", bytes, 9), YXML_ERRO_LARGURA);
  EXPECT_EQ(YXML_escritor_abre_elemento(&h, "o"), 0);
  EXPECT_EQ(YXML_escritor_escreve_atributo(&h, "k", "v\"w"), 0);
  EXPECT_EQ(YXML_escritor_escreve_atributo(&h, "k2", nullptr), 0);
  EXPECT_EQ(YXML_escritor_grava_tag_sem_filtrar(&h, "p", "1<2"), 0);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, nullptr, "ignored"), 0);
  DYNSTR* b = nullptr;
  ASSERT_EQ(DYNSTR_cria_inic(&b, "dyn"), 0u);
  EXPECT_EQ(YXML_escritor_grava_DYNSTR_tag(&h, "d", b, 0), 0);
  EXPECT_EQ(YXML_escritor_grava_DYNSTR_tag(&h, "d", nullptr, 0), YXML_ERRO_DYNSTR_NULO);
  DYNSTR_destroi(b);
  EXPECT_EQ(YXML_escritor_abre_elemento(&h, "still"), 0);  // left open: closed by the end
  ASSERT_EQ(YXML_fecha_escritor(&h), 0);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "late", "x"), YXML_ERRO_SEM_ESCRITOR);
  EXPECT_EQ(YXML_fecha_escritor(&h), 0);
  EXPECT_EQ(YXML_root_igual(&h, "r"), 1);
  char* t = nullptr;
  ASSERT_EQ(YXML_grava_xml_em_string(&h, &t), 0);
  EXPECT_STREQ(t,
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
               "<r><a>x y z</a><c>a\xE7</c><i>-7</i><b>65537</b><o k=\"v&quot;w\"><p>1&lt;2</p><d>dyn</d>"
               "<still/></o></r>\n");
  char buf[8];
  EXPECT_EQ(YXML_extrai_UTF8_texto_de_tag(&h, -1, "c", buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "a\xE7");
  EXPECT_EQ(YXML_cria_escritor(&h, "again"), YXML_ERRO_TEM_DOCUMENTO);
  YXML_descarta(&h);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "a", "x"), YXML_ERRO_VAZIO);
  EXPECT_EQ(YXML_escritor_grava_tag(nullptr, "a", "x"), YXML_ERRO_HANDLE);
}

// Writes an element whose attribute "k" is given twice: each call answers
// 0, and the document fails at its end.
void write_twice_attributed(YXML** h) {
  EXPECT_EQ(YXML_escritor_abre_elemento(h, "o"), 0);
  EXPECT_EQ(YXML_escritor_escreve_atributo(h, "k", "1"), 0);
  EXPECT_EQ(YXML_escritor_escreve_atributo(h, "k", "2"), 0);
  EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
}

// An attribute given twice is handed over as it is: it makes the document
// fail at its end, and the failure releases it.
TEST(Yxml, AWrittenDocumentThatFailsIsReleased) {
  YXML* h = nullptr;
  ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
  write_twice_attributed(&h);
  EXPECT_EQ(YXML_fecha_escritor(&h), YXML_ERRO_FIM_DOC);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->documento, nullptr);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "c", "x"), YXML_ERRO_SEM_ESCRITOR);
  EXPECT_EQ(YXML_cria_escritor(&h, "r"), 0);  // may start again
  // Node operations leave a document under construction alone, and a load
  // ends the writer.
  Doc src("<s/>");
  EXPECT_EQ(YXML_adiciona_tag(&h, -1, "x", "y"), YXML_ERRO_SEM_RAIZ);
  EXPECT_EQ(YXML_copia_no(&h, -1, &src, -1, 1), YXML_ERRO_CURSOR);
  EXPECT_EQ(YXML_carrega_string(&h, "<n/>"), 0);
  EXPECT_EQ(h->escritor, nullptr);
  EXPECT_EQ(YXML_root_igual(&h, "n"), 1);
  YXML_descarta(&h);
}

TEST(Yxml, WriterWithNamespaces) {
  YXML* h = nullptr;
  ASSERT_EQ(YXML_escritorNS_cria(&h, "s", "Envelope", "urn:e"), 0);
  EXPECT_EQ(YXML_escritorNS_abre_elemento(&h, "s", "Body", nullptr), 0);
  EXPECT_EQ(YXML_escritorNS_abre_elemento(&h, "m", "op", "urn:m"), 0);
  EXPECT_EQ(YXML_escritorNS_escreve_atributo(&h, "m", "k", "1", nullptr), 0);
  EXPECT_EQ(YXML_escritorNS_grava_tag(&h, "m", "v", nullptr, "x"), 0);
  EXPECT_EQ(YXML_escritor_fecha_elemento(&h), 0);
  ASSERT_EQ(YXML_fecha_escritor(&h), 0);
  std::string s = serialised(&h, 1);
  EXPECT_EQ(s,
            "<s:Envelope xmlns:s=\"urn:e\"><s:Body><m:op xmlns:m=\"urn:m\" m:k=\"1\"><m:v>x</m:v></m:op></s:Body>"
            "</s:Envelope>\n");
  YXML_descarta(&h);
}

TEST(Yxml, RecordTablesThroughTheWriter) {
  struct __attribute__((packed)) Rec {
    char nome[11];
    uint32_t qtd;
  } in{"Caf\xE9", 42}, out{};
  const RECXML_CAMPO tab[] = {{"nome", RECXML_T_TEXTO, 0, 0, 10, 0}, {"qtd", RECXML_T_INTEIRO, 0, 11, 4, 0}};
  YXML* h = nullptr;
  ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
  ASSERT_EQ(YXML_grava_tabela(&h, tab, 2, 0, &in, sizeof in, "a", "b", nullptr), 0);
  ASSERT_EQ(YXML_fecha_escritor(&h), 0);
  // Without a declaration the saver writes what is not ASCII as references.
  EXPECT_EQ(serialised(&h, 1), "<r><a><b><nome>Caf&#xE9;</nome><qtd>42</qtd></b></a></r>\n");
  EXPECT_EQ(YXML_le_tabela(&h, tab, 2, 0, &out, sizeof out, nullptr, nullptr), YXML_ERRO_SEM_NOME_RAIZ);
  EXPECT_EQ(YXML_le_tabela(&h, tab, 2, 0, &out, sizeof out, "x", nullptr), YXML_ERRO_OUTRA_RAIZ);
  EXPECT_EQ(YXML_le_tabela(&h, tab, 2, 0, &out, sizeof out, "r", "a", "zz", nullptr), YXML_ERRO_CAMINHO_TABELA);
  ASSERT_EQ(YXML_le_tabela(&h, tab, 2, 0, &out, sizeof out, "r", "a", "b", nullptr), 0);
  EXPECT_STREQ(out.nome, "Caf\xE9");
  EXPECT_EQ(+out.qtd, 42u);
  // Without an open writer the table is refused and the document kept.
  EXPECT_EQ(YXML_grava_tabela(&h, tab, 2, 0, &in, sizeof in, nullptr), YXML_ERRO_SEM_ESCRITOR);
  EXPECT_EQ(YXML_root_igual(&h, "r"), 1);
  YXML_descarta(&h);
}

// ---- hostile input ----

// Resident memory in pages.
long resident_pages() {
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0;
  f >> size >> resident;
  return resident;
}

std::string laughs() {
  std::string s = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    s += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
    s += "\">";
  }
  return s + "]><r><a>&l9;</a></r>";
}

// One large entity referenced many times: linear to parse, 300 MB once
// substituted.
std::string quadratic() {
  std::string s = "<!DOCTYPE r [<!ENTITY a \"" + std::string(10000, 'x') + "\">]><r><a>";
  for (int i = 0; i < 30000; ++i) s += "&a;";
  return s + "</a></r>";
}

TEST(Yxml, EntityBombsAreRefusedWithoutGrowth) {
  const long before = resident_pages();
  for (const std::string& doc : {laughs(), quadratic()}) {
    YXML* h = nullptr;
    EXPECT_EQ(YXML_carrega_string(&h, doc.c_str()), YXML_ERRO_PARSE);
    EXPECT_EQ(h, nullptr);
    yvtest::write_file("bomb.xml", doc);
    EXPECT_EQ(YXML_carrega_arquivo(&h, "bomb.xml"), YXML_ERRO_PARSE);
    EXPECT_EQ(h, nullptr);
  }
  const long grown_mb = (resident_pages() - before) * sysconf(_SC_PAGESIZE) / (1024 * 1024);
  EXPECT_LT(grown_mb, 64);
}

// The external entity names a local file: the document is refused and the
// file is never even opened.
TEST(Yxml, ExternalEntityIsRefusedAndNotRead) {
  yvtest::write_file("secret.txt", "SECRET");
  yvtest::write_file("evil.dtd", "<!ENTITY leak SYSTEM \"secret.txt\">");
  int fd = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GE(inotify_add_watch(fd, "secret.txt", IN_OPEN | IN_ACCESS), 0);
  ASSERT_GE(inotify_add_watch(fd, "evil.dtd", IN_OPEN | IN_ACCESS), 0);
  const char* docs[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]><r><a>&x;</a></r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"evil.dtd\"> %p;]><r><a>&leak;</a></r>",
      "<!DOCTYPE r SYSTEM \"evil.dtd\"><r><a>&leak;</a></r>",
  };
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    for (int opcoes : {0, 1}) {
      YXML* h = nullptr;
      int r = YXML_opc_carrega_string(&h, doc, 0, opcoes);
      if (r == 0) {
        // Only a document without entity declarations loads; its reference
        // stays unexpanded.
        char buf[16] = "x";
        EXPECT_EQ(YXML_extrai_texto_de_tag(&h, -1, "a", buf, sizeof buf, 0), 0);
        EXPECT_STREQ(buf, "");
      } else {
        EXPECT_EQ(r, YXML_ERRO_PARSE);
      }
      YXML_descarta(&h);
    }
  }
  char ev[256];
  EXPECT_EQ(read(fd, ev, sizeof ev), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(fd);
}

TEST(Yxml, DoctypeWithoutEntitiesStillLoads) {
  Doc d("<!DOCTYPE r><r><a>1</a></r>");
  EXPECT_EQ(YXML_root_igual(&d, "r"), 1);
}

// Updating a node frees what was under it: cursors there move up to the
// node itself instead of pointing at freed nodes.
TEST(Yxml, CursorsInsideAnUpdatedNodeMoveToIt) {
  Doc d("<r><a><b><c>x</c></b></a><z>1</z></r>");
  ASSERT_EQ(YXML_procura_subnivel(&d, 1, -1, "a", "b", nullptr), 0);
  ASSERT_EQ(YXML_procura_subnivel(&d, 2, -1, "a", "b", "c", nullptr), 0);
  ASSERT_EQ(YXML_inicia_varredura(&d, 3, 2), 0);  // the text node "x"
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 4, -1, "z"), 0);
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  ASSERT_EQ(YXML_atualiza_conteudo(&d, 0, "new"), 0);
  for (int c : {1, 2, 3}) EXPECT_EQ(d.h->cursor[c], d.h->cursor[0]) << c;
  char buf[8] = "";
  EXPECT_EQ(YXML_extrai_conteudo(&d, 2, buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "new");
  EXPECT_EQ(YXML_compara_tag(&d, 3, "a"), 0);
  EXPECT_EQ(YXML_extrai_conteudo(&d, 4, buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "1");
  EXPECT_EQ(YXML_proximo_filho(&d, 1), 0);
  EXPECT_EQ(YXML_compara_tag(&d, 1, "z"), 0);
}

// An element's new content is a plain text: "&" neither cuts it nor leaves a
// reference to an undeclared entity that would make the saved document
// unreadable.
TEST(Yxml, UpdatedContentIsPlainText) {
  Doc d("<r><a>old</a></r>");
  ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "a"), 0);
  for (const char* t : {"A&B", "x &amp; y", "&undeclared; <b>", ""}) {
    SCOPED_TRACE(t);
    ASSERT_EQ(YXML_atualiza_conteudo(&d, 0, t), 0);
    char buf[32] = "?";
    EXPECT_EQ(YXML_extrai_conteudo(&d, 0, buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, t);
    Doc again(serialised(&d).c_str());
    EXPECT_NE(again.h, nullptr);
  }
}

// What libxml2 would say goes to the error output while the test runs.
class StderrCapture {
 public:
  StderrCapture() : saved_(dup(2)) {
    std::fflush(stderr);
    int fd = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    return yvtest::read_file("stderr.txt");
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  int saved_;
};

// A document beyond the limits is refused the same way from a text and from
// a file, and no form prints a parser message.
TEST(Yxml, LimitsRefuseTextsAndFilesSilently) {
  auto attributes = [](int n, const char* name = "a") {
    std::string s = "<r";
    for (int i = 0; i < n; ++i) s += " " + std::string(name) + std::to_string(i) + "=''";
    return s + "/>";
  };
  auto nested = [](int levels, int each) {
    std::string s;
    for (int l = 0; l < levels; ++l) {
      s += "<e";
      for (int i = 0; i < each; ++i) s += " xmlns:p" + std::to_string(l) + "_" + std::to_string(i) + "='u'";
      s += ">";
    }
    s += "<a/>";
    for (int l = 0; l < levels; ++l) s += "</e>";
    return s;
  };
  auto utf16le = [](const std::string& s) {
    std::string o = "\xFF\xFE";
    for (char c : s) o += std::string{c, '\0'};
    return o;
  };
  const std::string huge = "<r>" + std::string(20 * 1024 * 1024, 'a') + "</r>";
  struct Case {
    std::string doc;
    bool loads;
  } cases[] = {
      {attributes(YXML_LIMITE_ATRIBUTOS), true},
      {attributes(YXML_LIMITE_ATRIBUTOS + 1), false},
      {attributes(20000), false},
      {attributes(YXML_LIMITE_ATRIBUTOS + 1, "xmlns:a"), false},
      {nested(4, YXML_LIMITE_NAMESPACES / 4), true},
      {"<r>" + nested(4, YXML_LIMITE_NAMESPACES / 4) + nested(4, YXML_LIMITE_NAMESPACES / 4) + "</r>", true},
      {nested(5, YXML_LIMITE_NAMESPACES / 4), false},
      {"<r><!-- " + attributes(300) + " --><![CDATA[" + attributes(300) + "]]><?p " + attributes(300) + "?></r>", true},
      {"<r a='" + std::string(300, '=') + "'/>", true},
      {"<!DOCTYPE r [<!ATTLIST r a CDATA 'x'>]><r/>", false},
      {"<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>", true},
      {utf16le(attributes(YXML_LIMITE_ATRIBUTOS + 1)), false},
      {"<?xml version='1.0' encoding='UTF-16'?>" + attributes(YXML_LIMITE_ATRIBUTOS + 1), false},
      {huge, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc.substr(0, 60));
    const int want = c.loads ? YXML_OK : YXML_ERRO_PARSE;
    yvtest::write_file("doc.xml", c.doc);
    StderrCapture err;
    YXML* h = nullptr;
    if (c.doc.find('\0') == std::string::npos) {
      EXPECT_EQ(YXML_carrega_string(&h, c.doc.c_str()), want);
      YXML_descarta(&h);
    }
    EXPECT_EQ(YXML_carrega_arquivo(&h, "doc.xml"), want);
    YXML_descarta(&h);
    EXPECT_EQ(err.text(), "");
  }
}

// The writer's calls that carry a text, each writing it within the open
// element "o": as its child "e", or as its attribute "k".
struct WriterTextCall {
  const char* name;
  bool latin1;  // mode 2: the text is Latin-1; else it is handed over as it stands (UTF-8)
  bool attribute;
  int (*write)(YXML** h, const char* text);
};

int write_dynstr(YXML** h, const char* text, int mode) {
  DYNSTR* b = nullptr;
  EXPECT_EQ(DYNSTR_cria_inic(&b, text), 0u);
  const int r = YXML_escritor_grava_DYNSTR_tag(h, "e", b, mode);
  DYNSTR_destroi(b);
  return r;
}

const WriterTextCall kWriterTextCalls[] = {
    {"grava_tag_sem_filtrar", false, false,
     [](YXML** h, const char* t) { return YXML_escritor_grava_tag_sem_filtrar(h, "e", t); }},
    {"grava_filtr_tag 0", false, false, [](YXML** h, const char* t) { return YXML_escritor_grava_filtr_tag(h, "e", t, 0); }},
    {"grava_filtr_tag 2", true, false, [](YXML** h, const char* t) { return YXML_escritor_grava_filtr_tag(h, "e", t, 2); }},
    {"grava_filtr_tag 7", false, false, [](YXML** h, const char* t) { return YXML_escritor_grava_filtr_tag(h, "e", t, 7); }},
    {"grava_DYNSTR_tag 0", false, false, [](YXML** h, const char* t) { return write_dynstr(h, t, 0); }},
    {"grava_DYNSTR_tag 2", true, false, [](YXML** h, const char* t) { return write_dynstr(h, t, 2); }},
    {"NS grava_tag_sem_filtrar", false, false,
     [](YXML** h, const char* t) { return YXML_escritorNS_grava_tag_sem_filtrar(h, "m", "e", "urn:m", t); }},
    {"NS grava_filtr_tag 2", true, false,
     [](YXML** h, const char* t) { return YXML_escritorNS_grava_filtr_tag(h, "m", "e", "urn:m", t, 2); }},
    {"escreve_atributo", false, true, [](YXML** h, const char* t) { return YXML_escritor_escreve_atributo(h, "k", t); }},
    {"NS escreve_atributo", false, true,
     [](YXML** h, const char* t) { return YXML_escritorNS_escreve_atributo(h, "m", "k", t, "urn:m"); }},
};

// Writes a document in `path` through one text call: the element "o", the
// call with `bad` (unless null; it must answer `code`), the call with
// `good`, then an element after it. Answers what closing the writer answers.
int write_with(const WriterTextCall& c, const char* bad, int code, const std::string& good, const char* path) {
  YXML* h = nullptr;
  EXPECT_EQ(YXML_cria_escritor(&h, "r"), 0);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "antes", "1"), 0);
  EXPECT_EQ(YXML_escritor_abre_elemento(&h, "o"), 0);
  if (bad != nullptr) {
    EXPECT_EQ(c.write(&h, bad), code);
  }
  EXPECT_EQ(c.write(&h, good.c_str()), 0);
  EXPECT_EQ(YXML_escritor_grava_filtr_tag(&h, "depois", "p\xE3o", 2), 0);
  EXPECT_EQ(YXML_escritor_fecha_elemento(&h), 0);
  const int r = YXML_fecha_escritor(&h);
  if (r == 0) {
    EXPECT_EQ(YXML_grava_xml_em_arquivo(&h, path), 0);
  }
  YXML_descarta(&h);
  return r;
}

// What the loaded document holds where the call wrote `text` (given back
// in the call's own form: Latin-1 for mode 2, UTF-8 otherwise).
std::string written_text(YXML** h, const WriterTextCall& c) {
  DYNSTR* b = nullptr;
  if (c.attribute) {
    EXPECT_EQ(YXML_posiciona_em_tag(h, 0, -1, "o"), 0);
    EXPECT_EQ(YXML_extrai_DYNSTR_propriedade(h, 0, &b, 0, "k"), 0);
  } else {
    EXPECT_EQ(YXML_posiciona_em_tag(h, 0, -1, "o"), 0);
    EXPECT_EQ((c.latin1 ? YXML_extrai_DYNSTR_UTF8_de_tag : YXML_extrai_DYNSTR_de_tag)(h, 0, "e", &b), 0);
  }
  std::string t = b != nullptr ? DYNSTR_str(b) : "(none)";
  DYNSTR_destroi(b);
  return t;
}

// A text the document cannot hold is refused by the call that carries it
// (35 for an element, 34 for an attribute) and nothing of it is written:
// the writer stays open, and the closed document is the one written
// without that call, every element answered 0 in it, reading back. A
// control byte other than tab, line feed and carriage return is refused in
// every mode; bytes that are not UTF-8 of XML characters only where the
// text is handed over as it stands, mode 2 taking any other Latin-1 byte as
// the node operations do. What is taken reads back as given.
TEST(Yxml, TheWriterRefusesATextTheDocumentCannotHold) {
  struct Text {
    std::string bytes;
    bool refused_as_latin1, refused_as_utf8;
  };
  std::vector<Text> texts;
  for (int c = 1; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') texts.push_back({std::string("x") + static_cast<char>(c) + "y", true, true});
  texts.push_back({"\x01" "ab", true, true});
  texts.push_back({"ab\x1f", true, true});
  for (const char* not_utf8 : {"a\xE7", "\xC3", "\xC0\x80", "\xC1\x81", "\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
                               "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                               "\xF8\x88\x80\x80\x80", "\xFF"})
    texts.push_back({not_utf8, false, true});
  std::string latin1 = "\t\n\r";
  for (int c = 0x20; c <= 0xFF; ++c) latin1 += static_cast<char>(c);
  texts.push_back({latin1, false, true});
  for (const char* utf8 : {"\t\n\r\x7F", "\xC2\x80", "\xC3\xA7", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
                           "\xEE\x80\x80", "\xEF\xBF\xBD", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "a&b<c>]]>\"'", ""})
    texts.push_back({utf8, false, false});
  StderrCapture err;
  for (const auto& c : kWriterTextCalls) {
    for (const auto& t : texts) {
      std::string trace = std::string(c.name) + ":";
      for (std::size_t i = 0; i < t.bytes.size() && i < 6; ++i)
        trace += " " + std::to_string(static_cast<unsigned char>(t.bytes[i]));
      SCOPED_TRACE(trace);
      const bool refused = c.latin1 ? t.refused_as_latin1 : t.refused_as_utf8;
      const int code = !refused ? 0 : c.attribute ? YXML_ERRO_ESCREVE_ATRIBUTO : YXML_ERRO_ESCREVE_ELEMENTO;
      const std::string good = refused ? std::string("ok") : t.bytes;
      ASSERT_EQ(write_with(c, refused ? t.bytes.c_str() : nullptr, code, good, "with.xml"), 0);
      ASSERT_EQ(write_with(c, nullptr, 0, good, "without.xml"), 0);
      EXPECT_EQ(yvtest::read_file("with.xml"), yvtest::read_file("without.xml"));
      YXML* back = nullptr;
      ASSERT_EQ(YXML_carrega_arquivo(&back, "with.xml"), 0);
      EXPECT_EQ(written_text(&back, c), good);
      char buf[8];
      EXPECT_EQ(YXML_extrai_UTF8_texto_de_tag(&back, -1, "antes", buf, sizeof buf, 0), 0);
      EXPECT_STREQ(buf, "1");
      EXPECT_EQ(YXML_extrai_UTF8_texto_de_tag(&back, 0, "depois", buf, sizeof buf, 0), 0);
      EXPECT_STREQ(buf, "p\xE3o");
      YXML_descarta(&back);
    }
  }
  EXPECT_EQ(err.text(), "");
}

// The writer's calls that carry an element or attribute name, each writing
// it within the open element "o" (as the prefix where `prefix`), and the
// code that refuses it.
struct WriterNameCall {
  const char* name;
  bool prefix;
  int code;
  int (*write)(YXML** h, const char* name);
};

int opened_and_closed(YXML** h, int opened) { return opened != 0 ? opened : YXML_escritor_fecha_elemento(h); }

const WriterNameCall kWriterNameCalls[] = {
    {"abre_elemento", false, YXML_ERRO_ABRE_ELEMENTO,
     [](YXML** h, const char* n) { return opened_and_closed(h, YXML_escritor_abre_elemento(h, n)); }},
    {"NS abre_elemento", false, YXML_ERRO_ABRE_ELEMENTO,
     [](YXML** h, const char* n) { return opened_and_closed(h, YXML_escritorNS_abre_elemento(h, "m", n, "urn:m")); }},
    {"NS abre_elemento prefix", true, YXML_ERRO_ABRE_ELEMENTO,
     [](YXML** h, const char* n) { return opened_and_closed(h, YXML_escritorNS_abre_elemento(h, n, "e", "urn:m")); }},
    {"grava_tag", false, YXML_ERRO_ESCREVE_ELEMENTO, [](YXML** h, const char* n) { return YXML_escritor_grava_tag(h, n, "x"); }},
    {"grava_filtr_tag 2", false, YXML_ERRO_ESCREVE_ELEMENTO,
     [](YXML** h, const char* n) { return YXML_escritor_grava_filtr_tag(h, n, "x", 2); }},
    {"grava_inteiro", false, YXML_ERRO_ESCREVE_ELEMENTO, [](YXML** h, const char* n) { return YXML_escritor_grava_inteiro(h, n, 5); }},
    {"grava_binario", false, YXML_ERRO_ESCREVE_ELEMENTO,
     [](YXML** h, const char* n) { return YXML_escritor_grava_binario(h, n, "\x05", 1); }},
    {"NS grava_tag", false, YXML_ERRO_ESCREVE_ELEMENTO,
     [](YXML** h, const char* n) { return YXML_escritorNS_grava_tag(h, "m", n, "urn:m", "x"); }},
    {"NS grava_tag prefix", true, YXML_ERRO_ESCREVE_ELEMENTO,
     [](YXML** h, const char* n) { return YXML_escritorNS_grava_tag(h, n, "e", "urn:m", "x"); }},
    {"escreve_atributo", false, YXML_ERRO_ESCREVE_ATRIBUTO,
     [](YXML** h, const char* n) { return YXML_escritor_escreve_atributo(h, n, "v"); }},
    {"NS escreve_atributo", false, YXML_ERRO_ESCREVE_ATRIBUTO,
     [](YXML** h, const char* n) { return YXML_escritorNS_escreve_atributo(h, "m", n, "v", "urn:m"); }},
    {"NS escreve_atributo prefix", true, YXML_ERRO_ESCREVE_ATRIBUTO,
     [](YXML** h, const char* n) { return YXML_escritorNS_escreve_atributo(h, n, "k", "v", "urn:m"); }},
};

// Writes a document in `path`: the element "o", the call with `name`
// (unless null; it must answer `code`), an element after it. Answers what
// closing the writer answers.
int write_named(const WriterNameCall& c, const char* name, int code, const char* path) {
  YXML* h = nullptr;
  EXPECT_EQ(YXML_cria_escritor(&h, "r"), 0);
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "antes", "1"), 0);
  EXPECT_EQ(YXML_escritor_abre_elemento(&h, "o"), 0);
  if (name != nullptr) {
    EXPECT_EQ(c.write(&h, name), code);
  }
  EXPECT_EQ(YXML_escritor_grava_tag(&h, "depois", "2"), 0);
  const int r = YXML_fecha_escritor(&h);
  if (r == 0) {
    EXPECT_EQ(YXML_grava_xml_em_arquivo(&h, path), 0);
  }
  YXML_descarta(&h);
  return r;
}

// A name the document cannot hold, one that is no XML name of ISO-8859-1
// characters, is refused by the call that carries it (28 opening an
// element, 35 writing one, 34 for an attribute) and nothing is written:
// the closed document is the one written without that call. A character
// beyond U+00FF would be written as a reference, which no name may hold.
// A colon stands only between a declared prefix and a local name: an empty
// prefix (":name"), an empty local name and a second colon are refused, as
// is a prefix no element declared (no namespace-aware reader takes them).
// What is taken closes and loads again.
TEST(Yxml, TheWriterRefusesANameThatIsNoXmlName) {
  struct Name {
    const char* bytes;
    bool refused;
  };
  const Name names[] = {{"", true},          {"a b", true},          {"1x", true},           {"-a", true},
                        {".a", true},        {"\xC2\xB7" "a", true}, {"a\xC3\x97", true},    {"\xC3\xB7", true},
                        {"a\xE7", true},     {"\xC4\xB2", true},     {"a\xCE\xA9", true},    {"a\x01", true},
                        {"a<b", true},       {"a=b", true},          {"a\"b", true},         {"a\tb", true},
                        {":a", true},        {"a:", true},           {"a:b", true},          {"x:y:z", true},
                        {"a", false},        {"_a", false},
                        {"a-b.c9", false},   {"Z_z", false},         {"\xC3\xA7", false},    {"a\xC2\xB7", false},
                        {"\xC3\x80", false}, {"\xC3\xBF", false},    {"\xC3\xB8" "9", false}};
  StderrCapture err;
  for (const auto& c : kWriterNameCalls) {
    for (const auto& n : names) {
      std::string trace = std::string(c.name) + ":";
      for (const char* b = n.bytes; *b != '\0'; ++b) trace += " " + std::to_string(static_cast<unsigned char>(*b));
      SCOPED_TRACE(trace);
      if (n.refused) {
        ASSERT_EQ(write_named(c, n.bytes, c.code, "with.xml"), 0);
        ASSERT_EQ(write_named(c, nullptr, 0, "without.xml"), 0);
        EXPECT_EQ(yvtest::read_file("with.xml"), yvtest::read_file("without.xml"));
      } else {
        ASSERT_EQ(write_named(c, n.bytes, 0, "with.xml"), 0);
        Doc back;
        EXPECT_EQ(YXML_carrega_arquivo(&back, "with.xml"), 0);
      }
    }
  }
  EXPECT_EQ(err.text(), "");
}

// A namespace URI is the value of the attribute that declares it: one the
// document cannot hold is refused with the call's code, nothing written.
TEST(Yxml, TheWriterRefusesANamespaceUriTheDocumentCannotHold) {
  struct Call {
    const char* name;
    int code;
    int (*write)(YXML** h, const char* uri);
  };
  const Call calls[] = {
      {"NS abre_elemento", YXML_ERRO_ABRE_ELEMENTO,
       [](YXML** h, const char* u) { return opened_and_closed(h, YXML_escritorNS_abre_elemento(h, "m", "e", u)); }},
      {"NS grava_tag", YXML_ERRO_ESCREVE_ELEMENTO,
       [](YXML** h, const char* u) { return YXML_escritorNS_grava_tag(h, "m", "e", u, "x"); }},
      {"NS escreve_atributo", YXML_ERRO_ESCREVE_ATRIBUTO,
       [](YXML** h, const char* u) { return YXML_escritorNS_escreve_atributo(h, "m", "k", "v", u); }},
  };
  struct Uri {
    const char* bytes;
    bool refused;
  };
  const Uri uris[] = {{"urn:\x01", true}, {"urn:a\x1f", true}, {"urn:\xE7", true}, {"urn:\xC3\xA7", false}, {"urn:<&>", false}};
  StderrCapture err;
  for (const auto& c : calls) {
    for (const auto& u : uris) {
      SCOPED_TRACE(std::string(c.name) + " " + u.bytes);
      YXML* h = nullptr;
      ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
      EXPECT_EQ(YXML_escritor_abre_elemento(&h, "o"), 0);
      EXPECT_EQ(c.write(&h, u.bytes), u.refused ? c.code : 0);
      EXPECT_EQ(YXML_escritor_fecha_elemento(&h), 0);
      ASSERT_EQ(YXML_fecha_escritor(&h), 0);
      EXPECT_EQ(serialised(&h, 1).find("xmlns") == std::string::npos, u.refused);
      YXML_descarta(&h);
    }
  }
  EXPECT_EQ(err.text(), "");
}

// What the namespace-aware readers say of a saved document: xmllint's
// messages (it answers 0 after a namespace error) and python's. Empty when
// both take it.
std::string readers_complaints(const char* path) {
  std::string out;
  const std::string cmds[] = {
      std::string("xmllint --noout ") + path + " 2>&1",
      std::string("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' ") + path + " 2>&1"};
  for (const auto& cmd : cmds) {
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "cannot run " + cmd;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    if (pclose(p) != 0) out += "failed: " + cmd + "\n";
  }
  return out;
}

// A prefix is written only where it is declared: by the element's own URI,
// by an open element's, or by a namespace declaration ("xmlns" prefix) on
// the element; the root alone may be opened before its own declaration
// comes, as a SOAP envelope is. A prefix out of scope is refused at the
// call (28 opening, 35 a whole element, 34 an attribute, 27 a table row)
// with nothing written; a root whose prefix is never declared refuses the
// first call that writes anything else (25) and the document goes. Every
// document that closes is one xmllint and python take.
TEST(Yxml, TheWriterRefusesAPrefixOutOfScope) {
  struct Case {
    const char* name;
    std::function<void(YXML**)> steps;  // after the root "r" and its open child "p:o" (urn:p)
  };
  static const RECXML_CAMPO kRows[] = {{"q:n", RECXML_T_TEXTO, 0, 0, 3, 0}};
  static const RECXML_CAMPO kDeclaredRows[] = {{"p:n", RECXML_T_TEXTO, 0, 0, 3, 0}};
  const Case cases[] = {
      {"declared by an open element",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_grava_tag(h, "p:a", "1"), 0);
         EXPECT_EQ(YXML_escritorNS_grava_tag(h, "p", "b", nullptr, "2"), 0);
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, "p", "c", nullptr), 0);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "p:k", "v"), 0);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "p", "l", "w", nullptr), 0);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "xml:lang", "pt"), 0);
         EXPECT_EQ(YXML_escritor_abre_elemento(h, "p:d"), 0);
         EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
         EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
         EXPECT_EQ(YXML_grava_tabela(h, kDeclaredRows, 1, 0, "abc", 4, "p:t", nullptr), 0);
       }},
      {"undeclared",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_abre_elemento(h, "q:a"), YXML_ERRO_ABRE_ELEMENTO);
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, "q", "a", nullptr), YXML_ERRO_ABRE_ELEMENTO);
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, nullptr, "q:a", "urn:q"), YXML_ERRO_ABRE_ELEMENTO);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "q:a", "1"), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritorNS_grava_tag(h, "q", "a", nullptr, "1"), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritor_grava_inteiro(h, "q:a", 1), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritor_grava_binario(h, "q:a", "\x01", 1), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, "xmlns", "a", "urn:q"), YXML_ERRO_ABRE_ELEMENTO);
         EXPECT_EQ(YXML_grava_tabela(h, kRows, 1, 0, "abc", 4, nullptr), YXML_ERRO_TABELA);
         EXPECT_EQ(YXML_grava_tabela(h, kDeclaredRows, 1, 0, "abc", 4, "q:t", nullptr), YXML_ERRO_ABRE_ELEMENTO);
       }},
      {"undeclared attribute",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "q:k", "v"), YXML_ERRO_ESCREVE_ATRIBUTO);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "q", "k", "v", nullptr), YXML_ERRO_ESCREVE_ATRIBUTO);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "xmlns", "q", "", nullptr), YXML_ERRO_ESCREVE_ATRIBUTO);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "xmlns:q", ""), YXML_ERRO_ESCREVE_ATRIBUTO);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "q", "k", "v", ""), YXML_ERRO_ESCREVE_ATRIBUTO);
       }},
      {"declared for itself",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritorNS_grava_tag(h, "q", "a", "urn:q", "1"), 0);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "q:b", "2"), YXML_ERRO_ESCREVE_ELEMENTO);  // not beyond it
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, "q", "c", "urn:q"), 0);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "s", "k", "v", "urn:s"), 0);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "s:d", "3"), 0);
         EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "q:e", "4"), YXML_ERRO_ESCREVE_ELEMENTO);  // closed with it
         EXPECT_EQ(YXML_escritor_grava_tag(h, "s:e", "5"), YXML_ERRO_ESCREVE_ELEMENTO);
       }},
      {"declared by an attribute",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_abre_elemento(h, "c"), 0);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "xmlns", "q", "urn:q", nullptr), 0);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "xmlns:s", "urn:s"), 0);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "q:k", "v"), 0);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "q:a", "1"), 0);
         EXPECT_EQ(YXML_escritorNS_grava_tag(h, "s", "b", nullptr, "2"), 0);
         EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "q:a", "3"), YXML_ERRO_ESCREVE_ELEMENTO);
       }},
  };
  StderrCapture err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool with : {true, false}) {
      YXML* h = nullptr;
      ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
      ASSERT_EQ(YXML_escritorNS_abre_elemento(&h, "p", "o", "urn:p"), 0);
      if (with) c.steps(&h);
      EXPECT_EQ(YXML_escritor_grava_tag(&h, "p:fim", "x"), 0);
      EXPECT_EQ(YXML_escritor_fecha_elemento(&h), 0);
      EXPECT_EQ(YXML_escritor_grava_tag(&h, "p:fora", "x"), YXML_ERRO_ESCREVE_ELEMENTO);
      ASSERT_EQ(YXML_fecha_escritor(&h), 0);
      ASSERT_EQ(YXML_grava_xml_em_arquivo(&h, with ? "with.xml" : "without.xml"), 0);
      YXML_descarta(&h);
    }
    EXPECT_EQ(readers_complaints("with.xml"), "") << yvtest::read_file("with.xml");
    if (std::string(c.name).rfind("undeclared", 0) == 0) {
      EXPECT_EQ(yvtest::read_file("with.xml"), yvtest::read_file("without.xml"));
    }
  }
  EXPECT_EQ(err.text(), "");
}

// The root may await its prefix's declaration among its own attributes;
// without one, the first call that writes anything else refuses the
// document (25), which goes, and a new writer may start.
TEST(Yxml, TheWriterRootAwaitsItsPrefixDeclaration) {
  StderrCapture err;
  {
    YXML* h = nullptr;
    ASSERT_EQ(YXML_escritorNS_cria(&h, "env", "Envelope", nullptr), 0);
    EXPECT_EQ(YXML_escritorNS_escreve_atributo(&h, "env", "k", "v", nullptr), YXML_ERRO_ESCREVE_ATRIBUTO);
    EXPECT_EQ(YXML_escritorNS_escreve_atributo(&h, "xmlns", "env", "urn:env", nullptr), 0);
    EXPECT_EQ(YXML_escritorNS_escreve_atributo(&h, "xmlns", "web", "urn:web", nullptr), 0);
    EXPECT_EQ(YXML_escritorNS_abre_elemento(&h, "env", "Body", nullptr), 0);
    EXPECT_EQ(YXML_escritorNS_grava_tag(&h, "web", "op", nullptr, "1"), 0);
    ASSERT_EQ(YXML_fecha_escritor(&h), 0);
    ASSERT_EQ(YXML_grava_xml_em_arquivo(&h, "envelope.xml"), 0);
    EXPECT_EQ(readers_complaints("envelope.xml"), "") << yvtest::read_file("envelope.xml");
    YXML_descarta(&h);
  }
  {
    YXML* h = nullptr;
    ASSERT_EQ(YXML_cria_escritor(&h, "s:r"), 0);
    EXPECT_EQ(YXML_escritor_escreve_atributo(&h, "xmlns:s", "urn:s"), 0);
    ASSERT_EQ(YXML_fecha_escritor(&h), 0);
    ASSERT_EQ(YXML_grava_xml_em_arquivo(&h, "plain.xml"), 0);
    EXPECT_EQ(readers_complaints("plain.xml"), "") << yvtest::read_file("plain.xml");
    YXML_descarta(&h);
  }
  const std::function<int(YXML**)> next_calls[] = {
      [](YXML** h) { return YXML_escritor_abre_elemento(h, "a"); },
      [](YXML** h) { return YXML_escritor_grava_tag(h, "a", "1"); },
      [](YXML** h) { return YXML_escritor_fecha_elemento(h); },
      [](YXML** h) { return YXML_fecha_escritor(h); },
  };
  for (const auto& next : next_calls) {
    for (bool ns : {true, false}) {
      YXML* h = nullptr;
      ASSERT_EQ(ns ? YXML_escritorNS_cria(&h, "env", "Envelope", nullptr) : YXML_cria_escritor(&h, "env:Envelope"), 0);
      EXPECT_EQ(YXML_escritor_escreve_atributo(&h, "xmlns:outro", "urn:o"), 0);
      EXPECT_EQ(next(&h), YXML_ERRO_INICIA_RAIZ);
      EXPECT_EQ(YXML_escritor_grava_tag(&h, "a", "1"), YXML_ERRO_SEM_ESCRITOR);
      EXPECT_EQ(h->documento, nullptr);
      ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
      ASSERT_EQ(YXML_fecha_escritor(&h), 0);
      EXPECT_NE(serialised(&h).find("<r/>"), std::string::npos);
      YXML_descarta(&h);
    }
  }
  EXPECT_EQ(err.text(), "");
}

// A root the document cannot hold is refused before anything is made (25):
// the variable stays as it was, empty, and a writer may start after it.
TEST(Yxml, TheWriterRefusesARootTheDocumentCannotHold) {
  struct Case {
    const char* prefix;
    const char* root;
    const char* uri;
  };
  const Case cases[] = {{nullptr, "a b", nullptr}, {nullptr, "1x", nullptr},   {nullptr, "", nullptr},
                        {nullptr, "\xE7", nullptr}, {"1", "r", "urn:r"},       {"s", "r", "urn:\x01"},
                        {"s", "", "urn:r"},         {"s", "\xCE\xA9", "urn:r"}};
  StderrCapture err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    YXML* h = nullptr;
    EXPECT_EQ(c.prefix == nullptr ? YXML_cria_escritor(&h, c.root) : YXML_escritorNS_cria(&h, c.prefix, c.root, c.uri),
              YXML_ERRO_INICIA_RAIZ);
    EXPECT_EQ(h, nullptr);
    ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
    EXPECT_EQ(YXML_fecha_escritor(&h), 0);
    EXPECT_EQ(YXML_root_igual(&h, "r"), 1);
    YXML_descarta(&h);
  }
  EXPECT_EQ(err.text(), "");
}

// A record table whose path name, row name or record text the document
// cannot hold is refused before anything is written (28 for a path name,
// 27 otherwise): the writer stays open and the closed document is the one
// written without that call. A record text is Latin-1: every byte but a
// control byte other than tab, line feed and carriage return is taken, and
// reads back as it was.
TEST(Yxml, TheRecordTableRefusesWhatTheDocumentCannotHold) {
  struct Case {
    const char* path;
    const char* row;
    const char* text;
    int flags;
    int code;
  };
  const Case cases[] = {{"p", "c", "a\x01", 0, YXML_ERRO_TABELA},
                        {"p", "c", "\x1f", RECXML_F_ATRIBUTO_T, YXML_ERRO_TABELA},
                        {"p", "c", "a\x0b" "b", 0, YXML_ERRO_TABELA},
                        {"p", "c d", "ab", 0, YXML_ERRO_TABELA},
                        {"p", "1c", "ab", 0, YXML_ERRO_TABELA},
                        {"p", "c\xE7", "ab", 0, YXML_ERRO_TABELA},
                        {"p q", "c", "ab", 0, YXML_ERRO_ABRE_ELEMENTO},
                        {"", "c", "ab", 0, YXML_ERRO_ABRE_ELEMENTO},
                        {"p", "c", "a\tb\nc\rd", 0, 0},
                        {"p", "c", "\x7f\x80\xE7\xFF", RECXML_F_ATRIBUTO_T, 0}};
  struct __attribute__((packed)) Rec {
    char nome[11];
    char outro[11];
  };
  StderrCapture err;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.row);
    const RECXML_CAMPO bad[] = {{"a", RECXML_T_TEXTO, 0, 0, 10, 0}, {c.row, RECXML_T_TEXTO, 0, 11, 10, 0}};
    const RECXML_CAMPO good[] = {{"g", RECXML_T_TEXTO, 0, 0, 10, 0}};
    Rec in{"antes", {}};
    std::strncpy(in.outro, c.text, sizeof in.outro - 1);
    auto write = [&](bool with, const char* path) {
      YXML* h = nullptr;
      EXPECT_EQ(YXML_cria_escritor(&h, "r"), 0);
      EXPECT_EQ(YXML_escritor_grava_tag(&h, "antes", "1"), 0);
      if (with) {
        EXPECT_EQ(YXML_grava_tabela(&h, bad, 2, c.flags, &in, sizeof in, c.path, nullptr), c.code);
      }
      EXPECT_EQ(YXML_grava_tabela(&h, good, 1, 0, &in, sizeof in, "depois", nullptr), 0);
      EXPECT_EQ(YXML_fecha_escritor(&h), 0);
      EXPECT_EQ(YXML_grava_xml_em_arquivo(&h, path), 0);
      YXML_descarta(&h);
    };
    write(true, "with.xml");
    if (c.code != 0) {
      write(false, "without.xml");
      EXPECT_EQ(yvtest::read_file("with.xml"), yvtest::read_file("without.xml"));
    } else {
      Doc back;
      ASSERT_EQ(YXML_carrega_arquivo(&back, "with.xml"), 0);
      Rec out{};
      ASSERT_EQ(YXML_le_tabela(&back, bad, 2, 0, &out, sizeof out, "r", c.path, nullptr), 0);
      EXPECT_STREQ(out.outro, c.text);
    }
  }
  EXPECT_EQ(err.text(), "");
}

// A refused text or name prints nothing, and neither does a document that
// fails (an attribute given twice), wherever it ends: when it is closed,
// discarded or replaced by a load. The process's own handlers are back
// afterwards.
TEST(Yxml, TheWriterPrintsNothing) {
  struct Case {
    const char* name;
    std::function<void(YXML**)> steps;
  };
  const Case cases[] = {
      {"closed",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_grava_filtr_tag(h, "c", "a\xE7", 0), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritor_grava_filtr_tag(h, "c", "a\x01", 2), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritor_grava_tag(h, "d e", "more"), YXML_ERRO_ESCREVE_ELEMENTO);
         write_twice_attributed(h);
         EXPECT_EQ(YXML_fecha_escritor(h), YXML_ERRO_FIM_DOC);
       }},
      {"discarded",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_grava_tag_sem_filtrar(h, "c", "\xE7\xE3o"), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritor_grava_tag_sem_filtrar(h, "c d", "x"), YXML_ERRO_ESCREVE_ELEMENTO);
         write_twice_attributed(h);
         YXML_descarta(h);
       }},
      {"attribute",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritor_abre_elemento(h, "o"), 0);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "k", "\xE9"), YXML_ERRO_ESCREVE_ATRIBUTO);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "k l", "v"), YXML_ERRO_ESCREVE_ATRIBUTO);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "k", "v"), 0);
         EXPECT_EQ(YXML_escritor_escreve_atributo(h, "k", "w"), 0);
         EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
         EXPECT_EQ(YXML_fecha_escritor(h), YXML_ERRO_FIM_DOC);
       }},
      {"namespaces",
       [](YXML** h) {
         EXPECT_EQ(YXML_escritorNS_grava_filtr_tag(h, "m", "c", "urn:m", "\xE7", 0), YXML_ERRO_ESCREVE_ELEMENTO);
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, "m", "o p", nullptr), YXML_ERRO_ABRE_ELEMENTO);
         EXPECT_EQ(YXML_escritorNS_abre_elemento(h, "m", "o", "urn:m"), 0);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "m", "k", "1", "urn:m"), 0);
         EXPECT_EQ(YXML_escritorNS_escreve_atributo(h, "m", "k", "2", "urn:m"), 0);
         EXPECT_EQ(YXML_escritor_fecha_elemento(h), 0);
         EXPECT_EQ(YXML_fecha_escritor(h), YXML_ERRO_FIM_DOC);
       }},
      {"loaded over",
       [](YXML** h) {
         DYNSTR* b = nullptr;
         ASSERT_EQ(DYNSTR_cria_inic(&b, "\xE7"), 0u);
         EXPECT_EQ(YXML_escritor_grava_DYNSTR_tag(h, "c", b, 0), YXML_ERRO_ESCREVE_ELEMENTO);
         DYNSTR_destroi(b);
         EXPECT_EQ(YXML_escritor_abre_elemento(h, "1c"), YXML_ERRO_ABRE_ELEMENTO);
         write_twice_attributed(h);
         EXPECT_EQ(YXML_carrega_string(h, "<n/>"), 0);
       }},
  };
  const xmlGenericErrorFunc generic = xmlGenericError;
  const xmlStructuredErrorFunc structured = xmlStructuredError;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StderrCapture err;
    YXML* h = nullptr;
    ASSERT_EQ(YXML_cria_escritor(&h, "r"), 0);
    c.steps(&h);
    YXML_descarta(&h);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(xmlGenericError, generic);
    EXPECT_EQ(xmlStructuredError, structured);
  }
}

// A namespace URI that holds "<" or a line break (read from references) is
// saved escaped: the saved document loads again with the same URI.
TEST(Yxml, NamespaceUrisSurviveASave) {
  Doc d("<r xmlns:a='&lt;x&amp;&#10;y\"&apos;' xmlns='t&#9;&lt;'><a:b/></r>");
  std::string once = serialised(&d);
  Doc again(once.c_str());
  ASSERT_NE(again.h, nullptr);
  EXPECT_EQ(serialised(&again), once);
  xmlNsPtr ns = again.h->raiz->nsDef;
  ASSERT_NE(ns, nullptr);
  std::string uris = reinterpret_cast<const char*>(ns->href);
  uris += "|" + std::string(reinterpret_cast<const char*>(ns->next->href));
  EXPECT_EQ(uris, "<x&#38;\ny\"'|t\t<");
  // The document in memory keeps its URIs as read.
  EXPECT_EQ(reinterpret_cast<const char*>(d.h->raiz->nsDef->href), std::string("<x&#38;\ny\"'"));
  yvtest::write_file("ns.xml", "");
  ASSERT_EQ(YXML_grava_xml_em_arquivo(&d, "ns.xml"), 0);
  YXML* f = nullptr;
  EXPECT_EQ(YXML_carrega_arquivo(&f, "ns.xml"), 0);
  YXML_descarta(&f);
}


// A Latin-1 text as libxml2 keeps it, converted by libxml2 itself.
std::string utf8_of(const std::string& latin1) {
  std::string out(2 * latin1.size() + 1, '\0');
  int outlen = static_cast<int>(out.size()), inlen = static_cast<int>(latin1.size());
  EXPECT_GE(isolat1ToUTF8(reinterpret_cast<unsigned char*>(out.data()), &outlen,
                          reinterpret_cast<const unsigned char*>(latin1.data()), &inlen),
            0);
  out.resize(static_cast<std::size_t>(outlen));
  return out;
}

// The text of the root's child `name` in a saved file, as libxml2 reads it.
std::string libxml2_text(const char* path, const char* name) {
  std::string t = "(missing)";
  xmlDocPtr d = xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (d == nullptr) return "(not loaded)";
  for (xmlNodePtr c = xmlDocGetRootElement(d)->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(c->name), name) != 0) continue;
    xmlChar* v = xmlNodeGetContent(c);
    t = v != nullptr ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    break;
  }
  xmlFreeDoc(d);
  return t;
}

// A node's text is Latin-1, as every text of the system: added or updated,
// in a document declared UTF-8 or ISO-8859-1, saved by either path, it reads
// back as given through the handle's own reader and as the same characters
// through libxml2.
TEST(Yxml, NodeTextsAreLatin1AndReadBackAsGiven) {
  std::string every;
  for (int c = 0x20; c <= 0xFF; ++c) every += static_cast<char>(c);
  const std::string texts[] = {"caf\xE9 p\xE3o", "p\xE3o de a\xE7\xFA" "car", every + "\t\n\r.", "a&b<c>]]>", ""};
  const char* docs[] = {"<r><u>old</u></r>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><u>old</u></r>"};
  for (const char* doc : docs) {
    for (const auto& text : texts) {
      for (const int opcoes : {0, 1}) {
        SCOPED_TRACE(std::string(doc).substr(0, 30) + " " + text.substr(0, 12) + " " + std::to_string(opcoes));
        Doc d(doc);
        ASSERT_EQ(YXML_adiciona_tag(&d, -1, "a", text.c_str()), 0);
        ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "u"), 0);
        ASSERT_EQ(YXML_atualiza_conteudo(&d, 0, text.c_str()), 0);
        EXPECT_EQ(YXML_compara_UTF8_conteudo(&d, 0, text.c_str()), 0);
        ASSERT_EQ(YXML_grava_opc_xml_em_arquivo(&d, "doc.xml", opcoes), 0);
        YXML* back = nullptr;
        ASSERT_EQ(YXML_carrega_arquivo(&back, "doc.xml"), 0);
        for (const char* name : {"a", "u"}) {
          DYNSTR* b = nullptr;
          ASSERT_EQ(YXML_extrai_DYNSTR_UTF8_de_tag(&back, -1, name, &b), 0);
          EXPECT_EQ(std::string(DYNSTR_str(b)), text) << name;
          DYNSTR_destroi(b);
          EXPECT_EQ(libxml2_text("doc.xml", name), utf8_of(text)) << name;
        }
        YXML_descarta(&back);
      }
    }
  }
}

// A control byte other than tab, line feed and carriage return has no place
// in XML: the text is refused with 39 and the document is left as it was.
TEST(Yxml, ControlBytesInANodeTextAreRefused) {
  std::vector<std::string> texts = {"a\x01" "b\x1f" "c"};
  for (int c = 1; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') texts.push_back(std::string("x") + static_cast<char>(c) + "y");
  for (const auto& text : texts) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(text[1])));
    Doc d("<r><u>old<v/></u></r>");
    ASSERT_EQ(YXML_grava_xml_em_arquivo(&d, "before.xml"), 0);
    EXPECT_EQ(YXML_adiciona_tag(&d, -1, "a", text.c_str()), YXML_ERRO_ADICIONA);
    ASSERT_EQ(YXML_posiciona_em_tag(&d, 0, -1, "u"), 0);
    ASSERT_EQ(YXML_posiciona_em_tag(&d, 1, 0, "v"), 0);
    EXPECT_EQ(YXML_atualiza_conteudo(&d, 0, text.c_str()), YXML_ERRO_ADICIONA);
    EXPECT_EQ(YXML_compara_tag(&d, 1, "v"), 0);  // the child it would have freed is still there
    ASSERT_EQ(YXML_grava_xml_em_arquivo(&d, "after.xml"), 0);
    EXPECT_EQ(yvtest::read_file("after.xml"), yvtest::read_file("before.xml"));
  }
}

// Nothing of libxml2 reaches the error output from the handle: not for a
// Latin-1 or a refused text, nor for a save that fails (a missing folder)
// by either path.
TEST(Yxml, TheHandlePrintsNothing) {
  StderrCapture err;
  Doc d("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><u/></r>");
  EXPECT_EQ(YXML_adiciona_tag(&d, -1, "a", "caf\xE9 p\xE3o"), 0);
  EXPECT_EQ(YXML_adiciona_tag(&d, -1, "b", "a\x01" "b\x1f" "c"), YXML_ERRO_ADICIONA);
  EXPECT_EQ(YXML_atualiza_conteudo(&d, 0, "p\xE3o de a\xE7\xFA" "car"), 0);
  EXPECT_EQ(YXML_atualiza_conteudo(&d, 0, "\x02"), YXML_ERRO_ADICIONA);
  EXPECT_EQ(YXML_grava_xml_em_arquivo(&d, "doc.xml"), 0);
  EXPECT_EQ(YXML_grava_xml_em_arquivo(&d, "missing/doc.xml"), YXML_ERRO_GRAVA_ARQUIVO);
  EXPECT_EQ(YXML_grava_opc_xml_em_arquivo(&d, "missing/doc.xml", 1), YXML_ERRO_GRAVA_ARQUIVO);
  EXPECT_EQ(YXML_grava_no_em_arquivo(&d, -1, "missing/doc.xml"), YXML_ERRO_GRAVA_ARQUIVO);
  char* t = nullptr;
  EXPECT_EQ(YXML_grava_xml_em_string(&d, &t), 0);
  YXML* f = nullptr;
  EXPECT_EQ(YXML_carrega_arquivo(&f, "missing/doc.xml"), YXML_ERRO_PARSE);
  EXPECT_EQ(YXML_carrega_string(&f, "<r>\x01</r>"), YXML_ERRO_PARSE);
  EXPECT_EQ(err.text(), "");
}

}  // namespace
