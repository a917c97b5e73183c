// The top floor of the command path, below the engine entry: the guarded
// executor that loads a state directory and writes its working memory back,
// the dispatcher with its table of 74 handlers (codes 0x30-0x79) and the
// pending-documents check that runs before every command.
//
// A table row names the handler, the checks the dispatcher runs before it (in
// order) and whether an answer 0 marks the working memory for write-back. The
// handlers live in their modules (motor_tratadores.h and the module headers)
// and use the floor beneath them (motor_verificacoes.h); none of them calls
// back into this one.
#ifndef YV_MOTOR_COMANDOS_H
#define YV_MOTOR_COMANDOS_H

#include "motor_estado.h"
#include "motor_tratadores.h"
#include "motor_verificacoes.h"

// Checks letters of a table row, run in the order written:
//   C the common checks (11, 12, 13, 20)    R readiness (5)
//   Z Z reduction due (16)                  I technical intervention on (17)
//   S fiscal memory numbered (14)
struct motor_comando {
  motor_tratador tratador;
  const char* verificacoes;
  bool altera_mt;
};

constexpr int MOTOR_COMANDOS = 74;
constexpr int MOTOR_BASE_ESPECIAL = 0x7FF0;
// What a caller's reply buffer must hold: the longest reply of this engine,
// 72 bytes (0x59 with selector 5), more than the 64 once given as the
// longest. Every copy to a caller is cut to motor_papel.tam_resposta, this
// size unless a variant says more.
constexpr int MOTOR_TAM_RESPOSTA_CHAMADOR = 72;
// The most a variant may copy: the emulator libraries answer information
// texts of 79 characters and a NUL.
constexpr int MOTOR_TAM_RESPOSTA_MAXIMA = 80;

// Indexed by code - 0x30. A variant of the engine may replace a row at
// start-up, before the first command.
extern motor_comando motor_tabela_comandos[MOTOR_COMANDOS];

// Guarded executor: the state directory must hold flag file 9 and load (an
// identity must be configured), else 39 (10 when a state file could not be
// read, see motor_carrega_estado) with reply length 0; a directory that
// cannot be used is logged once. Runs the code,
// then writes the working memory back when the command changed it. A
// command whose change could not be made durable (the slot's write or sync
// failed) answers 10 instead of 0 with reply length 0, and the working
// memory goes back to the image the disk holds: asked again once the disk
// takes writes, it is done once. The reply buffer holds
// MOTOR_TAM_RESPOSTA_CHAMADOR bytes; reply and length may be null (the
// reply is then dropped).
int motor_executa_guardado(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam);
// Loads the directory's working memory and identity unless it is the loaded
// one; 1 when loaded, 0 when it cannot be (motor_falha_carga says why).
// The folder is taken for this process first (motor_arq_toma_pasta), and
// let go again when the load fails. Every file is read before anything is
// written: a file that could not be read stops the load, nothing written,
// and the next call loads again.
int motor_carrega_estado(const char* dir);
// What a command answers when the load failed: 39 no identity, a fiscal
// memory of another size than 524288 bytes, or a folder another process
// holds (motor_arq_toma_pasta); 10 a state file that could not be read
// (identity, fiscal memory, working memory or its slots), or the folder's
// lock refused. The reason is logged once (motor_papel.registra) until it
// changes.
int motor_falha_carga(void);
// What a guarded executor answers for a command that answered r: the
// working memory written back when it changed; r, or 10 (reply length 0,
// the image back to the one on disk) when r was 0 and the change is not
// durable. A command during which a total carried past its field's digits
// answers 3 (reply length 0) and leaves the working memory as the disk
// holds it, whatever it answered.
int motor_grava_resultado(int r, int* tam);
// Writes the working memory back when a command changed it and the disk
// does not hold it already: 1 done (or nothing to do), 0 failed, the write
// still due.
int motor_grava_se_alterada(void);
// While set, the guarded executor runs the commands of this state directory
// without its flag 9: the creation makes that flag last (nullptr clears).
void motor_criacao_em_curso(const char* dir);
// Free text (0x21, 0x22) or a dispatched command (0x30 and above); other
// codes answer 15. Copies the engine reply to the caller's buffer.
int motor_executa_texto_ou_comando(int codigo, const char* texto, unsigned char* resposta, int* tam);

// The dispatcher: index = code - 0x30.
int motor_despacha_comando(int indice, const char* texto);
// 1 when the code answering 0 marks the working memory for write-back.
int motor_comando_altera_mt(int codigo);

// Completes documents left pending by an interruption (the port asks to
// close a linked document or a report now); atualiza 1 also refreshes the
// brand and model texts.
void motor_conclui_pendencias(int atualiza);

#endif
