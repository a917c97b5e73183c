// The MP-2032 adapter over the stand-in of "libmp2032.so": the port, models by option and their columns, the gathered plain-text lines behind the set-up commands, the cut, status and drawer, barcodes and their text block, the MP-4200 TH QR bytes, the logo and the result mapper with its closing notice on the virtual clock.
#include "mp2032_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emul_adaptador_teste.hpp"
#include "emul_entrada.hpp"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"
#include "yvtest.hpp"

namespace {

const std::string kEspaco = "ComandoTX(<1B3312>,3)";
const std::string kCondensado = "ComandoTX(<1B0F>,2)";

class Mp2032 : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{MP2032_BIBLIOTECA};
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }
  void TearDown() override { emul::define_porta_serial(0); }
  // Opens with the option MODELO_IMPRESSORA= (none: the MP-20 TH) and reads
  // the model.
  void abre(mp2032::adaptador& a, const char* modelo = nullptr) {
    if (modelo != nullptr) a.trata_argumento((std::string("FW_MODELO_IMPRESSORA=") + modelo).c_str());
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
    avisos.limpa();
  }
  std::vector<std::string> de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
  static std::string tx(const std::string& t) { return "BematechTX(\"" + t + "\")"; }
};

TEST_F(Mp2032, PortAndOptions) {
  struct Caso {
    int porta;
    const char* opcao;
    std::vector<std::string> chamadas;
  };
  const Caso casos[] = {
      {3, "", {"ConfiguraTaxaSerial(9600)", "IniciaPorta(\"/dev/ttyS2\")", "ConfiguraModeloImpressora(0)"}},
      {9, "FW_VELOC_SERIAL=19200", {"ConfiguraTaxaSerial(19200)", "IniciaPorta(\"/dev/ttyS0\")",
                                    "ConfiguraModeloImpressora(0)"}},
      {2, "fw_porta_usb", {"ConfiguraTaxaSerial(115200)", "IniciaPorta(\"USB\")", "ConfiguraModeloImpressora(0)"}},
      {8, "FW_MODELO_IMPRESSORA=7", {"ConfiguraTaxaSerial(9600)", "IniciaPorta(\"/dev/ttyS7\")",
                                     "ConfiguraModeloImpressora(7)"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.opcao);
    roteiro.limpa();
    emul::define_porta_serial(c.porta);
    mp2032::adaptador a;
    EXPECT_EQ(a.trata_argumento(c.opcao), 1);
    EXPECT_EQ(a.abre(), 0);
    EXPECT_EQ(roteiro.chamadas(), c.chamadas);
  }
  // A refused port is closed again and answers 40.
  roteiro.limpa();
  roteiro.define("IniciaPorta", "0");
  mp2032::adaptador a;
  EXPECT_EQ(a.abre(), 40);
  EXPECT_EQ(de("FechaPorta").size(), 1u);
  EXPECT_EQ(de("ConfiguraModeloImpressora").size(), 0u);
  EXPECT_EQ(a.modelo(), 95);
}

// Every model prints 58 columns three blanks in, the set-up commands before
// each flush; a code of no row leaves the model unknown.
TEST_F(Mp2032, ModelsLinesAndFlush) {
  const std::string longa(70, 'x');
  for (const char* modelo : {"0", "1", "5", "7"}) {
    SCOPED_TRACE(modelo);
    mp2032::adaptador a;
    abre(a, modelo);
    EXPECT_EQ(a.colunas(), 58);
    EXPECT_EQ(a.imprime_linha(longa.c_str(), 0), 0);
    EXPECT_EQ(a.imprime_linha("TOTAL  ", 1), 0);
    EXPECT_TRUE(de("BematechTX").empty());
    a.avanca_papel(1);
    a.avanca_papel(-1);
    const std::string esperado = "   " + std::string(58, 'x') + "\\n   T O T A L \\n   \\n";
    const std::string avanco = std::string(modelo) == "1" ? "   \\n   \\n   \\n   \\n   \\n" : "   \\n";
    EXPECT_EQ(roteiro.chamadas(), (std::vector<std::string>{kEspaco, kCondensado, tx(esperado + avanco),
                                                             "AcionaGuilhotina(0)"}));
  }
  char info[20];
  mp2032::adaptador a;
  abre(a, "5");
  a.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "MP-4000 TH");
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(1, &largura, &linhas), 0);
  EXPECT_EQ(largura, 58);
  EXPECT_EQ(linhas, 13);

  mp2032::adaptador b;
  b.trata_argumento("FW_MODELO_IMPRESSORA=3");
  b.inicia();
  EXPECT_EQ(b.modelo_conhecido(), 0);
  EXPECT_EQ(b.imprime_linha("x", 0), 41);
  EXPECT_EQ(b.colunas(), 58);
  b.texto_info(info, sizeof info);
  EXPECT_STREQ(info, "");
  EXPECT_EQ(b.prepara_slip(0, &largura, &linhas), 0);
  EXPECT_EQ(largura, 48);
  EXPECT_EQ(linhas, 1);
  // Barcodes and QR codes still follow the MP-4200 TH.
  roteiro.limpa();
  EXPECT_EQ(b.qrcode("AB"), 1);
  EXPECT_EQ(roteiro.chamadas(),
            (std::vector<std::string>{"ComandoTX(<1B61011D6B510204090102004142>,14)", "ComandoTX(<1B6100>,3)"}));
}

// A refused BematechTX keeps the lines; a line that still finds no room is
// refused instead of overflowing. A port that does not open drops them.
TEST_F(Mp2032, GatheredLinesLimit) {
  mp2032::adaptador a;
  abre(a);
  const std::string linha(50, 'y');  // 54 bytes gathered, 59 with the margin
  for (int i = 0; i < 18; ++i) ASSERT_EQ(a.imprime_linha(linha.c_str(), 0), 0);
  roteiro.define("BematechTX", "0|1");
  EXPECT_EQ(a.imprime_linha(linha.c_str(), 0), 41);
  EXPECT_EQ(de("BematechTX").size(), 1u);
  EXPECT_EQ(a.imprime_linha(linha.c_str(), 0), 0);
  EXPECT_EQ(de("BematechTX").size(), 2u);
  EXPECT_EQ(de("BematechTX")[1].size(), tx(std::string(18 * 54, 'z')).size() + 18);  // every \n escaped

  // The mapper closed the port: the next line opens it again.
  roteiro.limpa();
  EXPECT_EQ(a.mapeia(0), 41);
  EXPECT_FALSE(a.aberta());
  EXPECT_EQ(a.imprime_linha("z", 0), 0);
  EXPECT_TRUE(a.aberta());
  EXPECT_EQ(de("IniciaPorta").size(), 1u);
}

TEST_F(Mp2032, ResultMapper) {
  struct Caso {
    int retorno, codigo;
    bool fecha;
  };
  const Caso casos[] = {{1, 0, false}, {-5, 29, false}, {-2, 2, false},   {-4, 2, false},
                        {0, 41, true}, {-1, 43, true},  {-3, 43, true},   {7, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    mp2032::adaptador a;
    abre(a);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.mapeia(c.retorno), c.codigo);
    EXPECT_EQ(a.aberta(), !c.fecha);
    EXPECT_EQ(de("FechaPorta").size(), c.fecha ? 1u : 0u);
    EXPECT_EQ(avisos.tem("3:ImpressoraFalhou"), c.fecha);
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000, c.fecha ? 5000 : 0);
    // Closed already: no notice again.
    avisos.limpa();
    if (c.fecha) {
      EXPECT_EQ(a.mapeia(c.retorno), c.codigo);
    }
    EXPECT_TRUE(avisos.lista().empty());
  }
}

TEST_F(Mp2032, StatusAndDrawer) {
  struct Caso {
    const char *status, *gaveta, *opcao;
    int sensores;
  };
  const Caso casos[] = {{"0", "1", "", 0x7C}, {"32", "1", "", 0x7E}, {"0", "0", "", 0x7D},
                        {"0", "1", "FW_INVERTE_GAVETA", 0x7D}, {"0", "0", "FW_INVERTE_GAVETA", 0x7C}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.status) + " " + c.gaveta + " " + c.opcao);
    mp2032::adaptador a;
    a.trata_argumento(c.opcao);
    abre(a);
    roteiro.define("Le_Status", c.status);
    roteiro.define("Le_Status_Gaveta", c.gaveta);
    EXPECT_EQ(a.sensores(), c.sensores);
  }
  mp2032::adaptador a;
  abre(a);
  a.abre_gaveta();
  EXPECT_EQ(roteiro.chamadas(), std::vector<std::string>{"ComandoTX(<1B7632>,3)"});
  // No port: paper in, drawer closed.
  mp2032::adaptador b;
  roteiro.define("IniciaPorta", "0");
  EXPECT_EQ(b.sensores(), 0x7C);
}

TEST_F(Mp2032, Barcodes) {
  struct Caso {
    int tipo;
    std::string dados;
    int resposta;
    std::vector<std::string> chamadas;
  };
  const std::string c128(30, '7');
  const Caso casos[] = {
      {2, "7891234567895", 1,
       {"ConfiguraCodigoBarras(48,0,0,1,87)", "ImprimeCodigoBarrasEAN13(\"7891234567895\")",
        "ConfiguraCodigoBarras(48,0,0,1,0)"}},
      {4, c128, 1,
       {"ConfiguraCodigoBarras(48,0,0,1,26)", "ImprimeCodigoBarrasCODE128(\"" + c128 + "\")",
        "ConfiguraCodigoBarras(48,0,0,1,0)"}},
      {3, "ABC1234567", 1,
       {"ConfiguraCodigoBarras(48,0,0,1,93)", "ImprimeCodigoBarrasCODE39(\"ABC1234567\")",
        "ConfiguraCodigoBarras(48,0,0,1,0)"}},
      {6, "12A4", 0, {}},     // digits only: refused
      {2, "", 0, {}},         // empty
      {9, "1234", 0, {}},     // no such type
      {1, "123456789", 0, {}},  // too long
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    mp2032::adaptador a;
    a.trata_argumento("FW_LARGURA_BARSCAN=2");
    a.trata_argumento("FW_ALTURA_BARSCAN=300");  // outside 1..255: 48
    abre(a);
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados.c_str()), c.resposta);
    std::vector<std::string> esperado = c.chamadas;
    // Width 2 stands only for the shorter codes.
    if (c.tipo == 2 && !esperado.empty()) esperado[0] = "ConfiguraCodigoBarras(48,2,0,1,87)";
    EXPECT_EQ(roteiro.chamadas(), esperado);
  }
  // The reset refused, or the print refused: 0.
  mp2032::adaptador a;
  abre(a);
  roteiro.define("ConfiguraCodigoBarras", "1|0");
  EXPECT_EQ(a.codigo_barras(1, "12345678"), 0);
  roteiro.define("ConfiguraCodigoBarras", "1");
  roteiro.define("ImprimeCodigoBarrasEAN8", "-2");
  EXPECT_EQ(a.codigo_barras(1, "12345678"), 0);
  // No port: not printed, and said so (never "printed" with nothing sent).
  mp2032::adaptador b;
  roteiro.limpa();
  roteiro.define("IniciaPorta", "0");
  EXPECT_EQ(b.codigo_barras(2, "7891234567895"), 0);
  EXPECT_EQ(b.qrcode("DADOS"), 0);
  EXPECT_TRUE(de("ConfiguraCodigoBarras").empty());
}

// The MP-20 MI prints barcodes and QR codes as text blocks (through the
// printer filter, as every text).
TEST_F(Mp2032, TextBlocksOnMp20Mi) {
  mp2032::adaptador a;
  abre(a, "1");
  EXPECT_EQ(a.codigo_barras(3, "ABC123"), 1);
  a.avanca_papel(-1);
  const auto tx_ = de("BematechTX");
  ASSERT_EQ(tx_.size(), 1u);
  EXPECT_NE(tx_[0].find("   ------------ Codigo de barras[03] ------------\\n   ABC123\\n"), std::string::npos)
      << tx_[0];
  EXPECT_TRUE(de("ConfiguraCodigoBarras").empty());
  roteiro.limpa();
  EXPECT_EQ(a.qrcode("QRDATA"), 1);
  a.avanca_papel(-1);
  EXPECT_NE(roteiro.texto().find("QR Code  ------------------\\n   QRDATA\\n"), std::string::npos);
  EXPECT_TRUE(de("ComandoTX").size() == 2u);  // the set-up only
}

TEST_F(Mp2032, QrCodeOnMp4200) {
  mp2032::adaptador a;
  abre(a, "7");
  const std::string d(300, 'q');
  EXPECT_EQ(a.qrcode(d.c_str()), 1);
  const auto c = de("ComandoTX");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].substr(0, 35), "ComandoTX(<1B61011D6B51020409012C01");
  EXPECT_EQ(c[1], "ComandoTX(<1B6100>,3)");
  roteiro.limpa();
  EXPECT_EQ(a.qrcode(std::string(4296, 'q').c_str()), 1);
  EXPECT_EQ(a.qrcode(std::string(4297, 'q').c_str()), 2);
  EXPECT_EQ(a.qrcode(""), 2);
  EXPECT_EQ(de("ComandoTX").size(), 2u);
  // A refused command: still 1, without the alignment back.
  roteiro.limpa();
  roteiro.define("ComandoTX", "-2");
  EXPECT_EQ(a.qrcode("X"), 1);
  EXPECT_EQ(de("ComandoTX").size(), 1u);
  // With a text: flushed lines, the set-up and the text first.
  roteiro.limpa();
  EXPECT_EQ(a.imprime_linha("L", 0), 0);
  EXPECT_EQ(a.qrcode_texto("X", "TXT"), 1);
  EXPECT_EQ(de("BematechTX"), (std::vector<std::string>{tx("   L\\n"), tx("TXT")}));
  EXPECT_EQ(a.qrcode_texto(nullptr, "TXT"), 15);
}

TEST_F(Mp2032, Logo) {
  mp2032::adaptador a;
  abre(a, "7");
  EXPECT_EQ(a.logotipo(), 0);  // no file
  yvtest::write_file("IY9X_LOGO_C.BMP", "BM");
  EXPECT_EQ(a.logotipo(), 1);
  EXPECT_EQ(roteiro.chamadas(), std::vector<std::string>{"PrintNVBitmap(1,0)"});
  roteiro.define("PrintNVBitmap", "-2");
  EXPECT_EQ(a.logotipo(), 0);
  mp2032::adaptador b;
  abre(b, "0");
  EXPECT_EQ(b.logotipo(), 0);
  EXPECT_TRUE(de("PrintNVBitmap").empty());
}

}  // namespace
