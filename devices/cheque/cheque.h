/* Cheques filled in on cheque printers: the serial printer types, whose
   command frame goes out through the serial library, and the Perto printer
   (type 7) through its library "libPertoChekSer.so.1", which also reads the
   cheque's CMC-7 line. Log channel "CHEQUELOG" (directory "LOGCHQ"). POS
   thread only.

   Serial types: 1 binary field frame (8N1); 2 line-feed text frame (7 bits,
   odd parity, two stop bits); 5 escape-letter frame without the amount's
   leading zeros (8N, two stop bits); 6 escape-code frame (8N1); any other
   escape-letter frame (8N1). */
#ifndef YV_CHEQUE_H
#define YV_CHEQUE_H

#include <stdint.h>

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define CHEQUE_TIPO_PERTO 7

/* Results of the serial print and the Perto calls. */
#define CHEQUE_OK 0
#define CHEQUE_PRAZO 1            /* serial: the printer took nothing for 10 s, or the port is not open */
/* A date, bank or amount its fields cannot hold (CHEQUE_imprime): nothing sent. */
#define CHEQUE_ARGUMENTO 2
#define CHEQUE_BUFFER_INVALIDO 34 /* Perto CMC-7: null buffer or size of 0 or less */
#define CHEQUE_OCUPADA 37         /* Perto: the printer stayed busy for 60 tries */
#define CHEQUE_RECUSADO 40        /* Perto: the library refused to open, close, send or read */
#define CHEQUE_VINCULO 20900      /* Perto: binder set not made; 20900 + the binder's code */

/* Stores type, port (1..6 for the serial types) and the serial library's
   speed code and chooses the line settings; type 7 opens the Perto link
   (its result), any other type answers 0. */
int CHEQUE_instala(int tipo, int porta, int velocidade);
/* Prints a cheque from payee, city, date (6 digits), bank (3 digits) and
   amount (12 digits, no separators); null texts count as empty. Serial: 0,
   or 1 when the printer took nothing for 10 s (RTS then dropped). 2, with
   nothing sent, for a date, bank or amount its fields cannot hold: the
   date must be 6 digits, the bank 1 to 3, the amount 1 to 12 (types 2 and
   6 print its last ten, so at most 10 significant); a shorter amount goes
   out as 12 digits with zeros in front where the frame takes 12 or 10.
   Payee and city are cut to their frame's field. */
int CHEQUE_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco,
                   const char* valor);
/* Type 7: the CMC-7 line (34 characters) into buffer (at least 35 bytes for
   a line; a smaller one gets an empty text); any other type: 0, buffer
   untouched. */
int CHEQUE_le_cmc7(char* buffer, int tamanho);

/* The POS's scheduler hook, called while the library waits for the serial
   transmit ring; when null, CHEQUE_escalador runs (the POS may define its own
   CHEQUE_escalador ahead of the library). */
extern void (*CHEQUE_pf_escalador)(void);
void (**CHEQUE_aponta_pf_escalador(void))(void);
void CHEQUE_escalador(void);

/* The shared text helpers: the fixed-width field (flag 1 zeros, 2 right,
   4 whole width; step as the frames' field insertion), n bytes copied with a
   terminator after them (areas may overlap), trailing blanks removed. */
void IMPCHEQUE_insere_campo(char** cursor, const char* texto, int flags, int largura, int passo);
void IMPCHEQUE_copia_dado(char* destino, const void* origem, int n);
void IMPCHEQUE_tira_brancos_do_final(char* texto);
/* Waits ms milliseconds on the millisecond timer (nothing for 0 or less). */
void IMPCHEQUE_espera_em_milisegundos(int ms);

/* One function of a library bound through the binder set *conjunto (made on
   first use with room for one library and `slots` slots): 0 with *funcao,
   20900 when the set cannot be made, 20900 + the binder's code. */
int IMPCHEQUE_pega_funcao(void** funcao, void** conjunto, int slots, const char* tag, const char* arquivo, int slot,
                          const char* nome);
/* Destroys the binder set of *conjunto, if any, and clears it. */
void IMPCHEQUE_funcao_para_terminar(void** conjunto);

/* The Perto printer: the link opened at the speed of the code (4 1200,
   5 2400, 7 9600, else 4800 baud) on "/dev/ttyS<port-1>" (ports 1-8, else
   ttyS0); closing it unbinds the library. Results 0, 34, 37, 40, 20900+. */
int IMPCHEQUE_pertochk_instala(int porta, int velocidade);
int IMPCHEQUE_pertochk_encerra(void);
int IMPCHEQUE_pertochk_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco,
                               const char* valor);
int IMPCHEQUE_pertochk_le_cmc7(char* buffer, int tamanho);

/* The log channel: 1 while installed; one line; uninstall; archive. */
extern uint8_t IMPCHEQUELOG_instalado;
void IMPCHEQUELOG_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void IMPCHEQUELOG_termina(void);
void IMPCHEQUELOG_log_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
