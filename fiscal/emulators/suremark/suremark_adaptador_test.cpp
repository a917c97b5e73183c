// The SureMark adapter over the scripted stand-in of "libtgcssuremark.so": set-up bytes, the gathered lines and double width, models, status, barcodes, QR codes and the document station, waits on the virtual clock.
#include "suremark_adaptador.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fpshared.h"
#include "rig.hpp"
#include "emul_adaptador_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

// The adapter with the model query in reach.
class Sondado : public suremark::adaptador {
 public:
  using suremark::adaptador::le_modelo;
};

const std::string kPagina = "cmdDireto(<1B7401>,3,0,0)", kCaracteres = "cmdDireto(<1B31>,2,0,0)";

class Suremark : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{SUREMARK_BIBLIOTECA};
  Sondado a;
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }

  void abre(int modelo = 0x80) {
    roteiro.define("obterModeloImpressora.saida", std::to_string(modelo));
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
  }
  std::vector<std::string> de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
};

// The code page and character set, then condensed or normal print; the
// condensed option gives a 0x80 printer 56 columns, else 44.
TEST_F(Suremark, SetUpAndColumnsByTheCondensedOption) {
  for (bool condensado : {false, true}) {
    SCOPED_TRACE(condensado);
    roteiro.limpa();
    Sondado b;
    if (condensado) b.trata_argumento("FW_IMPRIME_CONDENSADO");
    b.inicia();
    const std::vector<std::string> esperado =
        condensado ? std::vector<std::string>{"abrirComunicacao()", kPagina, kCaracteres, "cmdDireto(<1B2002>,3,0,0)",
                                              "cmdDireto(<1B2102>,3,0,0)"}
                   : std::vector<std::string>{"abrirComunicacao()", kPagina, kCaracteres, "cmdDireto(<1B2100>,3,0,0)"};
    EXPECT_EQ(roteiro.chamadas(), esperado);
    EXPECT_EQ(b.colunas(), condensado ? 56 : 44);
  }
  EXPECT_EQ(a.modelo(), 94);
}

TEST_F(Suremark, OpenFailureClosesAndAnswers40) {
  roteiro.define("abrirComunicacao", "3|0");
  EXPECT_EQ(a.abre(), 40);
  EXPECT_EQ(roteiro.chamadas(), (std::vector<std::string>{"abrirComunicacao()", "fecharComunicacao()"}));
  EXPECT_FALSE(a.aberta());
  EXPECT_EQ(a.abre(), 0);
}

TEST_F(Suremark, ModelsOfTheTable) {
  roteiro.define("obterModeloImpressora.saida", "119");
  a.inicia();
  EXPECT_EQ(a.le_modelo(), 29);
  EXPECT_EQ(a.imprime_linha("sem modelo", 0), 41);
  roteiro.define("obterModeloImpressora.saida", "158");
  EXPECT_EQ(a.modelo_conhecido(), 1);
  EXPECT_EQ(a.tipo_modelo(), emul::kImpressoraComDocumento);
  EXPECT_EQ(a.linhas_avanco(), 3);
  EXPECT_EQ(a.tem_cmc7(), 1);
  EXPECT_EQ(a.capacidades(), 3);
}

// Ordinary lines wait in the buffer and print together; a double-width line
// prints what waits, then itself between tags, half the columns.
TEST_F(Suremark, LinesGatherAndDoubleWidthGoesAtOnce) {
  abre();
  EXPECT_EQ(a.imprime_linha("PRIMEIRA", 0), 0);
  EXPECT_EQ(a.imprime_linha(std::string(60, 'x').c_str(), 0), 0);
  EXPECT_TRUE(de("imprimirTexto").empty());
  EXPECT_EQ(a.imprime_linha("TOTAL 12345678901234567890", 1), 0);
  std::string dupla = "<n>";
  for (char c : std::string("TOTAL 1234567890123456")) dupla += std::string(1, c) + " ";
  dupla += "</n>\\n";
  const std::string junto = "PRIMEIRA\\n" + std::string(44, 'x') + "\\n";
  EXPECT_EQ(de("imprimirTexto"),
            (std::vector<std::string>{"imprimirTexto(\"" + junto + "\",54,54)",
                                      "imprimirTexto(\"" + dupla + "\",52,52)"}));
  // The set-up runs again before every text print.
  EXPECT_EQ(de("cmdDireto").size(), 6u);
}

// The buffer never passes 511 bytes: what would overflow prints first.
TEST_F(Suremark, FullBufferPrintsFirst) {
  abre();
  const std::string l(43, 'a');  // 44 bytes with its LF
  for (int i = 0; i < 12; ++i) ASSERT_EQ(a.imprime_linha(l.c_str(), 0), 0);
  EXPECT_EQ(de("imprimirTexto").size(), 1u);
  EXPECT_NE(de("imprimirTexto")[0].find(",484,484)"), std::string::npos);
  a.avanca_papel(0);  // the model's 4 lines, the rest of the buffer, the cut
  const auto t = de("imprimirTexto");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1], "imprimirTexto(\"" + l + "\\n\\n\\n\\n\\n\",48,48)");
  EXPECT_EQ(de("cortarPapel"), std::vector<std::string>{"cortarPapel(0)"});
  roteiro.limpa();
  a.avanca_papel(2);  // lines given: fed, not cut
  EXPECT_TRUE(de("cortarPapel").empty());
}

TEST_F(Suremark, PaperAndDrawer) {
  abre();
  struct Caso {
    const char* papel;
    int estado;
    const char* aviso;
  };
  for (const Caso c : {Caso{"0", 0, "0"}, Caso{"2", 0, "3:Pouco papel"}, Caso{"3", 1, "0"}}) {
    SCOPED_TRACE(c.papel);
    avisos.limpa();
    roteiro.define("verificarPapel.saida", c.papel);
    EXPECT_EQ(a.estado_papel(), c.estado);
    EXPECT_EQ(avisos.lista(), std::vector<std::string>{c.aviso});
  }
  roteiro.define("verificarPapel.saida", "3");
  roteiro.define("verificarGaveta.saida", "1");
  EXPECT_EQ(a.sensores(), 127);
  roteiro.define("verificarPapel.saida", "0");
  Sondado b;
  b.trata_argumento("FW_INVERTE_GAVETA");
  EXPECT_EQ(b.sensores(), 124);
  a.abre_gaveta();
  EXPECT_EQ(de("abrirGaveta").size(), 1u);
}

// Symbology by type, the width forced to 2 past each type's length, the data
// cut at the columns; an unknown type 69, a refusal 41.
TEST_F(Suremark, Barcodes) {
  a.trata_argumento("FW_LARGURA_BARSCAN=1");
  abre();
  struct Caso {
    int tipo;
    std::string dados;
    int simbologia, largura;
  };
  const Caso casos[] = {
      {1, "1234567", 3, 1},         {2, "123456789012", 2, 1},         {3, "123456789", 4, 1},
      {3, "1234567890", 4, 2},      {4, std::string(28, '1'), 9, 1},   {4, std::string(29, '1'), 9, 2},
      {5, "123456789012", 6, 1},     {5, "1234567890123", 6, 2},   {6, std::string(20, '2'), 5, 1},   {6, std::string(21, '2'), 5, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    roteiro.limpa();
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados.c_str()), 1);
    EXPECT_EQ(de("selecionaLarguraCodigoBarras"),
              std::vector<std::string>{"selecionaLarguraCodigoBarras(" + std::to_string(c.largura) + ")"});
    EXPECT_EQ(de("imprimirCodigoBarras"),
              std::vector<std::string>{"imprimirCodigoBarras(" + std::to_string(c.simbologia) + ",\"" + c.dados +
                                       "\"," + std::to_string(c.dados.size()) + ")"});
  }
  roteiro.limpa();
  roteiro.define("imprimirCodigoBarras", "7");
  EXPECT_EQ(a.codigo_barras(4, "123"), 0);
  EXPECT_EQ(de("selecionaAlturaCodigoBarras"), std::vector<std::string>{"selecionaAlturaCodigoBarras(64)"});
}

TEST_F(Suremark, QrCodeLevelsByLength) {
  abre();
  for (auto [n, nivel] : {std::pair{63, 2}, {64, 1}, {191, 1}, {192, 0}}) {
    SCOPED_TRACE(n);
    roteiro.limpa();
    const std::string d(static_cast<size_t>(n), 'q');
    EXPECT_EQ(a.qrcode(d.c_str()), 1);
    EXPECT_EQ(roteiro.chamadas(),
              (std::vector<std::string>{"cmdDireto(<1B6101>,3,0,0)",
                                        "imprimirQRcode(5," + std::to_string(nivel) + ",3,\"" + d + "\"," +
                                            std::to_string(n) + ")",
                                        "cmdDireto(<1B6100>,3,0,0)"}));
  }
}

// A cheque the layout does not take (41) is printed on bank 1; the date goes
// as ddmmyyyy; without the layout file nothing prints.
TEST_F(Suremark, ChequeOnTheDocumentStation) {
  abre(0x9E);
  EXPECT_EQ(a.cheque("237", "1500", "15/12/2026", "FULANO", "SAO PAULO", "T"), 0);
  EXPECT_TRUE(de("imprimirCheque").empty());
  EXPECT_TRUE(avisos.tem("3:ArquivoNaoExiste"));
  yvtest::write_file(SUREMARK_ARQ_LAYOUTS, "<layouts/>\n");
  roteiro.limpa();
  avisos.limpa();
  roteiro.define("imprimirCheque", "1|0");
  EXPECT_EQ(a.cheque("237", "1500", "15/12/2026", "FULANO", "SAO PAULO", "T"), 0);
  const auto c = de("imprimirCheque");
  ASSERT_EQ(c.size(), 2u);
  const std::string resto = ",0,\"1500\",4,\"FULANO\",6,\"SAO PAULO\",9,\"15122026\",\"T\",1,\"\",0,\"\",0,\"\",0,\"\",0,\"\",0)";
  EXPECT_EQ(c[0], "imprimirCheque(237" + resto);
  EXPECT_EQ(c[1], "imprimirCheque(1" + resto);
  EXPECT_EQ(de("ejetarDocumento").size(), 1u);
  EXPECT_TRUE(avisos.tem("3:ImprimindoCheque"));
  // A bank that is no number (atoi read it as 12 or 0) is refused with the
  // answer the engine turns into 2, and nothing prints.
  roteiro.limpa();
  for (const char* banco : {"12a", "", "4294967297"}) {
    SCOPED_TRACE(banco);
    EXPECT_EQ(a.cheque(banco, "1500", "15/12/2026", "FULANO", "SAO PAULO", "T"), -6);
  }
  EXPECT_TRUE(de("imprimirCheque").empty());
  EXPECT_TRUE(de("ejetarDocumento").empty());
  // A receipt-only model has no cheque.
  Sondado b;
  roteiro.define("obterModeloImpressora.saida", "128");
  b.inicia();
  roteiro.limpa();
  EXPECT_EQ(b.cheque("1", "1", "", "", "", ""), 0);
  EXPECT_TRUE(de("imprimirCheque").empty());
}

TEST_F(Suremark, Authentication) {
  yvtest::write_file(SUREMARK_ARQ_LAYOUTS, "<layouts/>\n");
  abre(0x9E);
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(0, &largura, &linhas), 0);
  EXPECT_EQ(largura * 100 + linhas, 4701);
  EXPECT_EQ(a.autentica("AUT 123"), 0);
  EXPECT_EQ(de("autenticarDocumento"), std::vector<std::string>{"autenticarDocumento(\"AUT 123\",7,\" \",1)"});
  EXPECT_EQ(de("posicionarDocumento").size(), 1u);
  roteiro.limpa();
  avisos.limpa();
  roteiro.define("autenticarDocumento", "5");
  EXPECT_EQ(a.autentica("AUT"), 0);
  EXPECT_TRUE(avisos.tem("3:ImpressoraFalhou"));
  // On the back of the cheque.
  Sondado b;
  b.trata_argumento("FW_IMPRIME_VERSO_CHEQUE");
  EXPECT_EQ(b.prepara_slip(0, &largura, &linhas), 0);
  EXPECT_EQ(largura * 100 + linhas, 8603);
  roteiro.define("obterModeloImpressora.saida", "158");
  b.inicia();
  ASSERT_EQ(b.tipo_modelo(), emul::kImpressoraComDocumento);
  roteiro.limpa();
  EXPECT_EQ(b.autentica("VERSO"), 0);
  EXPECT_EQ(de("imprimirVersoCheque"), std::vector<std::string>{"imprimirVersoCheque(1,\"VERSO\",5,\"\",0,\"\",0)"});
}

// The POS's texts of a cheque and an authentication reach the library with
// their control bytes as blanks, never as commands, and their lengths kept.
TEST_F(Suremark, PosTextsAreNeverObeyed) {
  yvtest::write_file(SUREMARK_ARQ_LAYOUTS, "<layouts/>\n");
  abre(0x9E);
  EXPECT_EQ(a.cheque("237", "1500", "15/12/2026", "FU\x1BLANO", "SAO\x07PAULO", "T\x1B" "d\x09"), 0);
  EXPECT_EQ(de("imprimirCheque"),
            std::vector<std::string>{"imprimirCheque(237,0,\"1500\",4,\"FU LANO\",7,\"SAO PAULO\",9,\"15122026\",\"T d \",4,"
                                     "\"\",0,\"\",0,\"\",0,\"\",0,\"\",0)"});
  EXPECT_EQ(a.autentica("AUT\x1Bp\x01"), 0);
  EXPECT_EQ(de("autenticarDocumento"), std::vector<std::string>{"autenticarDocumento(\"AUT p \",6,\" \",1)"});
}

// The reader's line from its second character, without blanks, a c e as : < >.
TEST_F(Suremark, Cmc7Line) {
  yvtest::write_file(SUREMARK_ARQ_LAYOUTS, "<layouts/>\n");
  abre(0x9E);
  roteiro.define("lerCMC7.saida", "x a2370001c 0123456e 9|");
  char out[64] = "antes";
  EXPECT_EQ(a.le_cmc7(out, sizeof out), 0);
  EXPECT_STREQ(out, ":2370001<0123456>9");
  const int64_t antes = relogio.elapsed_us();
  roteiro.define("lerCMC7", "3");
  EXPECT_EQ(a.le_cmc7(out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_LT(relogio.elapsed_us() - antes, 3000000);  // the failure shows for 5 ms only
}

}  // namespace
