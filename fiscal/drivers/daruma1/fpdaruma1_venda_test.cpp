// The Daruma sale against the simulated printer: the item and payment
// records, the multiplication mode, discounts, the total, cancellations,
// the kept payments, the closing and a whole receipt.
#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

// Drives the sale calls of the driver against the simulated printer and checks both their answers
// and the exact argument bytes of the frames sent. A test sets registers or an error in ecf, makes
// the call, then reads the recorded frames back through args. Registers 056 and 057 tell the
// driver which document is open and how far it has got, so they choose the command or make the
// call refuse. What stays pending between calls is in drm_nvbloco, which the tests also set and
// inspect. The base SetUp must run before identificada, since it zeroes the model and the columns
// that identificada fills in.
class Daruma1Venda : public Daruma1 {
 protected:
  void SetUp() override {
    Daruma1::SetUp();
    identificada();
  }
  // Closes an expected argument string with 0xFF, the separator that ends a variable-length text
  // in these frames.
  static std::string fim(std::string s) { return s + '\xFF'; }
};

TEST_F(Daruma1Venda, RegistroDoItem) {
  struct Caso {
    const char *codigo, *descricao, *unidade;
    std::string esperado;
  };
  // The fixed start of the record: tax code (2), quantity (7), price (8), one digit, discount (11)
  // and line count (2), 31 bytes in all. The code (14) and the unit (3) follow, so the unit starts
  // at byte 45 and the description at 48.
  const std::string cabeca = "01" "0001000" "00000150" "1" "00000000000" "00";
  const std::string longa(40, 'D');
  // The rows cover the code zero-filled to 14, leading blanks of the description dropped, and an
  // empty or invalid unit replaced by the fixture's "UND". A short description fills 29 characters
  // (4 + 25); one of 40 is not cut but filled to 77, which is 29 plus a whole line of 48.
  const Caso casos[] = {
      {"123", "CAFE", "UN", cabeca + "00000000000123" "UN " "CAFE" + std::string(25, ' ')},
      {"12345678901234", "  CAFE", "KG", cabeca + "12345678901234" "KG " "CAFE" + std::string(25, ' ')},
      {"7", "CAFE", "", cabeca + "00000000000007" "UND" "CAFE" + std::string(25, ' ')},
      {"7", "CAFE", "K-G", cabeca + "00000000000007" "UND" "CAFE" + std::string(25, ' ')},
      {"7", longa.c_str(), "UN", cabeca + "00000000000007" "UN " + longa + std::string(37, ' ')},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    ASSERT_EQ(FPDARUMA1_registra_item(c.codigo, c.descricao, "1000", c.unidade, "00000150", "1"), 0);
    EXPECT_EQ(args('F', 201).back(), fim(c.esperado));
  }
  // With no unit from the caller, the configured one is used, filled to 3 characters.
  std::strcpy(FPDARUMA1_unidade_do_item, "LT");
  ASSERT_EQ(FPDARUMA1_registra_item("7", "X", "1", "", "1", "1"), 0);
  EXPECT_EQ(args('F', 201).back().substr(45, 3), "LT ");
  // The configured unit passes the same test as the caller's: "L*" is not accepted either, and the
  // fixed "UND" goes instead.
  std::strcpy(FPDARUMA1_unidade_do_item, "L*");
  ASSERT_EQ(FPDARUMA1_registra_item("7", "X", "1", "", "1", "1"), 0);
  EXPECT_EQ(args('F', 201).back().substr(45, 3), "UND");
}

// The item's values go whole into their fields: a code past 14 characters,
// a tax code past 2, a quantity past 7 digits, a price past 8, a discount
// past 11, a unit past 3 characters, a line count past 2 digits, or an
// amount that is not digits, answers 2 with nothing sent, never cut to its
// last characters; leading zeros and blanks of an amount do not count.
TEST_F(Daruma1Venda, ItemForaDosCampos) {
  struct Caso {
    const char *codigo, *quantidade, *unidade, *preco, *aliquota, *desconto;
    int linhas;
  };
  // Each row breaks one field and leaves the others valid, so an answer of 2 can be traced to that
  // field.
  const Caso recusados[] = {
      {"123456789012345", "1000", "UN", "150", "1", nullptr, 0}, {"1", "12345678", "UN", "150", "1", nullptr, 0},
      {"1", "1,5", "UN", "150", "1", nullptr, 0},               {"1", nullptr, "UN", "150", "1", nullptr, 0},
      {"1", "1000", "UNID", "150", "1", nullptr, 0},           {"1", "1000", "UN", "123456789", "1", nullptr, 0},
      {"1", "1000", "UN", "15a", "1", nullptr, 0},             {"1", "1000", "UN", "150", "123", nullptr, 0},
      {"1", "1000", "UN", "150", "1", "123456789012", 0},      {"1", "1000", "UN", "150", "1", "5x", 0},
      {"1", "1000", "UN", "150", "1", nullptr, 100},
  };
  ecf.requests.clear();
  for (const Caso& c : recusados) {
    // The quantity and the discount can be null in this table and a std::string must not be built
    // from null, hence texto_log for those two.
    SCOPED_TRACE(std::string(c.codigo) + "/" + texto_log(c.quantidade) + "/" + c.unidade + "/" + c.preco + "/" +
                 c.aliquota + "/" + texto_log(c.desconto) + "/" + std::to_string(c.linhas));
    // A null discount in the table stands for "no discount" and is passed as "0", so those rows
    // fail for their own field alone.
    EXPECT_EQ(FPDARUMA1_registra_nl_it_desc(c.codigo, "X", c.quantidade, c.unidade, c.preco, c.aliquota,
                                            c.desconto != nullptr ? c.desconto : "0", c.linhas),
              2);
  }
  EXPECT_TRUE(ecf.requests.empty());
  // Every value here is at its limit once leading zeros or blanks are dropped: the 17-character
  // code loses three zeros and fits 14, the 12-digit discount loses one and fits 11, and 99 is the
  // largest line count.
  ASSERT_EQ(FPDARUMA1_registra_nl_it_desc("00012345678901234", "X", "1234567", "UN", " 12345678", "18",
                                          "012345678901", 99),
            0);
  EXPECT_EQ(args('F', 201).back().substr(0, 48),
            "18" "1234567" "12345678" "1" "12345678901" "99" "12345678901234" "UN ");
}

// An amount past its field, or not digits, is refused with nothing sent:
// payments took their first 12 digits, discounts went out wider than their
// field.
TEST_F(Daruma1Venda, ValoresForaDosCampos) {
  // A sale is open, so a refusal below comes from the amount and not from the document state.
  ecf.registers["056"] = "1";
  ecf.requests.clear();
  // Thirteen digits, a letter, and a trailing blank: unlike the leading blank of a price, a
  // trailing one is refused.
  for (const char* v : {"1234567890123", "12a", "1 "}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(FPDARUMA1_pagamento(1, v, nullptr, nullptr), 2);
    EXPECT_EQ(ECFIF_desconto_subtot(v), 2);
  }
  EXPECT_EQ(ECFIF_desc_item_pos(1, "123456789012"), 2);
  EXPECT_EQ(ECFIF_acresc_item_pos(1, "1x"), 2);
  // Not even the state register was read: the amounts are checked before the first frame goes out.
  EXPECT_TRUE(ecf.requests.empty());
  // Fifteen digits with three leading zeros leave exactly the 12 of the payment field.
  ASSERT_EQ(FPDARUMA1_pagamento(1, "000123456789012", nullptr, nullptr), 0);
  EXPECT_EQ(args('F', 209).back(), fim("01" "123456789012"));
  ASSERT_EQ(ECFIF_desc_item_pos(1, "12345678901"), 0);
  EXPECT_EQ(args('F', 202).back(), "0011" "12345678901");
}

// A caller's text never splits a field nor commands the printer: its 0xFF
// (the frame's field separator) goes as the filter's letter, its control
// bytes as blanks; only the driver's own separator ends the field.
TEST_F(Daruma1Venda, TextoDoChamadorNaoDivideCampos) {
  const std::string cabeca = "01" "0001000" "00000150" "1" "00000000000" "00";
  // The 0xFF arrives as 'y' and the 0x1B as a blank, one character for one, so "ARROZyX Y" has 9
  // characters and 20 blanks complete the 29.
  ASSERT_EQ(FPDARUMA1_registra_item("7", "ARROZ\xFF" "X\x1B" "Y", "1000", "UN", "00000150", "1"), 0);
  EXPECT_EQ(args('F', 201).back(), fim(cabeca + "00000000000007" "UN " "ARROZyX Y" + std::string(20, ' ')));
  ecf.registers["056"] = "1";
  // The literal is split after \x1C because the 'A' that follows is a hexadecimal digit and would
  // be read as part of the escape.
  ASSERT_EQ(FPDARUMA1_pagamento(1, "0001500", "CART\xFF\x1C" "AO", nullptr), 0);
  EXPECT_EQ(args('F', 209).back(), fim("01" "000000001500" "CARTy AO" + std::string(40, ' ')));
}

// The pending descriptive lines follow the description and are used up;
// they keep the line count at 0.
TEST_F(Daruma1Venda, DescritivosEDesconto) {
  ASSERT_EQ(ECFIF_descritivo(0, "LINHA UM"), 0);
  // A line count of 5 is asked for, but the pending line forces it to "00". The discount "0050" is
  // filled to 11 digits.
  ASSERT_EQ(FPDARUMA1_registra_nl_it_desc("1", "CAFE", "1", "UN", "100", "2", "0050", 5), 0);
  const std::string a = args('F', 201).back();
  // Byte 17 is the digit before the discount, and the 11 digits of the discount follow it.
  EXPECT_EQ(a.substr(17, 12), "100000000050");
  EXPECT_EQ(a.substr(29, 2), "00");
  EXPECT_EQ(a.substr(48), fim("CAFE" + std::string(25, ' ') + "LINHA UM" + std::string(40, ' ')));
  EXPECT_EQ(drm_nvbloco.descritivo[0].usada, 0);
  // The same count of 5 now goes out as "05", since the previous item used up the pending line.
  ASSERT_EQ(FPDARUMA1_registra_nl_item("1", "CAFE", "1", "UN", "100", "2", 5), 0);
  EXPECT_EQ(args('F', 201).back().substr(29, 2), "05");
  // Without a column count the text cannot be laid out: the item answers 2 and sends nothing.
  FPDARUMA1_colunas_ecf = 0;
  const size_t n = ecf.requests.size();
  EXPECT_EQ(FPDARUMA1_registra_item("1", "CAFE", "1", "UN", "100", "2"), 2);
  EXPECT_EQ(ecf.requests.size(), n);
}

TEST_F(Daruma1Venda, MultiplicacaoForcada) {
  FPDARUMA1_modelo_ecf = 1;
  ecf.registers["083"] = "020000";
  // The argument is consumed (1) and forces the multiplication mode; the item then goes by command
  // 207 in place of 201.
  EXPECT_EQ(ECFIF_tratou_argumento("FPDARUMA1_MULTIPLIC=2"), 1);
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 1);
  ASSERT_EQ(FPDARUMA1_registra_item("1", "CAFE", "1", "UN", "100", "2"), 0);
  ASSERT_EQ(args('F', 207).size(), 1u);
  EXPECT_EQ(args('F', 207)[0][48], 'A');
  EXPECT_TRUE(args('F', 201).empty());
  // With the forcing removed the model decides: 0 for model 1 here, 2 for model 5.
  drm_multiplicacao = 0;
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 0);
  FPDARUMA1_modelo_ecf = 5;
  EXPECT_EQ(ECFIF_modo_multiplicacao(), 2);
}

TEST_F(Daruma1Venda, DescontoNoItem) {
  // Register 058 gives the item that position -1 refers to, here 7. The frame is the item in 3
  // digits, then 1 for a discount or 3 for a surcharge, then 11 digits of value: "007" "1"
  // "00000000050".
  ecf.registers["058"] = "007";
  ASSERT_EQ(ECFIF_desc_item_pos(-1, "050"), 0);
  ASSERT_EQ(ECFIF_acresc_item_pos(2, "1"), 0);
  EXPECT_EQ(args('F', 202), (std::vector<std::string>{"0071" "00000000050", "0023" "00000000001"}));
  // The item number has 3 digits, so 1000 cannot be sent.
  EXPECT_EQ(ECFIF_desc_item_pos(1000, "1"), 2);
  EXPECT_EQ(ECFIF_desc_item_pos(1, nullptr), 2);
}

TEST_F(Daruma1Venda, TotalSoQuandoFalta) {
  struct Caso {
    const char *r056, *r057;
    int32_t indice;
    int comando;  // 0: nothing sent
  };
  // A sale (056 = 1) is totalled by 206 only in phase 1. A voucher (056 = 2) is totalled by 223,
  // and with index 2 nothing is sent.
  const Caso casos[] = {{"1", "1", 0, 206}, {"1", "2", 0, 0}, {"2", "5", 3, 223}, {"2", "5", 2, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.r057) + std::to_string(c.indice));
    ecf.requests.clear();
    ecf.registers["056"] = c.r056;
    ecf.registers["057"] = c.r057;
    drm_nvbloco.indice_cnf = c.indice;
    ASSERT_EQ(ECFIF_imprime_total(nullptr), 0);
    if (c.comando == 0) {
      EXPECT_EQ(ecf.count('F', 206) + ecf.count('F', 223), 0u);
    } else {
      // A null argument means no discount or surcharge: the digit 1 and a value of 12 zeros.
      EXPECT_EQ(args('F', c.comando), (std::vector<std::string>{"1000000000000"}));
    }
  }
  // With no document open the subtotal surcharge is refused with 1.
  ecf.registers["056"] = "0";
  EXPECT_EQ(FPDARUMA1_acres_subtot_perc("1000"), 1);
}

TEST_F(Daruma1Venda, CancelaItem) {
  // The open document picks the command: 203 cancels an item of a sale, 221 one of a voucher, both
  // with the item in 3 digits.
  ecf.registers["056"] = "1";
  EXPECT_EQ(ECFIF_canc_it_posic(5), 0);
  ecf.registers["056"] = "2";
  EXPECT_EQ(FPDARUMA1_canc_item(12), 0);
  EXPECT_EQ(args('F', 203), (std::vector<std::string>{"005"}));
  EXPECT_EQ(args('F', 221), (std::vector<std::string>{"012"}));
  EXPECT_EQ(FPDARUMA1_canc_item(1001), 2);
  ecf.registers["056"] = "0";
  EXPECT_EQ(FPDARUMA1_canc_item(1), 1);
}

TEST_F(Daruma1Venda, Pagamentos) {
  // Only payments in form 2 are kept for the linked voucher, so the first payment, in form 1,
  // leaves the list empty.
  FPDARUMA1_indice_fpag_vinc = 2;
  ecf.registers["056"] = "1";
  ASSERT_EQ(FPDARUMA1_pagamento(1, "0001500", "CARTAO", nullptr), 0);
  EXPECT_EQ(args('F', 209).back(), fim("01" "000000001500" "CARTAO" + std::string(42, ' ')));
  EXPECT_EQ(drm_nvbloco.n_pagamentos, 0);
  // The first text is cut from 60 to 48 characters and the second is filled to 22.
  ASSERT_EQ(FPDARUMA1_pagamento(2, "250", std::string(60, 'A').c_str(), "B"), 0);
  EXPECT_EQ(args('F', 209).back(), fim("02" "000000000250" + std::string(48, 'A') + "B" + std::string(21, ' ')));
  ASSERT_EQ(drm_nvbloco.n_pagamentos, 1);
  EXPECT_EQ(drm_nvbloco.pagamentos[0].forma, 2u);
  EXPECT_STREQ(drm_nvbloco.pagamentos[0].coo, "000123");
  EXPECT_STREQ(drm_nvbloco.pagamentos[0].valor, "000000000250");
  // Nothing sent: a zero value, a voucher of index 1 or 2.
  const size_t n = ecf.requests.size();
  // A zero payment sends no frame, yet it still clears the open-voucher mark.
  drm_nvbloco.cnf_aberto = 1;
  EXPECT_EQ(FPDARUMA1_pagamento(1, "000", nullptr, nullptr), 0);
  EXPECT_EQ(drm_nvbloco.cnf_aberto, 0);
  ecf.registers["056"] = "2";
  drm_nvbloco.indice_cnf = 1;
  EXPECT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 0);
  EXPECT_EQ(ecf.requests.size(), n + 1);  // the state read only
  drm_nvbloco.indice_cnf = 3;
  EXPECT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 0);
  EXPECT_EQ(args('F', 225).size(), 1u);
  // Error 119 counts as paid; other refusals do not.
  ecf.registers["056"] = "1";
  ecf.error = "119";
  EXPECT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 0);
  ecf.error = "017";
  EXPECT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 1);
  EXPECT_EQ(FPDARUMA1_pagamento(21, "100", nullptr, nullptr), 2);
  ecf.registers["056"] = "0";
  // The error is cleared so that the last refusal can come only from there being no open document.
  ecf.error = "000";
  EXPECT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 1);
}

// A payment is kept for the linked voucher only with the COO of register
// 026 answered whole: one of another length or with a letter keeps nothing
// (the payment itself made), never its first 6 characters.
TEST_F(Daruma1Venda, APaymentIsKeptOnlyWithTheWholeCoo) {
  FPDARUMA1_indice_fpag_vinc = 1;
  ecf.registers["056"] = "1";
  // One digit too many, one too few, a letter and a leading blank.
  for (const char* ruim : {"0001234", "00012", "00012A", " 00123"}) {
    SCOPED_TRACE(ruim);
    ecf.registers["026"] = ruim;
    EXPECT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 0);
    EXPECT_EQ(drm_nvbloco.n_pagamentos, 0);
  }
  ecf.registers["026"] = "000124";
  ASSERT_EQ(FPDARUMA1_pagamento(1, "100", nullptr, nullptr), 0);
  ASSERT_EQ(drm_nvbloco.n_pagamentos, 1);
  EXPECT_STREQ(drm_nvbloco.pagamentos[0].coo, "000124");
}

TEST_F(Daruma1Venda, TrigesimoPrimeiroPagamentoEmpurraOPrimeiro) {
  FPDARUMA1_indice_fpag_vinc = 1;
  ecf.registers["056"] = "1";
  // The list holds 30. Payment 31 drops the oldest and shifts the others down, so value 2 is first
  // and value 31 last.
  for (int i = 1; i <= 31; ++i) ASSERT_EQ(FPDARUMA1_pagamento(1, std::to_string(i).c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(drm_nvbloco.n_pagamentos, 30);
  EXPECT_STREQ(drm_nvbloco.pagamentos[0].valor, "000000000002");
  EXPECT_STREQ(drm_nvbloco.pagamentos[29].valor, "000000000031");
}

TEST_F(Daruma1Venda, FimDeVenda) {
  ASSERT_EQ(ECFIF_publicit(0, "OBRIGADO"), 0);
  // Refused while nothing is open: done, the lines kept.
  ecf.error = "017";
  EXPECT_EQ(ECFIF_fim_venda(), 0);
  EXPECT_EQ(drm_nvbloco.publicit[0].usada, 1);
  EXPECT_EQ(drm_o_que_repetir, 0);
  // Refused with the sale open: repeated by ECFIF_repete.
  ecf.registers["056"] = "1";
  ecf.registers["057"] = "3";
  EXPECT_EQ(ECFIF_fim_venda(), 1);
  // 5 is the code by which ECFIF_repete knows that it must send the closing again.
  EXPECT_EQ(drm_o_que_repetir, 5);
  ecf.error = "000";
  EXPECT_EQ(ECFIF_repete(), 0);
  // Two refused closings and the repeated one; the closing lines are released only after the one
  // that succeeded.
  EXPECT_EQ(args('F', 210).size(), 3u);
  EXPECT_EQ(args('F', 210).back(), fim("0OBRIGADO\n"));
  EXPECT_EQ(drm_nvbloco.publicit[0].usada, 0);
}

TEST_F(Daruma1Venda, LinhasDeFecho) {
  const std::string l(60, 'x'), y = "!" + std::string(30, 'y');
  // A null line is skipped. A leading '!' becomes 0x0E and halves the width, so the 30 'y' are cut
  // to 24 and the 60 'x' to 48. A line that fills its width gets no line feed.
  const char* t[] = {"OBRIGADO", nullptr, "!VOLTE SEMPRE", l.c_str(), y.c_str()};
  EXPECT_EQ(drm_linhas_de_fecho(t, 5),
            "OBRIGADO\n" "\x0EVOLTE SEMPRE\n" + std::string(48, 'x') + "\x0E" + std::string(24, 'y'));
}

// A whole receipt, the printer moving its registers as it goes.
TEST_F(Daruma1Venda, CupomInteiro) {
  FPDARUMA1_indice_fpag_vinc = 2;
  // The consumer is given before the sale opens: it is kept in drm_nvbloco, sent with command 200
  // in fields of 20, 30 and 75 characters, and then erased so that the next receipt does not carry
  // it.
  ASSERT_EQ(ECFIF_identifica_consumidor(1, "12345678901"), 0);
  ASSERT_EQ(ECFIF_publicit(0, "OBRIGADO"), 0);
  ASSERT_EQ(ECFIF_inicio_venda(), 0);
  EXPECT_EQ(args('F', 200)[0], "12345678901" + std::string(9, ' ') + '\xFF' + std::string(30, ' ') + '\xFF' +
                                   std::string(75, ' ') + '\xFF');
  EXPECT_EQ(drm_nvbloco.consumidor_cpf[0], '\0');
  EXPECT_EQ(drm_nvbloco.dia, 2);
  ASSERT_EQ(FPDARUMA1_registra_item("1", "CAFE", "1000", "UN", "350", "1"), 0);
  ASSERT_EQ(FPDARUMA1_registra_item("2", "PAO", "2000", "UN", "100", "1"), 0);
  // The simulator has moved register 058 to 2 by now, so -1 reaches the second item.
  ASSERT_EQ(ECFIF_desc_item_pos(-1, "10"), 0);
  EXPECT_EQ(args('F', 202)[0].substr(0, 3), "002");
  ASSERT_EQ(ECFIF_imprime_total(nullptr), 0);
  ASSERT_EQ(ECFIF_imprime_total(nullptr), 0);  // already totalled
  // Quantities carry three decimals: 1.000 x 350 + 2.000 x 100 - 10 = 540, the exact amount due.
  ASSERT_EQ(ECFIF_forma_de_pagamento(2, "540", nullptr, nullptr), 0);
  ASSERT_EQ(ECFIF_fim_venda(), 0);
  std::vector<int> comandos;
  for (const auto& r : ecf.requests)
    if (r.type == 'F') comandos.push_back(r.command);
  EXPECT_EQ(comandos, (std::vector<int>{200, 201, 201, 202, 206, 209, 210}));
  EXPECT_EQ(args('F', 210)[0], fim("0OBRIGADO\n"));
  ASSERT_EQ(drm_nvbloco.n_pagamentos, 1);
  // One above the fixture's 000123: the number belongs to the receipt just opened.
  EXPECT_STREQ(drm_nvbloco.pagamentos[0].coo, "000124");
  unsigned char e = 0;
  ASSERT_EQ(FPDARUMA1_le_estado_do_ecf(&e), 0);
  EXPECT_EQ(e, 2);
}

TEST_F(Daruma1Venda, Autenticacao) {
  // The FS700 H of the fixture answers 0 without sending anything; model 2 does send the text.
  EXPECT_EQ(ECFIF_autenticacao("X"), 0);
  EXPECT_TRUE(ecf.requests.empty());
  FPDARUMA1_modelo_ecf = 2;
  // The "![" and "]" marks are removed, and what is left is cut to 80 characters, 3 + 77.
  EXPECT_EQ(ECFIF_autenticacao(("![AUT]" + std::string(100, 'a')).c_str()), 0);
  ASSERT_EQ(ecf.count('Y', 0), 1u);
  EXPECT_EQ(ecf.requests[0].args, fim("AUT" + std::string(77, 'a')));
  Resposta mudo;
  mudo.silent = true;
  ecf.queued[{'Y', 0}].push_back(mudo);
  // A step of 20 ms at each clock reading lets the wait for the silent printer run out in few
  // readings.
  relogio.auto_step_us(20000);
  EXPECT_EQ(ECFIF_autenticacao("X"), 0);
  EXPECT_EQ(ecf.count(0, 24), 1u);  // the document cancelled
}

TEST_F(Daruma1Venda, CancelaCupomERespostasFixas) {
  EXPECT_EQ(ECFIF_canc_cupom(), 0);
  EXPECT_EQ(ecf.count('F', 211), 1u);
  EXPECT_EQ(ECFIF_cancela("x"), 15);
  EXPECT_EQ(ECFIF_canc_desconto("x"), 15);
  EXPECT_EQ(ECFIF_guarda_subtotal("x"), 0);
  EXPECT_EQ(ECFIF_troco("x"), 0);
  EXPECT_EQ(ECFIF_pode_desc_item(), 0);
  EXPECT_EQ(ECFIF_suporta_desc_item_pos(), 1);
  EXPECT_EQ(ECFIF_maximo_de_itens(), 999);
  EXPECT_EQ(ECFIF_cabecalho(), 0);
}

}  // namespace
