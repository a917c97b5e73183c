// The Elgin E1 adapter over the scripted stand-in of "libE1_Impressora.so.01": models by option, condensed print, the connection by port, the result mapper, barcodes, QR codes, status, logo and SAT extracts, waits on the virtual clock.
#include "elgin_adaptador.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emul_entrada.hpp"
#include "fpshared.h"
#include "rig.hpp"
#include "emul_adaptador_teste.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

// Drives the Elgin adapter against a scripted printer library and checks the exact calls it makes,
// the codes it returns, its notices and the virtual time it spends. A test scripts the answers by
// function name, runs an operation and compares the recorded calls, either the whole list in order
// or those of one function. Options are given before the start, because the connection and the
// model are settled there. The serial port lives outside the adapter, so it is set back to 0 after
// each test.
class Elgin : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{ELGIN_BIBLIOTECA};
  elgin::adaptador a;
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }
  void TearDown() override { emul::define_porta_serial(0); }
  // Starts an adapter on a model and drops the calls the start-up made, so a test sees just its
  // own. A failed ASSERT leaves this helper alone; the test itself goes on.
  void abre(elgin::adaptador& b, const char* modelo = "0") {
    b.trata_argumento((std::string("FW_MODELO_IMPRESSORA=") + modelo).c_str());
    b.inicia();
    ASSERT_EQ(b.modelo_conhecido(), 1);
    roteiro.limpa();
  }
  std::vector<std::string> de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
};

// The i9 (model 0, the default) prints condensed with the closer spacing
// even without the option; another model prints 48 columns.
TEST_F(Elgin, ModelZeroPrintsCondensed) {
  a.inicia();
  EXPECT_EQ(a.modelo_conhecido(), 1);
  EXPECT_EQ(de("EspacamentoEntreLinhas"), std::vector<std::string>{"EspacamentoEntreLinhas(38)"});
  EXPECT_EQ(a.colunas(), 58);
  roteiro.limpa();
  // The trailing blanks are gone before the adapter adds its three-space margin. Double width puts
  // a blank after each character, so "AB" becomes "A B " and keeps the last one; its style is 1
  // condensed + 8 double = 9.
  EXPECT_EQ(a.imprime_linha("TOTAL  ", 0), 0);
  EXPECT_EQ(a.imprime_linha("AB", 1), 0);
  EXPECT_EQ(roteiro.chamadas(),
            (std::vector<std::string>{"ImpressaoTexto(\"   TOTAL\",0,1,0)", "AvancaPapel(1)",
                                      "ImpressaoTexto(\"   A B \",0,9,0)", "AvancaPapel(1)"}));
  char info[8];
  a.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "i9");

  elgin::adaptador b;
  abre(b, "2");
  EXPECT_EQ(b.colunas(), 48);
  // Not condensed: no margin, style 0, and 60 characters are cut to the 48 columns.
  EXPECT_EQ(b.imprime_linha(std::string(60, 'x').c_str(), 0), 0);
  EXPECT_EQ(de("ImpressaoTexto"), std::vector<std::string>{"ImpressaoTexto(\"" + std::string(48, 'x') + "\",0,0,0)"});
  b.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "i7 Plus");
  int largura = 0, linhas = 0;
  EXPECT_EQ(b.prepara_slip(1, &largura, &linhas), 0);
  // Both outputs in one number: 48 columns * 100 + 13 lines, the count for a flag other than 0.
  EXPECT_EQ(largura * 100 + linhas, 4813);
  EXPECT_EQ(b.modelo(), 82);
}

// A model number outside the table connects as an i9 and is not known.
TEST_F(Elgin, ModelOutsideTheTable) {
  a.trata_argumento("FW_MODELO_IMPRESSORA=9");
  a.inicia();
  EXPECT_EQ(a.modelo_conhecido(), 0);
  EXPECT_EQ(de("AbreConexaoImpressora"), std::vector<std::string>{"AbreConexaoImpressora(2,\"i9\",\"/dev/ttyS0\",9600)"});
  // 41 is kErroFornecedor, returned before any text goes out because the model is not known.
  EXPECT_EQ(a.imprime_linha("x", 0), 41);
  EXPECT_EQ(a.colunas(), 58);
}

TEST_F(Elgin, ConnectionByPort) {
  struct Caso {
    int porta;
    const char* opcao;
    const char* chamada;
  };
  // Ports 1 to 8 give /dev/ttyS0 to /dev/ttyS7, and 0 or 9 fall back to port 1. Model 1 is set
  // first so that a wrapped 4294967296 would show: it would become 0 and connect as "i9" instead
  // of "i8".
  const Caso casos[] = {
      {3, "", "AbreConexaoImpressora(2,\"i8\",\"/dev/ttyS2\",9600)"},
      {8, "FW_VELOC_SERIAL=115200", "AbreConexaoImpressora(2,\"i8\",\"/dev/ttyS7\",115200)"},
      {9, "", "AbreConexaoImpressora(2,\"i8\",\"/dev/ttyS0\",9600)"},
      {0, "", "AbreConexaoImpressora(2,\"i8\",\"/dev/ttyS0\",9600)"},
      {3, "FW_PORTA_USB", "AbreConexaoImpressora(1,\"i8\",\"USB\",9600)"},
      // No number, or one past int, changes nothing.
      {3, "FW_VELOC_SERIAL=115200x", "AbreConexaoImpressora(2,\"i8\",\"/dev/ttyS2\",9600)"},
      {3, "FW_MODELO_IMPRESSORA=4294967296", "AbreConexaoImpressora(2,\"i8\",\"/dev/ttyS2\",9600)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.chamada);
    roteiro.limpa();
    // Must come before inicia(), which opens the connection and reads the port then.
    emul::define_porta_serial(c.porta);
    elgin::adaptador b;
    b.trata_argumento("FW_MODELO_IMPRESSORA=1");
    b.trata_argumento(c.opcao);
    b.inicia();
    EXPECT_TRUE(b.aberta());
    EXPECT_EQ(de("AbreConexaoImpressora"), std::vector<std::string>{c.chamada});
  }
}

// Small positive answers succeed; the ones that mean the printer is gone
// close the connection with a notice of 5 s.
TEST_F(Elgin, ResultMapper) {
  struct Caso {
    int retorno, resultado;
    bool fecha;
  };
  // 62 is the last success; 63 is looked up as -44 and so gives 39 and closes. -1 and -99 have no
  // row and give 1177 with the connection left open.
  const Caso casos[] = {{0, 0, false},   {62, 0, false},  {63, 39, true}, {-44, 39, true}, {-21, 39, true},
                        {-19, 39, true}, {-22, 41, true}, {-6, 41, true}, {-5, 41, true},  {-18, 37, true},
                        {-3, 2, false},  {-2, 2, false},  {-1, 1177, false}, {-99, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    elgin::adaptador b;
    // Opened anew for each row, since a closing answer can be seen only on an open connection.
    abre(b);
    avisos.limpa();
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(b.mapeia(c.retorno), c.resultado);
    EXPECT_EQ(b.aberta(), !c.fecha);
    const std::vector<std::string> esperado =
        c.fecha ? std::vector<std::string>{"3:ImpressoraFalhou", "0"} : std::vector<std::string>{};
    EXPECT_EQ(avisos.lista(), esperado);
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000000, c.fecha ? 5 : 0);
  }
  // Through a call: a refused connection stays closed and is tried again.
  roteiro.define("AbreConexaoImpressora", "-5|0");
  elgin::adaptador b;
  // The start takes the first scripted answer, -5, and abre() below takes the second, 0.
  b.inicia();
  EXPECT_FALSE(b.aberta());
  EXPECT_EQ(b.abre(), 0);
}

TEST_F(Elgin, Barcodes) {
  abre(a);
  struct Caso {
    int tipo;
    const char* dados;
    std::string chamada;
  };
  // An odd count gets its leading 0 before the prefix: "12345" becomes "012345", then "{C012345".
  // EAN-8 takes its 7 digits unpadded. 50 and 2 are the default height and width, and 4 is
  // kSemLegenda.
  const Caso casos[] = {
      {4, "12345", "ImpressaoCodigoBarras(8,\"{C012345\",50,2,4)"},
      {4, "1234", "ImpressaoCodigoBarras(8,\"{C1234\",50,2,4)"},
      {6, "123", "ImpressaoCodigoBarras(5,\"0123\",50,2,4)"},
      {5, "123456", "ImpressaoCodigoBarras(6,\"A123456A\",50,2,4)"},
      {1, "1234567", "ImpressaoCodigoBarras(3,\"1234567\",50,2,4)"},
      {2, "123456789012", "ImpressaoCodigoBarras(2,\"123456789012\",50,2,4)"},
      {3, "ABC123", "ImpressaoCodigoBarras(4,\"ABC123\",50,2,4)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    roteiro.limpa();
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados), 1);
    EXPECT_EQ(roteiro.chamadas(),
              (std::vector<std::string>{"DefinePosicao(1)", c.chamada, "AvancaPapel(1)", "DefinePosicao(0)"}));
  }
  roteiro.limpa();
  roteiro.define("ImpressaoCodigoBarras", "-22");
  elgin::adaptador b;
  b.trata_argumento("FW_LARGURA_BARSCAN=7");
  b.trata_argumento("FW_ALTURA_BARSCAN=100");
  abre(b);
  roteiro.define("ImpressaoCodigoBarras", "-6");
  // -6 maps to a failure, which codigo_barras() answers with 0. The feed belongs to the success
  // branch, so no AvancaPapel may follow.
  EXPECT_EQ(b.codigo_barras(4, "12"), 0);
  EXPECT_EQ(de("ImpressaoCodigoBarras"), std::vector<std::string>{"ImpressaoCodigoBarras(8,\"{C12\",100,7,4)"});
  EXPECT_TRUE(de("AvancaPapel").empty());
}

// Sizes and levels by length; a refused QR code prints as a text block.
TEST_F(Elgin, QrCodes) {
  abre(a);
  // Both sides of each limit: 256 is the last length with size 4 and level 3, 1024 the last with
  // size 3.
  for (auto [n, chamada] : {std::pair{256, ",4,3)"}, {257, ",3,2)"}, {1024, ",3,2)"}, {1025, ",2,2)"}}) {
    SCOPED_TRACE(n);
    roteiro.limpa();
    const std::string d(static_cast<size_t>(n), 'q');
    EXPECT_EQ(a.qrcode(d.c_str()), 1);
    EXPECT_EQ(roteiro.chamadas(), (std::vector<std::string>{"DefinePosicao(1)", "ImpressaoQRCode(\"" + d + "\"" + chamada,
                                                           "DefinePosicao(0)"}));
  }
  roteiro.limpa();
  // -1 maps to 1177, which does not close the connection, so the text block can still print. The
  // result stays 1 because the fallback counts as printed.
  roteiro.define("ImpressaoQRCode", "-1");
  EXPECT_EQ(a.qrcode("DADOS DO QR"), 1);
  const auto t = de("ImpressaoTexto");
  ASSERT_GT(t.size(), 2u);
  EXPECT_NE(std::find_if(t.begin(), t.end(), [](const std::string& l) { return l.find("DADOS DO QR") != std::string::npos; }),
            t.end());
}

TEST_F(Elgin, PaperDrawerFeedAndCut) {
  abre(a);
  struct Caso {
    const char* papel;  // option PAPEL=
    const char* estado;
    int resultado;
    std::vector<std::string> esperados;
  };
  // Answer 6 is low paper: a notice alone with PAPEL=0, but end of paper with PAPEL=1. Answer 7 is
  // always the end unless PAPEL=2, which skips the query altogether.
  const Caso casos[] = {
      {"0", "6", 0, {"3:Pouco papel"}}, {"1", "6", 1, {"3:Papel no fim"}}, {"0", "7", 1, {}},
      {"0", "0", 0, {}},                {"2", "7", 0, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.papel) + "/" + c.estado);
    elgin::adaptador b;
    b.trata_argumento((std::string("FW_PAPEL=") + c.papel).c_str());
    roteiro.limpa();
    roteiro.define("StatusImpressora", c.estado);
    avisos.limpa();
    EXPECT_EQ(b.estado_papel(), c.resultado);
    EXPECT_EQ(avisos.lista(), c.esperados);
    EXPECT_EQ(de("StatusImpressora").size(), std::string(c.papel) == "2" ? 0u : 1u);
  }
  // The drawer sensor is read only with FLAGS bit 1.
  roteiro.limpa();
  roteiro.define("StatusImpressora", "1");
  // The drawer is the lowest bit: 124 without it, 125 with it. The scripted 1 is neither 6 nor 7,
  // so it says nothing about paper.
  EXPECT_EQ(a.sensores(), 124);
  elgin::adaptador b;
  b.trata_argumento("FW_FLAGS=2");
  b.trata_argumento("FW_PAPEL=2");
  EXPECT_EQ(b.sensores(), 125);
  // Inversion flips the reading, so the same answer 1 now counts as closed.
  b.trata_argumento("FW_INVERTE_GAVETA");
  EXPECT_EQ(b.sensores(), 124);
  // The second pin when the first fails.
  roteiro.limpa();
  // -99 fails without closing the connection, which leaves it open for the second pin.
  roteiro.define("AbreGaveta", "-99|0");
  a.abre_gaveta();
  EXPECT_EQ(de("AbreGaveta"), (std::vector<std::string>{"AbreGaveta(0,25,25)", "AbreGaveta(1,25,25)"}));
  // The model's lines then the cut; lines given only feed.
  abre(a);
  // 0 means no count given: the model's 2 lines are fed and the same 2 goes to the cut.
  a.avanca_papel(0);
  EXPECT_EQ(roteiro.chamadas(), (std::vector<std::string>{"AvancaPapel(2)", "Corte(2)"}));
  roteiro.limpa();
  a.avanca_papel(5);
  EXPECT_EQ(roteiro.chamadas(), std::vector<std::string>{"AvancaPapel(5)"});
  // No document station.
  char cmc7[8] = "x";
  EXPECT_EQ(a.le_cmc7(cmc7, sizeof cmc7), 1);
  EXPECT_EQ(a.cheque("1", "1", "", "", "", ""), 0);
  EXPECT_EQ(a.autentica("AUT"), 0);
}

TEST_F(Elgin, LogoAndSatExtracts) {
  abre(a);
  // Has to run before the file is written: without a logo the adapter returns before it calls the
  // printer.
  EXPECT_EQ(a.logotipo(), 0);
  EXPECT_TRUE(de("ImprimeImagem").empty());
  yvtest::write_file(ELGIN_ARQ_LOGO, "BM");
  EXPECT_EQ(a.logotipo(), 1);
  EXPECT_EQ(de("ImprimeImagem"), std::vector<std::string>{"ImprimeImagem(\"IY9X_LOGO_C.BMP\")"});

  EXPECT_EQ(a.imprime_xml(9910, ""), 2);
  EXPECT_EQ(a.imprime_xml(9900, ""), 2);
  // An empty file will do, as only its existence is checked. 9914 lies outside the extract range
  // and still answers 2.
  yvtest::write_file(ELGIN_ARQ_EXTRATO_SAT, "");
  for (int sub : {9910, 9911, 9912, 9913}) EXPECT_EQ(a.imprime_xml(sub, ""), 0) << sub;
  EXPECT_EQ(a.imprime_xml(9914, ""), 2);
  EXPECT_TRUE(de("ImprimeXMLSAT").empty());
  roteiro.limpa();
  for (int sub : {9910, 9911, 9912, 9913}) EXPECT_EQ(a.imprime_xml(sub, "cfe.xml"), 0) << sub;
  EXPECT_EQ(de("ImprimeXMLSAT"),
            (std::vector<std::string>{"ImprimeXMLSAT(\"path=cfe.xml\",192)", "ImprimeXMLSAT(\"path=cfe.xml\",194)",
                                      "ImprimeXMLSAT(\"path=cfe.xml\",192)", "ImprimeXMLSAT(\"path=cfe.xml\",194)"}));
  EXPECT_EQ(a.imprime_xml(9900, "<doc/>"), 1);
  roteiro.define("ImprimeXMLSAT", "-1");
  // The mapper's 1177 does not reach the caller; a failed extract is answered 1.
  EXPECT_EQ(a.imprime_xml(9910, "cfe.xml"), 1);
}

}  // namespace
