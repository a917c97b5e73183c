// Folder synchronisation beneath the power-loss layer (testing/powerloss):
// a changed remote file fetched over an older local copy, the run cut at
// every write and sync of the local tree, with each failing in each way,
// and killed or failing at each write. The local copy is then the old one
// or the whole new one, its state record vouches for it only when it is
// the new one, and the next run leaves the tree current.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ftpcli.h"
#include "ftpcli_teste.hpp"
#include "peer.hpp"
#include "powerloss.hpp"
#include "powerloss_crash.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using ftpcli_teste::kHoraFixa;
using yvtest::read_file;
using yvtest::write_file;

const std::string kNovo(1500, 'n');  // three sectors
const std::string kVelho(900, 'v');

class FtpSincEnergia : public ftpcli_teste::ComPeer {
 protected:
  void SetUp() override {
    ComPeer::SetUp();
    peer.arquivo("/r/a.txt", kNovo, kHoraFixa);
    fs::create_directories("L/YSYNC");
    write_file("L/a.txt", kVelho);
    write_file("L/YSYNC/a.txt", "900-$$" + ftpcli_teste::hora_fixa(peer));
    novo_estado = "1500-$$" + ftpcli_teste::hora_fixa(peer);
  }
  int sincroniza() {
    YURLFTPCLI_sincronismo(ftpcli_teste::kTimeout, 0, "YFTP", ".CFG", ftpcli_teste::kPasta, 0, 0, 0,
                           peer.url("/r").c_str(), "L");
    return 1;  // it answers nothing
  }
  void confere(bool e_depois) {
    const std::string copia = fs::exists("L/a.txt") ? read_file("L/a.txt") : "(none)";
    EXPECT_TRUE(copia == kVelho || copia == kNovo) << copia.size() << " bytes in the local copy";
    if (fs::exists("L/YSYNC/a.txt") && read_file("L/YSYNC/a.txt") == novo_estado) {
      EXPECT_TRUE(copia == kNovo) << "the state vouches for a copy of " << copia.size() << " bytes";
    }
    if (!e_depois) return;
    sincroniza();
    EXPECT_TRUE(read_file("L/a.txt") == kNovo) << "the next run left the copy out of date";
  }
  std::string novo_estado;
};

}  // namespace

TEST_P(FtpSincEnergia, TheLocalCopyIsOldOrNewAndItsStateTellsWhich) {
  const std::vector<std::string> pastas = {"L", "L/YSYNC"};
  powerloss::corta_em_cada_registro(pastas, [this] { return sincroniza(); },
                                    [this](const powerloss::Corte&) { confere(true); });
  write_file("L/a.txt", kVelho);
  write_file("L/YSYNC/a.txt", "900-$$" + ftpcli_teste::hora_fixa(peer));
  powerloss::falha_em_cada_registro(pastas, [this] { return sincroniza(); },
                                    [this](const powerloss::Corte&) { confere(false); });
  powerloss::mata_e_falha_em_cada_escrita(pastas, [this] { return sincroniza(); },
                                          [this](const powerloss::Corte&) { confere(false); });
}

INSTANTIATE_TEST_SUITE_P(Servidores, FtpSincEnergia, ::testing::Values("ftp"));
