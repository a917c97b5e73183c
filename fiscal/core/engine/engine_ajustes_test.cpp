// The engine's option files through the settings rig: "REDIREC.CFG" read
// as the first command reads it (motor_le_configuracao, once per process:
// the context cleared for each run) and answered by the state directory it
// holds. Every other first token of its lines, and of "EMUL.INI", goes to
// the serial-port library and the printer port, whose tables hold them
// (serport_ajustes_test, the emulators' own). And the printer's identity,
// "IDENTIDADE.CFG" of the state directory, read as every state load reads
// it and answered by the identity it gives.
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "motor_entrada.h"
#include "motor_estado.h"
#include "motor_identidade_ajustes.hpp"
#include "motor_programacao.h"

namespace {

ajustes::Leitor leitor() {
  ajustes::Leitor l;
  l.nome = "the engine (libyvfpvirtual, the libyvrpe* libraries)";
  // Empty or absent: the working directory.
  l.chaves = {ajustes::texto(MOTOR_CHAVE_DIRETORIO, MOTOR_MAX_DIRETORIO)};
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::escreve(MOTOR_ARQ_REDIRECIONA, a, "");
    motor_ctx = {};
    motor_le_configuracao();
    return std::map<std::string, std::string>{{MOTOR_CHAVE_DIRETORIO, motor_ctx.diretorio_configurado}};
  };
  return l;
}

ajustes::Leitor identidade() {
  ajustes::Leitor l;
  l.nome = "the engine (IDENTIDADE.CFG)";
  motor_identidade_ajustes::acrescenta(l, "(sem identidade)", true);
  l.le = [](const ajustes::Ajustes& a) {
    ajustes::Ajustes arquivo = a;
    const auto falta = [&a](const char* k) {
      for (const auto& kv : a)
        if (kv.first == k) return false;
      return true;
    };
    if (falta("ECF=")) arquivo.emplace_back("ECF=", "0001");
    if (falta("FABRICACAO=")) arquivo.emplace_back("FABRICACAO=", "1234567A");
    ajustes::escreve(MOTOR_ARQ_IDENTIDADE, arquivo, "");
    std::map<std::string, std::string> r;
    if (motor_le_identidade(".") == 1) {
      motor_identidade_ajustes::responde(r);
    } else {
      // Answered for the number given; nothing else of the file is used.
      for (const char* k : {"ECF=", "FABRICACAO="})
        if (!falta(k)) r[k] = "(sem identidade)";
    }
    return r;
  };
  return l;
}

TEST(EngineAjustes, TheIdentityIsTakenWholeOrLeavesTheLineBefore) {
  EXPECT_TRUE(ajustes::passa(identidade(), 2 + 10 + 2, 70));
}

TEST(EngineAjustes, TheStateDirectoryIsTakenWholeOrTheWorkingDirectoryStays) {
  EXPECT_TRUE(ajustes::passa(leitor(), 1, 5));
}

}  // namespace
