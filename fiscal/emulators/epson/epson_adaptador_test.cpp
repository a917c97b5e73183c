// The Epson non-fiscal adapter over the stand-in of "libInterfaceEpsonNF.so.1": the port, models and their columns, margins and prefixes, the gathered lines and their limit, the cut, barcodes (ESC/POS on the Perto printer), QR codes, status and drawer, the cheque station, logo and SAT extracts, waits on the virtual clock.
#include "epson_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emul_adaptador_teste.hpp"
#include "emul_entrada.hpp"
#include "fpshared.h"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

class Epson : public ::testing::Test {
 protected:
  tecladosusb::Roteiro roteiro{EPSON_BIBLIOTECA};
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(roteiro.carregado()); }
  void TearDown() override { emul::define_porta_serial(0); }
  // Opens and reads the model (the stand-in's "_TM-T20" unless given).
  void abre(epson::adaptador& a, const char* modelo = nullptr) {
    if (modelo != nullptr) roteiro.define("LeModelo.saida", modelo);
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
    avisos.limpa();
  }
  std::vector<std::string> de(const std::string& nome) const { return emul_teste::de(roteiro.chamadas(), nome); }
  static std::string tag(const std::string& t) { return "ImprimeTextoTag(\"" + t + "\")"; }
};

TEST_F(Epson, PortAndOptions) {
  struct Caso {
    int porta;
    const char* opcao;
    std::vector<std::string> chamadas;
  };
  const Caso casos[] = {
      {3, "", {"ConfiguraTaxaSerial(9600)", "IniciaPorta(\"COM3\")"}},
      {9, "FW_VELOC_SERIAL=19200", {"ConfiguraTaxaSerial(19200)", "IniciaPorta(\"COM1\")"}},
      {2, "fw_porta_comunic=usb", {"ConfiguraTaxaSerial(115200)", "IniciaPorta(\"USB\")"}},
      {1, "FW_LOG_BIBLIOTECA=1", {"Habilita_Log(1,\"./\")", "ConfiguraTaxaSerial(9600)", "IniciaPorta(\"COM1\")"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.opcao);
    roteiro.limpa();
    emul::define_porta_serial(c.porta);
    epson::adaptador a;
    EXPECT_EQ(a.trata_argumento(c.opcao), 1);
    EXPECT_EQ(a.abre(), 0);
    EXPECT_EQ(roteiro.chamadas(), c.chamadas);
  }
  // A refused port is closed again and answers 40.
  roteiro.limpa();
  roteiro.define("IniciaPorta", "0");
  epson::adaptador a;
  EXPECT_EQ(a.abre(), 40);
  EXPECT_EQ(de("FechaPorta").size(), 1u);
  EXPECT_EQ(a.modelo(), 92);
}

// The TM-T20's 64 columns print as 58 behind three blanks; the TM-U220 has
// neither the prefix nor the closing tag; the TM-T70II its own spacing.
TEST_F(Epson, ModelsLinesAndPrefixes) {
  struct Caso {
    const char* modelo;
    int colunas;
    std::string inicio, margem, fim;
  };
  const Caso casos[] = {
      {"_TM-T20", 58, "<cespl>38</cespl><c>", "   ", "</c>"},
      {"_TM-U220", 40, "", "", ""},
      {"_TM-T70II", 56, "<cespl>20</cespl><c>", "", "</c>"},
      {"Perto Printer", 56, "<cespl>38</cespl><c>", "", "</c>"},
  };
  const std::string longa(70, 'x');
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo);
    epson::adaptador a;
    abre(a, c.modelo);
    EXPECT_EQ(a.colunas(), c.colunas);
    EXPECT_EQ(a.imprime_linha(longa.c_str(), 0), 0);
    EXPECT_EQ(a.imprime_linha("FIM", 0), 0);
    a.avanca_papel(1);
    EXPECT_TRUE(de("ImprimeTextoTag").empty());
    a.avanca_papel(0);
    const std::string esperado = c.inicio + c.margem + std::string(static_cast<size_t>(c.colunas), 'x') + "\\n" +
                                 c.margem + "FIM\\n" + c.margem + c.fim;
    EXPECT_EQ(de("ImprimeTextoTag"), std::vector<std::string>{tag(esperado)});
    char info[40];
    a.texto_info(info, sizeof info);
    EXPECT_STREQ(info, c.modelo);
  }
  // Double width: the gathered lines first, then the spaced half line.
  epson::adaptador a;
  abre(a);
  EXPECT_EQ(a.imprime_linha("A", 0), 0);
  EXPECT_EQ(a.imprime_linha("TOTAL", 1), 0);
  EXPECT_EQ(de("ImprimeTextoTag"), (std::vector<std::string>{tag("<cespl>38</cespl><c>   A</c>"),
                                                              tag("<cespl>38</cespl><c><b>   T O T A L </b></c>")}));
  // A name of no row: 29, lines refused.
  // The name is asked again at every use while the model is unknown.
  std::string desconhecido = "_TM-XXX";
  for (int i = 0; i < 30; ++i) desconhecido += "|_TM-XXX";
  roteiro.define("LeModelo.saida", desconhecido);
  epson::adaptador b;
  b.inicia();
  EXPECT_EQ(b.modelo_conhecido(), 0);
  EXPECT_EQ(b.imprime_linha("x", 0), 41);
  EXPECT_EQ(b.colunas(), 56);
}

// Every model takes its characters through the printer-safe filter.
TEST_F(Epson, FilteredCharactersByModel) {
  for (const char* modelo : {"_TM-T81", "_TM-T20", "_ELGIN i9", "Perto Printer"}) {
    SCOPED_TRACE(modelo);
    epson::adaptador a;
    abre(a, modelo);
    EXPECT_EQ(a.imprime_linha("P\xC3O", 0), 0);
    a.avanca_papel(1);
    a.avanca_papel(0);
    const auto t = de("ImprimeTextoTag");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].find("P\\xC3O"), std::string::npos) << t[0];
    EXPECT_NE(t[0].find("PAO"), std::string::npos) << t[0];
  }
}

// The TM-T88V prints an empty line as ".". The lines a refused flush kept
// go out at the next one; a line that still has no room is refused instead
// of growing the buffer.
TEST_F(Epson, GatheredLinesKeptAndLimited) {
  epson::adaptador a;
  abre(a, "_TM-T88V");
  roteiro.define("ImprimeTextoTag", "0");
  const std::string cheia(56, 'y');
  int aceitas = 0;
  for (int i = 0; i < 30; ++i)
    if (a.imprime_linha(cheia.c_str(), 0) == 0) ++aceitas;
  EXPECT_EQ(aceitas, 17);  // 20 + 17 * 57 = 989 bytes; the 18th would pass 1023
  EXPECT_EQ(a.imprime_linha(cheia.c_str(), 0), 41);
  EXPECT_EQ(a.imprime_linha("", 0), 0);  // "." still fits
  roteiro.define("ImprimeTextoTag", "1");
  a.avanca_papel(0);
  const auto t = de("ImprimeTextoTag");
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.back().find("\\n.</c>"), std::string::npos) << t.back();
  EXPECT_EQ(de("AcionaGuilhotina"), std::vector<std::string>{"AcionaGuilhotina(0)"});
}

TEST_F(Epson, FeedAndCut) {
  epson::adaptador a;
  abre(a, "_ELGIN i9");
  a.avanca_papel(2);
  EXPECT_TRUE(roteiro.chamadas().empty());
  a.avanca_papel(0);
  EXPECT_EQ(roteiro.chamadas(), (std::vector<std::string>{tag("<cespl>38</cespl><c>   \\n   \\n   </c>"),
                                                          "AcionaGuilhotina(0)"}));
  // A TM model feeds nothing of its own before the knife.
  epson::adaptador b;
  abre(b, "_TM-T81");
  b.avanca_papel(0);
  EXPECT_EQ(roteiro.chamadas(), std::vector<std::string>{"AcionaGuilhotina(0)"});
}

TEST_F(Epson, Barcodes) {
  struct Caso {
    const char* modelo;
    int tipo;
    std::string dados;
    int resultado;
    std::vector<std::string> chamadas;
  };
  const std::string c35(35, '5'), c21(21, '2');
  const Caso casos[] = {
      {"_TM-T20", 2, "12345678901234", 0, {}},
      {"_TM-T20", 2, "1234567890128", 1,
       {"ConfiguraCodigoBarras(72,0,0,0,87)", "ImprimeCodigoBarrasEAN13(\"1234567890128\")",
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_TM-T20", 2, "123456789012", 1,
       {"ConfiguraCodigoBarras(72,0,0,0,89)", "ImprimeCodigoBarrasEAN13(\"123456789012\")",
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_TM-T20", 4, c35, 1,
       {"ConfiguraCodigoBarras(72,0,0,0,19)", tag("<ce><code128c>" + c35 + "</code128c></ce>"),
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_TM-T88V", 4, c21, 1,
       {"ConfiguraCodigoBarras(72,1,0,0,71)", tag("<ce><code128c>" + c21 + "</code128c></ce>"),
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_TM-T88V", 4, "1234", 1,
       {"ConfiguraCodigoBarras(72,0,0,0,105)", "ImprimeCodigoBarrasCODE128(\"1234\")",
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_TM-T20X", 3, "ABC", 1,
       {"ConfiguraCodigoBarras(72,1,0,0,107)", "ImprimeCodigoBarrasCODE39(\"ABC\")",
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_G250", 6, "1234567890123", 1,
       {"ConfiguraCodigoBarras(48,1,0,0,87)", "ImprimeCodigoBarrasITF(\"1234567890123\")",
        "ConfiguraCodigoBarras(72,0,0,0,0)"}},
      {"_TM-T20", 6, "12A4", 0, {}},  // a letter in an ITF: refused
      {"_TM-T20", 9, "1234", 0, {}},
      {"Perto Printer", 4, "12345", 1,
       {"ComandoTX(<1D77031D68301D48001D66011D6B49077B430C227B4235>,23)",
        tag("<cespl>38</cespl><c></c>")}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.modelo) + " " + c.dados);
    epson::adaptador a;
    abre(a, c.modelo);
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados.c_str()), c.resultado);
    // The Perto's empty line after its code goes out at the cut.
    a.avanca_papel(0);
    auto v = roteiro.chamadas();
    std::erase_if(v, [](const std::string& l) { return l.rfind("AcionaGuilhotina", 0) == 0; });
    EXPECT_EQ(v, c.chamadas);
  }
  // The TM-U220 prints the text block; a refused code is not printed.
  epson::adaptador a;
  abre(a, "_TM-U220");
  EXPECT_EQ(a.codigo_barras(2, "123456789012"), 1);
  EXPECT_TRUE(de("ConfiguraCodigoBarras").empty());
  epson::adaptador b;
  abre(b);
  roteiro.define("ImprimeCodigoBarrasEAN8", "0");
  EXPECT_EQ(b.codigo_barras(1, "1234567"), 0);
  EXPECT_TRUE(de("ConfiguraCodigoBarras(72,0,0,0,0)").empty());
}

TEST_F(Epson, QrCodes) {
  epson::adaptador a;
  abre(a);
  struct Caso {
    size_t n;
    std::vector<std::string> chamadas;
  };
  const std::string d256(256, 'q'), d300(300, 'q'), d600(600, 'q');
  const Caso casos[] = {
      {256, {tag("<qrcode>" + d256 + "<texto_qrcode>\\n<c>TXT</c>\\n</texto_qrcode></qrcode>")}},
      {300,
       {tag("<qrcode>" + d300 + "<correcao>L</correcao><lmodulo>2</lmodulo><texto_qrcode>\\n<c>TXT</c>\\n"
            "</texto_qrcode></qrcode>")}},
      {600, {tag("<ce><qrcode>" + d600 + "</qrcode></ce>"), tag("<c>TXT</c>")}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.n);
    roteiro.limpa();
    EXPECT_EQ(a.qrcode_texto(std::string(c.n, 'q').c_str(), "TXT"), 1);
    EXPECT_EQ(roteiro.chamadas(), c.chamadas);
  }
  roteiro.limpa();
  EXPECT_EQ(a.qrcode("DADOS"), 1);
  EXPECT_EQ(a.qrcode_texto(nullptr, "TXT"), 0);
  EXPECT_EQ(roteiro.chamadas(), std::vector<std::string>{tag("<ce><qrcode>DADOS</qrcode></ce>")});
  roteiro.define("ImprimeTextoTag", "0");
  EXPECT_EQ(a.qrcode("DADOS"), 0);
}

// Status: on line, paper low and out, cover open, off line (the port closes
// and the model is read again at the reopening); PAPEL=2 never asks.
TEST_F(Epson, StatusPaperAndDrawer) {
  struct Caso {
    const char* papel;
    const char* status;
    int sensores;
    const char* aviso;
  };
  const Caso casos[] = {
      {"0", "24", 0x7C, "3:ImpressoraOnLine"}, {"0", "5", 0x7C, "3:Pouco papel"},
      {"1", "5", 0x7E, nullptr},               {"0", "32", 0x7E, nullptr},
      {"0", "9", 0xFC, "3:Tampa aberta"},      {"0", "7", 0xFC, "3:Impress. OffLine"},
      {"2", "7", 0x7C, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.papel) + "/" + c.status);
    epson::adaptador a;
    a.trata_argumento((std::string("FW_PAPEL=") + c.papel).c_str());
    abre(a);
    roteiro.define("Le_Status", c.status);
    EXPECT_EQ(a.sensores(), c.sensores);
    if (c.aviso != nullptr) {
      EXPECT_TRUE(avisos.tem(c.aviso));
    }
    EXPECT_EQ(de("Le_Status").size(), std::string(c.papel) == "2" ? 0u : 1u);
  }
  epson::adaptador a;
  abre(a);
  roteiro.define("Le_Status", "7");
  EXPECT_EQ(a.estado_papel(), 2);
  EXPECT_FALSE(a.aberta());
  roteiro.define("Le_Status", "24");
  roteiro.define("LeModelo.saida", "_TM-T88V");
  EXPECT_EQ(a.estado_papel(), 0);
  EXPECT_EQ(a.colunas(), 56);
  EXPECT_EQ(de("LeModelo").size(), 1u);
  // The drawer: 1 one state, another value the other, 0 a failure that
  // closes the port.
  roteiro.define("Le_Status_Gaveta", "1");
  EXPECT_EQ(a.sensores() & 1, 1);
  a.trata_argumento("FW_INVERTE_GAVETA");
  EXPECT_EQ(a.sensores() & 1, 0);
  roteiro.define("Le_Status_Gaveta", "0");
  EXPECT_EQ(a.sensores() & 1, 1);
  EXPECT_FALSE(a.aberta());
  a.abre_gaveta();
  EXPECT_EQ(de("AcionaGaveta").size(), 1u);
}

// The TM-H6000IV's station: cheque (again on bank 1 when refused),
// authentication and CMC-7 between the waits, with the layout file.
TEST_F(Epson, ChequeStation) {
  epson::adaptador a;
  abre(a, "_TM-H6000IV");
  EXPECT_EQ(a.cheque("237", "100", "01/02/2024", "FULANO", "CIDADE", nullptr), 0);
  EXPECT_TRUE(avisos.tem("3:ArquivoNaoExiste"));
  EXPECT_TRUE(de("ImprimeCheque").empty());
  yvtest::write_file(EPSON_ARQ_LAYOUT, "<layouts/>");
  roteiro.limpa();
  roteiro.define("ImprimeCheque", "0|1");
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(a.cheque("237", "100", "01/02/2024", "FULANO", "CIDADE", nullptr), 0);
  EXPECT_EQ(de("ImprimeCheque"),
            (std::vector<std::string>{"ImprimeCheque(\"237\",\"100\",\"01/02/2024\",\"FULANO\",\"CIDADE\",\"\")",
                                      "ImprimeCheque(\"1\",\"100\",\"01/02/2024\",\"FULANO\",\"CIDADE\",\"\")"}));
  EXPECT_EQ((relogio.elapsed_us() - antes) / 1000000, 10);
  EXPECT_EQ(a.autentica("AUT"), 0);
  EXPECT_EQ(de("ImprimeAutenticacao"), std::vector<std::string>{"ImprimeAutenticacao(\"128\",\"12\",\"AUT\")"});
  roteiro.define("LeMICR.saida", " 12/34=56^78");
  char cmc7[64] = "x";
  EXPECT_EQ(a.le_cmc7(cmc7, sizeof cmc7), 0);
  EXPECT_STREQ(cmc7, "12:34<56>78");
  roteiro.define("LeMICR", "-1");
  EXPECT_EQ(a.le_cmc7(cmc7, sizeof cmc7), 0);
  EXPECT_STREQ(cmc7, "");
  // Two passes without a document before it is in.
  roteiro.limpa();
  avisos.limpa();
  roteiro.define("Le_Status_Slip.saida", "100|100|001|000");
  EXPECT_EQ(a.autentica("AUT"), 0);
  EXPECT_EQ(avisos.lista(), (std::vector<std::string>{"2", "2", "0", "3:Autenticando doc", "0", "0"}));
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(0, &largura, &linhas), 0);
  EXPECT_EQ(largura * 100 + linhas, 5601);
  // Elsewhere nothing and no wait.
  epson::adaptador b;
  abre(b);
  EXPECT_EQ(b.cheque("1", "1", "", "", "", ""), 0);
  EXPECT_EQ(b.autentica("AUT"), 0);
  EXPECT_EQ(b.le_cmc7(cmc7, sizeof cmc7), 0);
  EXPECT_TRUE(roteiro.chamadas().empty());
}

// The POS's texts of a cheque, an authentication and a QR code reach the
// library with their control bytes as blanks, never as commands.
TEST_F(Epson, PosTextsAreNeverObeyed) {
  epson::adaptador a;
  abre(a, "_TM-H6000IV");
  yvtest::write_file(EPSON_ARQ_LAYOUT, "<layouts/>");
  EXPECT_EQ(a.cheque("237", "100", "01/02/2024", "FU\x1BLANO", "CI\x07" "DADE", "T\x1B" "d\x09"), 0);
  EXPECT_EQ(a.autentica("AUT\x1Bp\x01"), 0);
  EXPECT_EQ(a.qrcode_texto("DADOS", "TEX\x1B" "TO\x7F"), 1);
  EXPECT_EQ(de("ImprimeCheque"), std::vector<std::string>{"ImprimeCheque(\"237\",\"100\",\"01/02/2024\",\"FU LANO\","
                                                          "\"CI DADE\",\"T d \")"});
  EXPECT_EQ(de("ImprimeAutenticacao"), std::vector<std::string>{"ImprimeAutenticacao(\"128\",\"12\",\"AUT p \")"});
  EXPECT_EQ(de("ImprimeTextoTag"),
            std::vector<std::string>{tag("<qrcode>DADOS<texto_qrcode>\\n<c>TEX TO </c>\\n</texto_qrcode></qrcode>")});
}

TEST_F(Epson, LogoSatAndInformation) {
  epson::adaptador a;
  abre(a);
  EXPECT_EQ(a.logotipo(), 0);
  yvtest::write_file(EMUL_ARQ_LOGO, "BM");
  EXPECT_EQ(a.logotipo(), 1);
  EXPECT_EQ(de("ImprimeTextoTag"), std::vector<std::string>{tag("<ce><ibmp>IY9X_LOGO_C.BMP</ibmp></ce>")});
  EXPECT_EQ(a.imprime_xml(9910, ""), 2);
  EXPECT_EQ(a.imprime_xml(9940, ""), 0);
  yvtest::write_file(EPSON_ARQ_EXTRATO_SAT, "");
  EXPECT_EQ(a.imprime_xml(9913, ""), 0);
  roteiro.limpa();
  EXPECT_EQ(a.imprime_xml(9910, "<CFe/>"), 0);
  EXPECT_EQ(a.imprime_xml(9911, "<CFe/>"), 0);
  EXPECT_EQ(a.imprime_xml(9940, "<x/>"), 0);
  EXPECT_EQ(a.imprime_xml(9900, "<x/>"), 1);
  // A refused extract is the command's failure, not one the address
  // cannot print.
  motor_instala_porta(nullptr);
  roteiro.define("EPSON_SAT_Imprimir", "0");
  EXPECT_EQ(a.imprime_xml(9912, "<CFe/>"), 0);
  EXPECT_EQ(motor_porta_falha(), emul::kErroFornecedor);
  motor_instala_porta(nullptr);
  EXPECT_EQ(roteiro.chamadas(),
            (std::vector<std::string>{"EPSON_SAT_Imprimir(\"<CFe/>\",\"C\")", "EPSON_SAT_Imprimir(\"<CFe/>\",\"S\")",
                                      tag("<x/>"), "EPSON_SAT_Imprimir(\"<CFe/>\",\"C\")"}));
  char info[16];
  a.texto_info_2(info, sizeof info);
  EXPECT_STREQ(info, "1;4096");
  a.trata_argumento("FW_TIPO_BARSCAN=4");
  EXPECT_EQ(a.numero_info(), 42);
  epson::adaptador b;
  abre(b, "_TM-U220");
  EXPECT_EQ(b.numero_info(), 22);
  b.texto_info_2(info, sizeof info);
  EXPECT_STREQ(info, "");
  EXPECT_EQ(b.logotipo(), 0);
  EXPECT_EQ(b.imprime_xml(9910, ""), 2);
  EXPECT_EQ(b.imprime_xml(9910, "<CFe/>"), 1);
}

}  // namespace
