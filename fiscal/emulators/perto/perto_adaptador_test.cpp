// The Perto adapter over the stand-in of "libPertoReceiptPrinter.so.1": the service and handle, gathered lines behind the set-up and their limit, the eject as the cut, the paper bits by PAPEL=, barcodes by type with their widths, QR codes and the text block, and the result mapper on the virtual clock.
#include "perto_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emul_adaptador_teste.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

using Chamadas = std::vector<std::string>;

class Perto : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{PERTO_BIBLIOTECA};
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }
  // Opens an adapter with its options, then empties the records, so a test sees only the calls and
  // notices it causes itself.
  void abre(perto::adaptador& a, std::initializer_list<const char*> opcoes = {}) {
    for (const char* o : opcoes) a.trata_argumento(o);
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
    avisos.limpa();
  }
  Chamadas de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
  static std::string buffer(const std::string& t, size_t tam) {
    return "PTR_PrintBuffer(h,\"" + t + "\"," + std::to_string(tam) + ")";
  }
};

// Covers a normal opening and closing, a refused opening over USB, and a model code the table does
// not have.
TEST_F(Perto, Opening) {
  perto::adaptador a;
  EXPECT_EQ(a.abre(), 0);
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PTR_Open(\"ServSerial\")", "PTR_Reset(h)", "PTR_SetTable(h,0)"}));
  roteiro.limpa();
  a.fecha();
  EXPECT_EQ(roteiro.chamadas(), Chamadas{"PTR_Close(\"ServSerial\",h)"});
  EXPECT_EQ(a.modelo(), 85);

  roteiro.limpa();
  roteiro.define("PTR_Open", "-40001");
  perto::adaptador b;
  b.trata_argumento("fw_porta_usb");
  EXPECT_EQ(b.abre(), 40);
  EXPECT_FALSE(b.aberta());
  // The close follows the refused opening, and neither the reset nor the table call is made.
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PTR_Open(\"ServUSB\")", "PTR_Close(\"ServUSB\",h)"}));
  // A code of no row: lines refused.
  roteiro.limpa();
  perto::adaptador c;
  c.trata_argumento("FW_MODELO_IMPRESSORA=1");
  EXPECT_EQ(c.imprime_linha("x", 0), 41);
  // With the model unknown, the width comes from the brand's default of 57.
  EXPECT_EQ(c.colunas(), 57);
}

TEST_F(Perto, LinesAndCut) {
  perto::adaptador a;
  abre(a);
  EXPECT_EQ(a.colunas(), 57);
  const std::string longa(70, 'x');
  EXPECT_EQ(a.imprime_linha(longa.c_str(), 0), 0);
  EXPECT_EQ(a.imprime_linha(std::string(30, 'D').c_str(), 1), 0);
  EXPECT_EQ(a.imprime_linha("\xE7", 0), 0);  // through the printer-safe filter
  // Printing a line only gathers it; the library hears nothing until the feed.
  EXPECT_TRUE(roteiro.chamadas().empty());
  a.avanca_papel(0);
  std::string dupla;
  for (int i = 0; i < 28; ++i) dupla += "D ";
  // The 70 x's are cut to 57, and the 30 D's to 28 pairs of 56 bytes. With the single c and three
  // line ends that makes 117 bytes.
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PTR_SetAlign(h,0)", "PTR_SetFont(h,1)",
                                          buffer(std::string(57, 'x') + "\\n" + dupla + "\\nc\\n", 57 + 56 + 1 + 3),
                                          "PTR_Eject(h)"}));
  // A feed of n prints n empty lines and does not eject.
  roteiro.limpa();
  a.avanca_papel(2);
  a.avanca_papel(0);
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PTR_SetAlign(h,0)", "PTR_SetFont(h,1)", buffer("\\n\\n", 2),
                                          "PTR_Eject(h)"}));
}

// A refused print keeps the lines; a line that still finds no room is
// refused with the print's failure instead of overflowing.
TEST_F(Perto, GatheredLinesLimit) {
  perto::adaptador a;
  abre(a);
  // The 34 lines below fill 1938 of the 1959 bytes; a 35th would need 1997, so it forces a print.
  const std::string linha(56, 'y');  // 57 bytes gathered, 59 with the margin
  for (int i = 0; i < 34; ++i) ASSERT_EQ(a.imprime_linha(linha.c_str(), 0), 0);
  // The first print answers -50002 and the next one 0.
  roteiro.define("PTR_PrintBuffer", "-50002|0");
  EXPECT_EQ(a.imprime_linha(linha.c_str(), 0), 2);
  EXPECT_EQ(a.imprime_linha(linha.c_str(), 0), 0);
  const Chamadas b = de("PTR_PrintBuffer");
  ASSERT_EQ(b.size(), 2u);
  // Equal texts show that the refused print lost nothing and that the line refused with it was not
  // added.
  EXPECT_EQ(b[0], b[1]);
  EXPECT_NE(b[1].find(",1938)"), std::string::npos);
}

TEST_F(Perto, ResultMapper) {
  struct Caso {
    int retorno, codigo;
    bool fecha;
  };
  // The last case, -1, has no row in the adapter's table and so gets the unknown-error code, with
  // the connection kept.
  const Caso casos[] = {{0, 0, false},       {-40012, 37, true},  {-90005, 41, true},  {-90001, 41, true},
                        {-40002, 41, true},  {-40001, 41, true},  {-50004, 34, false}, {-50003, 15, false},
                        {-50001, 15, false}, {-50002, 2, false},  {-20001, 2, false},  {-40005, 83, false},
                        {-20003, 83, false}, {-1, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    perto::adaptador a;
    // The adapter must be open here: closing, notice and wait happen only for an open connection.
    abre(a);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.mapeia(c.retorno), c.codigo);
    EXPECT_EQ(a.aberta(), !c.fecha);
    EXPECT_EQ(roteiro.chamadas(), (c.fecha ? Chamadas{"PTR_Close(\"ServSerial\",h)"} : Chamadas{}));
    EXPECT_EQ(avisos.tem("3:ImpressoraFalhou"), c.fecha);
    // A closing row holds its notice for 5000 ms, and the other rows take no time.
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000, c.fecha ? 5000 : 0);
  }
}

TEST_F(Perto, PaperByOption) {
  struct Caso {
    const char* papel;
    int estado;
    int sensores;
    bool pouco;
  };
  // Low paper, 0x04, sets sensor bit 0x02 only under FW_PAPEL=1, while 0x02 and 0x10 set it by
  // default. Under FW_PAPEL=2 even 0x12 changes nothing.
  const Caso casos[] = {{"", 0, 0x7C, false},       {"", 0x04, 0x7C, true},          {"FW_PAPEL=1", 0x04, 0x7E, false},
                        {"", 0x02, 0x7E, false},    {"", 0x10, 0x7E, false},         {"FW_PAPEL=2", 0x12, 0x7C, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.papel) + " " + std::to_string(c.estado));
    perto::adaptador a;
    // An empty option lacks the FW_ prefix, so trata_argumento passes over it and the default
    // stays.
    abre(a, {c.papel});
    // The answer is given twice because the state is asked for twice below, through sensores and
    // through estado_papel.
    roteiro.define("PTR_GetDeviceStatus.saida", std::to_string(c.estado) + "|" + std::to_string(c.estado));
    EXPECT_EQ(a.sensores(), c.sensores);
    EXPECT_EQ(a.estado_papel(), c.sensores == 0x7E ? 1 : 0);
    EXPECT_EQ(avisos.tem("3:Pouco papel"), c.pouco);
    EXPECT_EQ(de("PTR_GetDeviceStatus").empty(), std::string(c.papel) == "FW_PAPEL=2");
  }
}

TEST_F(Perto, Barcodes) {
  struct Caso {
    int tipo;
    std::string dados;
    const char* largura;
    int resposta;
    std::string chamada;  // empty: nothing printed
  };
  const std::string itf(21, '1');
  // The 21 digits are padded to 22 and narrowed from 4 to 2, and the EAN-13 is widened from 2 to
  // 3. The numbers 49 and 48 are the characters '1' and '0' passed as symbology.
  const Caso casos[] = {
      {6, itf, "FW_LARGURA_BARSCAN=4", 1, "PTR_PrintBarcode(h,\"0" + itf + "\",50,2,49,0)"},
      {6, "1234", "FW_LARGURA_BARSCAN=4", 1, "PTR_PrintBarcode(h,\"1234\",50,4,49,0)"},
      {2, "7891234567895", "", 1, "PTR_PrintBarcode(h,\"7891234567895\",50,3,48,0)"},
      {4, "AB12", "", 1, "PTR_PrintBarcode(h,\"{BAB12\",50,2,6,0)"},
      {3, "ABC", "", 0, ""},  // Code 39: no symbology here
      {5, "123", "", 0, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    perto::adaptador a;
    abre(a, {c.largura});
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados.c_str()), c.resposta);
    // A refused type must not even send the alignment call.
    EXPECT_EQ(roteiro.chamadas(),
              c.chamada.empty() ? Chamadas{} : (Chamadas{"PTR_SetAlign(h,1)", c.chamada}));
  }
  perto::adaptador a;
  abre(a, {"FW_ALTURA_BARSCAN=120"});
  roteiro.define("PTR_PrintBarcode", "-50002");
  // A barcode the library refuses is answered 0, so the caller does not take it as printed.
  EXPECT_EQ(a.codigo_barras(4, "12"), 0);
  EXPECT_EQ(de("PTR_PrintBarcode"), Chamadas{"PTR_PrintBarcode(h,\"{B12\",120,2,6,0)"});
}

TEST_F(Perto, QrCodes) {
  perto::adaptador a;
  abre(a);
  EXPECT_EQ(a.qrcode("DADOS"), 1);
  EXPECT_EQ(roteiro.chamadas(), (Chamadas{"PTR_SetAlign(h,1)", "PTR_PrintQRCode(h,\"DADOS\",3,3)"}));
  roteiro.limpa();
  roteiro.define("PTR_PrintQRCode", "-50003");
  // The refused QR code still answers 1 because the text block takes its place; those lines are
  // only gathered, so the feed below is needed to see them.
  EXPECT_EQ(a.qrcode_texto("DADOS", "T"), 1);
  a.avanca_papel(0);
  const Chamadas b = de("PTR_PrintBuffer");
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].find("------------------ QR Code  ------------------\\nDADOS\\n----"), std::string::npos) << b[0];
  // Null data is answered as unsupported, unlike empty data, which counts as done.
  EXPECT_EQ(a.qrcode_texto(nullptr, "T"), 15);
}

}  // namespace
