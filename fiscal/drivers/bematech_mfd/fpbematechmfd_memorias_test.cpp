// The memories on the simulated printer: the fiscal memory streamed to the
// POS functions, printed and filed, the detail memory downloaded by the
// maker's programs (stand-ins run by a real shell) and the free day.
#include <filesystem>
#include <string>
#include <vector>

#include "fpbematechmfd_teste.hpp"

namespace {

class Memorias : public Bmtc {
 protected:
  void SetUp() override {
    Bmtc::SetUp();
    BMTCLOCAL_flg_vers = 1;
    ECFBMTC_modelo_ecf = 12;
    ECFBMTC_num_col_ecf = 48;
    lido().clear();
    progresso().clear();
  }
  static std::string& lido() {
    static std::string s;
    return s;
  }
  static std::vector<std::string>& progresso() {
    static std::vector<std::string> v;
    return v;
  }
  static int guarda(int c) {
    lido() += static_cast<char>(c);
    return 0;
  }
  static int conta(const char* t) {
    progresso().emplace_back(t);
    return 0;
  }
  void fluxo(const std::string& texto) {
    Resposta r;
    r.stream = texto;
    ecf.answers[8] = r;
  }
  // The maker's programs in the working directory, the ECF number 1 and
  // three owner substitutions.
  void programas() {
    for (const char* p : {YV_LINUXMFD, YV_BEMAMFD, YV_BEMAMFD2}) {
      const std::filesystem::path origem(p);
      std::filesystem::copy_file(origem, origem.filename());
    }
    ecf.variables[14] = bytes({0x00, 0x01});
    ecf.variables[11] = bytes({0x00, 0x03});
  }
  static std::string chamadas() { return yvtest::read_file("bemamfd.chamadas"); }
  static bool existe(const char* f) { return std::filesystem::exists(f); }
};

// The ranges as the printer takes them, streamed line by line with the
// accented bytes replaced, the progress text before each line is counted
// and the end of the memory marked.
TEST_F(Memorias, LeituraEmFluxo) {
  fluxo("L1\n\xB5" "X\nL3\nL4\nL5\n");
  ASSERT_EQ(ECFIF_mf_em_disco_por_reducao(guarda, conta, "00010005", 1), 0);
  EXPECT_EQ(args(8), std::vector<std::string>{"000001000005R"});
  EXPECT_EQ(lido(), "L1\nCX\nL3\nL4\nL5\n\nFim da leitura da MF.\n");
  ASSERT_EQ(progresso().size(), 5u);
  EXPECT_EQ(progresso()[4], "Linhas:        4");
  EXPECT_EQ(BMTCLOCAL_chamou_em_disco, 0);

  // The simplified reading streams too; the whole memory ends with its text.
  lido().clear();
  ASSERT_EQ(ECFIF_mf_em_disco_por_data(guarda, nullptr, "010124311224", 0), 0);
  ASSERT_EQ(ECFIF_mf_em_disco(guarda, nullptr), 0);
  EXPECT_EQ(args(8), (std::vector<std::string>{"000001000005R", "010124311224r", "000000009999R"}));
  EXPECT_EQ(lido().substr(lido().size() - 28), "\nFim da leitura da Memoria.\n");

  // A function that stops the reading.
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao([](int) { return 1; }, nullptr, "00010005", 1), ECFBMTC_ERRO_CAPTURA);
}

TEST_F(Memorias, FaixasELeiturasImpressas) {
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(guarda, nullptr, "01012431122", 1), 2);
  EXPECT_EQ(ECFIF_mf_em_disco_por_reducao(guarda, nullptr, "000100050", 1), 2);
  EXPECT_EQ(ECFIF_mf_em_disco(nullptr, nullptr), 2);
  EXPECT_EQ(ECFIF_mf_le_simpl_por_data("01012431122"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("0001000"), 2);
  // A range is its digits whole: a longer one would read another range, a
  // letter would go to the printer.
  EXPECT_EQ(ECFIF_mf_le_por_data("0101243112245"), 2);
  EXPECT_EQ(ECFIF_mf_le_simpl_por_data("01012431122a"), 2);
  EXPECT_EQ(ECFIF_mf_le_por_reducoes("000100050"), 2);
  EXPECT_EQ(ECFIF_mf_le_simpl_por_reducoes("0001000a"), 2);
  EXPECT_EQ(ECFIF_mf_em_disco_por_data(guarda, nullptr, "0101243112x4", 1), 2);
  EXPECT_TRUE(ecf.requests.empty());
  ASSERT_EQ(ECFIF_mf_le_por_reducoes("00010005"), 0);
  ASSERT_EQ(ECFIF_mf_le_simpl_por_reducoes("00010005"), 0);
  ASSERT_EQ(ECFIF_mf_le_simpl_por_data("010124311224"), 0);
  ASSERT_EQ(ECFIF_mf_le_por_data("010124311224"), 0);
  EXPECT_EQ(args(8), (std::vector<std::string>{"000001000005I", "000001000005i", "010124311224i", "010124311224I"}));
  EXPECT_EQ(ECFIF_mfd_em_disco_por_coo(nullptr, nullptr, "000001000009"), 15);
  EXPECT_EQ(ECFIF_mfd_em_disco_por_data(nullptr, nullptr, "010124010124"), 15);
}

// The reading into "GER_LEIT.TXT", then moved to the POS's path (or handed
// to its signing hook).
TEST_F(Memorias, LeituraEmArquivo) {
  fluxo("REDUCAO 1\n");
  int quantos = 7;
  ASSERT_EQ(ECFIF_mf_em_arq_por_reducao("mf.txt", &quantos, "00010005", 1), 0);
  EXPECT_EQ(quantos, 0);
  EXPECT_EQ(yvtest::read_file("mf.txt"), "REDUCAO 1\n\nFim da leitura da MF.\n");
  EXPECT_FALSE(existe("GER_LEIT.TXT"));
  static std::vector<std::string> assinados;
  ECFIF_pfunc_assina_paf = [](const char* produzido, const char* final_) {
    assinados.push_back(std::string(produzido) + ">" + final_);
    return 0;
  };
  ASSERT_EQ(ECFIF_mf_em_arq_por_data("mf2.txt", nullptr, "010124311224", 0), 0);
  ECFIF_pfunc_assina_paf = nullptr;
  EXPECT_EQ(assinados, std::vector<std::string>{"GER_LEIT.TXT>mf2.txt"});
  EXPECT_EQ(args(8).back(), "010124311224r");
}

// A one-day range by date on a model 12 printer: the two programs with the
// port released, the dump kept, the legal file moved to the target.
TEST_F(Memorias, DownloadPorData) {
  programas();
  ASSERT_EQ(ECFBMTC_exec(19), 0);
  int quantos = 5;
  ASSERT_EQ(ECFIF_mfd_em_arq_por_data("legal.txt", &quantos, "010124010124"), 0);
  EXPECT_EQ(quantos, 0);
  EXPECT_EQ(chamadas(),
            "LinuxMFD /dev/ttyS0 MD010124.001 1 010124 010124 3\n"
            "bemamfd2 GER_LEIT.TXT MD010124.001 1 010124 010124 3\n");
  EXPECT_TRUE(existe("MD010124.001"));
  EXPECT_EQ(yvtest::read_file("legal.txt").substr(0, 6), "LEGAL ");
  // The next command opens the port again.
  const size_t antes = ecf.requests.size();
  ASSERT_EQ(ECFBMTC_exec(19), 0);
  EXPECT_EQ(ecf.requests.size(), antes + 1);

  // By COO on a model 5: the other reader, the dump removed.
  ECFBMTC_modelo_ecf = 5;
  std::remove("bemamfd.chamadas");
  ASSERT_EQ(ECFIF_mfd_em_arq_por_coo("legal.txt", nullptr, "000010000020"), 0);
  EXPECT_EQ(chamadas(),
            "LinuxMFD /dev/ttyS0 MD000010.001 2 000010 000020 3\n"
            "bemamfd GER_LEIT.TXT MD000010.001 2 000010 000020 3\n");
  EXPECT_FALSE(existe("MD000010.001"));
}

// Models without the programs, ranges that are not 12 digits, and each way
// the programs can fail; an old legal file is never taken for a new one.
TEST_F(Memorias, DownloadFalhas) {
  programas();
  for (int modelo : {1, 2, 3, 4}) {
    SCOPED_TRACE(modelo);
    ECFBMTC_modelo_ecf = modelo;
    yvtest::write_file("legal.txt", "antigo");
    EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("legal.txt", nullptr, "000001000009"), 15);
    EXPECT_EQ(yvtest::read_file("legal.txt"), "antigo") << "a download not made leaves the caller's file";
  }
  ECFBMTC_modelo_ecf = 12;
  for (const char* faixa : {"00000100000", "0000010000099", "00000100000A", ""}) {
    SCOPED_TRACE(faixa);
    EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("legal.txt", nullptr, faixa), 2);
  }
  EXPECT_FALSE(existe("bemamfd.chamadas"));

  struct Caso {
    const char* arquivo;
    const char* conteudo;
    int resultado;
  };
  const Caso casos[] = {{"LinuxMFD.sem_arquivo", "", 82},
                        {"LinuxMFD.saida", "3", 83},
                        {"bemamfd2.sem_arquivo", "", 82},
                        {"bemamfd2.saida", "4", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    yvtest::write_file(c.arquivo, c.conteudo);
    yvtest::write_file("GER_LEIT.TXT", "de um download anterior");
    yvtest::write_file("legal.txt", "antigo");
    EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("legal.txt", nullptr, "000001000009"), c.resultado);
    // A download that failed leaves the earlier one; the working file of
    // an earlier run never passes for this one's.
    if (c.resultado == 0)
      EXPECT_NE(yvtest::read_file("legal.txt"), "de um download anterior");
    else
      EXPECT_EQ(yvtest::read_file("legal.txt"), "antigo");
    std::remove(c.arquivo);
  }
  std::remove("LinuxMFD");
  EXPECT_EQ(ECFIF_mfd_em_arq_por_coo("legal.txt", nullptr, "000001000009"), 81);
}

TEST_F(Memorias, DiaLivre) {
  FPLOG_modo = 3;
  ecf.variables[17] = bytes({0x80});
  EXPECT_EQ(ECFIF_mf_dia_livre(), 5);
  ecf.variables[17] = bytes({0x7F});
  EXPECT_EQ(ECFIF_mf_dia_livre(), 0);
  ecf.script = [](const Pedido& p) -> std::optional<Resposta> {
    if (p.variable() != 17) return std::nullopt;
    Resposta a;
    a.st2 = 0x01;
    return a;
  };
  EXPECT_EQ(ECFIF_mf_dia_livre(), 0);
  EXPECT_NE(log().find("mf_dia_livre()=34, tratado como OK."), std::string::npos);
}

}  // namespace
