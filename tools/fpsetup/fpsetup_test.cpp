// Runs the set-up program as a child process and looks at what it made.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "child.hpp"
#include "motor.h"
#include "yvtest.hpp"

namespace {

struct Saida {
  int status;
  std::string texto;  // standard output and error together
};

Saida roda(const std::string& args) {
  std::string comando = std::string(FPSETUP_EXE) + " " + args + " 2>&1";
  Saida s{-1, ""};
  FILE* p = ::popen(comando.c_str(), "r");
  if (p == nullptr) return s;
  char b[512];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, p)) > 0) s.texto.append(b, n);
  int st = ::pclose(p);
  s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

}  // namespace

TEST(Fpsetup, WithoutIdentityItSaysSo) {
  Saida s = roda("novo/ecf");
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.texto.find("no printer identity"), std::string::npos) << s.texto;
  EXPECT_NE(s.texto.find("39"), std::string::npos);
  EXPECT_EQ(motor_arq_existe("novo/ecf", MOTOR_ARQ_INICIADO), 0);
  EXPECT_EQ(roda("ECF=0001").status, 2);
  EXPECT_EQ(roda("d CONTADORES").status, 2);
  EXPECT_EQ(roda("d BOGUS=1").status, 2);
}

// One command makes a printer that sells: identity, memories, programming.
TEST(Fpsetup, OneCommandMakesAWorkingPrinter) {
  yvtest::write_file("prog.txt", "T00=18,00\nT01=12,00\nP01=|DINHEIRO\n0400_COO=41\n");
  Saida s = roda("ecf ECF=0007 FABRICACAO=1234567A 'CABECALHO1=LOJA UM' 'CONTRIBUINTE1=CNPJ 1' "
                 "PROGRAMACAO=prog.txt CONTADORES");
  ASSERT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("ECF 0007, fabrication 1234567A, CRO 1, CRZ 0"), std::string::npos) << s.texto;
  EXPECT_EQ(yvtest::read_file("ecf/" MOTOR_ARQ_IDENTIDADE),
            "ECF=0007\nFABRICACAO=1234567A\nCABECALHO1=LOJA UM\nCONTRIBUINTE1=CNPJ 1\n");
  std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(mt.size(), static_cast<size_t>(MOTOR_TAM_MT));
  EXPECT_EQ(mt.substr(4, 4), std::string("\x18\x00\x12\x00", 4));
  EXPECT_EQ(mt.substr(372, 8), "DINHEIRO");
  EXPECT_EQ(mt.substr(1180, 3), std::string("\x00\x00\x41", 3));
  EXPECT_EQ(motor_arq_existe("ecf", MOTOR_ARQ_INTERVENCAO), 0);
  // The directory now answers commands in this process too.
  unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR];
  int tam = 0;
  EXPECT_EQ(motor_executa_guardado("ecf", 0x36, "", r, &tam), MOTOR_OK);
  // Let go, as a POS that ends does: a folder held is not fpsetup's.
  motor_arq_solta_pasta();

  // Again: the memories are kept; intervention is switched on and off.
  s = roda("ecf INTERVENCAO=1");
  ASSERT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("technical intervention on"), std::string::npos);
  EXPECT_EQ(motor_arq_existe("ecf", MOTOR_ARQ_INTERVENCAO), 1);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX").substr(1180, 3), std::string("\x00\x00\x41", 3));
  s = roda("ecf INTERVENCAO=0");
  ASSERT_EQ(s.status, 0) << s.texto;
  EXPECT_EQ(motor_arq_existe("ecf", MOTOR_ARQ_INTERVENCAO), 0);
  // The restart after the intervention is counted by the next command.
  EXPECT_NE(roda("ecf").texto.find("CRO 2"), std::string::npos);
}

TEST(Fpsetup, InvalidProgrammingIsReported) {
  Saida s = roda("ecf ECF=0000 FABRICACAO=00000001");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.texto.find("answers 20"), std::string::npos) << s.texto;
  s = roda("ecf PROGRAMACAO=missing.txt");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.texto.find("does not exist"), std::string::npos) << s.texto;
}

// A counter wider than its field is not cut, nor a value stored that the
// field does not hold (a document state, a grand total at the day start
// above the grand total, a fiscal-memory counter set back): the whole file
// is refused with the line and why, and the printer stays as it was;
// values that fit still apply, leading zeros aside.
TEST(Fpsetup, CountersWiderThanTheirFieldAreRefused) {
  yvtest::write_file("prog.txt", "T00=18,00\nP01=|DINHEIRO\n");
  ASSERT_EQ(roda("ecf ECF=0007 FABRICACAO=1234567A PROGRAMACAO=prog.txt").status, 0);
  const std::string antes = yvtest::read_file("ecf/Q47Q0008.XXX");
  const auto largo = [](const std::string& linha, int digitos) {
    return linha + ": the field holds " + std::to_string(digitos) + " digits";
  };
  struct Caso {
    std::string linhas;
    std::string motivo;
  };
  const Caso casos[] = {
      {"0400_GNF=1234567", largo("0400_GNF=1234567", 6)},
      {"0400_COO=99999999", largo("0400_COO=99999999", 6)},
      {"0400_GTF=123456789012345678", largo("0400_GTF=123456789012345678", 16)},
      {"0400_CLX=99999", largo("0400_CLX=99999", 4)},
      {"0400_GTI=99999999999999999999", largo("0400_GTI=99999999999999999999", 16)},  // past 2^64
      {"0400_V12=00012345678901234567", largo("0400_V12=00012345678901234567", 16)},
      {"0400_EST=99", "0400_EST=99: not a document state (01 to 13)"},
      {"0400_EST=0", "0400_EST=0: not a document state (01 to 13)"},
      {"0400_GTF=100\n0400_GTI=10000", "0400_GTI=0000000000010000: above the grand total 0400_GTF=0000000000000100"},
      {"0400_GTI=1", "0400_GTI=0000000000000001: above the grand total 0400_GTF=0000000000000000"},
      {"0400_CRO=0", "0400_CRO=0000: below the fiscal memory's CRO 1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linhas);
    yvtest::write_file("contadores.txt", "T00=07,00\n0400_COO=5\n" + c.linhas + "\n");
    Saida s = roda("ecf PROGRAMACAO=contadores.txt CONTADORES");
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.texto.find(c.motivo), std::string::npos) << s.texto;
    EXPECT_TRUE(yvtest::read_file("ecf/Q47Q0008.XXX") == antes);
  }
  yvtest::write_file("contadores.txt",
                     "0400_COO=123\n0400_CLX=00009999\n0400_GNF=12x\n0400_EST=13\n0400_GTF=500\n0400_GTI=500\n");
  Saida s = roda("ecf PROGRAMACAO=contadores.txt CONTADORES");
  ASSERT_EQ(s.status, 0) << s.texto;
  const std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  EXPECT_EQ(mt.substr(1180, 3), std::string("\x00\x01\x23", 3));
  EXPECT_EQ(mt.substr(1189, 2), std::string("\x99\x99", 2));
  EXPECT_EQ(mt.substr(1186, 3), antes.substr(1186, 3));  // a value that is no number is skipped
  EXPECT_EQ(mt[1176], 13);                                // a state is a binary number
}

// A folder that a running process has loaded is left alone: fpsetup exits 3,
// says so and changes nothing, identity, memories, programming and flags
// alike; once that process has gone it sets the folder up.
TEST(Fpsetup, AFolderAnotherProcessHoldsIsLeftAlone) {
  ASSERT_EQ(roda("ecf ECF=0007 FABRICACAO=1234567A").status, 0);
  yvtest::write_file("prog.txt", "T00=18,00\nP01=|DINHEIRO\n");
  const std::string args = "ecf ECF=0008 FABRICACAO=7654321B PROGRAMACAO=prog.txt INTERVENCAO=1";
  {
    yvtest::Child pos([](const std::string&) {
      unsigned char r[MOTOR_TAM_RESPOSTA_CHAMADOR];
      int tam = 0;
      return std::to_string(motor_executa_guardado("ecf", 0x36, "", r, &tam));
    });
    ASSERT_EQ(pos.call("carrega"), "0");
    const std::string antes = yvtest::read_folder("ecf");
    Saida s = roda(args);
    EXPECT_EQ(s.status, 3) << s.texto;
    EXPECT_NE(s.texto.find("fpsetup: ecf is in use"), std::string::npos) << s.texto;
    EXPECT_TRUE(yvtest::read_folder("ecf") == antes);
  }
  Saida s = roda(args);
  ASSERT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("ECF 0008"), std::string::npos) << s.texto;
}
