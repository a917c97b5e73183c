// Tests of the recipe promotion against the substitute store server.
#include <string>

#include "coupon_teste.hpp"
#include "storesvc_teste.hpp"

namespace {

using namespace coupon_teste;
using namespace storesvc_teste;
using yvtest::write_file;

// The store server's reply document, escaped into the reply member.
std::string escapa(const std::string& s) {
  // Works character by character, so the ampersand of an entity just written is not escaped again:
  // "<" becomes "&lt;", while an "&" already in the document becomes "&amp;" and comes back as it
  // was.
  std::string r;
  for (char c : s) r += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  return r;
}

// Each test gets its own substitute server, product list and coupon object. The server starts
// first, because the configuration written next needs its address.
class Receita : public ComServidor {
 protected:
  void SetUp() override {
    ComServidor::SetUp();
    write_file("RECEIT0_0000.CFG", "endereco=" + servidor.lugar() + "\n");
    // Without this list COUPON_inicializou returns 0, as the last test shows.
    lista("RECEIT0P.CFG", {42, 7891000100103ull});
    COUPON_cria(&h);
  }
  void TearDown() override {
    // The coupon object goes before the server, in the reverse of the order of creation.
    COUPON_destroi(&h);
    ComServidor::TearDown();
  }
  void responde_receita(const std::string& documento) {
    // The recipe document travels as escaped text inside volta, which itself lies in the body
    // member of the JSON reply; the code under test has to unwrap each layer.
    responde("{\"body\":" + json("<ns1:receitaResponse><volta>" + escapa(documento) + "</volta></ns1:receitaResponse>") +
             "}");
  }
  // Runs one whole sale: preparation, items, application. EXPECT is used because the fatal ASSERT
  // macros work only in functions that return void.
  int aplica(std::initializer_list<const char*> itens, const char* quantidade = "1", const char* montante = "10.00") {
    EXPECT_EQ(COUPON_inicializou(&h, 3), 1);
    for (const char* i : itens) COUPON_item_entra(&h, 0, 0, i, nullptr, nullptr);
    const FIXVAL v = valor(montante);
    return COUPON_aplicou(&h, 0, 0, 0, quantidade, &v);
  }
  // The item codes of the latest request, or an empty text when nothing was sent or the tag is
  // absent. The 13 is the length of the opening tag.
  std::string mercadorias() {
    const auto r = servidor.requests();
    if (r.empty()) return "";
    const std::string& b = r.back().body;
    const size_t i = b.find("<mercadorias>"), j = b.find("</mercadorias>");
    return i == std::string::npos || j == std::string::npos ? "" : b.substr(i + 13, j - i - 13);
  }

  COUPON_objeto h{};
};

// A recipe: the server's text becomes the text to print; a code offered
// twice is sent once, in the order of entry.
TEST_F(Receita, AppliedWithTheServersText) {
  // The accented letter is sent as two UTF-8 bytes and expected below as the single Latin-1 byte
  // E1.
  responde_receita("<?xml version=\"1.0\" encoding=\"UTF-8\"?><receita><temReceita>Sim</temReceita><dados>Bolo de fub\xC3\xA1</dados></receita>");
  ASSERT_EQ(COUPON_inicializou(&h, 3), 1);
  EXPECT_EQ(COUPON_item_entra(&h, 0, 0, "7891000100103", nullptr, nullptr), 1);
  EXPECT_EQ(COUPON_item_entra(&h, 0, 0, "42", nullptr, nullptr), 1);
  // Leading zeros do not make another code: this is the first item again, so it answers 1 but is
  // not sent twice.
  EXPECT_EQ(COUPON_item_entra(&h, 0, 0, "0007891000100103", nullptr, nullptr), 1);
  // A code outside the product list answers 0, yet it still goes to the server with the others.
  EXPECT_EQ(COUPON_item_entra(&h, 0, 0, "5", nullptr, nullptr), 0);
  const FIXVAL v = valor("10.00");
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "3", &v), 1);
  EXPECT_EQ(mercadorias(), "7891000100103-42-5");
  EXPECT_STREQ(COUPON_aponta_texto(&h), "Bolo de fub\xE1");
  EXPECT_EQ(COUPON_pega_resultado(&h), 0);
  EXPECT_STREQ(COUPON_aponta_especifico(&h), "");
  EXPECT_EQ(COUPON_pega_parametro(&h, 2), 0);
}

// The list keeps the first 500 distinct codes.
TEST_F(Receita, FiveHundredCodesAtMost) {
  responde_receita("<receita><temReceita>Sim</temReceita><dados>x</dados></receita>");
  ASSERT_EQ(COUPON_inicializou(&h, 3), 1);
  std::string esperado;
  // The 501st code is one more than the list holds, so it must be missing from the request.
  for (int i = 1; i <= 501; ++i) {
    const std::string c = std::to_string(i);
    COUPON_item_entra(&h, 0, 0, c.c_str(), nullptr, nullptr);
    if (i <= 500) esperado += (i > 1 ? "-" : "") + c;
  }
  const FIXVAL v = valor("1.00");
  ASSERT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  EXPECT_EQ(mercadorias(), esperado);
}

// The server's answers that make no recipe, each with its code; with
// "NIVEL_LOG" above 10 the code waits as a text to log.
TEST_F(Receita, RepliesThatMakeNoRecipe) {
  struct Caso {
    std::string documento;
    int resultado;
  };
  // Each case spoils one thing: the case of "Sim", the temReceita tag, the root, the dados tag,
  // and last the length, 2799 characters being one too many.
  const Caso casos[] = {
      {"<receita><temReceita>sim</temReceita><dados>x</dados></receita>", 24},
      {"<receita><dados>x</dados></receita>", 23},
      {"<outra><temReceita>Sim</temReceita><dados>x</dados></outra>", 22},
      {"<receita><temReceita>Sim</temReceita></receita>", 25},
      {"<receita><temReceita>Sim</temReceita><dados>" + std::string(2799, 'd') + "</dados></receita>", 25},
  };
  // 11 is the lowest level that yields a text to log.
  for (const char* nivel : {"0", "11"}) {
    write_file("RECEIT0.CFG", std::string("NIVEL_LOG=") + nivel + "\n");
    for (const auto& c : casos) {
      SCOPED_TRACE(c.documento.substr(0, 60));
      responde_receita(c.documento);
      EXPECT_EQ(aplica({"42"}), 0);
      EXPECT_EQ(COUPON_pega_resultado(&h), c.resultado);
      // Starts with a character in it, so an empty result proves that the call wrote to the
      // buffer.
      char linha[32] = "x";
      COUPON_pega_linha_a_logar(&h, linha, 31);
      EXPECT_EQ(std::string(linha), nivel[0] == '0' ? "" : "RECEIT0=" + std::to_string(c.resultado) + ".");
    }
  }
  // The longest text that still fits, which must arrive uncut.
  responde_receita("<receita><temReceita>Sim</temReceita><dados>" + std::string(2798, 'd') + "</dados></receita>");
  ASSERT_EQ(aplica({"42"}), 1);
  EXPECT_EQ(std::string(COUPON_aponta_texto(&h)), std::string(2798, 'd'));
  // A failure of the call itself has its own code, apart from those of a reply that was read.
  responde("{\"status\":500}");
  EXPECT_EQ(aplica({"42"}), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), 21);
}

// The sale's conditions are checked before the server is called.
TEST_F(Receita, ConditionsBeforeTheCall) {
  struct Caso {
    const char* parametros;
    const char* cliente;
    int tipo_venda;
    const char* quantidade;
    const char* montante;
    int resultado;
  };
  // Each sale misses a single condition, the last by one cent: 4.99 against 5.00.
  const Caso casos[] = {
      {"OPCOES=1\n", "", 0, "1", "1.00", 34},
      {"V02_PROIBICAO=1\n", "", 2, "1", "1.00", 33},
      {"QTDE=2\n", "", 0, "1", "1.00", 30},
      {"VALOR_MINIMO=5.00\n", "", 0, "1", "4.99", 31},
  };
  // The reply would make a recipe, so a condition left unchecked would turn the expected 0 into a
  // 1.
  responde_receita("<receita><temReceita>Sim</temReceita><dados>x</dados></receita>");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.parametros);
    write_file("RECEIT0.CFG", c.parametros);
    ASSERT_EQ(COUPON_inicializou(&h, 3), 1);
    COUPON_guarda_cliente(&h, c.cliente);
    COUPON_tipo_venda(&h, c.tipo_venda);
    COUPON_item_entra(&h, 0, 0, "42", nullptr, nullptr);
    const FIXVAL v = valor(c.montante);
    EXPECT_EQ(COUPON_aplicou(&h, 0, 0, 0, c.quantidade, &v), 0);
    EXPECT_EQ(COUPON_pega_resultado(&h), c.resultado);
  }
  // Holds for all four sales together, as the server is new for this test.
  EXPECT_TRUE(servidor.requests().empty());
  // The rule that refused the first case lets the sale through once a client is given.
  write_file("RECEIT0.CFG", "OPCOES=1\n");
  ASSERT_EQ(COUPON_inicializou(&h, 3), 1);
  COUPON_guarda_cliente(&h, "123");
  COUPON_item_entra(&h, 0, 0, "42", nullptr, nullptr);
  const FIXVAL v = valor("1.00");
  EXPECT_EQ(COUPON_aplicou(&h, 0, 0, 0, "1", &v), 1);
  // No item: 20, and still no call.
  write_file("RECEIT0.CFG", "");
  // The sale just applied did reach the server, so the count is compared instead of expecting
  // none.
  const size_t enviados = servidor.requests().size();
  EXPECT_EQ(aplica({}), 0);
  EXPECT_EQ(COUPON_pega_resultado(&h), 20);
  EXPECT_EQ(servidor.requests().size(), enviados);
  // No product list: no preparation.
  std::remove("RECEIT0P.CFG");
  EXPECT_EQ(COUPON_inicializou(&h, 3), 0);
}

}  // namespace
