// The Daruma driver's documents over the stand-in: withdrawals made whole at
// the closing, reports and linked receipts and their closings, the gathered
// text, the spacing with the cut, and the document station, barcodes and
// the linked receipt's second copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daruma2_teste.hpp"

namespace {

using daruma2_teste::Daruma;

class DarumaDocumentos : public Daruma {
 protected:
  void prepara(const std::string& nome = "FS600", const std::string& valores = "32") {
    drm.define("info.139", valores);
    drm.define("info.113", "1");
    modelo(nome);
  }
  int inicia_cnf(unsigned i) { return f<int (*)(unsigned)>("ECFIF_inicia_cnf")(i); }
  int registra(unsigned i, const char* v) { return f<int (*)(unsigned, const char*)>("ECFIF_registra_em_cnf")(i, v); }
  int linha(const char* t) { return f<int (*)(const char*)>("ECFIF_imprime_linha")(t); }
  int relatorio() { return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(1); }
  int cheque(const char* valor, const char* t1 = "", const char* t2 = "", const char* t3 = "",
             const char* data = "150324", const char* banco = "1") {
    return f<int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                     const char*)>("ECFCHQ_imprime_cheque")("FULANO", "SAO PAULO", data, banco, valor, t1, t2, t3);
  }
  // Calls of the framework that print or move a document.
  std::vector<std::string> documentos() {
    std::vector<std::string> v;
    for (const std::string& c : drm.chamadas("i")) v.push_back(c);
    return v;
  }
};

TEST_F(DarumaDocumentos, WithdrawalMadeWholeAtTheClosing) {
  prepara("FS600", "32");
  ASSERT_EQ(inicia_cnf(1), 0);
  ASSERT_EQ(registra(1, "1000"), 0);
  drm.limpa();
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(documentos(), std::vector<std::string>{"iSangria_ECF_Daruma(\"00000010,00\",\"\")"});
}

TEST_F(DarumaDocumentos, SupplyRepeatedAfterAFailedClosing) {
  prepara("FS600", "33");
  ASSERT_EQ(inicia_cnf(2), 0);
  ASSERT_EQ(registra(2, "1000"), 0);
  drm.define("iSuprimento_ECF_Daruma.erro", "14;0");
  drm.define("iCFCancelar_ECF_Daruma.erro", "14");
  EXPECT_EQ(op("ECFIF_fim_cnf"), 15);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(drm.chamadas("iSuprimento_ECF_Daruma"),
            (std::vector<std::string>{"iSuprimento_ECF_Daruma(\"0000010,000\",\"\")",
                                      "iSuprimento_ECF_Daruma(\"0000010,000\",\"\")"}));
}

// A withdrawal the framework refused, or left unanswered (result 0), is no
// document of the printer: neither a fiscal receipt's cancellation nor a
// non-fiscal receipt's closing goes after it. The failure is answered, the
// amount stays, and the repeat sends the same withdrawal once.
TEST_F(DarumaDocumentos, RefusedWithdrawalIsAnsweredAndKeptForTheRepeat) {
  struct Caso {
    const char* chave;
    const char* valor;
    int resultado;
  };
  for (const Caso& c : {Caso{"iSangria_ECF_Daruma.erro", "14;0", 15}, Caso{"iSangria_ECF_Daruma", "0;1", 41}}) {
    SCOPED_TRACE(c.chave);
    carrega("libyvfpdaruma2.so.u64");
    prepara("FS600", "32");
    ASSERT_EQ(inicia_cnf(1), 0);
    ASSERT_EQ(registra(1, "1000"), 0);
    drm.limpa();
    drm.define(c.chave, c.valor);
    EXPECT_EQ(op("ECFIF_fim_cnf"), c.resultado);
    EXPECT_EQ(bloco()[kDocAberto], 2);
    EXPECT_EQ(op("ECFIF_repete"), 0);
    EXPECT_EQ(documentos(), (std::vector<std::string>{"iSangria_ECF_Daruma(\"00000010,00\",\"\")",
                                                      "iSangria_ECF_Daruma(\"00000010,00\",\"\")"}));
    EXPECT_EQ(bloco()[kDocAberto], 0);
    drm.remove(c.chave);
  }
}

// The amount goes into the framework's field at the closing (10 digits,
// with 3 value decimals one fewer): a registration that would take the sum
// past it, or a value that is not digits, is refused and leaves the sum as
// it was; a closing with nothing registered prints no withdrawal of 0,00.
TEST_F(DarumaDocumentos, WithdrawalAmountThatDoesNotFitIsRefusedAtTheRegistration) {
  for (auto [valores, cabe, campo] : {std::tuple{"32", "9999999999", "99999999,99"},
                                      {"33", "999999999", "9999999,990"}}) {
    SCOPED_TRACE(valores);
    carrega("libyvfpdaruma2.so.u64");
    prepara("FS600", valores);
    ASSERT_EQ(inicia_cnf(1), 0);
    const std::string demais = std::string(cabe) + "9";
    for (const char* v : {demais.c_str(), "12345678901234567890", "10,00", "1a"}) EXPECT_EQ(registra(1, v), 2) << v;
    drm.limpa();
    EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(drm.conta("iSangria_ECF_Daruma"), 0);
    ASSERT_EQ(inicia_cnf(1), 0);
    ASSERT_EQ(registra(1, cabe), 0);
    EXPECT_EQ(registra(1, "1"), 2);
    drm.limpa();
    ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
    EXPECT_EQ(drm.chamadas("iSangria_ECF_Daruma"),
              std::vector<std::string>{"iSangria_ECF_Daruma(\"" + std::string(campo) + "\",\"\")"});
  }
}

TEST_F(DarumaDocumentos, ZeroWithdrawalIsCancelled) {
  prepara();
  ASSERT_EQ(inicia_cnf(1), 0);
  EXPECT_EQ(registra(1, "0"), 2);
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(drm.conta("iSangria_ECF_Daruma"), 0);
  EXPECT_EQ(drm.conta("iCFCancelar_ECF_Daruma") + drm.conta("iCNFCancelar_ECF_Daruma"), 1);
}

TEST_F(DarumaDocumentos, NonFiscalReceipt) {
  prepara();
  EXPECT_EQ(registra(3, "500"), 1);  // no receipt open
  ASSERT_EQ(inicia_cnf(3), 0);
  EXPECT_EQ(drm.conta("iCNFAbrirPadrao_ECF_Daruma"), 1);
  EXPECT_EQ(registra(3, "500"), 0);
  EXPECT_EQ(ultima("iCNFReceberSemDesc_ECF_Daruma"), "iCNFReceberSemDesc_ECF_Daruma(\"3\",\"00000005,00\")");
  EXPECT_EQ(registra(21, "500"), 2);
  EXPECT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(drm.conta("iCNFEncerrarPadrao_ECF_Daruma"), 1);
  EXPECT_EQ(bloco()[kDocAberto], 0);
}

// A closing of either kind closes the document the printer has open.
TEST_F(DarumaDocumentos, ClosingsFollowThePrinter) {
  prepara();
  bloco()[kNPagamentos] = 1;
  ASSERT_EQ(op("ECFIF_cnf_vinculado"), 0);
  EXPECT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_EQ(drm.conta("iCCDFechar_ECF_Daruma"), 1);
  EXPECT_EQ(drm.conta("iRGFechar_ECF_Daruma"), 0);
  ASSERT_EQ(relatorio(), 0);
  EXPECT_EQ(op("ECFIF_fim_cnf_vinc"), 0);
  EXPECT_EQ(drm.conta("iRGFechar_ECF_Daruma"), 1);
  EXPECT_EQ(drm.conta("iCCDFechar_ECF_Daruma"), 1);
}

TEST_F(DarumaDocumentos, LinkedReceiptUsesThePayments) {
  prepara();
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 1);  // none recorded
  bloco()[kNPagamentos] = 2;
  drm.define("iCCDAbrirPadrao_ECF_Daruma.erro", "14;0");
  EXPECT_EQ(op("ECFIF_cnf_vinculado"), 0);
  EXPECT_EQ(bloco()[kNPagamentos], 0);
  EXPECT_EQ(drm.conta("iCCDAbrirPadrao_ECF_Daruma"), 2);
  EXPECT_EQ(bloco()[kDocAberto], 4);
}

TEST_F(DarumaDocumentos, LinkedReceiptTextAndCopies) {
  prepara();
  bloco()[kNPagamentos] = 1;
  ASSERT_EQ(op("ECFIF_cnf_vinculado"), 0);
  ASSERT_EQ(linha("VIA DO CLIENTE"), 0);
  EXPECT_EQ(op("ECFIF_fim_cnf_vinc"), 0);
  EXPECT_EQ(ultima("iCCDImprimirTexto_ECF_Daruma"), "iCCDImprimirTexto_ECF_Daruma(\"VIA DO CLIENTE\\n\")");
  EXPECT_EQ(op("ECFIF_copia_de_cnf_vinculado"), 0);
  drm.define("iCCDSegundaVia_ECF_Daruma.erro", "14;0");
  EXPECT_EQ(op("FPDARUMA2_cnfcd_reimpressao"), 15);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(drm.conta("iCCDSegundaVia_ECF_Daruma"), 3);
}

TEST_F(DarumaDocumentos, NonFiscalReceiptForTheConsumer) {
  prepara();
  EXPECT_EQ(f<int (*)(int, const char*)>("ECFIF_identifica_consumidor")(2, "FULANO"), 0);
  ASSERT_EQ(inicia_cnf(5), 0);
  EXPECT_EQ(drm.conta("iCNFAbrirPadrao_ECF_Daruma"), 1);
  ASSERT_EQ(op("ECFIF_fim_cnf"), 0);
  EXPECT_EQ(f<int (*)(int, const char*)>("ECFIF_identifica_consumidor")(1, "12345678901"), 0);
  ASSERT_EQ(inicia_cnf(5), 0);
  EXPECT_EQ(ultima("iCNFAbrir_ECF_Daruma"), "iCNFAbrir_ECF_Daruma(\"12345678901         \",\"" + std::string(30, ' ') +
                                                "\",\"" + std::string(79, ' ') + "\")");
}

TEST_F(DarumaDocumentos, TwelveFullLinesFit) {
  prepara();
  ASSERT_EQ(relatorio(), 0);
  const std::string cheia(48, 'L');
  for (int i = 0; i < 12; ++i) ASSERT_EQ(linha(cheia.c_str()), 0);
  EXPECT_EQ(drm.conta("iRGImprimirTexto_ECF_Daruma"), 0);
  ASSERT_EQ(linha(cheia.c_str()), 0);
  ASSERT_EQ(drm.conta("iRGImprimirTexto_ECF_Daruma"), 1);
  std::string doze;
  for (int i = 0; i < 12; ++i) doze += cheia + "\\n";
  EXPECT_EQ(ultima("iRGImprimirTexto_ECF_Daruma"), "iRGImprimirTexto_ECF_Daruma(\"" + doze + "\")");
  // The thirteenth waits in the block; the closing prints it first.
  EXPECT_EQ(op("ECFIF_fim_relat"), 0);
  EXPECT_EQ(ultima("iRGImprimirTexto_ECF_Daruma"), "iRGImprimirTexto_ECF_Daruma(\"" + cheia + "\\n\")");
}

// Without a fiscal day no document takes the text: it waits in the block,
// and a free printer then opens a report for it.
TEST_F(DarumaDocumentos, TextWaitsForADocument) {
  prepara();
  drm.define("status", "000000000000000000");
  const std::string cheia(48, 'L');
  for (int i = 0; i < 13; ++i) ASSERT_EQ(linha(cheia.c_str()), 0);
  EXPECT_EQ(drm.conta("iRGImprimirTexto_ECF_Daruma"), 0);
  drm.remove("status");
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_expandido")("FIM"), 0);
  EXPECT_EQ(drm.conta("iRGAbrirIndice_ECF_Daruma"), 1);
  EXPECT_EQ(drm.conta("iRGImprimirTexto_ECF_Daruma"), 2);
}

TEST_F(DarumaDocumentos, SpacingFinishesTheReportWithACut) {
  prepara();
  EXPECT_EQ(f<int (*)(int)>("ECFIF_espaceja")(0), 0);  // no document: nothing
  EXPECT_EQ(drm.conta("eAcionarGuilhotina_ECF_Daruma"), 0);
  ASSERT_EQ(relatorio(), 0);
  EXPECT_EQ(f<int (*)(int)>("ECFIF_espaceja")(0), 0);
  EXPECT_EQ(ultima("iRGImprimirTexto_ECF_Daruma"), "iRGImprimirTexto_ECF_Daruma(\"\\n\\n\\n\\n\\n\\n\")");
  EXPECT_EQ(ultima("eAcionarGuilhotina_ECF_Daruma"), "eAcionarGuilhotina_ECF_Daruma(\"1\")");
}

TEST_F(DarumaDocumentos, DoubleWidthAtOnce) {
  prepara();
  ASSERT_EQ(relatorio(), 0);
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_imprime_expandido")("TOTAL"), 0);
  EXPECT_EQ(ultima("iRGImprimirTexto_ECF_Daruma"), "iRGImprimirTexto_ECF_Daruma(\"<e>TOTAL</e>\\n\")");
}

TEST_F(DarumaDocumentos, ChequeOnlyOnTheFs2100t) {
  prepara("FS600");
  std::memcpy(f<char*>("ECFIF_retornado"), "xyz", 3);
  EXPECT_EQ(cheque("12345"), 0);
  EXPECT_EQ(drm.conta("iImprimir_CHEQUE_Daruma"), 0);
  EXPECT_EQ(std::string(f<char*>("ECFIF_retornado"), 3), "xyz");
}

TEST_F(DarumaDocumentos, ChequeFields) {
  prepara("FS2100T");
  drm.define("info.147", "1");
  // In and out, for each of the three cheques printed.
  drm.define("status.15", "1;0;1;0;1;0");
  auto& v = avisos();
  const std::string t30(30, 'a'), t20(20, 'b');
  EXPECT_EQ(cheque("12345", t30.c_str(), t20.c_str(), "nao"), 0);
  EXPECT_EQ(ultima("iImprimir_CHEQUE_Daruma"), "iImprimir_CHEQUE_Daruma(\"001\",\"SAO PAULO\",\"15032024\",\"FULANO\",\"" +
                                                   t30 + t20 + "\",\"000000123,45\")");
  EXPECT_EQ(retornado(3), (std::vector<int>{1, 1, 0}));
  EXPECT_NE(std::find(v.begin(), v.end(), "3ImprimindoCheque"), v.end());
  EXPECT_EQ(drm.conta("eEjetarCheque_ECF_Daruma"), 1);

  EXPECT_EQ(cheque("100", t30.c_str(), "", "ccc"), 0);
  EXPECT_EQ(retornado(3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(cheque("100", "", "", "", "15032024"), 0);
  EXPECT_EQ(ultima("iImprimir_CHEQUE_Daruma"),
            "iImprimir_CHEQUE_Daruma(\"001\",\"SAO PAULO\",\"15032024\",\"FULANO\",\" \",\"000000001,00\")");
  EXPECT_EQ(drm.conta("iImprimir_CHEQUE_Daruma"), 3);

  // Zero, twelve and thirteen digits print nothing.
  for (const char* valor : {"0", "123456789012", "1234567890123"}) {
    EXPECT_EQ(cheque(valor), 0) << valor;
    EXPECT_EQ(drm.conta("iImprimir_CHEQUE_Daruma"), 3) << valor;
  }
}

// A value past the 11 digits of its field is refused whole, never wrapped
// round to a small amount (2^64 + 1 printed 0,01); a bank text without its
// number at the start, or one past the field's 3 digits, too. Nothing is
// printed and the operator is never asked for the cheque.
TEST_F(DarumaDocumentos, ChequeValueOrBankThatDoesNotFitIsNotPrinted) {
  prepara("FS2100T");
  drm.define("info.147", "1");
  auto& v = avisos();
  v.clear();
  struct Caso {
    const char *valor, *banco;
  };
  for (const Caso& c : {Caso{"18446744073709551616", "1"}, Caso{"18446744073709551617", "1"},
                        Caso{"100000000000", "1"}, Caso{"100", "1000"}, Caso{"100", "abc"}, Caso{"100", ""}}) {
    SCOPED_TRACE(std::string(c.valor) + " " + c.banco);
    EXPECT_EQ(cheque(c.valor, "", "", "", "150324", c.banco), 0);
  }
  EXPECT_EQ(drm.conta("iImprimir_CHEQUE_Daruma"), 0);
  EXPECT_EQ(v, std::vector<std::string>());
  drm.define("status.15", "1;0;1;0");
  EXPECT_EQ(cheque("000000000099999999999", "", "", "", "150324", "999"), 0);
  EXPECT_EQ(ultima("iImprimir_CHEQUE_Daruma"),
            "iImprimir_CHEQUE_Daruma(\"999\",\"SAO PAULO\",\"15032024\",\"FULANO\",\" \",\"999999999,99\")");
  EXPECT_EQ(cheque("100", "", "", "", "150324", "033-X"), 0);
  EXPECT_EQ(ultima("iImprimir_CHEQUE_Daruma").substr(0, 30), "iImprimir_CHEQUE_Daruma(\"033\",");
}

// A date that is not DDMMYY or DDMMYYYY digits is refused before the
// operator is asked for the cheque, as the other drivers refuse it: nothing
// printed, answered 0 like every cheque failure.
TEST_F(DarumaDocumentos, ChequeDateThatIsNotSixOrEightDigitsIsNotPrinted) {
  prepara("FS2100T");
  drm.define("info.147", "1");
  auto& v = avisos();
  v.clear();
  for (const char* data : {"3112", "31", "", "3112202", "31122O", "311220241"}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(cheque("100", "", "", "", data), 0);
  }
  EXPECT_EQ(drm.conta("iImprimir_CHEQUE_Daruma"), 0);
  EXPECT_EQ(v, std::vector<std::string>());  // the operator was never asked for it
  drm.define("status.15", "1;0");
  EXPECT_EQ(cheque("100", "", "", "", "311224"), 0);
  EXPECT_EQ(ultima("iImprimir_CHEQUE_Daruma"),
            "iImprimir_CHEQUE_Daruma(\"001\",\"SAO PAULO\",\"31122024\",\"FULANO\",\" \",\"000000001,00\")");
}

TEST_F(DarumaDocumentos, ChequePrintingNotEnabled) {
  prepara("FS2100T");
  drm.define("info.147", "0");
  auto& v = avisos();
  EXPECT_GE(segundos([&] { EXPECT_EQ(cheque("100"), 0); }), 5.0);
  EXPECT_NE(std::find(v.begin(), v.end(), "3ArquivoNaoExiste"), v.end());
  EXPECT_EQ(drm.conta("iImprimir_CHEQUE_Daruma"), 0);
}

TEST_F(DarumaDocumentos, Barcodes) {
  prepara();
  auto barras = f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras");
  EXPECT_EQ(barras(5, "A123B", ""), 24);  // no report or linked receipt open
  ASSERT_EQ(relatorio(), 0);
  EXPECT_EQ(barras(5, "A123B", ""), 0);
  EXPECT_EQ(ultima("iImprimirCodigoBarras_ECF_Daruma"),
            "iImprimirCodigoBarras_ECF_Daruma(\"9\",\"2\",\"60\",\"0\",\"A123B\",\"h\",\"A123B\")");
  EXPECT_EQ(barras(2, "7891234567895", ""), 0);
  EXPECT_EQ(ultima("iImprimirCodigoBarras_ECF_Daruma"),
            "iImprimirCodigoBarras_ECF_Daruma(\"1\",\"2\",\"60\",\"0\",\"789123456789\",\"h\",\"7891234567895\")");
  EXPECT_EQ(barras(1, "12AB", ""), 2);
  EXPECT_EQ(barras(9, "1", ""), 2);
  // The check digit of an EAN is a digit too: a code of digits with a
  // letter at its end is refused as one with a letter elsewhere, and no
  // part of it reaches the printer.
  drm.limpa();
  for (const auto& [tipo, codigo] : {std::pair{1, "1234567A"}, {2, "789123456789X"}, {6, "1234 5"}}) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(barras(tipo, codigo, ""), 2);
  }
  EXPECT_EQ(drm.conta("iImprimirCodigoBarras_ECF_Daruma"), 0);
  EXPECT_EQ(barras(1, "12345670", ""), 0);
  EXPECT_EQ(ultima("iImprimirCodigoBarras_ECF_Daruma"),
            "iImprimirCodigoBarras_ECF_Daruma(\"2\",\"2\",\"60\",\"0\",\"1234567\",\"h\",\"12345670\")");
  EXPECT_EQ(opcao("FPDARUMA1_PROIBE_BARSCAN"), 1);
  EXPECT_EQ(barras(5, "A123B", ""), 15);
}

TEST_F(DarumaDocumentos, SecondCopyWithoutPaperRepeated) {
  prepara();
  drm.define("status", "000100010000000000;000100000000000000");
  EXPECT_EQ(f<int (*)()>("FPDARUMA2_cnfcd_segunda_via")(), 11);
  EXPECT_EQ(drm.conta("iCCDSegundaVia_ECF_Daruma"), 0);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(drm.conta("iCCDSegundaVia_ECF_Daruma"), 1);
}

TEST_F(DarumaDocumentos, AuthenticationAndCmc7) {
  prepara("FS2100T");
  drm.define("status.15", "1;0");
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_autenticacao")("!AUT[1]"), 0);
  EXPECT_EQ(ultima("iAutenticar_CHEQUE_Daruma"), "iAutenticar_CHEQUE_Daruma(\"F\",\"AUT1\")");
  // No CMC-7 is read, but the caller gets a NUL-ended text as from every
  // driver; a buffer that cannot hold one is refused as they refuse it.
  auto cmc7 = f<int (*)(char*, int)>("ECFIF_le_cmc7");
  char b[8] = "keep";
  EXPECT_EQ(cmc7(b, sizeof b), 0);
  EXPECT_STREQ(b, "");
  char um[1] = {'k'};
  EXPECT_EQ(cmc7(um, 1), 0);
  EXPECT_EQ(um[0], '\0');
  char nada[1] = {'k'};
  EXPECT_EQ(cmc7(nada, 0), 2);
  EXPECT_EQ(nada[0], 'k');
  EXPECT_EQ(cmc7(nullptr, 8), 2);
}

}  // namespace
