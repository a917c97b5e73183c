// The engine's option files through the settings rig: "REDIREC.CFG" read
// as the first command reads it (motor_le_configuracao, once per process:
// the context cleared for each run) and answered by the state directory it
// holds. Every other first token of its lines, and of "EMUL.INI", goes to
// the serial-port library and the printer port, whose tables hold them
// (serport_ajustes_test, the emulators' own).
#include <gtest/gtest.h>

#include <string>

#include "ajustes.hpp"
#include "motor_entrada.h"
#include "motor_estado.h"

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

TEST(EngineAjustes, TheStateDirectoryIsTakenWholeOrTheWorkingDirectoryStays) {
  EXPECT_TRUE(ajustes::passa(leitor(), 1, 5));
}

}  // namespace
