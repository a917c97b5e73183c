// Archive outputs beneath the power-loss layer (testing/powerloss): an
// archive finished over an older one, a file compressed and one expanded
// over their earlier versions, files unpacked over theirs. Cut at every
// write and sync, with each failing in each way, and killed or failing at
// each write, each path holds the old file or the whole new one, the new
// one when the call answered 0.
#include "archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "powerloss.hpp"
#include "powerloss_crash.hpp"
#include "yvtest.hpp"

namespace fs = std::filesystem;
using yvtest::read_file;
using yvtest::write_file;

namespace {

// Contents that do not compress away, so that the outputs span sectors.
std::string conteudo(std::size_t n, int semente) {
  std::string s(n, '\0');
  unsigned x = static_cast<unsigned>(semente) * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

const std::string kVelhoA = conteudo(900, 1), kVelhoB = conteudo(300, 2);
const std::string kNovoA = conteudo(1100, 3), kNovoB = conteudo(700, 4);

// Two files as one text, taken apart again by separa (the contents hold
// any byte).
std::string par(const std::string& a, const std::string& b) { return std::to_string(a.size()) + ":" + a + b; }
std::pair<std::string, std::string> separa(const std::string& s) {
  const std::size_t dois = s.find(':');
  const std::size_t n = dois == std::string::npos ? 0 : std::stoul(s.substr(0, dois));
  if (dois == std::string::npos || s.size() < dois + 1 + n) return {s, ""};
  return {s.substr(dois + 1, n), s.substr(dois + 1 + n)};
}

void entradas(const std::string& a, const std::string& b) {
  write_file("in/a", a);
  write_file("in/b", b);
}

// An archive of "in/a" and "in/b" (under "sub").
int arquiva(const char* final) {
  YZIP_holder h{};
  int r = YZIP_sessao_inicia(&h);
  if (r == YZIP_OK) r = YZIP_configura(&h, "d", "t.gz", final, 0);
  if (r == YZIP_OK) r = YZIP_sessao_insere_arq(&h, "in/a", "a", nullptr);
  if (r == YZIP_OK) r = YZIP_sessao_insere_arq(&h, "in/b", "b", "sub");
  if (r == YZIP_OK) r = YZIP_fecha_zip(&h);
  YZIP_sessao_encerra(&h);
  return r;
}

// The files of an archive, unpacked outside the recorded folder ("" for
// none there, "?" for one that does not unpack).
std::string desarquiva(const char* arquivo) {
  if (!fs::exists(arquivo)) return "";
  fs::remove_all("out");
  fs::create_directory("out");
  if (YZIP_unzip_arq(arquivo, "out", 0, nullptr, nullptr) != YZIP_OK) return "?";
  return par(read_file("out/a"), read_file("out/sub/b"));
}

std::string expande(const char* gz) {
  if (!fs::exists(gz)) return "";
  fs::remove_all("out");
  fs::create_directory("out");
  return YZIP_puro_unzip_arq(gz, "out/x") == YZIP_OK ? read_file("out/x") : "?";
}

struct Caso {
  const char* nome;
  std::function<void()> prepara;  // the old files in "d"
  std::function<int()> grava;
  std::function<std::string()> le;
  std::string velho, novo;  // what le answers before and after the save
};

}  // namespace

TEST(ArchiveEnergia, EveryOutputIsTheOldFileOrTheWholeNewOne) {
  fs::create_directories("d");
  fs::create_directories("in");
  // A gzip file and an archive of the old contents, made once.
  entradas(kVelhoA, kVelhoB);
  ASSERT_EQ(arquiva("velho.arq"), YZIP_OK);
  write_file("in/x", kVelhoA);
  ASSERT_EQ(YZIP_puro_zip_arq("in/x", "d/velho.gz"), YZIP_OK);
  const std::string arq_velho = read_file("d/velho.arq"), gz_velho = read_file("d/velho.gz");
  write_file("in/x", kNovoA);
  ASSERT_EQ(YZIP_puro_zip_arq("in/x", "d/novo.gz"), YZIP_OK);
  const std::string gz_novo = read_file("d/novo.gz");
  entradas(kNovoA, kNovoB);
  ASSERT_EQ(arquiva("novo.arq"), YZIP_OK);
  const std::string arq_novo = read_file("d/novo.arq");
  fs::remove_all("d");
  fs::create_directories("d");
  entradas(kNovoA, kNovoB);

  const Caso casos[] = {
      {"an archive finished over an older one", [&] { write_file("d/f.arq", arq_velho); },
       [] { return arquiva("f.arq"); }, [] { return desarquiva("d/f.arq"); },
       par(kVelhoA, kVelhoB), par(kNovoA, kNovoB)},
      {"an archive finished where none was", [] {}, [] { return arquiva("f.arq"); },
       [] { return desarquiva("d/f.arq"); }, "", par(kNovoA, kNovoB)},
      {"a file compressed over its earlier gzip file",
       [&] {
         write_file("d/x.gz", gz_velho);
         write_file("in/x", kNovoA);
       },
       [] { return YZIP_puro_zip_arq("in/x", "d/x.gz"); },
       [] { return expande("d/x.gz"); }, kVelhoA, kNovoA},
      {"a file expanded over its earlier version",
       [&] {
         write_file("d/x", kVelhoA);
         write_file("in/x.gz", gz_novo);
       },
       [] { return YZIP_puro_unzip_arq("in/x.gz", "d/x"); }, [] { return read_file("d/x"); }, kVelhoA, kNovoA},
      {"an archive unpacked over the files it holds",
       [&] {
         fs::create_directories("d/sub");
         write_file("d/a", kVelhoA);
         write_file("d/sub/b", kVelhoB);
         write_file("in/f.arq", arq_novo);
       },
       [] { return YZIP_unzip_arq("in/f.arq", "d", 0, nullptr, nullptr); },
       [] { return par(read_file("d/a"), read_file("d/sub/b")); }, par(kVelhoA, kVelhoB), par(kNovoA, kNovoB)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all("d");
    fs::create_directories("d/sub");
    c.prepara();
    ASSERT_EQ(c.le(), c.velho);
    const auto confere = [&](const powerloss::Corte& corte) {
      const std::string lido = c.le();
      const bool unpack = std::string(c.nome).find("unpacked") != std::string::npos;
      if (unpack) {
        // Each file old or new on its own.
        const auto [a, b] = separa(lido);
        EXPECT_TRUE(a == kVelhoA || a == kNovoA) << a.size() << " bytes in a";
        EXPECT_TRUE(b == kVelhoB || b == kNovoB) << b.size() << " bytes in b";
      } else {
        EXPECT_TRUE(lido == c.velho || lido == c.novo) << lido.size() << " bytes";
      }
      for (int r : corte.respostas) {
        if (r == YZIP_OK) {
          EXPECT_TRUE(lido == c.novo) << "a call answered 0 is not on the disk: " << lido.size() << " bytes";
        }
      }
    };
    powerloss::corta_em_cada_registro({"d", "d/sub"}, c.grava, confere, {0, 1, powerloss::kNomes}, 8);
    fs::remove_all("d");
    fs::create_directories("d/sub");
    c.prepara();
    powerloss::falha_em_cada_registro({"d", "d/sub"}, c.grava, confere);
    powerloss::mata_e_falha_em_cada_escrita({"d", "d/sub"}, c.grava, confere);
  }
}
