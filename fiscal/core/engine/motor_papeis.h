// The engine's variation points. The emulator libraries run this engine with
// some routines replaced or extended: each such routine is called through
// motor_papel, a table of role functions that starts as motor_papeis_base.
// A library changes an entry once at start-up, before the first command; an
// extension calls the base entry from its own body. The device itself varies
// behind the printer port (motor_porta.h), and the two-digit-year pivot is a
// plain setting of the table.
// The packed-decimal helpers and the number parser need no entry: their byte
// counts are plain ints, which is all the newer engines change in them.
#ifndef YV_MOTOR_PAPEIS_H
#define YV_MOTOR_PAPEIS_H

struct motor_campo_modelo;

struct motor_papeis {
  // Two-digit years below it are 20yy, the others 19yy: dates printed from
  // 3-byte fields and the date order follow it. 0 is the system's own pivot
  // (RTCLOCK_ano_com_quatro).
  int ano_virada;
  // Usable width of a printed line.
  int (*colunas)();
  // Prints one line; 0, or MOTOR_PORTA_OCUPADA when the port stayed busy.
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

#endif
