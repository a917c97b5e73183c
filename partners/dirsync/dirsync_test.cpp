// Tests of the directory distribution: real mkisofs, zsyncmake, zsync, rsync
// and wget against a loopback file server; mount and umount are recording
// programs (mount unpacks the image with bsdtar), so nothing is mounted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dirsync.h"
#include "yv_spawn.hpp"
#include "yvtest.hpp"

namespace {

namespace fs = std::filesystem;
using yvtest::read_file;
using yvtest::write_file;

// Appends "<name> <arg> <arg>..." to chamadas.txt and exits with the status
// in <name>.status; mount unpacks an existing image into the mount point,
// umount empties the mount point.
constexpr const char* kPrograma = R"(#!/bin/sh
PATH=/usr/bin:/bin
d=$(dirname "$0")/..
n=$(basename "$0")
{ printf '%s' "$n"; for a in "$@"; do printf ' <%s>' "$a"; done; printf '\n'; } >> "$d/chamadas.txt"
s=$(cat "$d/$n.status" 2>/dev/null || echo 0)
if [ "$s" = 0 ] && [ "$n" = mount ] && [ -f "$3" ]; then bsdtar -xf "$3" -C "$4" || exit 32; fi
if [ "$n" = umount ]; then find "$1" -mindepth 1 -delete; fi
exit $s
)";

// The first seven entries stand in the same order as kProgramas, because so_gravadores pairs the
// two tables by index. The mount point comes last since no program belongs to it. The entries are
// writable buffers shared by the whole process, hence the saving and restoring in the fixture.
char* const kAjustes[] = {YELSINC_prog_mkisofs, YELSINC_prog_zsyncmake, YELSINC_prog_zsync,
                          YELSINC_prog_mount,   YELSINC_prog_umount,    YELSINC_prog_rsync,
                          YELSINC_prog_wget,    YELSINC_ponto_montagem};
// Must keep the order of kAjustes: index 3, for instance, is mount in both tables.
const char* const kProgramas[] = {"mkisofs", "zsyncmake", "zsync", "mount", "umount", "rsync", "wget"};

// Writes into the buffer in place, so the tested code sees the new value at its next use. A value
// that does not fit in YELSINC_TAM_AJUSTE bytes, end mark included, is cut without notice.
void ajusta(char* ajuste, const std::string& valor) {
  std::snprintf(ajuste, YELSINC_TAM_AJUSTE, "%s", valor.c_str());
}

// The newline that ends the text adds no empty last element: "a\nb\n" gives two lines, and an
// empty text gives none.
std::vector<std::string> linhas(const std::string& texto) {
  std::vector<std::string> v;
  std::istringstream s(texto);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// Keeps the process-wide settings from leaking between tests: SetUp saves them and points mount
// and umount at recording programs, TearDown puts them back. The other programs stay the real ones
// unless a test calls so_gravadores.
class Dirsync : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the first ajusta below, as copies of the text; pointers into the buffers would
    // follow the later changes.
    for (std::size_t i = 0; i < std::size(kAjustes); ++i) originais_.emplace_back(kAjustes[i]);
    yvtest::log_base_here();
    aqui_ = fs::current_path().string();
    fs::create_directory("bin");
    for (const char* n : kProgramas) {
      const std::string p = "bin/" + std::string(n);
      // One script serves all seven names: it learns from its own file name which program it
      // stands for and which status file to read.
      write_file(p, kPrograma);
      ::chmod(p.c_str(), 0755);
    }
    ajusta(YELSINC_prog_mount, aqui_ + "/bin/mount");
    ajusta(YELSINC_prog_umount, aqui_ + "/bin/umount");
    // Like /mnt on a checkout, the mount point's parent exists.
    fs::create_directory("mnt");
    // The trailing slash matters to rsync, which then copies what is inside the mount point and
    // not the directory itself. The directory disk is left for the tested code to create.
    ajusta(YELSINC_ponto_montagem, aqui_ + "/mnt/disk/");
  }
  void TearDown() override {
    // The guard matters beyond saving a call: kill with -1, the value when no server was started,
    // would signal every process the user may signal.
    if (servidor_ > 0) {
      ::kill(servidor_, SIGTERM);
      // Collects the ended server, so that it does not stay behind as a zombie of the test
      // process.
      yv::wait_child(servidor_);
    }
    for (std::size_t i = 0; i < std::size(kAjustes); ++i) ajusta(kAjustes[i], originais_[i]);
  }
  // Every program a recording one of bin/.
  void so_gravadores() {
    // Runs over kProgramas, which is one shorter than kAjustes, so the mount point set by SetUp
    // stays as it is.
    for (std::size_t i = 0; i < std::size(kProgramas); ++i) ajusta(kAjustes[i], aqui_ + "/bin/" + kProgramas[i]);
  }
  // One element for each program run, in the order of the runs. The script writes to the parent of
  // bin, which is the test's working directory.
  std::vector<std::string> chamadas() const { return linhas(read_file("chamadas.txt")); }
  std::string log() const { return yvtest::read_folder("base/LGYELSINC"); }

  // Serves the directory on a free loopback port; its URL. The server's
  // ready line is its port, read from a pipe: however long it takes to
  // start, and the end of the pipe if it dies first.
  std::string serve(const std::string& dir) {
    int fds[2];
    // Close-on-exec keeps the read end out of the server, which needs only the write end handed to
    // spawn.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return "";
    }
    // The parent's copy of the write end is closed right after the spawn. While it stayed open, a
    // server that died early would not end the pipe, and the read loop below would wait forever.
    yv::Spawn s = yv::spawn({"python3", YV_RANGE_SERVER, dir}, true, -1, fds[1]);
    ::close(fds[1]);
    EXPECT_GE(s.pid, 0) << std::strerror(s.error);
    // Stored before the wait for the ready line, so TearDown stops the server even if no port ever
    // arrives.
    servidor_ = s.pid;
    std::string linha;
    char c;
    for (;;) {
      ssize_t n = ::read(fds[0], &c, 1);
      // A signal that interrupts the read is no end of the pipe, so the read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      linha += c;
    }
    ::close(fds[0]);
    EXPECT_FALSE(linha.empty()) << "the file server ended before it listened";
    return "http://127.0.0.1:" + linha;
  }

  std::string aqui_;
  // Same order as kAjustes, which TearDown relies on.
  std::vector<std::string> originais_;
  pid_t servidor_ = -1;
};

TEST_F(Dirsync, ObjectKeepsCopies) {
  YELSINCP* o = nullptr;
  ASSERT_EQ(YELSINC_cria(&o), 0);
  EXPECT_EQ(o->path_base, nullptr);
  std::string base = "srv";
  EXPECT_EQ(YELSINC_guarda_path_base(o, base.c_str()), 0);
  // Changes the caller's buffer in place: had the object kept the pointer, the next check would
  // read "Xrv".
  base[0] = 'X';
  EXPECT_STREQ(o->path_base, "srv");
  // A null value is accepted and clears the field; only a null object is an error.
  EXPECT_EQ(YELSINC_guarda_path_base(o, nullptr), 0);
  EXPECT_EQ(o->path_base, nullptr);
  EXPECT_EQ(YELSINC_guarda_arq_controle(o, "A.CTL"), 0);
  EXPECT_EQ(YELSINC_guarda_path_base(nullptr, "x"), YELSINC_BASE_OBJETO_NULO);
  EXPECT_EQ(YELSINC_guarda_arq_controle(nullptr, "x"), YELSINC_CONTROLE_OBJETO_NULO);
  EXPECT_EQ(YELSINC_destroi(&o), 0);
  EXPECT_EQ(o, nullptr);
  // The first call set the pointer to null, and destroying a null one succeeds.
  EXPECT_EQ(YELSINC_destroi(&o), 0);
}

// "loja/promo" builds the image of "loja", whose metadata points at
// "loja/promo.iso"; the control file then lists it.
TEST_F(Dirsync, ServiceBuildsImageMetadataAndControlFile) {
  fs::create_directories("srv/loja");
  write_file("srv/loja/precos.txt", "1;2;3\n");
  YELSINCP* o = nullptr;
  ASSERT_EQ(YELSINC_cria(&o), 0);
  // No base path is set yet, so the service refuses before building anything.
  EXPECT_EQ(YELSINC_servico(o, "loja"), YELSINC_SEM_PATH_BASE);
  YELSINC_guarda_path_base(o, "srv");
  EXPECT_EQ(YELSINC_servico(o, "loja/promo"), 0);
  EXPECT_GT(fs::file_size("srv/loja.iso"), 0u);
  EXPECT_NE(read_file("srv/loja.iso.zsync").find("URL: loja/promo.iso\n"), std::string::npos);
  EXPECT_EQ(read_file("srv/YELSINC.CTL"), "loja.iso\n");
  YELSINC_guarda_arq_controle(o, "OUTRO.CTL");
  // Backslashes separate like slashes and a leading one is skipped, so this name again comes down
  // to "loja".
  EXPECT_EQ(YELSINC_servico(o, "\\loja\\x"), 0);
  EXPECT_EQ(read_file("srv/OUTRO.CTL"), "loja.iso\n");
  EXPECT_EQ(YELSINC_servico(o, ""), YELSINC_NOME_VAZIO);
  // Nothing but separators leaves no name, which counts as an empty one.
  EXPECT_EQ(YELSINC_servico(o, "/\\/"), YELSINC_NOME_VAZIO);
  EXPECT_EQ(YELSINC_servico(o, nullptr), YELSINC_NOME_VAZIO);
  EXPECT_EQ(YELSINC_servico(nullptr, "loja"), YELSINC_SEM_PATH_BASE);
  EXPECT_NE(log().find("[YELSINC]YELSINC_servico():falha path_base inválido"), std::string::npos);
  YELSINC_destroi(&o);
}

TEST_F(Dirsync, ControlFileListsImagesThroughATemporaryFile) {
  fs::create_directory("p");
  for (const char* n : {"A.ISO", "b.iso", "b.iso.zsync", "c.txt", "d.IsO.ZSYNC"}) write_file(std::string("p/") + n, "x");
  write_file("p/YELSINC.CTL", "antigo\n");
  // A second name for the same file contents. Replacing the control file by a rename leaves this
  // link on the old contents, while writing into it would change both.
  fs::create_hard_link("p/YELSINC.CTL", "velho");
  EXPECT_EQ(YELSINC_monta_arquivo_controle("p", "YELSINC.CTL"), 0);
  const auto l = linhas(read_file("p/YELSINC.CTL"));
  // Compared as a set because a directory is listed in no fixed order; the size check below
  // catches a repeated line that the set would hide.
  EXPECT_EQ(std::set<std::string>(l.begin(), l.end()), (std::set<std::string>{"A.ISO", "b.iso"}));
  EXPECT_EQ(l.size(), 2u);
  EXPECT_EQ(read_file("velho"), "antigo\n");  // replaced, not rewritten in place
  for (const auto& e : fs::directory_iterator("p")) EXPECT_EQ(e.path().filename().string().rfind("ysinc_", 0), std::string::npos);
  EXPECT_EQ(YELSINC_monta_arquivo_controle("falta", "YELSINC.CTL"), YELSINC_CONTROLE_DIRETORIO);
}

TEST_F(Dirsync, DeleteMatchesLowerCaseNamesOnly) {
  struct Case { const char* padrao; std::set<std::string> restam; };
  // The name is lowered before the comparison and the pattern is not: "*.iso" takes X.ISO too,
  // while "*.ISO" matches nothing. A pattern without a star may match just a part, as "z.t"
  // removes z.txt.
  const Case cases[] = {{"*.iso", {"z.txt"}}, {"*.ISO", {"X.ISO", "y.iso", "z.txt"}}, {"z.t", {"X.ISO", "y.iso"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padrao);
    fs::remove_all("p");
    fs::create_directory("p");
    for (const char* n : {"X.ISO", "y.iso", "z.txt"}) write_file(std::string("p/") + n, "x");
    EXPECT_EQ(YELSINC_del("p", c.padrao), 0);
    std::set<std::string> restam;
    for (const auto& e : fs::directory_iterator("p")) restam.insert(e.path().filename().string());
    EXPECT_EQ(restam, c.restam);
  }
  // A null pattern deletes nothing and is no error; X.ISO is still there from the last case.
  EXPECT_EQ(YELSINC_del("p", nullptr), 0);
  EXPECT_TRUE(fs::exists("p/X.ISO"));
  EXPECT_EQ(YELSINC_del("falta", "*.iso"), YELSINC_DEL_DIRETORIO);
}

// Each program gets exactly its argument vector, blanks and all; an exit
// status is only logged by the single steps and the service.
TEST_F(Dirsync, EveryProgramGetsExactlyItsArguments) {
  so_gravadores();
  // mkisofs will exit with 2, yet the service must return 0 and go on to zsyncmake. The status
  // shows up only in the log, checked at the end.
  write_file("mkisofs.status", "2");
  fs::create_directories("s p/loja");
  YELSINCP* o = nullptr;
  YELSINC_cria(&o);
  YELSINC_guarda_path_base(o, "s p");
  EXPECT_EQ(YELSINC_servico(o, "loja/promo"), 0);
  YELSINC_destroi(&o);
  fs::create_directory("D d");
  YELSINC_sincroniza("http://h/x", "pdv.iso", "D d");
  // The file name holds a blank and a semicolon, which a shell would split into a second command.
  // It must arrive as one argument.
  EXPECT_EQ(YELSINC_baixa_arq_ctrl("http://h/YELSINC.CTL", "l; rm -rf x.ctl"), 0);
  EXPECT_EQ(YELSINC_monta_iso("i.iso", "m", 5, nullptr), 0);
  EXPECT_EQ(YELSINC_desmonta_iso("i.iso", "m"), 0);
  EXPECT_EQ(YELSINC_rsync("a", "b"), 0);
  const std::string mp = aqui_ + "/mnt/disk/";
  // The angle brackets mark where each argument begins and ends, so a path split at its blank
  // would show as two pairs.
  const std::vector<std::string> esperadas = {
      "mkisofs <-l> <-joliet-long> <-relaxed-filenames> <-o> <s p/loja.iso> <s p/loja>",
      "zsyncmake <s p/loja.iso> <-u> <loja/promo.iso> <-o> <s p/loja.iso.zsync>",
      "zsync <-q> <http://h/x/pdv.iso.zsync> <-o> <D d/pdv.iso>",
      "mount <-o> <loop> <D d/pdv.iso> <" + mp + ">",
      "rsync <-r> <--quiet> <--delete> <" + mp + "> <D d/pdv>",
      "umount <" + mp + ">",
      "wget <http://h/YELSINC.CTL> <-t> <1> <-O> <l; rm -rf x.ctl>",
      "mount <-o> <loop> <i.iso> <m>",
      "umount <m>",
      "rsync <-r> <--quiet> <--delete> <a> <b>"};
  EXPECT_EQ(chamadas(), esperadas);
  // The fixture made only mnt, so the synchronisation itself created the mount point.
  EXPECT_TRUE(fs::is_directory("mnt/disk"));
  EXPECT_NE(log().find("YELSINC_gera_iso():waitpid()[2]"), std::string::npos);
  EXPECT_NE(log().find("YELSINC_monta_iso(i.iso,m,5)"), std::string::npos);
}

// The synchronisation stops at the first program that exits non-zero: the
// target keeps its files, and what was mounted is unmounted.
TEST_F(Dirsync, SynchronisationStopsAtTheFirstFailure) {
  so_gravadores();
  struct Case { const char* falha; std::vector<std::string> programas; };
  // When rsync fails, the image is already mounted, so umount must follow. No program is called
  // "nada": that case is the control run in which nothing fails.
  const Case cases[] = {{"zsync", {"zsync"}},
                        {"mount", {"zsync", "mount"}},
                        {"rsync", {"zsync", "mount", "rsync", "umount"}},
                        {"nada", {"zsync", "mount", "rsync", "umount"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.falha);
    fs::remove("chamadas.txt");
    write_file(std::string(c.falha) + ".status", "1");
    fs::create_directories("D/pdv");
    write_file("D/pdv/guardado.txt", "x");
    YELSINC_sincroniza("http://h", "pdv.iso", "D");
    std::vector<std::string> programas;
    for (const auto& l : chamadas()) programas.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(programas, c.programas);
    EXPECT_TRUE(fs::exists("D/pdv/guardado.txt"));
    // Left in place, this status would make the program fail in the following cases too.
    fs::remove(std::string(c.falha) + ".status");
  }
}

// ".iso" has no name before its dot: logged, and still unmounted. Names that
// would lead out of the destination are refused before anything runs.
TEST_F(Dirsync, InvalidImageNames) {
  so_gravadores();
  YELSINC_sincroniza("http://h", ".iso", "D");
  std::vector<std::string> programas;
  for (const auto& l : chamadas()) programas.push_back(l.substr(0, l.find(' ')));
  EXPECT_EQ(programas, (std::vector<std::string>{"zsync", "mount", "umount"}));
  EXPECT_NE(log().find("[YELSINC]YELSINC_sincroniza():nome de arquivo ISO inválido"), std::string::npos);
  // The last name stays inside the destination, but two dots in a row are refused wherever they
  // stand.
  for (const char* nome : {"../pdv.iso", "a/pdv.iso", "..", "pdv..iso"}) {
    SCOPED_TRACE(nome);
    fs::remove("chamadas.txt");
    YELSINC_sincroniza("http://h", nome, "D");
    EXPECT_FALSE(fs::exists("chamadas.txt"));
  }
}

TEST_F(Dirsync, MissingOrUnstartableProgramsRunNothing) {
  so_gravadores();
  ajusta(YELSINC_prog_wget, aqui_ + "/falta/wget");
  EXPECT_EQ(YELSINC_baixa_arq_ctrl("http://h/YELSINC.CTL", "l.ctl"), YELSINC_SEM_WGET);
  EXPECT_NE(log().find("YELSINC_wget():não achou o utilitário [" + aqui_ + "/falta/wget]"), std::string::npos);
  write_file("naoexec", "x");  // exists, but cannot be run
  // Each step has two codes: sem_programa when the path does not exist, codigo when the file is
  // there but cannot be started.
  struct Case { char* ajuste; int sem_programa; int codigo; int (*passo)(); };
  const Case cases[] = {
      {YELSINC_prog_wget, YELSINC_SEM_WGET, YELSINC_INICIO_WGET, [] { return YELSINC_baixa_arq_ctrl("u", "f"); }},
      {YELSINC_prog_mkisofs, YELSINC_SEM_MKISOFS, YELSINC_INICIO_MKISOFS, [] { return YELSINC_gera_iso("o", "i"); }},
      {YELSINC_prog_zsyncmake, YELSINC_SEM_ZSYNCMAKE, YELSINC_INICIO_ZSYNCMAKE, [] { return YELSINC_gera_meta_file("i", "u", "m"); }},
      {YELSINC_prog_zsync, YELSINC_SEM_ZSYNC, YELSINC_INICIO_ZSYNC, [] { return YELSINC_obtem_iso("m", "l"); }},
      {YELSINC_prog_mount, YELSINC_SEM_MOUNT, YELSINC_INICIO_MOUNT, [] { return YELSINC_monta_iso("i", "p", 0, nullptr); }},
      {YELSINC_prog_umount, YELSINC_SEM_UMOUNT, YELSINC_INICIO_UMOUNT, [] { return YELSINC_desmonta_iso("i", "p"); }},
      {YELSINC_prog_rsync, YELSINC_SEM_RSYNC, YELSINC_INICIO_RSYNC, [] { return YELSINC_rsync("a", "b"); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codigo);
    // A copy of the text, taken before ajusta overwrites the buffer it comes from.
    const std::string antes = c.ajuste;
    ajusta(c.ajuste, aqui_ + "/naoexec");
    EXPECT_EQ(c.passo(), c.codigo);
    ajusta(c.ajuste, aqui_ + "/falta");
    EXPECT_EQ(c.passo(), c.sem_programa);
    ajusta(c.ajuste, antes);
  }
  EXPECT_FALSE(fs::exists("chamadas.txt"));
  ajusta(YELSINC_prog_mkisofs, aqui_ + "/falta");
  fs::create_directories("srv/loja");
  YELSINCP* o = nullptr;
  YELSINC_cria(&o);
  YELSINC_guarda_path_base(o, "srv");
  // Unlike a non-zero exit, a missing program stops the service: its code is returned, zsyncmake
  // does not run and no control file is written.
  EXPECT_EQ(YELSINC_servico(o, "loja"), YELSINC_SEM_MKISOFS);
  YELSINC_destroi(&o);
  EXPECT_FALSE(fs::exists("chamadas.txt"));
  EXPECT_FALSE(fs::exists("srv/YELSINC.CTL"));
}

// The whole way: the server's image fetched over HTTP into the checkout,
// mirrored (stale files deleted), then updated incrementally.
TEST_F(Dirsync, CheckoutMirrorsTheServedDirectory) {
  fs::create_directories("srv/pdv/sub");
  write_file("srv/pdv/precos.txt", "versao 1\n");
  write_file("srv/pdv/sub/Tabela.DAT", std::string(5000, 'T'));
  YELSINCP* o = nullptr;
  YELSINC_cria(&o);
  YELSINC_guarda_path_base(o, "srv");
  ASSERT_EQ(YELSINC_servico(o, "pdv"), 0);
  const std::string url = serve(aqui_ + "/srv");
  fs::create_directories("D/pdv");
  // Not in the served directory, so the mirroring must delete it.
  write_file("D/pdv/velho.txt", "x");
  EXPECT_EQ(YELSINC_baixa_arq_ctrl((url + "/YELSINC.CTL").c_str(), "local.ctl"), 0);
  EXPECT_EQ(read_file("local.ctl"), "pdv.iso\n");
  YELSINC_sincroniza(url.c_str(), "pdv.iso", (aqui_ + "/D").c_str());
  EXPECT_EQ(read_file("D/pdv/precos.txt"), "versao 1\n");
  EXPECT_TRUE(read_file("D/pdv/sub/Tabela.DAT") == std::string(5000, 'T'));
  EXPECT_FALSE(fs::exists("D/pdv/velho.txt"));
  EXPECT_TRUE(fs::exists("D/pdv.iso"));
  // The recording umount empties the directory, so files left here would mean it was not called
  // after the unpacking.
  EXPECT_TRUE(fs::is_empty("mnt/disk"));  // unmounted

  // rsync compares sizes and times, and all of this runs within a second.
  write_file("srv/pdv/precos.txt", "versao dois\n");
  // The new text has 12 bytes against 9 before, so rsync sees the change by size even when the
  // times are equal.
  ASSERT_EQ(YELSINC_servico(o, "pdv"), 0);
  YELSINC_sincroniza(url.c_str(), "pdv.iso", (aqui_ + "/D").c_str());
  EXPECT_EQ(read_file("D/pdv/precos.txt"), "versao dois\n");

  // An image the server does not have: zsync fails, the target stays.
  YELSINC_sincroniza(url.c_str(), "falta.iso", (aqui_ + "/D").c_str());
  EXPECT_EQ(read_file("D/pdv/precos.txt"), "versao dois\n");
  EXPECT_FALSE(fs::exists("D/falta"));
  YELSINC_destroi(&o);
}

}  // namespace
