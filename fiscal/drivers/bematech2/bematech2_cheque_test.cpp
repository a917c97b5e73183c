// The Bematech driver's drawer, document station, barcodes and paper over the
// stand-in, loaded by file name: the calls by family, the placed cheque
// texts, the CMC-7 conversion, the barcode checks and the notices' standing
// times on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fpbematech2.h"

namespace {

using bematech2_teste::Bematech;
using Textos = std::vector<std::string>;

// Operations are looked up by their exported names and run against the recorded maker's calls, so
// each test can check the answer and what was sent.
class Periferico : public Bematech {
 protected:
  int barras(int tipo, const char* codigo) {
    return f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras")(tipo, codigo, "t");
  }
  int espaceja(int n) { return f<int (*)(int)>("ECFIF_espaceja")(n); }
  // Barcodes and spacing need an open document; this opens a report of type 2.
  int relatorio() { return f<int (*)(int)>("ECFIF_c85_abrir_relatorio")(2); }
  int linha(const char* t) { return f<int (*)(const char*)>("ECFIF_imprime_linha")(t); }
  // The defaults make a valid cheque of 12,34 on bank 001, so each test varies only the argument
  // it is about.
  int cheque(const char* data, const char* t1, const char* t2, const char* t3, const char* valor = "1234",
             const char* banco = "1") {
    using F = int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                      const char*);
    return f<F>("ECFCHQ_imprime_cheque")("FULANO", "SAO PAULO", data, banco, valor, t1, t2, t3);
  }
  std::vector<int> retornado(int n) {
    const unsigned char* r = f<unsigned char*>("ECFIF_retornado");
    // Bytes widened to int, so that the flags compare directly with lists such as {1, 0, 0}.
    return std::vector<int>(r, r + n);
  }
  // Seconds of virtual time an operation takes.
  template <typename F>
  double segundos(F&& operacao) {
    // Elapsed microseconds of the virtual clock divided by 1e6: notice times are measured without
    // waiting for them.
    const int64_t antes = relogio.elapsed_us();
    operacao();
    return static_cast<double>(relogio.elapsed_us() - antes) / 1e6;
  }
};

TEST_F(Periferico, Barcodes) {
  modelo("MP4000FI");
  struct Caso {
    int tipo;
    const char* codigo;
    int resultado;
    Textos chamadas;
  };
  // The 13-digit EAN loses its check digit before the call. The two CODE39 rows sit on either side
  // of the width limit: 10 characters send width 0, 9 keep width 1.
  const Caso casos[] = {
      {2, "1234567890128", 0, {"ConfiguraCodigoBarrasMFD(\"82\",\"1\",\"2\",\"0\",\"0\")", "CodigoBarrasEAN13MFD(\"123456789012\")"}},
      {2, "12345678901", 2, {}},
      {1, "123A5670", 2, {}},
      {1, "1234567A", 2, {}},  // the check digit is a digit too
      {2, "123456789012X", 2, {}},
      {1, "12345670", 0, {"ConfiguraCodigoBarrasMFD(\"82\",\"1\",\"2\",\"0\",\"0\")", "CodigoBarrasEAN8MFD(\"1234567\")"}},
      {3, "ABCDE12345", 0, {"ConfiguraCodigoBarrasMFD(\"82\",\"0\",\"2\",\"0\",\"0\")", "CodigoBarrasCODE39MFD(\"ABCDE12345\")"}},
      {3, "ABCDE1234", 0, {"ConfiguraCodigoBarrasMFD(\"82\",\"1\",\"2\",\"0\",\"0\")", "CodigoBarrasCODE39MFD(\"ABCDE1234\")"}},
      {3, "ABCDEFGHIJKLMNOP", 2, {}},
      {7, "1", 2, {}},
      {4, "", 2, {}},
  };
  ASSERT_EQ(relatorio(), 0);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    // Earlier calls are cleared so that each case sees only its own.
    bema.limpa();
    EXPECT_EQ(barras(c.tipo, c.codigo), c.resultado);
    EXPECT_EQ(chamadas_de({"Configura", "CodigoBarras"}), c.chamadas);
  }
  EXPECT_NE(log().find("imprime_barscanras(), codigo nao suportado."), std::string::npos);
  // Type 0 takes the option, and the options' height and width.
  ASSERT_EQ(opcao("ECFBEMATECH_TIPO_BARSCAN=4"), 1);
  ASSERT_EQ(opcao("ECFBEMATECH_ALTURA_BARSCAN=50"), 1);
  ASSERT_EQ(opcao("ECFBEMATECH_LARGURA_BARSCAN=2"), 1);
  bema.limpa();
  // With type 0 the option's type 4 is used, which is the CODE128 call.
  EXPECT_EQ(barras(0, "X1"), 0);
  EXPECT_EQ(chamadas_de({"Configura", "CodigoBarras"}),
            Textos({"ConfiguraCodigoBarrasMFD(\"50\",\"2\",\"2\",\"0\",\"0\")", "CodigoBarrasCODE128MFD(\"X1\")"}));
  // The pending lines go first; outside a report or linked receipt, 24.
  ASSERT_EQ(linha("PENDENTE"), 0);
  // The line was only kept as pending, so clearing the calls here loses nothing: its sending
  // happens with the barcode below.
  bema.limpa();
  EXPECT_EQ(barras(2, "123456789012"), 0);
  const Textos ordem = chamadas_de({"Usa", "Configura", "CodigoBarras"});
  // Must hold before the entries are indexed.
  ASSERT_EQ(ordem.size(), 3u);
  EXPECT_EQ(ordem[0], "UsaRelatorioGerencialMFD(\"PENDENTE\\n\")");
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  bema.limpa();
  // The state is asked of the printer, and a closed report gives the answer for no open document
  // before any barcode call.
  EXPECT_EQ(barras(2, "123456789012"), 24);
  EXPECT_TRUE(chamadas_de({"Configura", "CodigoBarras"}).empty());
  // The older families print none.
  carrega();
  modelo("MP50FI");
  EXPECT_EQ(op("ECFIF_permite_imprimir_barscanras"), 15);
  // No report is open here either, yet the answer is 15 and not 24: the family is judged before
  // the document.
  EXPECT_EQ(barras(2, "123456789012"), 15);
}

TEST_F(Periferico, Cmc7) {
  modelo("MP6000FI");
  // Without its blank and '>' the answer gives 32 characters up to the last digit; ':' stays, '/'
  // and 'a' become ':', and '=' becomes '<', the 36th. The rest is cut off.
  bema.define("LeituraChequeMFD.saida", "<12345678< 0123456789>123456789012:/a=c^e");
  char b[64] = "x";
  // One byte short of 36 characters and a NUL. The document is still read once, as the next check
  // shows, but the buffer stays as it was.
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_cmc7")(b, 36), 2);
  EXPECT_EQ(bema.conta("LeituraChequeMFD"), 1);
  EXPECT_STREQ(b, "x");
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_cmc7")(b, 37), 0);
  EXPECT_STREQ(b, "<12345678<0123456789123456789012:::<");
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_cmc7")(nullptr, 37), 2);
  // A reader failure: tolerated, the buffer untouched.
  bema.define("LeituraChequeMFD", "0");
  // A fresh marker, so that an untouched buffer can be told from the earlier reading.
  std::strcpy(b, "y");
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_cmc7")(b, 64), 0);
  EXPECT_STREQ(b, "y");
  EXPECT_NE(log().find("le_cmc7()="), std::string::npos);
  // No reader: 69 and no notice.
  carrega();
  modelo("MP2000FI");
  // Cleared so that the empty list below proves that no document was asked for.
  avisos().clear();
  EXPECT_EQ(f<int (*)(char*, int)>("ECFIF_le_cmc7")(b, 64), 69);
  EXPECT_TRUE(avisos().empty());
}

TEST_F(Periferico, Cheque) {
  modelo("MP6000FI");
  // 200 characters leave 40 of the 240, too few for the 50 of text 2; only the first flag is set.
  const std::string t1(200, 'a'), t2(50, 'b');
  avisos().clear();
  double s = segundos([&] { EXPECT_EQ(cheque("150324", t1.c_str(), t2.c_str(), nullptr), 0); });
  EXPECT_EQ(retornado(3), std::vector<int>({1, 0, 0}));
  EXPECT_EQ(*f<int32_t*>("ECFIF_tam_retorno"), 3);
  // The ejection follows a successful print as well. This family prints only 120 characters of the
  // area, though all 200 of text 1 were placed.
  EXPECT_EQ(chamadas_de({"ImprimeCheque", "CancelaImpressao"}),
            Textos({"ImprimeChequeMFD(\"001\",\"12,34\",\"FULANO\",\"SAO PAULO\",\"15/03/2024\",\"" +
                        std::string(120, 'a') + "\",\"0\",\"0\")",
                    "CancelaImpressaoCheque()"}));
  EXPECT_EQ(avisos(), Textos({"2", "0", "3ImprimindoCheque", "0", "1", "0"}));
  // Ten seconds more than an authentication takes, which matches the 10 given to the printing
  // notice.
  EXPECT_NEAR(s, 20, 0.5);
  // The newer families take the whole texts; an 8-digit date.
  carrega();
  modelo("MP7000FI");
  bema.limpa();
  EXPECT_EQ(cheque("15032024", "A", "B", "C"), 0);
  // All three short texts fit and are joined without a separator, as "ABC" in the call below.
  EXPECT_EQ(retornado(3), std::vector<int>({1, 1, 1}));
  EXPECT_EQ(chamadas_de({"ImprimeCheque"}),
            Textos({"ImprimeChequeMFDEx(\"001\",\"12,34\",\"FULANO\",\"SAO PAULO\",\"15/03/2024\",\"ABC\",\"0\")"}));
  // A date or value that cannot be read: nothing reaches the printer.
  for (const char* data : {"1503", "15032", "150324x", "1503202", "15-3-24"}) {
    bema.limpa();
    // A refused cheque is also answered as 0, so the flags and the absence of a call carry the
    // check.
    EXPECT_EQ(cheque(data, "A", nullptr, nullptr), 0) << data;
    EXPECT_EQ(retornado(3), std::vector<int>({0, 0, 0}));
    EXPECT_TRUE(chamadas_de({"ImprimeCheque"}).empty());
  }
  EXPECT_EQ(cheque(nullptr, "A", nullptr, nullptr), 0);
  EXPECT_EQ(cheque("150324", "A", nullptr, nullptr, "12a"), 0);
  // No amount, or a zero one, is no cheque: refused as a malformed one,
  // never printed for ",00".
  for (const char* valor : std::initializer_list<const char*>{"", "0", "0000", nullptr}) {
    SCOPED_TRACE(valor != nullptr ? valor : "(null)");
    bema.limpa();
    // The search below starts here, so a message from an earlier round cannot satisfy it.
    const std::size_t antes = log().size();
    EXPECT_EQ(cheque("150324", "A", nullptr, nullptr, valor), 0);
    EXPECT_TRUE(chamadas_de({"ImprimeCheque"}).empty());
    EXPECT_NE(log().find("imprime_cheque()=2, tratado como OK.", antes), std::string::npos);
    EXPECT_EQ(retornado(3), std::vector<int>({0, 0, 0}));
  }
  // A bank past its 3 digits, or no digits, is no bank (its last three or
  // "000" went out).
  for (const char* banco : std::initializer_list<const char*>{"1234", "033-X", "", nullptr})
    EXPECT_EQ(cheque("150324", "A", nullptr, nullptr, "1234", banco), 0) << (banco != nullptr ? banco : "(null)");
  // No clearing happens between the banks, so this one check covers all four of them.
  EXPECT_TRUE(chamadas_de({"ImprimeCheque"}).empty());
  EXPECT_NE(log().find("imprime_cheque()=2, tratado como OK."), std::string::npos);
  // A refusal: the printer's failure shown, the cheque ejected, still 0.
  bema.define("ImprimeChequeMFDEx", "0");
  avisos().clear();
  bema.limpa();
  EXPECT_EQ(cheque("150324", "A", nullptr, nullptr), 0);
  // The failure notice takes the place of the printing one; the document request before it and the
  // removal after it stay the same.
  EXPECT_EQ(avisos(), Textos({"2", "0", "3ImpressoraFalhou", "0", "1", "0"}));
  EXPECT_EQ(bema.conta("CancelaImpressaoCheque"), 1);
  bema.define("ImprimeChequeMFDEx", "1");
  bema.limpa();
  // Four characters but three digits that count, so the bank is accepted as 999.
  EXPECT_EQ(cheque("150324", "A", nullptr, nullptr, "1234", "0999"), 0);
  ASSERT_EQ(chamadas_de({"ImprimeCheque"}).size(), 1u);
  // rfind from position 0 tests the start of the text only.
  EXPECT_EQ(chamadas_de({"ImprimeCheque"})[0].rfind("ImprimeChequeMFDEx(\"999\",", 0), 0u);
  // Families without a cheque station.
  carrega();
  modelo("MP2000FI");
  bema.limpa();
  // Answered as 0 like the other refusals, but with neither a print nor an ejection, as no cheque
  // was ever asked for.
  EXPECT_EQ(cheque("150324", "A", nullptr, nullptr), 0);
  EXPECT_TRUE(chamadas_de({"ImprimeCheque", "CancelaImpressao"}).empty());
}

TEST_F(Periferico, Authentication) {
  modelo("MP6000FI");
  avisos().clear();
  // Two conversions at once: 150 is out of range and goes out as 1, and the markers around the
  // text are removed.
  double s = segundos([&] { EXPECT_EQ(f<int (*)(int, const char*)>("FPBEMATECH2_autenticacao")(150, "![AUT]"), 0); });
  // No CancelaImpressaoCheque in the list: a successful authentication is not ejected, unlike a
  // printed cheque.
  EXPECT_EQ(chamadas_de({"Autenticacao", "CancelaImpressao"}), Textos({"AutenticacaoMFD(\"1\",\"AUT\")"}));
  EXPECT_EQ(avisos(), Textos({"2", "0", "1", "0"}));
  EXPECT_NEAR(s, 10, 0.5);
  bema.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_autenticacao")("X"), 0);
  EXPECT_EQ(chamadas_de({"Autenticacao"}), Textos({"AutenticacaoMFD(\"1\",\"X\")"}));
  // Refused: ejected, still 0.
  bema.define("AutenticacaoMFD", "0");
  bema.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_autenticacao")("X"), 0);
  // Only the refusal brings the ejection.
  EXPECT_EQ(bema.conta("CancelaImpressaoCheque"), 1);
  // The older families authenticate without a text; others have no station.
  carrega();
  modelo("MP20FI");
  bema.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_autenticacao")("X"), 0);
  // The text "X" is dropped, as this family's call takes no arguments.
  EXPECT_EQ(chamadas_de({"Autenticacao"}), Textos({"Autenticacao()"}));
  carrega();
  modelo("MP2000FI");
  bema.limpa();
  EXPECT_EQ(f<int (*)(const char*)>("ECFIF_autenticacao")("X"), 0);
  EXPECT_TRUE(chamadas_de({"Autenticacao"}).empty());
}

TEST_F(Periferico, SpacingAndCut) {
  struct Caso {
    const char* modelo;
    Textos corte;
  };
  // One model for each way of cutting: the call with an argument, the CV0909 call, and no cut at
  // all.
  const Caso casos[] = {{"MP4000FI", {"AcionaGuilhotinaMFD(\"0\")"}},
                        {"MP4200FI", {"AcionaGuilhotinaCV0909()"}},
                        {"MP3000FI", {}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo);
    carrega();
    modelo(c.modelo);
    ASSERT_EQ(relatorio(), 0);
    bema.limpa();
    // Zero asks for the cut: the paper is first advanced by a single text call holding at least
    // three line feeds.
    EXPECT_EQ(espaceja(0), 0);
    EXPECT_EQ(chamadas_de({"AcionaGuilhotina"}), c.corte);
    const Textos envios = chamadas_de({"Usa"});
    ASSERT_EQ(envios.size(), 1u);
    EXPECT_NE(envios[0].find("\\n\\n\\n"), std::string::npos);
    bema.limpa();
    EXPECT_EQ(espaceja(2), 0);
    // Two lines are accepted without reaching the printer at once, and without a cut.
    EXPECT_TRUE(chamadas_de({"AcionaGuilhotina", "Usa"}).empty());
  }
  // A failed cut, or the option against it, still 0.
  bema.define("AcionaGuilhotinaCV0909", "0");
  EXPECT_EQ(espaceja(0), 0);
  EXPECT_NE(log().find("aciona_guilhotina()="), std::string::npos);
  ASSERT_EQ(opcao("ECFBEMATECH_DESATIVA_CORTE_EM_DOCUMENTO"), 1);
  bema.limpa();
  EXPECT_EQ(espaceja(0), 0);
  // With the option set the spacing still succeeds, but no cut is sent.
  EXPECT_TRUE(chamadas_de({"AcionaGuilhotina"}).empty());
  // Outside a report or linked receipt: nothing.
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  bema.limpa();
  EXPECT_EQ(espaceja(0), 0);
  EXPECT_TRUE(chamadas_de({"Usa", "AcionaGuilhotina"}).empty());
}

TEST_F(Periferico, DrawerAndFixedAnswers) {
  modelo("MP4000FI");
  EXPECT_EQ(op("ECFIF_abre_gaveta"), 0);
  EXPECT_EQ(bema.conta("AcionaGaveta"), 1);
  bema.define("AcionaGaveta.status", "6|0|0|1;6|0|0|0");
  // The drawer's failure is passed on, unlike that of the cheque operations.
  EXPECT_NE(op("ECFIF_abre_gaveta"), 0);
  EXPECT_EQ(repete(), 0);
  // One call from the first opening, one from the failed one and one from the repeat, which runs
  // the same operation again.
  EXPECT_EQ(bema.conta("AcionaGaveta"), 3);
  EXPECT_EQ(op("ECFIF_cabecalho"), 0);
  EXPECT_EQ(f<int (*)(const char*, const char*)>("ECFCHQ_usa_verso_cheque")("a", "b"), 61);
  EXPECT_EQ(f<int (*)(const char*, const char*, const char*)>("ECFCHQ_imprime_verso_cheque")("a", "b", "c"), 61);
  EXPECT_EQ(op("ECFCHQ_cancela_cheque"), 0);
}

}  // namespace
