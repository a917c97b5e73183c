// The power-loss layer on plain system calls: a file rewritten in place is
// found torn by the cuts, one replaced whole (yv::write_file_atomic) never;
// synchronous writes, vectored writes and several folders are recorded as
// the disk takes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "powerloss.hpp"
#include "yv_file.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kVelho(1500, 'a');
const std::string kNovo(1500, 'b');

int reescreve_no_lugar() {
  const int fd = ::open("d/f", O_WRONLY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::pwrite(fd, kNovo.data(), kNovo.size(), 0) == static_cast<ssize_t>(kNovo.size()) &&
                  ::fdatasync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return ok ? 0 : 1;
}

int substitui() { return yv::write_file_atomic("d/f", kNovo) ? 0 : 1; }

class Powerloss : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("d");
    yvtest::write_file("d/f", kVelho);
  }
};

}  // namespace

// A rewrite in place: the cuts before its sync find every subset of its
// three sectors, mixes among them; after the sync, the new file.
TEST_F(Powerloss, ARewriteInPlaceIsFoundTorn) {
  std::set<std::string> vistos;
  powerloss::corta_em_cada_registro({"d"}, reescreve_no_lugar, [&](const powerloss::Corte& c) {
    const std::string f = yvtest::read_file("d/f");
    vistos.insert(f);
    if (!c.respostas.empty()) {
      EXPECT_EQ(f, kNovo);
    }
  });
  EXPECT_EQ(vistos.size(), 8u);  // 2^3 subsets of the sectors
  EXPECT_EQ(yvtest::read_file("d/f"), kNovo);
}

// Replaced whole: a cut at any record, or any record failing in any way,
// leaves the old file or the new, and a save answered 0 is on the disk.
TEST_F(Powerloss, AFileReplacedWholeIsOldOrNew) {
  const auto confere = [](const powerloss::Corte& c) {
    const std::string f = yvtest::read_file("d/f");
    EXPECT_TRUE(f == kVelho || f == kNovo) << f.size() << " bytes";
    for (int r : c.respostas) {
      if (r == 0) {
        EXPECT_EQ(f, kNovo);
      }
    }
  };
  powerloss::corta_em_cada_registro({"d"}, substitui, confere);
  yvtest::write_file("d/f", kVelho);
  powerloss::falha_em_cada_registro({"d"}, substitui, confere);
  EXPECT_EQ(yvtest::read_file("d/f"), kVelho);
}

// A write on a descriptor opened O_DSYNC carries its sync: a cut right
// after it keeps it, one in the middle of it tears it; its sync failing
// makes the write answer the error with its bytes in the file.
TEST_F(Powerloss, ASynchronousWriteCarriesItsSync) {
  powerloss::Gravador g;
  powerloss::g_gravador = &g;
  g.inicia("d");
  int fd = ::open("d/f", O_WRONLY | O_DSYNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, kNovo.data(), kNovo.size(), 0), static_cast<ssize_t>(kNovo.size()));
  ::close(fd);
  g.para();
  ASSERT_EQ(g.registros.size(), 2u);
  EXPECT_EQ(g.registros[1].tipo, powerloss::Registro::Sincroniza);
  EXPECT_EQ(g.setores_soltos(1), 3u);
  g.monta(2, 0, "depois");
  EXPECT_EQ(yvtest::read_file("depois/f"), kNovo);

  powerloss::Gravador h;
  powerloss::g_gravador = &h;
  h.falha = {1, EIO};
  h.inicia("d");
  fd = ::open("d/f", O_WRONLY | O_DSYNC | O_CLOEXEC);
  errno = 0;
  EXPECT_EQ(::pwrite(fd, kVelho.data(), kVelho.size(), 0), -1);
  EXPECT_EQ(errno, EIO);
  ::close(fd);
  h.para();
  powerloss::g_gravador = nullptr;
  EXPECT_EQ(yvtest::read_file("d/f"), kVelho);
  h.monta(2, 0, "depois");
  EXPECT_EQ(yvtest::read_file("depois/f"), kNovo);
}

// A vectored write is one write of its bytes; names in a second folder are
// its paths, and only a sync of that folder keeps them in the names pattern.
TEST_F(Powerloss, VectoredWritesAndSeveralFolders) {
  fs::create_directory("e");
  powerloss::Gravador g;
  powerloss::g_gravador = &g;
  g.inicia(std::vector<std::string>{"d", "e"});
  const int fd = ::open("e/g", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  char a[] = "ab", b[] = "cd";
  struct iovec v[2] = {{a, 2}, {b, 2}};
  EXPECT_EQ(::writev(fd, v, 2), 4);
  EXPECT_EQ(::fdatasync(fd), 0);
  ::close(fd);
  const int d = ::open("d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(::fsync(d), 0);
  ::close(d);
  g.para();
  powerloss::g_gravador = nullptr;
  ASSERT_EQ(g.registros.size(), 4u);
  EXPECT_EQ(g.registros[0].nome, (fs::current_path() / "e" / "g").string());
  EXPECT_EQ(g.registros[1].dados, "abcd");
  EXPECT_EQ(g.registros[3].tipo, powerloss::Registro::SincronizaPasta);
  EXPECT_EQ(g.registros[3].pasta, 0);
  g.restaura(4, 0);
  EXPECT_EQ(yvtest::read_file("e/g"), "abcd");
  g.restaura(4, powerloss::kNomes);  // the sync of d keeps no name of e
  EXPECT_FALSE(fs::exists("e/g"));
  EXPECT_EQ(yvtest::read_file("d/f"), kVelho);
}
