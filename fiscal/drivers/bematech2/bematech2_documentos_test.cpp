// The Bematech driver's documents besides the fiscal receipt, loaded by file
// name over the stand-in: withdrawals and supplies the driver keeps itself,
// linked receipts opened from the payment records, the report type file,
// the pending lines and the closings that find another document open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"
#include "yvtest.hpp"

namespace {

using bematech2_teste::Bematech;
using Textos = std::vector<std::string>;

class Documentos : public Bematech {
 protected:
  int inicia(unsigned indice) { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(indice); }
  int registra(unsigned indice, const char* valor) {
    return f<int (*)(unsigned, const char*)>("ECFIF_registra_em_cnf")(indice, valor);
  }
  int paga(int forma, const char* valor) {
    using F = int (*)(int, const char*, const char*, const char*);
    return f<F>("ECFIF_forma_de_pagamento")(forma, valor, "", "");
  }
  int linha(const char* t) { return f<int (*)(const char*)>("ECFIF_imprime_linha")(t); }
  int expandido(const char* t) { return f<int (*)(const char*)>("ECFIF_imprime_expandido")(t); }
  int relatorio(int tipo) { return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(tipo); }
  std::string pendentes() { return texto(kLinhasPendentes); }

  // A payment record as the sale stores it.
  void registro(int i, uint32_t indice, const std::string& forma, const std::string& valor, const std::string& coo) {
    unsigned char* p = bloco() + kPagamentos + i * kTamPagamento;
    std::memcpy(p, &indice, 4);
    grava(kPagamentos + i * kTamPagamento + 4, forma);
    grava(kPagamentos + i * kTamPagamento + 21, valor);
    grava(kPagamentos + i * kTamPagamento + 36, coo);
  }

  static constexpr int kLinhasPendentes = 3425;
};

// A withdrawal on an MFD model sends one call at the closing, with the value.
TEST_F(Documentos, WithdrawalKeptUntilTheClosing) {
  modelo("MP4000FI");
  ASSERT_EQ(inicia(29), 0);
  EXPECT_EQ(bloco()[kDocAberto], 2);
  EXPECT_EQ(bloco()[kEstadoDia], 16);
  ASSERT_EQ(registra(29, "1500"), 0);
  ASSERT_EQ(paga(1, "1500"), 0);
  EXPECT_EQ(chamadas_de({"Sangria", "Suprimento", "AbreRecebimento", "EfetuaRecebimento", "EfetuaForma"}), Textos());
  ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(chamadas_de({"Sangria", "Suprimento", "Fecha"}), Textos({"Sangria(\"15,00\")"}));
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(texto(kRepValor), "");
}

// The kept documents by kind of model, and a zero value cancelling.
// A withdrawal the printer refused is no document of the printer: the
// printer's state neither makes it done nor gets a receipt cancelled. The
// failure is answered and the repeat sends the same value once.
TEST_F(Documentos, RefusedWithdrawalIsAnsweredAndKeptForTheRepeat) {
  modelo("MP4000FI");
  ASSERT_EQ(inicia(29), 0);
  ASSERT_EQ(registra(29, "1500"), 0);
  bema.limpa();
  bema.define("Sangria.status", "6|0|0|46;6|0|0|0");
  EXPECT_EQ(op("ECFIF_fim_cnf"), 6);
  EXPECT_EQ(bloco()[kDocAberto], 2);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(chamadas_de({"Sangria", "Suprimento", "Cancela", "Fecha"}),
            Textos({"Sangria(\"15,00\")", "Sangria(\"15,00\")"}));
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

// A registration refused for its value keeps the amount registered before
// it: the closing sends the one the POS had accepted, on the MFD models'
// withdrawal and on the older models' kept receipts alike.
TEST_F(Documentos, RefusedRegistrationLeavesTheKeptValue) {
  struct Caso {
    const char* modelo;
    unsigned indice;
    const char* recusado;
    Textos chamadas;
  };
  const Caso casos[] = {
      {"MP4000FI", 29, "12345678901234", {"Sangria(\"1,50\")"}},
      {"MP4000FI", 29, "1,50", {"Sangria(\"1,50\")"}},
      {"MP20FI", 7, "12345678901234", {"RecebimentoNaoFiscal(\"07\",\"1,50\",\"Dinheiro\")"}},
      {"MP20FI", 7, "1,50", {"RecebimentoNaoFiscal(\"07\",\"1,50\",\"Dinheiro\")"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.recusado);
    carrega();
    modelo(c.modelo);
    bema.limpa();
    ASSERT_EQ(inicia(c.indice), 0);
    ASSERT_EQ(registra(c.indice, "150"), 0);
    const std::string antes(reinterpret_cast<const char*>(bloco()), 3967);
    EXPECT_EQ(registra(c.indice, c.recusado), 2);
    EXPECT_EQ(registra(c.indice + 100, "150"), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bloco()), 3967), antes);
    ASSERT_EQ(paga(1, "150"), 0);
    ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(chamadas_de({"Sangria", "Suprimento", "RecebimentoNaoFiscal"}), c.chamadas);
  }
}

TEST_F(Documentos, KeptDocumentsByModel) {
  struct Caso {
    const char* modelo;
    unsigned indice;
    const char* valor;
    Textos chamadas;
  };
  const Caso casos[] = {
      {"MP4000FI", 30, "250", {"Suprimento(\"2,50\",\"Dinheiro\")"}},
      {"MP20FI", 7, "250", {"RecebimentoNaoFiscal(\"07\",\"2,50\",\"Dinheiro\")"}},
      {"MP20FI", 52, "99", {"Sangria(\",99\")"}},
      {"MP4200FI", 1, "1000", {"SuprimentoCV0909(\"10,00\",\"\")"}},
      {"MP4200FI", 2, "1000", {"SangriaCV0909(\"10,00\",\"\")"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + std::to_string(c.indice));
    carrega();
    modelo(c.modelo);
    bema.limpa();
    ASSERT_EQ(inicia(c.indice), 0);
    ASSERT_EQ(registra(c.indice, c.valor), 0);
    ASSERT_EQ(paga(1, c.valor), 0);
    ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(chamadas_de({"Sangria", "Suprimento", "RecebimentoNaoFiscal"}), c.chamadas);
  }
}

TEST_F(Documentos, ZeroValue) {
  modelo("MP4000FI");
  ASSERT_EQ(inicia(29), 0);
  // Refused, nothing kept: no repeat of it, and the closing has no value.
  EXPECT_EQ(registra(29, "0"), 2);
  EXPECT_EQ(texto(kRepValor), "");
  EXPECT_EQ(repete(), 0);
  EXPECT_EQ(chamadas_de({"Sangria"}), Textos());
  // Closed with no value: cancelled instead.
  ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(chamadas_de({"Sangria", "CancelaCupom"}).size(), 1u);
  EXPECT_EQ(chamadas_de({"Sangria"}), Textos());
  // Not open: 1.
  grava(kDocAberto, "");
  EXPECT_EQ(registra(29, "100"), 1);
}

// A receipt of the printer's own: opened, registered and closed there.
TEST_F(Documentos, PrinterReceipt) {
  modelo("MP4000FI");
  ASSERT_EQ(inicia(5), 0);
  ASSERT_EQ(registra(5, "150"), 0);
  ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(chamadas_de({"AbreRecebimento", "EfetuaRecebimento", "FechaRecebimento"}),
            Textos({"AbreRecebimentoNaoFiscalMFD(\"" + std::string(20, ' ') + "\",\"" + std::string(30, ' ') +
                        "\",\"" + std::string(79, ' ') + "\")",
                    "EfetuaRecebimentoNaoFiscalMFD(\"05\",\"1,50\")", "FechaRecebimentoNaoFiscalMFD(\"\")"}));
  // The older models have none.
  carrega();
  modelo("MP20FI");
  EXPECT_EQ(registra(51, "100"), 1);
  EXPECT_EQ(inicia(51), 0);  // every index is kept on the older models
  EXPECT_EQ(registra(60, "100"), 0);
}

// Linked receipts: the newest record first, the next older when refused.
TEST_F(Documentos, LinkedReceipt) {
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 1);
  registro(0, 3, "Cartao", "1000", "000012");
  registro(1, 3, "Cartao", "2000", "000013");
  registro(2, 4, "Debito", "3000", "000014");
  bloco()[kNPagamentos] = 3;
  bema.define("AbreComprovanteNaoFiscalVinculadoMFD.status", "6|0|0|1;6|0|0|0");
  ASSERT_EQ(op("ECFIF_cnf_vinculado"), 0);
  const std::string cliente = "\"" + std::string(20, ' ') + "\",\"" + std::string(30, ' ') + "\",\"" +
                              std::string(79, ' ') + "\"";
  EXPECT_EQ(chamadas_de({"AbreComprovante"}),
            Textos({"AbreComprovanteNaoFiscalVinculadoMFD(\"Debito\",\"30,00\",\"14\"," + cliente + ")",
                    "AbreComprovanteNaoFiscalVinculadoMFD(\"Cartao\",\"20,00\",\"13\"," + cliente + ")"}));
  EXPECT_EQ(bloco()[kNPagamentos], 1);
  EXPECT_EQ(bloco()[kDocAberto], 4);
  // The CV0909 models name the record by its position and form index.
  carrega();
  modelo("MP4200FI");
  registro(0, 2, "Cheque", "500", "000000077");
  bloco()[kNPagamentos] = 1;
  bema.limpa();
  ASSERT_EQ(op("ECFIF_cnf_vinculado"), 0);
  EXPECT_EQ(chamadas_de({"AbreComprovante"}),
            Textos({"AbreComprovanteNaoFiscalVinculadoCV0909(\"1\",\"2\",\"1\",\"1\"," + cliente + ")"}));
}

// A record's COO past the maker's 6 digits (leading zeros not counting) is
// no COO: that record is dropped unsent, where its last 6 digits linked
// the receipt to another; the next older one is taken.
TEST_F(Documentos, LinkedReceiptRecordWithACooPastItsDigits) {
  modelo("MP4000FI");
  registro(0, 3, "Cartao", "2000", "000013");
  registro(1, 4, "Debito", "3000", "1000014");
  bloco()[kNPagamentos] = 2;
  ASSERT_EQ(op("ECFIF_cnf_vinculado"), 0);
  EXPECT_EQ(chamadas_de({"AbreComprovante"}),
            Textos({"AbreComprovanteNaoFiscalVinculadoMFD(\"Cartao\",\"20,00\",\"13\",\"" + std::string(20, ' ') +
                    "\",\"" + std::string(30, ' ') + "\",\"" + std::string(79, ' ') + "\")"}));
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  // The older models alike; none left: 1.
  carrega();
  modelo("MP20FI");
  registro(0, 4, "Debito", "3000", "01000014");
  bloco()[kNPagamentos] = 1;
  bema.limpa();
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 1);
  EXPECT_TRUE(chamadas_de({"AbreComprovante"}).empty());
}

// The report type from "YRELATG.TMP", the default otherwise.
TEST_F(Documentos, ReportTypeFile) {
  struct Caso {
    const char* arquivo;
    const char* tipo;
  };
  const Caso casos[] = {{"05\n", "05"}, {"7\n", "07"}, {"123\n", "01"}, {"7", "01"}, {"x\n", "01"}, {nullptr, "01"}};
  modelo("MP4000FI");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo != nullptr ? c.arquivo : "(none)");
    std::filesystem::remove("YRELATG.TMP");
    if (c.arquivo != nullptr) yvtest::write_file("YRELATG.TMP", c.arquivo);
    bema.limpa();
    ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
    EXPECT_EQ(chamadas_de({"AbreRelatorio"}), Textos({std::string("AbreRelatorioGerencialMFD(\"") + c.tipo + "\")"}));
    EXPECT_EQ(bloco()[kDocAberto], 1);
  }
  // A type the printer refuses: the default once more.
  yvtest::write_file("YRELATG.TMP", "09\n");
  bema.limpa();
  bema.define("AbreRelatorioGerencialMFD.status", "6|0|0|1;6|0|0|0");
  EXPECT_EQ(op("ECFIF_abre_relatorio"), 0);
  EXPECT_EQ(chamadas_de({"AbreRelatorio"}),
            Textos({"AbreRelatorioGerencialMFD(\"09\")", "AbreRelatorioGerencialMFD(\"01\")"}));
  EXPECT_EQ(yvtest::read_file("YRELATG.TMP"), "09\n");
  // The older models have no report.
  carrega();
  modelo("MP20FI");
  EXPECT_EQ(relatorio(3), 15);
  EXPECT_EQ(op("ECFIF_tem_relger"), 0);
}

// A report type past the maker's 2-digit field, or below 0, opens no
// report (2, and the repeat keeps it), where its last two digits opened
// another; a default type past it leaves the report unopened too.
TEST_F(Documentos, ReportTypeThatDoesNotFitIsRefused) {
  modelo("MP4000FI");
  for (int tipo : {100, 105, -1}) {
    SCOPED_TRACE(tipo);
    bema.limpa();
    EXPECT_EQ(relatorio(tipo), 2);
    EXPECT_TRUE(chamadas_de({"AbreRelatorio"}).empty());
    EXPECT_EQ(bloco()[kDocAberto], 0);
  }
  // Nothing of a refused call is kept: no repeat of it.
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_TRUE(chamadas_de({"AbreRelatorio"}).empty());
  bema.limpa();
  EXPECT_EQ(relatorio(99), 0);
  EXPECT_EQ(chamadas_de({"AbreRelatorio"}), Textos({"AbreRelatorioGerencialMFD(\"99\")"}));
}

// Pending lines: a full-width line without LF, sent before passing 511
// bytes and before the closing.
TEST_F(Documentos, PendingLines) {
  modelo("MP4000FI");  // 48 columns
  ASSERT_EQ(relatorio(2), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_linha")(nullptr), 0);
  ASSERT_EQ(linha("UM"), 0);
  const std::string cheia(48, 'X');
  ASSERT_EQ(linha((cheia + "YY").c_str()), 0);
  EXPECT_EQ(pendentes(), "\nUM\n" + cheia);
  EXPECT_EQ(chamadas_de({"Usa"}), Textos());
  // 484 bytes kept: one more full line would pass 511, so they go first.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(linha(cheia.c_str()), 0);
  EXPECT_EQ(chamadas_de({"Usa"}), Textos());
  ASSERT_EQ(linha(cheia.c_str()), 0);
  ASSERT_EQ(chamadas_de({"Usa"}).size(), 1u);
  EXPECT_EQ(pendentes(), cheia);
  ASSERT_EQ(linha("FIM"), 0);
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_EQ(chamadas_de({"Usa", "Fecha"}).back(), "FechaRelatorioGerencial()");
  EXPECT_EQ(chamadas_de({"Usa"}).back(), "UsaRelatorioGerencialMFD(\"" + cheia + "FIM\\n\")");
  EXPECT_EQ(bloco()[kDocAberto], 0);
  EXPECT_EQ(pendentes(), "");
}

TEST_F(Documentos, PendingLinesSendResults) {
  modelo("MP4000FI");
  ASSERT_EQ(relatorio(2), 0);
  // 1 counts as printed; the lines go.
  ASSERT_EQ(linha("A"), 0);
  bema.define("UsaRelatorioGerencialMFD.status", "6|0|0|2");
  EXPECT_EQ(expandido("B"), 0);
  EXPECT_EQ(pendentes(), "");
  // Another failure: both calls tried; the lines kept for the next send.
  bema.define("UsaRelatorioGerencialMFD.status", "6|0|0|1");
  bema.define("UsaComprovanteNaoFiscalVinculado.status", "6|0|0|1");
  ASSERT_EQ(linha("C"), 0);
  bema.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_expandido")("D"), 2);
  // (the report's call answered 1 above, so the linked receipt's took the
  // lines and goes first now)
  EXPECT_EQ(bloco()[kDocAberto], 4);
  EXPECT_EQ(chamadas_de({"Usa"}), Textos({"UsaComprovanteNaoFiscalVinculado(\"C\\n\")", "UsaRelatorioGerencialMFD(\"C\\n\")",
                                          "UsaComprovanteNaoFiscalVinculado(\"\x0e" "D\\n\")",
                                          "UsaRelatorioGerencialMFD(\"\x0e" "D\\n\")"}));
  // Before a closing the lines that cannot go are dropped.
  ASSERT_EQ(linha("E"), 0);
  EXPECT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_EQ(pendentes(), "");
}

// Each closing closes the document the printer has open.
TEST_F(Documentos, ClosingsRedirect) {
  modelo("MP4000FI");
  bema.define("DataMovimento.saida", "010124");
  bloco()[kDocAberto] = 4;  // a linked receipt
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_EQ(chamadas_de({"Fecha"}), Textos({"FechaComprovanteNaoFiscalVinculado()"}));
  bloco()[kDocAberto] = 1;  // a report
  bema.limpa();
  ASSERT_EQ(op("ECFIF_fim_cnf_vinc"), 0);
  EXPECT_EQ(chamadas_de({"Fecha"}), Textos({"FechaRelatorioGerencial()"}));
  // A closing the printer refuses with nothing open counts as done.
  bloco()[kDocAberto] = 4;
  bema.define("FechaComprovanteNaoFiscalVinculado.status", "6|0|0|66");
  EXPECT_EQ(op("ECFIF_fim_cnf_vinc"), 0);
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

}  // namespace
