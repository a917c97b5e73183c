// The day opening and the fiscal receipt of the Bematech MFD driver against
// the stateful simulated printer: the argument bytes of every layout, the
// forgiven failures and the payments kept for the linked vouchers.
#include <cstdio>
#include <functional>
#include <string>

#include "fpbematechmfd_teste.hpp"
#include "fpshared.h"
#include "quadro_serial.h"

namespace {

class Venda : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    pronta_para_documentos();
  }
};

// The opening: the COO-initial file, the access text of the line layout only
// when configured, the payment-form file read, the day marked open.
TEST_F(Venda, AberturaDoDia) {
  ecf.variables[6] = std::string("\x00\x12\x34", 3);
  std::snprintf(ECFBMTCAUX_acesso_nlinha2, sizeof ECFBMTCAUX_acesso_nlinha2, "ABCDEFGHI");
  struct Caso {
    int nlinha;
    std::vector<std::string> enviados;
  };
  const Caso casos[] = {{0, {}}, {1, {}}, {2, {"ABCDEFGHI"}}, {3, {}}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nlinha);
    ecf.requests.clear();
    ECFBMTCAUX_regitem_nlinha = c.nlinha;
    BMTCLOCAL_d.situacao_dia = 0;
    EXPECT_EQ(ECFIF_abre(), 0);
    EXPECT_EQ(args(6260), c.enviados);
    EXPECT_EQ(BMTCLOCAL_d.situacao_dia, 6);
  }
  EXPECT_EQ(yvtest::read_file("BMTCOOIN.TXT"), "1235");
  // An X reading at the start of the day: its failure is the opening's.
  ECFIF_inicio_dia_com_lx = 1;
  ecf.answers[6] = com_status(0x20, 0x01);
  BMTCLOCAL_d.situacao_dia = 0;
  EXPECT_EQ(ECFIF_abre(), 1);
  EXPECT_EQ(BMTCLOCAL_d.situacao_dia, 0);
}

// The receipt opening with the consumer block; a refusal while the printer
// state is 52 is forgiven, any other is the answer.
TEST_F(Venda, AberturaDoCupom) {
  EXPECT_EQ(ECFIF_identifica_consumidor(1, "12345678901"), 0);
  EXPECT_EQ(ECFIF_identifica_consumidor(2, "FULANO"), 0);
  BMTCLOCAL_d.num_pagtos_vinc = 3;
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  ASSERT_EQ(args(0).size(), 1u);
  EXPECT_EQ(args(0)[0].substr(0, 29), "12345678901" + std::string(18, ' '));
  EXPECT_EQ(args(0)[0].substr(29, 30), "FULANO" + std::string(24, ' '));
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 1);
  EXPECT_EQ(BMTCLOCAL_d.num_pagtos_vinc, 0);
  EXPECT_STREQ(BMTCLOCAL_d.consumidor_documento, "");
  EXPECT_EQ(ecf.variables[17][0] & 1, 1);

  // Refused: the printer's state decides.
  ecf.answers[0] = com_status(0x20, 0x01);
  ecf.variables[17] = std::string(1, '\0');
  ecf.variables[27] = std::string("\x15\x06\x26", 3);
  BMTCLOCAL_d.situacao_dia = 6;
  EXPECT_EQ(ECFIF_inicio_venda(), 0);  // state 52
  EXPECT_NE(log().find("cf_abertura_txt()=1, tratado como OK."), std::string::npos);
  BMTCLOCAL_d.estado_doc = 0;
  ECFBMTCAUX_o_que_repetir = 0;
  EXPECT_EQ(ECFIF_inicio_venda(), 1);  // state 2
  EXPECT_EQ(ECFBMTCAUX_o_que_repetir, 10);
  ecf.answers.erase(0);
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 1);
}

// The three item layouts, chosen by model and flags, byte for byte.
TEST_F(Venda, LeiautesDeItem) {
  struct Caso {
    const char* nome;
    int modelo, flags, multiplic;
    std::vector<int> comandos;
    std::string item;
  };
  const std::string c13 = "0000000007891", c14 = "0" + c13;
  const Caso casos[] = {
      {"A", 5, 0, 0, {9}, c13 + "ARROZ" + std::string(24, ' ') + "T1" + "0001000" + "00001234" + "00000000"},
      {"A 14", 7, 0, 0, {9}, c14 + "ARROZ" + std::string(24, ' ') + "T1" + "0001000" + "00001234" + "00000000"},
      {"B", 5, 16, 0, {63},
       std::string("T1") + "000012340" + "0001000" + std::string(10, '0') + std::string(10, '0') +
           std::string(21, ' ') + "0" + "KG" + c14 + '\0' + "ARROZ" + std::string(24, ' ') + '\0'},
      {"C 6273", 7, 4, 0, {6273},
       c14 + "T1" + "KG" + "0001000" + "00012340" + "00000000" + '\0' + "00000000" + '\0' + "ARROZ" +
           std::string(24, ' ') + '\0'},
      {"C 6287 T", 12, 0, 0, {6287},
       c14 + "T1" + "KG" + "T" + "0001000" + "00012340" + "00000000" + '\0' + "00000000" + '\0' + "ARROZ" +
           std::string(24, ' ') + '\0'},
      {"C 6287 A", 12, 0, 3, {6287},
       c14 + "T1" + "KG" + "A" + "0001000" + "00012340" + "00000000" + '\0' + "00000000" + '\0' + "ARROZ" +
           std::string(24, ' ') + '\0'},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ecf.requests.clear();
    ECFBMTC_modelo_ecf = c.modelo;
    ECFBMTC_flags = c.flags;
    ECFBMTCAUX_forca_multiplicacao = c.multiplic;
    EXPECT_EQ(ECFBMTC_registra_item_und("7891", "  ARROZ", "T1", "0001000", "0001234", "KG"), 0);
    EXPECT_EQ(comandos(), c.comandos);
    ASSERT_FALSE(ecf.requests.empty());
    EXPECT_EQ(ecf.requests.back().args, c.item);
  }
  // A unit that is not letters or digits gives way to the setting.
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_registra_item_und("1", "X", "T1", "1", "1", "K-"), 0);
  EXPECT_EQ(ecf.requests.back().args.substr(16, 2), "UN");  // model 12: code 14, tax 2
  ECFBMTC_num_col_ecf = 0;
  EXPECT_EQ(ECFBMTC_registra_item("1", "X", "T1", "1", "1"), ECFBMTC_ERRO_ARGUMENTO);
}

// A caller's control bytes reach the printer as blanks (ESC m would cut the
// paper, SO widen the line); the driver's own line feeds and SO stay.
TEST_F(Venda, ControlesDoChamadorSaoBrancos) {
  ECFBMTC_modelo_ecf = 5;
  ECFBMTC_flags = 0;
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_registra_item_und("7891", "ARROZ\x1Bm\x0E" "X", "T1", "0001000", "0001234", "KG"), 0);
  ASSERT_FALSE(ecf.requests.empty());
  EXPECT_EQ(ecf.requests.back().args.substr(13, 29), "ARROZ m X" + std::string(20, ' '));
  // The code and the tax code are printed too.
  (void)ECFBMTC_registra_item("78\x1B" "91", "X", "T\x0E", "0001000", "0001234");
  ASSERT_FALSE(ecf.requests.empty());
  EXPECT_EQ(ecf.requests.back().args.substr(0, 13), "0000000078 91");
  EXPECT_EQ(ecf.requests.back().args.substr(42, 2), "T ");
  BMTCLOCAL_d.linha_buffer[0] = '\0';
  EXPECT_EQ(BMTCLOCAL_bufferiza_linha(1, "LINHA\x1Bm\x7F"), 0);
  EXPECT_STREQ(BMTCLOCAL_d.linha_buffer, "\x0ELINHA m \n");
  BMTCLOCAL_d.linha_buffer[0] = '\0';
}

// The item's values go whole into their fields: a quantity, price or
// discount past its digits or not digits, a code, tax code or unit longer
// than its field, answers 2 with nothing sent; leading zeros and blanks of
// an amount do not count.
TEST_F(Venda, ItemForaDosCampos) {
  ECFBMTC_modelo_ecf = 5;
  ECFBMTC_flags = 0;
  ecf.requests.clear();
  const char* c13 = "1234567890123";
  struct Caso {
    const char *codigo, *aliquota, *quantidade, *preco, *desconto, *unidade;
  };
  const Caso recusados[] = {
      {"1", "T1", "12345678", "1", nullptr, nullptr}, {"1", "T1", "1,5", "1", nullptr, nullptr},
      {"1", "T1", nullptr, "1", nullptr, nullptr},    {"1", "T1", "1", "123456789", nullptr, nullptr},
      {"1", "T1", "1", "", nullptr, nullptr},         {"1", "T1", "1", "12 ", nullptr, nullptr},
      {"1", "T1", "1", "1", "123456789", nullptr},    {"12345678901234", "T1", "1", "1", nullptr, nullptr},
      {"1", "T18", "1", "1", nullptr, nullptr},       {"1", "T1", "1", "1", nullptr, "KGS"},
  };
  for (const Caso& c : recusados) {
    SCOPED_TRACE(std::string(c.codigo) + "/" + c.aliquota + "/" + (c.quantidade ? c.quantidade : "(null)") + "/" +
                 c.preco + "/" + (c.desconto ? c.desconto : "(null)") + "/" + (c.unidade ? c.unidade : "(null)"));
    EXPECT_EQ(c.unidade != nullptr ? ECFBMTC_registra_item_und(c.codigo, "X", c.aliquota, c.quantidade, c.preco, c.unidade)
                                   : ECFBMTC_registra_item_desc(c.codigo, "X", c.aliquota, c.quantidade, c.preco, c.desconto),
              2);
  }
  EXPECT_TRUE(ecf.requests.empty());
  // At each field's limit, in layout A (code 13, quantity 7, price and discount 8).
  ASSERT_EQ(ECFBMTC_registra_item_desc(c13, "X", "T1", "1234567", "0012345678", " 87654321"), 0);
  EXPECT_EQ(args(9).back().substr(0, 13), c13);
  EXPECT_EQ(args(9).back().substr(44), "1234567" "12345678" "87654321");
  // Layout C with two decimals holds a price of 7 digits only.
  ECFBMTC_modelo_ecf = 12;
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_registra_item("1", "X", "T1", "1", "12345678"), 2);
  EXPECT_TRUE(ecf.requests.empty());
  ASSERT_EQ(ECFBMTC_registra_item("12345678901234", "X", "T1", "1", "1234567"), 0);
  EXPECT_EQ(args(6287).back().substr(0, 14), "12345678901234");
  EXPECT_EQ(args(6287).back().substr(26, 8), "12345670");
}

// Model 3: a description longer than its 22-column first line goes first
// with 6252, padded to the full second line; then command 9 with its first
// 29 characters. The descriptive lines follow the description and are used once.
TEST_F(Venda, DescricaoLonga) {
  ECFBMTC_modelo_ecf = 3;
  ECFBMTC_num_col_ecf = 40;
  const std::string d25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  EXPECT_EQ(ECFBMTC_registra_item_desc("1", d25.c_str(), "T1", "1000", "100", "50"), 0);
  EXPECT_EQ(comandos(), std::vector<int>({6252, 9}));
  const std::string composta = d25 + std::string(62 - 25, ' ');
  EXPECT_EQ(args(6252)[0], composta);
  EXPECT_EQ(args(9)[0].substr(13, 29), composta.substr(0, 29));
  EXPECT_EQ(args(9)[0].substr(44), "0001000" "00000100" "00000050");

  ecf.requests.clear();
  EXPECT_EQ(ECFIF_descritivo(0, "LINHA"), 0);
  ecf.answers[6252] = com_status(0x20, 0x01);
  EXPECT_EQ(ECFBMTC_registra_item("1", "CURTA", "T1", "1", "1"), 1);
  EXPECT_EQ(comandos(), std::vector<int>({6252}));  // the item is not sent
  EXPECT_TRUE(BMTCLOCAL_d.linhas_descritivo[0].usada);
  ecf.answers.erase(6252);
  EXPECT_EQ(ECFBMTC_registra_item("1", "CURTA", "T1", "1", "1"), 0);
  EXPECT_EQ(args(6252).back(), "CURTA" + std::string(17, ' ') + "LINHA" + std::string(35, ' '));
  EXPECT_FALSE(BMTCLOCAL_d.linhas_descritivo[0].usada);
}

// Discounts and surcharges on items and on the subtotal, their cancellation
// and the item cancellation. An amount, a percentage or a position past its
// field is refused with nothing sent, never cut to its last or first digits.
TEST_F(Venda, DescontosECancelamentos) {
  struct Caso {
    std::function<int()> chamada;
    int resultado, comando;
    std::string argumentos;
  };
  const Caso casos[] = {
      {[] { return ECFIF_desc_item_pos(5, "12345678"); }, 0, 93, "D00512345678"},
      {[] { return ECFIF_desc_item_pos(5, "0012345678"); }, 0, 93, "D00512345678"},
      {[] { return ECFIF_desc_item_pos(5, "123456789"); }, 2, -1, ""},
      {[] { return ECFIF_desc_item_pos(5, "1234567890"); }, 2, -1, ""},
      {[] { return ECFIF_desc_item_pos(5, "12a"); }, 2, -1, ""},
      {[] { return ECFIF_acresc_item_pos(999, "12"); }, 0, 93, "A99900000012"},
      {[] { return ECFIF_desc_item_pos(1000, "1"); }, 2, -1, ""},
      {[] { return ECFIF_desc_item_pos(1, nullptr); }, 2, -1, ""},
      {[] { return ECFIF_desconto_subtot("150"); }, 0, 32, "d00000000000150"},
      {[] { return ECFIF_acresc_subtot("7"); }, 0, 32, "a00000000000007"},
      {[] { return ECFBMTC_desc_subtot_perc("250"); }, 0, 32, "D0250"},
      {[] { return ECFBMTC_acres_subtot_perc("1000"); }, 0, 32, "A1000"},
      {[] { return ECFIF_desconto_subtot("12345678901234"); }, 0, 32, "d12345678901234"},
      {[] { return ECFIF_desconto_subtot("123456789012345"); }, 2, -1, ""},
      {[] { return ECFIF_acresc_subtot("1x"); }, 2, -1, ""},
      {[] { return ECFIF_acresc_subtot(nullptr); }, 2, -1, ""},
      {[] { return ECFBMTC_desc_subtot_perc("10000"); }, 2, -1, ""},
      {[] { return ECFBMTC_cancela_desconto(1000); }, 2, -1, ""},
      {[] { return ECFBMTC_cancela_desconto(7); }, 0, 114, "D007"},
      {[] { return ECFBMTC_cancela_acrescimo(999); }, 0, 114, "A999"},
      {[] { return ECFBMTC_canc_item(9999); }, 0, 31, "9999"},
      {[] { return ECFBMTC_canc_item(12345); }, 2, -1, ""},
      {[] { return ECFBMTC_canc_item(10000); }, 2, -1, ""},
      {[] { return ECFIF_canc_it_posic(3); }, 0, 31, "0003"},
  };
  for (size_t i = 0; i < sizeof casos / sizeof casos[0]; ++i) {
    SCOPED_TRACE(i);
    ecf.requests.clear();
    EXPECT_EQ(casos[i].chamada(), casos[i].resultado);
    if (casos[i].comando < 0) {
      EXPECT_TRUE(comandos().empty());
    } else {
      ASSERT_EQ(comandos(), std::vector<int>({casos[i].comando}));
      EXPECT_EQ(ecf.requests[0].args, casos[i].argumentos);
    }
  }
  BMTCLOCAL_flg_vers = 0;
  EXPECT_EQ(ECFIF_desc_item_pos(1, "1"), ECFBMTC_NAO_SUPORTADO);
  EXPECT_EQ(ECFBMTC_cancela_desconto(1), ECFBMTC_NAO_SUPORTADO);
  EXPECT_EQ(ECFIF_pode_desc_item(), 1);
  EXPECT_EQ(ECFIF_suporta_desc_item_pos(), 0);
}

// A whole receipt: opening, item, totalization, payments (one refused with
// execution status 23 until the totalization), closing with promotional
// lines and the application identity, the payments kept for the vouchers.
TEST_F(Venda, CupomCompleto) {
  ECFBMTCAUX_modo_protocolo = 1;  // FS framing: the execution status
  ECFBMTC_modelo_ecf = 12;
  ecf.variables[49] = formas({"DINHEIRO", "CARTAO"});
  ecf.variables[6] = std::string("\x00\x00\x41", 3);
  EXPECT_EQ(ECFIF_id_aplicacao("PDV 1.0"), 0);
  EXPECT_EQ(ECFIF_inicio_venda(), 0);
  EXPECT_EQ(ECFBMTC_registra_item("1", "ITEM", "T1", "1000", "500"), 0);

  // A zero payment outside a voucher: nothing sent.
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_pagamento(1, "0", nullptr, nullptr), 0);
  EXPECT_EQ(ecf.commands(72), 0);
  ecf.requests.clear();

  int recusas = 1;
  ecf.script = [&](const Pedido& p) -> std::optional<Resposta> {
    if (p.command == 72 && (ecf.variables[17][0] & 2) == 0 && recusas-- > 0) return com_status(0x20, 0x01, 23);
    if (p.command == 30) {
      Resposta r;
      r.data = std::string("\x00\x00\x42", 3);
      return r;
    }
    return std::nullopt;
  };
  EXPECT_EQ(ECFBMTC_pagamento(2, "300", "LINHA UM", nullptr), 0);
  EXPECT_EQ(comandos(), std::vector<int>({72, 35, 32, 72, 30}));
  EXPECT_EQ(args(32)[0], "D0000");
  EXPECT_EQ(args(72)[1], "02" "00000000000300" "LINHA UM" + std::string(40, ' '));
  EXPECT_EQ(BMTCLOCAL_d.valor_pago, 300u);
  ASSERT_EQ(BMTCLOCAL_d.num_pagtos_vinc, 1);
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[0].forma, "CARTAO          ");
  EXPECT_STREQ(BMTCLOCAL_d.pagtos_vinc[0].valor, "00000000000300");
  char vinc[39];
  EXPECT_EQ(ECFBMTC_le_vinculavel(0, vinc), 0);
  EXPECT_STREQ(vinc + 22, "CARTAO          ");
  EXPECT_EQ(ECFBMTC_le_vinculavel(1, vinc), 0);
  EXPECT_EQ(std::string(vinc, 39), std::string("000000\0", 7) + std::string(14, '0') + '\0' +
                                       std::string(16, ' ') + '\0');
  EXPECT_EQ(ECFBMTC_le_vinculavel(30, vinc), ECFBMTC_ERRO_ARGUMENTO);
  // The totalization once the printer is in it sends nothing.
  ecf.requests.clear();
  EXPECT_EQ(ECFIF_imprime_total("x"), 0);
  EXPECT_EQ(comandos(), std::vector<int>({35}));
  EXPECT_EQ(BMTCLOCAL_d.valor_pago, 0u);

  ecf.requests.clear();
  EXPECT_EQ(ECFIF_publicit(1, "!VOLTE SEMPRE"), 0);
  EXPECT_EQ(ECFIF_publicit(3, std::string(50, 'x').c_str()), 0);
  EXPECT_EQ(ECFIF_fim_venda(), 0);
  EXPECT_EQ(comandos(), std::vector<int>({6264, 35, 34}));
  EXPECT_EQ(args(6264)[0].substr(0, 7), "PDV 1.0");
  EXPECT_EQ(args(34)[0], "\x0EVOLTE SEMPRE\n" + std::string(48, 'x'));
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  EXPECT_FALSE(BMTCLOCAL_d.linhas_publicit[1].usada);
  EXPECT_EQ(ecf.variables[17][0] & 3, 0);
}

// An amount wider than the printer's 14-digit field is refused with nothing
// sent, never cut into another amount; leading zeros do not count.
TEST_F(Venda, PagamentoAlemDoCampo) {
  ecf.variables[49] = formas({"DINHEIRO"});
  ASSERT_EQ(ECFIF_inicio_venda(), 0);
  ASSERT_EQ(ECFBMTC_registra_item("1", "ITEM", "T1", "1000", "500"), 0);
  ASSERT_EQ(ECFIF_imprime_total(nullptr), 0);
  ecf.requests.clear();
  for (const char* v : {"12345678901234567890", "123456789012345", " 123456789012345"}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFBMTC_pagamento(1, v, nullptr, nullptr), ECFBMTC_ERRO_ARGUMENTO);
  }
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(BMTCLOCAL_d.valor_pago, 0u);
  // Nor is one that is not digits: read up to its letter it is another;
  // nor a form past its two digits.
  for (const char* v : {"12a45", "5 ", "1,00"}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFBMTC_pagamento(1, v, nullptr, nullptr), ECFBMTC_ERRO_ARGUMENTO);
  }
  EXPECT_EQ(ECFBMTC_pagamento(101, "500", nullptr, nullptr), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(ECFBMTC_pagamento(1, "0000000000000000500", nullptr, nullptr), 0);
  EXPECT_EQ(ECFBMTC_pagamento(1, "12345678901234", nullptr, nullptr), 0);
  EXPECT_EQ(args(72), (std::vector<std::string>{"01" "00000000000500", "01" "12345678901234"}));
}

// A closing refused in a state where the receipt is gone is forgiven; in
// another state it is the answer, and ECFIF_repete runs the closing again.
TEST_F(Venda, FechamentoRecusado) {
  ecf.answers[34] = com_status(0x20, 0x01);
  ecf.variables[22] = std::string(7, '\0');
  ecf.subtotal = std::string(7, '\0');
  // The engine's check before 34 sees the receipt open; the state read
  // after the refusal sees what the printer says then.
  std::string depois;
  int leituras = 0;
  ecf.script = [&](const Pedido& p) -> std::optional<Resposta> {
    if (p.variable() != 17) return std::nullopt;
    Resposta r;
    r.data = ++leituras % 2 == 1 ? std::string("\x01") : depois;
    return r;
  };
  struct Caso {
    std::string fiscal;
    int resultado;
  };
  const Caso casos[] = {{"\x01", 1}, {"\x08", 0}};  // states 3 and 51
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    depois = c.fiscal;
    leituras = 0;
    BMTCLOCAL_d.estado_doc = 1;
    ECFBMTCAUX_o_que_repetir = 0;
    EXPECT_EQ(ECFIF_publicit(0, "OBRIGADO"), 0);
    EXPECT_EQ(ECFIF_fim_venda(), c.resultado);
    EXPECT_EQ(BMTCLOCAL_d.estado_doc, c.resultado == 0 ? 0 : 1);
    EXPECT_EQ(BMTCLOCAL_d.linhas_publicit[0].usada != 0, c.resultado != 0);
    EXPECT_EQ(ECFBMTCAUX_o_que_repetir, c.resultado == 0 ? 0 : 7);
  }
  EXPECT_NE(log().find("fecha_cupom()=1, tratado como OK."), std::string::npos);
}

// Cancelling: the receipt before, with the consumer block on the MFD
// protocol; whether the last one can be cancelled comes from bit 5.
TEST_F(Venda, CancelamentoDoCupom) {
  ecf.variables[17] = "\x20";
  EXPECT_EQ(ECFIF_pode_canc_anterior(), 0);
  ecf.variables[17] = "\x01";
  EXPECT_EQ(ECFIF_pode_canc_anterior(), 1);
  BMTCLOCAL_d.estado_doc = 1;
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_cancela_cupom("123", nullptr, nullptr), 0);
  ASSERT_EQ(comandos(), std::vector<int>({14}));
  EXPECT_EQ(ecf.requests[0].args.substr(0, 3), "123");
  EXPECT_EQ(BMTCLOCAL_d.estado_doc, 0);
  EXPECT_EQ(ECFIF_canc_cupom(), 0);
  EXPECT_EQ(ecf.requests.back().args, "");
}

// Non-fiscal registrations: only inside a voucher; a simulated one keeps the
// amount in the driver, a real one sends command 78.
TEST_F(Venda, RegistroEmComprovante) {
  EXPECT_EQ(ECFBMTC_registra_em_cnf(3, "100"), 1);
  BMTCLOCAL_d.estado_doc = 3;
  BMTCLOCAL_d.cnf_operacao = 29;
  EXPECT_EQ(ECFBMTC_registra_em_cnf(29, "0"), 2);
  EXPECT_EQ(ECFBMTC_registra_em_cnf(29, "250"), 0);
  EXPECT_EQ(BMTCLOCAL_d.cnf_valor, 250u);
  EXPECT_EQ(ECFBMTC_registra_em_comprovante(3, "1"), ECFBMTC_NAO_SUPORTADO);
  // A payment of the simulated voucher stays in the driver.
  ecf.variables[49] = formas({"DINHEIRO"});
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_pagamento(1, "250", nullptr, nullptr), 0);
  EXPECT_EQ(comandos(), std::vector<int>({35}));  // the forms only
  EXPECT_EQ(BMTCLOCAL_d.valor_pago, 250u);
  EXPECT_EQ(BMTCLOCAL_d.cnf_forma_pagto, 1);

  BMTCLOCAL_d.cnf_operacao = 3;
  ecf.requests.clear();
  EXPECT_EQ(ECFBMTC_registra_em_cnf(31, "5"), 2);
  EXPECT_EQ(ECFBMTC_registra_em_cnf(4, "000123"), 0);
  EXPECT_EQ(args(78), std::vector<std::string>({"04" "00000000000123"}));
  EXPECT_EQ(BMTCLOCAL_d.cnf_operacao, 4);
  // A registration the printer refuses leaves the amount it holds.
  ecf.answers[78] = com_status(0x20, 0x01);
  EXPECT_EQ(ECFBMTC_registra_em_comprovante(5, "9"), 1);
  EXPECT_EQ(BMTCLOCAL_d.cnf_valor, 123u);
  EXPECT_EQ(BMTCLOCAL_d.cnf_operacao, 4);
  ecf.answers.erase(78);

  // The amount goes whole into its 14 digits (the simulated voucher's
  // closing sends it so too): past them, or not digits, it is refused with
  // nothing sent and nothing kept, never cut to its first digits.
  ecf.requests.clear();
  BMTCLOCAL_d.cnf_valor = 7;
  for (const char* v : {"123456789012345", "12a", "1 "}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFBMTC_registra_em_comprovante(5, v), 2);
    BMTCLOCAL_d.cnf_operacao = 29;
    EXPECT_EQ(ECFBMTC_registra_em_cnf(29, v), 2);
    BMTCLOCAL_d.cnf_operacao = 3;
  }
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(BMTCLOCAL_d.cnf_valor, 7u);
  EXPECT_EQ(ECFBMTC_registra_em_comprovante(5, "012345678901234"), 0);
  EXPECT_EQ(args(78).back(), "05" "12345678901234");
}

}  // namespace

namespace {

// Authentication: nothing without a slip station; refused (34) on every try
// it is forgiven after the configured tries, each followed by the ejection.
TEST_F(Venda, Autenticacao) {
  relogio_rapido();
  auto* cfg = reinterpret_cast<unsigned char*>(&ECFIF_cfg);
  cfg[2] = 1;
  EXPECT_EQ(ECFIF_autenticacao("X"), 0);
  EXPECT_TRUE(comandos().empty());
  cfg[10] = 0x02;
  EXPECT_EQ(ECFBMTC_autenticacao(100, "X"), ECFBMTC_ERRO_ARGUMENTO);
  EXPECT_EQ(ECFBMTC_autenticacao(7, "PAGO"), 0);
  EXPECT_EQ(args(16), std::vector<std::string>({"07PAGO" + std::string(44, ' ')}));
  ecf.requests.clear();
  ecf.answers[16] = com_status(0x00, 0x01);  // refused without a listed cause: 34
  ECFBMTC_num_tetativas_autenticacao = 3;
  EXPECT_EQ(ECFIF_autenticacao(""), 0);
  EXPECT_EQ(comandos(), std::vector<int>({16, 6249, 16, 6249, 16, 6249}));
  EXPECT_EQ(args(16)[0], "00");
  EXPECT_NE(log().find("autenticacao()=34, tratado como OK."), std::string::npos);
}

}  // namespace
