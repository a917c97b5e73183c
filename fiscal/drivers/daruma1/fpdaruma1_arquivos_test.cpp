// The files the driver writes itself (the X reading's lines, the detail
// memory's blocks, the fiscal memory's binary): each replaced whole only
// when its answer came whole; an answer cut off, a download that stops, a
// file that cannot be made leave the file of that name as it was.
#include "fpdaruma1_teste.hpp"

namespace {

using namespace daruma1;

class Daruma1Arquivos : public Daruma1 {
 protected:
  static constexpr const char* kAntes = "download anterior\n";
};

TEST_F(Daruma1Arquivos, ALineFileCutOffStaysAsItWas) {
  yvtest::write_file("ARQ_LX.TXT", kAntes);
  Resposta a = resposta_com("F000000");
  a.lines = {"LEITURA X\n", "TOTAL 10,00\n"};
  a.end_lines = false;  // the printer goes silent before the end
  ecf.queued[{'F', 235}].push_back(a);
  EXPECT_NE(FPDARUMA1_exec_argum('F', 235, "1"), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), kAntes);
  // The next whole reading replaces it.
  Resposta b = resposta_com("F000000");
  b.lines = {"LEITURA X\n"};
  ecf.queued[{'F', 235}].push_back(b);
  ASSERT_EQ(FPDARUMA1_exec_argum('F', 235, "1"), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), "LEITURA X\n");
}

TEST_F(Daruma1Arquivos, ADetailDownloadThatStopsStaysAsItWas) {
  yvtest::write_file("MFD.BIN", kAntes);
  Resposta a;
  a.blocks = {"primeiro bloco", "segundo bloco"};  // no closing block
  a.first_block = 7;
  ecf.queued[{'R', 201}].push_back(a);
  EXPECT_NE(ECFIF_binMFD_por_coo("MFD.BIN", nullptr, nullptr, 0, "000001", "000009"), 0);
  EXPECT_EQ(yvtest::read_file("MFD.BIN"), kAntes);
  // Stopped by the caller's progress function: the same.
  Resposta b;
  b.blocks = {"primeiro bloco", "segundo bloco", "z"};
  b.first_block = 7;
  ecf.queued[{'R', 201}].push_back(b);
  auto para = [](const char* t) { return std::string(t) == "Arq.MFD" ? 0 : 1; };
  EXPECT_EQ(ECFIF_binMFD_por_data("MFD.BIN", nullptr, para, 0, "01032025", "31032025"), 45);
  EXPECT_EQ(yvtest::read_file("MFD.BIN"), kAntes);
}

// A download needs a file: without one nothing is asked of the printer.
TEST_F(Daruma1Arquivos, ADownloadWithoutAFileIsRefused) {
  for (const char* caminho : {static_cast<const char*>(nullptr), ""}) {
    ecf.requests.clear();
    EXPECT_EQ(ECFIF_binMFD_por_coo(caminho, nullptr, nullptr, 0, "000001", "000009"), 2);
    EXPECT_EQ(ECFIF_binMFD_por_data(caminho, nullptr, nullptr, 0, "01032025", "31032025"), 2);
    EXPECT_EQ(ECFIF_binMF_em_arq(caminho, nullptr, nullptr, 0), 2);
    EXPECT_EQ(ecf.count('R', 201), 0u);
  }
}

// A file that cannot be made: nothing is sent, the answer says which.
TEST_F(Daruma1Arquivos, AFileThatCannotBeMadeSendsNothing) {
  EXPECT_EQ(ECFIF_binMFD_por_coo("sem/pasta.bin", nullptr, nullptr, 0, "000001", "000009"), 45);
  EXPECT_EQ(ECFIF_binMF_em_arq("sem/pasta.bin", nullptr, nullptr, 0), 44);
  EXPECT_EQ(ecf.count('R', 201), 0u);
}

}  // namespace
