#include "motor_entrada.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "motor_porta_captura.hpp"
#include "motor_relatorio.h"
#include "motor_teste.hpp"

namespace {

// A port that keeps the option tokens handed to it.
class porta_opcoes : public motor_porta_captura {
 public:
  std::vector<std::string> tokens;
  int inicios = 0;
  int trata_argumento(const char* token) override {
    tokens.push_back(token);
    return 1;
  }
  void inicia() override { ++inicios; }
};

bool existe(const std::string& caminho) { return ::access(caminho.c_str(), F_OK) == 0; }

std::vector<std::string> g_registro;
void registra(const char* texto) { g_registro.push_back(texto); }

// The memory, configuration and clock reads the report sends, for builds in
// which their modules are not written yet (their rows then answer 15).
int le_memoria() {
  int a = motor_le_arg_4();
  int n = motor_le_arg_2();
  if (a < 0 || n < 0 || n > 64 || a + n > MOTOR_TAM_MT) return MOTOR_ARGUMENTO_INVALIDO;
  motor_responde(reinterpret_cast<const unsigned char*>(&motor_mt) + a, n);
  return MOTOR_OK;
}
int le_configuracao() {
  motor_responde(motor_mt.resumo_mf, sizeof motor_mt.resumo_mf);
  return MOTOR_OK;
}
int le_relogio() {
  motor_relogio r;
  motor_le_relogio(&r);
  const unsigned char b[8] = {r.dia, r.mes, motor_seculo_do_ano(&r), r.ano, r.hora, r.minuto, r.segundo, r.verao};
  motor_responde(b, sizeof b);
  return MOTOR_OK;
}

void supre_pendente(int codigo, const char* sonda, motor_tratador substituto) {
  motor_comando& c = motor_tabela_comandos[codigo - 0x30];
  motor_ctx.cursor = sonda;
  if (c.tratador() == MOTOR_NAO_SUPORTADO) c.tratador = substituto;
  motor_responde(nullptr, 0);
}

class MotorEntrada : public MotorTeste {
 protected:
  void SetUp() override {
    MotorTeste::SetUp();
    supre_pendente(0x50, "000102", le_memoria);
    supre_pendente(0x51, "", le_configuracao);
    supre_pendente(0x52, "", le_relogio);
    std::memset(&motor_mt, 0, sizeof motor_mt);
    g_registro.clear();
    motor_papel.registra = registra;
    yvtest::write_file(MOTOR_ARQ_REDIRECIONA, "LINUX.PATH_SIMULADOR=ecf\n");
  }

  int entra(int codigo, const char* texto = "") {
    tam = -1;
    std::memset(resposta, 0xAA, sizeof resposta);
    return motor_executa_comando(codigo, texto, resposta, &tam);
  }
  int habilita() { return motor_executa_comando(MOTOR_CODIGO_HABILITA, nullptr, nullptr, nullptr); }
};

}  // namespace

// Nothing runs before the enabling code, however complete the directory; the
// reply is left as the caller had it.
TEST_F(MotorEntrada, CommandsWaitForTheEnablingCode) {
  cria();
  EXPECT_EQ(entra(0x30, "Z"), MOTOR_INDISPONIVEL);
  EXPECT_EQ(tam, -1);
  EXPECT_EQ(resposta[0], 0xAA);
  tam = 7;
  EXPECT_EQ(motor_executa_comando(MOTOR_CODIGO_HABILITA, "", resposta, &tam), MOTOR_OK);
  EXPECT_EQ(tam, 7);
  EXPECT_TRUE(existe(MOTOR_ARQ_RELATORIO));
  EXPECT_EQ(entra(0x30, "Z"), MOTOR_OK);
  EXPECT_EQ(tam, MOTOR_TAM_VERSAO);
  EXPECT_EQ(resposta[0], 4);
}

// Without flag file 9, or without an identity, every code answers 39 with an
// empty reply; the enabling code answers the report's first failure.
TEST_F(MotorEntrada, UnusableDirectoryAnswers39WithEmptyReply) {
  cria();
  motor_arq_apaga("ecf", MOTOR_ARQ_INICIADO);
  EXPECT_EQ(habilita(), MOTOR_INDISPONIVEL);
  for (int codigo : {0x30, 0x31, 0x50, 0x21, 0x10}) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(entra(codigo), MOTOR_INDISPONIVEL);
    EXPECT_EQ(tam, 0);
  }
  motor_arq_cria_sinalizador("ecf", MOTOR_ARQ_INICIADO);
  ::unlink("ecf/" MOTOR_ARQ_IDENTIDADE);
  recarrega();
  EXPECT_EQ(entra(0x30), MOTOR_INDISPONIVEL);
  EXPECT_EQ(tam, 0);
}

// A state directory that cannot be used is said once in the log, with the
// folder or file and why, whatever the log bits hold; a sound load clears
// it, so that the next failure is said again. The fiscal memory must have
// its size. Commands before the enabling code say so once too.
TEST_F(MotorEntrada, UnusableDirectoryIsLoggedOnceWithItsReason) {
  EXPECT_EQ(entra(0x30), MOTOR_INDISPONIVEL);
  EXPECT_EQ(entra(0x30), MOTOR_INDISPONIVEL);
  ASSERT_EQ(g_registro.size(), 1u);
  EXPECT_NE(g_registro[0].find("0x7FF1"), std::string::npos) << g_registro[0];
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  const std::string mf = yvtest::read_file("ecf/Q47Q0006.XXX");
  struct Caso {
    const char* nome;
    std::function<void()> estraga, conserta;
    const char* dito;
  };
  const Caso casos[] = {
      {"no folder", [] { ASSERT_EQ(::rename("ecf", "guardada"), 0); },
       [] { ASSERT_EQ(::rename("guardada", "ecf"), 0); }, "\"ecf\": nao foi possivel abrir o diretorio"},
      {"no flag 9", [] { ::unlink("ecf/Q47Q0009.XXX"); },
       [] { yvtest::write_file("ecf/Q47Q0009.XXX", "\n"); }, "Q47Q0009.XXX ausente"},
      {"no identity", [] { ::unlink("ecf/" MOTOR_ARQ_IDENTIDADE); },
       [] { yvtest::write_file("ecf/" MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste); }, "sem identidade"},
      {"a fiscal memory cut short", [&] { yvtest::write_file("ecf/Q47Q0006.XXX", mf.substr(0, 112640)); },
       [&] { yvtest::write_file("ecf/Q47Q0006.XXX", mf); }, "Q47Q0006.XXX nao tem 524288 bytes"},
      {"a fiscal memory too long", [&] { yvtest::write_file("ecf/Q47Q0006.XXX", mf + "x"); },
       [&] { yvtest::write_file("ecf/Q47Q0006.XXX", mf); }, "Q47Q0006.XXX nao tem 524288 bytes"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    g_registro.clear();
    c.estraga();
    recarrega();
    EXPECT_EQ(entra(0x30), MOTOR_INDISPONIVEL);
    EXPECT_EQ(tam, 0);
    EXPECT_EQ(entra(0x38), MOTOR_INDISPONIVEL);
    ASSERT_EQ(g_registro.size(), 1u);
    EXPECT_NE(g_registro[0].find(c.dito), std::string::npos) << g_registro[0];
    c.conserta();
    EXPECT_EQ(entra(0x30), MOTOR_OK);
    EXPECT_EQ(g_registro.size(), 1u);
  }
}

// When "REDIREC.CFG" names no state directory the engine works in the
// working directory; the first command that cannot run there says once, after
// the line about the folder, why the file named none. A sound working
// directory says nothing of the file, nor does a file that names a folder.
TEST_F(MotorEntrada, ARedirectionFileNamingNoFolderIsSaidOnce) {
  const std::string longo = MOTOR_CHAVE_DIRETORIO + std::string(256, 'x') + "\n";
  struct Caso {
    const char* nome;
    const char* arquivo;  // null: no "REDIREC.CFG"
    bool estado_aqui;     // the working directory is a sound state directory
    const char* dito;     // null: nothing said of the file
  };
  const Caso casos[] = {
      {"no file", nullptr, false, "REDIREC.CFG: nao foi possivel abrir o arquivo (No such file or directory)"},
      {"no key", "REM LINUX.PATH_SIMULADOR=ecf\n", false, "REDIREC.CFG: nenhum diretorio em LINUX.PATH_SIMULADOR="},
      {"a folder too long", longo.c_str(), false,
       "REDIREC.CFG: LINUX.PATH_SIMULADOR= recusado: mais de 255 caracteres"},
      {"a folder named", "LINUX.PATH_SIMULADOR=sumida\n", false, nullptr},
      {"no file, a sound working directory", nullptr, true, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    motor_ctx = {};
    g_registro.clear();
    ::unlink(MOTOR_ARQ_REDIRECIONA);
    if (c.arquivo != nullptr) yvtest::write_file(MOTOR_ARQ_REDIRECIONA, c.arquivo);
    if (c.estado_aqui) {
      yvtest::write_file(MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste);
      ASSERT_EQ(motor_cria_memorias("", "1234567A", 0), MOTOR_OK);
    }
    const int esperado = c.estado_aqui ? MOTOR_OK : MOTOR_INDISPONIVEL;
    EXPECT_EQ(habilita(), esperado);
    EXPECT_EQ(entra(0x30), esperado);
    if (!c.estado_aqui) {
      EXPECT_EQ(entra(0x38), MOTOR_INDISPONIVEL);
    }
    std::vector<std::string> ditos;
    for (const std::string& l : g_registro)
      if (l.rfind(MOTOR_ARQ_REDIRECIONA, 0) == 0) ditos.push_back(l);
    if (c.dito == nullptr) {
      EXPECT_TRUE(ditos.empty()) << ditos[0];
      continue;
    }
    ASSERT_EQ(ditos.size(), 1u);
    EXPECT_EQ(ditos[0].rfind(c.dito, 0), 0u) << ditos[0];
    EXPECT_NE(ditos[0].find("o diretorio de estado e o diretorio de trabalho"), std::string::npos) << ditos[0];
  }
}

// The enabling code enables even when the report file cannot be created.
TEST_F(MotorEntrada, EnablingWithoutReportFileAnswers81) {
  cria();
  ::mkdir(MOTOR_ARQ_RELATORIO, 0755);
  EXPECT_EQ(habilita(), MOTOR_RELATORIO_FALHOU);
  EXPECT_EQ(entra(0x30, "Z"), MOTOR_OK);
}

// "REDIREC.CFG": the first token of each line, the key in any case, "REM"
// lines skipped, a directory too long refused, other tokens to the port;
// "EMUL.INI": every first token to the port. Read once per process, and the
// port started once.
TEST_F(MotorEntrada, OptionFilesAsTheEngineReadsThem) {
  porta_opcoes porta;
  motor_porta_instalada instalada(&porta);
  yvtest::write_file(MOTOR_ARQ_REDIRECIONA,
                     "REM LINUX.PATH_SIMULADOR=errado\n"
                     "linux.path_simulador=ecf segundo\n"
                     "LINUX.PATH_SIMULADOR=" + std::string(256, 'x') + "\n"
                     "OPCAO_A=1\n");
  yvtest::write_file(MOTOR_ARQ_EMULADOR, "OPCAO_B x\nREM\nLINUX.PATH_SIMULADOR=outro\n");
  EXPECT_EQ(motor_inicializa(), MOTOR_OK);
  EXPECT_STREQ(motor_ctx.diretorio_configurado, "ecf");
  EXPECT_EQ(porta.tokens, (std::vector<std::string>{"OPCAO_A=1", "OPCAO_B", "REM", "LINUX.PATH_SIMULADOR=outro"}));
  yvtest::write_file(MOTOR_ARQ_EMULADOR, "OPCAO_C\n");
  EXPECT_EQ(motor_inicializa(), MOTOR_OK);
  EXPECT_EQ(porta.tokens.size(), 4u);
  EXPECT_EQ(porta.inicios, 1);
}

// Without the option files the state directory is the working directory.
TEST_F(MotorEntrada, NoOptionFilesMeansTheWorkingDirectory) {
  ::unlink(MOTOR_ARQ_REDIRECIONA);
  yvtest::write_file(MOTOR_ARQ_IDENTIDADE, kIdentidadeTeste);
  ASSERT_EQ(motor_cria_memorias("", "1234567A", 0), MOTOR_OK);
  EXPECT_EQ(habilita(), MOTOR_OK);
  EXPECT_EQ(entra(0x30, "Z"), MOTOR_OK);
  EXPECT_STREQ(motor_ctx.diretorio_carregado, "");
}

// Replies are cut to the caller's buffer, whatever the engine keeps.
TEST_F(MotorEntrada, ReplyCopyIsBoundedByTheCallersBuffer) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  motor_tabela_comandos[0x5D - 0x30].tratador = []() -> int {
    unsigned char longa[MOTOR_MAX_RESPOSTA];
    for (int i = 0; i < MOTOR_MAX_RESPOSTA; ++i) longa[i] = static_cast<unsigned char>(i);
    motor_responde(longa, sizeof longa);
    return MOTOR_OK;
  };
  struct {
    unsigned char r[72];
    unsigned char guarda[32];
  } b;
  std::memset(&b, 0xEE, sizeof b);
  int n = -1;
  EXPECT_EQ(motor_executa_comando(0x5D, "", b.r, &n), MOTOR_OK);
  EXPECT_EQ(n, 72);
  EXPECT_EQ(b.r[71], 71);
  for (unsigned char g : b.guarda) EXPECT_EQ(g, 0xEE);
  // Null reply or length: the reply is dropped, nothing is written.
  EXPECT_EQ(motor_executa_comando(0x5D, "", nullptr, &n), MOTOR_OK);
  EXPECT_EQ(motor_executa_comando(0x5D, "", b.r, nullptr), MOTOR_OK);
}

// File 8 is written back after a command that changed the working memory and
// answered 0, never after a read, and it is replaced whole: a reader holding
// the old file keeps the old image and no temporary file remains.
TEST_F(MotorEntrada, WriteBackAfterChangingCommandsOnly) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  const std::string antes = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(::link("ecf/Q47Q0008.XXX", "antigo"), 0);
  motor_tabela_comandos[0x5C - 0x30].tratador = []() -> int {
    motor_mt.lacuna_2252[0] = 0x5C;
    return MOTOR_OK;
  };
  EXPECT_EQ(entra(0x30, "Z"), MOTOR_OK);
  EXPECT_EQ(entra(0x53), MOTOR_OK);
  EXPECT_EQ(yvtest::read_file("antigo"), antes);
  EXPECT_EQ(yvtest::read_file("ecf/Q47Q0008.XXX"), antes);
  EXPECT_EQ(entra(0x5C), MOTOR_OK);
  const std::string depois = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(depois.size(), static_cast<size_t>(MOTOR_TAM_MT));
  EXPECT_EQ(static_cast<unsigned char>(depois[2252]), 0x5C);
  EXPECT_EQ(yvtest::read_file("antigo"), antes);
  int arquivos = 0;
  for (const char* nome : {"Q47Q0002.XXX", "Q47Q0006.XXX", "Q47Q0008.XXX", "Q47Q0009.XXX", MOTOR_ARQ_IDENTIDADE})
    arquivos += existe(std::string("ecf/") + nome) ? 1 : 0;
  EXPECT_EQ(arquivos, 5);
  EXPECT_EQ(::access("ecf/Q47Q0008.XXX.tmp", F_OK), -1);
  EXPECT_TRUE(g_registro.empty());
}

// A write-back that fails is logged, and the command answers 10 with the
// working memory back as the disk holds it; asked again once the slots can
// be written, it is done once.
TEST_F(MotorEntrada, FailedWriteBackAnswers10AndIsLogged) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  motor_tabela_comandos[0x5C - 0x30].tratador = []() -> int {
    ++motor_mt.lacuna_2252[0];
    return MOTOR_OK;
  };
  ASSERT_EQ(::unlink("ecf/Q47Q0108.XXX"), 0);
  ASSERT_EQ(::mkdir("ecf/Q47Q0108.XXX", 0755), 0);  // slots that cannot be written
  EXPECT_EQ(entra(0x5C), MOTOR_MF_FALHA);
  ASSERT_EQ(g_registro.size(), 1u);
  EXPECT_NE(g_registro[0].find("arquivo 8"), std::string::npos);
  EXPECT_EQ(motor_mt.lacuna_2252[0], 0);
  EXPECT_FALSE(motor_ctx.alterado);
  ASSERT_EQ(::rmdir("ecf/Q47Q0108.XXX"), 0);
  EXPECT_EQ(entra(0x5C), MOTOR_OK);
  const std::string f = yvtest::read_file("ecf/Q47Q0008.XXX");
  ASSERT_EQ(f.size(), static_cast<size_t>(MOTOR_TAM_MT));
  EXPECT_EQ(static_cast<unsigned char>(f[2252]), 1);
  EXPECT_EQ(g_registro.size(), 1u);
}

namespace {

std::string relatorio(int detalhe) {
  EXPECT_EQ(motor_descreve_em_arquivo("relatorio.txt", detalhe), MOTOR_OK);
  std::string r = yvtest::read_file("relatorio.txt");
  // The banner carries the build's date and time.
  size_t b = r.rfind("[IY9X 1.1.10; ");
  EXPECT_NE(b, std::string::npos);
  EXPECT_EQ(r.substr(r.size() - 3), "]\n\n");
  return b == std::string::npos ? r : r.substr(0, b);
}

void nome(unsigned char* dest, const char* texto) {
  std::memset(dest, ' ', 16);
  std::memcpy(dest, texto, std::strlen(texto));
}

}  // namespace

// The short report of a new printer, line by line (Latin-1 texts).
TEST_F(MotorEntrada, ReportWithoutDetail) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  EXPECT_EQ(relatorio(0),
            "\n"
            "Marca               : MARCA X             \n"
            "Modelo              : VIRTUAL             \n"
            "N\xFAmero de fabrica\xE7\xE3o: 1234567a\n"
            "Vers\xE3o do firmware  : 04.00\n"
            "N\xFAmero do ECF       : 0001\n"
            "\n"
            "Data do movimento: 00/00/00\n"
            "COO              : 000000\n"
            "Rel\xF3gio do ECF   : 15/12/2026 10:00:00 \n"
            "Papel            : OK.\n"
            "Gaveta           : fechada.\n"
            "Em interven\xE7\xE3o   : n\xE3o.\n"
            "\n"
            "ECF em repouso (antes do in\xED" "cio de dia).\n");
  // The enabling code wrote the detailed report to the default file.
  std::string padrao = yvtest::read_file(MOTOR_ARQ_RELATORIO);
  EXPECT_NE(padrao.find("\nAl\xEDquotas de ICMS (10):\n"), std::string::npos);
}

// Detail adds capabilities, counters, rates, document types and payment
// forms; an empty brand prints no brand line.
TEST_F(MotorEntrada, ReportWithDetail) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  motor_mt.aliquotas[0][0] = 0x18;
  motor_mt.aliquotas[1][0] = 0x05;
  motor_mt.aliquotas[10][0] = 0x02;
  motor_mt.aliquotas[10][1] = 0x50;
  motor_mt.cnf[2][0] = 0x01;
  nome(motor_mt.cnf[2] + 1, "SANGRIA");
  nome(motor_mt.cnf[4] + 1, "SUPRIMENTO");
  nome(motor_mt.pagamentos[0], "DINHEIRO");
  std::memset(motor_mt.marca, ' ', sizeof motor_mt.marca);
  std::string r = relatorio(1);
  EXPECT_EQ(r.find("Marca"), std::string::npos);
  const char* partes[] = {
      "\nImpress\xE3o livre              : n\xE3o.\n"
      "Suporte a acentua\xE7\xE3o         : sim.\n"
      "Impress\xE3o de c\xF3" "digo de barras: sim.\n"
      "Impress\xE3o de QR Code         : sim.\n"
      "Impress\xE3o direta de cheque   : n\xE3o.\n"
      "Leitor de CMC-7              : n\xE3o.\n"
      "Bloqueio de descontos em ISS : n\xE3o.\n"
      "ECF simulado                 : sim.\n",
      "\nN\xFAmero de rein\xED" "cios (CRO)   : 0001\n",
      "Contador de Redu\xE7\xF5" "es Z (CRZ): 0000   (Total: ",
      "\nAl\xEDquotas de ICMS (10):\n\t18.00%\n\t 5.00%\n\t 0.00%\n",
      "\nAl\xEDquotas de ISS (2):\n\t 2.50%\n\t 0.00%\n\n",
      "\nComprovantes N\xE3o Fiscais (m\xE1ximo de 20):\n"
      "\t03: SANGRIA          (negativo)\n"
      "\t05: SUPRIMENTO       \n\n",
      "\nFormas de pagamento (m\xE1ximo de 20, saldo n\xE3o controlado):\n\t01: DINHEIRO        \n\n"
      "Data do movimento: ",
  };
  size_t pos = 0;
  for (const char* parte : partes) {
    SCOPED_TRACE(parte);
    size_t p = r.find(parte, pos);
    ASSERT_NE(p, std::string::npos) << r;
    pos = p;
  }
  std::memset(motor_mt.cnf, 0, sizeof motor_mt.cnf);
  std::memset(motor_mt.pagamentos, 0, sizeof motor_mt.pagamentos);
  r = relatorio(1);
  EXPECT_NE(r.find("\nNenhum tipo de Comprovante N\xE3o Fiscal cadastrado.\n"), std::string::npos);
  EXPECT_NE(r.find("\nNenhuma forma de pagamento cadastrada.\n"), std::string::npos);
}

// The state sentence, and the Z warning when the deadline has passed (never
// in the Z reduction itself).
TEST_F(MotorEntrada, ReportStateSentenceAndZWarning) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  struct Caso {
    int estado;
    const char* frase;
    bool aviso;
  };
  const Caso casos[] = {
      {2, "ECF em repouso (com dia j\xE1 iniciado).\n", true},
      {7, "ECF com opera\xE7\xE3o iniciada e pagamento completo.\n", true},
      {9, "ECF emitindo Leitura X (estado 9).\n", true},
      {12, "ECF emitindo Redu\xE7\xE3o Z.\n", false},
      {77, "ECF em estado n\xE3o reconhecido (77).\n", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estado);
    motor_mt.estado = static_cast<unsigned char>(c.estado);
    motor_mt.prazo_z = 0;
    motor_atualiza_checksum();
    std::string r = relatorio(0);
    std::string fim = std::string("\n") + c.frase + (c.aviso ? "\nECF precisa fazer Redu\xE7\xE3o Z !\n\n" : "");
    ASSERT_GE(r.size(), fim.size());
    EXPECT_EQ(r.substr(r.size() - fim.size()), fim);
  }
}

// A command that fails ends the report with its code, and the file is left
// as it was: never a report cut where the command failed.
TEST_F(MotorEntrada, ReportStopsAtTheFirstFailedCommand) {
  cria();
  ASSERT_EQ(habilita(), MOTOR_OK);
  ASSERT_EQ(motor_descreve_em_arquivo("r.txt", 0), MOTOR_OK);
  const std::string inteiro = yvtest::read_file("r.txt");
  EXPECT_NE(inteiro.find("Papel"), std::string::npos);
  motor_tabela_comandos[0x53 - 0x30].tratador = []() -> int { return MOTOR_IMPRESSORA_ERRO; };
  EXPECT_EQ(motor_descreve_em_arquivo("r.txt", 0), MOTOR_IMPRESSORA_ERRO);
  EXPECT_EQ(yvtest::read_file("r.txt"), inteiro);
  EXPECT_EQ(motor_descreve_em_arquivo("novo.txt", 0), MOTOR_IMPRESSORA_ERRO);
  EXPECT_FALSE(std::filesystem::exists("novo.txt"));
  std::memcpy(motor_tabela_comandos, tabela_original, sizeof tabela_original);
  EXPECT_EQ(motor_descreve_em_arquivo("sem/diretorio.txt", 0), MOTOR_RELATORIO_FALHOU);
}
