// Non-fiscal vouchers, linked vouchers and the management report against the
// simulated printer.
#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

class Daruma1Doc : public Daruma1 {
 protected:
  void SetUp() override {
    Daruma1::SetUp();
    identificada();
  }
  void guarda(uint32_t forma, const char* coo, const char* valor) {
    auto& p = drm_nvbloco.pagamentos[drm_nvbloco.n_pagamentos++];
    p.forma = forma;
    std::strcpy(p.coo, coo);
    std::strcpy(p.valor, valor);
  }
};

TEST_F(Daruma1Doc, SangriaESuprimento) {
  EXPECT_EQ(FPDARUMA1_inicia_cnf(2, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(ecf.requests.empty());
  EXPECT_EQ(drm_nvbloco.cnf_aberto, 1);
  EXPECT_EQ(drm_nvbloco.dia, 2);
  EXPECT_EQ(drm_nvbloco.indice_cnf, 2);
  EXPECT_EQ(FPDARUMA1_registra_em_cnf(2, "1500"), 0);
  EXPECT_EQ(args('F', 236), (std::vector<std::string>{"00000001500\xFF"}));
  EXPECT_EQ(ECFIF_registra_em_cnf(1, "00012345678901"), 0);
  EXPECT_EQ(args('F', 227), (std::vector<std::string>{"12345678901\xFF"}));
  // Past its 11 digits, or not digits, an amount is refused with nothing
  // sent: its first 11 digits were another amount.
  const size_t antes = ecf.requests.size();
  for (const char* v : {"123456789012", "000123456789012", "12a", "1 "}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ECFIF_registra_em_cnf(1, v), 2);
  }
  EXPECT_EQ(ecf.requests.size(), antes);
  EXPECT_EQ(FPDARUMA1_registra_em_cnf(5, "250"), 0);
  EXPECT_EQ(args('F', 220), (std::vector<std::string>{"05" "00000000250" "1" "00000000000"}));
  const size_t n = ecf.requests.size();
  EXPECT_EQ(FPDARUMA1_registra_em_cnf(3, "000"), 0);
  EXPECT_EQ(FPDARUMA1_registra_em_cnf(21, "1"), 2);
  EXPECT_EQ(FPDARUMA1_registra_em_cnf(0, "1"), 2);
  EXPECT_EQ(FPDARUMA1_registra_em_cnf(3, nullptr), 2);
  EXPECT_EQ(ecf.requests.size(), n);
  // Nothing to close on the printer for these vouchers.
  EXPECT_EQ(ECFIF_fim_cnf(), 0);
  EXPECT_EQ(drm_nvbloco.cnf_aberto, 0);
  EXPECT_EQ(ecf.requests.size(), n);
}

TEST_F(Daruma1Doc, ComprovanteComFechamentoAlternativo) {
  drm_nvbloco.n_pagamentos = 1;
  ASSERT_EQ(ECFIF_identifica_consumidor(2, "FULANO"), 0);
  ASSERT_EQ(ECFIF_inicia_cnf(5), 0);
  EXPECT_EQ(args('F', 219)[0].substr(21, 6), "FULANO");
  EXPECT_EQ(drm_nvbloco.n_pagamentos, 0);
  EXPECT_EQ(drm_nvbloco.consumidor_nome[0], '\0');
  ASSERT_EQ(ECFIF_publicit(0, "VOLTE"), 0);
  ecf.queued[{'F', 226}].push_back(resposta_com("F001700"));
  EXPECT_EQ(ECFIF_fim_cnf(), 0);
  EXPECT_EQ(args('F', 226), (std::vector<std::string>{"VOLTE\n\xFF"}));
  EXPECT_EQ(args('F', 229), (std::vector<std::string>{""}));
  EXPECT_EQ(drm_nvbloco.publicit[0].usada, 0);
  // Refused with the voucher open: repeated by ECFIF_repete.
  ecf.registers["056"] = "2";
  ecf.registers["057"] = "5";
  ecf.error = "021";
  EXPECT_EQ(ECFIF_fim_cnf(), 2);
  EXPECT_EQ(drm_o_que_repetir, 4);
  ecf.error = "000";
  EXPECT_EQ(ECFIF_repete(), 0);
}

// The newest kept payment first; one the printer refuses with 1 or 19 goes
// for the next older.
TEST_F(Daruma1Doc, ComprovanteVinculado) {
  guarda(2, "000120", "000000001000");
  guarda(3, "000121", "000000002000");
  ecf.queued[{'F', 212}].push_back(resposta_com("F001700"));
  EXPECT_EQ(ECFIF_cnf_vinculado(), 0);
  const auto a = args('F', 212);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].substr(0, 22), "0301000121000000002000");
  EXPECT_EQ(a[1].substr(0, 22), "0201000120000000001000");
  EXPECT_EQ(a[1].size(), 22u + kTamCamposConsumidor);
  EXPECT_EQ(drm_nvbloco.n_pagamentos, 0);
  EXPECT_EQ(ECFIF_cnf_vinculado(), 1);
  // A form or copy count past 2 digits, a COO past 6 or an amount past 12,
  // or not digits, opens nothing: their last digits were another voucher.
  const std::size_t antes = ecf.requests.size();
  EXPECT_EQ(FPDARUMA1_cnfcd_abertura(100, 1, "000120", "1000", nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(FPDARUMA1_cnfcd_abertura(2, 100, "000120", "1000", nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(FPDARUMA1_cnfcd_abertura(2, 1, "1000120", "1000", nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(FPDARUMA1_cnfcd_abertura(2, 1, "12A", "1000", nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(FPDARUMA1_cnfcd_abertura(2, 1, "000120", "1234567890123", nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(ecf.requests.size(), antes);
  // Another refusal keeps the payment.
  guarda(2, "000120", "000000001000");
  ecf.queued[{'F', 212}].push_back(resposta_com("F002100"));
  EXPECT_EQ(ECFIF_cnf_vinculado(), 2);
  EXPECT_EQ(drm_nvbloco.n_pagamentos, 1);
  // The lines, then the closing.
  ecf.registers["056"] = "3";
  ASSERT_EQ(ECFIF_imprime_linha("VIA DO CLIENTE"), 0);
  EXPECT_EQ(ECFIF_fim_cnf_vinc(), 0);
  EXPECT_EQ(args('F', 213), (std::vector<std::string>{"\x14VIA DO CLIENTE\n\xFF"}));
  EXPECT_EQ(args('F', 214).size(), 1u);
  EXPECT_EQ(ECFIF_copia_de_cnf_vinculado(), 0);
  EXPECT_EQ(FPDARUMA1_cnfcd_segunda_via(), 0);
  EXPECT_EQ(ecf.count('F', 217) + ecf.count('F', 216), 2u);
}

TEST_F(Daruma1Doc, TipoDoRelatorio) {
  struct Caso {
    const char* arquivo;  // null: no file
    const char* tipo;
  };
  const Caso casos[] = {{nullptr, "01"}, {"7abc\n", "07"}, {"12\n", "12"}, {"123\n", "01"}, {"x1\n", "01"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo != nullptr ? c.arquivo : "-");
    std::remove("YRELATG.TMP");
    if (c.arquivo != nullptr) yvtest::write_file("YRELATG.TMP", c.arquivo);
    ASSERT_EQ(ECFIF_abre_relatorio(), 0);
    EXPECT_EQ(args('F', 230).back(), c.tipo);
  }
  // A type the printer refuses is tried again as the default one.
  yvtest::write_file("YRELATG.TMP", "9\n");
  ecf.queued[{'F', 230}].push_back(resposta_com("F002100"));
  ASSERT_EQ(ECFIF_abre_relatorio(), 0);
  EXPECT_EQ(args('F', 230).back(), "01");
  ecf.error = "017";
  EXPECT_EQ(ECFIF_abre_relatorio(), 0);  // 1: treated as opened
}

TEST_F(Daruma1Doc, RelatorioFechaComprovanteAberto) {
  ecf.registers["056"] = "2";
  drm_nvbloco.indice_cnf = 4;
  // A type past its two digits is refused before anything is sent.
  for (int tipo : {105, 100, -1}) EXPECT_EQ(ECFIF_c85_abrir_relatorio(tipo), 2) << tipo;
  EXPECT_EQ(ecf.count('F', 226), 0u);
  ASSERT_EQ(ECFIF_c85_abrir_relatorio(5), 0);
  EXPECT_EQ(ecf.count('F', 226), 1u);
  EXPECT_EQ(args('F', 230), (std::vector<std::string>{"05"}));
  ecf.registers["056"] = "4";
  ASSERT_EQ(ECFIF_imprime_linha("LINHA"), 0);
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(args('F', 231), (std::vector<std::string>{"\x14LINHA\n\xFF"}));
  EXPECT_EQ(ecf.count('F', 232), 1u);
}

// A closing refused while the printer is idle counts as done.
TEST_F(Daruma1Doc, FechamentosComImpressoraOciosa) {
  ecf.error = "017";
  EXPECT_EQ(ECFIF_fim_relat(), 0);
  EXPECT_EQ(ECFIF_fim_cnf_vinc(), 0);
  EXPECT_EQ(drm_o_que_repetir, 0);
  ecf.registers["056"] = "4";
  EXPECT_EQ(ECFIF_fim_relat(), 1);
  EXPECT_EQ(drm_o_que_repetir, 1);
}

TEST_F(Daruma1Doc, AbreComRelatorio) {
  EXPECT_EQ(ECFIF_abre_com_relat(), 0);
  EXPECT_EQ(drm_nvbloco.dia, 2);
  EXPECT_EQ(args('F', 230).size(), 1u);
  ECFIF_inicio_dia_com_lx = 1;
  ecf.queued[{'F', 235}].push_back(resposta_com("F002100"));
  EXPECT_EQ(ECFIF_abre_com_relat(), 2);
  EXPECT_EQ(drm_o_que_repetir, 3);
  EXPECT_EQ(ECFIF_repete(), 0);
  EXPECT_EQ(args('F', 235), (std::vector<std::string>{"0", "0"}));
}

}  // namespace
