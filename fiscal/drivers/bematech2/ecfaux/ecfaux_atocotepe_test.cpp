// The register-line routines of both frames over a made-up driver profile:
// fields, head, tax id, next reduction, the line writer on real files and
// the end of a session.
#include "ecfaux_atocotepe.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ecfaux.hpp"
#include "fplog.h"
#include "fpshared.h"
#include "yvtest.hpp"

ECFIF_nvmem_desc ECFIF_nvmem{};

const ecfaux::Perfil& ecfaux::perfil() {
  static const Perfil p = [] {
    Perfil q{};
    q.atocotepe_termina = "AtoCOTEPE termina.";
    return q;
  }();
  return p;
}

namespace {

using ecfaux::LinhaAtoCotepe;

class AtoCotepe : public ::testing::Test {
 protected:
  void SetUp() override {
    yvtest::log_base_here();
    FPLOG_modo = ecfaux::kLogAtoCotepe;
  }
  void TearDown() override {
    FPLOG_fecha();
    FPLOG_modo = 0;
  }
  static std::string log() {
    FPLOG_fecha();
    return yvtest::read_folder("base/LOG_ECF");
  }
};

// Each kind pads, aligns and cuts its own way; a null text is padding.
TEST_F(AtoCotepe, FieldKinds) {
  struct Case {
    char kind;
    const char* texto;
    int largura;
    const char* campo;
  };
  const Case cases[] = {
      {'T', "AB", 5, "AB   "},    {'T', "ABCDEFG", 4, "ABCD"}, {'T', nullptr, 3, "   "},
      {'N', "42", 6, "000042"},   {'N', "000000042", 6, "000042"}, {'N', nullptr, 3, "000"},
      {'N', "", 2, "00"},         {'N', " 42 ", 4, "0042"},
      {'R', "20241225", 8, "20241225"}, {'R', "12", 4, "12  "}, {'R', "123456", 3, "123"},
      {'R', nullptr, 2, "  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + (c.texto != nullptr ? c.texto : "(null)"));
    LinhaAtoCotepe l;
    if (c.kind == 'T') l.T(c.texto, c.largura);
    if (c.kind == 'N') l.N(c.texto, c.largura);
    if (c.kind == 'R') l.R(c.texto, c.largura);
    EXPECT_EQ(std::string(l.texto()), c.campo);
    EXPECT_EQ(l.tamanho(), c.largura);
  }
  LinhaAtoCotepe l;
  l.N(42LL, 6);
  EXPECT_STREQ(l.texto(), "000042");
  l.limpa();
  l.D("20241225", 8);
  EXPECT_STREQ(l.texto(), "20241225");
}

// A number its field cannot hold, or a text that is not one, refuses the
// whole line: cut, wrapped or zero-filled it would be another number. The
// refused value is logged and nothing reaches the file.
TEST_F(AtoCotepe, NumberThatDoesNotFitRefusesTheLine) {
  struct Case {
    char kind;
    const char* texto;
    int largura;
  };
  const Case cases[] = {
      {'N', "1234567", 6}, {'N', "12A4", 13}, {'N', "-1", 6},   {'N', "1 2", 4},
      {'D', "2024122", 8}, {'D', "202412255", 8}, {'D', "2024-225", 8}, {'D', "", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + c.texto);
    LinhaAtoCotepe l;
    l.cabecalho("E11", "1", nullptr, "M");
    if (c.kind == 'N') l.N(c.texto, c.largura);
    if (c.kind == 'D') l.D(c.texto, c.largura);
    l.T("fim", 3);
    EXPECT_EQ(l.grava("E11", "reg.txt"), 15);
    EXPECT_NE(::access("reg.txt", F_OK), 0);
    EXPECT_NE(log().find(std::string("atocotepe(E11):campo nao cabe[") + c.texto + "]"), std::string::npos);
  }
  LinhaAtoCotepe l;
  l.N(-1LL, 6);
  EXPECT_EQ(l.grava("E11", "reg.txt"), 15);
  // A slice of a fixed layout cut short by the answer's end.
  l.limpa();
  l.N(std::string_view("0042"), 6, 6);
  EXPECT_EQ(l.grava("E11", "reg.txt"), 15);
  // Its limit still holds: the widest value of the field is written.
  l.limpa();
  l.N("999999", 6);
  l.N("0000000000000999999", 6);
  l.N(std::string_view("000042"), 6, 6);
  EXPECT_EQ(l.grava("E11", "reg.txt"), 0);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "999999999999000042\n");
}

// Every line starts with the 44-character head and ends with one LF; each
// line is appended, and a new call on the caller's side starts the file anew.
TEST_F(AtoCotepe, HeadAndLinesAppended) {
  LinhaAtoCotepe l;
  l.cabecalho("E06", "BE0123456789", nullptr, "MP-4000 TH FI");
  ASSERT_EQ(l.tamanho(), 44);
  l.cnpj("12.345.678/0001-90", 20);
  l.T(nullptr, 8);
  l.T("090807", 6);
  l.T("R$", 4);
  ASSERT_EQ(l.grava("E06", "reg.txt"), 0);
  l.cabecalho("E06", "X", "A", "M");
  ASSERT_EQ(l.grava("E06", "reg.txt"), 0);

  const std::string primeira = "E06BE0123456789         MP-4000 TH FI       12345678000190        090807R$  ";
  ASSERT_EQ(primeira.size(), 76u);
  const std::string segunda = "E06X                   AM                   ";
  EXPECT_EQ(yvtest::read_file("reg.txt"), primeira + "\n" + segunda + "\n");
  std::string registro = log();
  EXPECT_NE(registro.find("atocotepe(E06)[" + primeira + "]"), std::string::npos) << registro;
  EXPECT_NE(registro.find("atocotepe(E06)[" + segunda + "]"), std::string::npos) << registro;
}

// The tax id takes 14 usable characters, never reads past its text or its
// limit, and is filled with blanks when the text holds fewer.
TEST_F(AtoCotepe, TaxIdOfTheOwnerText) {
  struct Case {
    const char* texto;
    std::size_t maximo;
    bool so_iniciais;
    const char* cnpj;
  };
  const Case cases[] = {
      {"12.345.678/0001-90", 20, false, "12345678000190"},
      {"  12.345.678/0001-90XYZ", 40, false, "12345678000190"},
      {"12 345 678 0001 90", 40, false, "12345678000190"},
      {"12.345", 20, false, "12345         "},
      {"", 20, false, "              "},
      {nullptr, 20, false, "              "},
      {"12345678000190", 5, false, "12345         "},
      {"   12 34.5/6-7", 20, true, "12 34567      "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texto != nullptr ? c.texto : "(null)");
    char saida[ecfaux::kLarguraCnpj + 1];
    std::memset(saida, 'x', sizeof saida);
    ecfaux::ecfaux_cnpj_do_texto(saida, c.texto, c.maximo, c.so_iniciais);
    EXPECT_STREQ(saida, c.cnpj);
  }
  // A text without its NUL is read only up to its limit.
  const char sem_nul[4] = {'1', '2', '3', '4'};
  char saida[ecfaux::kLarguraCnpj + 1];
  ecfaux::ecfaux_cnpj_do_texto(saida, sem_nul, sizeof sem_nul);
  EXPECT_STREQ(saida, "1234          ");
}

TEST_F(AtoCotepe, NextReduction) {
  struct Case {
    const char* crz;
    int n;
    long modulo;
    long seguinte;
  };
  const Case cases[] = {
      {"0041", 4, 10000, 42},     {"9999", 4, 10000, 1},   {"0000", 4, 10000, 1},
      {"999999", 6, 1000000, 1},  {"9999", 4, 1000000, 10000}, {"004199", 4, 10000, 42},
      {"41", 4, 10000, 42},
      // A counter the printer did not give is none: the field refuses -1.
      {"12X4", 4, 10000, -1}, {" 041", 4, 10000, -1}, {"", 4, 10000, -1}, {nullptr, 4, 10000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crz != nullptr ? c.crz : "(null)");
    EXPECT_EQ(ecfaux::ecfaux_reducao_seguinte(c.crz, c.n, c.modulo), c.seguinte);
  }
  EXPECT_EQ(ecfaux::ecfaux_reducao_seguinte(std::string_view("000000041"), 1000000), 42);
  EXPECT_EQ(ecfaux::ecfaux_reducao_seguinte(std::string_view("99999999999999999999"), 1000000), -1);
}

// A file that cannot be opened answers 15 and a field past the longest line
// refuses the line; neither writes anything.
TEST_F(AtoCotepe, LinesNotWrittenAnswerFailure) {
  LinhaAtoCotepe l;
  l.cabecalho("E07", "1", nullptr, "M");
  EXPECT_EQ(l.grava("E07", "nao/existe/reg.txt"), 15);
  EXPECT_EQ(l.grava("E07", nullptr), 15);
  ::mkdir("pasta", 0755);
  EXPECT_EQ(l.grava("E07", "pasta"), 15);

  l.T("x", LinhaAtoCotepe::kMaximo - 44);
  EXPECT_EQ(l.tamanho(), LinhaAtoCotepe::kMaximo);
  l.N("1", 1);
  EXPECT_EQ(l.tamanho(), LinhaAtoCotepe::kMaximo);
  EXPECT_EQ(l.grava("E07", "reg.txt"), 15);
  EXPECT_NE(::access("reg.txt", F_OK), 0);
  l.limpa();
  l.T("ok", 2);
  EXPECT_EQ(l.grava("E07", "reg.txt"), 0);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "ok\n");
  EXPECT_NE(log().find("atocotepe(E07):nao/existe/reg.txt nao recebeu a linha"), std::string::npos);
}

// A line the file takes only in part (a file-size limit here) answers 15 and
// leaves the file with the lines before it, whole.
TEST_F(AtoCotepe, LineCutByTheFileLimitIsTakenOff) {
  ASSERT_EQ(ecfaux::ecfaux_anexa_em_arquivo("reg.txt", "E17 primeira\n"), 0);
  int r = 0;
  {
    yvtest::FileSizeLimit limite(20);
    r = ecfaux::ecfaux_anexa_em_arquivo("reg.txt", "E17 segunda linha longa\n");
  }
  EXPECT_EQ(r, 82);
  EXPECT_EQ(yvtest::read_file("reg.txt"), "E17 primeira\n");
  EXPECT_EQ(ecfaux::ecfaux_anexa_em_arquivo("reg.txt", nullptr), 0);
  EXPECT_EQ(ecfaux::ecfaux_anexa_em_arquivo(nullptr, "x"), 82);
}

// The session's area is zeroed when made and freed at the end (the leak
// checker sees the rest); the end logs the driver's own text.
TEST_F(AtoCotepe, SessionAreaAndEnd) {
  ecfaux::SessaoAtoCotepe s{nullptr, 0};
  ASSERT_EQ(ecfaux::ecfaux_atocotepe_aloca(&s, 307), 0);
  ASSERT_NE(s.area, nullptr);
  const auto* bytes = static_cast<const unsigned char*>(s.area);
  for (int i = 0; i < 307; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(ecfaux::ecfaux_atocotepe_aloca(nullptr, 10), 42);
  EXPECT_EQ(ECFIF_atocotepe_termina(&s), 0);
  EXPECT_EQ(s.area, nullptr);
  EXPECT_EQ(ECFIF_atocotepe_termina(&s), 0);
  EXPECT_EQ(ECFIF_atocotepe_termina(nullptr), 0);
  EXPECT_NE(log().find("AtoCOTEPE termina."), std::string::npos);
}

}  // namespace
