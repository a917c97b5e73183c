// The Sweda SI adapter in both variants over the stand-ins of "libSWSIM.so" and "libSI.so": the gathered tag text, double width, models and cutters, the result mapper, the bank file, CMC-7, barcodes, QR codes, paper and cover, drawer, SAT extracts, waits on the virtual clock.
#include "sweda_adaptador.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emul_adaptador_teste.hpp"
#include "fpshared.h"
#include "rig.hpp"
#include "tecladosusb_roteiro.hpp"

namespace {

const std::string kInicio = "<cespl>38</cespl><c>";

class Sweda : public ::testing::Test {
 protected:
  tecladosusb::Roteiro swsim{SWEDA_BIBLIOTECA_300};
  tecladosusb::Roteiro si{SWEDA_BIBLIOTECA_SI};
  yvrig::Clock relogio;
  emul_teste::Avisos avisos;

  void SetUp() override {
    ASSERT_TRUE(swsim.carregado());
    ASSERT_TRUE(si.carregado());
  }
  const tecladosusb::Roteiro& roteiro(const sweda::variante& v) const { return &v == &sweda::variante_si ? si : swsim; }
  // Opens and reads the model (the stand-in's "SI-300" unless scripted).
  void abre(sweda::adaptador& a, const sweda::variante& v, const char* modelo = nullptr) {
    if (modelo != nullptr) roteiro(v).define("SI300_ModeloImpressora.saida", modelo);
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro(v).limpa();
    avisos.limpa();
  }
  std::vector<std::string> textos(const sweda::variante& v) const {
    return emul_teste::de(roteiro(v).chamadas(), "SI300_iImprimirTexto");
  }
  static std::string texto(const std::string& tags) {
    return "SI300_iImprimirTexto(\"" + tags + "\"," + std::to_string(tags.size()) + ")";
  }
};

// Ordinary lines go out together, in one tag text that never reaches 1959
// characters; a double-width line prints the gathered ones first.
TEST_F(Sweda, GatheredLinesAndDoubleWidth) {
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300);
  EXPECT_EQ(a.imprime_linha("PRIMEIRA", 0), 0);
  EXPECT_EQ(a.imprime_linha("SEGUNDA  ", 0), 0);
  EXPECT_TRUE(textos(sweda::variante_300).empty());
  const std::string quarenta = std::string(20, 'a') + std::string(20, 'b');
  EXPECT_EQ(a.imprime_linha(quarenta.c_str(), 1), 0);
  std::string espacado;
  for (char c : quarenta.substr(0, 28)) espacado += std::string(1, c) + " ";
  // Escaped line feeds, as the stand-in's journal writes them.
  EXPECT_EQ(textos(sweda::variante_300),
            (std::vector<std::string>{"SI300_iImprimirTexto(\"" + kInicio + "PRIMEIRA\\nSEGUNDA</c>\",40)",
                                      texto(kInicio + "<b>" + espacado + "</b></c>")}));

  // Lines of 56 characters: the tag text goes out before it would pass 1959.
  swsim.limpa();
  const std::string cheia(70, 'x');
  for (int i = 0; i < 40; ++i) ASSERT_EQ(a.imprime_linha(cheia.c_str(), 0), 0);
  const auto t = textos(sweda::variante_300);
  ASSERT_EQ(t.size(), 1u);
  const int tam = std::stoi(t[0].substr(t[0].rfind(',') + 1));
  EXPECT_LE(tam, 1959 + 4);
  EXPECT_EQ(tam, 20 + 34 * 57 - 1 + 4);
  EXPECT_NE(t[0].find("\\n" + std::string(56, 'x') + "</c>\""), std::string::npos);

  // The older library prints the spaced characters without "<b>".
  sweda::adaptador b(sweda::variante_si);
  abre(b, sweda::variante_si);
  EXPECT_EQ(b.imprime_linha("AB", 1), 0);
  EXPECT_EQ(textos(sweda::variante_si), std::vector<std::string>{texto(kInicio + "A B </c>")});
  EXPECT_EQ(b.modelo(), 89);
  EXPECT_EQ(a.modelo(), 83);
}

// A line's control bytes reach the library as blanks, never as commands;
// its accented letters as they are (the Sweda libraries print them).
TEST_F(Sweda, ControlBytesOfALineAreBlanks) {
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300);
  EXPECT_EQ(a.imprime_linha("A\x1B" "B\x07\xE7" "C\x7F", 0), 0);
  EXPECT_EQ(a.imprime_linha("D\x1B", 1), 0);  // prints the gathered line first
  const auto t = textos(sweda::variante_300);
  ASSERT_EQ(t.size(), 2u);
  // The stand-in's journal writes the accented byte as \xE7.
  EXPECT_EQ(t[0], "SI300_iImprimirTexto(\"" + kInicio + "A B \\xE7C</c>\",30)");
  EXPECT_EQ(t[1], texto(kInicio + "<b>D </b></c>"));
}

// Lines before a model is known are refused; the unknown name is 29 and
// the model query's refusal 39.
TEST_F(Sweda, ModelsAndCutters) {
  struct Caso {
    const sweda::variante* v;
    const char* nome;
    const char* guilhotina;  // SI300_rStatusGuilhotina
    const char* consulta4;   // the character of query 4
    int colunas, tem_guilhotina, linhas;
  };
  const Caso casos[] = {
      {&sweda::variante_300, "SI-150", "", "1", 56, 2, 1},  {&sweda::variante_300, "SI-150", "", "0", 56, 0, 4},
      {&sweda::variante_300, "SI-300E", "1", "", 56, 2, 1}, {&sweda::variante_300, "SI-2500", "0", "", 56, 0, 4},
      {&sweda::variante_si, "SI-150", "", "1", 56, 2, 1},   {&sweda::variante_si, "SI-300", "", "0", 56, 0, 4},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    roteiro(*c.v).limpa();
    roteiro(*c.v).define("SI300_rStatusGuilhotina", c.guilhotina);
    roteiro(*c.v).define("SI300_rConsultaStatusImpressora.4", c.consulta4);
    sweda::adaptador a(*c.v);
    abre(a, *c.v, c.nome);
    EXPECT_EQ(a.colunas(), c.colunas);
    EXPECT_EQ(a.tem_guilhotina(), c.tem_guilhotina);
    EXPECT_EQ(a.linhas_avanco(), c.linhas);
    char info[16];
    a.texto_info(info, sizeof info);
    EXPECT_STREQ(info, c.nome);
  }
  // A cut with a cutter: the model's line, the gathered text, the knife.
  swsim.define("SI300_rStatusGuilhotina", "1");
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300, "SI-250");
  a.avanca_papel(0);
  EXPECT_EQ(textos(sweda::variante_300), (std::vector<std::string>{texto(kInicio + "</c>"), texto("<gui></gui>")}));
  swsim.limpa();
  a.avanca_papel(2);
  EXPECT_TRUE(textos(sweda::variante_300).empty());

  // The name is asked again at every use while the model is unknown.
  swsim.define("SI300_ModeloImpressora.saida", "SI-9999|SI-9999|SI-9999|SI-9999");
  sweda::adaptador b(sweda::variante_300);
  b.inicia();
  EXPECT_EQ(b.modelo_conhecido(), 0);
  EXPECT_EQ(b.imprime_linha("x", 0), 41);
  EXPECT_EQ(b.colunas(), 56);
  // The opening: printer not found 40, the final-enter setting refused 33.
  swsim.define("SI300_eBuscarPortaVelocidade", "0|1");
  sweda::adaptador c(sweda::variante_300);
  c.inicia();
  EXPECT_FALSE(c.aberta());
  swsim.define("SI300_regEnterFinal", "0|1");
  EXPECT_EQ(c.abre(), 33);
  EXPECT_EQ(c.abre(), 0);
}

TEST_F(Sweda, ResultMapper) {
  struct Caso {
    int retorno, resultado;
    bool fecha;
  };
  const Caso casos[] = {{1, 0, false},   {0, 41, true},    {-1, 43, true},   {-2, 2, false},  {-3, 2, false},
                        {-99, 2, false}, {-4, 40, true},   {-8, 40, true},   {-9, 40, true},  {-27, 34, false},
                        {-50, 39, true}, {-52, 39, true},  {-51, 11, false}, {2, 1177, false}, {-5, 1177, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retorno);
    sweda::adaptador a(sweda::variante_300);
    abre(a, sweda::variante_300);
    const int64_t antes = relogio.elapsed_us();
    EXPECT_EQ(a.mapeia(c.retorno), c.resultado);
    EXPECT_EQ(a.aberta(), !c.fecha);
    EXPECT_EQ(swsim.conta("SI300_fecharPorta"), c.fecha ? 1 : 0);
    const std::vector<std::string> esperado =
        c.fecha ? std::vector<std::string>{"3:ImpressoraFalhou", "0"} : std::vector<std::string>{};
    EXPECT_EQ(avisos.lista(), esperado);
    EXPECT_EQ((relogio.elapsed_us() - antes) / 1000000, c.fecha ? 5 : 0);
  }
  // A closed connection is mapped without closing again or a notice.
  sweda::adaptador a(sweda::variante_300);
  EXPECT_EQ(a.mapeia(0), 41);
  EXPECT_TRUE(avisos.lista().empty());
}

// A bank's line keeps its first 49 characters; a bank text longer than the
// code's 4 characters matches no line.
TEST_F(Sweda, BankFile) {
  const std::string padrao = "134067031061008056009049115041156013012175004";
  EXPECT_EQ(sweda::adaptador::layout_banco("1"), padrao);
  const std::string l1 = std::string(45, 'A');
  const std::string l237 = std::string(45, 'B') + "EXCEDENTE";
  yvtest::write_file(SWEDA_ARQ_BANCOS, "abc\n0001" + l1 + "\n0237" + l237 + "\n9999" + std::string(45, 'C'));
  struct Caso {
    const char* banco;
    std::string layout;
  };
  const Caso casos[] = {{"1", l1},          {"0001", l1},       {"237", std::string(45, 'B')}, {"9999", padrao},
                        {"00237", padrao},  {"2", padrao},      {nullptr, padrao}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.banco != nullptr ? c.banco : "(null)");
    EXPECT_EQ(sweda::adaptador::layout_banco(c.banco), c.layout);
  }
}

// Cheque, authentication and CMC-7 on the SI-2500, between the waits for
// the document and its removal; elsewhere nothing and no wait.
TEST_F(Sweda, DocumentStation) {
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300);
  EXPECT_EQ(a.cheque("1", "100", "01/02/2024", "FULANO", "CIDADE", "X"), 0);
  EXPECT_EQ(a.autentica("AUT"), 0);
  char cmc7[64] = "x";
  EXPECT_EQ(a.le_cmc7(cmc7, sizeof cmc7), 0);
  EXPECT_STREQ(cmc7, "");
  EXPECT_TRUE(swsim.chamadas().empty());

  sweda::adaptador b(sweda::variante_300);
  abre(b, sweda::variante_300, "SI-2500");
  // Two passes without the document, then it is in; removed at the first ask.
  swsim.define("SI300_rConsultaStatusImpressora.8", "1|1|0|1");
  swsim.define("SI300_Ler_CMC7.saida", " 12/34=56X78Y9W0^");
  const int64_t antes = relogio.elapsed_us();
  EXPECT_EQ(b.le_cmc7(cmc7, sizeof cmc7), 0);
  EXPECT_STREQ(cmc7, "12:34<56>78:9<0>");
  EXPECT_EQ((relogio.elapsed_us() - antes) / 1000000, 2);
  EXPECT_EQ(avisos.lista(), (std::vector<std::string>{"2", "2", "0", "3:Lendo cod. CMC-7", "0", "0"}));
  EXPECT_EQ(emul_teste::de(swsim.chamadas(), "SI300_rConsultaStatusImpressora"),
            (std::vector<std::string>{"SI300_rConsultaStatusImpressora(8,0,1)", "SI300_rConsultaStatusImpressora(8,0,1)",
                                      "SI300_rConsultaStatusImpressora(8,0,1)", "SI300_rConsultaStatusImpressora(8,0,0)"}));

  swsim.limpa();
  avisos.limpa();
  swsim.define("SI300_iImprimeCheque", "0");
  EXPECT_EQ(b.cheque("1", "100", "01/02/2024", "FULANO", "CIDADE", nullptr), 0);
  EXPECT_EQ(emul_teste::de(swsim.chamadas(), "SI300_iImprimeCheque"),
            std::vector<std::string>{"SI300_iImprimeCheque(\"134067031061008056009049115041156013012175004\","
                                     "\"100\",\"FULANO\",\"CIDADE\",\"01/02/2024\",\"\")"});
  EXPECT_TRUE(avisos.tem("3:ImpressoraFalhou"));
  EXPECT_EQ(b.autentica("AUT"), 0);
  EXPECT_EQ(emul_teste::de(swsim.chamadas(), "SI300_Autenticar_Doc"),
            std::vector<std::string>{"SI300_Autenticar_Doc(\"AUT\")"});
  int largura = 0, linhas = 0;
  EXPECT_EQ(b.prepara_slip(1, &largura, &linhas), 0);
  EXPECT_EQ(largura * 100 + linhas, 7013);
  // A station that stops answering ends the wait with the failure notice.
  avisos.limpa();
  swsim.define("SI300_rConsultaStatusImpressora", "0");
  EXPECT_EQ(b.autentica("AUT"), 0);
  EXPECT_EQ(avisos.lista().front(), "3:ImpressoraFalhou");
}

TEST_F(Sweda, Barcodes) {
  struct Caso {
    const sweda::variante* v;
    int tipo;
    const char* dados;
    int resultado;
    const char* tags;  // null: nothing printed
  };
  const Caso casos[] = {
      {&sweda::variante_300, 2, "1234567890128", 1, "<largbarras>2</largbarras><altbarras>48</altbarras><ce><ean13>123456789012</ean13></ce>"},
      {&sweda::variante_300, 2, "12345678901", 0, nullptr},
      {&sweda::variante_300, 1, "123456", 0, nullptr},
      {&sweda::variante_300, 2, "12345678901A", 0, nullptr},  // a letter: refused
      {&sweda::variante_300, 1, "12345670", 1, "<largbarras>2</largbarras><altbarras>48</altbarras><ce><ean8>1234567</ean8></ce>"},
      {&sweda::variante_300, 4, "12345", 1, "<largbarras>1</largbarras><altbarras>48</altbarras><ce><code128>012345</code128></ce>"},
      {&sweda::variante_300, 3, "ABCDEFGHIJ", 1, "<largbarras>1</largbarras><altbarras>48</altbarras><ce><code39>ABCDEFGHIJ</code39></ce>"},
      {&sweda::variante_300, 3, "ABCDEFGHI", 1, "<largbarras>2</largbarras><altbarras>48</altbarras><ce><code39>ABCDEFGHI</code39></ce>"},
      {&sweda::variante_300, 6, "123", 1, "<largbarras>2</largbarras><altbarras>48</altbarras><ce><i2of5>0123</i2of5></ce>"},
      {&sweda::variante_300, 7, "123", 0, nullptr},
      {&sweda::variante_si, 3, "ABCDEFGHIJ", 1, "<largbarras>2</largbarras><altbarras>52</altbarras><ce><code39>ABCDEFGHIJ</code39></ce>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.tipo) + " " + c.dados);
    sweda::adaptador a(*c.v);
    abre(a, *c.v);
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados), c.resultado);
    if (c.tags == nullptr) {
      EXPECT_TRUE(textos(*c.v).empty());
      continue;
    }
    std::vector<std::string> esperado{texto(c.tags)};
    // The SI-300 family feeds a line after the code.
    if (c.v == &sweda::variante_300) esperado.push_back(texto(kInicio + "<l></l></c>"));
    EXPECT_EQ(textos(*c.v), esperado);
  }
  // Code 128 longer than 28 in the older library takes the narrowest bars.
  sweda::adaptador b(sweda::variante_si);
  b.trata_argumento("FW_LARGURA_BARSCAN=5");
  abre(b, sweda::variante_si);
  const std::string d29(29, '1');
  EXPECT_EQ(b.codigo_barras(4, d29.c_str()), 1);
  EXPECT_EQ(b.codigo_barras(4, "12"), 1);
  EXPECT_EQ(textos(sweda::variante_si),
            (std::vector<std::string>{
                texto("<largbarras>1</largbarras><altbarras>52</altbarras><ce><code128>0" + d29 + "</code128></ce>"),
                texto("<largbarras>5</largbarras><altbarras>52</altbarras><ce><code128>12</code128></ce>")}));
  // The library's refusal: not printed.
  sweda::adaptador d(sweda::variante_300);
  abre(d, sweda::variante_300);
  swsim.define("SI300_iImprimirTexto", "-2");
  EXPECT_EQ(d.codigo_barras(4, "12"), 0);
  // Before the model is known: the text block, nothing to the library.
  sweda::adaptador e(sweda::variante_300);
  e.inicia();
  swsim.limpa();
  swsim.define("SI300_ModeloImpressora", "0");
  EXPECT_EQ(e.codigo_barras(2, "123456789012"), 1);
  EXPECT_EQ(e.qrcode("QR"), 1);
  EXPECT_TRUE(textos(sweda::variante_300).empty());
}

// The POS's texts of a cheque, an authentication and a QR code reach the
// library with their control bytes as blanks, never as commands.
TEST_F(Sweda, PosTextsAreNeverObeyed) {
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300, "SI-2500");
  EXPECT_EQ(a.cheque("1", "100", "01/02/2024", "FU\x1BLANO", "CI\x07" "DADE", "T\x1B" "d\x09"), 0);
  EXPECT_EQ(a.autentica("AUT\x1Bp\x01"), 0);
  EXPECT_EQ(a.qrcode_texto("DADOS", "TEX\x1B" "TO\x7F"), 1);
  EXPECT_EQ(emul_teste::de(swsim.chamadas(), "SI300_iImprimeCheque"),
            std::vector<std::string>{"SI300_iImprimeCheque(\"134067031061008056009049115041156013012175004\","
                                     "\"100\",\"FU LANO\",\"CI DADE\",\"01/02/2024\",\"T d \")"});
  EXPECT_EQ(emul_teste::de(swsim.chamadas(), "SI300_Autenticar_Doc"),
            std::vector<std::string>{"SI300_Autenticar_Doc(\"AUT p \")"});
  EXPECT_EQ(emul_teste::de(swsim.chamadas(), "SI300_iImprimeQRCode_TextoDireita"),
            std::vector<std::string>{"SI300_iImprimeQRCode_TextoDireita(\"DADOS\",\"<c>TEX TO </c>\")"});
}

TEST_F(Sweda, QrCodesAndLogo) {
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300);
  EXPECT_EQ(a.qrcode("DADOS"), 1);
  EXPECT_EQ(a.qrcode_texto("DADOS", "TEXTO"), 1);
  EXPECT_EQ(a.qrcode_texto(nullptr, "TEXTO"), 0);
  EXPECT_EQ(swsim.chamadas(), (std::vector<std::string>{texto("<ce><qrcode>DADOS</qrcode></ce>"),
                                                        "SI300_iImprimeQRCode_TextoDireita(\"DADOS\",\"<c>TEXTO</c>\")"}));
  EXPECT_EQ(a.logotipo(), 0);
  yvtest::write_file(EMUL_ARQ_LOGO, "BM");
  swsim.limpa();
  EXPECT_EQ(a.logotipo(), 1);
  EXPECT_EQ(textos(sweda::variante_300), std::vector<std::string>{texto("<ce><ibmp>IY9X_LOGO_C.BMP</ibmp></ce>")});

  sweda::adaptador b(sweda::variante_si);
  abre(b, sweda::variante_si);
  si.define("SI300_iImprimirTexto", "0|1");
  EXPECT_EQ(b.qrcode("DADOS"), 0);
  EXPECT_TRUE(b.aberta());  // the older library's QR answer is not mapped
  EXPECT_EQ(b.qrcode_texto("DADOS", "TEXTO"), 1);
  EXPECT_EQ(b.qrcode_texto(nullptr, "TEXTO"), 15);
  EXPECT_EQ(b.logotipo(), 0);
}

// PAPEL=2 never reads the paper; the cover open (SI-300 family) is bit 0x80
// with "Tampa aberta"; the older library asks neither off line nor cover.
TEST_F(Sweda, PaperCoverAndDrawer) {
  struct Caso {
    const sweda::variante* v;
    const char* papel;
    const char* q1;  // off line
    const char* q3;  // paper end
    const char* q5;  // cover
    int sensores;
    const char* aviso;
  };
  const Caso casos[] = {
      {&sweda::variante_300, "0", "0", "0", "0", 124, nullptr},
      {&sweda::variante_300, "0", "0", "0", "1", 124 | 0x80, "3:Tampa aberta"},
      {&sweda::variante_300, "0", "0", "1", "0", 126, "3:Papel no fim"},
      {&sweda::variante_300, "2", "0", "1", "1", 124, nullptr},
      {&sweda::variante_300, "0", "1", "0", "0", 124 | 0x80, "3:Impress. OffLine"},
      {&sweda::variante_si, "0", "1", "1", "1", 126, "3:Papel no fim"},
      {&sweda::variante_si, "2", "1", "1", "1", 124, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.papel) + c.q1 + c.q3 + c.q5);
    sweda::adaptador a(*c.v);
    a.trata_argumento((std::string("FW_PAPEL=") + c.papel).c_str());
    abre(a, *c.v);
    roteiro(*c.v).define("SI300_rConsultaStatusImpressora.1", c.q1);
    roteiro(*c.v).define("SI300_rConsultaStatusImpressora.3", c.q3);
    roteiro(*c.v).define("SI300_rConsultaStatusImpressora.5", c.q5);
    EXPECT_EQ(a.sensores(), c.sensores);
    if (c.aviso != nullptr) {
      EXPECT_TRUE(avisos.tem(c.aviso));
    }
    if (c.v == &sweda::variante_si)
      for (const auto& l : roteiro(*c.v).chamadas()) {
        EXPECT_EQ(l.find("Impressora(1,"), std::string::npos);
        EXPECT_EQ(l.find("Impressora(5,"), std::string::npos);
      }
    roteiro(*c.v).limpa();
  }
  // Paper low with PAPEL=1.
  sweda::adaptador a(sweda::variante_300);
  a.trata_argumento("FW_PAPEL=1");
  abre(a, sweda::variante_300);
  swsim.define("SI300_rConsultaStatusImpressora.6", "0");
  EXPECT_EQ(a.estado_papel(), 0);
  EXPECT_TRUE(avisos.tem("3:Pouco papel"));
  // The drawer, inverted by INVERTE_GAVETA.
  swsim.define("SI300_rStatusGaveta.saida", "1");
  EXPECT_EQ(a.sensores() & 1, 1);
  a.trata_argumento("FW_INVERTE_GAVETA");
  EXPECT_EQ(a.sensores() & 1, 0);
  a.abre_gaveta();
  EXPECT_EQ(swsim.conta("SI300_iAcionarGaveta"), 1);
}

TEST_F(Sweda, SatExtracts) {
  sweda::adaptador a(sweda::variante_300);
  abre(a, sweda::variante_300);
  EXPECT_EQ(a.imprime_xml(9912, ""), 2);
  EXPECT_EQ(a.imprime_xml(9900, "doc"), 1);
  yvtest::write_file(SWEDA_ARQ_EXTRATO_SAT, "");
  for (int sub : {9910, 9911, 9912, 9913}) EXPECT_EQ(a.imprime_xml(sub, ""), 0) << sub;
  EXPECT_EQ(a.imprime_xml(9914, ""), 2);
  swsim.define("SI300_iImprimirXML", "-2");
  EXPECT_EQ(a.imprime_xml(9911, "cfe.xml"), 0);
  EXPECT_EQ(swsim.chamadas(), std::vector<std::string>{"SI300_iImprimirXML(\"cfe.xml\",0,0,1,0,0,0,0)"});
  // Without the marker the document goes as its text; a file that cannot
  // be read prints nothing.
  std::remove(SWEDA_ARQ_EXTRATO_SAT);
  yvtest::write_file("cfe.xml", "<CFe/>");
  swsim.limpa();
  EXPECT_EQ(a.imprime_xml(9913, "cfe.xml"), 0);
  EXPECT_EQ(a.imprime_xml(9910, "falta.xml"), 0);
  EXPECT_EQ(swsim.chamadas(), std::vector<std::string>{"SI300_iImprimirXMLString(\"<CFe/>\",0,0,1,0,0,1,0)"});
  // The older library answers query 100 by the barcode type.
  sweda::adaptador b(sweda::variante_si);
  EXPECT_EQ(b.numero_info(), 22);
  b.trata_argumento("FW_TIPO_BARSCAN=4");
  EXPECT_EQ(b.numero_info(), 44);
  EXPECT_EQ(a.numero_info(), 22);
}

}  // namespace
