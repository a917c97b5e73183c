// The Daruma driver's fiscal sale over the stand-in: the value fields, the
// items with the one-line registration and the item count, cancellations,
// the total, the payments and their history, and the closing message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daruma2_teste.hpp"

namespace {

using daruma2_teste::Daruma;

class DarumaVenda : public Daruma {
 protected:
  // The printer's model and value decimals (information 139: mode, decimals).
  void prepara(const std::string& nome, const std::string& valores = "32") {
    drm.define("info.139", valores);
    drm.define("info.110", "1");
    drm.define("info.133", "0");
    modelo(nome);
  }
  int item(const char* codigo, const char* descricao, const char* quantidade = "1000", const char* unidade = "UN",
           const char* preco = "199", const char* aliquota = "T01") {
    return f<int (*)(const char*, const char*, const char*, const char*, const char*, const char*)>(
        "FPDARUMA2_registra_item")(codigo, descricao, quantidade, unidade, preco, aliquota);
  }
  int pagamento(int indice, const char* valor, const char* t1 = "", const char* t2 = "") {
    return f<int (*)(int, const char*, const char*, const char*)>("ECFIF_forma_de_pagamento")(indice, valor, t1, t2);
  }
  int texto(const char* nome, const char* t) { return f<int (*)(const char*)>(nome)(t); }
  int desc_item(int n, const char* v) { return f<int (*)(int, const char*)>("ECFIF_desc_item_pos")(n, v); }
};

// The discount's field by the printer's decimals and model.
TEST_F(DarumaVenda, ValueFieldsTwoDecimals) {
  prepara("FS600", "32");
  EXPECT_EQ(desc_item(1, "1234"), 0);
  EXPECT_EQ(ultima("iCFLancarDescontoItem_ECF_Daruma"),
            "iCFLancarDescontoItem_ECF_Daruma(\"001\",\"D$\",\"00000012,34\")");
}

TEST_F(DarumaVenda, ValueFieldsThreeDecimals) {
  prepara("FS600", "33");
  EXPECT_EQ(desc_item(2, "1234"), 0);
  EXPECT_EQ(ultima("iCFLancarDescontoItem_ECF_Daruma"),
            "iCFLancarDescontoItem_ECF_Daruma(\"002\",\"D$\",\"0000012,340\")");
  // A value of more than 10 digits once scaled.
  EXPECT_EQ(desc_item(2, "1234567890"), 2);
}

TEST_F(DarumaVenda, ValueFieldsOfTheFs800iStayInCents) {
  prepara("FS800i", "33");
  EXPECT_EQ(f<int (*)(int, const char*)>("ECFIF_acresc_item_pos")(1, "1234"), 0);
  EXPECT_EQ(ultima("iCFLancarAcrescimoItem_ECF_Daruma"),
            "iCFLancarAcrescimoItem_ECF_Daruma(\"001\",\"A$\",\"00000012,34\")");
}

TEST_F(DarumaVenda, ValueModeOtherThanThree) {
  prepara("FS600", "22");
  EXPECT_EQ(desc_item(1, "1234"), 1);
  EXPECT_EQ(item("1", "CAFE"), 1);
  EXPECT_EQ(desc_item(1, "0"), 2);
  EXPECT_EQ(drm.conta("iCFLancarDescontoItem_ECF_Daruma"), 0);
}

// A price that needs nine digits once scaled: refused before the sale line.
TEST_F(DarumaVenda, PriceTooLong) {
  prepara("FS600", "33");
  drm.limpa();
  EXPECT_EQ(item("1", "CAFE", "1000", "UN", "12345678"), 2);
  for (const std::string& c : drm.chamadas())
    EXPECT_TRUE(c == "rRetornarInformacao_ECF_Daruma(\"58\")" || c == "rRetornarInformacao_ECF_Daruma(\"139\")" ||
                c.rfind("rStatusUltimoCmd", 0) == 0)
        << c;
}

// The quantity's and the price's 8-character fields hold 7 digits beside
// their comma: an eighth digit is refused, where the field kept the last 7
// (a price of 123456,78 sold at 23456,78). At the limit the item is sold.
TEST_F(DarumaVenda, QuantityAndPriceThatDoNotFitAreRefused) {
  prepara("FS600", "32");
  struct Caso {
    const char *quantidade, *preco;
    int resultado;
    const char* campos;
  };
  for (const Caso& c : {Caso{"1000", "12345678", 2, ""}, Caso{"12345678", "199", 2, ""}, Caso{"1,5", "199", 2, ""},
                        Caso{"1000", "1234567", 0, "\"0001,000\",\"12345,67\""},
                        Caso{"00009999999", "199", 0, "\"9999,999\",\"00001,99\""}}) {
    SCOPED_TRACE(std::string(c.quantidade) + " " + c.preco);
    drm.limpa();
    EXPECT_EQ(item("1", "CAFE", c.quantidade, "UN", c.preco), c.resultado);
    const std::string venda = ultima("iCFVenderSemDesc_ECF_Daruma");
    if (c.resultado != 0)
      EXPECT_EQ(venda, "");
    else
      EXPECT_NE(venda.find(c.campos), std::string::npos) << venda;
  }
}

// A value past 64 bits is refused whole, never wrapped round to a small
// amount that passes the field's width (2^64 + 1 was paid as 0,01); an item
// position outside the 3 digits of its field adjusts or cancels no item.
TEST_F(DarumaVenda, ValueOrPositionThatDoesNotFitIsRefused) {
  prepara("FS600", "32");
  drm.limpa();
  EXPECT_EQ(desc_item(1, "18446744073709551617"), 2);
  EXPECT_EQ(pagamento(1, "18446744073709551617"), 2);
  EXPECT_EQ(desc_item(1000, "100"), 2);
  EXPECT_EQ(desc_item(0, "100"), 2);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(1000), 2);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(-1), 2);
  EXPECT_EQ(drm.conta("iCFLancarDescontoItem_ECF_Daruma"), 0);
  EXPECT_EQ(drm.conta("iCFEfetuarPagamento_ECF_Daruma"), 0);
  EXPECT_EQ(drm.conta("iCFCancelarItem_ECF_Daruma") + drm.conta("iCNFCancelarItem_ECF_Daruma"), 0);
  EXPECT_EQ(desc_item(999, "100"), 0);
  EXPECT_EQ(ultima("iCFLancarDescontoItem_ECF_Daruma"), "iCFLancarDescontoItem_ECF_Daruma(\"999\",\"D$\",\"00000001,00\")");
}

// A code longer than the framework's 14 characters is refused, never cut to
// another product; the zeros the field fills in on the left are no part of
// it.
TEST_F(DarumaVenda, ProductCodeThatDoesNotFitIsRefused) {
  prepara("FS600", "32");
  EXPECT_EQ(item("123456789012345", "CAFE"), 2);
  EXPECT_EQ(item("12345678901234567890", "CAFE"), 2);
  EXPECT_EQ(drm.conta("iCFVenderSemDesc_ECF_Daruma"), 0);
  ASSERT_EQ(item("00000012345678901234", "CAFE"), 0);
  EXPECT_NE(ultima("iCFVenderSemDesc_ECF_Daruma").find(",\"12345678901234\","), std::string::npos);
}

TEST_F(DarumaVenda, OneLineRegistration) {
  opcao("FPDARUMA1_REGITEM_1LINHA");
  prepara("FS600");
  const std::string vinte(20, 'D'), vinte_e_quatro(24, 'D');
  EXPECT_EQ(item("123", vinte.c_str()), 0);
  EXPECT_EQ(drm.chave("ECF\\CF\\TamanhoMinimoDescricao"), "04");
  EXPECT_EQ(ultima("iCFVenderSemDesc_ECF_Daruma"),
            "iCFVenderSemDesc_ECF_Daruma(\"T01\",\"0001,000\",\"00001,99\",\"123\",\"UN \",\"" + vinte + "\")");
  EXPECT_EQ(item("123", vinte_e_quatro.c_str()), 0);
  EXPECT_EQ(drm.chave("ECF\\CF\\TamanhoMinimoDescricao"), "00");
  EXPECT_EQ(opcao("FPDARUMA1_MAXPERDA_DESCR_ITEM=1"), 1);
  EXPECT_EQ(item("123", vinte_e_quatro.c_str()), 0);
  EXPECT_EQ(drm.chave("ECF\\CF\\TamanhoMinimoDescricao"), "04");
}

// A descriptive line stored: the long description, the one-line mode off.
TEST_F(DarumaVenda, DescriptiveLineMakesTheLongDescription) {
  opcao("FPDARUMA1_REGITEM_1LINHA");
  prepara("FS600");
  EXPECT_EQ(f<int (*)(int, const char*)>("ECFIF_descritivo")(0, "LINHA A"), 0);
  EXPECT_EQ(item("123", "12 CAFE"), 0);
  EXPECT_EQ(drm.chave("ECF\\CF\\TamanhoMinimoDescricao"), "00");
  const std::string esperado = "CAFE" + std::string(25, ' ') + "LINHA A";
  EXPECT_EQ(ultima("iCFVenderSemDesc_ECF_Daruma"),
            "iCFVenderSemDesc_ECF_Daruma(\"T01\",\"0001,000\",\"00001,99\",\"00000000000123\",\"UN \",\"" + esperado +
                "\")");
  // Used by the item: the next one has none.
  EXPECT_EQ(item("123", "CAFE"), 0);
  EXPECT_EQ(drm.chave("ECF\\CF\\TamanhoMinimoDescricao"), "04");
}

TEST_F(DarumaVenda, LostLineTriedOnceMore) {
  prepara("FS600");
  drm.define("iCFVenderSemDesc_ECF_Daruma", "0;1");
  EXPECT_EQ(item("1", "CAFE"), 0);
  EXPECT_EQ(drm.conta("iCFVenderSemDesc_ECF_Daruma"), 2);
  // The count moved although the answer was lost: no second line.
  drm.define("iCFVenderSemDesc_ECF_Daruma", "-28");
  drm.define("iCFVenderSemDesc_ECF_Daruma.efeito", "1");
  EXPECT_EQ(item("1", "CAFE"), 0);
  EXPECT_EQ(drm.conta("iCFVenderSemDesc_ECF_Daruma"), 3);
}

// The item count read again 10 s after a failure.
TEST_F(DarumaVenda, ItemCountRetried) {
  prepara("FS600");
  drm.define("info.58.erro", "14;0");
  const double s = segundos([&] { EXPECT_EQ(item("1", "CAFE"), 0); });
  EXPECT_GE(s, 10.0);
  EXPECT_LT(s, 15.0);
  EXPECT_EQ(drm.conta("iCFVenderSemDesc_ECF_Daruma"), 1);
}

// Failed operations run again by ECFIF_repete with the arguments they kept.
TEST_F(DarumaVenda, RepeatedWithTheirArguments) {
  prepara("FS600");
  drm.define("iCFVenderSemDesc_ECF_Daruma.erro", "14;0");
  EXPECT_EQ(item("789", "CAFE", "2000", "KG", "350", "T02"), 15);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(ultima("iCFVenderSemDesc_ECF_Daruma"),
            "iCFVenderSemDesc_ECF_Daruma(\"T02\",\"0002,000\",\"00003,50\",\"00000000000789\",\"KG \",\"CAFE\")");
  // The discount goes to the last item sold.
  EXPECT_EQ(texto("ECFIF_desconto_item", "50"), 0);
  EXPECT_EQ(ultima("iCFLancarDescontoItem_ECF_Daruma"),
            "iCFLancarDescontoItem_ECF_Daruma(\"001\",\"D$\",\"00000000,50\")");
  drm.define("eAbrirGaveta_ECF_Daruma.erro", "14;0");
  EXPECT_EQ(op("ECFIF_abre_gaveta"), 15);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(drm.conta("eAbrirGaveta_ECF_Daruma"), 2);
  drm.define("iCFEfetuarPagamentoFormatado_ECF_Daruma", "0;1");
  EXPECT_EQ(pagamento(1, "500"), 0);
  EXPECT_EQ(drm.conta("iCFEfetuarPagamentoFormatado_ECF_Daruma"), 2);
}

TEST_F(DarumaVenda, OpeningAndCancellations) {
  prepara("FS600");
  EXPECT_EQ(op("ECFIF_inicio_venda"), 0);
  EXPECT_EQ(drm.conta("iCFAbrirPadrao_ECF_Daruma"), 1);
  EXPECT_EQ(bloco()[kDocAberto], 8);
  EXPECT_EQ(f<int (*)(int, const char*)>("ECFIF_identifica_consumidor")(1, "12345678901"), 0);
  EXPECT_EQ(op("ECFIF_inicio_venda"), 0);
  EXPECT_EQ(ultima("iCFAbrir_ECF_Daruma"), "iCFAbrir_ECF_Daruma(\"12345678901         \",\"" + std::string(30, ' ') +
                                               "\",\"" + std::string(79, ' ') + "\")");
  // The consumer is used once.
  EXPECT_EQ(op("ECFIF_inicio_venda"), 0);
  EXPECT_EQ(drm.conta("iCFAbrir_ECF_Daruma"), 1);

  drm.define("info.46", "0");
  EXPECT_EQ(op("ECFIF_canc_anterior"), 1);
  EXPECT_EQ(drm.conta("iCFCancelar_ECF_Daruma"), 0);
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 1);
  drm.define("info.46", "2");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 0);
  EXPECT_EQ(op("ECFIF_canc_anterior"), 0);
  EXPECT_EQ(drm.conta("iCNFCancelar_ECF_Daruma"), 1);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(3), 0);
  EXPECT_EQ(ultima("iCFCancelarItem_ECF_Daruma"), "iCFCancelarItem_ECF_Daruma(\"003\")");
}

TEST_F(DarumaVenda, TotalOnlyWithAReceiptOpen) {
  prepara("FS600");
  drm.define("info.56", "0");
  EXPECT_EQ(texto("ECFIF_imprime_total", nullptr), 0);
  EXPECT_EQ(drm.conta("iCFTotalizarCupomPadrao_ECF_Daruma"), 0);
  drm.define("info.56", "1");
  EXPECT_EQ(texto("ECFIF_imprime_total", nullptr), 0);
  EXPECT_EQ(drm.conta("iCFTotalizarCupomPadrao_ECF_Daruma"), 1);
  // Totalled already (framework error 114).
  drm.define("iCFTotalizarCupomPadrao_ECF_Daruma.erro", "114");
  EXPECT_EQ(texto("ECFIF_imprime_total", nullptr), 0);
  EXPECT_EQ(texto("ECFIF_acresc_subtot", "0"), 2);
}

TEST_F(DarumaVenda, ZeroPayments) {
  prepara("FS600");
  drm.define("info.126", "Dinheiro       Cartao         ");
  EXPECT_EQ(pagamento(1, "0"), 0);
  EXPECT_EQ(texto("ECFIF_desconto_subtot", "100"), 0);
  EXPECT_EQ(pagamento(1, "0"), 2);
  EXPECT_EQ(drm.conta("iCFEfetuarPagamentoFormatado_ECF_Daruma"), 0);
  EXPECT_EQ(pagamento(2, "1500", "NSU 1"), 0);
  EXPECT_EQ(ultima("iCFEfetuarPagamento_ECF_Daruma"),
            "iCFEfetuarPagamento_ECF_Daruma(\"Cartao\",\"00000015,00\",\"NSU 1\")");
}

TEST_F(DarumaVenda, PaymentInAWithdrawalIsTheDrivers) {
  prepara("FS600");
  ASSERT_EQ(f<int (*)(unsigned)>("ECFIF_inicia_cnf")(1), 0);
  drm.limpa();
  EXPECT_EQ(pagamento(1, "1000"), 0);
  EXPECT_EQ(drm.chamadas("i").size(), 0u);
}

TEST_F(DarumaVenda, LinkedPaymentsKeepTheLastTwenty) {
  prepara("FS600");
  for (int i = 1; i <= 21; ++i) ASSERT_EQ(pagamento(1, std::to_string(100 + i).c_str()), 0) << i;
  EXPECT_EQ(bloco()[kNPagamentos], 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bloco() + 602 + 4 + 17)), "102");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bloco() + 602 + 19 * 41 + 4 + 17)), "121");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bloco() + 602 + 4 + 17 + 13)), "000100");
}

TEST_F(DarumaVenda, ClosingMessage) {
  prepara("FS600");
  auto publicit = f<int (*)(int, const char*)>("ECFIF_publicit");
  const std::string l45 = "!" + std::string(45, 'x'), l46 = "!" + std::string(46, 'y');
  publicit(0, "!ABCDEF");
  publicit(1, l45.c_str());
  publicit(2, l46.c_str());
  publicit(3, "SIMPLES");
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_EQ(ultima("iCFEncerrar_ECF_Daruma"),
            "iCFEncerrar_ECF_Daruma(\"0\",\"<e>ABCDEF</e>\\r\\n<e>" + std::string(45, 'x') + "\\r\\n<e>" +
                std::string(45, 'y') + "\\r\\nSIMPLES\\r\\n\")");
  // The lines are used: the next closing has no message.
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_EQ(drm.conta("iCFEncerrarPadrao_ECF_Daruma"), 1);
}

TEST_F(DarumaVenda, ClosingLostThenNoReceipt) {
  prepara("FS600");
  drm.define("iCFEncerrarPadrao_ECF_Daruma", "0;1");
  drm.define("iCFEncerrarPadrao_ECF_Daruma.erro", "0;14");
  drm.define("info.56", "0");
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_EQ(drm.conta("iCFEncerrarPadrao_ECF_Daruma"), 2);
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

}  // namespace
