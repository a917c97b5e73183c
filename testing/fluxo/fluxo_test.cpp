// What the stream-fault rig finds: a writer that answers done with less than
// it was to write, or that cuts back what the file held, is caught at the
// records and writes where it goes wrong; the shared appender and the
// replacement of base/common pass; a reader that takes a damaged file for a
// short one is caught by the damage at each block.
#include "fluxo.hpp"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rig.hpp"
#include "yv_file.hpp"
#include "yvtest.hpp"

namespace {

const std::string kAntes = "what the file held|";
// Three pieces, the middle one across a sector.
const std::vector<std::string> kPecas = {std::string(100, 'a'), std::string(700, 'b'), std::string(20, 'c')};

// Appends the pieces through the shared appender: whole or cut back.
int anexa_bem() {
  yv::FileAppender f("d/f");
  for (const std::string& p : kPecas)
    if (!f.write(p.data(), p.size())) return 1;
  return f.commit() ? 0 : 1;
}

// Appends the pieces and answers 0 whatever the writes answered.
int anexa_sem_conferir() {
  const int fd = ::open("d/f", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  for (const std::string& p : kPecas) (void)!::write(fd, p.data(), p.size());
  ::close(fd);
  return 0;
}

// Checks every write, but starts by emptying the file it is to grow.
int anexa_do_zero() {
  const int fd = ::open("d/f", O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = fd >= 0 && yv::write_all(fd, kAntes.data(), kAntes.size());
  for (const std::string& p : kPecas) ok = ok && yv::write_all(fd, p.data(), p.size());
  ok = ::close(fd) == 0 && ok;
  return ok ? 0 : 1;
}

int substitui_bem() {
  yv::FileReplacement f("d/f");
  for (const std::string& p : kPecas)
    if (!f.write(p.data(), p.size())) return 1;
  return f.commit() ? 0 : 1;
}

// Writes the new file in place, checking every write: a failure leaves a
// part of the new file where the old one was.
int substitui_no_lugar() {
  const int fd = ::open("d/f", O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  for (const std::string& p : kPecas) ok = ok && yv::write_all(fd, p.data(), p.size());
  ok = ::close(fd) == 0 && ok;
  return ok ? 0 : 1;
}

fluxo::Escritor escritor(const char* nome, fluxo::Forma forma, int (*grava)()) {
  fluxo::Escritor e;
  e.nome = nome;
  e.arquivo = "d/f";
  e.forma = forma;
  e.grava = grava;
  return e;
}

// The failures the rig reports running `e`, as messages.
std::vector<std::string> falhas(const fluxo::Escritor& e) {
  ::testing::TestPartResultArray r;
  {
    ::testing::ScopedFakeTestPartResultReporter rep(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &r);
    (void)fluxo::roda(e);
  }
  std::vector<std::string> m;
  for (int i = 0; i < r.size(); ++i) m.emplace_back(r.GetTestPartResult(i).message());
  return m;
}

::testing::AssertionResult todas_dizem(const std::vector<std::string>& m, const std::string& texto) {
  if (m.empty()) return ::testing::AssertionFailure() << "nothing caught";
  for (const std::string& x : m)
    if (x.find(texto) == std::string::npos) return ::testing::AssertionFailure() << "caught otherwise: " << x;
  return ::testing::AssertionSuccess();
}

class Fluxo : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir("d", 0777);
    yvtest::write_file("d/f", kAntes);
  }
};

}  // namespace

// The appender: three writes (the recorder sees a creation only where the
// file is new), its sync; each failing in each way and killed at each.
TEST_F(Fluxo, TheSharedAppenderIsWholeOrCutBack) {
  const fluxo::Contagem c = fluxo::roda(escritor("appender", fluxo::Forma::Anexa, anexa_bem));
  EXPECT_EQ(c, (fluxo::Contagem{4, 3, 1 + 3 * 3 + 2 + 3 * 2}));
  EXPECT_EQ(yvtest::read_file("d/f"), kAntes) << "the folder is put back";
  ::unlink("d/f");
  const fluxo::Contagem n = fluxo::roda(escritor("appender_new_file", fluxo::Forma::Anexa, anexa_bem));
  EXPECT_EQ(n.registros, 6u) << "a creation, three writes, a sync and the folder's";
}

TEST_F(Fluxo, TheSharedReplacementIsOldOrNew) {
  EXPECT_EQ(fluxo::roda(escritor("replacement", fluxo::Forma::Substitui, substitui_bem)).escritas, 3u);
}

// Each of its three writes failing in each way leaves the file short and
// the call answers 0: nine runs caught; a kill answers nothing.
TEST_F(Fluxo, AWriterThatAnswersDoneWithLessIsCaught) {
  const auto m = falhas(escritor("unchecked", fluxo::Forma::Anexa, anexa_sem_conferir));
  EXPECT_TRUE(todas_dizem(m, "answered done (0) with"));
  EXPECT_EQ(m.size(), 9u);
}

TEST_F(Fluxo, AWriterThatCutsBackWhatTheFileHeldIsCaught) {
  EXPECT_TRUE(todas_dizem(falhas(escritor("from_zero", fluxo::Forma::Anexa, anexa_do_zero)),
                          "bytes the file held before are not its start"));
}

TEST_F(Fluxo, AReplacementWrittenInPlaceIsCaught) {
  EXPECT_TRUE(todas_dizem(falhas(escritor("in_place", fluxo::Forma::Substitui, substitui_no_lugar)),
                          "where the file held 19 bytes"));
}

// The rule of each form, case by case.
TEST(FluxoRegra, EachFormsRule) {
  struct Caso {
    fluxo::Forma forma;
    bool respondeu;
    int resposta;
    std::optional<std::string> antes, depois;
    bool vale;
  };
  const std::string novo = "old+new";
  const Caso casos[] = {
      {fluxo::Forma::Anexa, true, 0, "old", "old+new", true},
      {fluxo::Forma::Anexa, true, 0, "old", "old+ne", false},
      {fluxo::Forma::Anexa, true, 1, "old", "old+ne", true},
      {fluxo::Forma::Anexa, true, 1, "old", "ol", false},
      {fluxo::Forma::Anexa, true, 1, "old", std::nullopt, false},
      {fluxo::Forma::Anexa, false, 0, "old", "old+x", false},
      {fluxo::Forma::Anexa, false, 0, std::nullopt, std::nullopt, true},
      {fluxo::Forma::Substitui, true, 1, "old", "old", true},
      {fluxo::Forma::Substitui, true, 1, "old", "old+new", true},
      {fluxo::Forma::Substitui, true, 1, "old", "old+n", false},
      {fluxo::Forma::Substitui, false, 0, "old", "old+new", true},
      {fluxo::Forma::Substitui, false, 0, std::nullopt, "old+n", false},
      {fluxo::Forma::Substitui, true, 1, std::nullopt, std::nullopt, true},
  };
  for (const Caso& k : casos) {
    fluxo::Caso c;
    c.respondeu = k.respondeu;
    c.resposta = k.resposta;
    c.antes = k.antes;
    c.novo = novo;
    c.depois = k.depois;
    SCOPED_TRACE(testing::Message() << (k.forma == fluxo::Forma::Anexa ? "grows" : "replaced") << ", answered "
                                    << k.respondeu << "/" << k.resposta << ", before " << k.antes.value_or("-")
                                    << ", after " << k.depois.value_or("-"));
    EXPECT_EQ(fluxo::viola(k.forma, 0, c).empty(), k.vale) << fluxo::viola(k.forma, 0, c);
  }
}

// A reader of records "<length byte><bytes>" that stops at the first record
// that does not fit: told a damaged length, it hands out the records before.
TEST(FluxoDano, EachBlockDamagedInEachWay) {
  ::mkdir("d", 0777);
  const auto le = [](const std::string& t) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < t.size();) {
      const std::size_t n = static_cast<unsigned char>(t[i]);
      if (n == 0 || i + 1 + n > t.size()) break;
      r.push_back(t.substr(i + 1, n));
      i += 1 + n;
    }
    return r;
  };
  fluxo::Leitor l;
  l.nome = "records";
  l.arquivo = "d/f";
  l.prepara = [] { yvtest::write_file("d/f", std::string("\x03" "abc" "\x02" "de" "\x04" "fghi", 12)); };
  l.blocos = [](const std::string& t) {
    std::vector<std::pair<std::size_t, std::size_t>> b;
    for (std::size_t i = 0; i < t.size(); i += 1 + static_cast<unsigned char>(t[i]))
      b.emplace_back(i, i + 1 + static_cast<unsigned char>(t[i]));
    return b;
  };
  l.danos = {{"length zeroed", [](std::string& t, std::size_t i, std::size_t) { t[i] = 0; }},
             {"length past the file", [](std::string& t, std::size_t i, std::size_t) { t[i] = 99; }}};
  std::vector<std::size_t> lidos;
  l.confere = [&](std::size_t bloco, const fluxo::Dano&, const std::string&) {
    lidos.push_back(le(yvtest::read_file("d/f")).size());
    EXPECT_EQ(lidos.back(), bloco);
  };
  EXPECT_EQ(fluxo::danifica(l), 6u);
  EXPECT_EQ(lidos, (std::vector<std::size_t>{0, 0, 1, 1, 2, 2}));
}

// A program links the device rig and the power-loss layer together: a
// Line's path is its terminal, while the writes of a file beside it are
// counted and failed.
TEST_F(Fluxo, ASerialLineAndAFileInOneProgram) {
  yvrig::Line linha(std::string("/dev/yvfluxo0"));
  const int fd = ::open("/dev/yvfluxo0", O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "ENQ", 3), 3);
  EXPECT_EQ(linha.receive_wait(3), "ENQ");
  ::close(fd);
  EXPECT_EQ(fluxo::roda(escritor("appender_beside_a_line", fluxo::Forma::Anexa, anexa_bem)).escritas, 3u);
}
