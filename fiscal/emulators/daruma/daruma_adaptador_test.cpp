// The Daruma adapter over the framework's stand-in: the opening's registry, models by option and the cutter query, gathered lines in both widths, the cut, the result mapper, barcodes, the DR700 and DR800 QR forms, status and drawer, logo and SAT extracts, waits on the virtual clock.
#include "daruma_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "darumaframework_teste.hpp"
#include "emul_adaptador_teste.hpp"
#include "fpshared.h"
#include "rig.hpp"

namespace {

const std::string kTexto = "iImprimirTexto_DUAL_DarumaFramework";

class DarumaAdaptador : public ::testing::Test {
 protected:
  darumaframework::Roteiro framework;
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override { ASSERT_TRUE(framework.carregado()); }
  // The model option goes in before inicia because the opening reads it. The calls and notices of
  // the opening are then cleared, so the counts and lists in the tests hold only what comes after.
  void abre(daruma::adaptador& a, const char* modelo = "1") {
    a.trata_argumento((std::string("FW_MODELO_IMPRESSORA=") + modelo).c_str());
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    framework.limpa();
    avisos.limpa();
  }
  std::vector<std::string> textos() const { return framework.chamadas(kTexto + "("); }
  // n is the byte count passed to the framework, not the length of t: a line feed is written in t
  // as a backslash and an n but counts as one byte. FIM with six feeds is 3 + 3 + 6 + 4 = 16.
  static std::string texto(const std::string& t, size_t n) {
    return kTexto + "(\"" + t + "\"," + std::to_string(n) + ")";
  }
};

TEST_F(DarumaAdaptador, OpeningRegistry) {
  daruma::adaptador a;
  a.inicia();
  EXPECT_TRUE(a.aberta());
  // The whole list is compared, so an added, missing or reordered call fails. Each SAT key is
  // written right after its DUAL value is read.
  EXPECT_EQ(framework.chamadas(),
            (std::vector<std::string>{
                "eBuscarPortaVelocidade_DUAL_DarumaFramework()",
                "regAlterarValor_Daruma(\"START\\LocalArquivos\",\"./\")",
                "regAlterarValor_Daruma(\"DUAL\\FormataTexto\",\"IMP\")",
                "regAguardarProcesso_DUAL_DarumaFramework(\"1\")", "regEnterFinal_DUAL_DarumaFramework(\"1\")",
                "regTermica_DUAL_DarumaFramework(\"1\")", "regAlterarValor_Daruma(\"DUAL\\ControleAutomatico\",\"1\")",
                "regRetornaValorChave_DarumaFramework(\"DUAL\",\"PortaComunicacao\")",
                "regAlterarValor_Daruma(\"SAT\\IMPRESSORA\\PortaComunicacao\",\"COM1\")",
                "regRetornaValorChave_DarumaFramework(\"DUAL\",\"Velocidade\")",
                "regAlterarValor_Daruma(\"SAT\\IMPRESSORA\\Velocidade\",\"9600\")"}));
  EXPECT_EQ(framework.chave("SAT\\IMPRESSORA\\Velocidade"), "9600");
  // Printer not found 40; a refused setting 33; the port stays closed.
  struct Caso {
    const char* funcao;
    const char* resultados;
    int resultado;
  };
  // Results separated by semicolons answer successive calls. In 1;1;1;0 the three fixed settings
  // are stored and the fourth write, the copied SAT port, is refused; in 1;0 the port is read and
  // the speed is refused.
  const Caso casos[] = {{"eBuscarPortaVelocidade_DUAL_DarumaFramework", "0", 40},
                        {"regTermica_DUAL_DarumaFramework", "-1", 33},
                        {"regAlterarValor_Daruma", "1;1;1;0", 33},
                        {"regRetornaValorChave_DarumaFramework", "1;0", 33}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.funcao);
    framework.define(c.funcao, c.resultados);
    daruma::adaptador b;
    EXPECT_EQ(b.abre(), c.resultado);
    EXPECT_FALSE(b.aberta());
    // The scripted answer is removed so that the next case fails only at its own function.
    framework.remove(c.funcao);
  }
}

// The model comes from the option; the printer says whether it cuts.
TEST_F(DarumaAdaptador, ModelsCutterAndLines) {
  daruma::adaptador a;
  a.trata_argumento("FW_MODELO_IMPRESSORA=2");
  a.inicia();
  // Number 2 has no row in the model table, so the model stays unknown: printing answers 41 and
  // the columns remain at the default of 58.
  EXPECT_EQ(a.modelo_conhecido(), 0);
  EXPECT_EQ(a.imprime_linha("x", 0), 41);
  EXPECT_EQ(a.colunas(), 58);

  struct Caso {
    const char* modelo;
    const char* consulta;
    int colunas;
    std::vector<std::string> corte;
  };
  // Without a cutter the line's own feed and six more, less the last, leave six, and no cut is
  // sent. With one, five feed lines leave five, and the cut follows as a call of its own.
  const Caso casos[] = {
      {"0", "0", 57, {texto("<c>FIM\\n\\n\\n\\n\\n\\n</c>", 16)}},
      {"1", "1", 58, {texto("<c>FIM\\n\\n\\n\\n\\n</c>", 15), texto("<gui></gui>", 11)}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo);
    // The suffix .saida scripts the text the query writes out, not its return value. It is set
    // before abre because the query is made while the model is read.
    framework.define("rConsultaStatusImpressora_DUAL_DarumaFramework.saida", c.consulta);
    daruma::adaptador b;
    abre(b, c.modelo);
    EXPECT_EQ(b.colunas(), c.colunas);
    EXPECT_EQ(b.imprime_linha("FIM", 0), 0);
    b.avanca_papel(0);
    EXPECT_EQ(textos(), c.corte);
    char info[8];
    b.texto_info(info, sizeof info);
    EXPECT_STREQ(info, std::string(c.modelo) == "0" ? "DR700" : "DR800");
  }
  // A DR800 double-width line of 40 keeps 29 characters, each with a blank,
  // gathered with the ordinary ones.
  framework.define("rConsultaStatusImpressora_DUAL_DarumaFramework.saida", "0");
  daruma::adaptador d;
  abre(d);
  const std::string quarenta(40, 'z');
  EXPECT_EQ(d.imprime_linha("A", 0), 0);
  EXPECT_EQ(d.imprime_linha(quarenta.c_str(), 1), 0);
  d.avanca_papel(3);
  // Feeding paper only adds to the gathered text; the print happens at avanca_papel(0).
  EXPECT_TRUE(textos().empty());
  d.avanca_papel(0);
  std::string espacado;
  for (int i = 0; i < 29; ++i) espacado += "z ";
  std::string esperado = "<c>A\\n<b>" + espacado + "</b>";
  for (int i = 0; i < 9; ++i) esperado += "\\n";  // its own, 3 fed, 6 before the cut, the last dropped
  // The length adds up as 3 for the opening c tag, 2 for A and its feed, 3 and 4 for the b tags,
  // 58 for the spaced line, 9 feeds and 4 for the closing tag, 83 in all.
  EXPECT_EQ(textos(), std::vector<std::string>{texto(esperado + "</c>", 3 + 2 + 3 + 58 + 4 + 9 + 4)});
  EXPECT_EQ(d.modelo(), 93);
}

TEST_F(DarumaAdaptador, ResultMapperAndFlush) {
  struct Caso {
    int retorno, resultado;
    bool fecha;
  };
  // Not every failure closes the port: -27 and -51 leave it open, while 0, -1, -8 and -52 close
  // it, raise the notice and take five seconds of virtual time.
  const Caso casos[] = {{1, 0, false},   {0, 41, true},   {-1, 43, true},   {-99, 2, false}, {-8, 40, true},
                        {-27, 34, false}, {-52, 39, true}, {-51, 11, false}, {7, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    daruma::adaptador a;
    abre(a);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.mapeia(c.retorno), c.resultado);
    EXPECT_EQ(a.aberta(), !c.fecha);
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000000, c.fecha ? 5 : 0);
    EXPECT_EQ(avisos.tem("3:ImpressoraFalhou"), c.fecha);
  }
  // A refused print closes the port and keeps its lines; the next
  // operation opens it again, with the whole registry, and prints them.
  daruma::adaptador a;
  abre(a);
  EXPECT_EQ(a.imprime_linha("X", 0), 0);
  // The first print answers 0, which the mapper turns into a failure that closes the port; the
  // second succeeds.
  framework.define(kTexto, "0;1");
  a.avanca_papel(1);
  a.avanca_papel(0);
  EXPECT_FALSE(a.aberta());
  EXPECT_EQ(a.imprime_linha("Y", 0), 0);
  a.avanca_papel(0);
  EXPECT_TRUE(a.aberta());
  // One search is expected, the reopening, because abre cleared the record of the first.
  EXPECT_EQ(framework.conta("eBuscarPortaVelocidade_DUAL_DarumaFramework"), 1);
  // The expected call is cut after its name and six characters, the parenthesis, the quote, the c
  // tag and X, so only the start of the text is compared and neither the rest nor the length
  // matters.
  EXPECT_EQ(textos().back().find(texto("<c>X", 0).substr(0, kTexto.size() + 6)), 0u) << textos().back();
  EXPECT_NE(textos().back().find("\\nY\\n"), std::string::npos) << textos().back();
}

TEST_F(DarumaAdaptador, Barcodes) {
  struct Caso {
    const char* opcao;
    int tipo;
    std::string dados;
    int resultado;
    std::string tags;
  };
  const std::string d29(29, '1');
  // The first six cases cover the defaults, a height under the minimum, one in range, a code long
  // enough to force width 2, a short one that keeps 5, and a width over the maximum. The last two
  // are refused before anything reaches the framework.
  const Caso casos[] = {
      {"", 2, "123456789012", 1, "<ce><ean13><h72><w2>123456789012</w2></h72></ean13></ce>"},
      {"FW_ALTURA_BARSCAN=30", 1, "1234567", 1, "<ce><ean8><h72><w2>1234567</w2></h72></ean8></ce>"},
      {"FW_ALTURA_BARSCAN=120", 5, "A12B", 1, "<ce><codabar><h120><w2>A12B</w2></h120></codabar></ce>"},
      {"FW_LARGURA_BARSCAN=5", 4, d29, 1, "<ce><code128><h72><w2>" + d29 + "</w2></h72></code128></ce>"},
      {"FW_LARGURA_BARSCAN=5", 3, "ABC", 1, "<ce><code39><h72><w5>ABC</w5></h72></code39></ce>"},
      {"FW_LARGURA_BARSCAN=6", 6, "1234", 1, "<ce><i2of5><h72><w2>1234</w2></h72></i2of5></ce>"},
      {"", 2, "12345678901234", 0, ""},
      {"", 6, "12A4", 0, ""},  // a letter in an ITF: refused
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.opcao) + " " + c.dados);
    daruma::adaptador a;
    a.trata_argumento(c.opcao);
    abre(a);
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados.c_str()), c.resultado);
    EXPECT_EQ(textos(), c.tags.empty() ? std::vector<std::string>{} : std::vector<std::string>{texto(c.tags, c.tags.size())});
  }
  daruma::adaptador a;
  abre(a);
  framework.define(kTexto, "-2");
  EXPECT_EQ(a.codigo_barras(2, "123456789012"), 0);
  a.trata_argumento("FW_TIPO_BARSCAN=3");
  // 15 comes from the table row of type 3; a type absent from the table would answer 22.
  EXPECT_EQ(a.numero_info(), 15);
}

TEST_F(DarumaAdaptador, QrCodes) {
  const std::string qr = "<ce><qrcode>DADOS<lmodulo>3</lmodulo><correcao>M</correcao></qrcode></ce>";
  daruma::adaptador dr700;
  abre(dr700, "0");
  EXPECT_EQ(dr700.qrcode("DADOS"), 1);
  EXPECT_EQ(dr700.qrcode_texto("DADOS", "TEXTO"), 1);
  EXPECT_EQ(dr700.qrcode_texto(nullptr, "TEXTO"), 15);
  // Three texts for four calls: the one with null data sent nothing, not even its text.
  EXPECT_EQ(textos(), (std::vector<std::string>{texto(qr, qr.size()), texto("TEXTO", 5), texto(qr, qr.size())}));
  // The DR700's answer is not mapped: a refusal does not close the port.
  framework.define(kTexto, "0");
  EXPECT_EQ(dr700.qrcode("DADOS"), 0);
  EXPECT_TRUE(dr700.aberta());
  framework.remove(kTexto);

  daruma::adaptador dr800;
  abre(dr800, "1");
  EXPECT_EQ(dr800.qrcode_texto("DADOS", "TEXTO"), 1);
  EXPECT_EQ(dr800.qrcode_texto(nullptr, "TEXTO"), 0);
  EXPECT_EQ(dr800.qrcode_texto("DADOS", nullptr), 1);
  const std::string com = "<qrcode>DADOS<lmodulo>3</lmodulo><correcao>M</correcao><txtl><c>TEXTO</c></txtl></qrcode>";
  // Two texts for three calls, since null data prints nothing. Without a text the code takes the
  // plain form, the same as on the DR700.
  EXPECT_EQ(textos(), (std::vector<std::string>{texto(com, com.size()), texto(qr, qr.size())}));
  // Logo only on the DR800.
  yvtest::write_file(EMUL_ARQ_LOGO, "BM");
  // The logo file exists for both printers, so the 0 here comes from the model and not from a
  // missing file.
  EXPECT_EQ(dr700.logotipo(), 0);
  EXPECT_EQ(dr800.logotipo(), 1);
}

// A QR code's text the framework refused is the command's failure and
// nothing of the code follows it: the DR700 prints the text before the
// code, the DR800 with it, after the gathered lines.
TEST_F(DarumaAdaptador, RefusedQrTextIsTheCommandsFailure) {
  struct Caso {
    const char* modelo;
    const char* linha;  // gathered before the code, or null
    std::string impresso;
  };
  // In the last case the gathered line is the first print and takes the refusal, so the code after
  // it must not appear at all.
  const Caso casos[] = {
      {"0", nullptr, "TEXTO"},
      {"1", nullptr, "<qrcode>DADOS<lmodulo>3</lmodulo><correcao>M</correcao><txtl><c>TEXTO</c></txtl></qrcode>"},
      {"1", "LINHA", "<c>LINHA</c>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.impresso);
    motor_instala_porta(nullptr);
    daruma::adaptador a;
    abre(a, c.modelo);
    if (c.linha != nullptr) {
      ASSERT_EQ(a.imprime_linha(c.linha, 0), 0);
    }
    motor_porta_inicia_comando();
    // Only the first print refused: what follows it would print.
    framework.define(kTexto, "-2;1");
    EXPECT_EQ(a.qrcode_texto("DADOS", "TEXTO"), 0);
    // The call answers 0 like any failed print; the reason is left in the port, as 2.
    EXPECT_EQ(motor_porta_falha(), 2);
    EXPECT_EQ(textos(), std::vector<std::string>{texto(c.impresso, c.impresso.size())});
    framework.remove(kTexto);
  }
  motor_instala_porta(nullptr);
}

TEST_F(DarumaAdaptador, StatusAndDrawer) {
  struct Caso {
    const char* papel;
    const char* status;
    int sensores;
    const char* aviso;
    bool aberta;
  };
  // The answer -4 closes the port, so that case ends with one new search. With PAPEL=2 the status
  // is never asked: the scripted -51 has no effect, and no notice is expected.
  const Caso casos[] = {
      {"0", "1", 0x7C, "3:ImpressoraOnLine", true},
      {"0", "-51", 0x7E, "3:Papel no fim", true},
      {"0", "-4", 0x7E, "3:Impress. OffLine", false},
      {"2", "-51", 0x7C, nullptr, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.papel) + "/" + c.status);
    daruma::adaptador a;
    a.trata_argumento((std::string("FW_PAPEL=") + c.papel).c_str());
    abre(a);
    framework.define("rStatusImpressora_DUAL_DarumaFramework", c.status);
    // A drawer output of 0 keeps bit 0 clear, so the expected values differ only in the paper bit.
    framework.define("rStatusGaveta_DUAL_DarumaFramework.saida", "0");
    EXPECT_EQ(a.sensores(), c.sensores);
    if (c.aviso != nullptr) {
      EXPECT_TRUE(avisos.tem(c.aviso));
    }
    // An off-line printer is opened again by the drawer query.
    EXPECT_EQ(framework.conta("eBuscarPortaVelocidade_DUAL_DarumaFramework"), c.aberta ? 0 : 1);
  }
  framework.remove("rStatusImpressora_DUAL_DarumaFramework");
  daruma::adaptador a;
  abre(a);
  framework.define("rStatusGaveta_DUAL_DarumaFramework.saida", "1");
  EXPECT_EQ(a.sensores() & 1, 1);
  a.trata_argumento("FW_INVERTE_GAVETA");
  EXPECT_EQ(a.sensores() & 1, 0);
  // A refused query answers its output as it stands.
  framework.define("rStatusGaveta_DUAL_DarumaFramework", "-2");
  framework.define("rStatusGaveta_DUAL_DarumaFramework.saida", "0");
  // The inversion option is still on and would turn this 0 into 1; the expected 0 shows that a
  // refused query skips it.
  EXPECT_EQ(a.sensores() & 1, 0);
  a.abre_gaveta();
  EXPECT_EQ(framework.conta("iAcionarGaveta_DUAL_DarumaFramework"), 1);
  // No document station.
  char cmc7[8] = "x";
  EXPECT_EQ(a.le_cmc7(cmc7, sizeof cmc7), 1);
  EXPECT_EQ(a.cheque("1", "1", "", "", "", ""), 0);
  EXPECT_EQ(a.autentica("AUT"), 0);
  int largura = 0, linhas = 0;
  EXPECT_EQ(a.prepara_slip(1, &largura, &linhas), 0);
  // Both outputs are checked in one number: 58 columns times 100 plus 13 lines.
  EXPECT_EQ(largura * 100 + linhas, 5813);
}

TEST_F(DarumaAdaptador, SatExtracts) {
  daruma::adaptador a;
  abre(a);
  EXPECT_EQ(a.imprime_xml(9911, ""), 2);
  yvtest::write_file(DARUMA_ARQ_EXTRATO_SAT, "");
  // An empty file is enough, since only its existence is tested.
  EXPECT_EQ(a.imprime_xml(9911, ""), 0);
  EXPECT_EQ(a.imprime_xml(9900, ""), 2);
  EXPECT_EQ(a.imprime_xml(9900, "<CFe/>"), 1);
  // A refused extract is the command's failure.
  motor_instala_porta(nullptr);
  framework.define("iImprimirCFe_SAT_Daruma", "-2");
  EXPECT_EQ(a.imprime_xml(9912, "<CFe/>"), 0);
  EXPECT_EQ(motor_porta_falha(), 2);
  // 9913 differs from 9912 in the setting sent ahead of the extract, 0 instead of 1, as the list
  // below shows.
  EXPECT_EQ(a.imprime_xml(9913, "<CFe/>"), 0);
  motor_instala_porta(nullptr);
  // The list starts with the 9912 request: the four calls at the top were answered without
  // reaching the framework.
  EXPECT_EQ(framework.chamadas(),
            (std::vector<std::string>{"regAlterarValor_Daruma(\"SAT\\ImpressaoCompleta\",\"1\")",
                                      "iImprimirCFe_SAT_Daruma(\"<CFe/>\",\"1\")",
                                      "regAlterarValor_Daruma(\"SAT\\ImpressaoCompleta\",\"0\")",
                                      "iImprimirCFe_SAT_Daruma(\"<CFe/>\",\"1\")"}));
}

}  // namespace
