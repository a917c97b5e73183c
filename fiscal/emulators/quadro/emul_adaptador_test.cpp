// The adapter frame over a brand for a scripted generic maker's library: binding, options, the model cache, line print, barcode and QR code rules, the document station and its notices on the virtual clock.
#include <cstring>

#include "emul_adaptador.hpp"
#include "emul_espera.hpp"
#include "emul_teste.hpp"
#include "fpshared.h"
#include "impgenerica_roteiro.hpp"
#include "rig.hpp"

namespace {

// A brand over "libimpgenerica.so.1": what every brand does, in few lines.
class AdaptadorGenerico : public emul::adaptador {
 public:
  static constexpr emul::valores_marca kValores = {
      .tag = "IMPG", .biblioteca = IMPGENERICA_ARQUIVO, .slots = 16, .modelo = 90, .colunas_padrao = 56,
      .linhas_avanco_padrao = 1, .limite_colunas = 56, .altura_barras = 64, .altura_min = 1, .altura_max = 255,
      .largura_barras = 2, .largura_min = 1, .largura_max = 4, .aceita_verso_cheque = true};
  static constexpr emul::linha_modelo kModelos[] = {
      {0x10, emul::kImpressora, 44, 56, 1, 4, 0, 0},
      {0x20, emul::kImpressoraComDocumento, 44, 56, 1, 3, 1, 3},
      {0x30, 3, 40, 48, 0, 2, 0, 0},
      {0x40, emul::kImpressora, 40, 48, 1, 4, 0, 0},
  };

  explicit AdaptadorGenerico(const emul::valores_marca& v = kValores) : adaptador(v) {}

  std::vector<std::string> opcoes_da_marca;

 protected:
  // Each function has a slot of its own, as a brand's binding table gives.
  static int slot(const char* nome) {
    static constexpr const char* kNomes[] = {"IMPG_Abre",   "IMPG_Fecha",     "IMPG_Modelo", "IMPG_Texto",
                                             "IMPG_Barras", "IMPG_QRCode",    "IMPG_Documento", "IMPG_Ejeta",
                                             "IMPG_LeCMC7"};
    for (int i = 0; i < static_cast<int>(std::size(kNomes)); ++i)
      if (std::strcmp(kNomes[i], nome) == 0) return i;
    return 15;
  }
  template <typename F, typename... A>
  int vendor(const char* nome, A... a) {
    F* f = nullptr;
    int r = funcao(f, slot(nome), nome);
    return r != 0 ? r : f(a...);
  }
  int abre_comunicacao() override {
    if (vendor<int()>("IMPG_Abre") == 0) return 0;
    (void)vendor<int()>("IMPG_Fecha");
    return emul::kErroAbertura;
  }
  int le_modelo() override {
    int codigo = 0;
    if (vendor<int(int*)>("IMPG_Modelo", &codigo) != 0) return emul::kErroSemModelo;
    return aplica_modelo(kModelos, codigo);
  }
  int imprime_linha_marca(const char* l, int dupla) override {
    int r = vendor<int(const char*, int)>("IMPG_Texto", l, dupla);
    return r == 5 ? kOcupada : r;
  }
  int imprime_barras(int tipo, const char* d, int altura, int largura) override {
    return vendor<int(int, const char*, int, int)>("IMPG_Barras", tipo, d, altura, largura);
  }
  int imprime_qrcode(const char* d) override { return vendor<int(const char*)>("IMPG_QRCode", d); }
  int documento_presente(int* presente) override { return vendor<int(int*)>("IMPG_Documento", presente); }
  int ejeta() override { return vendor<int()>("IMPG_Ejeta"); }
  int le_cmc7_marca(std::string& linha) override {
    char b[512] = {};
    int r = vendor<int(char*, int)>("IMPG_LeCMC7", b, static_cast<int>(sizeof b));
    linha = b;
    return r;
  }
  int trata_opcao_marca(const char* resto) override {
    opcoes_da_marca.push_back(resto);
    return 1;
  }
};

class EmulAdaptador : public ::testing::Test {
 protected:
  impgenerica::Roteiro roteiro;
  AdaptadorGenerico a;

  void SetUp() override {
    ASSERT_TRUE(roteiro.carregado());
    avisos.clear();
    ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
      avisos.push_back(std::to_string(motivo) + (texto != nullptr ? std::string(":") + texto : ""));
      return 0;
    };
  }
  void TearDown() override { ECFIF_pfunc_aviso = nullptr; }
  // Opens with a model of the table.
  void abre(int modelo) {
    roteiro.define("Modelo.saida", std::to_string(modelo));
    a.inicia();
    ASSERT_EQ(a.modelo_conhecido(), 1);
    roteiro.limpa();
  }
  static std::vector<std::string> avisos;
};

std::vector<std::string> EmulAdaptador::avisos;

TEST_F(EmulAdaptador, ModelIsReadOnceAfterTheOpening) {
  // Unknown before the opening: the brand's defaults, no query.
  EXPECT_EQ(a.colunas(), 56);
  EXPECT_EQ(a.linhas_avanco(), 1);
  EXPECT_EQ(a.tem_guilhotina(), 0);
  EXPECT_TRUE(roteiro.de("Modelo").empty());
  abre(0x20);
  EXPECT_EQ(a.colunas(), 44);
  EXPECT_EQ(a.linhas_avanco(), 3);
  EXPECT_EQ(a.tem_cmc7(), 1);
  EXPECT_EQ(a.capacidades(), 3);
  EXPECT_EQ(a.tem_cheque(), 1);
  EXPECT_EQ(a.tipo_modelo(), emul::kImpressoraComDocumento);
  EXPECT_EQ(a.modelo(), 90);
  EXPECT_TRUE(roteiro.de("Modelo").empty());
}

TEST_F(EmulAdaptador, ModelNotInTheTableKeepsTheDefaults) {
  roteiro.define("Modelo.saida", "0x77");
  a.inicia();
  EXPECT_EQ(a.modelo_conhecido(), 0);
  EXPECT_EQ(a.colunas(), 56);
  EXPECT_EQ(a.tipo_modelo(), 0);
}

TEST_F(EmulAdaptador, OptionLines) {
  for (const char* l : {"fw_imprime_condensado", "FW_INVERTE_GAVETA", "FW_IMPRIME_VERSO_CHEQUE", "FW_TIPO_BARSCAN=6",
                        "FW_IMPRIME_CONDENSADO_X", "FW_PAPEL=2", "OUTRA=1", "IMPRIME_CONDENSADO"})
    EXPECT_EQ(a.trata_argumento(l), 1) << l;
  EXPECT_TRUE(a.condensado());
  EXPECT_TRUE(a.inverte_gaveta());
  EXPECT_TRUE(a.verso_cheque());
  EXPECT_EQ(a.tipo_barscan(), 6);
  EXPECT_EQ(a.opcoes_da_marca, (std::vector<std::string>{"IMPRIME_CONDENSADO_X", "PAPEL=2"}));
  abre(0x10);
  EXPECT_EQ(a.colunas(), 56);  // condensed columns of the model
  // A brand that does not take the cheque-verso option leaves it to its own keys.
  emul::valores_marca v = AdaptadorGenerico::kValores;
  v.aceita_verso_cheque = false;
  AdaptadorGenerico b(v);
  b.trata_argumento("FW_IMPRIME_VERSO_CHEQUE");
  EXPECT_FALSE(b.verso_cheque());
  EXPECT_EQ(b.opcoes_da_marca, std::vector<std::string>{"IMPRIME_VERSO_CHEQUE"});
}

// Lines are cut at the columns (half in double width), at a line feed,
// filtered to plain letters and without trailing blanks; never wrapped.
TEST_F(EmulAdaptador, LinesAreCutNotWrapped) {
  abre(0x10);
  const std::string longa = std::string(50, 'a') + std::string(30, 'b');
  EXPECT_EQ(a.imprime_linha(longa.c_str(), 0), 0);
  EXPECT_EQ(a.imprime_linha(longa.c_str(), 1), 0);
  EXPECT_EQ(a.imprime_linha("A\xC7\xC3O   \n depois", 0), 0);
  EXPECT_EQ(a.imprime_linha(nullptr, 0), 0);
  EXPECT_EQ(roteiro.de("Texto"), (std::vector<std::string>{"Texto(\"" + std::string(44, 'a') + "\",0)",
                                                           "Texto(\"" + std::string(22, 'a') + "\",1)",
                                                           "Texto(\"ACAO\",0)", "Texto(\"\",0)"}));
}

// Busy is the one answer the engine prints a line again for; a failure of
// the maker's library is never taken for it.
TEST_F(EmulAdaptador, OnlyABusyPrinterAnswersBusy) {
  abre(0x10);
  struct Caso {
    const char* resposta;
    int resultado;
  };
  for (const Caso c : {Caso{"5", MOTOR_PORTA_OCUPADA}, Caso{"1", 22}, Caso{"0", 0}, Caso{"-7", -7}}) {
    roteiro.define("Texto", c.resposta);
    EXPECT_EQ(a.imprime_linha("x", 0), c.resultado) << c.resposta;
  }
}

TEST_F(EmulAdaptador, BarcodeTypeLengthAndDigits) {
  a.trata_argumento("FW_TIPO_BARSCAN=2");
  abre(0x10);
  struct Caso {
    int tipo;
    const char* dados;
    int resultado;
    bool impresso;
  };
  const Caso casos[] = {
      {0, "123456789012", 1, true},     // the option's EAN-13, shorter allowed
      {0, "1234567890123A", 0, false},  // refused by length
      {0, "12345A7890123", 0, false},   // a letter: refused, nothing printed
      {7, "123", 0, false},             // no such type
      {4, "ABC-123", 1, true},
      {2, "", 1, false},                // nothing to print
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dados);
    roteiro.limpa();
    EXPECT_EQ(a.codigo_barras(c.tipo, c.dados), c.resultado);
    EXPECT_EQ(roteiro.de("Barras").size(), c.impresso ? 1u : 0u);
  }
  roteiro.limpa();
  a.codigo_barras(0, "123456789012");
  EXPECT_EQ(roteiro.de("Barras"), std::vector<std::string>{"Barras(2,\"123456789012\",64,2)"});
  roteiro.define("Barras", "3");
  EXPECT_EQ(a.codigo_barras(2, "123"), 0);
}

// A code its type holds but the printer's line does not (a Code 128 of 41
// characters on 40 columns) is refused, not printed cut to another code.
TEST_F(EmulAdaptador, BarcodeLongerThanTheLineIsRefused) {
  abre(0x40);
  ASSERT_EQ(a.colunas(), 40);
  EXPECT_EQ(a.codigo_barras(4, std::string(41, 'A').c_str()), 0);
  EXPECT_TRUE(roteiro.de("Barras").empty());
  EXPECT_EQ(a.codigo_barras(4, std::string(40, 'A').c_str()), 1);
  EXPECT_EQ(roteiro.de("Barras").size(), 1u);
}

// Height and width take the option only within the brand's range.
TEST_F(EmulAdaptador, BarcodeHeightAndWidthWithinRange) {
  struct Caso {
    const char* altura;
    const char* largura;
    const char* chamada;
  };
  const Caso casos[] = {{"0", "0", "Barras(4,\"X\",64,2)"},
                        {"300", "5", "Barras(4,\"X\",64,2)"},
                        {"100", "3", "Barras(4,\"X\",100,3)"},
                        {"255", "1", "Barras(4,\"X\",255,1)"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.altura);
    AdaptadorGenerico b;
    b.trata_argumento((std::string("FW_ALTURA_BARSCAN=") + c.altura).c_str());
    b.trata_argumento((std::string("FW_LARGURA_BARSCAN=") + c.largura).c_str());
    roteiro.define("Modelo.saida", "0x10");
    b.inicia();
    roteiro.limpa();
    EXPECT_EQ(b.codigo_barras(4, "X"), 1);
    EXPECT_EQ(roteiro.de("Barras"), std::vector<std::string>{c.chamada});
  }
}

// A model of another kind prints barcodes and QR codes as text blocks.
TEST_F(EmulAdaptador, UnknownKindPrintsTextBlocks) {
  abre(0x30);
  EXPECT_EQ(a.codigo_barras(6, "0123456789"), 1);
  EXPECT_EQ(roteiro.de("Barras").size(), 0u);
  const auto t = roteiro.de("Texto");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[1], "Texto(\"------------ Codigo de barras[06] ------\",0)");
  EXPECT_EQ(t[2], "Texto(\"0123456789\",0)");
  roteiro.limpa();
  const std::string dados(100, 'q');
  EXPECT_EQ(a.qrcode(dados.c_str()), 1);
  const auto q = roteiro.de("Texto");
  ASSERT_EQ(q.size(), 7u);  // blank, title, 3 lines of 40, dashes, blank
  EXPECT_EQ(q[1], "Texto(\"------------------ QR Code  ------------\",0)");
  EXPECT_EQ(q[4], "Texto(\"" + std::string(20, 'q') + "\",0)");
  EXPECT_EQ(a.qrcode_texto(nullptr, "t"), MOTOR_NAO_SUPORTADO);
}

TEST_F(EmulAdaptador, QrCodeThroughTheMakersLibrary) {
  abre(0x10);
  EXPECT_EQ(a.qrcode("dados"), 1);
  EXPECT_EQ(roteiro.de("QRCode"), std::vector<std::string>{"QRCode(\"dados\")"});
  roteiro.define("QRCode", "9");
  EXPECT_EQ(a.qrcode_texto("dados", "texto"), 0);
  // Not opened: nothing printed.
  AdaptadorGenerico b;
  roteiro.define("Abre", "1");
  EXPECT_EQ(b.qrcode("x"), 0);
  EXPECT_EQ(b.codigo_barras(4, "x"), 0);
}

TEST_F(EmulAdaptador, BindingFailures) {
  void* f = nullptr;
  EXPECT_EQ(a.pega_funcao(&f, 3, "IMPG_NaoExiste"), 20902);
  EXPECT_EQ(f, nullptr);
  emul::valores_marca v = AdaptadorGenerico::kValores;
  v.biblioteca = "libimpnaoexiste.so.1";
  AdaptadorGenerico b(v);
  EXPECT_EQ(b.pega_funcao(&f, 1, "IMPG_Abre"), 20901);
  b.inicia();
  EXPECT_FALSE(b.aberta());
  EXPECT_GT(b.imprime_linha("x", 0), 20900);
}

// The document station waits a second per ask, turning the POS's scheduler
// meanwhile; a failure shows "ImpressoraFalhou" for 5 s.
TEST_F(EmulAdaptador, DocumentStationLoopsWithNotices) {
  yvrig::Clock relogio;
  static int voltas;
  voltas = 0;
  FPSHARED_pfunc_escalador = [] { ++voltas; };
  abre(0x20);
  roteiro.define("Documento.saida", "0|0|1");
  a.espera_documento();
  EXPECT_EQ(avisos, (std::vector<std::string>{"2", "2", "0"}));
  EXPECT_EQ(relogio.elapsed_us() / 1000000, 2);
  EXPECT_GT(voltas, 1);
  avisos.clear();
  roteiro.define("Documento.saida", "1|1|0");
  a.ejeta_documento();
  EXPECT_EQ(avisos, (std::vector<std::string>{"1", "1", "0"}));
  EXPECT_EQ(roteiro.de("Ejeta").size(), 3u);
  avisos.clear();
  roteiro.define("Documento", "4");
  const int64_t antes = relogio.elapsed_us();
  a.espera_documento();
  EXPECT_EQ(avisos, (std::vector<std::string>{"3:ImpressoraFalhou", "0", "0"}));
  EXPECT_EQ((relogio.elapsed_us() - antes) / 1000000, 5);
  avisos.clear();
  emul::adaptador::avisa(EMUL_AVISO_CMC7, 3000);
  EXPECT_EQ(avisos, (std::vector<std::string>{"3:Lendo cod. CMC-7", "0"}));
  FPSHARED_pfunc_escalador = nullptr;
}

// The maker's line is copied within the buffer the engine passes.
TEST_F(EmulAdaptador, CmcLineIsBoundedByTheEnginesBuffer) {
  abre(0x20);
  roteiro.define("LeCMC7.saida", std::string(300, '7'));
  struct {
    char linha[16];
    char guarda[16];
  } b;
  std::memset(&b, 'G', sizeof b);
  EXPECT_EQ(a.le_cmc7(b.linha, sizeof b.linha), 0);
  EXPECT_EQ(std::string(b.linha), std::string(15, '7'));
  EXPECT_EQ(std::string(b.guarda, sizeof b.guarda), std::string(16, 'G'));
}

// The frame as the engine's port: the sale's lines reach the maker's library
// cut to the model's columns.
class EmulAdaptadorMotor : public EmulTeste {
 protected:
  impgenerica::Roteiro roteiro;
  AdaptadorGenerico a;
};

TEST_F(EmulAdaptadorMotor, SaleThroughTheFrame) {
  roteiro.define("Modelo.saida", "0x10");
  prepara(emul::perfil_geracao1, a);
  a.inicia();
  venda_totalizada(true, 44);
  bool item = false;
  for (const auto& l : roteiro.de("Texto")) {
    EXPECT_LE(l.size(), std::string("Texto(\"\",0)").size() + 44) << l;
    item = item || l.find("001 ITEM") != std::string::npos;
  }
  EXPECT_TRUE(item);
  EXPECT_EQ(cmd(0x77, "02123456789012"), MOTOR_OK);
  EXPECT_EQ(roteiro.de("Barras").size(), 1u);
}

}  // namespace
