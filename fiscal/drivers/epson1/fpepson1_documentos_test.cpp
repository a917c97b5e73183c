// Reports, vouchers and lines against the stateful simulated printer: the
// persistent line buffer and its two ways out, the recovery when a voucher
// stands where a report was meant, the line filter, the report number file,
// the closings that hand over to each other, and ECFIF_repete over a block
// the POS saved and restored.
#include <cstring>
#include <string>

#include "fpepson1_teste.hpp"
#include "serport.h"

using namespace epson1;

namespace {

using Pedidos = std::vector<uint16_t>;
using Campos = std::vector<std::string>;

class Fpepson1Documentos : public Fpepson1Dia {
 protected:
  void SetUp() override {
    Fpepson1Dia::SetUp();
    ASSERT_EQ(ECFIF_abre(), 0);
  }
  static std::string linha(char c, std::size_t n) { return std::string(n, c); }
  // The POS saves the block, the process starts again, the POS restores it.
  static void reinicia() {
    BlocoEpson salvo;
    std::memcpy(&salvo, &bloco, sizeof bloco);
    std::memset(&bloco, 0, sizeof bloco);
    std::memcpy(ECFIF_aponta_nvmem()->bloco, &salvo, sizeof salvo);
  }
};

TEST_F(Fpepson1Documentos, LinhasNoBuffer) {
  ASSERT_EQ(ECFIF_abre_relatorio(), 0);
  for (char c = 'A'; c < 'A' + 14; ++c) ASSERT_EQ(ECFIF_imprime_linha(linha(c, 50).c_str()), 0);
  std::size_t m = marca();
  ASSERT_EQ(ECFIF_imprime_linha(linha('Z', 50).c_str()), 0);
  EXPECT_EQ(comandos(m), Pedidos(14, 0x0E02));
  EXPECT_EQ(ecf.requests[m].fields, Campos{linha('A', 50)});
  EXPECT_EQ(std::string(bloco.linhas), linha('Z', 50));
  // Control characters print as blanks; a short line is padded.
  ASSERT_EQ(ECFIF_imprime_linha("A\tB"), 0);
  EXPECT_EQ(std::string(bloco.linhas + 50), pad("A B", 50));
  m = marca();
  ASSERT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E02, 0x0E02, 0x0E06}));
  EXPECT_EQ(bloco.linhas[0], '\0');
  EXPECT_EQ(fis().document, 0);
}

TEST_F(Fpepson1Documentos, QuinzeLinhasNumComando) {
  ASSERT_EQ(ECFIF_abre_relatorio(), 0);
  std::size_t m = marca();
  for (int i = 0; i < 15; ++i) ASSERT_EQ(ECFIF_imprime_linha(linha('a' + i, 46).c_str()), 0);
  EXPECT_EQ(std::strlen(bloco.linhas), 750u);
  EXPECT_EQ(comandos(m), Pedidos{});
  ASSERT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E32, 0x0E06}));
  const auto r = ultimo(0x0E32);
  ASSERT_EQ(r.fields.size(), 15u);
  EXPECT_EQ(r.fields[14], pad(linha('o', 46), 50));
}

// A voucher open where the lines meant a report: closed, a report opened,
// every line sent again.
TEST_F(Fpepson1Documentos, VoucherNoLugarDoRelatorio) {
  ASSERT_EQ(ECFIF_inicia_cnf(1), 0);
  ASSERT_EQ(ECFIF_imprime_linha("UM"), 0);
  ASSERT_EQ(ECFIF_imprime_linha("DOIS"), 0);
  fis().codes[0x0E02] = {0x0E01};
  std::size_t m = marca();
  ASSERT_EQ(ECFIF_espaceja(1), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E02, 0x0E06, 0x0E01, 0x0E02, 0x0E02, 0x0701}));
  EXPECT_EQ(ultimo(0x0E01).extension, 4);
  EXPECT_EQ(ultimo(0x0E02).fields, Campos{pad("DOIS", 50)});
  EXPECT_EQ(bloco.linhas[0], '\0');
}

TEST_F(Fpepson1Documentos, Expandido) {
  ASSERT_EQ(ECFIF_inicio_venda(), 0);
  EXPECT_EQ(ECFIF_imprime_expandido("GRANDE"), 24);
  EXPECT_EQ(bloco.linhas[0], '\0');
  ASSERT_EQ(ECFIF_canc_cupom(), 0);
  ASSERT_EQ(ECFIF_abre_relatorio(), 0);
  ASSERT_EQ(ECFIF_imprime_expandido("GRANDE"), 0);
  EXPECT_EQ(std::string(bloco.linhas), "\x1b\x05" + pad("GRANDE", 48));
  // Without the state the line goes plain.
  fis().codes[0x0001] = {0x0A06};
  ASSERT_EQ(ECFIF_imprime_expandido("GRANDE"), 0);
  EXPECT_EQ(std::string(bloco.linhas + 50), pad("GRANDE", 50));
}

// Older firmware prints each line at once, unpadded.
TEST_F(Fpepson1Documentos, ImpressaoImediata) {
  reg().fields[0x0402][5] = "01.02.00";
  ASSERT_EQ(FPEPSON1_versao_sup_120(), 0);
  ASSERT_EQ(ECFIF_inicia_cnf(1), 0);
  ASSERT_EQ(ECFIF_imprime_linha("LINHA"), 0);
  EXPECT_EQ(ultimo(0x0E02).fields, Campos{"LINHA"});
  ASSERT_EQ(ECFIF_imprime_expandido("ABC"), 0);
  EXPECT_EQ(ultimo(0x0E02).fields, Campos{" A B C"});
  EXPECT_EQ(bloco.linhas[0], '\0');
}

TEST_F(Fpepson1Documentos, FiltroDeLinha) {
  const std::string x31(31, 'X');
  struct Caso {
    std::string de, para;
    int mudancas;
  };
  const Caso casos[] = {
      {"ABCDE1234" + x31, "ABCDE1234 " + x31, 1},
      {"ABC  1234" + x31, "ABC 1234 " + x31, 1},
      {"123456789" + x31, "123456789" + x31, 0},
      {x31, x31, 0},
      {"ABCDE1234" + x31 + linha('Y', 30), "ABCDE1234" + x31 + linha('Y', 30), 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.de);
    char t[128] = {};
    std::memcpy(t, c.de.data(), c.de.size());
    EXPECT_EQ(FPEPSON1_filtrou_linha(t), c.mudancas);
    EXPECT_EQ(std::string(t), c.para);
  }
  EXPECT_EQ(FPEPSON1_filtrou_linha(nullptr), 0);
}

TEST_F(Fpepson1Documentos, NumeroDoRelatorio) {
  struct Caso {
    const char* arquivo;
    const char* campo;
  };
  for (const auto& c : {Caso{"123\n", "01"}, Caso{"7\n", "07"}, Caso{"12 gerencial\n", "12"}}) {
    SCOPED_TRACE(c.arquivo);
    ecfaux::ecfaux_grava_em_arquivo("YRELATG.TMP", c.arquivo, static_cast<int>(std::strlen(c.arquivo)));
    ASSERT_EQ(ECFIF_abre_relatorio(), 0);
    EXPECT_EQ(ultimo(0x0E01).fields, Campos{c.campo});
    ASSERT_EQ(ECFIF_fim_relat(), 0);
  }
  // A number past two digits opens nothing and keeps the lines and the
  // block (its last two digits would open another report); a voucher's
  // index the same, before the consumer's data goes out.
  ASSERT_EQ(ECFIF_imprime_linha("GUARDADA"), 0);
  const std::string linhas = bloco.linhas;
  std::size_t m = marca();
  EXPECT_EQ(ECFIF_c85_abrir_relatorio(100), 2);
  EXPECT_EQ(ECFIF_c85_abrir_relatorio(-1), 2);
  EXPECT_EQ(FPEPSON1_cnf_operacoes(0, 100), 2);
  EXPECT_TRUE(comandos(m).empty());
  EXPECT_EQ(bloco.linhas, linhas);
  // A report already open counts as opened.
  fis().document = 4;
  fis().codes[0x0E01] = {0x0E01};
  EXPECT_EQ(ECFIF_abre_relatorio(), 0);
}

// Each closing hands over to the other when the other document is open.
TEST_F(Fpepson1Documentos, FechamentosCruzados) {
  loga_tudo();
  EXPECT_EQ(ECFIF_cnf_vinculado(), 1);
  EXPECT_EQ(bloco.doc_aberto, 4);
  EXPECT_EQ(epson_o_que_repetir, 7);
  fis().document = 3;
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  fis().document = 4;
  EXPECT_EQ(ECFIF_fim_cnf_vinc(), 0);
  EXPECT_EQ(fis().document, 0);
  // Closing with nothing open is done already.
  fis().codes[0x0E06] = {0x0E05};
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  const std::string l = log();
  EXPECT_NE(l.find("fim_cnf_vinc()..."), std::string::npos);
  EXPECT_NE(l.find("fim_cnf()=1, tratado como OK."), std::string::npos);
}

// The failed operations run again from the restored block.
TEST_F(Fpepson1Documentos, RepeteDepoisDeRestaurar) {
  fis().codes[0x0E01] = {0x0E01};
  ASSERT_EQ(ECFIF_c85_abrir_relatorio(7), 24);
  reinicia();
  ASSERT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ultimo(0x0E01).fields, Campos{"07"});
  ASSERT_EQ(ECFIF_imprime_linha("GUARDADA"), 0);
  reinicia();
  std::size_t m = marca();
  ASSERT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(comandos(m), (Pedidos{0x0E02, 0x0E06}));
  EXPECT_EQ(ultimo(0x0E02).fields, Campos{pad("GUARDADA", 50)});

  fis().codes[0x0E01] = {0x0E01};
  ASSERT_EQ(ECFIF_inicia_cnf(3), 24);
  EXPECT_EQ(epson_o_que_repetir, 13);
  reinicia();
  ASSERT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ultimo(0x0E01).fields, Campos{"03"});
  fis().codes[0x0E15] = {0x0E14};
  ASSERT_EQ(ECFIF_registra_em_cnf(3, "250"), 2);
  reinicia();
  ASSERT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ultimo(0x0E15).fields, (Campos{"03", "00000000250"}));
  ASSERT_EQ(ECFIF_fim_cnf(), 0);

  ASSERT_EQ(ECFIF_inicio_venda(), 0);
  fis().codes[0x0A02] = {0x0A03};
  ASSERT_EQ(FPEPSON1_registra_item("789", "ARROZ", "1000", "UN", "199", "T1"), 2);
  reinicia();
  ASSERT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ultimo(0x0A02).fields[0], "789");
  EXPECT_EQ(fis().items, 1);
  fis().codes[0x0A05] = {0x0A03};
  ASSERT_EQ(ECFIF_forma_de_pagamento(2, "199", "CARTAO X", nullptr), 2);
  EXPECT_EQ(epson_o_que_repetir, 12);
  reinicia();
  ASSERT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ultimo(0x0A05).fields, (Campos{"02", "0000000000199", pad("CARTAO X", 40), ""}));
  EXPECT_EQ(bloco.qtd_vinculaveis, 1);
}

TEST_F(Fpepson1Documentos, Verifica) {
  struct Caso {
    uint8_t alto, baixo;
    std::string campo;  // of 0x0810
    int resultado;
  };
  const Caso casos[] = {{0, 0, "0", 0}, {0, 0x02, "0", 11}, {0x20, 0, "0", 71}, {0x40, 0, "0", 12}, {0, 0, "4", 16}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    reg().printer_status = yvrig::EpsonPrinter::status(c.alto, c.baixo);
    reg().fields[0x0810] = {c.campo};
    EXPECT_EQ(ECFIF_verifica(), c.resultado);
  }
}

// No printer is no ready printer: a port that cannot be opened fails at
// once, a terminal nobody answers on after the answer waits (virtual time);
// either failure is the answer, and nothing is asked after it.
TEST_F(Fpepson1, VerificaSemImpressora) {
  ecf.standard.fault = Falha::kSilence;
  EXPECT_EQ(ECFIF_verifica(), FPEPSON1_TEMPO_ESGOTADO);
  EXPECT_EQ(ecf.requests.size(), 1u);
}

TEST_F(Fpepson1, VerificaSemPorta) {
  // Port 3 has no device behind it and may not be opened.
  SERPORT_proibe_porta(3);
  ECFIF_porta_serial = 3;
  const double inicio = segundos();
  EXPECT_EQ(ECFIF_verifica(), FPEPSON1_ERRO_PROTOCOLO);
  EXPECT_LT(segundos() - inicio, 1.0);
  EXPECT_TRUE(ecf.requests.empty());
}

}  // namespace
