// "YPDF00.CFG" through the settings rig, read back from the command each
// print records in "YPDF_ULTIMO.TXT" (recording lp, lpr and acroread
// programs first on PATH, as printpdf_test has them).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ajustes.hpp"
#include "printpdf.h"
#include "yvtest.hpp"

namespace {

class PrintpdfAjustes : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PATH");
    caminho_ = p != nullptr ? p : "";
    std::filesystem::create_directory("bin");
    for (const char* n : {"lp", "lpr", "acroread"}) {
      const std::string arquivo = std::string("bin/") + n;
      yvtest::write_file(arquivo, "#!/bin/sh\ncat > /dev/null\nexit 0\n");
      ::chmod(arquivo.c_str(), 0755);
    }
    ::setenv("PATH", (std::filesystem::current_path().string() + "/bin:" + caminho_).c_str(), 1);
    yvtest::write_file("doc.pdf", "%PDF-1.4 body");
  }
  void TearDown() override { ::setenv("PATH", caminho_.c_str(), 1); }
  std::string caminho_;
};

// The printer is at most 60 characters (cut, another queue: nothing is
// printed, 2); of the options only bits 0 (no conversion) and 1 (lp) do
// anything, read back from the command.
TEST_F(PrintpdfAjustes, SettingsAreReadWholeOrNothingIsPrinted) {
  ajustes::Leitor l;
  l.nome = "YPDF00.CFG";
  ajustes::Chave impressora = ajustes::texto("linux.impressora", 60);
  impressora.recusado = "(nothing printed)";
  ajustes::Chave opcoes = ajustes::natural("linux.opcoes", 0, INT64_MAX);
  opcoes.ajusta = [](int64_t v) { return v & 3; };
  l.chaves = {impressora, opcoes};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve("YPDF00.CFG", a);
    std::remove("YPDF_ULTIMO.TXT");
    const int r = YPDF_imprime_pdf("doc.pdf", 0, 0);
    if (r == YPDF_ERRO_ARGUMENTO)
      return std::map<std::string, std::string>{{"linux.impressora", "(nothing printed)"}};
    // "lpr [-P name] doc.pdf" or "acroread -toPostScript | lp [-d name]".
    std::string c = yvtest::read_file("YPDF_ULTIMO.TXT");
    c = c.substr(0, c.find('\n'));
    int64_t bits = 0;
    if (c.rfind("acroread -toPostScript | ", 0) == 0)
      c.erase(0, 25);
    else
      bits |= 1;
    if (c.rfind("lp ", 0) == 0 || c == "lp") bits |= 2;
    std::string nome;
    for (const char* o : {" -P ", " -d "}) {
      const std::size_t i = c.find(o);
      if (i == std::string::npos) continue;
      nome = c.substr(i + 4);
      if ((bits & 1) != 0) nome = nome.substr(0, nome.rfind(" doc.pdf"));
    }
    return std::map<std::string, std::string>{{"linux.impressora", nome}, {"linux.opcoes", std::to_string(bits)}};
  };
  EXPECT_TRUE(ajustes::passa(l, 2, 16));
}

}  // namespace
