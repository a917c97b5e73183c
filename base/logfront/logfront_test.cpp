// Log front-ends: the fiscal channel's mode lines, titles, dumps and the uninstall at exit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "fakeclock.hpp"
#include "fplog.h"
#include "genlog_teste.hpp"
#include "wslog.h"
#include "ysatlog.h"
#include "yvtest.hpp"

namespace fs = std::filesystem;
using genlog_teste::expect_arquivo;
using genlog_teste::tid;

namespace {

// Fixture that gives each test a log base under the current directory, a GENLOGER.CFG naming it,
// and a clock fixed at 14/12/2026 10:20:30, so the file name 20261214.YL1 and its opening lines
// are predictable. Tests then compare the log with text built by abertura and linha. TearDown
// restores only the clock: FPLOG_path, FPLOG_modo and the base directory keep what a test did to
// them, while other tests expect their initial state, so each test needs a fresh process and an
// empty directory.
class Logfront : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the clock is faked, so it holds the real start time.
    inicio = ::time(nullptr);
    base = fs::current_path().string() + "/base";
    fs::create_directory(base);
    yvtest::write_file("GENLOGER.CFG", "BASE=" + base + "\n");
    yvtest::fakeclock_set(14, 12, 2026, 10, 20, 30);
  }
  void TearDown() override { yvtest::fakeclock_clear(); }

  // The header line, the "criado" line with the full date, a blank line and the "aberto" line, as
  // a new file begins. The default t is evaluated at each call and gives the calling thread; tests
  // that log from a child pass the child's id instead.
  std::string abertura(const std::string& nome, const std::string& cabecalho, const std::string& t = tid()) const {
    return cabecalho + "\r\n14/12/2026 10:20:30" + t + " " + nome + " criado(lnx){T}.\r\n\r\nAKU " + t + " " + nome +
           " aberto(lnx){T}.\r\n";
  }
  std::string linha(const std::string& texto, const std::string& t = tid()) const {
    return "AKU " + t + " " + texto + "\r\n";
  }

  time_t inicio = 0;
  std::string base;
};

}  // namespace

// The first line of a process records the mode, and every change of it is
// recorded before the next line.
TEST_F(Logfront, FplogRecordsTheModeBeforeItsLines) {
  // The leading slash is why the expected path below reads "//LOG_ECF": base, a separator, then
  // this text.
  EXPECT_STREQ(FPLOG_path, "/LOG_ECF");
  FPLOG_flush();  // before any log: nothing
  EXPECT_EQ(FPLOG_instalado, 0);
  EXPECT_FALSE(fs::exists(base + "/LOG_ECF"));

  FPLOG_print("abre()...");
  EXPECT_EQ(FPLOG_instalado, 1);
  // Assigning the mode writes nothing by itself; the next print notices it and puts
  // "FPLOG_modo:0=>3." ahead of its own line.
  FPLOG_modo = 3;
  FPLOG_print("abre()=%d.", 0);
  FPLOG_dump("le", "AB", 2);
  FPLOG_txt_dump("tx", "AB", 2);
  FPLOG_fecha();
  // After FPLOG_fecha a line is written with no second "aberto" or mode line before it, and
  // FPLOG_flush then leaves another "fechado".
  FPLOG_print("depois");
  FPLOG_flush();
  const std::string fechado = linha("FPLOG fechado{T}.");
  expect_arquivo(base + "//LOG_ECF/20261214.YL1",
                 abertura("FPLOG", "~$|FPLOG|66|0|9|0|102400|26|12|10|") + linha("FPLOG_modo=0.") +
                     linha("abre()...") + linha("FPLOG_modo:0=>3.") + linha("abre()=0.") + linha("le[2]4142 AB") +
                     linha("tx[2]AB") + fechado + linha("depois") + fechado,
                 inicio);
}

TEST_F(Logfront, FplogDirectoryIsSettableBeforeTheFirstLog) {
  std::strcpy(FPLOG_path, "FISCAL");
  // Set before installation, so the first record is "FPLOG_modo=7." and not a change from 0.
  FPLOG_modo = 7;
  FPLOG_instala();
  FPLOG_fecha();
  expect_arquivo(base + "/FISCAL/20261214.YL1",
                 abertura("FPLOG", "~$|FPLOG|66|0|9|0|102400|26|12|10|") + linha("FPLOG_modo=7.") +
                     linha("FPLOG fechado{T}."),
                 inicio);
}

TEST_F(Logfront, TitlesAreBracketedAndNeverFormats) {
  WSLOG_print("ABC", "x=%d", 5);
  // The title holds a conversion and no argument follows, so treating it as a format would read an
  // argument that was not passed.
  WSLOG_print("5%d", "y");
  WSLOG_print(nullptr, "%s", "plain");
  WSLOG_print("", "empty title");
  // The text is cut: "[T]" and 496 of the 600 characters remain, 499 in all.
  WSLOG_print("T", "%s", std::string(600, 'q').c_str());
  WSLOG_dump("D", "s", "AB", 2);
  WSLOG_dump(nullptr, "sub", "AB", 2);
  // A line feed in the data selects the multi-line form: a start line with the size 3, one line
  // per text line with the break shown as [LF], and an end line.
  WSLOG_txt_dump("X", nullptr, "A\nB", 3);
  // Closed after every write: the file is whole at any time.
  expect_arquivo(base + "/LGSOAP/20261214.YL1",
                 abertura("LGSOAP", "~$|LGSOAP|66|0|13|0|102400|26|12|10|") + linha("[ABC]x=5") + linha("[5%d]y") +
                     linha("plain") + linha("empty title") + linha("[T]" + std::string(496, 'q')) +
                     linha("[D]s[2]4142 AB") + linha("sub[2]4142 AB") + linha("[X][3*i]") + linha("A[LF]") +
                     linha("B") + linha("[X][3*f]"),
                 inicio);
}

TEST_F(Logfront, SatChannelHasItsOwnLog) {
  YSATLOG_print("YELSAT", "sessao=%d", 123456);
  YSATLOG_txt_dump("YELSAT", "resp", "0|ok", 4);
  expect_arquivo(base + "/LGYSAT/20261214.YL1",
                 abertura("LGYSAT", "~$|LGYSAT|66|0|13|0|102400|26|12|10|") + linha("[YELSAT]sessao=123456") +
                     linha("[YELSAT]resp[4]0|ok"),
                 inicio);
  EXPECT_FALSE(fs::exists(base + "/LGSOAP"));
}

// At process exit the channel is uninstalled: "fechado" and "desinstalado".
TEST_F(Logfront, ExitUninstalls) {
  pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    FPLOG_print("no filho");
    // std::exit, unlike _exit, runs the exit handlers, which is where the last two expected lines
    // come from.
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string t = std::to_string(filho);  // the child's only thread
  expect_arquivo(base + "//LOG_ECF/20261214.YL1",
                 abertura("FPLOG", "~$|FPLOG|66|0|9|0|102400|26|12|10|", t) + linha("FPLOG_modo=0.", t) +
                     linha("no filho", t) + linha("FPLOG fechado{T}.", t) + linha("FPLOG desinstalado{T}.", t),
                 inicio);
}

// A line logged by another exit handler after the channel was uninstalled
// installs it again, and that installation is uninstalled in turn.
TEST_F(Logfront, LineAfterTheExitUninstallIsUninstalledAgain) {
  pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // Registered before the channel's handler, so it runs after it.
    std::atexit([] { FPLOG_print("tarde"); });
    // This first line installs the channel and so registers its handler after the one above.
    FPLOG_print("no filho");
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string t = std::to_string(filho);
  // Expected twice, once for each installation. Between them there is an "aberto" line but no
  // "criado", because the day's file already exists, and the mode is recorded again.
  const std::string fim = linha("FPLOG fechado{T}.", t) + linha("FPLOG desinstalado{T}.", t);
  expect_arquivo(base + "//LOG_ECF/20261214.YL1",
                 abertura("FPLOG", "~$|FPLOG|66|0|9|0|102400|26|12|10|", t) + linha("FPLOG_modo=0.", t) +
                     linha("no filho", t) + fim + "\r\nAKU " + t + " FPLOG aberto(lnx){T}.\r\n" +
                     linha("FPLOG_modo=0.", t) + linha("tarde", t) + fim,
                 inicio);
}
