// Every export of the Bematech driver that writes a file for the POS (the
// readings into a file, the mirror, the legal files, the binary downloads, a
// register), run through the stream-fault rig: each write, sync and
// creation in the working folder failing in each way and the call killed at
// each write, an earlier call's file at the POS's path. A call that answers
// 0 has put the whole file in place; any other answer, or a kill, leaves
// the earlier file byte for byte (or, past the rename, the whole new one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bematech2_teste.hpp"
#include "fluxo.hpp"
#include "quadro2_fluxo_teste.hpp"

namespace {

using quadro2_teste::CasoFluxo;

class Bematech2Fluxo : public quadro2_teste::Fluxo<bematech2_teste::Bematech>,
                       public ::testing::WithParamInterface<CasoFluxo> {
 protected:
  // An MFD printer with the key pair of the mirror, each run from a fresh
  // journal and no log.
  std::vector<fluxo::Escritor> escritores() {
    chave_paf();
    const auto prepara = [this] {
      *f<uint8_t*>("FPLOG_modo") = 0;
      responde_registros("MP4000FI");
      bema.limpa();
    };
    std::vector<fluxo::Escritor> v = escritores_do_quadro(prepara, "E18");
    v.push_back(escritor("binMF_em_arq", kSaida, prepara, [this] { return quatro("ECFIF_binMF_em_arq", kSaida); }));
    escritores_dos_downloads(v, prepara, 1, {{"ECFIF_binMFD_por_data", kSaida}},
                             {{"ECFIF_binMFD_por_coo", kSaida}, {"ECFIF_AC1704_por_coo", kLegal}});
    return v;
  }
};

TEST_P(Bematech2Fluxo, AFailureLeavesTheEarlierFile) {
  EXPECT_EQ(roda(escritores(), GetParam().nome), GetParam().contagem);
}

INSTANTIATE_TEST_SUITE_P(Fluxo, Bematech2Fluxo,
                         ::testing::Values(CasoFluxo{"mf_em_arq_por_data", {4, 1, 12}},
                                           CasoFluxo{"mf_em_arq_por_reducao", {4, 1, 12}},
                                           CasoFluxo{"mfd_em_arq_por_coo", {6, 3, 22}},
                                           CasoFluxo{"mfd_em_arq_por_data", {6, 3, 22}},
                                           CasoFluxo{"AC1704_por_data", {6, 3, 22}},
                                           CasoFluxo{"atocotepe_gera_E18", {7, 4, 27}},
                                           CasoFluxo{"binMF_em_arq", {4, 1, 12}},
                                           CasoFluxo{"binMFD_por_data", {4, 1, 12}},
                                           CasoFluxo{"binMFD_por_coo", {4, 1, 12}},
                                           CasoFluxo{"AC1704_por_coo", {6, 3, 22}}),
                         [](const ::testing::TestParamInfo<CasoFluxo>& i) { return std::string(i.param.nome); });

}  // namespace
