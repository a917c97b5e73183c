// The engine's variation points. The emulator libraries run this engine with
// some routines replaced or extended: each such routine is called through
// motor_papel, a table of role functions that starts as motor_papeis_base.
// Command handlers that a variant changes whole are replaced in the command
// table instead (motor_comandos.h).
// A library changes an entry once at start-up, before the first command; an
// extension calls the base entry from its own body. The device itself varies
// behind the printer port (motor_porta.h), and the two-digit-year pivot is a
// plain setting of the table.
// The packed-decimal helpers and the number parser need no entry: their byte
// counts are plain ints, which is all the newer engines change in them.
#ifndef YV_MOTOR_PAPEIS_H
#define YV_MOTOR_PAPEIS_H

#include <cstddef>

struct motor_campo_modelo;
struct motor_descricao_ecf;

struct motor_papeis {
  // Two-digit years below it are 20yy, the others 19yy: dates printed from
  // 3-byte fields and the date order follow it. 0 is the system's own pivot
  // (RTCLOCK_ano_com_quatro).
  int ano_virada;
  // The most reply bytes copied to a caller's buffer (at most
  // MOTOR_TAM_RESPOSTA_MAXIMA): MOTOR_TAM_RESPOSTA_CHAMADOR in the engine.
  int tam_resposta;
  // Usable width of a printed line.
  int (*colunas)();
  // Prints one line; 0, or the command's print failure (motor_porta_falha).
  int (*imprime_linha)(const char* texto, int permite_dupla);
  void (*imprime_modelo)(const motor_campo_modelo* campos, const char* modelo);
  void (*imprime_cabecalho_titulo)(const char* titulo);
  void (*imprime_cabecalho_titulo_arg)(const char* titulo, const char* argumento);
  int (*compara_data)(const unsigned char* a, const unsigned char* b);
  int (*cria_memorias)(const char* dir, const char* fabricacao, int verbosidade);
  // Runs one command on a state directory, as the engine entry does; reply
  // and length may be null.
  int (*executa_guardado)(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam);
  // Logs a failure the engine cannot answer to the caller (a working memory
  // that was not written back). The driver points it at its own log; the
  // base writes the line to standard error.
  void (*registra)(const char* texto);
  // Free text, codes 0x21 and 0x22, inside the executor: the permission
  // check of 0x4E, then one line printed; answers the command's result and
  // leaves the reply empty.
  int (*texto_livre)(int codigo, const char* texto);
  // An option token of "REDIREC.CFG" or "EMUL.INI" that does not name the
  // state directory; nonzero when taken. The base offers it to the
  // serial-port library first, then to the printer port.
  int (*trata_opcao)(const char* token);
  // Names the payment forms a day start (0x31) and a memory initialisation
  // (0x32) leave unnamed; the base names none.
  void (*nomeia_pagamentos)();
  // Lays out the line a payment (0x69) prints: linha holds the argument's W
  // characters, the amount from column inicio, for payment form forma (0-19).
  void (*linha_pagamento)(char* linha, int inicio, int forma);
  // The change line; dupla asks for the double-width form where the variant
  // has one (the base has none).
  void (*imprime_troco)(int dupla);
  // 1 when the open document is a non-fiscal one of a negative type, whose
  // items and payments the day's balance limits.
  int (*cnf_negativo)();
  // The body of the day start, X reading and Z reduction from the movement
  // line on (the days-remaining notice is printed before it).
  void (*corpo_leitura)();
  // One echo line of an applied programming-file key (verbose set-ups only).
  void (*eco_programacao)(const char* linha);
  // State report: more capability lines after "ECF simulado" into texto
  // (tam bytes, NUL-terminated, lines ending in a line feed); the base adds
  // none.
  void (*capacidades_relatorio)(const motor_descricao_ecf* d, char* texto, size_t tam);
  // The banner that closes the state report, without its line ends.
  const char* (*banner_relatorio)();
};

extern const motor_papeis motor_papeis_base;
extern motor_papeis motor_papel;

// The base bodies, for extensions that run them around their own.
int motor_colunas_base();
int motor_imprime_linha_base(const char* texto, int permite_dupla);
void motor_imprime_modelo_base(const motor_campo_modelo* campos, const char* modelo);
void motor_imprime_cabecalho_titulo_base(const char* titulo);
void motor_imprime_cabecalho_titulo_arg_base(const char* titulo, const char* argumento);
int motor_compara_data_base(const unsigned char* a, const unsigned char* b);
int motor_cria_memorias_base(const char* dir, const char* fabricacao, int verbosidade);
int motor_executa_guardado_base(const char* dir, int codigo, const char* texto, unsigned char* resposta, int* tam);
void motor_registra_base(const char* texto);
int motor_texto_livre_base(int codigo, const char* texto);
int motor_trata_opcao_base(const char* token);
void motor_nomeia_pagamentos_base();
void motor_linha_pagamento_base(char* linha, int inicio, int forma);
void motor_imprime_troco_base(int dupla);
int motor_cnf_negativo_base();
void motor_corpo_leitura_base();
void motor_eco_programacao_base(const char* linha);
void motor_capacidades_relatorio_base(const motor_descricao_ecf* d, char* texto, size_t tam);
const char* motor_banner_relatorio_base();

#endif
