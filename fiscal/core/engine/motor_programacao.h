// Programming and identity of the simulated printer: the identity file of a
// state directory, the identity applied at every state load, the programming
// commands, the working-memory resets and the programming file of KEY=value
// lines that a set-up step applies to a state directory
// (motor_programacao_arquivo.cpp).
//
// The identity file is "IDENTIDADE.CFG" in the state directory, one KEY=value
// a line (blanks belong to the value; the key's letters in any case):
//   ECF=0001                 ECF number, 4 digits (required)
//   FABRICACAO=12345678      fabrication number, 7 digits and a hex digit (required)
//   CABECALHO1= ... CABECALHO5=        header lines, up to 44 characters
//   CONTRIBUINTE1= ... CONTRIBUINTE5=  taxpayer lines, up to 44 characters
//   MARCA=, MODELO=          brand and model texts, up to 20 characters
// Without ECF and FABRICACAO the directory has no identity and every command
// sent to it answers 39.
#ifndef YV_MOTOR_PROGRAMACAO_H
#define YV_MOTOR_PROGRAMACAO_H

#include "motor_estado.h"

#define MOTOR_ARQ_IDENTIDADE "IDENTIDADE.CFG"

// Bit of the line handler's value: the counter keys are applied too.
constexpr int MOTOR_PROG_CONTADORES = 0x100;

// Kinds of motor_prog_grava.
enum {
  MOTOR_PROG_DATA = 0, MOTOR_PROG_EST, MOTOR_PROG_BLQ, MOTOR_PROG_COL, MOTOR_PROG_COO, MOTOR_PROG_COI,
  MOTOR_PROG_GNF, MOTOR_PROG_CCF, MOTOR_PROG_CLX, MOTOR_PROG_CFC, MOTOR_PROG_CRO, MOTOR_PROG_CRZ,
  MOTOR_PROG_GTI, MOTOR_PROG_GTF, MOTOR_PROG_TOTALIZADOR, MOTOR_PROG_CONTADOR_CNF, MOTOR_PROG_ALIQUOTA,
  MOTOR_PROG_TIPO_CNF, MOTOR_PROG_PAGAMENTO,
};

// Reads the identity file of dir into motor_id; 1 when it gives an identity,
// else 0 (motor_id then reads as not configured).
int motor_le_identidade(const char* dir);
// The same, telling a file that could not be read (MOTOR_ILEGIVEL, motor_id
// untouched) from one without an identity (MOTOR_AUSENTE); MOTOR_LIDO.
int motor_le_identidade_verificada(const char* dir);
void motor_aplica_identidade(const motor_identidade* id);
void motor_carrega_linhas_contribuinte();

// Resets the working memory as 0x32 does, without its intervention check.
int motor_reinicia_mt();

int motor_cmd_inicializa();
int motor_cmd_zera_mt();
int motor_cmd_programa_nome();
int motor_cmd_programa_aliquota();
int motor_cmd_programa_cabecalho();
int motor_cmd_recarrega_contribuinte();
int motor_cmd_grava_memoria();
// The name and memory-write commands; verifica_estado 0 drops their
// intervention and idle-state requirements (engine variants that allow them
// at any time).
int motor_programa_nome(int verifica_estado);
int motor_grava_memoria(int verifica_estado);

// Applies a programming file to a state directory: 0; 2 when the file does
// not exist; 3 when a rate holds more than 2 integer digits or 2 decimals,
// or, with counters asked for, a counter key holds a decimal number wider
// than its field (a cut one would be another number): then nothing of the
// file is applied and motor_programacao_recusa names the key; else the
// answer of the version command that loads the directory.
// verbosidade above 1 prints each applied key; contadores applies the
// counter keys (prefix "0400_") too. Lines with other keys and malformed
// values are skipped.
int motor_aplica_programacao(const char* dir, const char* caminho, int verbosidade, int contadores);
// After an answer 3 of the above: the refused line and its field's width,
// as "0400_GNF=1234567: the field holds 6 digits"; else "". Valid until the
// next application.
const char* motor_programacao_recusa();
// The same, then file 8 written synchronously when it answered 0.
int motor_aplica_programacao_e_salva(const char* dir, const char* caminho, int contadores);
// 1 when the token is the letter (any case), 1 or 2 digits and "=": the
// number and the text after "=" are given back.
int motor_prog_pega_chave(const char* token, char letra, int* numero, const char** valor);
// Stores one programmed value (digits for the numeric kinds, a name for
// 17 and 18 with the sign first for 17): 0; 10 when the fiscal memory did
// not take a CRO or CRZ; 3 for a document state other than 1 to 13 (the
// state's two digits are its binary value).
int motor_prog_grava(int tipo, int indice, const char* valor);
int motor_versao_codigo();

#endif
