/* The checkout's conveyor belt: the FAST controller (type 1) on the serial
   device "/dev/ttyEsteira", one command byte and one answer byte an
   exchange (38400 baud, 8N1, raw; each read waits at most 0.5 s, 3 tries).
   Every step is logged in the channel "LGYESTEI". For a type other than 1
   the start, finish and command calls log "<name>: tipo %d invalido." and
   answer 0. POS thread only. */
#ifndef YV_CONVEYOR_H
#define YV_CONVEYOR_H

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YESTEIRA_TIPO_FAST 1

/* Opens and sets up the port: 1, or 0 when it cannot be opened or set up.
   The second number is only logged. */
int YESTEIRA_iniciou(int tipo, int valor);
/* Closes the port: 1. */
int YESTEIRA_finalizou(int tipo);
/* Uninstalls the log channel: 0. */
int YESTEIRA_encerra(int tipo);

/* 0 after an answer other than 0x27; -1 for the barrier sensor's 0x27 or
   no answer. */
int YESTEIRA_status(int tipo);
/* The answer byte (0..255), or -1 without one. */
int YESTEIRA_leuProduto(int tipo);
/* 0 when the controller answered, -1 otherwise (the answer is only logged). */
int YESTEIRA_registrouProduto(int tipo);
int YESTEIRA_erroCorrigido(int tipo);
int YESTEIRA_encerraCompra(int tipo);
int YESTEIRA_iniciaCompra(int tipo);
int YESTEIRA_consultaEsteiraEntrada(int tipo);
int YESTEIRA_consultaEsteiraSaida(int tipo);
int YESTEIRA_consultaLeitor(int tipo);
int YESTEIRA_sincronizar(int tipo);

/* The log channel (installed on first use). */
void YESTEIRA_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void YESTEIRA_log_dump(const char* titulo, const void* dados, int tamanho);
void YESTEIRA_log_txt_dump(const char* titulo, const void* dados, int tamanho);
void YESTEIRA_log_limpa_passado(void);
void YESTEIRA_zipa_log(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
