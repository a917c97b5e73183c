// Opening beneath a folder: what each path reaches, and what it may not, in a tree of real files and links;
// and the whole-file replacement, which keeps links and devices what they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ao_mesmo_tempo.hpp"
#include "yv_file.hpp"
#include "yvtest.hpp"

namespace {

// What the descriptor holds, or the errno of the failure.
struct Aberto {
  std::string conteudo;
  int erro = 0;
  std::string nome;
};

Aberto abre(const std::string& pasta, const std::string& caminho) {
  Aberto a;
  const int fd = yv::open_inside(pasta, caminho, O_RDONLY, &a.nome);
  if (fd < 0) {
    a.erro = errno;
    return a;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    a.conteudo = "<pasta>";
  } else {
    char buf[64];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) a.conteudo.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return a;
}

TEST(OpenBeneath, LinksAreFollowedOnlyWhileTheyStayInside) {
  std::filesystem::create_directories("raiz/a/b");
  std::filesystem::create_directory("fora");
  yvtest::write_file("raiz/f.txt", "f");
  yvtest::write_file("raiz/a/b/g.txt", "g");
  yvtest::write_file("fora/s.txt", "FORA");
  namespace fs = std::filesystem;
  fs::create_symlink("a/b/g.txt", "raiz/atalho");
  fs::create_symlink("../f.txt", "raiz/a/sobe");             // up, but still inside
  fs::create_symlink("b/../../f.txt", "raiz/a/volta");       // through a folder and back
  fs::create_symlink("a/b", "raiz/pasta");
  fs::create_symlink("atalho", "raiz/corrente");             // a link to a link
  fs::create_symlink("../fora/s.txt", "raiz/sai");
  fs::create_symlink("../../fora", "raiz/a/sai_pasta");
  fs::create_symlink(fs::absolute("raiz/f.txt"), "raiz/absoluto");  // names the inside from outside
  fs::create_symlink("nada", "raiz/pendente");
  fs::create_symlink("../fora/nada", "raiz/pendente_fora");
  fs::create_symlink("laco2", "raiz/laco1");
  fs::create_symlink("laco1", "raiz/laco2");
  ASSERT_EQ(::mkfifo("raiz/fila", 0600), 0);

  struct Caso {
    const char* caminho;
    const char* conteudo;
    int erro;
    const char* nome;
  };
  const Caso casos[] = {
      {"f.txt", "f", 0, "f.txt"},
      {"a/b/g.txt", "g", 0, "g.txt"},
      {"a//b/./g.txt", "g", 0, "g.txt"},
      {"a/b/../../f.txt", "f", 0, "f.txt"},
      {"atalho", "g", 0, "g.txt"},
      {"a/sobe", "f", 0, "f.txt"},
      {"a/volta", "f", 0, "f.txt"},
      {"pasta/g.txt", "g", 0, "g.txt"},
      {"corrente", "g", 0, "g.txt"},
      {"", "<pasta>", 0, "."},
      {"a/..", "<pasta>", 0, "."},
      {"pasta/", "<pasta>", 0, "."},
      {"fila", "", 0, "fila"},  // opened at once, though nothing writes to it
      {"..", "", EXDEV, ""},
      {"a/../../fora/s.txt", "", EXDEV, ""},
      {"/etc/passwd", "", EXDEV, ""},
      {"sai", "", EXDEV, ""},
      {"a/sai_pasta/s.txt", "", EXDEV, ""},
      {"absoluto", "", EXDEV, ""},
      {"pendente_fora", "", EXDEV, ""},
      {"pendente", "", ENOENT, ""},
      {"falta", "", ENOENT, ""},
      {"f.txt/x", "", ENOTDIR, ""},
      {"f.txt/", "", ENOTDIR, ""},
      {"laco1", "", ELOOP, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caminho);
    const Aberto a = abre("raiz", c.caminho);
    EXPECT_EQ(a.erro, c.erro) << std::strerror(a.erro);
    EXPECT_EQ(a.conteudo, c.conteudo);
    if (c.erro == 0) {
      EXPECT_EQ(a.nome, c.nome);
    }
  }
  // The folder may be named through a link of its own: it is the setting.
  fs::create_symlink("raiz", "outra");
  EXPECT_EQ(abre("outra", "atalho").conteudo, "g");
  EXPECT_EQ(abre("nao_existe", "f.txt").erro, ENOENT);
  // A descriptor opened without O_NONBLOCK reads as the caller asked.
  const int fd = yv::open_inside("raiz", "f.txt");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
}

}  // namespace

// A link keeps naming the replaced file, a pipe or device is written as it
// stands (never a file renamed into its place), and a replacement not
// committed leaves the old file and no temporary one.
TEST(YvFile, LinksStayDevicesAreWrittenInPlaceAndAnAbandonedOneLeavesTheOld) {
  yvtest::write_file("alvo", "velho");
  std::filesystem::create_symlink("alvo", "elo");
  ASSERT_TRUE(yv::write_file_atomic("elo", "novo"));
  EXPECT_TRUE(std::filesystem::is_symlink("elo"));
  EXPECT_EQ(yvtest::read_file("alvo"), "novo");

  // A pipe (as a device would be) is written as it stands and stays a pipe.
  ASSERT_EQ(::mkfifo("tubo", 0600), 0);
  const int leitor = ::open("tubo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitor, 0);
  ASSERT_TRUE(yv::write_file_atomic("tubo", "pelo tubo"));
  char buf[32] = {};
  EXPECT_EQ(::read(leitor, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "pelo tubo");
  ::close(leitor);
  struct stat st {};
  ASSERT_EQ(::lstat("tubo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  {
    yv::FileReplacement r("alvo");
    ASSERT_TRUE(r.write("meio", 4));
  }
  EXPECT_EQ(yvtest::read_file("alvo"), "novo");
  for (const auto& e : std::filesystem::directory_iterator(".")) EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
  EXPECT_FALSE(yv::write_file_atomic("sem/pasta", "x"));
}

// A file replaced keeps its permission bits, as written in place it would,
// less those the caller leaves out; a new file takes the caller's.
TEST(YvFile, AReplacedFileKeepsItsPermissions) {
  const mode_t umask_antes = ::umask(022);
  const auto modo = [](const char* nome) {
    struct stat st {};
    EXPECT_EQ(::stat(nome, &st), 0);
    return st.st_mode & 07777;
  };
  yvtest::write_file("privado", "velho");
  ASSERT_EQ(::chmod("privado", 0640), 0);
  ASSERT_TRUE(yv::write_file_atomic("privado", "novo"));
  EXPECT_EQ(modo("privado"), 0640u);
  ASSERT_TRUE(yv::write_file_atomic("privado", "segredo", 0600));
  EXPECT_EQ(modo("privado"), 0600u);
  ASSERT_TRUE(yv::write_file_atomic("novo", "x", 0600));
  EXPECT_EQ(modo("novo"), 0600u);
  ASSERT_TRUE(yv::write_file_atomic("outro", "x"));
  EXPECT_EQ(modo("outro"), 0644u);
  ::umask(umask_antes);
}

// Ten replacements of one file at once, eight threads and two processes,
// each with contents of its own (8 MiB and 1 MiB among them): each answers
// done, the file is one writer's whole contents, no temporary stays. Two
// threads once shared one temporary, truncating and renaming each other's.
TEST(YvFile, ReplacementsAtOnceLeaveOneWritersWholeFile) {
  std::vector<std::string> conteudos;
  for (int i = 0; i < 10; ++i) {
    const size_t tamanho = i == 0 ? (8u << 20) : i == 1 ? (1u << 20) : (64u << 10) * static_cast<size_t>(i);
    conteudos.emplace_back(tamanho, static_cast<char>('a' + i));
  }
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE(rodada);
    yvtest::write_file("disputado", "velho");
    const auto respostas = yvtest::ao_mesmo_tempo(8, 2, [&](int i) {
      return std::string(yv::write_file_atomic("disputado", conteudos[static_cast<size_t>(i)]) ? "ok" : "falhou");
    });
    for (size_t i = 0; i < respostas.size(); ++i) EXPECT_EQ(respostas[i], "ok") << "writer " << i;
    const std::string f = yvtest::read_file("disputado");
    EXPECT_TRUE(std::find(conteudos.begin(), conteudos.end(), f) != conteudos.end())
        << f.size() << " bytes, no writer's whole contents";
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// A temporary name already taken (another writer's, or one a crash left)
// is passed over, never written into or removed.
TEST(YvFile, ATemporaryNameTakenIsLeftAlone) {
  yvtest::write_file("f", "velho");
  // The names this process would try first.
  for (int k = 0; k < 64; ++k) yvtest::write_file("f.tmp" + std::to_string(::getpid()) + "." + std::to_string(k), "alheio");
  ASSERT_TRUE(yv::write_file_atomic("f", "novo"));
  EXPECT_EQ(yvtest::read_file("f"), "novo");
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(yvtest::read_file("f.tmp" + std::to_string(::getpid()) + "." + std::to_string(k)), "alheio");
}

// A regular file up to a limit: nothing else is read, a FIFO without a
// writer answers at once, and the size told past the limit is what was seen.
TEST(YvFile, ARegularFileIsReadWholeUpToItsLimitAndNothingElseIs) {
  yvtest::write_file("cheio", std::string(10, 'x'));
  yvtest::write_file("vazio", "");
  std::filesystem::create_directory("pasta");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  struct Caso {
    const char* caminho;
    std::size_t max;
    yv::RegularRead resultado;
    std::string dados;
    unsigned long long tamanho;
  };
  using R = yv::RegularRead;
  const Caso casos[] = {{"cheio", 10, R::ok, std::string(10, 'x'), 0}, {"cheio", 9, R::too_large, "", 10},
                        {"vazio", 0, R::ok, "", 0},                   {"nada", 10, R::cannot_open, "", 0},
                        {"pasta", 10, R::unreadable, "", 0},          {"fifo", 10, R::unreadable, "", 0},
                        {"/dev/zero", 10, R::unreadable, "", 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.caminho) + " " + std::to_string(c.max));
    std::string dados = "antes";
    unsigned long long tamanho = 0;
    EXPECT_EQ(yv::read_regular_file(c.caminho, c.max, dados, &tamanho), c.resultado);
    EXPECT_EQ(dados, c.dados);
    EXPECT_EQ(tamanho, c.tamanho);
  }
}

// A file another writer made put in place: renamed over the path (through a
// link there, which stays), or copied where the path names no regular file;
// false with the path as it was when the file or the folder is missing, or a
// folder stands at the path.
TEST(YvFile, AFileMadeElsewhereIsPutInPlaceWholeOrNotAtAll) {
  yvtest::write_file("alvo", "velho");
  yvtest::write_file("feito", "novo");
  ASSERT_TRUE(yv::install_file("feito", "alvo"));
  EXPECT_EQ(yvtest::read_file("alvo"), "novo");
  EXPECT_FALSE(std::filesystem::exists("feito"));

  std::filesystem::create_symlink("alvo", "elo");
  yvtest::write_file("feito", "pelo elo");
  ASSERT_TRUE(yv::install_file("feito", "elo"));
  EXPECT_TRUE(std::filesystem::is_symlink("elo"));
  EXPECT_EQ(yvtest::read_file("alvo"), "pelo elo");

  EXPECT_FALSE(yv::install_file("nao_ha", "alvo"));
  yvtest::write_file("feito", "outro");
  EXPECT_FALSE(yv::install_file("feito", "sem/pasta"));
  std::filesystem::create_directory("pasta");
  EXPECT_FALSE(yv::install_file("feito", "pasta"));
  EXPECT_TRUE(std::filesystem::is_directory("pasta"));
  EXPECT_EQ(yvtest::read_file("feito"), "outro") << "the file made stays where it was";
  EXPECT_EQ(yvtest::read_file("alvo"), "pelo elo");

  // A pipe (as a device would be) takes the contents and stays a pipe.
  ASSERT_EQ(::mkfifo("tubo", 0600), 0);
  const int leitor = ::open("tubo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitor, 0);
  ASSERT_TRUE(yv::install_file("feito", "tubo"));
  char buf[32] = {};
  EXPECT_EQ(::read(leitor, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "outro");
  ::close(leitor);
  struct stat st {};
  ASSERT_EQ(::lstat("tubo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(std::filesystem::exists("feito"));
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Where the path lies on another file system the file is copied whole and
// the one made removed.
TEST(YvFile, AFileMadeOnAnotherFileSystemIsCopied) {
  struct stat aqui {}, shm {};
  if (::stat(".", &aqui) != 0 || ::stat("/dev/shm", &shm) != 0 || aqui.st_dev == shm.st_dev)
    GTEST_SKIP() << "no other file system at hand";
  const std::string feito = "/dev/shm/yv_file_test_" + std::to_string(::getpid());
  yvtest::write_file(feito, std::string(100000, 'x'));
  yvtest::write_file("alvo", "velho");
  ASSERT_TRUE(yv::install_file(feito, "alvo"));
  EXPECT_EQ(yvtest::read_file("alvo"), std::string(100000, 'x'));
  EXPECT_FALSE(std::filesystem::exists(feito));
}
