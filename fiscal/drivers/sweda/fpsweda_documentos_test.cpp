// Lines, reports and vouchers on the simulated Sweda printer: the line buffer
// of 1.15 models I to L, line feeds, the report and its closing, the
// non-fiscal voucher's group and the linked voucher's choice of entry.
#include <string>
#include <vector>

#include "fpsweda_teste.hpp"

namespace {

class FpswedaDocumentos : public Fpsweda {
 protected:
  void TearDown() override {
    ECFSW_nao_vincula_qualquer = 0;
    SWLOCAL_d.linhas[0] = '\0';
    Fpsweda::TearDown();
  }
};

TEST_F(FpswedaDocumentos, LinhasGuardadasEm115) {
  configurada();
  const std::string longa(60, 'A');
  ASSERT_EQ(ECFIF_imprime_linha(longa.c_str()), 0);
  ASSERT_EQ(ECFIF_imprime_linha("B"), 0);
  EXPECT_EQ(ecf->count(8), 0u);
  EXPECT_EQ(std::string(SWLOCAL_d.linhas), "0" + std::string(52, 'A') + "B\n");
  EXPECT_EQ(ECFIF_imprime_linha(nullptr), 2);
  // An expanded line prints the buffer first, even when that fails.
  ecf->queued[8] = {resposta(Impressora::error("**EQUIPAMENTO VI"))};
  ASSERT_EQ(ECFIF_imprime_expandido("GRANDE"), 0);
  EXPECT_EQ(textos(8), (std::vector<std::string>{"0" + std::string(52, 'A') + "B\n", "2GRANDE"}));
  EXPECT_EQ(SWLOCAL_d.linhas[0], '\0');

  // Model F prints at once.
  impressora(Firmware::k1_15, 'F');
  configurada();
  ASSERT_EQ(ECFIF_imprime_linha("C"), 0);
  EXPECT_EQ(textos(8), std::vector<std::string>{"0C"});
}

// A caller's text never ends a frame nor commands the printer: the frame's
// end '}' and control bytes reach the printer as blanks and the rest of the
// text is printed; line feeds stay only between the gathered lines.
TEST_F(FpswedaDocumentos, TextoComFimDeQuadroEControles) {
  impressora(Firmware::k1_15, 'F');
  configurada();
  ASSERT_EQ(ECFIF_imprime_linha("TAB\x7F\x01" "CTL}FIM"), 0);
  EXPECT_EQ(textos(8), std::vector<std::string>{"0TAB  CTL FIM"});
  ASSERT_EQ(ECFSW_exec_argum(27, "1}\n\x1B"), 0);
  EXPECT_EQ(textos(27), std::vector<std::string>{"1   "});
  for (const auto& r : ecf->requests) EXPECT_TRUE(r.noise.empty()) << r.noise;

  impressora(Firmware::k1_15, 'I');
  configurada();
  ASSERT_EQ(ECFIF_imprime_linha("UM\nDOIS}"), 0);
  ASSERT_EQ(ECFIF_imprime_linha("TRES"), 0);
  ASSERT_EQ(ECFIF_imprime_expandido("X\x0E"), 0);
  EXPECT_EQ(textos(8), (std::vector<std::string>{"0UM DOIS \nTRES\n", "2X "}));
}

// A line that does not fit prints the buffer first; when the printer refuses
// it the buffer is emptied anyway and the new line is kept whole.
TEST_F(FpswedaDocumentos, LinhaQueNaoCabeNoBuffer) {
  configurada();
  const std::string linha(50, 'X');
  for (int i = 0; i < 5; ++i) ASSERT_EQ(ECFIF_imprime_linha(linha.c_str()), 0);
  ASSERT_EQ(std::string(SWLOCAL_d.linhas).size(), 1u + 5 * 51);
  ecf->queued[8] = {resposta(Impressora::error("**EQUIPAMENTO VI"))};
  const std::string nova(40, 'N');
  ASSERT_EQ(ECFIF_imprime_linha(nova.c_str()), 0);
  EXPECT_EQ(ecf->count(8), 1u);
  EXPECT_EQ(std::string(SWLOCAL_d.linhas), "0" + nova + "\n");
}

TEST_F(FpswedaDocumentos, Espaceja) {
  configurada();
  ASSERT_EQ(ECFIF_espaceja(0), 0);
  ASSERT_EQ(ECFIF_espaceja(20), 0);
  EXPECT_EQ(textos(8), (std::vector<std::string>{"94", "99", "99", "92"}));
  impressora(Firmware::k0_3, 'C');
  configurada();
  ASSERT_EQ(ECFIF_espaceja(3), 0);
  EXPECT_EQ(textos(8), std::vector<std::string>{"9D3"});
}

TEST_F(FpswedaDocumentos, RelatorioGerencial) {
  configurada();
  // The report opening refused as already open is taken as done.
  ecf->queued[13] = {resposta(Impressora::error("E-COMANDO"))};
  EXPECT_EQ(ECFIF_abre_com_relat(), 0);
  EXPECT_EQ(textos(13), std::vector<std::string>{"S"});
  EXPECT_EQ(ECFIF_tem_relger(), 1);
  // A closing refused in the middle of a document stays to be repeated.
  ecf->mark = 'X';
  ecf->document = "N.FISCAL";
  ecf->queued[8] = {resposta(Impressora::error("E-VALOR"))};
  EXPECT_EQ(ECFIF_fim_relat(), 1);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 9);
  ecf->mark = 'C';
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(textos(8), (std::vector<std::string>{"", ""}));
}

// The voucher's group is the nearest '&' entry before it.
TEST_F(FpswedaDocumentos, NaoFiscalComGrupo) {
  configurada();
  ecf->nonfiscal[0] = "&GRUPO         ";
  ecf->nonfiscal[1] = "+SANGRIA       ";
  ecf->nonfiscal[2] = "+TROCO         ";
  ASSERT_EQ(ECFIF_identifica_consumidor(1, "12345678909"), 0);
  ASSERT_EQ(ECFIF_inicia_cnf(3), 0);
  EXPECT_EQ(textos(19), std::vector<std::string>{"01      12345678909         00"});
  EXPECT_EQ(SWLOCAL_d.consumidor_cpf[0], '\0');
  ASSERT_EQ(ECFIF_publicit(0, "VOLTE"), 0);
  ASSERT_EQ(ECFIF_fim_cnf(), 0);
  EXPECT_EQ(textos(12), std::vector<std::string>{"N0" + std::string("VOLTE") + std::string(35, ' ')});
}

// The linked voucher takes the entry of the last COO, else the highest one,
// unless the POS forbids any other.
TEST_F(FpswedaDocumentos, VinculadoEscolheEntrada) {
  impressora(Firmware::k1_14, 'F');
  configurada();
  // The three groups whole (positions 14 to 109).
  std::string c = std::string(13, '0') + "0120ABCD" + std::string(24, '0') + "0099XY" + std::string(58, '0');
  ecf->script = [&](const Impressora::Request& r) -> std::optional<Resposta> {
    if (r.command == 28 && r.text == "C") return resposta(Impressora::ok(c));
    return std::nullopt;
  };
  ECFSW_nao_vincula_qualquer = 1;
  EXPECT_EQ(ECFIF_cnf_vinculado(), 1);
  EXPECT_EQ(ecf->count(19), 0u);
  ECFSW_nao_vincula_qualquer = 0;
  ASSERT_EQ(ECFIF_cnf_vinculado(), 0);
  c.replace(13, 4, "0123");
  ASSERT_EQ(ECFIF_cnf_vinculado(), 0);
  const std::string vinte(20, ' ');
  EXPECT_EQ(textos(19), (std::vector<std::string>{"000120AB" + vinte + "01", "000123AB" + vinte + "01"}));
}

// A printer that holds no linkable entry (every group of the state query's
// pages "C" to "F" all '0') takes no linked voucher: 1, nothing opened. The
// simulated printer answered those pages with its plain state page, whose
// clock digits the driver took for an entry to link a voucher to.
TEST_F(FpswedaDocumentos, VinculadoSemEntrada) {
  configurada();
  EXPECT_EQ(ECFIF_cnf_vinculado(), 1);
  EXPECT_EQ(ecf->count(19), 0u);
  for (const char* pagina : {"C", "D", "E", "F"}) EXPECT_EQ(ecf->count(28, pagina), 3u) << pagina;  // a group each
  // An entry of the receipt's COO in a later page is the one linked.
  ecf->linkable[4] = "0123AB";
  ASSERT_EQ(ECFIF_cnf_vinculado(), 0);
  EXPECT_EQ(textos(19), std::vector<std::string>{"000123AB" + std::string(20, ' ') + "01"});
}

// Below 1.10 the linked voucher names the COO and a payment form: the last
// one paid first, then the others in order until the printer takes one.
TEST_F(FpswedaDocumentos, VinculadoAbaixoDe110) {
  impressora(Firmware::k1_A, 'C');
  configurada();
  SWLOCAL_d.ultima_forma_pagamento = 3;
  ecf->queued[19] = {resposta(Impressora::error("E-FORMA")), resposta(Impressora::error("E-FORMA"))};
  ASSERT_EQ(ECFIF_cnf_vinculado(), 0);
  EXPECT_EQ(textos(19), (std::vector<std::string>{"00012303", "00012301", "00012302"}));
  EXPECT_EQ(ecf->document, "N.FISCAL");
  SWLOCAL_d.ultima_forma_pagamento = 0;
}

// A closing the printer executed but whose answer was lost is taken as done
// by the state (the document closed); one it refused stays to be repeated.
TEST_F(FpswedaDocumentos, FechamentoComRespostaPerdida) {
  configurada();
  ecf->linkable[0] = "012301";  // the last receipt's, COO 123
  ASSERT_EQ(ECFIF_cnf_vinculado(), 0);
  EXPECT_EQ(ecf->flag_123, 'S');
  Resposta perdida;
  perdida.silent = true;
  ecf->queued[12] = {resposta(Impressora::error("E-ESTADO")), perdida};
  EXPECT_NE(ECFIF_fim_cnf_vinc(), 0);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 10);
  EXPECT_EQ(ecf->mark, 'E');
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(ECFSWAUX_o_que_repetir, 0);
  EXPECT_EQ(ecf->mark, 'C');
  EXPECT_EQ(ecf->flag_123, 'N');
}

}  // namespace
