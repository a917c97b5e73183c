// The ESC library adapter over the stand-in of "libesc.so.1": systemOpen's arguments and the refused port, columns by model, lines behind the set-up calls, the cut, the status byte and its low-paper notice, the drawer that sends nothing, barcode data, symbologies and positions, QR classes and positions, the text block and the result mapper on the virtual clock.
#include "esc_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emul_adaptador_teste.hpp"
#include "emul_entrada.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

using Chamadas = std::vector<std::string>;

const Chamadas kConfigura = {"textSelectCharSetAndCodePage(7,0,0,0)", "systemSelectPrintMode(7,0,0)",
                             "textSetLineHeight(7,0,24)", "textStandardModeRotate(7,0,0)",
                             "textSelectFontMagnifyTimes(7,0,1,1)"};

// The first list is taken by value, so joining never changes kConfigura.
Chamadas mais(Chamadas a, const Chamadas& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each test gets a fresh script, virtual clock and notice list; the script records the library
// calls and can set their answers.
class Esc : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{ESC_BIBLIOTECA};
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  // A fatal failure here keeps the test body from running against a library that did not load.
  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }
  // The serial port number is shared by the whole process, so a test that changes it must not
  // leave it to the next one.
  void TearDown() override { emul::define_porta_serial(0); }
  void abre(esc::adaptador& a) {
    a.inicia();
    // Asking for the model forces the opening and the set-up calls now; both records are then
    // cleared, so a test sees just the calls of its own step.
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
    avisos.limpa();
  }
  Chamadas de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
};

TEST_F(Esc, OpenArguments) {
  struct Caso {
    int porta;
    const char* opcao;
    std::string abertura;
  };
  // Port 9 comes out as "1", while the USB row drops the port number and speed altogether. Its
  // lower-case option shows that case does not matter.
  const Caso casos[] = {
      {3, "", "systemOpen(\"3\",9600,8,1,0,1)"},
      {9, "FW_VELOC_SERIAL=115200", "systemOpen(\"1\",115200,8,1,0,1)"},
      {2, "fw_porta_usb", "systemOpen(\"720\",0,0,0,0,19)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.abertura);
    roteiro.limpa();
    emul::define_porta_serial(c.porta);
    esc::adaptador a;
    EXPECT_EQ(a.trata_argumento(c.opcao), 1);
    EXPECT_EQ(a.abre(), 0);
    // The whole list is compared: opening alone must not send the set-up calls.
    EXPECT_EQ(roteiro.chamadas(), Chamadas{c.abertura});
    roteiro.limpa();
    a.fecha();
    // Port 2 marks the USB row, which must close with interface 2.
    EXPECT_EQ(roteiro.chamadas(), Chamadas{std::string("systemClose(7,") + (c.porta == 2 ? "2" : "0") + ")"});
  }
  roteiro.limpa();
  roteiro.define("systemOpen", "-1");
  esc::adaptador a;
  EXPECT_EQ(a.abre(), 40);
  EXPECT_FALSE(a.aberta());
  // The refused handle itself is closed, and the adapter stays closed.
  EXPECT_EQ(de("systemClose"), Chamadas{"systemClose(-1,0)"});
  EXPECT_EQ(a.modelo(), 87);
}

TEST_F(Esc, ModelsAndLines) {
  esc::adaptador a;
  a.inicia();
  // The model is read at its first use, with the set-up calls.
  EXPECT_EQ(a.colunas(), 48);
  EXPECT_EQ(roteiro.chamadas(), mais({"systemOpen(\"1\",9600,8,1,0,1)"}, kConfigura));
  roteiro.limpa();
  // 70 characters against 48 columns: the line is cut, not wrapped.
  const std::string longa(70, 'x');
  EXPECT_EQ(a.imprime_linha(longa.c_str(), 0), 0);
  EXPECT_EQ(roteiro.chamadas(),
            mais(kConfigura, {"textPrint(7,0,\"" + std::string(48, 'x') + "\")", "systemFeedLine(7,0)"}));
  roteiro.limpa();
  EXPECT_EQ(a.imprime_linha("TOTAL", 1), 0);
  EXPECT_EQ(de("textPrint"), Chamadas{"textPrint(7,0,\"T O T A L \")"});
  roteiro.limpa();
  EXPECT_EQ(a.imprime_linha("", 0), 0);  // an empty line only feeds
  EXPECT_EQ(roteiro.chamadas(), mais(kConfigura, {"systemFeedLine(7,0)"}));
  roteiro.limpa();
  a.avanca_papel(0);
  // 0 lines means the model's feed of one line and then the cut, without set-up calls.
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"systemFeedLine(7,0)", "systemCutPaper(7,0,0,0)"}));
  roteiro.limpa();
  a.avanca_papel(3);
  EXPECT_EQ(de("systemFeedLine").size(), 3u);
  // A positive count feeds that many lines and must not cut.
  EXPECT_TRUE(de("systemCutPaper").empty());
  char info[12];
  a.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "BK-C310");

  esc::adaptador b;
  // Option 2 has no row in the model table: lines are refused with 41, the columns fall back to
  // 58, and the feed stays at one line without a cut.
  b.trata_argumento("FW_MODELO_IMPRESSORA=2");
  b.inicia();
  EXPECT_EQ(b.modelo_conhecido(), 0);
  EXPECT_EQ(b.imprime_linha("x", 0), 41);
  EXPECT_EQ(b.colunas(), 58);
  roteiro.limpa();
  b.avanca_papel(0);
  EXPECT_EQ(roteiro.chamadas(), Chamadas{"systemFeedLine(7,0)"});
}

TEST_F(Esc, ResultMapper) {
  struct Caso {
    int retorno, codigo;
    bool fecha;
  };
  // The last row, 0, is not in the adapter's table and becomes 1177 with the port left open.
  const Caso casos[] = {{1001, 0, false}, {1002, 41, true},  {1101, 41, true}, {1301, 41, true},
                        {1102, 2, false}, {1106, 2, false},  {1105, 44, false}, {0, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    esc::adaptador a;
    abre(a);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.mapeia(c.retorno), c.codigo);
    EXPECT_EQ(a.aberta(), !c.fecha);
    EXPECT_EQ(roteiro.chamadas(), (c.fecha ? Chamadas{"systemClose(7,0)"} : Chamadas{}));
    EXPECT_EQ(avisos.tem("3:ImpressoraFalhou"), c.fecha);
    // Codes that end the connection also wait five seconds, measured on the virtual clock.
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000, c.fecha ? 5000 : 0);
  }
  // A line the library refuses answers its refusal and ends the connection:
  // nothing more is called on its handle; the next line opens it again.
  esc::adaptador a;
  abre(a);
  // The answers are used in turn: the first textPrint is refused with 1002, the next one accepted
  // with 1001.
  roteiro.define("textPrint", "1002|1001");
  EXPECT_EQ(a.imprime_linha("X", 0), 41);
  Chamadas c = roteiro.chamadas();
  // Five set-up calls, the refused textPrint and the close: no line feed may follow on the dead
  // handle.
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[5], "textPrint(7,0,\"X\")");
  EXPECT_EQ(c[6], "systemClose(7,0)");
  EXPECT_EQ(a.imprime_linha("Y", 0), 0);
  c = roteiro.chamadas();
  ASSERT_GE(c.size(), 8u);
  // Index 7 is the first call made by the second line, so the port is opened before anything else
  // is sent.
  EXPECT_EQ(c[7], "systemOpen(\"1\",9600,8,1,0,1)");
  EXPECT_EQ(c.back(), "systemFeedLine(7,0)");
}

// The status byte stays 0x7C; low paper only shows the notice; the drawer
// sends nothing.
TEST_F(Esc, StatusAndDrawer) {
  esc::adaptador a;
  abre(a);
  // 64 is the low-paper bit alone. The next reading, 0, has it off, so just the clearing notice
  // "0" is left.
  roteiro.define("systemRTQueryStatus.saida", "64|0|255");
  EXPECT_EQ(a.sensores(), 0x7C);
  EXPECT_EQ(avisos.lista(), (std::vector<std::string>{"0", "3:Pouco papel"}));
  avisos.limpa();
  EXPECT_EQ(a.sensores(), 0x7C);
  EXPECT_EQ(avisos.lista(), std::vector<std::string>{"0"});
  EXPECT_EQ(a.estado(), 0);
  EXPECT_EQ(a.estado_papel(), 0);
  roteiro.limpa();
  a.abre_gaveta();
  EXPECT_TRUE(roteiro.chamadas().empty());
  EXPECT_EQ(a.logotipo(), 0);
}

TEST_F(Esc, Barcodes) {
  struct Caso {
    int tipo;
    const char* dados;
    std::string chamada;
  };
  // Positions follow the converted length: type 6 gains a leading zero, 14 characters, (100 - 14)
  // / 8 = 10; type 4 gains "{C0", 8 characters, 92 / 8 = 11.
  const Caso casos[] = {
      {6, "1234567890123", "barcodePrint1Dimension(7,0,\"01234567890123\",10,0,70,2,50,1,0,14)"},
      {4, "12345", "barcodePrint1Dimension(7,0,\"{C012345\",11,0,73,2,50,1,0,8)"},
      {5, "12", "barcodePrint1Dimension(7,0,\"A12A\",12,0,71,2,50,1,0,4)"},
      {1, "12345678", "barcodePrint1Dimension(7,0,\"12345678\",11,0,68,2,50,1,0,8)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    esc::adaptador a;
    abre(a);
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados), 1);
    EXPECT_EQ(roteiro.chamadas(), mais(mais(kConfigura, {c.chamada}), mais(kConfigura, {"systemFeedLine(7,0)"})));
  }
  esc::adaptador a;
  a.trata_argumento("FW_LARGURA_BARSCAN=6");
  // 0 is below the smallest height, so 50 is still sent, while width 6 is the largest allowed and
  // gets through.
  a.trata_argumento("FW_ALTURA_BARSCAN=0");
  abre(a);
  roteiro.define("barcodePrint1Dimension", "1102");
  EXPECT_EQ(a.codigo_barras(2, "7891234567895"), 0);
  EXPECT_EQ(de("barcodePrint1Dimension"),
            Chamadas{"barcodePrint1Dimension(7,0,\"7891234567895\",10,0,67,6,50,1,0,13)"});
  // After a refusal nothing is fed, so no blank gap is left on the paper.
  EXPECT_TRUE(de("systemFeedLine").empty());
}

TEST_F(Esc, QrCodes) {
  struct Caso {
    int n, classe, posicao;
  };
  // 256 is the last length of class 2, and 1025 the first of class 0. At 256 the position is (456
  // - 256) / 2 = 100.
  for (const Caso& c : {Caso{10, 2, 223}, Caso{256, 2, 100}, Caso{300, 1, 190}, Caso{1025, 0, 164}}) {
    SCOPED_TRACE(c.n);
    esc::adaptador a;
    abre(a);
    const std::string d(static_cast<size_t>(c.n), 'q');
    EXPECT_EQ(a.qrcode(d.c_str()), 1);
    // Unlike a barcode, a QR code has no set-up calls before it, only after.
    EXPECT_EQ(roteiro.chamadas(),
              mais({"barcodePrintQR(7,0," + std::to_string(c.posicao) + ",0,\"" + d + "\"," + std::to_string(c.n) +
                    ",3,0,2," + std::to_string(c.classe) + ")"},
                   mais(kConfigura, {"systemFeedLine(7,0)"})));
  }
  esc::adaptador a;
  abre(a);
  // 1104 maps to an error that keeps the port open, so the text block can still be printed on the
  // same connection.
  roteiro.define("barcodePrintQR", "1104");
  EXPECT_EQ(a.qrcode_texto("DADOS", "T"), 1);
  const Chamadas t = de("textPrint");
  ASSERT_EQ(t.size(), 3u);  // the empty lines only feed
  EXPECT_EQ(t[0], "textPrint(7,0,\"------------------ QR Code  ------------------\")");
  EXPECT_EQ(t[1], "textPrint(7,0,\"DADOS\")");
  EXPECT_EQ(a.qrcode_texto(nullptr, "T"), 15);
}

}  // namespace
