// The captures of the long replies (the fiscal memory's "ARQ_MF.TXT", the X
// reading's "ARQ_LX.TXT"): each replaced whole only when its reply came
// whole and the printer took the command; a reply cut off or refused leaves
// the capture of the reading before as it was.
#include <filesystem>

#include "fpbematechmfd_teste.hpp"

namespace {

class BmtcArquivos : public Bmtc {
 protected:
  static constexpr const char* kAntes = "captura anterior\n";
  static Resposta longa() {
    Resposta r;
    for (int i = 0; i < 40; ++i) r.stream += "linha " + std::to_string(i) + " da memoria fiscal\n";
    r.piece = 300;
    return r;
  }
};

TEST_F(BmtcArquivos, AReplyCutOffLeavesTheCaptureBefore) {
  relogio_rapido();
  yvtest::write_file("ARQ_MF.TXT", kAntes);
  Resposta r = longa();
  r.gap_ms = 600000;  // the printer goes silent after the first piece
  ecf.answers[8] = r;
  EXPECT_EQ(ECFBMTC_exec_argum(8, "000000009999R", 13), ECFBMTC_TEMPO_ESGOTADO);
  EXPECT_EQ(yvtest::read_file("ARQ_MF.TXT"), kAntes);
}

TEST_F(BmtcArquivos, ARefusedReadingLeavesTheCaptureBefore) {
  yvtest::write_file("ARQ_LX.TXT", kAntes);
  Resposta r = longa();
  r.st2 = 0x01;  // the printer refuses the command
  ecf.answers[69] = r;
  EXPECT_NE(ECFBMTC_exec(69), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), kAntes);
  // Taken: the whole reply in its place.
  ecf.answers[69] = longa();
  EXPECT_EQ(ECFBMTC_exec(69), 0);
  EXPECT_EQ(yvtest::read_file("ARQ_LX.TXT"), longa().stream);
}

// A capture that cannot be made (the working folder is gone): nothing is
// sent.
TEST_F(BmtcArquivos, ACaptureThatCannotBeMadeSendsNothing) {
  ecf.answers[8] = longa();
  const std::filesystem::path aqui = std::filesystem::current_path();
  std::filesystem::create_directory("sumiu");
  ASSERT_EQ(::chdir("sumiu"), 0);
  std::filesystem::remove(aqui / "sumiu");
  const int r = ECFBMTC_exec_argum(8, "000000009999R", 13);
  std::filesystem::current_path(aqui);
  EXPECT_EQ(r, ECFBMTC_SEM_MEMORIA);
  EXPECT_EQ(ecf.commands(8), 0);
}

}  // namespace
