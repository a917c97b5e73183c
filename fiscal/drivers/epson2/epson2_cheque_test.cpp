// The Epson driver's drawer, document station, barcodes and paper over the
// stand-in: the calls by model and generation, the layout file's gate, the
// cheque's fields, the wait until the document is taken out and the
// notices' standing times on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "fpepson2.h"

namespace {

using Textos = std::vector<std::string>;

class EpsonPeriferico : public epson2_teste::Epson {
 protected:
  int barras(int tipo, const char* codigo) {
    return f<int (*)(int, const char*, const char*)>("ECFIF_imprime_barscanras")(tipo, codigo, "t");
  }
  int espaceja(int n) { return f<int (*)(int)>("ECFIF_espaceja")(n); }
  int cheque(const char* data, const char* valor, const char* t1, const char* t2, const char* t3,
             const char* banco = "033-X") {
    using F = int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                      const char*);
    return f<F>("ECFCHQ_imprime_cheque")("  FULANO DE TAL", "SAO PAULO", data, banco, valor, t1, t2, t3);
  }
  int autentica(const char* t) { return f<int (*)(const char*)>("ECFIF_autenticacao")(t); }
  int cmc7(char* b, int n) { return f<int (*)(char*, int)>("ECFIF_le_cmc7")(b, n); }
  template <typename F>
  double segundos(F&& operacao) {
    const int64_t antes = relogio.elapsed_us();
    operacao();
    return static_cast<double>(relogio.elapsed_us() - antes) / 1e6;
  }
  Textos de(const std::string& nome) { return eps.chamadas(nome + "("); }
};

TEST_F(EpsonPeriferico, Barcodes) {
  modelo("TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  struct Caso {
    int tipo;
    const char* codigo;
    int resultado;
    const char* enviado;  // null: nothing sent
  };
  const Caso casos[] = {
      {4, "ABC", 0, "73,64,2,2,1,\"{BABC\""},
      {6, "12345", 0, "5,64,2,2,1,\"012345\""},
      {6, "123456", 0, "5,64,2,2,1,\"123456\""},
      {2, "1234567890128", 0, "2,64,2,2,1,\"1234567890128\""},
      {2, "12345678901", 2, nullptr},
      {1, "123456", 2, nullptr},
      {1, "1234567", 0, "3,64,2,2,1,\"1234567\""},
      {1, "1234567A", 2, nullptr},
      {3, "ABCDEFGHIJKLMNOP", 2, nullptr},
      {0, "1", 2, nullptr},
      {2, nullptr, 2, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo != nullptr ? c.codigo : "null");
    eps.limpa();
    EXPECT_EQ(barras(c.tipo, c.codigo), c.resultado);
    EXPECT_EQ(de("NaoFiscal_Imprimir_Codigo_Barras"),
              c.enviado != nullptr ? Textos({std::string("NaoFiscal_Imprimir_Codigo_Barras(") + c.enviado + ")"})
                                   : Textos());
  }
  // The option's type replaces the caller's; height and width in range.
  ASSERT_EQ(opcao("FPEPSON1_TIPO_BARSCAN=3"), 1);
  ASSERT_EQ(opcao("FPEPSON1_ALTURA_BARSCAN=100"), 1);
  ASSERT_EQ(opcao("FPEPSON1_LARGURA_BARSCAN=7"), 1);
  eps.limpa();
  EXPECT_EQ(barras(2, "1234567890128"), 0);
  EXPECT_EQ(de("NaoFiscal_Imprimir_Codigo_Barras"),
            Textos({"NaoFiscal_Imprimir_Codigo_Barras(4,100,2,2,1,\"1234567890128\")"}));
  // No report open: 24; barcodes forbidden: 15.
  ASSERT_EQ(op("ECFIF_fim_relat"), 0);
  eps.limpa();
  EXPECT_EQ(barras(3, "ABC"), 24);
  EXPECT_TRUE(de("NaoFiscal_Imprimir_Codigo_Barras").empty());
  ASSERT_EQ(opcao("FPEPSON1_PROIBE_BARSCAN"), 1);
  EXPECT_EQ(barras(3, "ABC"), 15);
}

// With no version query before it, a barcode probes the model for the line
// width and prints the whole code; a width of 0 is no width: the probe's
// failure (39) is answered and nothing sent.
TEST_F(EpsonPeriferico, BarcodeSemVersaoAntes) {
  eps.define("modelo.nome", "TM-T88 FBIII");
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  eps.limpa();
  EXPECT_EQ(barras(5, "A1234B"), 0);
  EXPECT_EQ(de("NaoFiscal_Imprimir_Codigo_Barras"), Textos({"NaoFiscal_Imprimir_Codigo_Barras(6,64,2,2,1,\"A1234B\")"}));

  *f<int32_t*>("FPEPSON2_colunas_ecf") = 0;
  eps.define("modelo.colunas", "0");
  eps.limpa();
  EXPECT_EQ(barras(5, "A1234B"), 39);
  EXPECT_TRUE(de("NaoFiscal_Imprimir_Codigo_Barras").empty());
}

TEST_F(EpsonPeriferico, Cheque) {
  modelo("TM-H6000 FB");
  yvtest::write_file("poscheque.dat", "");
  eps.define("Obter_Casas_Decimais.saida", "003003");
  avisos().clear();
  double s = segundos([&] { EXPECT_EQ(cheque("150324", "1234", "PRIMEIRO", nullptr, "TERCEIRO"), 0); });
  EXPECT_EQ(retornado(3), std::vector<int>({1, 0, 1}));
  const Textos c = de("Cheque_ImprimirEX");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], "Cheque_ImprimirEX(\"33\",\"0000000012340\",3,\"FULANO DE TAL\",\"SAO PAULO\",\"15032024\","
                  "\"PRIMEIROTERCEIRO\")");
  EXPECT_EQ(eps.conta("Cheque_Configurar_Moeda"), 1);
  EXPECT_EQ(eps.conta("Cheque_Ejetar_Endosso"), 1);
  EXPECT_EQ(avisos(), Textos({"2", "0", "3ImprimindoCheque", "0", "0"}));
  EXPECT_NEAR(s, 15, 0.5);
  // Texts share 40 characters.
  eps.limpa();
  const std::string longo(35, 'x');
  EXPECT_EQ(cheque("15032024", "100", longo.c_str(), "YYYYYYYYYY", nullptr), 0);
  EXPECT_NE(de("Cheque_ImprimirEX")[0].find("\"" + longo + "YYYYY\")"), std::string::npos);
  EXPECT_EQ(retornado(3), std::vector<int>({1, 1, 0}));
  // Refused before the printer: a bad date, a zero value.
  for (const char* data : {"1503", "1503202", "15.3.24", ""}) {
    eps.limpa();
    EXPECT_EQ(cheque(data, "100", "A", nullptr, nullptr), 0) << data;
    EXPECT_TRUE(de("Cheque_ImprimirEX").empty());
    EXPECT_EQ(retornado(3), std::vector<int>({0, 0, 0}));
  }
  eps.limpa();
  EXPECT_EQ(cheque("150324", "0", "A", nullptr, nullptr), 0);
  EXPECT_TRUE(de("Cheque_ImprimirEX").empty());
  EXPECT_NE(log().find("imprime_cheque()=2, tratado como OK."), std::string::npos);
  // A bank text with no number at its start, or one past an int, is no
  // bank: nothing printed, where it went as bank 0 or a wrapped number.
  for (const char* banco : {"X33", "", "2147483648", "99999999999"}) {
    eps.limpa();
    EXPECT_EQ(cheque("150324", "100", "A", nullptr, nullptr, banco), 0) << banco;
    EXPECT_TRUE(de("Cheque_ImprimirEX").empty()) << banco;
  }
  eps.limpa();
  EXPECT_EQ(cheque("150324", "100", "A", nullptr, nullptr, "2147483647"), 0);
  ASSERT_EQ(de("Cheque_ImprimirEX").size(), 1u);
  EXPECT_EQ(de("Cheque_ImprimirEX")[0].substr(0, 30), "Cheque_ImprimirEX(\"2147483647\"");
  // The printer refuses: its failure shown and the cheque ejected.
  eps.define("Cheque_ImprimirEX.erro", "0E14");
  avisos().clear();
  eps.limpa();
  EXPECT_EQ(cheque("150324", "100", "A", nullptr, nullptr), 0);
  EXPECT_EQ(avisos(), Textos({"2", "0", "3ImpressoraFalhou", "0", "0"}));
  EXPECT_EQ(eps.conta("Cheque_Ejetar_Endosso"), 1);
  // Without the layout file.
  std::filesystem::remove("poscheque.dat");
  avisos().clear();
  eps.limpa();
  EXPECT_EQ(cheque("150324", "100", "A", nullptr, nullptr), 0);
  EXPECT_EQ(avisos(), Textos({"3ArquivoNaoExiste", "0", "0"}));
  EXPECT_TRUE(de("Cheque_ImprimirEX").empty());
}

TEST_F(EpsonPeriferico, AuthenticationAndRemovalWait) {
  modelo("TM-H6000 FB");
  // Without the layout file: the notice, and 0.
  avisos().clear();
  EXPECT_EQ(autentica("AUT"), 0);
  EXPECT_EQ(avisos().front(), "3ArquivoNaoExiste");
  EXPECT_TRUE(de("Cheque_Endosso_EstacaoCFG").empty());
  yvtest::write_file("poscheque.dat", "");
  // The wait for the removal ends when the sensors 7, 9, 10 and 11 are clear.
  const std::string preso = "0000000100000000", limpo = "0000001010000000";
  eps.define("Obter_Estado_ImpressoraEX.saida", preso + ";" + preso + ";" + limpo);
  eps.limpa();
  avisos().clear();
  EXPECT_EQ(autentica("![AUT]"), 0);
  EXPECT_EQ(de("Cheque_Endosso_EstacaoCFG"), Textos({"Cheque_Endosso_EstacaoCFG(\"50\",\"0\",1,\"AUT\",1)"}));
  EXPECT_EQ(avisos(), Textos({"2", "0", "3Autenticando doc", "0", "1", "1", "0"}));
  eps.define("Obter_Estado_ImpressoraEX.saida", limpo);
  // Models 2 and 3 from above, reprinting when the first answer is refused.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-H6000 FBII");
  ASSERT_EQ(opcao("FPEPSON1_AUTENT_POR_CIMA"), 1);
  eps.define("Autenticar_Imprimir", "7");
  eps.limpa();
  EXPECT_EQ(autentica("X"), 0);
  EXPECT_EQ(eps.chamadas("Autenticar_"), Textos({"Autenticar_Imprimir(\"X\")", "Autenticar_Reimprimir()"}));
  // A printer without the station.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T88 FBIII");
  eps.limpa();
  EXPECT_EQ(autentica("X"), 0);
  EXPECT_TRUE(eps.chamadas("Autenticar_").empty());
  EXPECT_NE(log().find("autenticacao()=61, tratado como OK."), std::string::npos);
}

TEST_F(EpsonPeriferico, Cmc7) {
  modelo("TM-H6000 FBIII");
  yvtest::write_file("poscheque.dat", "");
  eps.define("Cheque_Ler_MICR.saida", "X<123 4567/89=0^1");
  char b[32] = "";
  double s = segundos([&] { EXPECT_EQ(cmc7(b, sizeof b), 0); });
  EXPECT_STREQ(b, "<1234567:89<0>1");
  EXPECT_NEAR(s, 8, 0.5);
  // Too small for the reading: tolerated, nothing copied.
  char p[4] = "y";
  EXPECT_EQ(cmc7(p, sizeof p), 0);
  EXPECT_STREQ(p, "y");
  EXPECT_EQ(cmc7(nullptr, 10), 2);
  EXPECT_EQ(cmc7(b, 0), 2);
  // No reader on model 4.
  *f<int32_t*>("ECFIF_versao_firmware") = 0;
  modelo("TM-T81 FBII");
  eps.limpa();
  EXPECT_EQ(cmc7(b, sizeof b), 0);
  EXPECT_TRUE(de("Cheque_Ler_MICR").empty());
  EXPECT_NE(log().find("le_cmc7()=69, tratado como OK."), std::string::npos);
}

TEST_F(EpsonPeriferico, SpacingAndDrawer) {
  for (const char* m : {"TM-T88 FBIII", "TM-H6000 FB", "TM-T900F"}) {
    SCOPED_TRACE(m);
    *f<int32_t*>("ECFIF_versao_firmware") = 0;
    modelo(m);
    const bool scu = std::string(m) == "TM-T900F";
    ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
    eps.limpa();
    EXPECT_EQ(espaceja(0), 0);
    EXPECT_EQ(eps.conta(scu ? "SCU_Impressora_Cortar_Papel" : "Impressora_Cortar_Papel"), 1);
    eps.limpa();
    EXPECT_EQ(espaceja(2), 0);
    EXPECT_EQ(eps.conta("Impressora_Cortar_Papel") + eps.conta("SCU_Impressora_Cortar_Papel"), 0);
    ASSERT_EQ(op("ECFIF_fim_relat"), 0);
    eps.limpa();
    EXPECT_EQ(espaceja(0), 0);
    EXPECT_EQ(eps.conta("Impressora_Cortar_Papel") + eps.conta("SCU_Impressora_Cortar_Papel"), 0);
    EXPECT_TRUE(eps.chamadas("NaoFiscal_Imprimir_Linha").empty());
    EXPECT_EQ(op("ECFIF_abre_gaveta"), 0);
    EXPECT_EQ(eps.conta(scu ? "SCU_Impressora_Abrir_Gaveta" : "Impressora_Abrir_Gaveta"), 1);
  }
  // A failed cut counts for nothing; the drawer's failure is repeated.
  ASSERT_EQ(op("ECFIF_abre_relatorio"), 0);
  eps.define("SCU_Impressora_Cortar_Papel.erro", "0E14");
  EXPECT_EQ(espaceja(0), 0);
  eps.define("SCU_Impressora_Abrir_Gaveta.erro", "0E14;0000");
  EXPECT_NE(op("ECFIF_abre_gaveta"), 0);
  EXPECT_EQ(op("ECFIF_repete"), 0);
  EXPECT_EQ(op("ECFIF_cabecalho"), 0);
  EXPECT_EQ(f<int (*)(const char*, const char*)>("ECFCHQ_usa_verso_cheque")("a", "b"), 61);
}

}  // namespace
