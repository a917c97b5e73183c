// The Epson sale against the stateful simulated printer: item fields and
// layouts, the item-count recheck, price decimals, payments and the ring of
// linked-voucher candidates, tolerated closings and authentication by model.
#include <cstring>
#include <string>

#include "fpepson1_teste.hpp"

using namespace epson1;

namespace {

using Pedidos = std::vector<uint16_t>;

class Fpepson1Venda : public Fpepson1Dia {
 protected:
  void SetUp() override {
    Fpepson1Dia::SetUp();
    ASSERT_EQ(ECFIF_abre(), 0);
    ASSERT_EQ(ECFIF_inicio_venda(), 0);
  }
  // The fields of the item as sent.
  std::vector<std::string> item(const char* codigo, const char* descricao, const char* quantidade = "1000",
                                const char* unidade = "UN", const char* preco = "000000199") {
    EXPECT_EQ(FPEPSON1_registra_item(codigo, descricao, quantidade, unidade, preco, "T1"), 0);
    return ultimo(0x0A02).fields;
  }
};

TEST_F(Fpepson1Venda, CamposDoItem) {
  auto f = item("12345678901234", "ARROZ");
  EXPECT_EQ(f[0], "12345678901234");
  EXPECT_EQ(f[1], "ARROZ");
  EXPECT_EQ(f[2], "0001000");
  EXPECT_EQ(f[4], "00000199");
  EXPECT_EQ(f[5], "T1");
  // The description's width grows by what the code leaves of its 14.
  for (const char* codigo : {"1234567890", "12345678901234"}) {
    SCOPED_TRACE(codigo);
    ECFIF_descritivo(0, "TIPO 1");
    const std::size_t largura = 36 + 14 - std::strlen(codigo);
    EXPECT_EQ(item(codigo, "  ARROZ")[1], pad("ARROZ", largura) + "TIPO 1");
    EXPECT_EQ(bloco.descritivas[0].usada, 0);
  }
  struct Unidade {
    const char* dada;
    const char* enviada;
  };
  for (const auto& u : {Unidade{"PCT", "PCT"}, Unidade{"P T", "UND"}, Unidade{"", "UND"}, Unidade{"KG", "KG"}}) {
    SCOPED_TRACE(u.dada);
    EXPECT_EQ(item("1", "X", "1000", u.dada)[3], u.enviada);
  }
  std::strcpy(FPEPSON1_unidade_do_item, "U-");
  EXPECT_EQ(item("1", "X", "1000", "")[3], "UND");
}

// The item's values go whole into their fields: a code past 14 characters,
// a unit past 3, a quantity past 7 digits, a price past 8, or an amount that
// is not digits answers 2 with nothing sent, never cut to its last
// characters; leading zeros and blanks of an amount do not count.
TEST_F(Fpepson1Venda, ItemForaDosCampos) {
  struct Caso {
    const char *codigo, *quantidade, *unidade, *preco;
  };
  const Caso recusados[] = {{"123456789012345", "1000", "UN", "199"}, {"1", "12345678", "UN", "199"},
                            {"1", "1,5", "UN", "199"},                {"1", nullptr, "UN", "199"},
                            {"1", "1000", "PCT1", "199"},             {"1", "1000", "UN", "123456789"},
                            {"1", "1000", "UN", "1a9"},               {"1", "1000", "UN", ""}};
  const std::size_t m = marca();
  for (const Caso& c : recusados) {
    SCOPED_TRACE(std::string(c.codigo) + "/" + (c.quantidade ? c.quantidade : "(null)") + "/" + c.unidade + "/" +
                 c.preco);
    EXPECT_EQ(FPEPSON1_registra_item(c.codigo, "X", c.quantidade, c.unidade, c.preco, "T1"), 2);
  }
  EXPECT_TRUE(comandos(m).empty());
  const auto f = item("1", "X", "0001234567", "UN", " 12345678");
  EXPECT_EQ(f[2], "1234567");
  EXPECT_EQ(f[4], "12345678");
}

// An amount that does not fit the payment's 13 digits, a voucher's 11 or a
// discount's 11, or is not digits, is refused with nothing sent: read as a
// value it wrapped (2^64 + 1 paid 1) or stopped at its first letter.
TEST_F(Fpepson1Venda, ValoresForaDosCampos) {
  ASSERT_EQ(FPEPSON1_registra_item("1", "X", "1000", "UN", "199", "T1"), 0);
  std::size_t m = marca();
  for (const char* v : {"12345678901234", "18446744073709551617", "12a", "1,99", "1 "}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFIF_forma_de_pagamento(1, v, nullptr, nullptr), 2);
    EXPECT_EQ(FPEPSON1_desc_subtot(std::string(v).append("0").c_str()), 2);
  }
  EXPECT_EQ(FPEPSON1_desc_subtot("123456789012"), 2);
  EXPECT_EQ(FPEPSON1_canc_item(1000), 2);
  EXPECT_TRUE(comandos(m).empty());
  ASSERT_EQ(FPEPSON1_desc_subtot("00012345678901"), 0);
  EXPECT_EQ(ultimo(0x0A04).fields[0], "12345678901");
  ASSERT_EQ(ECFIF_forma_de_pagamento(1, "0001234567890123", nullptr, nullptr), 0);
  EXPECT_EQ(ultimo(0x0A05).fields[1], "1234567890123");
}

// A caller's control bytes reach the printer as blanks, never as its
// commands: the frame escapes its own reserved bytes, but would carry them
// whole.
TEST_F(Fpepson1Venda, ControlesDoChamadorSaoBrancos) {
  const auto f = item("1", "ARROZ\x1C\x1B" "E\x0E\x7F" "X");
  EXPECT_EQ(f[1], "ARROZ  E  X");
  // The code and the tax code are printed too.
  ASSERT_EQ(FPEPSON1_registra_item("78\x1B" "91", "X", "1000", "UN", "000000199", "T\x0E" "1"), 0);
  EXPECT_EQ(ultimo(0x0A02).fields[0], "78 91");
  EXPECT_EQ(ultimo(0x0A02).fields[5], "T 1");
  ASSERT_EQ(ECFIF_imprime_total(""), 0);
  ASSERT_EQ(ECFIF_forma_de_pagamento(1, "199", "DINHEIRO\x1D", nullptr), 0);
  EXPECT_EQ(ultimo(0x0A05).fields[2], pad("DINHEIRO", 40));
}

// One-line layout: 36 less q 1, p 4, t 9 and 11 leaves 11 characters.
TEST_F(Fpepson1Venda, UmaLinha) {
  ECFIF_tratou_argumento("FPEPSON1_REGITEM_1LINHA");
  FPEPSON1_modelo_ecf = 1;
  EXPECT_EQ(item("12345678901234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")[1], "ABCDEFGHIJK");
  // A quantity with decimals takes its whole length.
  EXPECT_EQ(item("12345678901234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1500")[1], "ABCDEFGH");
}

// An item whose answer was lost: the item count tells whether it went in.
TEST_F(Fpepson1Venda, ItemSemResposta) {
  loga_tudo();
  fis().faults[0x0A02] = {Falha::kSilence};
  EXPECT_EQ(FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"), 0);
  EXPECT_EQ(fis().items, 1);
  fis().codes[0x0A02] = {0x0A03};
  fis().faults[0x0A02] = {Falha::kSilence};
  EXPECT_EQ(FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"), 37);
  EXPECT_EQ(epson_o_que_repetir, 18);
  // A count that cannot be read proves nothing: the item's own result.
  ecf.answers[0x0903] = Resposta{};
  ecf.fiscal->faults[0x0A02] = {Falha::kSilence};
  EXPECT_EQ(FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"), 37);
  EXPECT_NE(log().find("RegItLib:poucos campos."), std::string::npos);
}

// An item count that is not a number whole (a letter after its digits, past
// an int) is a count not read: asked again, and after four such answers the
// item's own result, never 12 from "12x" or a wrapped count as proof.
TEST_F(Fpepson1Venda, ContagemDeItensInteira) {
  loga_tudo();
  for (const char* contagem : {"12x", "1 2", "4294967308", "99999999999"}) {
    SCOPED_TRACE(contagem);
    ecf.answers[0x0903] = com_campos({contagem});
    fis().faults[0x0A02] = {Falha::kSilence};
    const int antes = pedidos(0x0903);
    EXPECT_EQ(FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"), 37);
    EXPECT_EQ(pedidos(0x0903) - antes, 4);
  }
  EXPECT_NE(log().find("RegItLib:falha ao pegar campo."), std::string::npos);
  // Its 15 characters whole are a count.
  ecf.answers[0x0903] = com_campos({"000000000000012"});
  const int antes = pedidos(0x0903);
  EXPECT_EQ(FPEPSON1_registra_item("1", "ARROZ", "1000", "UN", "199", "T1"), 0);
  EXPECT_EQ(pedidos(0x0903) - antes, 1);
  EXPECT_NE(log().find("RegItLib:12 antes."), std::string::npos);
}

TEST_F(Fpepson1Venda, TresCasas) {
  reg().fields[0x0585] = {"0", "2"};
  EXPECT_EQ(FPEPSON1_registra_item_3casas("1", "X", "1000", "UN", "1999", "T1"), 1);
  EXPECT_EQ(FPEPSON1_registra_item_3casas("1", "X", "1000", "UN", "1999", "T1"), 1);
  EXPECT_EQ(pedidos(0x0585), 1);
  EXPECT_EQ(pedidos(0x0A02), 0);
  EXPECT_EQ(epson_o_que_repetir, 19);
}

TEST_F(Fpepson1Venda, TresCasasLigadas) {
  reg().fields[0x0585] = {"0", "3"};
  EXPECT_EQ(FPEPSON1_registra_item_3casas("1", "X", "1000", "UN", "1999", "T1"), 0);
  EXPECT_EQ(pedidos(0x0A02), 1);
}

TEST_F(Fpepson1Venda, AcrescimoSoNoUltimo) {
  item("1", "A");
  item("2", "B");
  EXPECT_EQ(ECFIF_acresc_item_pos(1, "10"), 15);
  EXPECT_EQ(ECFIF_acresc_item_pos(2, "10"), 0);
  EXPECT_EQ(ultimo(0x0A04).extension, 5);
  EXPECT_EQ(ECFIF_desc_item_pos(2, "10"), 15);
}

TEST_F(Fpepson1Venda, Pagamentos) {
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_forma_de_pagamento(1, "0", nullptr, nullptr), 0);
  EXPECT_EQ(comandos(m), Pedidos{});
  std::strcpy(bloco.valor_cnf, "100");
  EXPECT_EQ(ECFIF_forma_de_pagamento(1, "0", nullptr, nullptr), 2);
  EXPECT_EQ(epson_o_que_repetir, 12);
  EXPECT_EQ(ECFIF_forma_de_pagamento(21, "100", nullptr, nullptr), 2);
  // A form not flagged for linked vouchers leaves the ring alone.
  EXPECT_EQ(ECFIF_forma_de_pagamento(1, "100", "TEXTO", nullptr), 0);
  EXPECT_EQ(ultimo(0x0A05).fields[2], pad("TEXTO", 40));
  EXPECT_EQ(bloco.qtd_vinculaveis, 0);
  for (int i = 1; i <= 31; ++i) ASSERT_EQ(ECFIF_forma_de_pagamento(2, std::to_string(i).c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(bloco.qtd_vinculaveis, 30);
  FPEPSON1_vinculavel v;
  ASSERT_EQ(FPEPSON1_le_vinculavel(0, &v), 0);
  EXPECT_STREQ(v.valor, "2");
  ASSERT_EQ(FPEPSON1_le_vinculavel(29, &v), 0);
  EXPECT_STREQ(v.valor, "31");
  EXPECT_EQ(FPEPSON1_le_vinculavel(30, &v), 2);
  bloco.qtd_vinculaveis = 3;
  ASSERT_EQ(FPEPSON1_le_vinculavel(29, &v), 0);
  EXPECT_EQ(v.indice, 0u);
  EXPECT_STREQ(v.valor, "0000000000000");
  EXPECT_EQ(std::string(v.coo, 6), "000000");
  // Not in a receipt: refused.
  fis().document = 0;
  EXPECT_EQ(ECFIF_forma_de_pagamento(1, "100", nullptr, nullptr), 1);
}

TEST_F(Fpepson1Venda, FalhasToleradas) {
  loga_tudo();
  // The receipt already open.
  fis().codes[0x0A01] = {0x0A01};
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  // Closing codes the printer gives for a receipt already closed.
  for (uint16_t codigo : {0x0102, 0x0A26, 0x0A27}) {
    SCOPED_TRACE(codigo);
    fis().codes[0x0A22] = {codigo};
    EXPECT_EQ(ECFIF_fim_venda(), 0);
    fis().document = 1;
  }
  // The close went in, its answer did not: the state is idle.
  fis().faults[0x0A06] = {Falha::kSilence};
  ECFIF_publicit(0, "OBRIGADO");
  EXPECT_EQ(ECFIF_fim_venda(), 0);
  EXPECT_EQ(bloco.mensagens[0].usada, 0);
  // The day closed meanwhile.
  fis().document = 1;
  fis().codes[0x0A06] = {0x0A06};
  fis().day_open = false;
  bloco.dia_aberto = 0;
  EXPECT_EQ(ECFIF_fim_venda(), 0);
  fis().day_open = true;
  fis().document = 1;
  fis().codes[0x0A06] = {0x0A06};
  EXPECT_EQ(ECFIF_fim_venda(), 3);
  EXPECT_EQ(epson_o_que_repetir, 11);
  EXPECT_EQ(ECFIF_repete(), 0);
  const std::string l = log();
  EXPECT_NE(l.find("inicia_cnf()=1, tratado como OK."), std::string::npos);
  EXPECT_NE(l.find("fecha_cupom()=x102, tratado como OK."), std::string::npos);
  EXPECT_NE(l.find("fecha_cupom()=xA27, tratado como OK."), std::string::npos);
  EXPECT_NE(l.find("fim_venda()=37, tratado como OK."), std::string::npos);
  EXPECT_NE(l.find("fim_venda()=3, tratado como OK."), std::string::npos);
}

TEST_F(Fpepson1Venda, Cancelamentos) {
  item("1", "A");
  EXPECT_EQ(ECFIF_canc_it_posic(1), 0);
  EXPECT_EQ(ultimo(0x0A18).extension, 4);
  EXPECT_EQ(ultimo(0x0A18).fields, (std::vector<std::string>{"001"}));
  EXPECT_EQ(ECFIF_canc_cupom(), 0);
  EXPECT_EQ(ultimo(0x0A18).extension, 8);
  EXPECT_EQ(ECFIF_canc_cupom(), 1);
  EXPECT_EQ(epson_o_que_repetir, 6);
}

// Authentication by model: what goes first, and the result.
TEST_F(Fpepson1Venda, AutenticacaoPorModelo) {
  struct Caso {
    int modelo;
    bool por_cima;
    uint16_t primeiro;  // 0: nothing sent
    int resultado;
  };
  const Caso casos[] = {{1, false, 0, 0},      {6, false, 0, 0},      {3, false, 0xEE11, 0}, {4, false, 0xEE01, 0},
                        {5, false, 0xEE01, 0}, {7, true, 0xEE11, 0},  {0, false, 0, 61},     {10, false, 0, 61}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    FPEPSON1_modelo_ecf = c.modelo;
    opcoes.autent_por_cima = c.por_cima ? 1 : 0;
    const std::size_t m = marca();
    EXPECT_EQ(ECFIF_autenticacao("]AUTENTICADO"), c.resultado);
    const auto v = comandos(m);
    if (c.primeiro == 0) {
      EXPECT_EQ(v, Pedidos{});
    } else {
      ASSERT_FALSE(v.empty());
      EXPECT_EQ(v.front(), c.primeiro);
      EXPECT_EQ(v.back(), 0xEE12);
    }
  }
  // Model 5 endorses with the ECF number and the COO in front.
  FPEPSON1_modelo_ecf = 5;
  opcoes.autent_por_cima = 0;
  reinterpret_cast<unsigned char*>(&ECFIF_cfg)[44] = 0x00;
  reinterpret_cast<unsigned char*>(&ECFIF_cfg)[45] = 0x07;
  ASSERT_EQ(ECFIF_autenticacao("PAGO"), 0);
  EXPECT_EQ(ultimo(0xEE02).fields, (std::vector<std::string>{pad("7/124 PAGO", 59)}));
  EXPECT_EQ(ultimo(0xEE01).fields, (std::vector<std::string>{"120", "020"}));
  // A failure is tolerated, after the notice.
  FPEPSON1_modelo_ecf = 3;
  fis().codes[0xEE11] = {0x0A06};
  fis().codes[0xEE08] = {0x0A06};
  avisos().clear();
  EXPECT_EQ(ECFIF_autenticacao("X"), 0);
  EXPECT_EQ(avisos(), (std::vector<std::string>{"ImpressoraFalhou", "ImpressoraFalhou"}));
}

}  // namespace
