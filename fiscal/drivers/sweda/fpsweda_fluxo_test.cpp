// The stream-fault rig over every file the Sweda driver writes itself, each
// over the simulated printer with a small memory: the fiscal- and
// detail-memory readings to file and an Ato COTEPE register. Each is a
// whole new file in place of an earlier download, or the earlier one as it
// was.
#include <filesystem>
#include <string>

#include "fpsweda_teste.hpp"
#include "quadro_serial_fluxo_teste.hpp"

namespace {

using quadro_serial_fluxo::Linha;

ECFSW_contexto_atocotepe g_ctx{nullptr, 0};

const Linha kLinhas[] = {
    {"mf_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_data("saida/alvo.txt", nullptr, "010124311224", 1); }, {4, 1, 12}},
    {"mf_em_arq_por_reducao", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_reducao("saida/alvo.txt", nullptr, "00010009", 1); }, {5, 2, 17}, true},
    {"mfd_em_arq_por_coo", "saida/alvo.txt",
     [] { return ECFIF_mfd_em_arq_por_coo("saida/alvo.txt", nullptr, "000001000010"); }, {4, 1, 12}},
    {"mfd_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mfd_em_arq_por_data("saida/alvo.txt", nullptr, "010124311224"); }, {4, 1, 12}},
    {"atocotepe_gera", "saida/E06.txt",
     [] { return ECFIF_atocotepe_gera(&g_ctx, const_cast<char*>("E06"), const_cast<char*>("saida/E06.txt"), 0); },
     {4, 1, 12}},
};

class FpswedaFluxo : public Fpsweda, public ::testing::WithParamInterface<Linha> {
 protected:
  void SetUp() override {
    Fpsweda::SetUp();
    impressora_de(false, false);
    ASSERT_EQ(ECFIF_atocotepe_inicia(&g_ctx, 7), 0);
    std::filesystem::create_directory("saida");
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&g_ctx);
    Fpsweda::TearDown();
  }
  // A 1.15 ST200 whose memories hold a few blocks; nothing of a killed
  // run's exchange left on the line.
  void impressora_de(bool grande, bool mfd) {
    ecf.reset();
    quadro_serial_fluxo::limpa(linha);
    impressora(Firmware::k1_15, 'I');
    configurada();
    const std::size_t n = grande ? 15 : 2;
    for (std::size_t i = 1; i <= n; ++i) {
      char numero[5];
      std::snprintf(numero, sizeof numero, "%04zu", i);
      const std::string bloco = std::string(numero) + (grande ? std::string(290, 'A' + static_cast<char>(i)) : "BLOCO");
      ecf->rz_blocks.push_back(bloco);
      // The detail memory's blocks, then the silence that ends it.
      if (mfd) ecf->queued[-1].push_back(resposta(Impressora::ok(bloco)));
    }
    Resposta mudo;
    mudo.silent = true;
    if (mfd) ecf->queued[-1].push_back(mudo);
  }
};

TEST_P(FpswedaFluxo, EachFileWholeOrAsItWas) {
  const Linha& l = GetParam();
  const bool mfd = std::string(l.nome).rfind("mfd", 0) == 0;
  EXPECT_EQ(quadro_serial_fluxo::roda(l, [&] { impressora_de(l.grande, mfd); }, [this] { ecf.reset(); }), l.esperada);
}

INSTANTIATE_TEST_SUITE_P(Escritores, FpswedaFluxo, ::testing::ValuesIn(kLinhas), quadro_serial_fluxo::nome);

}  // namespace
