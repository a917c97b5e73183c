// Tests of spooler printing, against recording lp, lpr and acroread programs
// put first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "printpdf.h"
#include "yvtest.hpp"

namespace {

using yvtest::read_file;
using yvtest::write_file;

// Each program writes its arguments one per line to <name>.args, its
// standard input to <name>.in (unless its last argument is a file), and
// exits with the status in <name>.status; acroread writes "PS:" and its
// input to its output. Given the option "-r", lp and lpr remove their file
// after printing it, as lpr does.
constexpr const char* kPrograma = R"(#!/bin/sh
PATH=/usr/bin:/bin
d=$(dirname "$0")/..
n=$(basename "$0")
: > "$d/$n.args"
last=
apaga=
for a in "$@"; do printf '%s\n' "$a" >> "$d/$n.args"; [ "$a" = -r ] && apaga=1; last=$a; done
[ -n "$apaga" ] && [ "$n" != acroread ] && rm -f -- "$last"
if [ "$n" = acroread ]; then printf 'PS:'; cat; elif [ -n "$last" ] && [ -f "$last" ]; then : > "$d/$n.in"; else cat > "$d/$n.in"; fi
exit $(cat "$d/$n.status" 2>/dev/null || echo 0)
)";

class Printpdf : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PATH");
    caminho_ = p != nullptr ? p : "";
    std::filesystem::create_directory("bin");
    for (const char* n : {"lp", "lpr", "acroread"}) instala(n);
    ::setenv("PATH", (std::filesystem::current_path().string() + "/bin:" + caminho_).c_str(), 1);
    write_file("doc.pdf", "%PDF-1.4 body");
    write_file("nota.txt", "texto");
  }
  void TearDown() override { ::setenv("PATH", caminho_.c_str(), 1); }
  static void instala(const char* nome) {
    std::string p = std::string("bin/") + nome;
    write_file(p, kPrograma);
    ::chmod(p.c_str(), 0755);
  }
  std::string caminho_;
};

TEST_F(Printpdf, WithoutConfigurationTextGoesToLprOnTheDefaultPrinter) {
  EXPECT_EQ(YPDF_imprime_texto("nota.txt", nullptr), YPDF_OK);
  EXPECT_EQ(read_file("lpr.args"), "nota.txt\n");
  EXPECT_FALSE(std::filesystem::exists("lp.args"));
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "lpr nota.txt\n0\n");
}

TEST_F(Printpdf, WithoutConfigurationPdfIsConvertedIntoLpr) {
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_OK);
  EXPECT_EQ(read_file("acroread.args"), "-toPostScript\n");
  EXPECT_EQ(read_file("lpr.args"), "");
  EXPECT_EQ(read_file("lpr.in"), "PS:%PDF-1.4 body");
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "acroread -toPostScript | lpr\n0\n");
}

TEST_F(Printpdf, OptionsThreeSendThePdfUnconvertedToLp) {
  write_file("YPDF00.CFG", "LINUX.OPCOES=3\nlinux.impressora=FISCAL1\n");
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 7, 9), YPDF_OK);
  EXPECT_EQ(read_file("lp.args"), "-d\nFISCAL1\ndoc.pdf\n");
  EXPECT_FALSE(std::filesystem::exists("acroread.args"));
  EXPECT_FALSE(std::filesystem::exists("lpr.args"));
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "lp -d FISCAL1 doc.pdf\n0\n");
}

TEST_F(Printpdf, ConvertedPdfGoesToTheConfiguredPrinter) {
  write_file("YPDF00.CFG", "linux.opcoes=0\nlinux.impressora=SALA\n");
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_OK);
  EXPECT_EQ(read_file("lpr.args"), "-P\nSALA\n");
  EXPECT_EQ(read_file("lpr.in"), "PS:%PDF-1.4 body");
}

// The argument replaces the configured printer; an empty one means the
// spooler's default, a long one is cut at 60 characters.
TEST_F(Printpdf, PrinterArgumentReplacesTheConfiguredOne) {
  write_file("YPDF00.CFG", "linux.impressora=CONFIG\n");
  const std::string longa(70, 'P');
  struct Case { const char* impressora; std::string args; };
  const Case cases[] = {{nullptr, "-P\nCONFIG\nnota.txt\n"},
                        {"", "nota.txt\n"},
                        {"OUTRA", "-P\nOUTRA\nnota.txt\n"},
                        {longa.c_str() + 10, "-P\n" + std::string(60, 'P') + "\nnota.txt\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(YPDF_imprime_texto("nota.txt", c.impressora), YPDF_OK);
    EXPECT_EQ(read_file("lpr.args"), c.args);
  }
}

// A printer's name past 60 characters answers 2 and nothing runs, where it
// was cut to its first 60 (another queue); options that are no number
// count as 0, never as their leading digits.
TEST_F(Printpdf, NomeLongoEOpcoesQueNaoSaoNumeros) {
  const std::string longa(61, 'P');
  EXPECT_EQ(YPDF_imprime_texto("nota.txt", longa.c_str()), YPDF_ERRO_ARGUMENTO);
  write_file("YPDF00.CFG", "linux.impressora=" + longa + "\n");
  EXPECT_EQ(YPDF_imprime_texto("nota.txt", nullptr), YPDF_ERRO_ARGUMENTO);
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_ERRO_ARGUMENTO);
  EXPECT_FALSE(std::filesystem::exists("lpr.args"));
  EXPECT_FALSE(std::filesystem::exists("acroread.args"));
  EXPECT_FALSE(std::filesystem::exists("YPDF_ULTIMO.TXT"));
  EXPECT_EQ(YPDF_imprime_texto("nota.txt", "CURTA"), YPDF_OK);
  EXPECT_EQ(read_file("lpr.args"), "-P\nCURTA\nnota.txt\n");
  write_file("YPDF00.CFG", "linux.opcoes=3x\n");
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_OK);
  EXPECT_TRUE(std::filesystem::exists("acroread.args"));  // converted, to lpr: options 0
  EXPECT_FALSE(std::filesystem::exists("lp.args"));
}

// No command interpreter sees the path or the printer name.
TEST_F(Printpdf, PathsAndPrinterStayOneArgument) {
  const std::string arquivo = "meu arquivo; touch invadido.txt";
  write_file(arquivo, "x");
  EXPECT_EQ(YPDF_imprime_texto(arquivo.c_str(), "a b;touch invadido2"), YPDF_OK);
  EXPECT_EQ(read_file("lpr.args"), "-P\na b;touch invadido2\n" + arquivo + "\n");
  write_file("YPDF00.CFG", "linux.opcoes=2\n");
  EXPECT_EQ(YPDF_imprime_pdf(arquivo.c_str(), 0, 0), YPDF_OK);
  EXPECT_EQ(read_file("lp.in"), "PS:x");
  EXPECT_FALSE(std::filesystem::exists("invadido.txt"));
  EXPECT_FALSE(std::filesystem::exists("invadido2"));
}

// A file name beginning with "-" reaches the spooler as a file, never as an
// option: "-r" would print and delete it.
TEST_F(Printpdf, FileNamedLikeAnOptionStaysAFile) {
  write_file("-r", "x");
  struct Case { const char* cfg; bool pdf; const char* programa; const char* args; };
  const Case cases[] = {{"", false, "lpr", "./-r\n"},
                        {"linux.opcoes=2\n", false, "lp", "./-r\n"},
                        {"linux.opcoes=1\n", true, "lpr", "./-r\n"},
                        {"linux.opcoes=3\nlinux.impressora=FISCAL1\n", true, "lp", "-d\nFISCAL1\n./-r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    write_file("YPDF00.CFG", c.cfg);
    EXPECT_EQ(c.pdf ? YPDF_imprime_pdf("-r", 0, 0) : YPDF_imprime_texto("-r", nullptr), YPDF_OK);
    EXPECT_EQ(read_file(std::string(c.programa) + ".args"), c.args);
    EXPECT_EQ(read_file("-r"), "x");
  }
}

TEST_F(Printpdf, FailingSpoolerIsOnlyRecorded) {
  write_file("lpr.status", "1");
  EXPECT_EQ(YPDF_imprime_texto("nota.txt", nullptr), YPDF_OK);
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "lpr nota.txt\n1\n");
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_OK);
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "acroread -toPostScript | lpr\n1\n");
}

TEST_F(Printpdf, ProgramsThatCannotStartGiveTheStartCodes) {
  std::filesystem::remove("bin/lpr");
  std::filesystem::remove("bin/acroread");
  ::setenv("PATH", (std::filesystem::current_path().string() + "/bin").c_str(), 1);
  EXPECT_EQ(YPDF_imprime_texto("nota.txt", nullptr), YPDF_TEXTO_NAO_INICIOU);
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "lpr nota.txt\n-1\n");
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_PDF_NAO_INICIOU);
  instala("acroread");
  EXPECT_EQ(YPDF_imprime_pdf("doc.pdf", 0, 0), YPDF_PDF_NAO_INICIOU);
  EXPECT_EQ(read_file("YPDF_ULTIMO.TXT"), "acroread -toPostScript | lpr\n-1\n");
  EXPECT_EQ(YPDF_imprime_pdf("falta.pdf", 0, 0), YPDF_PDF_NAO_INICIOU);
  EXPECT_EQ(YPDF_imprime_texto(nullptr, nullptr), YPDF_TEXTO_NAO_INICIOU);
  EXPECT_EQ(YPDF_imprime_pdf(nullptr, 0, 0), YPDF_PDF_NAO_INICIOU);
}

}  // namespace
