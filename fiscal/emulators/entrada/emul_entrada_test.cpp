// The IYRCB entry over a recording adapter, as a library of each generation would carry it: modes, special codes, sub-commands, the state report, the executor of each generation and the generation-2 memory creation and programming file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "emul_entrada.hpp"
#include "emul_jornal.hpp"
#include "emul_teste.hpp"
#include "iyrcb.h"
#include "motor_relatorio.h"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 9.9.8";

namespace {

// The profile of the library under test: each test runs in a process of its
// own and may choose it before its first call.
const emul::perfil* g_perfil = &emul::perfil_suremark;
AdaptadorGravador g_adaptador;

constexpr int kBase = IYRCB_BASE_ESPECIAL;

}  // namespace

const emul::biblioteca& emul::esta_biblioteca() {
  static porta_jornal jornal(g_adaptador, *g_perfil);
  static const biblioteca b{*g_perfil, "IY9X 9.9.9", g_adaptador, geracao2(*g_perfil) ? &jornal : nullptr};
  return b;
}

namespace {

class EmulEntrada : public MotorTeste {
 protected:
  // "ecf" made and programmed as the set-up does, then the process state
  // forgotten: the library finds it on disk through "REDIREC.CFG".
  void SetUp() override {
    MotorTeste::SetUp();
    cria();
    programa();
    motor_ctx = {};
    std::memset(&motor_mt, 0, sizeof motor_mt);
    yvtest::write_file("REDIREC.CFG", "REM the state directory\nLINUX.PATH_SIMULADOR=ecf\nFW_IMPRIME_CONDENSADO\n");
  }

  int executa(int codigo, const char* texto = "") {
    tam = -1;
    std::memset(resposta, 0xAA, sizeof resposta);
    return IYRCB_executa_comando(codigo, texto, resposta, &tam);
  }
  bool resposta_intacta() const {
    for (unsigned char b : resposta)
      if (b != 0xAA) return false;
    return tam == -1;
  }
  static std::string relatorio(const char* arquivo = MOTOR_ARQ_RELATORIO) { return yvtest::read_file(arquivo); }
  static std::string arquivo_8(long offset, size_t n) { return yvtest::read_file("ecf/Q47Q0008.XXX").substr(offset, n); }

  unsigned char resposta[IYRCB_MAX_RESPOSTA];
  int tam = 0;
};

TEST_F(EmulEntrada, VersionsBaseAndPort) {
  EXPECT_EQ(IYRCB_pega_base_especial(), 0x7FF0);
  EXPECT_STREQ(IYRCB_versao_interna(), "IY9X 9.9.9");
  EXPECT_EQ(IYRCB_versao_da_biblioteca(), IYRCB_texto_id_versao);
  IYRCB_acerta_porta_serial(3);
  EXPECT_EQ(emul::porta_serial(), 3);
}

// Until a mode command an ordinary code answers 39 and leaves the reply as
// it was; base + 1 means nothing special: 15 from the dispatcher once a mode
// is set.
TEST_F(EmulEntrada, ModeCommandGatesOrdinaryCodes) {
  EXPECT_EQ(executa(kBase + 1), MOTOR_INDISPONIVEL);
  EXPECT_TRUE(resposta_intacta());
  EXPECT_EQ(executa(0x30), MOTOR_INDISPONIVEL);
  EXPECT_TRUE(resposta_intacta());

  EXPECT_EQ(executa(kBase + 2, "%2"), MOTOR_OK);
  const std::string r = relatorio();
  EXPECT_NE(r.find("ECF simulado                 : "), std::string::npos) << r;
  EXPECT_NE(r.find(".\nOp\xE7\xF5" "es                       : 0.\n"
                   "Reservado 1                  : 0.\n"
                   "Reservado 2                  : 0.\n"),
            std::string::npos)
      << r;
  EXPECT_TRUE(std::regex_search(r, std::regex(R"(\n\[IY9X 9\.9\.9\(\*\); [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d\]\n\n$)")))
      << r;

  EXPECT_EQ(executa(kBase + 1), MOTOR_NAO_SUPORTADO);
  EXPECT_EQ(executa(0x30), MOTOR_OK);
  EXPECT_GT(tam, 0);
}

// base + 5 is base + 2 again, base + 3 sets mode 2: each writes the report.
TEST_F(EmulEntrada, EveryModeCommandWritesTheReport) {
  for (int codigo : {kBase + 5, kBase + 3, kBase + 2}) {
    SCOPED_TRACE(codigo);
    std::filesystem::remove(MOTOR_ARQ_RELATORIO);
    EXPECT_EQ(executa(codigo), MOTOR_OK);
    EXPECT_NE(relatorio().find("Reservado 2"), std::string::npos);
  }
  EXPECT_EQ(executa(0x35), MOTOR_OK);
}

// The oldest engine has no base + 5 (an ordinary code), a banner without
// "(*)" and, like every generation-1 library, needs flag file 9.
TEST_F(EmulEntrada, OldestEngine) {
  g_perfil = &emul::perfil_perto;
  EXPECT_EQ(executa(kBase + 5), MOTOR_INDISPONIVEL);
  EXPECT_EQ(executa(kBase + 2), MOTOR_OK);
  const std::string r = relatorio();
  EXPECT_EQ(r.find("Op\xE7\xF5" "es"), std::string::npos) << r;
  EXPECT_NE(r.find("\n[IY9X 9.9.9; "), std::string::npos) << r;
  EXPECT_EQ(executa(kBase + 5), MOTOR_NAO_SUPORTADO);
  std::filesystem::remove("ecf/Q47Q0009.XXX");
  motor_ctx.carregado = false;
  EXPECT_EQ(executa(0x30), MOTOR_INDISPONIVEL);
  EXPECT_EQ(tam, 0);
}

// Generation 2 runs without flag file 9; a directory without an identity
// answers 39 with an empty reply.
TEST_F(EmulEntrada, Generation2StateLoad) {
  std::filesystem::remove("ecf/Q47Q0009.XXX");
  EXPECT_EQ(executa(kBase + 2), MOTOR_OK);
  EXPECT_EQ(executa(0x30), MOTOR_OK);
  std::filesystem::remove("ecf/" MOTOR_ARQ_IDENTIDADE);
  motor_ctx.carregado = false;
  EXPECT_EQ(executa(0x30), MOTOR_INDISPONIVEL);
  EXPECT_EQ(tam, 0);
}

TEST_F(EmulEntrada, UnloadableStateAnswers39) {
  yvtest::write_file("REDIREC.CFG", "LINUX.PATH_SIMULADOR=vazio\n");
  EXPECT_EQ(executa(kBase + 2), MOTOR_INDISPONIVEL);
  // The refused start set no mode: 39 without a load.
  EXPECT_EQ(executa(0x35), MOTOR_INDISPONIVEL);
  EXPECT_TRUE(resposta_intacta());
}

// A text that does not start with two digits is no sub-command: 0, and not
// even the configuration is read. Sub-commands need no mode.
TEST_F(EmulEntrada, MalformedSubcommandsDoNothing) {
  for (const char* t : {"", "0", "a1", "1a", " 21"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(executa(kBase + 4, t), MOTOR_OK);
    EXPECT_TRUE(resposta_intacta());
  }
  EXPECT_EQ(IYRCB_executa_comando(kBase + 4, nullptr, nullptr, nullptr), MOTOR_OK);
  EXPECT_FALSE(motor_ctx.configuracao_lida);
  EXPECT_TRUE(g_adaptador.opcoes.empty());

  EXPECT_EQ(executa(kBase + 4, "99qualquer"), MOTOR_OK);
  EXPECT_EQ(tam, 0);
  EXPECT_TRUE(motor_ctx.configuracao_lida);
  EXPECT_EQ(g_adaptador.opcoes, std::vector<std::string>{"FW_IMPRIME_CONDENSADO"});
  EXPECT_FALSE(motor_ctx.porta_iniciada);
}

// Intervention on and off answer done only for a flag as asked: off when it
// is off already; 10 when the flag cannot be made (no folder).
TEST_F(EmulEntrada, InterventionSubcommands) {
  EXPECT_EQ(executa(kBase + 4, "21"), MOTOR_OK);
  EXPECT_TRUE(std::filesystem::exists("ecf/Q47Q0003.XXX"));
  EXPECT_EQ(executa(kBase + 4, "22"), MOTOR_OK);
  EXPECT_FALSE(std::filesystem::exists("ecf/Q47Q0003.XXX"));
  EXPECT_EQ(executa(kBase + 4, "22"), MOTOR_OK);
  std::filesystem::rename("ecf", "outra");
  EXPECT_EQ(executa(kBase + 4, "21"), MOTOR_MF_FALHA);
  EXPECT_EQ(executa(kBase + 4, "22"), MOTOR_OK);
}

// The ECF number needs exactly four digits (anything else answers 2 and is
// not taken: a fifth digit would be dropped) and counts from the next state
// load.
TEST_F(EmulEntrada, EcfNumberOfTheNextLoad) {
  for (const char* t : {"01012", "01", "0112a4", "0101234", "01 123"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(executa(kBase + 4, t), MOTOR_ARGUMENTO_INVALIDO);
    EXPECT_FALSE(motor_ctx.troca_numero_ecf);
  }
  EXPECT_EQ(executa(kBase + 4, "010123"), MOTOR_OK);
  EXPECT_EQ(executa(kBase + 4, "01987"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(executa(kBase + 4, "0198765"), MOTOR_ARGUMENTO_INVALIDO);
  EXPECT_EQ(executa(kBase + 2), MOTOR_OK);
  EXPECT_EQ(executa(0x50, "000102"), MOTOR_OK);
  ASSERT_EQ(tam, 2);
  EXPECT_EQ(resposta[0], 0x01);
  EXPECT_EQ(resposta[1], 0x23);
}

// The model name replaces the identification line of every footer, cut at
// 20 characters.
TEST_F(EmulEntrada, ModelNameInTheFooter) {
  EXPECT_EQ(executa(kBase + 4, "02"), MOTOR_OK);
  EXPECT_FALSE(motor_ctx.tem_nome_modelo);
  EXPECT_EQ(executa(kBase + 4, "02SUREMARK DE TESTE 12345"), MOTOR_OK);
  EXPECT_EQ(executa(kBase + 2), MOTOR_OK);
  EXPECT_EQ(executa(0x31), MOTOR_OK);
  int rodapes = 0;
  for (const auto& l : g_adaptador.textos()) {
    if (l.find("Yelvane  IYRCB  SUREMARK DE TESTE 12") != std::string::npos) ++rodapes;
    EXPECT_EQ(l.find("TESTE 123"), std::string::npos) << l;
  }
  EXPECT_GT(rodapes, 0);
}

// The COO takes 1 to 6 digits; anything else would put letters or another
// number into its BCD bytes and answers 2. It is stored only into a loaded
// working memory (before the load, which would overwrite it: 39), and
// reaches file 8 at once.
TEST_F(EmulEntrada, CooSubcommand) {
  const std::string antes = arquivo_8(1180, 3);
  EXPECT_EQ(executa(kBase + 4, "23150"), MOTOR_INDISPONIVEL);
  EXPECT_EQ(arquivo_8(1180, 3), antes);

  EXPECT_EQ(executa(kBase + 2), MOTOR_OK);
  for (const char* t : {"23", "2312A", "231234567", "23-15", "23 15"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(executa(kBase + 4, t), MOTOR_ARGUMENTO_INVALIDO);
    EXPECT_EQ(arquivo_8(1180, 3), antes);
  }
  EXPECT_EQ(executa(kBase + 4, "23150"), MOTOR_OK);
  EXPECT_EQ(arquivo_8(1180, 3), std::string("\x00\x01\x50", 3));
  EXPECT_EQ(executa(0x35), MOTOR_OK);  // the checksum follows the COO
  EXPECT_EQ(executa(kBase + 4, "23999999"), MOTOR_OK);
  EXPECT_EQ(arquivo_8(1180, 3), std::string("\x99\x99\x99", 3));
}

TEST_F(EmulEntrada, ReportOnRequest) {
  EXPECT_EQ(IYRCB_descreve(nullptr, 0), MOTOR_OK);
  const std::string curto = relatorio();
  EXPECT_NE(curto.find("COO"), std::string::npos) << curto;
  EXPECT_EQ(curto.find("ECF simulado"), std::string::npos);
  EXPECT_EQ(executa(0x30), MOTOR_INDISPONIVEL);  // the mode did not change

  EXPECT_EQ(IYRCB_descreve("nao/existe.txt", 1), MOTOR_RELATORIO_FALHOU);

  // The option byte and the reserved bytes of the working memory.
  motor_mt.lacuna_1173[0] = 5;
  motor_mt.lacuna_1173[1] = 6;
  motor_mt.lacuna_1173[2] = 7;
  EXPECT_EQ(IYRCB_descreve("detalhe.txt", 1), MOTOR_OK);
  const std::string r = relatorio("detalhe.txt");
  EXPECT_NE(r.find("Op\xE7\xF5" "es                       : 5.\nReservado 1                  : 6.\n"
                   "Reservado 2                  : 7.\n"),
            std::string::npos)
      << r;
}

// The generation-2 creation prints nothing and leaves flag files 9, 2 and 3
// out; its sequence still numbers the fiscal memory.
TEST_F(EmulEntrada, Generation2MemoryCreation) {
  EXPECT_EQ(IYRCB_descreve("r.txt", 0), MOTOR_OK);  // installs the library
  ::mkdir("novo", 0755);
  yvtest::write_file("novo/" MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste);
  testing::internal::CaptureStdout();
  EXPECT_EQ(motor_cria_memorias("novo", "7654321B", 5), MOTOR_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  for (int n : {2, 3, 9}) EXPECT_FALSE(motor_arq_existe("novo", n)) << n;
  EXPECT_TRUE(motor_arq_existe("novo", MOTOR_ARQ_MF));
  EXPECT_EQ(motor_executa_guardado("novo", 0x30, "", nullptr, nullptr), MOTOR_OK);
  // A directory that had the flags keeps them.
  EXPECT_TRUE(motor_arq_existe("ecf", MOTOR_ARQ_INICIADO));
}

TEST_F(EmulEntrada, Generation2ProgrammingFileHasNoEcho) {
  EXPECT_EQ(executa(kBase + 2), MOTOR_OK);
  yvtest::write_file("prog.txt", "T2=12,00\nP4=|VALE\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(motor_aplica_programacao("ecf", "prog.txt", 3, 0), MOTOR_OK);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(motor_mt.aliquotas[2][0], 0x12);
}

}  // namespace
