// The engine entry of the simulated-printer driver: the front end hands every
// framed command to motor_executa_comando, which reads the engine's option
// files once, waits for the enabling code and runs the command on the
// configured state directory through the guarded executor.
//
// Option files of the working directory, read once per process (first token
// of each line):
//   "REDIREC.CFG"  "LINUX.PATH_SIMULADOR=<dir>" names the state directory
//                  (empty or absent: the working directory; a value longer
//                  than 255 characters is refused); lines opening with "REM"
//                  are comments; every other token goes to the port options.
//   "EMUL.INI"     port options only.
// Port options are offered to the serial-port library first, then to the
// installed printer port.
#ifndef YV_MOTOR_ENTRADA_H
#define YV_MOTOR_ENTRADA_H

#include "motor_comandos.h"

// Enables the engine for the life of the process and writes the state report.
constexpr int MOTOR_CODIGO_HABILITA = MOTOR_BASE_ESPECIAL + 1;

#define MOTOR_ARQ_REDIRECIONA "REDIREC.CFG"
#define MOTOR_ARQ_EMULADOR "EMUL.INI"
#define MOTOR_CHAVE_DIRETORIO "LINUX.PATH_SIMULADOR="

// Runs one command. texto may be null (the empty text); resposta, when not
// null, must hold MOTOR_TAM_RESPOSTA_CHAMADOR bytes; resposta or tam null
// drops the reply. Answers the command's result, and:
//   MOTOR_CODIGO_HABILITA: enables the engine, writes the state report
//     "IY9X_CONFIG.TXT" with detail and answers its result (0; 81 when the
//     file cannot be created; else the code of the first command that
//     failed); the reply is left as it was.
//   39 before the engine is enabled (reply left as it was), and when the
//     state directory has no flag file 9 or no identity (reply length 0).
int motor_executa_comando(int codigo, const char* texto, unsigned char* resposta, int* tam);
// Reads the option files once and starts the printer port once; always 0.
int motor_inicializa();
// Reads "REDIREC.CFG" and "EMUL.INI", once per process.
void motor_le_configuracao();

#endif
