// Every export of the Epson driver that writes a file for the POS (the
// readings into a file, the detail-memory reading, the legal file, the
// binary downloads of both call generations, a register), run through the
// stream-fault rig: each write, sync and creation in the working folder
// failing in each way and the call killed at each write, an earlier call's
// file at the POS's path. A call that answers 0 has put the whole file in
// place; any other answer, or a kill, leaves the earlier file byte for byte
// (or, past the rename, the whole new one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "epson2_teste.hpp"
#include "fluxo.hpp"
#include "quadro2_fluxo_teste.hpp"

namespace {

using quadro2_teste::CasoFluxo;

class EpsonFluxo : public quadro2_teste::Fluxo<epson2_teste::Epson>, public ::testing::WithParamInterface<CasoFluxo> {
 protected:
  // A form of the payments' table: its number and name in 17, its total
  // in 13 and 14 more.
  static std::string forma(std::string nome, const std::string& total) {
    nome.resize(17, ' ');
    return nome + total + std::string(14, ' ');
  }

  // Each run on the model `m`, its identity answered, from a fresh journal
  // and no log.
  std::function<void()> no_modelo(const char* m) {
    return [this, m] {
      *f<uint8_t*>("FPLOG_modo") = 0;
      *f<int32_t*>("ECFIF_versao_firmware") = 0;
      eps.define("modelo.serie", "EP0123456789");
      eps.define("Obter_Dados_Usuario.saida", "12.345.678/0001-90");
      eps.define("SCU_Obter_Dados.15.8", "12.345.678/0001-90");
      eps.define("Obter_Numero_Usuario.saida", "03");
      // What a register of the payments reads: the counters and the table
      // of the forms, each with its total, and the change.
      eps.define("Obter_Contadores.saida", std::string("000123") + "000041" + "000002" + "000045" + "999999999999" +
                                               "000008" + "000067" + "999999" + "000007");
      eps.define("Obter_Total_Troco.saida", "0000000000250");
      eps.define("Obter_Tabela_Pagamentos.saida", forma("01Dinheiro", "0000000000100") +
                                                      forma("02Cheque", "0000000002000") +
                                                      forma("03Cartao", "0000000000000"));
      modelo(m);
      eps.limpa();
    };
  }

  // The first generation's writers, then the downloads only the SCU models
  // offer.
  std::vector<fluxo::Escritor> escritores() {
    const auto primeira = no_modelo("TM-T88 FBIII"), scu = no_modelo("TM-T900F");
    std::vector<fluxo::Escritor> v = escritores_do_quadro(primeira, "E18");
    v.push_back(escritor("binMF_em_arq", kSaida, primeira, [this] { return quatro("ECFIF_binMF_em_arq", kSaida); }));
    escritores_dos_downloads(v, primeira, 1, {{"ECFIF_binMFD_por_data", kSaida}}, {{"ECFIF_binMFD_por_coo", kSaida}});
    escritores_dos_downloads(v, scu, 1, {{"ECFIF_binMF_por_data", kSaida}}, {{"ECFIF_binMF_por_crz", kSaida}});
    return v;
  }
};

TEST_P(EpsonFluxo, AFailureLeavesTheEarlierFile) {
  EXPECT_EQ(roda(escritores(), GetParam().nome), GetParam().contagem);
}

INSTANTIATE_TEST_SUITE_P(Fluxo, EpsonFluxo,
                         ::testing::Values(CasoFluxo{"mf_em_arq_por_data", {4, 1, 12}},
                                           CasoFluxo{"mf_em_arq_por_reducao", {4, 1, 12}},
                                           CasoFluxo{"mfd_em_arq_por_coo", {4, 1, 12}},
                                           CasoFluxo{"mfd_em_arq_por_data", {4, 1, 12}},
                                           CasoFluxo{"AC1704_por_data", {4, 1, 12}},
                                           CasoFluxo{"atocotepe_gera_E18", {7, 4, 27}},
                                           CasoFluxo{"binMF_em_arq", {4, 1, 12}},
                                           CasoFluxo{"binMFD_por_data", {4, 1, 12}},
                                           CasoFluxo{"binMFD_por_coo", {4, 1, 12}},
                                           CasoFluxo{"binMF_por_data", {4, 1, 12}},
                                           CasoFluxo{"binMF_por_crz", {4, 1, 12}}),
                         [](const ::testing::TestParamInfo<CasoFluxo>& i) { return std::string(i.param.nome); });

}  // namespace
