// The stream-fault rig over every file the Bematech MFD driver writes
// itself, each over the simulated printer with a small memory: the
// fiscal-memory readings to file, the captures of the long replies
// ("ARQ_MF.TXT", "ARQ_LX.TXT") and an Ato COTEPE register. Each is a whole
// new file in place of an earlier one, or the earlier one as it was. (The
// detail memory comes from the maker's programs, whose writes are their
// own.)
#include <filesystem>
#include <optional>
#include <string>

#include "bematechsim.hpp"
#include "bmtc_interno.hpp"
#include "quadro_serial_fluxo_teste.hpp"

namespace {

using quadro_serial_fluxo::Linha;

ECFBMTC_contexto_atocotepe g_ctx{nullptr, 0};

const Linha kLinhas[] = {
    {"mf_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_data("saida/alvo.txt", nullptr, "010124311224", 0); }, {4, 1, 12}},
    {"mf_em_arq_por_reducao", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_reducao("saida/alvo.txt", nullptr, "00010005", 1); }, {5, 2, 17}, true},
    {"captura_mf", "ARQ_MF.TXT",
     [] { return ECFBMTC_exec_argum(8, "000000009999R", 13); }, {4, 1, 12}},
    {"captura_lx", "ARQ_LX.TXT", [] { return ECFBMTC_exec(69); }, {4, 1, 12}},
    {"atocotepe_gera", "saida/E17.txt",
     [] { return ECFIF_atocotepe_gera(&g_ctx, const_cast<char*>("E17"), const_cast<char*>("saida/E17.txt"), 0); },
     {4, 1, 12}},
};

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}
std::string texto(std::string t, size_t n, char enche = '\0') {
  t.resize(n, enche);
  return t;
}

class BmtcFluxo : public quadro_serial_fluxo::Programa<yvrig::BematechPrinter> {
 protected:
  void SetUp() override {
    Programa::SetUp();
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 12;
    ECFBMTC_num_col_ecf = 48;
    impressora(false);
    ASSERT_EQ(ECFIF_atocotepe_inicia(&g_ctx, 3), 0);
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&g_ctx);
    Programa::TearDown();
  }
  // An MP-4000 TH FI whose readings are a few lines; nothing of a killed
  // run's exchange left on the line.
  void impressora(bool grande) {
    nova();
    auto& v = ecf->variables;
    v[41] = bytes({0x01, 0x03, 0x02});
    v[60] = std::string("BEMATECH       ") + texto("MP-4000 TH FI", 20, ' ') + "ECF-IF ";
    v[40] = texto(" BE0123456789ABC", 20);
    v[9] = bytes({0x00, 0x41});
    v[10] = bytes({0x00, 0x03});
    v[6] = bytes({0x00, 0x01, 0x23});
    v[42] = texto("12.345.678/0001-90", 20, ' ');
    v[16] = "R$";
    v[23] = bytes({0x25, 0x12, 0x24, 0x10, 0x20, 0x30});
    std::string nf = texto("SANGRIA", 19, ' ') + texto("SUPRIMENTO", 19, ' ');
    nf.resize(570, '\0');
    nf += bytes({0, 0, 0, 0, 0, 0x12, 0x34});
    nf.resize(780, '\0');
    v[50] = nf;
    yvrig::BematechPrinter::Answer r;
    for (int i = 0; i < (grande ? 180 : 3); ++i) r.stream += "linha " + std::to_string(i) + " da memoria fiscal\n";
    r.piece = 700;
    ecf->answers[8] = r;
    ecf->answers[69] = r;
  }
};

TEST_P(BmtcFluxo, EachFileWholeOrAsItWas) {
  const Linha& l = GetParam();
  EXPECT_EQ(roda_linha([this, &l] { impressora(l.grande); }), l.esperada);
}

INSTANTIATE_TEST_SUITE_P(Escritores, BmtcFluxo, ::testing::ValuesIn(kLinhas), quadro_serial_fluxo::nome);

}  // namespace
