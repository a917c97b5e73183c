#include "motor_estado.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "child.hpp"
#include "motor_papeis.h"
#include "motor_teste.hpp"
#include "yvtest.hpp"

namespace {

std::string nome(const char* dir, int n) {
  char b[300];
  EXPECT_EQ(motor_arq_nome(b, sizeof b, dir, n), 0);
  return b;
}

class MotorEstado : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&motor_mt, 0, sizeof motor_mt);
    motor_ctx = {};
    motor_papel = motor_papeis_base;
    ::mkdir("ecf", 0755);
  }
  void TearDown() override { motor_papel = motor_papeis_base; }
};

}  // namespace

TEST_F(MotorEstado, FileNames) {
  EXPECT_EQ(nome("/var/ecf", 8), "/var/ecf/Q47Q0008.XXX");
  EXPECT_EQ(nome("/var/ecf/", 8), "/var/ecf/Q47Q0008.XXX");
  EXPECT_EQ(nome("", 8), "Q47Q0008.XXX");
  EXPECT_EQ(nome(nullptr, 6), "Q47Q0006.XXX");
  EXPECT_EQ(nome("d", 10008), "d/Q47Q0008.XXX");
  char curto[8];
  EXPECT_EQ(motor_arq_nome(curto, sizeof curto, "", 8), 1);
  EXPECT_STREQ(curto, "");
}

TEST_F(MotorEstado, FlagFileIsCreatedOnlyWhenAbsent) {
  EXPECT_EQ(motor_arq_existe("ecf", 3), 0);
  EXPECT_EQ(motor_arq_cria_sinalizador("ecf", 3), 0);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0003.XXX"), "\n");
  yvtest::write_file("ecf/Q47Q0003.XXX", "kept");
  EXPECT_EQ(motor_arq_cria_sinalizador("ecf", 3), 0);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0003.XXX"), "kept");
  EXPECT_EQ(motor_arq_existe("ecf", 3), 1);
  EXPECT_EQ(motor_arq_apaga("ecf", 3), 0);
  EXPECT_EQ(motor_arq_existe("ecf", 3), 0);
  EXPECT_EQ(motor_arq_apaga("ecf", 3), 1);
  EXPECT_EQ(motor_arq_cria_sinalizador("missing/dir", 3), 1);
}

TEST_F(MotorEstado, FileOperations) {
  EXPECT_EQ(motor_arq_cria("ecf", 6, 600, 0xFF), 0);
  std::string mf = yvtest::read_file("ecf/Q47Q0006.XXX");
  EXPECT_EQ(mf, std::string(600, '\xFF'));
  EXPECT_EQ(motor_arq_grava_trecho("ecf", 6, 300, "abc", 3), 0);
  char b[3];
  EXPECT_EQ(motor_arq_le_trecho("ecf", 6, 300, b, 3), 0);
  EXPECT_EQ(std::string(b, 3), "abc");
  EXPECT_EQ(motor_arq_le_trecho("ecf", 6, 599, b, 3), 1);  // short read
  EXPECT_EQ(motor_arq_grava_trecho("ecf", 7, 0, "x", 1), 1);  // missing file
  EXPECT_EQ(motor_arq_acrescenta("ecf", 7, "12", 2, 0), 0);
  EXPECT_EQ(motor_arq_acrescenta("ecf", 7, "34", 2, 0), 0);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0007.XXX"), "1234");
  EXPECT_EQ(motor_arq_renomeia("ecf", 7, 17), 0);
  EXPECT_EQ(motor_arq_existe("ecf", 7), 0);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0017.XXX"), "1234");
  EXPECT_EQ(motor_arq_le("ecf", 17, b, 3), 0);
  char muito[8];
  EXPECT_EQ(motor_arq_le("ecf", 17, muito, 8), 1);
}

// The working memory overwrites file 8 in place: a longer file keeps its tail.
TEST_F(MotorEstado, WriteBackKeepsLongerTail) {
  yvtest::write_file("ecf/Q47Q0008.XXX", std::string(MOTOR_TAM_MT, 'a') + "TAIL");
  std::strcpy(motor_ctx.diretorio_carregado, "ecf");
  motor_salva_mt();  // not present yet: nothing written
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX")[0], 'a');
  motor_ctx.mt_presente = true;
  motor_mt.flags = 0x05;
  motor_salva_mt();
  std::string f = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(f.size(), static_cast<size_t>(MOTOR_TAM_MT) + 4);
  EXPECT_EQ(f[0], '\x05');
  EXPECT_EQ(f[1], '\0');
  EXPECT_EQ(f.substr(MOTOR_TAM_MT), "TAIL");
}

TEST_F(MotorEstado, ChecksumOverTotals) {
  // 1076 zero bytes only rotate the start value: 1076 mod 16 = 4 places.
  EXPECT_EQ(motor_calcula_checksum(), 0xAFEC);
  motor_atualiza_checksum();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&motor_mt);
  EXPECT_EQ(p[2476], 0xEC);
  EXPECT_EQ(p[2477], 0xAF);
  EXPECT_EQ(motor_confere_checksum(), 1);
  // A byte outside the block changes nothing; one inside is caught.
  motor_mt.flags = 1;
  motor_mt.lacuna_2252[0] = 1;
  EXPECT_EQ(motor_confere_checksum(), 1);
  for (int off : {MOTOR_TOTAIS_INICIO, 1500, MOTOR_TOTAIS_FIM}) {
    SCOPED_TRACE(off);
    reinterpret_cast<unsigned char*>(&motor_mt)[off] ^= 0x10;
    EXPECT_EQ(motor_confere_checksum(), 0);
    reinterpret_cast<unsigned char*>(&motor_mt)[off] ^= 0x10;
    EXPECT_EQ(motor_confere_checksum(), 1);
  }
}

// The rule byte by byte, r = rotl1(r ^ b) from 0xCAFE, on totals blocks of
// every kind of content: the engine's folded form answers the same.
TEST_F(MotorEstado, ChecksumIsTheByteRule) {
  auto* p = reinterpret_cast<unsigned char*>(&motor_mt);
  uint32_t semente = 12345;
  for (int vez = 0; vez < 200; ++vez) {
    for (int i = MOTOR_TOTAIS_INICIO; i <= MOTOR_TOTAIS_FIM; ++i) {
      semente = semente * 1103515245u + 12345u;
      p[i] = vez < 2 ? static_cast<unsigned char>(vez ? 0xFF : i) : static_cast<unsigned char>(semente >> 16);
    }
    unsigned r = 0xCAFE;
    for (int i = MOTOR_TOTAIS_INICIO; i <= MOTOR_TOTAIS_FIM; ++i) r = (((r ^ p[i]) << 1) | ((r ^ p[i]) >> 15)) & 0xFFFF;
    ASSERT_EQ(motor_calcula_checksum(), r) << "block " << vez;
  }
}

TEST_F(MotorEstado, ReplyIsBounded) {
  unsigned char grande[MOTOR_MAX_RESPOSTA + 10] = {};
  motor_responde(grande, sizeof grande);
  EXPECT_EQ(motor_ctx.tam_resposta, MOTOR_MAX_RESPOSTA);
  motor_responde(nullptr, 0);
  EXPECT_EQ(motor_ctx.tam_resposta, 0);
}

namespace {
std::string g_comandos;
int g_falha_em = 0;  // the command that answers 10
int executor_gravado(const char* dir, int codigo, const char* texto, unsigned char*, int* tam) {
  EXPECT_STREQ(dir, "ecf");
  g_comandos += std::to_string(codigo) + ":" + texto + " ";
  *tam = 0;
  if (codigo == 0x32) motor_mt.decimais = 2;  // the reset programs the memory
  return codigo == g_falha_em ? 10 : 0;
}
}  // namespace

// A new state directory: the memories and flag files, the initialising
// commands in order, intervention off again and file 8 written from memory.
TEST_F(MotorEstado, CreatingStateDirectory) {
  g_comandos.clear();
  g_falha_em = 0;
  motor_papel.executa_guardado = executor_gravado;
  ASSERT_EQ(motor_cria_memorias("ecf", "00000000", 0), 0);
  EXPECT_EQ(g_comandos, "50: 68: 69:00000000 70: 50: 48:Z ");
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0006.XXX"), std::string(MOTOR_TAM_MF, '\xFF'));
  std::string mt = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(mt.size(), static_cast<size_t>(MOTOR_TAM_MT));
  EXPECT_EQ(mt[3], 2);
  EXPECT_EQ(motor_arq_existe("ecf", 9), 1);
  EXPECT_EQ(motor_arq_existe("ecf", 2), 1);
  EXPECT_EQ(motor_arq_existe("ecf", 3), 0);
}

TEST_F(MotorEstado, CreatingStopsAtFirstFailure) {
  g_comandos.clear();
  g_falha_em = 0x46;
  motor_papel.executa_guardado = executor_gravado;
  EXPECT_EQ(motor_cria_memorias("ecf", "00000000", 0), 10);
  EXPECT_EQ(g_comandos, "50: 68: 69:00000000 70: ");
  EXPECT_EQ(motor_arq_existe("ecf", 3), 0);
  // File 8 stays as created: all zero.
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX"), std::string(MOTOR_TAM_MT, '\0'));
}

TEST_F(MotorEstado, ProgressOnlyWhenVerbose) {
  motor_papel.executa_guardado = executor_gravado;
  g_comandos.clear();
  g_falha_em = 0;
  testing::internal::CaptureStdout();
  motor_cria_memorias("ecf", "00000000", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  motor_cria_memorias("ecf", "00000000", 3);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Criando MF... r=0.\nCriando MT... r=0.\nInicializando... r=0.\nFormatando... r=0.\n", 0), 0u)
      << out;
  EXPECT_NE(out.find("Zerando... r=0.\n"), std::string::npos);
}

// Without an identity file in it a new directory cannot be initialised.
TEST_F(MotorEstado, CreatingWithoutIdentityIsUnavailable) {
  EXPECT_EQ(motor_cria_memorias("ecf", "00000000", 0), MOTOR_INDISPONIVEL);
}

namespace {

class MotorDono : public MotorTeste {};

}  // namespace

// A POS that forks (a helper it starts) shares its open files, the folder's
// lock among them, with the child: the child must neither run commands on
// the parent's state (nor make the folder anew) while the parent holds it,
// nor keep it held once the parent has let it go.
TEST_F(MotorDono, AForkedChildNeitherRunsNorKeepsTheFolder) {
  cria();
  ASSERT_EQ(cmd(0x30), MOTOR_OK);
  const std::string antes = yvtest::read_folder("ecf");
  yvtest::Child filho([this](const std::string& r) {
    return std::to_string(r == "cria" ? motor_cria_memorias("ecf", "1234567A", 0) : cmd(0x31));
  });
  EXPECT_EQ(filho.call("dia"), std::to_string(MOTOR_INDISPONIVEL));
  EXPECT_EQ(filho.call("cria"), std::to_string(MOTOR_INDISPONIVEL));
  EXPECT_TRUE(yvtest::read_folder("ecf") == antes);
  // Let go, as when the parent ends: the folder is free though the child lives on.
  motor_arq_solta_pasta();
  yvtest::Child outro([this](const std::string&) { return std::to_string(cmd(0x31)); });
  EXPECT_EQ(outro.call("dia"), std::to_string(MOTOR_OK));
}
