// The Bematech driver's fiscal sale, loaded by file name over the stand-in:
// one sale per kind of model with the maker's arguments as they are sent,
// the answers lost while the printer carried the call out, payments and
// their records, item and subtotal adjustments, cancellations and the
// capability answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"

namespace {

using bematech2_teste::Bematech;
using Textos = std::vector<std::string>;

std::string brancos(std::size_t n) { return std::string(n, ' '); }

// A text padded with blanks to n characters.
std::string campo(const std::string& t, std::size_t n) { return t + brancos(n - t.size()); }

class Venda : public Bematech {
 protected:
  int identifica(int tipo, const char* t) {
    return f<int (*)(int, const char*)>("ECFIF_identifica_consumidor")(tipo, t);
  }
  int descritivo(int k, const char* t) { return f<int (*)(int, const char*)>("ECFIF_descritivo")(k, t); }
  int publicit(int k, const char* t) { return f<int (*)(int, const char*)>("ECFIF_publicit")(k, t); }
  int item(const char* codigo, const char* descricao, const char* qtd, const char* un, const char* preco,
           const char* aliquota) {
    using F = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);
    return f<F>("FPBEMATECH2_registra_item")(codigo, descricao, qtd, un, preco, aliquota);
  }
  int paga(int forma, const char* valor, const char* t1 = "", const char* t2 = "") {
    using F = int (*)(int, const char*, const char*, const char*);
    return f<F>("ECFIF_forma_de_pagamento")(forma, valor, t1, t2);
  }
  int texto_op(const char* nome, const char* t) { return f<int (*)(const char*)>(nome)(t); }
  int posicao_op(const char* nome, int pos, const char* valor) {
    return f<int (*)(int, const char*)>(nome)(pos, valor);
  }

  // The road of one sale: consumer, opening, an item with two descriptive
  // lines, subtotal, total, a payment on form 2 with its texts, closing with
  // two promotional lines. Answers the maker's calls of the road.
  Textos venda() {
    EXPECT_EQ(identifica(1, "12345678901"), 0);
    EXPECT_EQ(identifica(2, "MARIA DA SILVA"), 0);
    EXPECT_EQ(identifica(3, "RUA A, 10"), 0);
    EXPECT_EQ(op("ECFIF_inicio_venda"), 0);
    EXPECT_EQ(texto(kCpf), "");
    EXPECT_EQ(texto(kNome), "");
    EXPECT_EQ(texto(kEndereco), "");
    EXPECT_EQ(bloco()[kDocAberto], 8);
    EXPECT_EQ(descritivo(0, "LINHA UM"), 0);
    EXPECT_EQ(descritivo(1, "LINHA DOIS"), 0);
    EXPECT_EQ(item("789", "0012 ARROZ TIPO 1", "1500", "kg", "1250", "T18"), 0);
    EXPECT_FALSE(linha_descritiva_usada(0));
    EXPECT_EQ(texto_op("ECFIF_guarda_subtotal", "x"), 0);
    EXPECT_EQ(texto_op("ECFIF_imprime_total", "x"), 0);
    EXPECT_EQ(paga(2, "2500", "CARTAO", "AUT 123"), 0);
    EXPECT_EQ(total_pago(), 2500u);
    EXPECT_EQ(texto(kFormaUltimoPgto).substr(0, 6), "Cheque");
    EXPECT_EQ(publicit(0, "!OFERTA"), 0);
    EXPECT_EQ(publicit(1, "Volte sempre"), 0);
    grava(kRepValor, "100");
    EXPECT_EQ(op("ECFIF_fim_venda"), 0);
    EXPECT_EQ(bloco()[kDocAberto], 0);
    EXPECT_EQ(texto(kRepValor), "");
    EXPECT_EQ(bloco()[0], 0);  // the promotional lines cleared
    EXPECT_EQ(bloco()[50], 0);
    return chamadas_de(
        {"AbreCupom", "VendeItem", "SubTotaliza", "Totaliza", "IniciaFechamento", "EfetuaForma", "Termina"});
  }
};

// The lines of the payment text: the first text on the 48 columns, the
// second after them.
const std::string kTextoPagamento = campo("CARTAO", 48) + "AUT 123";
const std::string kMensagem = "O F E R T A \\r\\nVolte sempre\\r\\n";

TEST_F(Venda, SaleOnAnMfdModel) {
  modelo("MP4000FI");
  const std::string descricao = campo("ARROZ TIPO 1", 29) + campo("LINHA UM", 48) + "LINHA DOIS";
  EXPECT_EQ(venda(), Textos({
                         "AbreCupomMFD(\"" + campo("12345678901", 20) + "\",\"" + campo("MARIA DA SILVA", 30) +
                             "\",\"" + campo("RUA A, 10", 79) + "\")",
                         "VendeItemDepartamento(\"00000000000789\",\"" + descricao +
                             "\",\"T18\",\"12,500\",\"1,500\",\",00\",\",00\",\"01\",\"kg\")",
                         "SubTotalizaCupomMFD()",
                         "SubTotalizaCupomMFD()",  // the total's own subtotal
                         "TotalizaCupomMFD()",
                         "EfetuaFormaPagamentoIndiceMFD(\"02\",\"25,00\",\"01\",\"" + kTextoPagamento + "\")",
                         "TerminaFechamentoCupom(\"" + kMensagem + "\")",
                     }));
  // Form 2 takes a linked receipt: its record holds the receipt's COO.
  ASSERT_EQ(bloco()[kNPagamentos], 1);
  Pagamento p = pagamento(0);
  EXPECT_EQ(p.indice, 2u);
  EXPECT_EQ(p.forma, "Cheque          ");
  EXPECT_EQ(p.valor, "2500");
  EXPECT_EQ(p.coo, "000001");
}

// The receipt's COO is kept whole in the payment's record, where its first
// 6 characters were kept (1000014 as 100001, another receipt's); zeros in
// front that the record cannot hold are dropped. A COO past the linked
// receipt's 6 digits links nothing.
TEST_F(Venda, RecordKeepsTheCooWhole) {
  modelo("MP4000FI");
  bema.define("NumeroCupom.saida", "0000999999");
  venda();
  ASSERT_EQ(bloco()[kNPagamentos], 1);
  EXPECT_EQ(pagamento(0).coo, "000999999");
  bema.limpa();
  ASSERT_EQ(op("ECFIF_cnf_vinculado"), 0);
  EXPECT_EQ(chamadas_de({"AbreComprovante"}),
            Textos({"AbreComprovanteNaoFiscalVinculadoMFD(\"Cheque          \",\"25,00\",\"999999\",\"" +
                    std::string(20, ' ') + "\",\"" + std::string(30, ' ') + "\",\"" + std::string(79, ' ') + "\")"}));
  ASSERT_EQ(op("ECFIF_fim_cnf_vinc"), 0);
  bema.define("NumeroCupom.saida", "1000014");
  venda();
  ASSERT_EQ(bloco()[kNPagamentos], 1);
  EXPECT_EQ(pagamento(0).coo, "1000014");
  bema.limpa();
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 1);
  EXPECT_TRUE(chamadas_de({"AbreComprovante"}).empty());
}

// The older models: the plain functions, a total that starts the closing
// with a zero discount, and the payment with its description.
TEST_F(Venda, SaleOnAnOlderModel) {
  modelo("MP20FI");
  EXPECT_EQ(venda(), Textos({
                         "AbreCupom(\"" + campo("12345678901", 20) + "\")",
                         "VendeItem(\"0000000000789\",\"0012 ARROZ TIPO 1\",\"T18\",\"F\",\"1,500\",\"3\","
                         "\"12,500\",\"%\",\"   \")",
                         "IniciaFechamentoCupom(\"D\",\"%\",\"0000\")",
                         "EfetuaFormaPagamentoIndiceDescricaoForma(\"02\",\"25,00\",\"" + kTextoPagamento + "\")",
                         "TerminaFechamentoCupom(\"" + kMensagem + "\")",
                     }));
}

// The CV0909 models: their own functions, the rounding letter of
// MULTIPLIC, and the record only for a form the printer's table marks.
TEST_F(Venda, SaleOnACv0909Model) {
  modelo("MP4200FI");
  EXPECT_EQ(opcao("ECFBEMATECH_MULTIPLIC=2"), 1);
  bema.define("modelo.formas", "Dinheiro|Cheque:1");
  bema.define("NumeroCupomCV0909.saida", "000012345");
  const std::string descricao = campo("ARROZ TIPO 1", 45) + campo("LINHA UM", 64) + "LINHA DOIS";
  EXPECT_EQ(venda(), Textos({
                         "AbreCupomCV0909(\"" + campo("12345678901", 20) + "\",\"" + campo("MARIA DA SILVA", 30) +
                             "\",\"" + campo("RUA A, 10", 79) + "\")",
                         "VendeItemCV0909(\"00000000000789\",\"" + descricao +
                             "\",\"T18\",\"1,500\",\"3\",\"12,50\",\"kg\",\"2\",\"A\")",
                         "SubTotalizaCupomMFD()",
                         "SubTotalizaCupomMFD()",  // the total's own subtotal
                         "TotalizaCupomMFD()",
                         "EfetuaFormaPagamentoIndiceCV0909(\"02\",\"25,00\",\"01\",\"" + kTextoPagamento + "\",\"07\")",
                         "TerminaFechamentoCupomCV0909(\"" + kMensagem + "\")",
                     }));
  ASSERT_EQ(bloco()[kNPagamentos], 1);
  EXPECT_EQ(pagamento(0).coo, "000012345");
}

// The CV0909 sale's last argument: "A" for the MULTIPLIC settings 2 and 3.
TEST_F(Venda, Cv0909RoundingLetter) {
  modelo("MP4200FI");
  for (const char* m : {"0", "1", "2", "3", "4"}) {
    SCOPED_TRACE(m);
    ASSERT_EQ(opcao((std::string("ECFBEMATECH_MULTIPLIC=") + m).c_str()), 1);
    bema.limpa();
    ASSERT_EQ(item("1", "X", "1000", "UN", "100", "01"), 0);
    const bool arredonda = m[0] == '2' || m[0] == '3';
    const std::string v = chamadas_de({"VendeItemCV0909"}).at(0);
    EXPECT_EQ(v.substr(v.size() - 8), arredonda ? "\"2\",\"A\")" : "\"2\",\"T\")");
  }
}

// The older models' sale takes a whole quantity as the number of units and
// a fractional one with its 3 decimals; the price always with 3 decimals.
TEST_F(Venda, OlderModelQuantities) {
  struct Caso {
    const char* quantidade;
    const char* preco;
    std::string argumentos;
  };
  const Caso casos[] = {
      {"2000", "1250", "\"I\",\"2\",\"3\",\"12,500\""},
      {"1000", "99", "\"I\",\"1\",\"3\",\",990\""},
      {"1500", "1250", "\"F\",\"1,500\",\"3\",\"12,500\""},
      {"250", "0", "\"F\",\",250\",\"3\",\",000\""},
      {"9999000", "9999999", "\"I\",\"9999\",\"3\",\"99999,990\""},
  };
  modelo("MP20FI");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quantidade);
    bema.limpa();
    ASSERT_EQ(item("1", "X", c.quantidade, "UN", c.preco, "01"), 0);
    Textos v = chamadas_de({"VendeItem"});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NE(v[0].find(c.argumentos), std::string::npos) << v[0];
  }
  // Quantity and price with more digits than the fields hold, or other
  // characters: refused, nothing sent.
  bema.limpa();
  EXPECT_EQ(item("1", "X", "10000000", "UN", "100", "01"), 2);
  EXPECT_EQ(item("1", "X", "1000", "UN", "12345678", "01"), 2);
  EXPECT_EQ(item("1", "X", "1,5", "UN", "100", "01"), 2);
  EXPECT_EQ(bema.conta("VendeItem"), 0);
}

// A sale whose answer was lost: the last item number decides.
TEST_F(Venda, ItemAnswerLost) {
  struct Caso {
    const char* status;   // after each sale call
    const char* perdida;  // each call took effect all the same
    int resultado;
    int vendas;
    bool linhas;  // the descriptive lines still there
  };
  const Caso casos[] = {
      {"6|0|0|196", "1", 0, 1, true},           // 40, the item registered
      {"6|0|0|10", "1", 0, 1, true},            // 12, the item registered
      {"6|0|0|196", "0", 40, 1, true},          // 40, not registered
      {"5|0|0|0;6|0|0|0", "0", 0, 2, false},    // 43, not registered: sent once more
      {"5|0|0|0;6|0|0|196", "0", 40, 2, true},  // ... and its second answer lost too
      {"5|0|0|0", "1", 0, 1, true},             // 43, registered: not sent again
      {"6|0|0|46", "1", 6, 1, true},            // any other result stays
  };
  modelo("MP4000FI");
  ASSERT_EQ(op("ECFIF_pode_desc_item"), 0);  // the model known: lines can be kept
  for (const auto& c : casos) {
    SCOPED_TRACE(c.status);
    bema.limpa();
    bema.define("VendeItemDepartamento.status", c.status);
    bema.define("VendeItemDepartamento.perdida", c.perdida);
    ASSERT_EQ(descritivo(0, "LINHA"), 0);
    EXPECT_EQ(item("1", "X", "1000", "UN", "100", "01"), c.resultado);
    EXPECT_EQ(bema.conta("VendeItemDepartamento"), c.vendas);
    EXPECT_EQ(linha_descritiva_usada(0), c.linhas);
    ASSERT_EQ(descritivo(0, ""), 0);
  }
  EXPECT_NE(log().find("RegItLib: tratando como sucesso."), std::string::npos);
}

// A code longer than the maker's field (13 on the older models, 14 on the
// others) is refused, never cut to another product; the zeros the field
// fills in on the left are no part of it.
TEST_F(Venda, ProductCodeThatDoesNotFitIsRefused) {
  struct Caso {
    const char* modelo;
    const char* chamada;
    int largura;
  };
  for (const Caso& c : {Caso{"MP20FI", "VendeItem", 13}, Caso{"MP4000FI", "VendeItemDepartamento", 14},
                        Caso{"MP4200FI", "VendeItemCV0909", 14}}) {
    SCOPED_TRACE(c.modelo);
    carrega();
    modelo(c.modelo);
    bema.limpa();
    const std::string longo = std::string("12345678901234567890").substr(0, c.largura + 1);
    EXPECT_EQ(item(longo.c_str(), "X", "1000", "UN", "100", "01"), 2);
    EXPECT_EQ(item("12345678901234567890", "X", "1000", "UN", "100", "01"), 2);
    EXPECT_EQ(bema.conta(c.chamada), 0);
    const std::string cabe = longo.substr(1);
    ASSERT_EQ(item(("000000" + cabe).c_str(), "X", "1000", "UN", "100", "01"), 0);
    Textos v = chamadas_de({std::string(c.chamada) + "("});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].substr(0, std::strlen(c.chamada) + cabe.size() + 3), std::string(c.chamada) + "(\"" + cabe + "\"");
  }
}

// A last item number that is not the number (empty, a letter among its 4
// digits) is the library's failure: 30, no item sold and no discount given
// to an item of its first digits.
TEST_F(Venda, LastItemNumberThatIsNone) {
  modelo("MP4000FI");
  for (const char* resposta : {"12A4", "1X", ""}) {
    SCOPED_TRACE(resposta);
    bema.define("UltimoItemVendido.saida", resposta);
    bema.limpa();
    EXPECT_EQ(item("1", "X", "1000", "UN", "100", "01"), 30);
    EXPECT_EQ(texto_op("ECFIF_desconto_item", "200"), 30);
    EXPECT_EQ(chamadas_de({"VendeItem", "AcrescimoDesconto"}), Textos{});
  }
  bema.define("UltimoItemVendido.saida", "0012");
  EXPECT_EQ(texto_op("ECFIF_desconto_item", "200"), 0);
  EXPECT_EQ(chamadas_de({"AcrescimoDesconto"}), Textos{"AcrescimoDescontoItemMFD(\"12\",\"D\",\"$\",\"2,00\")"});
}

// A failed item is registered again by ECFIF_repete with its saved texts.
TEST_F(Venda, FailedItemIsRepeated) {
  modelo("MP4000FI");
  bema.define("UltimoItemVendido", "1|0|1");
  EXPECT_EQ(item("1", "X", "1000", "UN", "100", "01"), 0);
  EXPECT_EQ(item("2", "Y", "3000", "UN", "200", "02"), 41);  // the number before it unread
  EXPECT_EQ(bema.conta("VendeItemDepartamento"), 1);
  EXPECT_EQ(repete(), 0);
  Textos v = chamadas_de({"VendeItemDepartamento"});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1],
            "VendeItemDepartamento(\"00000000000002\",\"Y\",\"02\",\"2,000\",\"3,000\",\",00\",\",00\",\"01\",\"UN\")");
}

// The opening refused while the printer has the receipt open counts as done.
TEST_F(Venda, OpeningAnswerLost) {
  struct Caso {
    const char* flags;  // what the state read finds ("" the model's)
    int doc_antes;
    int resultado;
  };
  const Caso casos[] = {
      {"", 0, 0},    // the receipt opened: state 3
      {"3", 0, 0},   // state 6
      {"0", 8, 0},   // state 52: a movement, and the driver's old receipt
      {"0", 0, 40},  // state 2: refused
  };
  modelo("MP4000FI");
  bema.define("DataMovimento.saida", "010124");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.flags) + " " + std::to_string(c.doc_antes));
    bema.define("CancelaCupomMFD", "1");
    EXPECT_EQ(op("ECFIF_canc_cupom"), 0);
    bema.define("AbreCupomMFD.status", "6|0|0|196");
    bema.define("AbreCupomMFD.perdida", c.flags[0] == '\0' ? "1" : "0");
    if (c.flags[0] != '\0') bema.define("FlagsFiscais.saida", c.flags);
    bloco()[kDocAberto] = static_cast<unsigned char>(c.doc_antes);
    EXPECT_EQ(op("ECFIF_inicio_venda"), c.resultado);
    EXPECT_EQ(bloco()[kDocAberto], c.resultado == 0 ? 8 : 0);
    bema.define("FlagsFiscais.saida", "0");
  }
  // The refused one is opened by ECFIF_repete.
  bema.define("AbreCupomMFD.status", "6|0|0|0");
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(bloco()[kDocAberto], 8);
}

// Paper out refuses the opening before anything is sent.
TEST_F(Venda, OpeningWithoutPaper) {
  modelo("MP4000FI");
  bema.define("VerificaEstadoImpressora.saida", "6|0x80|0");
  EXPECT_EQ(op("ECFIF_inicio_venda"), 11);
  EXPECT_EQ(bema.conta("AbreCupomMFD"), 0);
  bema.define("VerificaEstadoImpressora.saida", "6|0|0");
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(bema.conta("AbreCupomMFD"), 1);
}

// Payments with nothing to pay, simulated receipts and tolerated errors.
TEST_F(Venda, Payments) {
  modelo("MP4000FI");
  // Value 0 with no value kept for the document: nothing to pay.
  EXPECT_EQ(paga(1, "0"), 0);
  EXPECT_EQ(paga(1, nullptr), 0);
  grava(kRepValor, "1000");
  EXPECT_EQ(paga(1, "000"), 2);
  EXPECT_EQ(chamadas_de({"EfetuaForma"}), Textos());
  // A simulated non-fiscal receipt (a withdrawal on an MFD model) only adds
  // the payment to its total.
  bloco()[kDocAberto] = 2;
  grava_int(kRepIndiceCnf, 29);
  EXPECT_EQ(paga(1, "600"), 0);
  EXPECT_EQ(paga(2, "400"), 0);
  EXPECT_EQ(total_pago(), 1000u);
  EXPECT_EQ(texto(kFormaUltimoPgto), "Cheque          ");
  EXPECT_EQ(chamadas_de({"EfetuaForma"}), Textos());
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  grava(kRepValor, "");
  EXPECT_EQ(paga(1, "600"), 1);
  // Not simulated: sent.
  grava_int(kRepIndiceCnf, 5);
  EXPECT_EQ(paga(1, "600"), 0);
  EXPECT_EQ(chamadas_de({"EfetuaForma"}), Textos({"EfetuaFormaPagamentoIndiceMFD(\"01\",\"6,00\",\"01\",\"\")"}));
  // Bad values and forms.
  bema.limpa();
  EXPECT_EQ(paga(1, "12,50"), 2);
  EXPECT_EQ(paga(1, "12345678901234"), 2);
  EXPECT_EQ(paga(0, "100"), 19);
  EXPECT_EQ(paga(21, "100"), 19);
  EXPECT_EQ(chamadas_de({"EfetuaForma"}), Textos());
}

// Extended error 22 means the printer took the payment; a payment without
// an answer is run again by ECFIF_repete with the same arguments.
TEST_F(Venda, PaymentToleranceAndRepetition) {
  modelo("MP4000FI");
  bema.define("EfetuaFormaPagamentoIndiceMFD", "-2|0|1");
  bema.define("EfetuaFormaPagamentoIndiceMFD.status", "6|0|0|22;6|0|0|0");
  EXPECT_EQ(paga(1, "100"), 0);
  EXPECT_EQ(paga(1, "100", "A"), 41);
  EXPECT_EQ(total_pago(), 100u);
  EXPECT_EQ(repete(), 0);
  Textos v = chamadas_de({"EfetuaForma"});
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], "EfetuaFormaPagamentoIndiceMFD(\"01\",\"1,00\",\"01\",\"A\")");
  EXPECT_EQ(v[1], v[2]);
  EXPECT_EQ(total_pago(), 200u);
}

// Which payments keep a record: by form index, or by the CV0909 table.
TEST_F(Venda, PaymentRecords) {
  struct Caso {
    const char* modelo;
    const char* tabela;  // TabelaFormasPagamento's return
    int forma;
    int registros;
  };
  const Caso casos[] = {
      {"MP4000FI", "1", 1, 0},   {"MP4000FI", "1", 2, 1}, {"MP20FI", "1", 3, 1}, {"MP4200FI", "1", 2, 1},  // "Cheque:1"
      {"MP4200FI", "1", 3, 0},    // "Cartao", flag 0
      {"MP4200FI", "1", 4, 1},    // the answer ends before its flag: counts as set
      {"MP4200FI", "1|0", 3, 1},  // the table not read for the flag: by index
      {"MP4200FI", "1|0", 1, 0},
  };
  // "Vale:" has an empty flag, so the table ends after its name.
  bema.define("modelo.formas", "Dinheiro|Cheque:1|Cartao|Vale:");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + std::to_string(c.forma) + " " + c.tabela);
    f<void (*)()>("ECFIF_fim_protocolo")();
    modelo(c.modelo);
    bloco()[kNPagamentos] = 0;
    bema.define("TabelaFormasPagamento", c.tabela);
    ASSERT_EQ(paga(c.forma, "100"), 0);
    EXPECT_EQ(bloco()[kNPagamentos], c.registros);
  }
}

// Fifty records at most: the oldest goes. A COO that cannot be read leaves
// the new record's COO empty, never an older payment's.
TEST_F(Venda, PaymentRecordsKeepTheLastFifty) {
  modelo("MP4000FI");
  bloco()[kNPagamentos] = 50;
  for (int i = 0; i < 50; ++i) {
    unsigned char* p = bloco() + kPagamentos + i * kTamPagamento;
    p[0] = static_cast<unsigned char>(i);
    std::strcpy(reinterpret_cast<char*>(p + 36), ("00" + std::to_string(1000 + i)).c_str());
  }
  bema.define("NumeroCupom.saida", "000777");
  ASSERT_EQ(paga(2, "123"), 0);
  EXPECT_EQ(bloco()[kNPagamentos], 50);
  EXPECT_EQ(pagamento(0).indice, 1u);
  EXPECT_EQ(pagamento(48).coo, "001049");
  EXPECT_EQ(pagamento(49).indice, 2u);
  EXPECT_EQ(pagamento(49).valor, "123");
  EXPECT_EQ(pagamento(49).coo, "000777");
  bema.define("NumeroCupom", "-2");
  bema.define("NumeroCupom.status", "6|0|0|999");
  ASSERT_EQ(paga(2, "456"), 0);
  EXPECT_EQ(pagamento(48).coo, "000777");
  EXPECT_EQ(pagamento(49).valor, "456");
  EXPECT_EQ(pagamento(49).coo, "");
}

// The closing's lost answers: extended error 66, or the printer with no
// receipt open; otherwise it fails and is repeated.
TEST_F(Venda, ClosingAnswerLost) {
  modelo("MP4000FI");
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  ASSERT_EQ(publicit(0, "OBRIGADO"), 0);
  bema.define("TerminaFechamentoCupom.status", "6|0|0|46");
  EXPECT_EQ(op("ECFIF_fim_venda"), 6);  // still open: the failure stays
  EXPECT_EQ(bloco()[kDocAberto], 8);
  EXPECT_EQ(bloco()[0], 1);
  bema.define("TerminaFechamentoCupom.status", "6|0|0|66");
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(bloco()[0], 0);
  // The printer closed it though the answer was lost: state 2 or 52.
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  bema.define("TerminaFechamentoCupom.status", "6|0|0|46");
  bema.define("TerminaFechamentoCupom.perdida", "1");
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_NE(log().find("fim_venda()=6, tratado como OK."), std::string::npos);
}

// With a non-fiscal receipt open the closing closes that one instead.
TEST_F(Venda, ClosingWithANonFiscalReceiptOpen) {
  modelo("MP4000FI");
  bloco()[kDocAberto] = 2;
  bema.define("DataMovimento.saida", "010124");
  grava_int(kRepIndiceCnf, 5);
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_EQ(chamadas_de({"Termina", "Fecha"}), Textos({"FechaRecebimentoNaoFiscalMFD(\"\")"}));
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

// The promotional lines: cut to the columns, the wide ones spread.
TEST_F(Venda, PromotionalLines) {
  modelo("MP40FI");  // 40 columns
  ASSERT_EQ(op("ECFIF_inicio_venda"), 0);
  ASSERT_EQ(publicit(0, std::string(45, 'A').c_str()), 0);
  ASSERT_EQ(publicit(2, ("!" + std::string(25, 'B')).c_str()), 0);
  ASSERT_EQ(publicit(3, "P\xe3o"), 0);
  std::string largo;
  for (int i = 0; i < 20; ++i) largo += "B ";
  EXPECT_EQ(op("ECFIF_fim_venda"), 0);
  EXPECT_EQ(chamadas_de({"Termina"}),
            Textos({"TerminaFechamentoCupom(\"" + std::string(40, 'A') + "\\r\\n" + largo + "\\r\\nPao\\r\\n\")"}));
}

// Item and subtotal adjustments and cancellations, by kind of model.
TEST_F(Venda, AdjustmentsAndCancellations) {
  struct Caso {
    const char* modelo;
    Textos esperado;
  };
  const std::string cliente = "\"" + campo("123", 20) + "\",\"" + campo("ANA", 30) + "\",\"" + campo("", 79) + "\"";
  const Caso casos[] = {
      {"MP4000FI",
       {"AcrescimoDescontoItemMFD(\"3\",\"D\",\"$\",\"1,50\")", "AcrescimoDescontoItemMFD(\"7\",\"A\",\"$\",\",05\")",
        "AcrescimoDescontoItemMFD(\"12\",\"D\",\"$\",\"2,00\")", "AcrescimoDescontoSubtotalMFD(\"D\",\"$\",\"1,00\")",
        "AcrescimoDescontoSubtotalMFD(\"A\",\"$\",\",50\")", "CancelaItemGenerico(\"005\")",
        "CancelaCupomMFD(" + cliente + ")", "CancelaCupomMFD(" + cliente + ")"}},
      {"MP20FI",
       {"IniciaFechamentoCupom(\"D\",\"$\",\"1,00\")", "IniciaFechamentoCupom(\"A\",\"$\",\",50\")",
        "CancelaItemGenerico(\"005\")", "CancelaCupom()", "CancelaCupom()"}},
      {"MP4200FI",
       {"AcrescimoDescontoItemCV0909(\"3\",\"D\",\"$\",\"1,50\")",
        "AcrescimoDescontoItemCV0909(\"7\",\"A\",\"$\",\",05\")",
        "AcrescimoDescontoItemCV0909(\"12\",\"D\",\"$\",\"2,00\")",
        "AcrescimoDescontoSubtotalCV0909(\"D\",\"$\",\"1,00\")", "AcrescimoDescontoSubtotalCV0909(\"A\",\"$\",\",50\")",
        "CancelaItemGenerico(\"005\")", "CancelaCupomAtualCV0909()", "NumeroCupomCV0909()",
        "CancelaCupomCV0909(\"000004711\")"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    f<void (*)()>("ECFIF_fim_protocolo")();
    modelo(c.modelo);
    bema.define("UltimoItemVendido.saida", "0012");
    bema.define("NumeroCupomCV0909.saida", "000004711");
    identifica(1, "123");
    identifica(2, "ANA");
    bema.limpa();
    const bool antiga = std::string(c.modelo) == "MP20FI";
    EXPECT_EQ(posicao_op("ECFIF_desc_item_pos", 3, "150"), antiga ? 15 : 0);
    EXPECT_EQ(posicao_op("ECFIF_acresc_item_pos", 7, "5"), antiga ? 15 : 0);
    EXPECT_EQ(texto_op("ECFIF_desconto_item", "200"), antiga ? 15 : 0);
    EXPECT_EQ(texto_op("ECFIF_desconto_subtot", "100"), 0);
    EXPECT_EQ(texto_op("ECFIF_acresc_subtot", "50"), 0);
    EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(5), 0);
    EXPECT_EQ(op("ECFIF_canc_cupom"), 0);
    EXPECT_EQ(op("ECFIF_canc_anterior"), 0);
    EXPECT_EQ(chamadas_de({"Acrescimo", "IniciaFechamento", "Cancela", "NumeroCupomCV0909"}), c.esperado);
  }
}

// Positions the printer's fields cannot hold are refused before anything is sent.
TEST_F(Venda, BadPositions) {
  modelo("MP4000FI");
  auto cancela = f<int (*)(int)>("ECFIF_canc_it_posic");
  EXPECT_EQ(cancela(1000), 2);
  EXPECT_EQ(cancela(0), 2);
  EXPECT_EQ(cancela(-1), 2);
  EXPECT_EQ(posicao_op("ECFIF_desc_item_pos", 0, "100"), 2);
  EXPECT_EQ(posicao_op("ECFIF_desc_item_pos", 1, "1x"), 2);
  EXPECT_EQ(chamadas_de({"Acrescimo", "Cancela"}), Textos());
}

// Each adjustment keeps its arguments for ECFIF_repete; repeat codes 5 and
// 6 run the cancellations that set them.
TEST_F(Venda, FailedAdjustmentsAreRepeated) {
  modelo("MP4000FI");
  const char* funcoes[] = {"AcrescimoDescontoItemMFD", "AcrescimoDescontoSubtotalMFD", "CancelaItemGenerico",
                           "CancelaCupomMFD"};
  for (const char* fn : funcoes) bema.define(fn, "0|1");
  EXPECT_EQ(posicao_op("ECFIF_acresc_item_pos", 4, "321"), 41);
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(texto_op("ECFIF_acresc_subtot", "77"), 41);
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_canc_it_posic")(9), 41);
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(op("ECFIF_canc_cupom"), 41);
  EXPECT_EQ(repete(), 0);
  bema.define("CancelaCupomMFD", "0|1");
  EXPECT_EQ(op("ECFIF_canc_anterior"), 41);
  EXPECT_EQ(repete(), 0);
  Textos v = chamadas_de({"Acrescimo", "Cancela"});
  ASSERT_EQ(v.size(), 10u);
  for (std::size_t i = 0; i < v.size(); i += 2) EXPECT_EQ(v[i], v[i + 1]);
  EXPECT_EQ(v[0], "AcrescimoDescontoItemMFD(\"4\",\"A\",\"$\",\"3,21\")");
}

// Subtotal and total by the printer's flags; three tries each, then the
// repetition.
TEST_F(Venda, SubtotalAndTotal) {
  struct Caso {
    const char* flags;
    int doc;
    int indice_cnf;
    const char* valor;
    Textos esperado;
  };
  const Caso casos[] = {
      {"1", 8, 0, "", {"SubTotalizaCupomMFD()", "SubTotalizaCupomMFD()", "TotalizaCupomMFD()"}},
      {"3", 8, 0, "", {}},  // totalled already
      {"0", 2, 5, "100", {"SubTotalizaRecebimentoMFD()", "SubTotalizaRecebimentoMFD()", "TotalizaRecebimentoMFD()"}},
      {"0", 2, 29, "100", {}},  // a simulated receipt: the printer has none
      {"0", 2, 5, "", {}},      // no value
      {"0", 0, 5, "100", {}},
  };
  modelo("MP4000FI");
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.flags) + " " + std::to_string(c.indice_cnf));
    bema.limpa();
    bema.define("FlagsFiscais.saida", c.flags);
    bloco()[kDocAberto] = static_cast<unsigned char>(c.doc);
    grava_int(kRepIndiceCnf, c.indice_cnf);
    grava(kRepValor, c.valor);
    grava(kTotalPago, "1234567");
    bloco()[kEstadoDia] = 32;
    EXPECT_EQ(texto_op("ECFIF_guarda_subtotal", "a"), 0);
    EXPECT_EQ(texto_op("ECFIF_imprime_total", "b"), 0);
    EXPECT_EQ(chamadas_de({"SubTotaliza", "Totaliza"}), c.esperado);
    EXPECT_EQ(total_pago(), 0u);
    EXPECT_EQ(bloco()[kEstadoDia], 16);
  }
  bema.limpa();
  bema.define("FlagsFiscais.saida", "1");
  bema.define("TotalizaCupomMFD", "0");
  EXPECT_EQ(texto_op("ECFIF_imprime_total", "b"), 41);
  EXPECT_EQ(bema.conta("TotalizaCupomMFD"), 3);
  EXPECT_NE(log().find("executa_retentando[3/3]=41."), std::string::npos);
  bema.define("TotalizaCupomMFD", "1");
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(bema.conta("TotalizaCupomMFD"), 4);
}

TEST_F(Venda, CapabilityAnswers) {
  struct Caso {
    const char* modelo;
    int pode_desc, suporta_pos, anteriores;
  };
  const Caso casos[] = {
      {"MP20FI", 1, 0, 100}, {"MP4000FI", 0, 1, 300}, {"MP4200FI", 0, 1, 300}, {"MP2100TH", 1, 0, 100}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    f<void (*)()>("ECFIF_fim_protocolo")();
    modelo(c.modelo);
    EXPECT_EQ(op("ECFIF_pode_desc_item"), c.pode_desc);
    EXPECT_EQ(op("ECFIF_pode_acres_item"), c.pode_desc);
    EXPECT_EQ(op("ECFIF_suporta_desc_item_pos"), c.suporta_pos);
    EXPECT_EQ(op("ECFIF_max_itens_anteriores"), c.anteriores);
  }
  f<void (*)()>("ECFIF_fim_protocolo")();
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 1);
  bema.define("FlagsFiscais.saida", "32");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 0);
  bema.define("FlagsFiscais.saida", "0");
  bema.define("FlagsFiscais", "-2");
  bema.define("FlagsFiscais.status", "6|0|0|999");
  EXPECT_EQ(op("ECFIF_pode_canc_anterior"), 0);
}

TEST_F(Venda, ItemLimitAndMultiplication) {
  struct Caso {
    const char* opcao;
    int maximo;
  };
  for (const Caso& c : {Caso{"0", 999}, Caso{"1500", 999}, Caso{"250", 250}, Caso{"-3", 999}, Caso{"999", 999}}) {
    SCOPED_TRACE(c.opcao);
    ASSERT_EQ(opcao((std::string("ECFBEMATECH_MAXIMO_DE_ITENS=") + c.opcao).c_str()), 1);
    EXPECT_EQ(op("ECFIF_maximo_de_itens"), c.maximo);
  }
  EXPECT_EQ(op("ECFIF_maximo_de_itens"), 999);
  // Logged only when the answer changes.
  const std::string l = log();
  std::size_t n = 0;
  for (std::size_t p = l.find("maximo_de_itens()=999."); p != std::string::npos;
       p = l.find("maximo_de_itens()=999.", p + 1))
    ++n;
  EXPECT_EQ(n, 2u);
  for (const Caso& c : {Caso{"3", 2}, Caso{"7", 0}, Caso{"1", 0}, Caso{"2", 1}, Caso{"0", 0}}) {
    SCOPED_TRACE(c.opcao);
    ASSERT_EQ(opcao((std::string("ECFBEMATECH_MULTIPLIC=") + c.opcao).c_str()), 1);
    EXPECT_EQ(op("ECFIF_modo_multiplicacao"), c.maximo);
  }
}

}  // namespace
