// The stream-fault rig over every file the Daruma serial driver writes
// itself, each over the simulated printer with a small memory: the fiscal-
// and detail-memory readings to file, the binary downloads of the fiscal
// memory and of the detail memory, the X reading's lines ("ARQ_LX.TXT") and
// an Ato COTEPE register. Each is a whole new file in place of an earlier
// one, or the earlier one as it was.
#include <filesystem>
#include <optional>
#include <string>

#include "fpdaruma1_teste.hpp"
#include "quadro_serial_fluxo_teste.hpp"

using namespace daruma1;

namespace {

using quadro_serial_fluxo::Linha;

FPDARUMA1_contexto_atocotepe g_ctx{};

const Linha kLinhas[] = {
    {"mf_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_data("saida/alvo.txt", nullptr, "010325310325", 1); }, {4, 1, 12}},
    {"mf_em_arq_por_reducao", "saida/alvo.txt",
     [] { return ECFIF_mf_em_arq_por_reducao("saida/alvo.txt", nullptr, "00010010", 1); }, {5, 2, 17}, true},
    {"mfd_em_arq_por_coo", "saida/alvo.txt",
     [] { return ECFIF_mfd_em_arq_por_coo("saida/alvo.txt", nullptr, "000001000009"); }, {4, 1, 12}},
    {"mfd_em_arq_por_data", "saida/alvo.txt",
     [] { return ECFIF_mfd_em_arq_por_data("saida/alvo.txt", nullptr, "010325310325"); }, {4, 1, 12}},
    {"binMF_em_arq", "saida/MF.BIN", [] { return ECFIF_binMF_em_arq("saida/MF.BIN", nullptr, nullptr, 0); },
     {4, 1, 12}},
    {"binMFD_por_data", "saida/MFD.BIN",
     [] { return ECFIF_binMFD_por_data("saida/MFD.BIN", nullptr, nullptr, 0, "01032025", "31032025"); }, {5, 2, 17},
     true},
    {"binMFD_por_coo", "saida/MFD.BIN",
     [] { return ECFIF_binMFD_por_coo("saida/MFD.BIN", nullptr, nullptr, 0, "000001", "000009"); }, {4, 1, 12}},
    {"leitura_x_pela_serial", "ARQ_LX.TXT", [] { return FPDARUMA1_leitura_x_pela_serial(); }, {4, 1, 12}},
    {"atocotepe_gera", "saida/E08.txt",
     [] { return ECFIF_atocotepe_gera(&g_ctx, const_cast<char*>("E08"), const_cast<char*>("saida/E08.txt"), 0); },
     {4, 1, 12}},
};

// A printer of its own for each run, the fixture's kept off the line.
class Daruma1Fluxo : public Daruma1, public ::testing::WithParamInterface<Linha> {
 protected:
  void SetUp() override {
    Daruma1::SetUp();
    identificada();
    ecf.registers["090"] = "12.345.678/0001-90  ";
    ecf.registers["094"] = "03";
    ecf.registers["021"] = "000123000045000046000047000048000049000050000051000052000053000054";
    ecf.registers["022"] = "000000001111000000000000";
    ecf.tables["02001"] = "USUARIO PRIMEIRO    ";
    impressora(false, false);
    ASSERT_EQ(ECFIF_atocotepe_inicia(&g_ctx, 1), 0);
    std::filesystem::create_directory("saida");
  }
  void TearDown() override {
    ECFIF_atocotepe_termina(&g_ctx);
    outra.reset();
    Daruma1::TearDown();
  }
  // The fixture's printer as it was set up, its readings a few lines or
  // blocks; nothing of a killed run's exchange left on the line.
  void impressora(bool grande, bool linhas_da_mfd) {
    outra.reset();
    quadro_serial_fluxo::limpa(linha);
    outra.emplace(linha);
    outra->registers = ecf.registers;
    outra->tables = ecf.tables;
    std::vector<std::string> linhas;
    for (int i = 0; i < (grande ? 240 : 3); ++i) linhas.push_back("linha " + std::to_string(i) + " da memoria\n");
    std::vector<std::string> blocos;
    for (int i = 0; i < (grande ? 9 : 2); ++i) blocos.push_back(std::string(500, static_cast<char>('a' + i)));
    blocos.push_back("z");
    // The readings by lines: of the fiscal memory, the X reading's and,
    // for the detail memory's, a register read of its own.
    for (auto chave : {std::pair<int, int>{'F', 233}, {'F', 235}}) {
      Resposta a = resposta_com("F000000");
      a.lines = linhas;
      outra->queued[chave].push_back(a);
    }
    if (linhas_da_mfd) {
      Resposta a = resposta_com("R000000");
      a.lines = linhas;
      outra->queued[{'R', 201}].push_back(a);
    }
    outra->script = [blocos](const Impressora::Request& r) -> std::optional<Resposta> {
      if (r.type != 'R' || r.command != 201) return std::nullopt;
      // The fiscal memory's 1024 blocks, three bytes each: one piece of the
      // file (the download's time is its exchanges).
      if (r.args.compare(0, 3, "001") == 0) return Impressora::with("R001" + r.args.substr(3) + "m" + r.args.substr(5));
      // The detail memory's download.
      if (r.args.compare(0, 3, "007") == 0) {
        Resposta a;
        a.blocks = blocos;
        a.first_block = 7;
        return a;
      }
      return std::nullopt;
    };
  }

  std::optional<Impressora> outra;
};

TEST_P(Daruma1Fluxo, EachFileWholeOrAsItWas) {
  const Linha& l = GetParam();
  const bool linhas_da_mfd = std::string(l.nome).rfind("mfd_em_arq", 0) == 0;
  EXPECT_EQ(quadro_serial_fluxo::roda(l, [&] { impressora(l.grande, linhas_da_mfd); }, [this] { outra.reset(); }),
            l.esperada);
}

INSTANTIATE_TEST_SUITE_P(Escritores, Daruma1Fluxo, ::testing::ValuesIn(kLinhas), quadro_serial_fluxo::nome);

}  // namespace
