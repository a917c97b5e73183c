// A sale on the simulated Sweda printer: the item text and its long
// description, the retry of a refused item, discounts, payments, the closing
// by firmware with its retry, cancellations and the linkable flags.
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"

namespace {

class FpswedaVenda : public Fpsweda {
 protected:
  void TearDown() override {
    ECFSW_coment_antes = 0;
    ECFSW_flags = 0;
    Fpsweda::TearDown();
  }
  static Resposta erro(const char* texto) { return resposta(Impressora::error(texto)); }
};

std::string em(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST_F(FpswedaVenda, TextoDoItem) {
  configurada();
  struct Caso {
    const char *codigo, *descricao, *qtd, *preco, *total;
    int flag;
    uint8_t antes;
    const char* descritiva;
    std::string texto;
  };
  const std::string fixo = "T01";
  const Caso casos[] = {
      // Price and total agree, the flag set: the code width closes the text.
      {"7891234567890", "ARROZ TIPO", "1000", "1000", "1000", 1, 0, nullptr,
       "7891234567890" "0001000" "000001000" "000000001000" + em("ARROZ TIPO", 24) + fixo + "13"},
      // They do not: the price ends in "0" and the description starts with '~'.
      {"12", "FEIJAO", "2000", "1000", "1500", 0, 0, nullptr,
       "0000000000012" "0002000" "000010000" "000000001500" "~" + em("FEIJAO", 23) + fixo},
      // 30 characters: 24 in the field, 6 and 34 blanks after the tax code.
      {"5", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "1000", "250", "250", 0, 0, nullptr,
       "0000000000005" "0001000" "000000250" "000000000250" "ABCDEFGHIJKLMNOPQRSTUVWX" + fixo + em("YZ1234", 40)},
      // A descriptive line before the description: padded to 24, the description after.
      {"5", "LEITE", "1000", "250", "250", 0, 1, "ABCDEF",
       "0000000000005" "0001000" "000000250" "000000000250" + em("ABCDEF", 24) + fixo + em("LEITE", 40)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    ECFSW_coment_antes = c.antes;
    if (c.descritiva != nullptr) {
      ASSERT_EQ(ECFIF_descritivo(0, c.descritiva), 0);
    }
    ecf->requests.clear();
    ASSERT_EQ(ECFSW_registra_item(c.codigo, c.descricao, c.qtd, c.preco, c.total, "T01", c.flag), 0);
    EXPECT_EQ(textos(1), std::vector<std::string>{c.texto});
    // The descriptive lines went with the item.
    EXPECT_EQ(SWLOCAL_d.descritivo[0].usada, 0);
  }
  EXPECT_EQ(ECFSW_registra_item(nullptr, "X", "1000", "1", "1", "T01", 0), 2);
}

// The item's values go whole into their fields: a code past 13 digits, a
// quantity past 7, a price past 9 (8 when it does not give the total), a
// total past 12, a tax code past 3 characters, or an amount that is not
// digits answers 2 with nothing sent, never cut to its last characters.
TEST_F(FpswedaVenda, ItemForaDosCampos) {
  configurada();
  struct Caso {
    const char *codigo, *qtd, *preco, *total, *trib;
  };
  const Caso recusados[] = {
      {"12345678901234", "1000", "1", "1", "T01"}, {"1", "12345678", "1", "1", "T01"},
      {"1", "1,5", "1", "1", "T01"},               {"1", "1000", "1234567890", "1", "T01"},
      {"1", "1000", "123456789", "1", "T01"},      {"1", "1000", "1", "1234567890123", "T01"},
      {"1", "1000", "1", "1a", "T01"},             {"1", "1000", "1", "1", "T018"},
      {"1", "", "1", "1", "T01"},
  };
  for (const Caso& c : recusados) {
    SCOPED_TRACE(std::string(c.codigo) + "/" + c.qtd + "/" + c.preco + "/" + c.total + "/" + c.trib);
    EXPECT_EQ(ECFSW_registra_item(c.codigo, "X", c.qtd, c.preco, c.total, c.trib, 0), 2);
  }
  EXPECT_TRUE(ecf->requests.empty());
  // At the limits: the code's leading zeros and the price that gives the total.
  ASSERT_EQ(ECFSW_registra_item("001234567890123", "X", "0001000", "123456789", "123456789", "T01", 0), 0);
  EXPECT_EQ(textos(1).back().substr(0, 41), "1234567890123" "0001000" "123456789" "000123456789");
}

// An amount past its field, or not digits, and a position or index past
// its digits, are refused with nothing sent: sent wider they pushed the
// fields after them, cut they were other amounts.
TEST_F(FpswedaVenda, ValoresForaDosCampos) {
  configurada();
  for (const char* v : std::initializer_list<const char*>{"1234567890123", "12a", nullptr, "1 "}) {
    SCOPED_TRACE(v != nullptr ? v : "(null)");
    EXPECT_EQ(ECFSW_desconta(v), 2);
    EXPECT_EQ(ECFSW_desc_subtot(v), 2);
    EXPECT_EQ(ECFIF_desc_item_pos(3, v), 2);
    EXPECT_EQ(ECFIF_acresc_subtot(v), 2);
    EXPECT_EQ(ECFSW_registra_em_cnf(2, v, nullptr), 2);
    EXPECT_EQ(ECFSW_pagamento(1, v, nullptr), 2);
  }
  EXPECT_EQ(ECFIF_acresc_subtot("123456789012"), 2);
  EXPECT_EQ(ECFIF_desc_item_pos(1000, "1"), 2);
  EXPECT_EQ(ECFIF_desc_item_pos(-1, "1"), 2);
  EXPECT_EQ(ECFSW_canc_item(1000), 2);
  EXPECT_EQ(ECFSW_pagamento(100, "1", nullptr), 2);
  EXPECT_EQ(ECFSW_registra_em_cnf(100, "1", nullptr), 2);
  EXPECT_TRUE(ecf->requests.empty());
  EXPECT_EQ(ECFSW_desconta("000123456789012"), 0);
  EXPECT_EQ(ECFIF_acresc_subtot("12345678901"), 0);
  EXPECT_EQ(ECFIF_desc_item_pos(999, "1"), 0);
  EXPECT_EQ(ECFSW_canc_item(999), 0);
  EXPECT_EQ(textos(2).front(), "0000123456789012");
  EXPECT_EQ(textos(2).back(), "0000000000000001999");
  EXPECT_EQ(textos(3), std::vector<std::string>{"51000012345678901S"});
  EXPECT_EQ(textos(4), std::vector<std::string>{"999"});
}

// With the code flag and quantity 1, a long description is cut to the room
// the code leaves when no more than ECFSW_maxperda_descr characters go.
TEST_F(FpswedaVenda, DescricaoAjustadaAoCodigo) {
  configurada();
  ECFSW_maxperda_descr = 3;
  const std::string d19 = "ABCDEFGHIJKLMNOPQRS", d22 = d19 + "TUV";
  // Code of 5 digits: room 20, nothing to cut; 13 digits: room 16, 3 cut; 6 would be too many.
  struct Caso {
    const char* codigo;
    std::string descricao, campo;
  };
  const Caso casos[] = {{"12345", d19, d19}, {"7891234567890", d19, d19.substr(0, 16)}, {"7891234567890", d22, d22}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo + (" " + c.descricao));
    ecf->requests.clear();
    ASSERT_EQ(ECFSW_registra_item(c.codigo, c.descricao.c_str(), "1000", "100", "100", "T01", 1), 0);
    ASSERT_EQ(textos(1).size(), 1u);
    EXPECT_EQ(textos(1)[0].substr(41, 24), em(c.campo, 24));
  }
  ECFSW_maxperda_descr = 0;
}

// The amount of a non-fiscal entry with up to 40 characters of text.
TEST_F(FpswedaVenda, RegistraEmCnf) {
  configurada();
  EXPECT_EQ(ECFSW_registra_em_cnf(2, "500", std::string(50, 'X').c_str()), 0);
  EXPECT_EQ(textos(7), std::vector<std::string>{"02000000000500" + std::string(40, 'X')});
}

// Answered 2 the item goes once more after 1 s; a second 2 stands.
TEST_F(FpswedaVenda, ItemRecusadoRepete) {
  configurada();
  ecf->queued[1] = {erro("E-CODIGO"), erro("E-CODIGO")};
  const double antes = segundos();
  EXPECT_EQ(ECFSW_registra_item("1", "A", "1000", "1", "1", "T01", 0), 2);
  EXPECT_EQ(ecf->count(1), 2u);
  EXPECT_GE(segundos() - antes, 1.0);
  ecf->queued[1] = {erro("E-CODIGO")};
  EXPECT_EQ(ECFSW_registra_item("1", "A", "1000", "1", "1", "T01", 0), 0);
  EXPECT_EQ(ecf->count(1), 4u);
}

// An amount wider than the printer's 12-digit field is refused with nothing
// sent, never sent longer than its field; leading zeros do not count.
TEST_F(FpswedaVenda, PagamentoAlemDoCampo) {
  configurada();
  for (const char* v : {"12345678901234567890", "1234567890123", " 1234567890123"}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFSW_pagamento(1, v, nullptr), ECFSW_ERRO_ARGUMENTO);
  }
  EXPECT_TRUE(ecf->requests.empty());
  EXPECT_EQ(ECFSW_pagamento(1, "0000000000000000500", nullptr), 0);
  EXPECT_EQ(ECFSW_pagamento(2, "123456789012", nullptr), 0);
  EXPECT_EQ(textos(10), (std::vector<std::string>{"01000000000500", "02123456789012"}));
}

// A linkable group the state answer does not hold whole is the printer's
// failure (38), the output untouched: it was filled with '0' where the
// answer ended, an entry of another COO to link a voucher to.
TEST_F(FpswedaVenda, VinculavelCurto) {
  configurada();
  const std::string grupos = "+" + std::string(13, '0') + "123456" + std::string(26, '7');  // to position 45
  ecf->queued[28] = {resposta(Impressora::ok(grupos.substr(1, 44))), resposta(Impressora::ok(grupos.substr(1)))};
  char f[33] = "intocado";
  EXPECT_EQ(ECFSW_le_vinculavel(0, f), ECFSW_RESPOSTA_INVALIDA);
  EXPECT_STREQ(f, "intocado");
  ASSERT_EQ(ECFSW_le_vinculavel(0, f), 0);
  EXPECT_EQ(std::string(f, 32), "123456" + std::string(26, '7'));
  EXPECT_EQ(ecf->count(28, "C"), 2u);
}

TEST_F(FpswedaVenda, DescontosPagamentoCancelamento) {
  configurada();
  EXPECT_EQ(ECFSW_desconta("150"), 0);
  EXPECT_EQ(ECFSW_desc_subtot("150"), 0);
  EXPECT_EQ(ECFIF_desc_item_pos(3, "99"), 0);
  EXPECT_EQ(ECFIF_acresc_item_pos(12, "99"), 0);
  EXPECT_EQ(textos(2), (std::vector<std::string>{"0000000000000150", "0000000000000099  3"}));
  EXPECT_EQ(textos(3), std::vector<std::string>{"0000000000000150S"});
  EXPECT_EQ(textos(60), std::vector<std::string>{"0000000000000099 12"});
  // A payment refused as already done counts as made; its form is kept.
  ecf->queued[10] = {erro("E-COMANDO")};
  EXPECT_EQ(ECFSW_pagamento(1, "1500", "OBS"), 0);
  EXPECT_EQ(ECFSW_pagamento(3, "20", ""), 0);
  EXPECT_EQ(textos(10), (std::vector<std::string>{"01000000001500{OBS", "03000000000020"}));
  EXPECT_EQ(SWLOCAL_d.ultima_forma_pagamento, 3u);
  EXPECT_EQ(ECFSW_canc_item(7), 0);
  EXPECT_EQ(ECFIF_canc_it_posic(123), 0);
  EXPECT_EQ(textos(4), (std::vector<std::string>{"007", "123"}));
  char f[33] = {};
  EXPECT_EQ(ECFSW_le_vinculavel(12, f), 19);
  EXPECT_EQ(ECFSW_le_vinculavel(4, f), 0);
  EXPECT_EQ(ecf->count(28, "D"), 1u);
  EXPECT_EQ(ECFIF_suporta_desc_item_pos(), 1);
  EXPECT_EQ(ECFIF_pode_acres_item(), 0);

  impressora(Firmware::k1_0, 'B');
  configurada();
  EXPECT_EQ(ECFSW_desconta("150"), 0);
  EXPECT_EQ(ECFIF_desc_item_pos(3, "99"), 15);
  EXPECT_EQ(ECFSW_pagamento(1, "1500", "OBS"), 0);
  EXPECT_EQ(textos(2), std::vector<std::string>{"          000000000150"});
  EXPECT_EQ(textos(10), std::vector<std::string>{"01000000001500{OBS"});
  EXPECT_EQ(ECFSW_le_vinculavel(12, f), 0);
  EXPECT_EQ(std::string(f, 32), std::string(32, '0'));
}

// The closing's prefix by firmware, its promotional lines, and below 1.10 a
// refusal sent again as "NN".
TEST_F(FpswedaVenda, Fechamento) {
  struct Caso {
    Firmware f;
    char modelo;
    std::vector<std::string> prefixos;
  };
  const Caso casos[] = {{Firmware::k1_15, 'I', {"N"}}, {Firmware::k1_A, 'B', {"NN", "NN"}},
                        {Firmware::k1_0, 'B', {"SN", "NN"}}, {Firmware::k0_3, 'C', {"", ""}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.f));
    impressora(c.f, c.modelo);
    configurada();
    FPLOG_modo = sweda::kLogResultado;
    ASSERT_EQ(ECFIF_publicit(0, "OBRIGADO"), 0);
    ASSERT_EQ(ECFIF_publicit(2, "!VOLTE SEMPRE"), 0);
    ecf->queued[12] = {erro("E-CODIGO")};
    const int r = ECFIF_fim_venda();
    const auto t = textos(12);
    ASSERT_EQ(t.size(), c.prefixos.size());
    for (std::size_t i = 0; i < t.size(); ++i)
      EXPECT_EQ(t[i], c.prefixos[i] + "0" + em("OBRIGADO", 40) + "2" + em("VOLTE SEMPRE", 40));
    if (c.prefixos.size() == 2) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(SWLOCAL_d.publicit[0].usada, 0);
    } else {
      // Refused while the printer rests at 'C': taken as closed.
      EXPECT_EQ(r, 0);
      EXPECT_NE(log().find("fim_venda()=2, tratado como OK."), std::string::npos);
    }
  }
}

TEST_F(FpswedaVenda, FechamentoFalhoRepete) {
  configurada();
  ecf->mark = 'X';
  ecf->document = " VENDAS ";
  ecf->queued[12] = {erro("E-VALOR")};
  // In the sale (state 3) the refusal stands.
  EXPECT_EQ(ECFIF_fim_venda(), 1);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 4);
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ecf->count(12), 2u);
}

TEST_F(FpswedaVenda, AberturaComConsumidor) {
  configurada();
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  ASSERT_EQ(ECFIF_identifica_consumidor(1, "12345678909"), 0);
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  EXPECT_EQ(ECFIF_inic_venda_txt("OUTRO"), 0);
  EXPECT_EQ(ECFIF_inic_venda_txt("OUTRO"), 0);
  EXPECT_EQ(textos(17), (std::vector<std::string>{"", "12345678909", "12345678909", "OUTRO"}));
}

}  // namespace

namespace {

// The authentication's text by firmware; the document ejected after it, and
// a printer failure told to the POS and answered 0.
TEST_F(FpswedaVenda, Autenticacao) {
  capta_avisos();
  impressora(Firmware::k1_14, 'F');
  configurada();
  EXPECT_EQ(ECFIF_autenticacao("]PAGO"), 0);
  EXPECT_EQ(textos(20), std::vector<std::string>{"0N" + std::string(15, ' ') + "0N" + em("PAGO", 20)});
  EXPECT_EQ(ecf->count(25), 1u);
  ecf->queued[20] = {resposta(Impressora::error("E-VALOR"))};
  ecf->queued[26] = {resposta(Impressora::error("**EQUIPAMENTO VI"))};
  EXPECT_EQ(ECFIF_autenticacao("PAGO"), 0);
  EXPECT_EQ(ecf->count(26), 1u);
  EXPECT_EQ(avisos(), (std::vector<std::string>{"3ImpressoraFalhou", "0"}));
  // Models H to J of 1.15 have no station: nothing is sent.
  impressora(Firmware::k1_15, 'I');
  configurada();
  EXPECT_EQ(ECFIF_autenticacao("PAGO"), 0);
  EXPECT_EQ(ecf->count(20), 0u);
  // Model L waits for the document, then for its removal.
  impressora(Firmware::k1_15, 'L');
  configurada();
  avisos().clear();
  ecf->document_pairs = {"11", "00", "00", "11", "55"};
  EXPECT_EQ(ECFIF_autenticacao("PAGO"), 0);
  EXPECT_EQ(textos(20), std::vector<std::string>{"0N" + std::string(15, ' ') + "0N" + em("PAGO", 65)});
  EXPECT_EQ(avisos(), (std::vector<std::string>{"2", "0", "1", "1", "0"}));
}

}  // namespace
