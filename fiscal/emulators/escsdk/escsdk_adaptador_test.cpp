// The ESC SDK adapter over the stand-in of "libescsdk-v1.2.3.so": the handle and the port text, refused and null handles, columns and attributes of the lines, the cut, drawer, barcode data and symbologies, QR levels and the text block, the start-up receipt at every opening, the logo and the result mapper on the virtual clock.
#include "escsdk_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emul_adaptador_teste.hpp"
#include "emul_entrada.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

using Chamadas = std::vector<std::string>;

// The script stands in for the SDK library and records each call as text, with the printer handle
// written as h. Tests compare those texts and can set the answers the calls give.
class EscSdk : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{ESCSDK_BIBLIOTECA};
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }
  // The port number is shared by the whole process, so it is put back to 0 for the next test; at 0
  // the adapter opens COM1, which the start-up receipt test expects.
  void TearDown() override { emul::define_porta_serial(0); }
  // Starts the adapter and then forgets the calls and notices of the start, so a test sees only
  // what it causes itself. A failed assertion here leaves this helper only, not the test that
  // called it.
  void abre(escsdk::adaptador& a, std::initializer_list<const char*> opcoes = {}) {
    for (const char* o : opcoes) a.trata_argumento(o);
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
    avisos.limpa();
  }
  // Keeps only the recorded calls of one function, for tests that do not care about the feeds in
  // between.
  Chamadas de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
  // Builds the recorded form of one PrintText call; only the text and the attribute vary.
  static std::string texto(const std::string& t, int atributo = 0) {
    return "PrintText(h,\"" + t + "\",0," + std::to_string(atributo) + ",0)";
  }
};

TEST_F(EscSdk, HandleAndPort) {
  struct Caso {
    int porta;
    std::vector<const char*> opcoes;
    Chamadas chamadas;
  };
  // Port 9 is expected to open COM1 and speed 14400 to use 9600, the two fallbacks. The lower-case
  // USB option shows that case does not matter, and FLAGS=1 swaps the USB name for the ids.
  const Caso casos[] = {
      {3, {}, {"PrinterCreatorS(\"i9\")", "PortOpen(h,\"COM3,BAUDRATE_9600\")", "PrinterInitialize(h)"}},
      {9, {"FW_VELOC_SERIAL=14400"},
       {"PrinterCreatorS(\"i9\")", "PortOpen(h,\"COM1,BAUDRATE_9600\")", "PrinterInitialize(h)"}},
      {2, {"FW_VELOC_SERIAL=115200"},
       {"PrinterCreatorS(\"i9\")", "PortOpen(h,\"COM2,BAUDRATE_115200\")", "PrinterInitialize(h)"}},
      {2, {"fw_porta_usb"}, {"PrinterCreatorS(\"i9\")", "PortOpen(h,\"USB,ELGIN I9\")", "PrinterInitialize(h)"}},
      {2, {"FW_PORTA_USB", "FW_FLAGS=1"},
       {"PrinterCreatorS(\"i9\")", "PortOpen(h,\"USB,I9,vid=0x20d1,pid=0x7008\")", "PrinterInitialize(h)"}},
      {1, {"FW_ATIVA_LOG", "FW_PAPEL=1"},
       {"SetLog(1,\"./elg_log.txt\")", "PrinterCreatorS(\"i9\")", "PortOpen(h,\"COM1,BAUDRATE_9600\")",
        "PrinterInitialize(h)"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.chamadas[1]);
    roteiro.limpa();
    emul::define_porta_serial(c.porta);
    escsdk::adaptador a;
    for (const char* o : c.opcoes) EXPECT_EQ(a.trata_argumento(o), 1);
    // Calling abre() alone does not read the model, which is why the expected lists end at
    // PrinterInitialize without the code page, mode and line spacing.
    EXPECT_EQ(a.abre(), 0);
    EXPECT_EQ(roteiro.chamadas(), c.chamadas);
    roteiro.limpa();
    a.fecha();
    // The port has to be closed while the handle still exists.
    EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PortClose(h)", "PrinterDestroy(h)"}));
  }
  // A refused port: its mapped code, the handle destroyed.
  roteiro.limpa();
  roteiro.define("PortOpen", "-351");
  escsdk::adaptador a;
  EXPECT_EQ(a.abre(), 40);
  EXPECT_FALSE(a.aberta());
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PrinterCreatorS(\"i9\")", "PortOpen(h,\"COM1,BAUDRATE_9600\")",
                                          "PrinterDestroy(h)"}));
  // The model number is a constant of the adapter, so it is answered even though no port opened.
  EXPECT_EQ(a.modelo(), 86);
  // No handle: the port stays closed, nothing is called with it, and the
  // next operation tries again.
  roteiro.limpa();
  // Answers are taken in turn: the first creation returns a null handle, the second a usable one.
  roteiro.define("PrinterCreatorS", "0|1");
  escsdk::adaptador b;
  EXPECT_EQ(b.abre(), 41);
  EXPECT_FALSE(b.aberta());
  // The line opens the port by itself, which accounts for the second PrinterCreatorS call checked
  // below.
  EXPECT_EQ(b.imprime_linha("X", 0), 0);
  EXPECT_EQ(de("PrinterCreatorS").size(), 2u);
  // A null handle passed to the SDK would show up as "null" in the recorded text.
  EXPECT_EQ(roteiro.texto().find("null"), std::string::npos) << roteiro.texto();
  EXPECT_EQ(de("PrintText"), Chamadas{texto("X")});
}

TEST_F(EscSdk, ColumnsAndLines) {
  const std::string longa(70, 'x');
  escsdk::adaptador a;
  abre(a);
  EXPECT_EQ(a.colunas(), 48);
  EXPECT_EQ(a.imprime_linha(longa.c_str(), 0), 0);
  EXPECT_EQ(a.imprime_linha("TOTAL", 1), 0);
  // The 70 characters are cut to the 48 normal columns. The double line goes out spaced with
  // attribute 2.
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{texto(std::string(48, 'x')), "FeedLine(h,1)", texto("T O T A L ", 2),
                                          "FeedLine(h,1)"}));
  roteiro.limpa();
  a.avanca_papel(0);
  // A count of 0 feeds the 2 lines of the i9's row and passes the same 2 to the cut.
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"FeedLine(h,2)", "CutPaper(h,1,2)"}));
  char info[8];
  a.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "i9");

  escsdk::adaptador c;
  abre(c, {"FW_IMPRIME_CONDENSADO"});
  // The row has 64 condensed columns, but the adapter's limit cuts them to 58.
  EXPECT_EQ(c.colunas(), 58);
  EXPECT_EQ(c.imprime_linha(longa.c_str(), 0), 0);
  EXPECT_EQ(c.imprime_linha("TOTAL", 1), 0);
  // The margin comes on top of the 58 characters. Attribute 1 is condensed, and 3 is condensed
  // plus double width.
  EXPECT_EQ(de("PrintText"), (Chamadas{texto("   " + std::string(58, 'x'), 1), texto("   T O T A L ", 3)}));

  // A code of no row: lines refused, 58 columns, no cut.
  escsdk::adaptador d;
  // Only code 0 has a row, so the port opens but the model stays unknown. The helper is not used
  // because it asserts a known model.
  d.trata_argumento("FW_MODELO_IMPRESSORA=1");
  d.inicia();
  roteiro.limpa();
  EXPECT_EQ(d.imprime_linha("x", 0), 41);
  EXPECT_EQ(d.colunas(), 58);
  d.avanca_papel(0);
  // Without a row, the default of one feed line applies and the cut is skipped.
  EXPECT_EQ(roteiro.chamadas(), Chamadas{"FeedLine(h,1)"});
  d.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "");
}

TEST_F(EscSdk, ResultMapper) {
  struct Caso {
    int retorno, codigo;
    bool fecha;
  };
  // The cases take rows that close the connection and rows that keep it, plus 5, which is not in
  // the table and gives 1177.
  const Caso casos[] = {{0, 0, false},    {-1108, 37, true}, {-322, 37, true}, {-6, 41, true},
                        {-372, 39, true}, {-351, 40, true},  {-331, 83, false}, {-321, 82, false},
                        {-1, 2, false},   {-2, 44, false},   {5, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    // Each case needs a new adapter, since a closing code leaves the previous one without a
    // connection.
    escsdk::adaptador a;
    abre(a);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.mapeia(c.retorno), c.codigo);
    EXPECT_EQ(a.aberta(), !c.fecha);
    EXPECT_EQ(roteiro.chamadas(), (c.fecha ? Chamadas{"PortClose(h)", "PrinterDestroy(h)"} : Chamadas{}));
    EXPECT_EQ(avisos.tem("3:ImpressoraFalhou"), c.fecha);
    // A code that ends the connection also costs 5 seconds on the virtual clock; the others take
    // no time.
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000, c.fecha ? 5000 : 0);
  }
}

// The start-up receipt prints at every opening, again after the mapper
// ended the connection.
TEST_F(EscSdk, StartUpReceiptAtEveryOpening) {
  escsdk::adaptador a;
  // Bit 4 of FLAGS turns the receipt on. The adapter is started by hand because the helper would
  // clear the very calls compared here.
  a.trata_argumento("FW_FLAGS=4");
  a.inicia();
  // The model settings come before the receipt, so it prints with them. The QR text of 344
  // characters gives 49, 3, 3, and the receipt ends with the i9's feed and cut.
  const Chamadas esperado = {
      "PrinterCreatorS(\"i9\")", "PortOpen(h,\"COM1,BAUDRATE_9600\")", "PrinterInitialize(h)",
      "SetCodePage(h,860,1)", "SelectStandardMode(h)", "SetTextLineSpace(h,38)",
      texto(ESCSDK_TESTE_TITULO), "FeedLine(h,1)", texto(""), "FeedLine(h,1)",
      "PrintSymbol(h,104,\"" + std::string(escsdk::adaptador::kTextoTeste) + "\",49,3,3,1)", "FeedLine(h,2)",
      texto("----------------------------------------------"), "FeedLine(h,1)", "FeedLine(h,2)", "CutPaper(h,1,2)"};
  EXPECT_EQ(roteiro.chamadas(), esperado);
  EXPECT_EQ(std::string(escsdk::adaptador::kTextoTeste).size(), 344u);
  roteiro.limpa();
  // This answer closes the connection, so the next line has to open it again and the receipt
  // prints before "X".
  EXPECT_EQ(a.mapeia(-309), 41);
  roteiro.limpa();
  EXPECT_EQ(a.imprime_linha("X", 0), 0);
  EXPECT_EQ(de("PrintSymbol").size(), 1u);
  EXPECT_EQ(de("PrintText").back(), texto("X"));
  // A printer that fails every line ends each opening, yet prints the
  // receipt once per opening and never loops.
  roteiro.limpa();
  EXPECT_EQ(a.mapeia(-309), 41);
  // Only the first PrintText is refused. That stops the receipt at its title and closes the port;
  // the line then opens it again and prints.
  roteiro.define("PrintText", "-309|0");
  EXPECT_EQ(a.imprime_linha("Y", 0), 0);
  // The bound on created handles is what shows that refusals do not lead to endless openings.
  EXPECT_LE(de("PrinterCreatorS").size(), 3u);
}

TEST_F(EscSdk, Barcodes) {
  struct Caso {
    int tipo;
    const char* dados;
    std::string chamada;
  };
  // Types 4, 5 and 6 change the data: a "{C" prefix, an A at both ends, and a leading 0 that
  // brings 13 digits to 14. Types 1, 2 and 3 send it as given.
  const Caso casos[] = {
      {4, "12345678901", "PrintBarCode(h,73,\"{C012345678901\",2,50,1,0)"},
      {4, "1234", "PrintBarCode(h,73,\"{C1234\",2,50,1,0)"},
      {6, "1234567890123", "PrintBarCode(h,70,\"01234567890123\",2,50,1,0)"},
      {5, "1234", "PrintBarCode(h,71,\"A1234A\",2,50,1,0)"},
      {2, "7891234567895", "PrintBarCode(h,67,\"7891234567895\",2,50,1,0)"},
      {1, "12345678", "PrintBarCode(h,68,\"12345678\",2,50,1,0)"},
      {3, "ABC", "PrintBarCode(h,69,\"ABC\",2,50,1,0)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    escsdk::adaptador a;
    abre(a);
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados), 1);
    EXPECT_EQ(roteiro.chamadas(), (Chamadas{c.chamada, "FeedLine(h,2)"}));
  }
  escsdk::adaptador a;
  // Height 80 is within 1..255 and is used; width 8 is outside 2..7 and becomes 2. The type option
  // decides the symbology when the command gives type 0.
  abre(a, {"FW_ALTURA_BARSCAN=80", "FW_LARGURA_BARSCAN=8", "FW_TIPO_BARSCAN=3"});
  EXPECT_EQ(a.codigo_barras(0, "AB"), 1);
  EXPECT_EQ(de("PrintBarCode"), Chamadas{"PrintBarCode(h,69,\"AB\",2,80,1,0)"});
  EXPECT_EQ(a.numero_info(), 15);
  roteiro.limpa();
  EXPECT_EQ(a.codigo_barras(6, "12A4"), 0);  // digits only: refused
  EXPECT_EQ(a.codigo_barras(1, "123456789"), 0);
  // Empty data counts as done, answering 1 without any call to the SDK.
  EXPECT_EQ(a.codigo_barras(1, ""), 1);
  EXPECT_TRUE(roteiro.chamadas().empty());
  // This answer maps to a code that keeps the connection, so the refusal shows only in the 0
  // returned and in the missing feed.
  roteiro.define("PrintBarCode", "-3");
  EXPECT_EQ(a.codigo_barras(1, "12345678"), 0);
  EXPECT_TRUE(de("FeedLine").empty());
}

TEST_F(EscSdk, QrCodes) {
  struct Caso {
    size_t n;
    int nivel;
  };
  // The sizes sit on both sides of the two limits: 256 and 257, 1024 and 1025.
  for (const Caso& c : {Caso{256, 4}, Caso{257, 3}, Caso{300, 3}, Caso{1024, 3}, Caso{1025, 2}}) {
    SCOPED_TRACE(c.n);
    escsdk::adaptador a;
    abre(a);
    const std::string d(c.n, 'q');
    EXPECT_EQ(a.qrcode(d.c_str()), 1);
    const std::string n = std::to_string(c.nivel);
    // The second number is the level plus 46, so level 4 is sent as 50, 4, 4.
    EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PrintSymbol(h,104,\"" + d + "\"," + std::to_string(c.nivel + 46) + "," +
                                                n + "," + n + ",1)",
                                            "FeedLine(h,2)"}));
  }
  // Refused: the text block, still 1.
  escsdk::adaptador a;
  abre(a);
  roteiro.define("PrintSymbol", "-3");
  // The refusal is hidden from the caller: the data prints as text and the answer is still 1. The
  // text passed beside the data is not used for the block.
  EXPECT_EQ(a.qrcode_texto("DADOS", "ignorado"), 1);
  const Chamadas t = de("PrintText");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[1], texto("------------------ QR Code  ------------------"));
  EXPECT_EQ(t[2], texto("DADOS"));
  EXPECT_EQ(roteiro.texto().find("ignorado"), std::string::npos);
  // Null data is an error, 15, while empty data is accepted and prints nothing.
  EXPECT_EQ(a.qrcode_texto(nullptr, "x"), 15);
  EXPECT_EQ(a.qrcode(""), 1);
}

TEST_F(EscSdk, DrawerAndLogo) {
  struct Caso {
    std::vector<const char*> opcoes;
    const char* estado;
    int sensores;
  };
  // State 0 is an open drawer, yet the first case reads closed because the drawer bit of FLAGS is
  // off. With inversion, state 1 is the open one.
  const Caso casos[] = {{{}, "0", 0x7C},
                        {{"FW_FLAGS=2"}, "0", 0x7D},
                        {{"FW_FLAGS=2"}, "1", 0x7C},
                        {{"FW_FLAGS=2", "FW_INVERTE_GAVETA"}, "1", 0x7D}};
  for (const Caso& c : casos) {
    escsdk::adaptador a;
    abre(a, std::initializer_list<const char*>{});
    // The options are given after the start, which works because the drawer flags are read at each
    // query.
    for (const char* o : c.opcoes) a.trata_argumento(o);
    roteiro.define("GetCashDrawerState.saida", c.estado);
    // The drawer is the lowest bit: 0x7C closed, 0x7D open.
    EXPECT_EQ(a.sensores(), c.sensores);
    EXPECT_EQ(a.estado_papel(), 0);
  }
  escsdk::adaptador a;
  abre(a);
  // The first pin is refused with a code that leaves the port open, so the second is tried.
  roteiro.define("OpenCashDrawer", "-8|0");
  a.abre_gaveta();
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"OpenCashDrawer(h,0,25,25)", "OpenCashDrawer(h,1,25,25)"}));
  roteiro.limpa();
  // Without the logo file no call reaches the SDK; the single PrintImage recorded below comes from
  // the second attempt.
  EXPECT_EQ(a.logotipo(), 0);
  yvtest::write_file("IY9X_LOGO_C.BMP", "BM");
  EXPECT_EQ(a.logotipo(), 1);
  EXPECT_EQ(roteiro.chamadas(), Chamadas{"PrintImage(h,\"IY9X_LOGO_C.BMP\",0)"});
  roteiro.define("PrintImage", "-3");
  EXPECT_EQ(a.logotipo(), 0);
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(0, &largura, &linhas), 0);
  // The slip takes the normal 48 columns of the row, as condensed print is off.
  EXPECT_EQ(largura, 48);
  EXPECT_EQ(linhas, 1);
}

}  // namespace
