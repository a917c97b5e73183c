// The stream-fault rig over every file the Epson serial driver writes itself,
// each over the simulated printer with a small memory: the fiscal- and
// detail-memory readings to file (the older firmware's transfer), the
// reading output file the POS's signing hook takes, the fiscal-memory
// reading the gross sales come from, and an Ato COTEPE register. Each is a
// whole new file in place of an earlier download, or the earlier one as it
// was.
#include <filesystem>
#include <optional>
#include <string>

#include "fpepson1_teste.hpp"
#include "quadro_serial_fluxo_teste.hpp"

using namespace epson1;

namespace {

using quadro_serial_fluxo::Linha;

FPEPSON1_sessao_atocotepe g_sessao{};

const Linha kLinhas[] = {
    {"mf_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_data("saida/alvo.txt", nullptr, "010126310126", 0); }, {4, 1, 12}},
    {"mf_em_arq_por_reducao", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_reducao("saida/alvo.txt", nullptr, "00010002", 1); }, {5, 2, 17}, true},
    {"mfd_em_arq_por_coo", "saida/alvo.txt",
     [] { return ECFIF_mfd_em_arq_por_coo("saida/alvo.txt", nullptr, "000001000009"); }, {5, 2, 17}, true},
    {"mfd_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mfd_em_arq_por_data("saida/alvo.txt", nullptr, "010126310126"); }, {4, 1, 12}},
    // The working file the POS signs into the target.
    {"mf_em_arq_assinado", QUADRO_SERIAL_ARQUIVO_LEITURA,
     [] {
       ECFIF_pfunc_assina_paf = [](const char*, const char*) { return 0; };
       const int r = ECFIF_mf_em_arq_por_reducao("saida/alvo.txt", nullptr, "00010002", 1);
       ECFIF_pfunc_assina_paf = nullptr;
       return r;
     },
     {4, 1, 12}},
    {"le_ultRZ_vb", "LEIT_VB.TXT",
     [] {
       char valor[FPEPSON1_TAM_INFO];
       return FPEPSON1_le_ultRZ_vb(valor);
     },
     {4, 1, 12}},
    {"atocotepe_gera", "saida/E17.txt",
     [] { return ECFIF_atocotepe_gera(&g_sessao, const_cast<char*>("E17"), const_cast<char*>("saida/E17.txt"), 0); },
     {4, 1, 12}},
};

class Fpepson1Fluxo : public quadro_serial_fluxo::Programa<yvrig::EpsonPrinter> {
 protected:
  void SetUp() override {
    Programa::SetUp();
    impressora(false);
    ASSERT_EQ(ECFIF_versao(), 0);
    ASSERT_EQ(ECFIF_atocotepe_inicia(&g_sessao, 0), 0);
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&g_sessao);
    Programa::TearDown();
  }
  // A TM-T88 FBII of the older firmware (the driver's own transfers), with
  // small memories; nothing of a killed run's exchange left on the line.
  void impressora(bool grande) {
    nova();
    ecf->records = yvrig::EpsonPrinter::Records::tm_t88();
    ecf->records->fields[0x0402][5] = "01.02.00";
    ecf->records->fields[0x0502] = {"15062026", "103000"};
    ecf->memories.emplace();
    ecf->memories->mf_lines = {"Contador de Reducoes 0045", "   Venda Bruta(R$)   R$ 1.234,56"};
    for (int i = 0; grande && i < 160; ++i)
      ecf->memories->mf_lines.push_back("linha " + std::to_string(i) + " da memoria fiscal");
    ecf->memories->lines_per_block = grande ? 40 : 2;
    ecf->memories->mfd = grande ? std::string(2100, '\x5a') : std::string("\x12\x34\x56\x78\x9a");
    ecf->memories->block_size = grande ? 700 : 2;
  }
};

TEST_P(Fpepson1Fluxo, EachFileWholeOrAsItWas) {
  const Linha& l = GetParam();
  EXPECT_EQ(roda_linha([this, &l] { impressora(l.grande); }), l.esperada);
}

INSTANTIATE_TEST_SUITE_P(Escritores, Fpepson1Fluxo, ::testing::ValuesIn(kLinhas), quadro_serial_fluxo::nome);

}  // namespace
