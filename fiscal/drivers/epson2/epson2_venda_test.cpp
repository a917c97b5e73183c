// The Epson driver's fiscal sale over the stand-in, in both generations: the
// coupon's opening, items with their decimals, units and descriptive lines,
// the lost answers recovered by the item count, discounts, cancellations,
// payments and the records kept for linked receipts, the closing with the
// promotional lines, the CF-e key and the capability answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "epson2_teste.hpp"

namespace {

using epson2_teste::Epson;

class EpsonVenda : public Epson {
 protected:
  int inicia(const char* cpf, const char* nome, const char* end) {
    return f<int (*)(const char*, const char*, const char*)>("FPEPSON2_inicia_cf")(cpf, nome, end);
  }
  // Quantity and price travel as digit strings with implied decimals: "1000" goes out marked with
  // 3 decimals, so it is one unit, and "250" with 2 decimals is 2.50.
  int item(const char* cod, const char* desc, const char* qtd, const char* un, const char* preco,
           const char* aliq = "T01") {
    return f<int (*)(const char*, const char*, const char*, const char*, const char*, const char*)>(
        "FPEPSON2_registra_item")(cod, desc, qtd, un, preco, aliq);
  }
  int paga(int indice, const char* valor, const char* t1 = "", const char* t2 = "") {
    return f<int (*)(int, const char*, const char*, const char*)>("ECFIF_forma_de_pagamento")(indice, valor, t1, t2);
  }
  int descritivo(int k, const char* t) { return f<int (*)(int, const char*)>("ECFIF_descritivo")(k, t); }
  int publicit(int k, const char* t) { return f<int (*)(int, const char*)>("ECFIF_publicit")(k, t); }
  // Takes the export's name because the discount and the surcharge on an item share one signature.
  int desconto(const char* nome, int pos, const char* v) { return f<int (*)(int, const char*)>(nome)(pos, v); }
  // The added parenthesis keeps a name apart from longer ones that start the same way, such as
  // Fiscal_Vender_Item and Fiscal_Vender_Item_AD. With no such call in the log the result is
  // empty, which tests use to show that nothing was sent.
  std::string ultima(const std::string& nome) {
    std::vector<std::string> v = eps.chamadas(nome + "(");
    return v.empty() ? "" : v.back();
  }
};

// The description as the first generation's two-line form sends it: 4 letters and 32 blanks fill a
// field of 36.
const std::string kDescCafe = "CAFE" + std::string(32, ' ');

TEST_F(EpsonVenda, OpeningFirstGeneration) {
  modelo("TM-T88 FBIII");
  f<int (*)(int, const char*)>("ECFIF_identifica_consumidor")(2, "MARIA");
  // Leftovers of an earlier sale are planted here, so that the empty value and the zero count
  // checked below prove that the opening clears them.
  grava(kRepValor, "150");
  bloco()[kNPagamentos] = 3;
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  // The consumer's number and name are padded with blanks to 20 and 30 characters. The last
  // argument is 2 when consumer data goes along and 1 when it does not, as the second opening
  // shows.
  EXPECT_EQ(ultima("Fiscal_Abrir_Cupom"), "Fiscal_Abrir_Cupom(\"" + std::string(20, ' ') + "\",\"MARIA" +
                                              std::string(25, ' ') + "\",\"\",\"\",2)");
  EXPECT_EQ(bloco()[kDocAberto], 8);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  EXPECT_EQ(texto(kRepValor), "");
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  // The stored consumer is cleared: the next coupon goes without.
  EXPECT_EQ(op("ECFIF_inicio_venda"), 0);
  EXPECT_EQ(ultima("Fiscal_Abrir_Cupom"), "Fiscal_Abrir_Cupom(\"" + std::string(20, ' ') + "\",\"" +
                                              std::string(30, ' ') + "\",\"\",\"\",1)");

  // A long address in two lines of 40 and 39.
  const std::string end = std::string(40, 'A') + std::string(45, 'B');
  // The address has 85 characters: the first 40 fill one line, the next 39 the other, and the last
  // 6 are dropped without refusing the coupon.
  ASSERT_EQ(inicia("12345678901", "JOSE", end.c_str()), 0);
  EXPECT_NE(ultima("Fiscal_Abrir_Cupom").find("\"" + std::string(40, 'A') + "\",\"" + std::string(39, 'B') + "\",2)"),
            std::string::npos);
}

TEST_F(EpsonVenda, OpeningScuAndRefusals) {
  modelo("TM-T900F");
  ASSERT_EQ(inicia("123456789012345678", "ANA", nullptr), 0);
  // The 18 digits given are cut to the 14 the field takes. Comparing rfind from position 0 with 0
  // tests that the call starts with this text.
  EXPECT_EQ(ultima("SCU_Fiscal_Abrir_CupomEX").rfind("SCU_Fiscal_Abrir_CupomEX(\"12345678901234\",\"ANA ", 0), 0u);
  // Refused, but the printer has the coupon open: accepted.
  eps.define("SCU_Fiscal_Abrir_CupomEX.erro", "0101");
  EXPECT_EQ(inicia(nullptr, nullptr, nullptr), 0);
  // Refused with the printer idle: repeated by its code.
  eps.define("SCU_Obter_Dados.16.5", "0");
  // Answers separated by semicolons are served in turn: the first opening fails with 0101, which
  // the driver returns as 1, and the repeat meets 0000 and succeeds.
  eps.define("SCU_Fiscal_Abrir_CupomEX.erro", "0101;0000");
  EXPECT_EQ(inicia(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(op("ECFIF_repete"), 0);
}

TEST_F(EpsonVenda, ItemFirstGeneration) {
  modelo("TM-T81 FBII");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  // The leading "12 " of the description does not reach the printer. The code is filled with zeros
  // to 14 digits and the price to 8, while the quantity goes as given.
  ASSERT_EQ(item("123", "12 CAFE", "1000", "KG", "250"), 0);
  EXPECT_EQ(ultima("Fiscal_Vender_Item"), "Fiscal_Vender_Item(\"00000000000123\",\"" + kDescCafe +
                                              "\",\"1000\",3,\"KG \",\"00000250\",2,\"T01\",2)");
  // The rounding models use the "_AD" call.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  // Wherever a test here moves on to a second model, the firmware version is zeroed first and
  // modelo called afterwards; keep that order when adding models.
  modelo("TM-T88 FBIII");
  opcao("FPEPSON1_MULTIPLIC=2");
  ASSERT_EQ(item("123", "CAFE", "1000", "KG", "250"), 0);
  // The option's 2 shows up as the last argument but one; without the option, the one-line test
  // below gets 1 there.
  EXPECT_EQ(ultima("Fiscal_Vender_Item_AD"), "Fiscal_Vender_Item_AD(\"00000000000123\",\"" + kDescCafe +
                                                 "\",\"1000\",3,\"KG \",\"00000250\",2,\"T01\",2,2,1)");
}

TEST_F(EpsonVenda, ItemOnOneLine) {
  modelo("TM-T88 FBIII");
  opcao("FPEPSON1_REGITEM_1LINHA");
  ASSERT_EQ(item("123", "CAFE", "1000", "", "250"), 0);
  // On one line neither code nor description is padded, and the argument after the tax rate is 1
  // instead of 2. The empty unit becomes "UN ".
  EXPECT_EQ(ultima("Fiscal_Vender_Item_AD"),
            "Fiscal_Vender_Item_AD(\"123\",\"CAFE\",\"1000\",3,\"UN \",\"00000250\",2,\"T01\",1,1,1)");
  // A descriptive line stored: the two-line form; the lines go once sold.
  ASSERT_EQ(descritivo(0, "MOIDO"), 0);
  ASSERT_EQ(item("123", "CAFE", "1000", "", "250"), 0);
  // The description must be padded to its 36 characters here, because the descriptive line follows
  // in the same argument and fills the next 48: "MOIDO" and 43 blanks.
  EXPECT_EQ(ultima("Fiscal_Vender_Item_AD"), "Fiscal_Vender_Item_AD(\"00000000000123\",\"" + kDescCafe + "MOIDO" +
                                                 std::string(43, ' ') + "\",\"1000\",3,\"UN \",\"00000250\",2,\"T01\",2,1,1)");
  EXPECT_EQ(bloco()[kLinhasDescritivo], 0);
}

TEST_F(EpsonVenda, ItemScu) {
  modelo("TM-T900F");
  ASSERT_EQ(item("123", "CAFE", "1000", "KG", "250"), 0);
  // This generation pads the description to 37 characters, one more than the first, and takes the
  // decimals as strings. The closing "T" is what goes out with no multiplication option set; the
  // option's 3 below turns it into "A".
  EXPECT_EQ(ultima("SCU_Fiscal_Vender_ItemEX"), "SCU_Fiscal_Vender_ItemEX(\"00000000000123\",\"CAFE" +
                                                    std::string(33, ' ') +
                                                    "\",\"T01\",\"KG \",\"1000\",\"3\",\"00000250\",\"2\",\"T\")");
  opcao("FPEPSON1_CODPROD_SEM_ZEROS_ESQUERDA");
  opcao("FPEPSON1_MULTIPLIC=3");
  ASSERT_EQ(item("00123", "CAFE", "1000", "KG", "250"), 0);
  // The 34 characters compared end just after the quote that opens the description, so they also
  // prove that "00123" was sent whole and unpadded.
  EXPECT_EQ(ultima("SCU_Fiscal_Vender_ItemEX").substr(0, 34), "SCU_Fiscal_Vender_ItemEX(\"00123\",\"");
  EXPECT_EQ(ultima("SCU_Fiscal_Vender_ItemEX").substr(ultima("SCU_Fiscal_Vender_ItemEX").size() - 5), ",\"A\")");
}

// A code longer than the maker's 14 characters is refused, never cut to
// another product; the zeros the field fills in on the left are no part of
// it.
TEST_F(EpsonVenda, ProductCodeThatDoesNotFitIsRefused) {
  struct Caso {
    const char* modelo;
    const char* chamada;
  };
  for (const Caso& c : {Caso{"TM-T81 FBII", "Fiscal_Vender_Item"}, Caso{"TM-T900F", "SCU_Fiscal_Vender_ItemEX"}}) {
    SCOPED_TRACE(c.modelo);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.modelo);
    // Emptying the log for each model keeps the zero count below from seeing the other model's
    // sales.
    eps.limpa();
    EXPECT_EQ(item("123456789012345", "CAFE", "1000", "KG", "250"), 2);
    EXPECT_EQ(item("1234567890123456789", "CAFE", "1000", "KG", "250"), 2);
    EXPECT_EQ(eps.conta(c.chamada), 0);
    // Also 19 characters, like the code just refused, but five are leading zeros. The remaining 14
    // fit, so the limit applies to the code without its zeros and not to the string's length.
    ASSERT_EQ(item("0000012345678901234", "CAFE", "1000", "KG", "250"), 0);
    // The 18 characters after the name are the parenthesis, two quotes, 14 digits and the comma,
    // so a longer code could not pass.
    EXPECT_EQ(ultima(c.chamada).substr(0, std::strlen(c.chamada) + 18),
              std::string(c.chamada) + "(\"12345678901234\",");
  }
}

TEST_F(EpsonVenda, DecimalsAndPrices) {
  struct Caso {
    const char* casas;  // quantity and value decimals of the printer
    const char* preco;
    int esperado;
    const char* enviado;  // the price field sent
  };
  // The first three digits are the quantity's decimals and the last three the value's. Decimals
  // the driver cannot work with give 1, while a bad price gives 2; either way nothing is sold.
  // With 3 value decimals a price of 250 gains a zero, 2500, to stay the same amount.
  const Caso casos[] = {
      {"003002", "250", 0, "00000250"},
      {"003003", "250", 0, "00002500"},      // multiplied by 10
      {"003003", "1234567", 0, "12345670"},  // 7 digits become 8: accepted
      {"003003", "12345678", 2, ""},         // 9: refused
      {"003002", "12345678", 0, "12345678"},
      {"003004", "250", 1, ""},
      {"002002", "250", 1, ""},              // quantities need 3
      {"003002", "0", 2, ""},
      {"003002", "00", 2, ""},
      {"003002", "2,5", 2, ""},              // not digits
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.casas) + " " + c.preco);
    // Loaded afresh: the decimals are read once per process.
    lib.reset();
    // The reset comes first because make_unique builds the new object before the assignment
    // releases the old one; without it both would exist at once and the driver's data might not
    // start afresh.
    lib = std::make_unique<yvtest::Library>("libyvfpepson2.so.u64");
    eps.define("Obter_Casas_Decimais.saida", c.casas);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    // Asking for the version makes the driver talk to the printer before the log is emptied,
    // leaving only the sale's calls to be examined.
    ASSERT_EQ(op("ECFIF_versao"), 0);
    eps.limpa();
    EXPECT_EQ(item("1", "X", "1000", "UN", c.preco), c.esperado);
    const std::string venda = ultima("Fiscal_Vender_Item_AD");
    // An empty price field marks the refused rows, for which the log must hold no sale at all.
    if (c.enviado[0] != '\0') EXPECT_NE(venda.find(std::string("\"") + c.enviado + "\""), std::string::npos) << venda;
    else EXPECT_EQ(venda, "");
  }
}

TEST_F(EpsonVenda, Units) {
  modelo("TM-T81 FBII");
  auto unidade = [&](const char* un) {
    EXPECT_EQ(item("1", "X", "1000", un, "100"), 0);
    std::string v = ultima("Fiscal_Vender_Item");
    // Finds the quantity's decimals followed by the quote that opens the unit, then skips those 4
    // characters and takes the 3 of the unit field.
    return v.substr(v.find(",3,\"") + 4, 3);
  };
  EXPECT_EQ(unidade("KG"), "KG ");
  EXPECT_EQ(unidade("LTS"), "LTS");
  // A unit with a digit in it is not accepted and the default takes its place, without refusing
  // the item.
  EXPECT_EQ(unidade("K1"), "UN ");
  // Writes straight into the driver's exported buffer, which holds the default unit. "PC" then
  // replaces "UN" for a bad unit and for a null one.
  std::strcpy(f<char*>("FPEPSON2_unidade_do_item"), "PC");
  EXPECT_EQ(unidade("K1"), "PC ");
  EXPECT_EQ(unidade(nullptr), "PC ");
  // A default that is itself no valid unit is passed over too, and "UN" is the last resort.
  std::strcpy(f<char*>("FPEPSON2_unidade_do_item"), "9");
  EXPECT_EQ(unidade(""), "UN ");
}

// A lost answer: the item count decides.
TEST_F(EpsonVenda, LostAnswer) {
  modelo("TM-T88 FBIII");
  struct Caso {
    const char* erro;
    const char* perdida;
    int esperado;
  };
  const Caso casos[] = {
      {"0304", "1", 0},   // 11, registered all the same
      {"0301", "1", 0},   // 12
      {"0304", "0", 11},  // not registered
      {"0201", "1", 2},   // another failure is not looked at
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.erro + std::string(c.perdida));
    eps.define("Fiscal_Vender_Item_AD.erro", c.erro);
    eps.define("Fiscal_Vender_Item_AD.perdida", c.perdida);
    descritivo(0, "LINHA");
    EXPECT_EQ(item("1", "X", "1000", "UN", "100"), c.esperado);
  }
  // 34: the error could not be read.
  eps.define("Fiscal_Vender_Item_AD.erro", "0304");
  eps.define("Fiscal_Vender_Item_AD.perdida", "1");
  // The state query fails once with 5 and then works, so the driver has no printer error to go by
  // at first. The count still shows the item registered, and the log line confirms that this path
  // was taken.
  eps.define("Obter_Estado_ImpressoraEX", "5;0");
  EXPECT_EQ(item("1", "X", "1000", "UN", "100"), 0);
  EXPECT_NE(log().find("RegItLib: tratando como sucesso."), std::string::npos);
}

// The count is read up to 15 times, 20 s apart, with a notice.
TEST_F(EpsonVenda, ItemCountUnreadable) {
  modelo("TM-T88 FBIII");
  eps.define("Obter_Numero_Ultimo_Item.erro", "0101");
  // Bound by reference so that notices raised during the sale appear in v; a copy would stay as it
  // was before the call.
  std::vector<std::string>& v = avisos();
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(item("1", "X", "1000", "UN", "100"), 1);
  EXPECT_EQ(eps.conta("Obter_Numero_Ultimo_Item"), 15);
  // Fifteen readings have fourteen pauses between them, so at least 14 times 20 s, or 280 s, must
  // pass on the fixture's clock.
  EXPECT_GE(relogio.elapsed_us() - antes, 14 * 20'000'000LL);
  // The item must not be sent without a count taken beforehand, since a lost answer could then not
  // be settled.
  EXPECT_EQ(eps.conta("Fiscal_Vender_Item_AD"), 0);
  EXPECT_EQ(v.front(), "3Lendo num. itens");
  EXPECT_EQ(v.back(), "0");
  eps.define("Obter_Numero_Ultimo_Item.erro", "0000");
  // The repeat sends the item for the first time, which is why the sale call is counted once and
  // not twice.
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(eps.conta("Fiscal_Vender_Item_AD"), 1);
}

TEST_F(EpsonVenda, DiscountsBySaleModel) {
  struct Caso {
    const char* modelo;
    const char* chamada;
    int suporta;
  };
  // The TM-T81 call has no place for the position, so the 2 given is not sent and the support
  // query answers 0. The TM-T88 sends it first and the TM-T900F last. The value is filled to 11
  // digits in the first generation and to 13 in the SCU one.
  const Caso casos[] = {
      {"TM-T81 FBII", "Fiscal_Desconto_Acrescimo_Item(\"00000000150\",2,1,0)", 0},
      {"TM-T88 FBIII", "Fiscal_Desconto_Acrescimo_ItemEX(\"2\",\"00000000150\",2,1,0)", 1},
      {"TM-T900F", "SCU_Desconto_Acrescimo_ItemEX(\"0\",\"1\",\"0000000000150\",\"2\")", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(c.modelo);
    eps.limpa();
    EXPECT_EQ(desconto("ECFIF_desc_item_pos", 2, "150"), 0);
    // The two families are added up to prove that one discount call went out, and not one of each.
    EXPECT_EQ(eps.chamadas("Fiscal_Desconto").size() + eps.chamadas("SCU_Desconto").size(), 1u);
    EXPECT_TRUE(eps.texto().find(c.chamada) != std::string::npos) << eps.texto();
    EXPECT_EQ(op("ECFIF_suporta_desc_item_pos"), c.suporta);
  }
  // A surcharge in the SCU generation is kind 1; on the subtotal no position.
  EXPECT_EQ(desconto("ECFIF_acresc_item_pos", 1, "5"), 0);
  // These checks run on the TM-T900F because it is the loop's last row; reordering the table would
  // break them.
  EXPECT_EQ(ultima("SCU_Desconto_Acrescimo_ItemEX"),
            "SCU_Desconto_Acrescimo_ItemEX(\"1\",\"1\",\"0000000000005\",\"1\")");
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_desconto_subtot")("99"), 0);
  EXPECT_EQ(ultima("SCU_Desconto_Acrescimo_SubtotalEX"),
            "SCU_Desconto_Acrescimo_SubtotalEX(\"0\",\"1\",\"0000000000099\")");
  // Zero, too long: 2, and the value kept for a repeat is still the last
  // one taken.
  EXPECT_EQ(desconto("ECFIF_desc_item_pos", 1, "0"), 2);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_acresc_subtot")("12345678901234"), 2);
  EXPECT_EQ(texto(kRepValor), "99");
}

TEST_F(EpsonVenda, SubtotalFirstGenerationAndLimits) {
  modelo("TM-T81 FBII");
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_acresc_subtot")("250"), 0);
  // The argument before the last is 0 for a surcharge, where the item discount above has 1.
  EXPECT_EQ(ultima("Fiscal_Desconto_Acrescimo_Subtotal"), "Fiscal_Desconto_Acrescimo_Subtotal(\"00000000250\",2,0,0)");
  // Eleven digits are the most the first generation's field holds, so the twelfth is refused for
  // the subtotal and for the item alike.
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_desconto_subtot")("12345678901"), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_desconto_subtot")("123456789012"), 2);
  EXPECT_EQ(desconto("ECFIF_desc_item_pos", 1, "123456789012"), 2);
}

TEST_F(EpsonVenda, Cancellations) {
  modelo("TM-T88 FBIII");
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(3), 0);
  EXPECT_EQ(ultima("Fiscal_Cancelar_Item"), "Fiscal_Cancelar_Item(\"3\")");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  EXPECT_EQ(op("ECFIF_canc_cupom"), 0);
  EXPECT_EQ(eps.conta("Fiscal_Cancelar_Cupom"), 1);
  // With a non-fiscal receipt open the receipt is cancelled.
  eps.define("Obter_Estado_Cupom.saida", "05");
  EXPECT_EQ(op("ECFIF_canc_anterior"), 0);
  EXPECT_EQ(eps.conta("NaoFiscal_Cancelar_Comprovante"), 1);
  // Failure: repeated by its code.
  eps.define("Fiscal_Cancelar_Item.erro", "0E14;0000");
  // The printer's 0E14 comes back as 19. Position 4 is kept, and the repeat sends it again without
  // being given it.
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(4), 19);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(ultima("Fiscal_Cancelar_Item"), "Fiscal_Cancelar_Item(\"4\")");

  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  // Cancelling the previous coupon here needs its number: the driver reads it from the printer and
  // passes on the part after the bar.
  eps.define("SCU_Obter_Dados.1.1", "0|000000077");
  EXPECT_EQ(op("ECFIF_canc_anterior"), 0);
  EXPECT_EQ(ultima("SCU_Fiscal_Cancelar_Cupom"), "SCU_Fiscal_Cancelar_Cupom(\"000000077\")");
  EXPECT_EQ(op("ECFIF_canc_cupom"), 0);
  EXPECT_EQ(eps.conta("SCU_Cancela_Cupom_Fiscal_Nao_Fiscal"), 1);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(2), 0);
  EXPECT_EQ(ultima("SCU_Fiscal_Cancelar_ItemEX"), "SCU_Fiscal_Cancelar_ItemEX(\"2\")");
}

TEST_F(EpsonVenda, Payments) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  ASSERT_EQ(paga(1, "1000", "TROCO", ""), 0);
  EXPECT_EQ(ultima("Fiscal_Pagamento"), "Fiscal_Pagamento(\"1\",\"0000000001000\",2,\"TROCO\",\"\")");
  EXPECT_EQ(total_pago(), 1000u);
  EXPECT_EQ(bloco()[kNPagamentosCupom], 1);
  // "Dinheiro" takes no linked receipt; "Cartao" does.
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  ASSERT_EQ(paga(3, "0500"), 0);
  ASSERT_EQ(bloco()[kNPagamentos], 1);
  // The record keeps the form's index and the value as the caller wrote it, "0500", while the
  // printer gets it filled to 13 digits.
  EXPECT_EQ(pagamento(0).indice, 3u);
  EXPECT_EQ(pagamento(0).valor, "0500");
  EXPECT_EQ(total_pago(), 1500u);

  // Refusals.
  EXPECT_EQ(paga(21, "100"), 2);
  EXPECT_EQ(paga(0, "100"), 2);
  EXPECT_EQ(paga(1, "12345678901234"), 2);
  EXPECT_EQ(paga(1, "1x"), 2);
  // Zero with nothing kept: 0 and nothing sent; with a value kept: 2.
  eps.limpa();
  EXPECT_EQ(paga(1, "0"), 0);
  EXPECT_EQ(eps.conta("Fiscal_Pagamento"), 0);
  grava(kRepValor, "100");
  EXPECT_EQ(paga(1, "000"), 2);
  // A refused payment is repeated by its code.
  eps.define("Fiscal_Pagamento.erro", "0E14;0000");
  // The two texts are kept along with the form and the value, so the repeated call is complete.
  EXPECT_EQ(paga(2, "300", "A", "B"), 19);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(ultima("Fiscal_Pagamento"), "Fiscal_Pagamento(\"2\",\"0000000000300\",2,\"A\",\"B\")");
  // With a non-fiscal receipt open, the receipt's payment.
  eps.define("Obter_Estado_Cupom.saida", "05");
  EXPECT_EQ(paga(1, "100"), 0);
  EXPECT_EQ(eps.conta("NaoFiscal_Pagamento"), 1);
}

TEST_F(EpsonVenda, TwentyFirstLinkablePaymentDropsTheOldest) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  // The payments are worth 1 to 21, which makes each record recognisable. Only 20 records fit: the
  // 21st pushes out the value 1, and slot 0 then holds 2. The coupon's own payment count is not
  // limited by this and reaches 21.
  for (int i = 1; i <= 21; ++i) ASSERT_EQ(paga(3, std::to_string(i).c_str()), 0);
  EXPECT_EQ(bloco()[kNPagamentos], 20);
  EXPECT_EQ(pagamento(0).valor, "2");
  EXPECT_EQ(pagamento(19).valor, "21");
  EXPECT_EQ(bloco()[kNPagamentosCupom], 21);
  // The table unreadable: every form but the first is kept.
  eps.define("Obter_Tabela_Pagamentos.erro", "0101");
  // Form 2 is recorded on the strength of its index alone, taking the last slot; form 1 after it
  // leaves that slot untouched.
  ASSERT_EQ(paga(2, "7"), 0);
  EXPECT_EQ(pagamento(19).valor, "7");
  ASSERT_EQ(paga(1, "8"), 0);
  EXPECT_EQ(pagamento(19).valor, "7");
}

TEST_F(EpsonVenda, PaymentsScu) {
  modelo("TM-T900F");
  ASSERT_EQ(paga(3, "500", "CARTAO", "1234"), 0);
  // The two texts share one argument: the first is padded to 51 characters, 6 letters and 45
  // blanks, and the second follows it.
  EXPECT_EQ(ultima("SCU_Fiscal_PagamentoEX"),
            "SCU_Fiscal_PagamentoEX(\"3\",\"0000000000500\",\"1\",\"CARTAO" + std::string(45, ' ') + "1234\",\"7\")");
  EXPECT_EQ(bloco()[kNPagamentos], 1);
  ASSERT_EQ(paga(1, "500"), 0);
  EXPECT_EQ(bloco()[kNPagamentos], 1);
  // Refused with an error that maps to 1: not taken, so neither paid nor
  // counted, and left for the repeat.
  const uint64_t pago = total_pago();
  const int no_cupom = bloco()[kNPagamentosCupom];
  eps.define("SCU_Fiscal_PagamentoEX.erro", "0A01");
  EXPECT_EQ(paga(1, "500"), 1);
  EXPECT_EQ(total_pago(), pago);
  EXPECT_EQ(bloco()[kNPagamentosCupom], no_cupom);
  eps.define("SCU_Fiscal_PagamentoEX.erro", "0000");
  EXPECT_EQ(op("ECFIF_repete"), 0);
  // The amount enters the total only once the printer takes it, so the refusal and the repeat
  // together add 500 and not 1000.
  EXPECT_EQ(total_pago(), pago + 500);
  // A withdrawal the driver keeps: nothing is paid on the printer.
  bloco()[kDocAberto] = 2;
  grava_int(kRepIndiceCnf, 1);
  eps.limpa();
  EXPECT_EQ(paga(1, "500"), 0);
  EXPECT_EQ(eps.conta("SCU_Fiscal_PagamentoEX"), 0);
}

TEST_F(EpsonVenda, ClosingWithPromotionalLines) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  ASSERT_EQ(publicit(0, "!OFERTA"), 0);
  ASSERT_EQ(publicit(1, "Leve {duas}"), 0);
  ASSERT_EQ(publicit(7, "FIM"), 0);
  ASSERT_EQ(op("ECFIF_fim_venda"), 0);
  // The lines go out in the order of their numbers, and the unused ones between 1 and 7 leave no
  // blank lines. A leading "!" is removed and turned into the line's opening marks; the braces
  // pass unchanged on this model.
  EXPECT_EQ(ultima("Fiscal_Imprimir_MensagemEX"),
            "Fiscal_Imprimir_MensagemEX(\"<AL><AA>OFERTA\\r\\n<DT>Leve {duas}\\r\\n<DT>FIM\")");
  EXPECT_EQ(ultima("Fiscal_Fechar_Cupom"), "Fiscal_Fechar_Cupom(1,0)");
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(bloco()[0], 0);  // the lines are cleared

  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  ASSERT_EQ(publicit(0, "Leve {duas} pague"), 0);
  ASSERT_EQ(op("ECFIF_fim_venda"), 0);
  // On this model the braces become marks: the opening one switches to AN and the closing one back
  // to DT.
  EXPECT_EQ(ultima("Fiscal_Imprimir_MensagemEX"), "Fiscal_Imprimir_MensagemEX(\"<DT>Leve <AN>duas<DT> pague\\r\\n\")");
}

TEST_F(EpsonVenda, ClosingRefused) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  ASSERT_EQ(publicit(0, "PROMO"), 0);
  // Refused with the coupon still open: kept, repeated by its code.
  eps.define("Fiscal_Fechar_Cupom.erro", "0E14;0000");
  EXPECT_EQ(op("ECFIF_fim_venda"), 19);
  EXPECT_EQ(bloco()[kDocAberto], 8);
  // The promotional line must survive the refusal, or the repeated closing would have nothing to
  // print.
  EXPECT_EQ(bloco()[0], 1);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(bloco()[kDocAberto], 0);
  // Refused, but the printer is idle: the coupon is closed.
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  eps.define("Fiscal_Fechar_Cupom.erro", "0E14");
  eps.define("Fiscal_Fechar_Cupom.perdida", "1");
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

TEST_F(EpsonVenda, CfeKey) {
  auto chave = f<int (*)(const char*, char*)>("ECFIF_le_chave_de_busca_cfe_por_coo");
  char k[64] = "lixo";
  modelo("TM-T88 FBIII");
  // The first generation has no such key: the answer is 15 and the printer is not asked.
  EXPECT_EQ(chave("123", k), 15);
  EXPECT_EQ(eps.conta("ESC_ECF_Obter_Chave_Busca_CFE"), 0);
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T900F");
  ASSERT_EQ(chave("123", k), 0);
  EXPECT_EQ(std::string(k), std::string("CFe35240112345678000190590001234560000123456789XY").substr(0, 45));
  EXPECT_EQ(ultima("ESC_ECF_Obter_Chave_Busca_CFE"), "ESC_ECF_Obter_Chave_Busca_CFE(\"123\")");
  // The COO field holds 15 characters.
  EXPECT_EQ(chave("123456789012345", k), 0);
  EXPECT_EQ(chave("1234567890123456", k), 2);
  // A refused number empties the caller's buffer, so the key left there by the previous call
  // cannot be taken for this one's.
  EXPECT_STREQ(k, "");
  EXPECT_EQ(chave("1", nullptr), 2);
  // The maker's own result, unmapped.
  eps.define("ESC_ECF_Obter_Chave_Busca_CFE", "-5");
  EXPECT_EQ(chave("1", k), -5);
}

TEST_F(EpsonVenda, CapabilityAnswers) {
  modelo("TM-T88 FBIII");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 0);  // the last document is of kind 01
  eps.define("Obter_Informacao_Ultimo_Documento.saida", "24");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 0);
  eps.define("Obter_Informacao_Ultimo_Documento.saida", "02");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 1);
  eps.define("Obter_Informacao_Ultimo_Documento.erro", "0201");
  // The printer's 0201 comes back as 2, so only an answer of exactly 1 means that the previous
  // document can be cancelled; testing for nonzero would take a failure for a yes.
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 2);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_guarda_subtotal")("100"), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_total")("100"), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_cancela")("x"), 15);

  // Multiplication: the rounding models report their own.
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 0);
  // With both answers at "S" the mode reported is 2, and the next item carries 2 in each of its
  // last two arguments, where the earlier sales without options carry 1.
  eps.define("Obter_Arredonda_Trunca_Fabricacao.saida", "S");
  eps.define("Obter_Arredonda_Trunca_Fabricacao.saida2", "S");
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 2);
  ASSERT_EQ(item("1", "X", "1000", "UN", "100"), 0);
  EXPECT_EQ(ultima("Fiscal_Vender_Item_AD").substr(ultima("Fiscal_Vender_Item_AD").size() - 5), ",2,2)");
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T81 FBII");
  // On this model the mode follows the option: 3 is reported as 2, and 7, which is no known
  // setting, as 0.
  opcao("FPEPSON1_MULTIPLIC=3");
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 2);
  opcao("FPEPSON1_MULTIPLIC=7");
  EXPECT_EQ(op("ECFIF_modo_multiplicacao"), 0);
}

}  // namespace
