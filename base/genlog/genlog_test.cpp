// File logger: whole log files byte for byte under a controlled clock.
#include "genlog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archsel.h"
#include "fakeclock.hpp"
#include "genlog_teste.hpp"
#include "yvtest.hpp"

namespace fs = std::filesystem;
using genlog_teste::com_carimbos;
using genlog_teste::tid;

namespace {

// Gives a test a log folder named in GENLOGER.CFG and a clock held at 14/12/2026 10:20:30, both in
// place before the first record is installed, so that file names and line prefixes are known in
// advance.
class Genlog : public ::testing::Test {
 protected:
  void SetUp() override {
    inicio = ::time(nullptr);
    base = fs::current_path().string() + "/base";
    fs::create_directory(base);
    yvtest::write_file("GENLOGER.CFG", "# log folder\nbase = " + base + "\n");
    yvtest::fakeclock_set(14, 12, 2026, 10, 20, 30);
  }
  void TearDown() override { yvtest::fakeclock_clear(); }

  // Adds the fixture's start time to the shared comparison, which resolves the {T} marks that the
  // expected banners carry.
  void expect_arquivo(const std::string& caminho, const std::string& esperado) {
    genlog_teste::expect_arquivo(caminho, esperado, inicio);
  }

  time_t inicio = 0;
  std::string base;
};

// The fields reappear in decimal in the file's header line: 0x42 as 66, 0x0D as 13, then 102400,
// 26, 12 and 10. A change here therefore has to be matched in the expected texts.
GENLOG_def canal_diario() { return GENLOG_def{"LGSOAP", "LGSOAP", nullptr, 0x42, 0, 0x0D, 0, 102400, 26, 12, 10}; }

// A single file without banners: header, "criado(lnx)" and then the lines.
GENLOG_def canal_simples(const char* caminho, uint8_t prefixo, const char* rotulo = nullptr) {
  return GENLOG_def{"LGX", caminho, rotulo, prefixo, 0, 0x21, 0, 0, 26, 0, 0};
}

const std::string kCriadoSemRotulo = "14/12/2026 10:20:30";

// A line as prefix 0x42 writes it: hour 10, minute 20 and second 30 in the compact code are A, K
// and U, followed by the id of the calling thread.
std::string linha42(const std::string& texto) { return "AKU " + tid() + " " + texto + "\r\n"; }

// Counts matches that do not overlap, going on after the end of each. parte must not be empty, or
// the search would stay at the same place for ever.
int conta(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + parte.size())) ++n;
  return n;
}

// GENLOG_formata takes a va_list, so this supplies one from ordinary arguments.
void escreve(GENLOG_def* d, const char* formato, ...) {
  va_list a;
  va_start(a, formato);
  GENLOG_formata(d, formato, a);
  va_end(a);
}

// Takes the entry point as a parameter, so the va_list functions of different levels can be called
// with plain arguments and their results compared.
int nivel(int (*f)(GENLOG_def*, const char*, va_list), GENLOG_def* d, const char* formato, ...) {
  va_list a;
  va_start(a, formato);
  int r = f(d, formato, a);
  va_end(a);
  return r;
}

}  // namespace

// Follows a daily file from creation to removal of the record: header, creation banner, blank
// line, opening banner, the lines and the closing word. The 600-character text must come out with
// 499, and the line feed in the third as CR LF.
TEST_F(Genlog, DailyFileByteForByte) {
  GENLOG_def d = canal_diario();
  GENLOG_instala(&d, 0);
  EXPECT_EQ(GENLOG_printf(&d, "x=%d", 5), 0);
  GENLOG_printf(&d, "%s", std::string(600, 'a').c_str());
  GENLOG_puts(&d, "one\ntwo");
  GENLOG_desinstala(&d);
  EXPECT_EQ(d.estado, nullptr);

  const std::string t = tid();
  expect_arquivo(base + "/LGSOAP/20261214.YL1",
                 "~$|LGSOAP|66|0|13|0|102400|26|12|10|\r\n" +
                     kCriadoSemRotulo + t + " LGSOAP criado(lnx){T}.\r\n"
                     "\r\n"
                     "AKU " + t + " LGSOAP aberto(lnx){T}.\r\n" +
                     linha42("x=5") + linha42(std::string(499, 'a')) + linha42("one\r\ntwo") +
                     "AKU " + t + " LGSOAP desinstalado{T}.\r\n");
}

// Mode 0x1D differs from the daily 0x0D by the bit 0x10, and the day in the file name becomes 00.
// The path helpers are checked on the same base.
TEST_F(Genlog, MonthlyFileAndPaths) {
  GENLOG_def d = canal_diario();
  d.modo_arquivo = 0x1D;
  GENLOG_instala(&d, 0);
  GENLOG_desinstala(&d);
  EXPECT_TRUE(fs::exists(base + "/LGSOAP/20261200.YL1"));
  EXPECT_EQ(std::string(GENLOG_path_base()), base + "/");
  char dir[GENLOG_TAM_PATH];
  EXPECT_EQ(std::string(GENLOG_monta_path(&d, dir)), base + "/LGSOAP");
  // With mode 0x21 the path is taken as a file name relative to the working directory: the base is
  // not put before it, and the directory is what precedes the last slash.
  GENLOG_def s = canal_simples("logs/app.log", 0x42);
  EXPECT_EQ(std::string(GENLOG_monta_path(&s, dir)), "logs");
  // An absolute log directory under a base keeps its doubled slash.
  GENLOG_def abs = canal_diario();
  // The trailing slash is dropped, while the leading one follows the slash that already ends the
  // base.
  abs.caminho = "/LOG_ECF/";
  EXPECT_EQ(std::string(GENLOG_monta_path(&abs, dir)), base + "//LOG_ECF");
}

// Does without the fixture, so this test writes no GENLOGER.CFG; the base is then empty and the
// daily folder appears under the working directory.
TEST(GenlogSemBase, RelativeToTheWorkingDirectory) {
  yvtest::fakeclock_set(14, 12, 2026, 10, 20, 30);
  GENLOG_def d = canal_diario();
  GENLOG_instala(&d, 0);
  GENLOG_desinstala(&d);
  EXPECT_TRUE(fs::exists("LGSOAP/20261214.YL1"));
  EXPECT_STREQ(GENLOG_path_base(), "");
}

// A base of 242 characters must be refused as a whole. Cutting it would send the logs to some
// other folder.
TEST(GenlogSemBase, OverlongBaseIsIgnored) {
  yvtest::write_file("GENLOGER.CFG", "BASE=" + std::string(242, 'b') + "\n");
  EXPECT_STREQ(GENLOG_path_base(), "");
}

// Prefixes from one clock reading: 14/12/2026 10:20:30, compact E C Q A K U.
TEST_F(Genlog, PrefixFlags) {
  struct Case {
    uint8_t flags;
    const char* rotulo;
    std::string antes_do_tid;
  };
  // Flag 0x80 puts the label where the blank before the thread id would be. With no label nothing
  // separates the two, hence "1020" without a trailing blank.
  const Case cases[] = {
      {0x42, nullptr, "AKU "},         {0x00, nullptr, "1020 "},
      {0x03, nullptr, "10:20:30 "},    {0x1F, nullptr, "14/12/26 10:20:30 "},
      {0x3F, nullptr, "14/12/2026 10:20:30 "}, {0xBF, "LBL", "14/12/2026 10:20:30<LBL>"},
      {0x80, nullptr, "1020"},         {0x5E, nullptr, "ECQAKU "},
      {0x14, nullptr, "1426 1020 "},   {0x15, nullptr, "1426 10:20 "},
      {0x1D, nullptr, "14/12/26 10:20 "}, {0x20, nullptr, " 1020 "},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    // A new file for each case, because the expected text begins with the header and creation
    // banner that a file gets when it is made.
    std::string nome = "p" + std::to_string(i++) + ".log";
    GENLOG_def d = canal_simples(nome.c_str(), c.flags, c.rotulo);
    GENLOG_instala(&d, 0);
    GENLOG_puts(&d, "linha");
    GENLOG_desinstala(&d);
    // The creation banner shows the label too, and it carries the full date and time whatever the
    // prefix flags say.
    std::string rot = c.rotulo != nullptr ? std::string("<") + c.rotulo + ">" : "";
    char cab[80];
    std::snprintf(cab, sizeof cab, "~$|LGX|%u|0|33|0|0|26|0|0|\r\n", c.flags);
    // The closing banner has the same prefix as an ordinary line, so each flag value is checked on
    // both.
    expect_arquivo(nome, cab + kCriadoSemRotulo + rot + tid() + " LGX criado(lnx){T}.\r\n" + c.antes_do_tid + tid() +
                             " linha\r\n" + c.antes_do_tid + tid() + " LGX fechado{T}.\r\n");
  }
}

// Mode 0x23 and key 0x5A stand in the header as 35 and 90. The header must stay readable, while
// what follows is changed byte by byte.
TEST_F(Genlog, XorAppliesToLinesNotToTheHeader) {
  GENLOG_def d = canal_simples("x.log", 0x42);
  d.modo_arquivo = 0x23;
  d.xor_ = 0x5A;
  GENLOG_instala(&d, 0);
  GENLOG_puts(&d, "abc");
  GENLOG_desinstala(&d);
  std::string arquivo = yvtest::read_file("x.log");
  const std::string cab = "~$|LGX|66|0|35|90|0|26|0|0|\r\n";
  // Must hold before the loop, which takes the length of the header as the start of the changed
  // bytes.
  ASSERT_EQ(arquivo.substr(0, cab.size()), cab);
  // XOR with the same key undoes itself, so the rest can then be compared as plain text.
  for (std::size_t i = cab.size(); i < arquivo.size(); ++i) arquivo[i] = static_cast<char>(arquivo[i] ^ 0x5A);
  EXPECT_EQ(arquivo, com_carimbos(cab + kCriadoSemRotulo + tid() + " LGX criado(lnx){T}.\r\n" + linha42("abc") +
                                      "AKU " + tid() + " LGX fechado{T}.\r\n",
                                  arquivo, inicio));
}

// A fixed-size file is created full of fill bytes, reopened at its first
// fill byte, and takes nothing beyond its size.
TEST_F(Genlog, FixedSizeFileWithFill) {
  // Size 400 and fill byte 26, which is the \x1a expected after the text.
  GENLOG_def d{"LGF", "fix.log", nullptr, 0x42, 0, 0x20, 0, 400, 26, 0, 0};
  GENLOG_instala(&d, 0);
  GENLOG_puts(&d, "um");
  GENLOG_desinstala(&d);
  const std::string t = tid();
  std::string texto = "~$|LGF|66|0|32|0|400|26|0|0|\r\n" + kCriadoSemRotulo + t + " LGF criado(lnx){T}.\r\n" +
                      linha42("um") + "AKU " + t + " LGF fechado{T}.\r\n";
  std::string arquivo = yvtest::read_file("fix.log");
  ASSERT_EQ(arquivo.size(), 400u);
  std::string esperado = com_carimbos(texto, arquivo, inicio);
  // The file has its full size from the start, so what the text does not use must still be fill.
  EXPECT_EQ(arquivo, esperado + std::string(400 - esperado.size(), '\x1a'));

  GENLOG_instala(&d, 0);
  // The write position must be found again from the content: it is the length of the text, where
  // the first fill byte stands.
  EXPECT_EQ(d.posicao, static_cast<int64_t>(esperado.size()));
  // Each line takes at least 48 bytes, 40 of them text, so ten need 480 or more and must run into
  // the limit of 400.
  for (int i = 0; i < 10; ++i) GENLOG_puts(&d, "0123456789012345678901234567890123456789");
  GENLOG_desinstala(&d);
  for (int i = 0; i < 10; ++i) texto += linha42("0123456789012345678901234567890123456789");
  arquivo = yvtest::read_file("fix.log");
  // The expected text is cut at byte 400. The closing banner of this second session is left out of
  // it, as there is no room for it.
  EXPECT_EQ(arquivo, com_carimbos(texto, arquivo, inicio).substr(0, 400));
}

namespace {
// At namespace scope because the signal handler is a lambda without captures, which is what
// converts to a plain function pointer.
std::atomic<int> g_alem_do_limite{0};
}  // namespace

// A large fixed-size file on a full disk: the creation stops at the first
// write that fails (one write past the limit, where each fill byte was
// tried before) and the file stays closed.
TEST_F(Genlog, AFixedSizeFileOnAFullDiskStopsAtTheFirstFailedWrite) {
  // The file asks for 8 MiB while the limit below allows 64 KiB, so filling it has to fail early.
  GENLOG_def d{"LGF", "cheio.log", nullptr, 0x42, 0, 0x20, 0, 8 << 20, 26, 0, 0};
  {
    yvtest::FileSizeLimit disco_cheio(64 << 10);
    // Every write past the limit raises SIGXFSZ: counted, not fatal.
    g_alem_do_limite = 0;
    struct sigaction conta = {}, antes = {};
    // The default action of SIGXFSZ would end the test process. The handler lets the write return
    // an error instead.
    conta.sa_handler = [](int) { ++g_alem_do_limite; };
    ASSERT_EQ(::sigaction(SIGXFSZ, &conta, &antes), 0);
    // The file is created and filled during this call, so the limit and the handler must already
    // be in place.
    GENLOG_instala(&d, 0);
    ::sigaction(SIGXFSZ, &antes, nullptr);
  }
  // The write that crosses the limit is shortened without a signal; the next one, starting at the
  // limit, raises it. A count of one shows that nothing was tried after that.
  EXPECT_EQ(g_alem_do_limite, 1);
  EXPECT_EQ(d.aberto, 0);
  EXPECT_EQ(fs::file_size("cheio.log"), 64u << 10);
  GENLOG_desinstala(&d);
}

// A line the disk takes only part of (the file size limit falls inside it)
// is cut back, in an append-mode file and in a fixed-size one (its fill
// put back): the lines before stay byte for byte, and the next line, once
// there is room, is written whole on a line of its own.
TEST_F(Genlog, ALineTheDiskCannotTakeWholeIsCutBack) {
  struct Caso {
    const char* nome;
    uint8_t modo;
    int64_t tamanho;
  };
  // Size 0 with mode 0x21 is the append file; 600 bytes with mode 0x20 is the fixed-size one,
  // whose text must leave room for the lines below.
  for (const Caso& c : {Caso{"append", 0x21, 0}, Caso{"fixed size", 0x20, 600}}) {
    SCOPED_TRACE(c.nome);
    ::unlink("cheio.log");
    GENLOG_def d{"LGX", "cheio.log", nullptr, 0x42, 0, c.modo, 0, c.tamanho, 26, 0, 0};
    GENLOG_instala(&d, 0);
    GENLOG_puts(&d, "antes");
    const std::string antes = yvtest::read_file("cheio.log");
    // A fixed-size file is 600 bytes long at any moment, so the end of its text comes from
    // posicao; in the append file it is the file's length.
    const std::size_t escrito = c.tamanho > 0 ? static_cast<std::size_t>(d.posicao) : antes.size();
    {
      // Ten bytes past the end of the text is less than the prefix and text of the line, so the
      // limit falls inside it.
      yvtest::FileSizeLimit disco(escrito + 10);
      GENLOG_puts(&d, "uma linha longa demais para o disco");
    }
    EXPECT_EQ(yvtest::read_file("cheio.log"), antes);
    GENLOG_puts(&d, "depois");
    std::string esperado = antes.substr(0, escrito) + linha42("depois");
    // What lies beyond the new line must still be the old fill, taken from the same offset of the
    // earlier content. This also keeps the expected length at 600.
    if (c.tamanho > 0) esperado += antes.substr(esperado.size());
    EXPECT_EQ(yvtest::read_file("cheio.log"), esperado);
    GENLOG_desinstala(&d);
  }
}

// A line a crash cut short at the end of the file (no line feed after it)
// is ended when the file is opened again: the next line starts a line of
// its own, and no byte of the torn one is removed.
TEST_F(Genlog, ALineTornByACrashIsEndedBeforeTheNext) {
  // Closed after every line: nothing of the record stays open meanwhile.
  GENLOG_def d{"LGX", "cortado.log", nullptr, 0x42, 0, 0x25, 0, 0, 26, 0, 0};
  GENLOG_instala(&d, 0);
  GENLOG_puts(&d, "inteira");
  // A tail with neither CR nor LF, as an interrupted write leaves it. It can be added from outside
  // because the record holds no open file here.
  const std::string antes = yvtest::read_file("cortado.log") + "AKU 77 met";
  yvtest::write_file("cortado.log", antes);
  GENLOG_puts(&d, "depois");
  // The inserted CR LF comes between the torn text and the new prefix; without it both would share
  // one line.
  EXPECT_EQ(yvtest::read_file("cortado.log"), antes + "\r\n" + linha42("depois"));
  GENLOG_desinstala(&d);
}

// On 1 March 2024 a daily log keeps 19 February on and deletes 18 February
// back to 21 December 2023, across the leap day; older files are not looked at.
TEST_F(Genlog, DailyRetentionAcrossALeapDay) {
  // With 11 days kept, 29 February is the first and 19 February the eleventh. The 60 days after
  // that are 18 in February, 31 in January and 11 in December, which ends at the 21st.
  yvtest::fakeclock_set(1, 3, 2024, 8, 0, 0);
  fs::create_directories(base + "/LG");
  std::set<std::string> todos;
  // Starts at noon UTC and steps by 86400 seconds, so each turn names one new date. The last is 2
  // March, a day ahead of the set clock, and it must survive too.
  for (std::time_t t = 1698840000; t < 1709424000; t += 86400) {  // 1 Nov 2023 .. 2 Mar 2024
    struct tm g;
    ::gmtime_r(&t, &g);
    char nome[16];
    std::strftime(nome, sizeof nome, "%Y%m%d", &g);
    todos.insert(nome);
    yvtest::write_file(base + "/LG/" + nome + ".YL1", "x");
  }
  // Checks the test's own data: without a file for 29 February the leap day would not be
  // exercised.
  ASSERT_TRUE(todos.count("20240229"));
  GENLOG_def d{"LG", "LG", nullptr, 0x42, 0, 0x0D, 0, 0, 26, 0, 0};
  GENLOG_instala(&d, 0);
  GENLOG_desinstala(&d);
  // Both fields were given as 0; installing the record fills in the defaults that the expected set
  // is built on.
  EXPECT_EQ(d.manter, 11);
  EXPECT_EQ(d.apagar, 60);
  std::set<std::string> ficaram;
  for (auto& e : fs::directory_iterator(base + "/LG")) ficaram.insert(e.path().stem().string());
  std::set<std::string> esperado;
  // Names of the form yyyymmdd have one width, so comparing them as strings compares the dates.
  for (const std::string& n : todos)
    if (n <= "20231220" || n >= "20240219") esperado.insert(n);
  EXPECT_EQ(ficaram, esperado);
}

TEST_F(Genlog, MonthlyRetentionDefaults) {
  // The 31st is a demanding day for month steps: one month back would be 31 February, which normal
  // date arithmetic turns into 2 March.
  yvtest::fakeclock_set(31, 3, 2024, 8, 0, 0);
  fs::create_directories(base + "/LM");
  for (const char* m : {"20231100", "20231200", "20240100", "20240200", "20240300"})
    yvtest::write_file(base + "/LM/" + m + ".YL1", "x");
  GENLOG_def d{"LM", "LM", nullptr, 0x42, 0, 0x1D, 0, 0, 26, 0, 0};
  GENLOG_instala(&d, 0);
  GENLOG_desinstala(&d);
  std::set<std::string> ficaram;
  for (auto& e : fs::directory_iterator(base + "/LM")) ficaram.insert(e.path().stem().string());
  // This month and the one before stay and the two before those go. November is older than the
  // range looked at, so it stays as well.
  EXPECT_EQ(ficaram, (std::set<std::string>{"20231100", "20240200", "20240300"}));
}

// Bits 0x01, 0x02 and 0x04 each silence one level. The return value and the file content are
// checked together, so a call cannot report one thing and do another.
TEST_F(Genlog, OptionBitsDropLevels) {
  struct Case {
    uint8_t opcoes;
    bool nivel0, nivel1, nivel2;
  };
  const Case cases[] = {{0x00, true, true, true}, {0x01, false, true, true},
                        {0x02, true, false, true}, {0x04, true, true, false}, {0x07, false, false, false}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.opcoes));
    std::string nome = "o" + std::to_string(i++) + ".log";
    GENLOG_def d = canal_simples(nome.c_str(), 0x42);
    d.opcoes = c.opcoes;
    GENLOG_instala(&d, 0);
    std::string linhas;
    // Expects 0 for a written line and collects its text, so linhas ends up holding what this set
    // of bits lets through, in call order.
    auto espera = [&](bool escrito, int r, const std::string& texto) {
      EXPECT_EQ(r == 0, escrito) << texto;
      if (escrito) linhas += texto;
    };
    espera(c.nivel0, nivel(GENLOG_print, &d, "p0"), linha42("p0"));
    espera(c.nivel0, nivel(GENLOG_p_print, &d, "pp0"), linha42("pp0"));
    espera(c.nivel0, GENLOG_printf(&d, "f0"), linha42("f0"));
    espera(c.nivel1, nivel(GENLOG_print1, &d, "p1"), linha42("p1"));
    espera(c.nivel2, nivel(GENLOG_p_print2, &d, "p2"), linha42("p2"));
    espera(c.nivel0, GENLOG_dump0(&d, "d0", nullptr, "A", 1), linha42("d0[1]41 A"));
    espera(c.nivel1, GENLOG_opc_dump1(&d, "d1", nullptr, "A", 1, GENLOG_DUMP_TEXTO), linha42("d1[1]A"));
    espera(c.nivel2, GENLOG_dump2(&d, "d2", nullptr, "A", 1), linha42("d2[1]41 A"));
    // Never dropped.
    escreve(&d, "%s", "fmt");
    GENLOG_dump(&d, "d", nullptr, "A", 1);
    linhas += linha42("fmt") + linha42("d[1]41 A");
    GENLOG_desinstala(&d);
    char cab[80];
    std::snprintf(cab, sizeof cab, "~$|LGX|66|%u|33|0|0|26|0|0|\r\n", c.opcoes);
    expect_arquivo(nome, cab + kCriadoSemRotulo + tid() + " LGX criado(lnx){T}.\r\n" + linhas + "AKU " + tid() +
                             " LGX fechado{T}.\r\n");
  }
}

// Covers the edges of the three layouts: a full single line, one byte more than a line, ten lines
// for the padded counter, both option bits together, and an empty block.
TEST_F(Genlog, DumpLayouts) {
  std::string b24, b25, b240;
  // The first 24 bytes are the letters a to x; from there each byte has its own index as value, 24
  // to 239, which mixes printable and unprintable ones.
  for (int i = 0; i < 240; ++i) b240 += static_cast<char>(i < 24 ? 'a' + i % 26 : i);
  b24 = b240.substr(0, 24);
  b25 = b240.substr(0, 24) + "\x01";
  GENLOG_def d = canal_simples("dump.log", 0x42);
  GENLOG_instala(&d, 0);
  GENLOG_dump(&d, "T", "s", b24.data(), 24);
  GENLOG_dump(&d, "T", nullptr, b25.data(), 25);
  GENLOG_opc_dump(&d, "X", nullptr, b240.data(), 240, 0);
  GENLOG_opc_dump(&d, "H", nullptr, b240.data(), 33, GENLOG_DUMP_HEX);
  GENLOG_opc_dump(&d, "", nullptr, "AB\r\nC", 5, GENLOG_DUMP_TEXTO);
  // With both bits set the text layout must win, so the expected line is "[3]ABC" and not hex
  // digits.
  GENLOG_opc_dump(&d, nullptr, nullptr, "ABC", 3, GENLOG_DUMP_TEXTO | GENLOG_DUMP_HEX);
  GENLOG_opc_dump(&d, "B", nullptr, "\x01\xff", 2, GENLOG_DUMP_TEXTO);
  GENLOG_dump(&d, "X", nullptr, "", 0);
  GENLOG_desinstala(&d);

  const std::string hex24 = "6162636465666768-696A6B6C6D6E6F70-7172737475767778";
  // Exactly 24 bytes fill one line and show no counter. The 25th opens a second line, whose 48
  // blanks keep its ASCII column under the first.
  std::string esperado = linha42("Ts[24]" + hex24 + " abcdefghijklmnopqrstuvwx") +
                         linha42("T[25;1/2]" + hex24 + " abcdefghijklmnopqrstuvwx") +
                         linha42("T[25;2/2]01" + std::string(48, ' ') + " .");
  for (int l = 0; l < 10; ++l) {
    std::string h, a;
    // Builds the line separately from the logger's own code, so a mistake in its grouping or in
    // its printable range shows as a difference.
    for (int j = 0; j < 24; ++j) {
      unsigned char c = static_cast<unsigned char>(b240[static_cast<std::size_t>(l * 24 + j)]);
      char x[3];
      std::snprintf(x, sizeof x, "%02X", c);
      h += std::string(j == 8 || j == 16 ? "-" : "") + x;
      a += c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
    }
    char cont[16];
    // The width of two gives "; 1/10" for the first line and ";10/10" for the last.
    std::snprintf(cont, sizeof cont, ";%2d/10", l + 1);
    esperado += linha42("X[240" + std::string(cont) + "]" + h + " " + a);
  }
  // 33 bytes make a full hex line of 32 and one byte, 0x20. In the five-byte text the line feed
  // ends the first line and "C" makes a second, so the start and end lines appear.
  esperado += linha42("H[33;1/2]" + hex24 + "-18191A1B1C1D1E1F") + linha42("H[33;2/2]20") +
              linha42("[5*i]") + linha42("AB[CR][LF]") + linha42("C") + linha42("[5*f]") + linha42("[3]ABC") +
              linha42("B[2][01][FF]") + linha42("X[t=0].");
  expect_arquivo("dump.log", "~$|LGX|66|0|33|0|0|26|0|0|\r\n" + kCriadoSemRotulo + tid() +
                                 " LGX criado(lnx){T}.\r\n" + esperado + "AKU " + tid() + " LGX fechado{T}.\r\n");
}

TEST_F(Genlog, TextDumpCutsAt120BytesAndLinesAt499) {
  GENLOG_def d = canal_simples("t.log", 0x42);
  GENLOG_instala(&d, 0);
  std::string dados(130, 'z');
  GENLOG_opc_dump(&d, "T", nullptr, dados.data(), 130, GENLOG_DUMP_TEXTO);
  // An unprintable byte takes four characters, which shows that the cut goes by source bytes: 120
  // and 10 again, not fewer for the wider text.
  std::string altos(130, '\x90');
  GENLOG_opc_dump(&d, "", nullptr, altos.data(), 130, GENLOG_DUMP_TEXTO);
  GENLOG_desinstala(&d);
  std::string quatros;
  for (int i = 0; i < 120; ++i) quatros += "[90]";
  // The 120 bytes come to 480 characters, so taking the first 499 removes nothing and the line is
  // expected complete.
  expect_arquivo("t.log", "~$|LGX|66|0|33|0|0|26|0|0|\r\n" + kCriadoSemRotulo + tid() + " LGX criado(lnx){T}.\r\n" +
                              linha42("T[130*i]") + linha42(std::string(120, 'z')) + linha42(std::string(10, 'z')) +
                              linha42("T[130*f]") + linha42("[130*i]") + linha42(quatros.substr(0, 499)) +
                              linha42("[90][90][90][90][90][90][90][90][90][90]") + linha42("[130*f]") + "AKU " +
                              tid() + " LGX fechado{T}.\r\n");
}

// Walks one buffer through overflow, write-out, discard and removal, counting drops at each stage.
// Order matters here: each "--Descarte" value depends on what the earlier calls left behind.
TEST_F(Genlog, LineBufferKeepsTheLastLinesAndCountsTheRest) {
  GENLOG_def d = canal_simples("b.log", 0x42);
  GENLOG_bufcirc_ativa(&d, 3);  // never installed: left alone
  EXPECT_EQ(d.estado, nullptr);
  GENLOG_instala(&d, 0);
  GENLOG_bufcirc_ativa(&d, 3);
  // Five lines for three slots: l1 and l2 are pushed out and counted.
  for (int i = 1; i <= 5; ++i) GENLOG_printf(&d, "l%d", i);
  // Read before the write-out, to show that nothing but the header and creation banner has reached
  // the file.
  const std::string vazio = yvtest::read_file("b.log");
  GENLOG_bufcirc_flush(&d);
  GENLOG_printf(&d, "h1");
  GENLOG_printf(&d, "h2");
  GENLOG_bufcirc_descarta(&d);
  // Nothing is held any more, yet the two lines just dropped must still be reported by a count
  // line of their own.
  GENLOG_bufcirc_flush(&d);
  GENLOG_printf(&d, "kept");
  GENLOG_printf(&d, "lost");
  GENLOG_bufcirc_descarta(&d);
  // Deactivating writes out as well. "kept" was dropped together with "lost", so the second count
  // of 2 appears and neither text does.
  GENLOG_bufcirc_desativa(&d);
  GENLOG_printf(&d, "direct");
  GENLOG_bufcirc_ativa(&d, 2);
  // Uninstalling with a line still held drops it and reports it: the file ends with a count of 1
  // ahead of the closing banner.
  GENLOG_printf(&d, "held at the end");
  GENLOG_desinstala(&d);
  const std::string cab = "~$|LGX|66|0|33|0|0|26|0|0|\r\n" + kCriadoSemRotulo + tid() + " LGX criado(lnx){T}.\r\n";
  EXPECT_EQ(vazio, com_carimbos(cab, vazio, inicio)) << "held lines are not in the file";
  expect_arquivo("b.log", cab + "--Descarte=2.\r\n" + linha42("l3") + linha42("l4") + linha42("l5") +
                              "--Descarte=2.\r\n" + "--Descarte=2.\r\n" + linha42("direct") + "--Descarte=1.\r\n" +
                              "AKU " + tid() + " LGX fechado{T}.\r\n");
}

TEST_F(Genlog, ThreadsNeverInterleaveInsideALine) {
  GENLOG_def d = canal_simples("m.log", 0x42);
  GENLOG_instala(&d, 0);
  std::vector<std::thread> ts;
  std::vector<std::string> ids(4);
  // Each thread fills its own element of ids, sized beforehand, so no lock is needed for them.
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&, t] {
      ids[static_cast<std::size_t>(t)] = tid();
      for (int i = 0; i < 50; ++i) GENLOG_printf(&d, "t%d-%02d-%s", t, i, std::string(40, 'a' + t).c_str());
    });
  for (auto& th : ts) th.join();
  GENLOG_desinstala(&d);
  std::string arquivo = yvtest::read_file("m.log");
  int achadas = 0;
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 50; ++i) {
      char texto[80];
      std::snprintf(texto, sizeof texto, "t%d-%02d-%s", t, i, std::string(40, 'a' + t).c_str());
      // The leading line feed ties the match to the start of a line and the CR LF to its end, so
      // text of another thread in between would break it.
      achadas += arquivo.find("\nAKU " + ids[static_cast<std::size_t>(t)] + " " + texto + "\r\n") != std::string::npos;
    }
  EXPECT_EQ(achadas, 200);
}

// A child made by fork writes its own thread id, not the one its parent's
// thread had before the fork.
TEST_F(Genlog, ForkedChildWritesItsOwnThreadId) {
  GENLOG_def d = canal_simples("f.log", 0x42);
  GENLOG_instala(&d, 0);
  // The parent writes before the fork, so an id remembered from this call would be inherited by
  // the child and show up in its line.
  GENLOG_puts(&d, "pai");
  const pid_t filho = ::fork();
  if (filho == 0) {
    // The child leaves through _exit, which runs no test teardown and does not write the parent's
    // pending stdio output a second time.
    GENLOG_puts(&d, "filho");
    ::_exit(0);
  }
  ASSERT_GT(filho, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  GENLOG_puts(&d, "pai de novo");
  GENLOG_desinstala(&d);
  const std::string arquivo = yvtest::read_file("f.log");
  EXPECT_NE(arquivo.find("AKU " + tid() + " pai\r\n"), std::string::npos);
  // In a new process the thread id of the one thread equals the process id, so the value fork
  // returned is what the line must show.
  EXPECT_NE(arquivo.find("AKU " + std::to_string(filho) + " filho\r\n"), std::string::npos);
  EXPECT_NE(arquivo.find("AKU " + tid() + " pai de novo\r\n"), std::string::npos);
}

// Mode 0x01 writes opening and closing banners on a single file. The first part of the test fills
// it, then a new day starts it over.
TEST_F(Genlog, OpenAndCloseBannersAndRestart) {
  GENLOG_def d{"LGK", "k.log", nullptr, 0x42, 0, 0x01, 0, 0, 26, 0, 0};
  GENLOG_instala(&d, 0);
  GENLOG_puts(&d, "antes");
  GENLOG_fech_com_texto(&d, "pausa");
  GENLOG_fecha(&d);  // already closed: nothing
  GENLOG_puts(&d, "depois");
  // "antes", "pausa" and "depois" all go with the deleted file. The expected text therefore starts
  // again from the header and holds "novo" alone.
  GENLOG_inicio_dia(&d);  // a single file is deleted and begun again
  GENLOG_puts(&d, "novo");
  GENLOG_desinstala(&d);
  const std::string t = tid();
  expect_arquivo("k.log", "~$|LGK|66|0|1|0|0|26|0|0|\r\n" + kCriadoSemRotulo + t + " LGK criado(lnx){T}.\r\n" +
                              "\r\nAKU " + t + " LGK aberto(lnx){T}.\r\n" + linha42("novo") + "AKU " + t +
                              " LGK fechado{T}.\r\nAKU " + t + " LGK desinstalado{T}.\r\n");
}

// With this option the file is named from time() and not from the clock the fixture sets, so the
// name is worked out here from the real local date.
TEST_F(Genlog, TimeClockSourceNamesTodaysFile) {
  GENLOG_def d = canal_diario();
  d.opcoes = GENLOG_OPC_TIME;
  GENLOG_instala(&d, 0);
  GENLOG_desinstala(&d);
  time_t agora = ::time(nullptr);
  struct tm l;
  ::localtime_r(&agora, &l);
  char nome[16];
  std::strftime(nome, sizeof nome, "%Y%m%d", &l);
  EXPECT_TRUE(fs::exists(base + "/LGSOAP/" + nome + ".YL1"));
}

TEST(GenlogHelpers, CompactCodeAndMirror) {
  struct Case {
    unsigned v;
    char c;
  };
  // Both ends of each range, plus 62 as the first value without a character of its own.
  for (const Case& c : {Case{0, '0'}, {9, '9'}, {10, 'A'}, {35, 'Z'}, {36, 'a'}, {61, 'z'}, {62, '?'}, {999, '?'}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(GENLOG_byte_compactado(c.v), c.c);
  }
  // The nibbles 5 and 9 read as 59, which is 23 places after 'a'.
  EXPECT_EQ(GENLOG_bcd_compactado(0x59), 'x');
  EXPECT_EQ(GENLOG_embaralha_caracter('A', 'A', 'Z'), 'Z');
  EXPECT_EQ(GENLOG_embaralha_caracter('1', 'A', 'Z'), '1');
  // Mirroring twice must restore the character; that is what lets one function serve both
  // directions.
  EXPECT_EQ(GENLOG_embaralha_caracter(GENLOG_embaralha_caracter('q', ' ', '~'), ' ', '~'), 'q');
}

// Every .YL1 and .YL0 of the log directory goes into the archive under the
// log's name, through the selector and the archive library it loads.
TEST_F(Genlog, ZipaArchivesEveryLogFileOfTheDirectory) {
  if (!fs::exists(yvtest::libdir() + "/libyvarchive.so.u64")) GTEST_SKIP() << "archive library not built";
  fs::create_directories(base + "/LGSOAP");
  yvtest::write_file(base + "/LGSOAP/20261205.YL1", "old day\r\n");
  yvtest::write_file(base + "/LGSOAP/20261130.YL0", "older\r\n");
  // Neither .YL1 nor .YL0, so it must be missing from the unpacked folder.
  yvtest::write_file(base + "/LGSOAP/notes.txt", "not a log\r\n");
  GENLOG_def d = canal_diario();
  GENLOG_instala(&d, 0);
  GENLOG_printf(&d, "before");

  YZIP_holder h{};
  // The calls have a fixed order: start the session, configure the archive, let the log add its
  // files, close the archive, end the session.
  ASSERT_EQ(YZIPx_sessao_inicia(&h), 0);
  fs::create_directory("arc");
  ASSERT_EQ(YZIPx_configura(&h, "arc", nullptr, "logs.gz", 0), 0);
  GENLOG_zipa(&d, &h);
  ASSERT_EQ(YZIPx_fecha_zip(&h), 0);
  YZIPx_sessao_encerra(&h);
  GENLOG_printf(&d, "after");
  GENLOG_desinstala(&d);

  fs::create_directory("out");
  ASSERT_EQ(YZIPx_unzip_arq("arc/logs.gz", "out", 0, nullptr, nullptr), 0);
  std::set<std::string> nomes;
  for (auto& e : fs::directory_iterator("out/LGSOAP")) nomes.insert(e.path().filename().string());
  EXPECT_EQ(nomes, (std::set<std::string>{"20261130.YL0", "20261205.YL1", "20261214.YL1"}));
  EXPECT_EQ(yvtest::read_file("out/LGSOAP/20261205.YL1"), "old day\r\n");
  const std::string t = tid();
  // Shared by the archived copy and the live file. The "zip." line is already in the copy, so it
  // is written before today's file is read.
  const std::string hoje = "~$|LGSOAP|66|0|13|0|102400|26|12|10|\r\n" + kCriadoSemRotulo + t +
                           " LGSOAP criado(lnx){T}.\r\n\r\nAKU " + t + " LGSOAP aberto(lnx){T}.\r\n" +
                           linha42("before") + linha42("zip.");
  expect_arquivo("out/LGSOAP/20261214.YL1", hoje);
  // The files stay, and the log goes on in today's file.
  expect_arquivo(base + "/LGSOAP/20261214.YL1",
                 hoje + linha42("after") + "AKU " + t + " LGSOAP desinstalado{T}.\r\n");
}

// Only the last level of the log directory is created; until the folder
// exists every byte is dropped, and the next write after it appears opens
// the file (the "aberto(lnx)" banner was already handled and is not repeated).
TEST_F(Genlog, MissingDirectoryDropsBytesUntilItExists) {
  // Neither "a" nor "a/b" exists under the base, so creating the last level alone cannot succeed.
  GENLOG_def d{"LGD", "a/b", nullptr, 0x42, 0, 0x0D, 0, 0, 26, 0, 0};
  GENLOG_instala(&d, 0);
  GENLOG_printf(&d, "lost");
  EXPECT_FALSE(fs::exists(base + "/a"));
  fs::create_directories(base + "/a/b");
  GENLOG_printf(&d, "found");
  GENLOG_desinstala(&d);
  // The 11 and 60 in the header are the defaults filled in for the zeros given. "lost" was written
  // while there was no file, and it is not caught up later.
  expect_arquivo(base + "/a/b/20261214.YL1", "~$|LGD|66|0|13|0|0|26|11|60|\r\n" + kCriadoSemRotulo + tid() +
                                                 " LGD criado(lnx){T}.\r\n" + linha42("found") + "AKU " + tid() +
                                                 " LGD desinstalado{T}.\r\n");
}

// First a null record at each kind of entry point, then a valid record with null texts, a null
// format and a null block.
TEST(GenlogHelpers, NullRecordsAndTextsAreHarmless) {
  GENLOG_instala(nullptr, 0);
  // A null record counts as a dropped line, so the result is not 0.
  EXPECT_NE(GENLOG_printf(nullptr, "x"), 0);
  EXPECT_NE(GENLOG_dump0(nullptr, "t", nullptr, "a", 1), 0);
  GENLOG_puts(nullptr, "x");
  GENLOG_dump(nullptr, nullptr, nullptr, nullptr, 5);
  GENLOG_bufcirc_ativa(nullptr, 3);
  GENLOG_zipa(nullptr, nullptr);
  GENLOG_desinstala(nullptr);
  // Filled beforehand to show that the result is emptied and not merely left as it was.
  char dir[GENLOG_TAM_PATH] = "junk";
  EXPECT_STREQ(GENLOG_monta_path(nullptr, dir), "");
  EXPECT_EQ(GENLOG_monta_path(nullptr, nullptr), nullptr);

  // A null text, a null format and a null block with a length write safely.
  yvtest::fakeclock_set(14, 12, 2026, 10, 20, 30);
  GENLOG_def d{"LGN", "n.log", nullptr, 0x42, 0, 0x21, 0, 0, 26, 0, 0};
  GENLOG_instala(&d, 0);
  // The null text and the null format each give a line with a prefix and nothing after it.
  GENLOG_puts(&d, nullptr);
  GENLOG_printf(&d, nullptr);
  GENLOG_dump(&d, "T", nullptr, nullptr, 5);
  GENLOG_desinstala(&d);
  const std::string t = tid();
  // Called directly with 0 as start time, since this test does not use the fixture that records
  // one.
  genlog_teste::expect_arquivo("n.log", "~$|LGN|66|0|33|0|0|26|0|0|\r\n" + kCriadoSemRotulo + t +
                                            " LGN criado(lnx){T}.\r\n" + linha42("") + linha42("") +
                                            linha42("T[t=0].") + "AKU " + t + " LGN fechado{T}.\r\n",
                               0);
}

// 32 threads write lines and dumps into one record at once while another
// closes its file again and again, and 8 more write into a second record
// through its line buffer while another writes the buffer out or drops it:
// every line and dump of the first lands whole and once; every line of the
// second lands once or is counted in a "--Descarte" line, none lost unsaid.
TEST_F(Genlog, ThirtyTwoThreadsAtOnceWithClosesAndTheLineBuffer) {
  constexpr int kEscritores = 32, kLinhas = 30, kNoBuffer = 8;
  GENLOG_def d = canal_simples("m.log", 0x42);
  GENLOG_def b = canal_simples("b.log", 0x42);
  GENLOG_instala(&d, 0);
  GENLOG_instala(&b, 0);
  // Sixteen slots for eight writers of 30 lines each, 240 in all, so overflow is likely on top of
  // the deliberate drops.
  GENLOG_bufcirc_ativa(&b, 16);
  // 24 bytes, the most that fits one dump line, so a dump can be searched for as a single line
  // without a counter.
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWX";
  auto texto = [](int t, int i) { return "t" + std::to_string(t) + "-" + std::to_string(i) + "-" + std::string(40, 'a' + t % 26); };
  auto titulo = [](int t, int i) { return "d" + std::to_string(t) + "-" + std::to_string(i); };
  std::vector<std::string> ids(kEscritores + kNoBuffer);
  std::atomic<bool> para{false};
  std::thread fechador([&] {
    while (!para) {
      // Closes the file between other threads' lines; the writers have to open it again on demand
      // without losing or repeating one.
      GENLOG_fecha(&d);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread descarregador([&] {
    for (int i = 0; !para; ++i) {
      // Two write-outs, then one discard, so both ways of emptying the ring meet the writers.
      if (i % 3 == 2)
        GENLOG_bufcirc_descarta(&b);
      else
        GENLOG_bufcirc_flush(&b);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> ts;
  for (int t = 0; t < kEscritores + kNoBuffer; ++t)
    ts.emplace_back([&, t] {
      ids[static_cast<std::size_t>(t)] = tid();
      // Threads from 32 up write to the buffered record. The others write to the first one, with
      // each fifth entry a dump, which gives 6 dumps and 24 lines per thread.
      for (int i = 0; i < kLinhas; ++i) {
        if (t >= kEscritores)
          GENLOG_printf(&b, "b%d-%d", t, i);
        else if (i % 5 == 4)
          GENLOG_dump(&d, titulo(t, i).c_str(), "", bytes.data(), static_cast<int>(bytes.size()));
        else
          GENLOG_printf(&d, "%s", texto(t, i).c_str());
      }
    });
  for (auto& th : ts) th.join();
  // Set after the writers have ended, so the closing and emptying threads keep running for as long
  // as there are lines to disturb.
  para = true;
  fechador.join();
  descarregador.join();
  // Writes out what is still held together with the last count, before uninstalling, so that the
  // sums below are complete.
  GENLOG_bufcirc_desativa(&b);
  GENLOG_desinstala(&d);
  GENLOG_desinstala(&b);

  const std::string m = yvtest::read_file("m.log");
  const std::string hex = "4142434445464748-494A4B4C4D4E4F50-5152535455565758";
  int erradas = 0;
  for (int t = 0; t < kEscritores; ++t)
    for (int i = 0; i < kLinhas; ++i) {
      const std::string corpo = i % 5 == 4 ? titulo(t, i) + "[24]" + hex + " " + bytes : texto(t, i);
      // Anything other than one match is an error, so a lost line and a doubled one both count.
      erradas += conta(m, "\nAKU " + ids[static_cast<std::size_t>(t)] + " " + corpo + "\r\n") != 1;
    }
  EXPECT_EQ(erradas, 0);

  const std::string a = yvtest::read_file("b.log");
  long descartadas = 0;
  // The marker is 11 characters long, so the number starts at p + 11, and stol stops at the full
  // stop after it.
  for (std::size_t p = a.find("--Descarte="); p != std::string::npos; p = a.find("--Descarte=", p + 1))
    descartadas += std::stol(a.substr(p + 11));
  int presentes = 0, repetidas = 0;
  for (int t = kEscritores; t < kEscritores + kNoBuffer; ++t)
    for (int i = 0; i < kLinhas; ++i) {
      // The CR LF at the end keeps entry 1 from also matching entries 10 to 19.
      const int n = conta(a, "AKU " + ids[static_cast<std::size_t>(t)] + " b" + std::to_string(t) + "-" +
                                          std::to_string(i) + "\r\n");
      presentes += n;
      repetidas += n > 1;
    }
  EXPECT_EQ(repetidas, 0);
  // Lines found plus lines reported as dropped must give 8 * 30 = 240. How they divide depends on
  // timing, so only the sum is fixed.
  EXPECT_EQ(presentes + descartadas, kNoBuffer * kLinhas) << a;
}
