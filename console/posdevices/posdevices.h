/* The POS device hub: the frame of the library through which the POS drives
   its own keyboard, customer display, card reader and key lock. The POS sets
   the device types (YVIS_tipo of visor.h, ECF9MAG_tipo of magcard.h,
   ECF9CHAV_tipo here), hands each start option to
   ECF9GERAL_tratou_arg_de_partida, calls ECF9GERAL_inicializa once and then
   ECF9GERAL_escalador from its main loop; keys of every keyboard reach the
   BIOS-style keyboard buffer (conkbd.h) and are read here with letec/vetec.

   The library also binds the keyboard makers' libraries for the vendor
   layers (tecvendor.h) and keeps their log channel "POSDEVICES" (daily files
   in the directory "LOGPERIF" under the log base). The channel registers no
   exit handler: the POS calls POSDEVICESLOG_termina.

   The serial receive hooks of serport.h are defined here (tecserial.h): the
   POS links or loads this library ahead of the serial library.

   The customer display and its refresh step (visor.h), the PC keyboard
   controller with the PS/2 keyboard displays (tecpc.h), the PIN keypad
   (ypin.h) and the operator's message windows (v9.h) have headers of their
   own.

   Everything runs on the POS thread; the only lock guards the binding of the
   makers' libraries. */
#ifndef YV_POSDEVICES_H
#define YV_POSDEVICES_H

#include <stdint.h>

#include "archive.h"
#include "dynbind.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* POSDEVICES_pega_funcao: 20900 + the binder's code of dynbind.h. */
#define POSDEVICES_OK 0
#define POSDEVICES_ERRO_VINCULO 20900                /* no binder set (no memory, or a null argument) */
#define POSDEVICES_ERRO_ABRIR (20900 + DYNBIND_ERR_ABRIR)       /* 20901: the library is missing */
#define POSDEVICES_ERRO_SIMBOLO (20900 + DYNBIND_ERR_SIMBOLO)   /* 20902: the function is missing */
#define POSDEVICES_ERRO_FALHOU_ANTES (20900 + DYNBIND_ERR_FALHOU_ANTES) /* 20917 */

/* Key-lock types of ECF9CHAV_tipo (prefix byte 0x21 or 0xCC); any other
   value switches the lock off. */
#define ECF9CHAV_TIPO_21 1
#define ECF9CHAV_TIPO_CC 2
/* nivelchave while no key position was received. */
#define ECF9CHAV_SEM_POSICAO 4

extern int32_t ECF9CHAV_tipo;
/* Set to 1 whenever a new key position is taken; the POS clears it. */
extern uint8_t ECF9CHAV_chave_mudou;
/* Kept for the POS; not read by the library. */
extern int32_t ECF9CHAV_porta;
extern int32_t ECF9TRM7100_ativo;
extern uint8_t ECF9TRM7100_troca_scode98[8];
extern uint8_t ECF9TRM7100_troca_scode99[8];

/* Starts the keyboard that goes with YVIS_tipo (13 G44U, 18 SMAK, 19 I55U,
   20 and 21 GTEC) or, when the display names none, with ECF9MAG_tipo (11
   I55U, 12 GTEC type 21, 8 G44U). The start's own answer is not passed on: 0. */
int ECF9GERAL_inicializa(void);

/* Start options, keys matched with the option's letters taken as upper case:
   "TRM7100_ATIVO" (taken, nothing else), "VISOR_OP_ESPERA_MS_ESCRCARAC=ms",
   "VISOR_OP_ESPERA_MS_POSCURSOR=ms", "VISOR_OP_COM_CLOSE=n",
   "VISOR_OP_PROIBE_SERIAL" (sets YVIS_proibe_serial). 1 when taken, else 0
   (also for null). */
int ECF9GERAL_tratou_arg_de_partida(const char* opcao);
/* 0: no option is taken here. */
int ECF9GERAL_tratou_argumento(const char* opcao);

/* Scheduler step: moves the keys of the SMAK (display type 18, unless
   YVIS_proibe_serial), I55U (display 19 or reader 11) and GTEC (display 21
   with reader 12) keyboards into the keyboard buffer. */
void ECF9GERAL_escalador(void);

/* The oldest key of the keyboard buffer as a one-byte code: the character,
   or the scan code | 0x80 for a key word whose character is 0 or 0xE0, or 0
   for 0x0300. letec takes the key, vetec leaves it. 1 with the code in
   *tecla; 0 when no key waits (nothing written) or tecla is null. */
int letec(unsigned char* tecla);
int vetec(unsigned char* tecla);
/* No effect. */
void initec(void);
/* The beep of beep.h; its answer. */
int bip(void);

/* A received byte of the key lock: the type's prefix byte, then within one
   second a position byte ('0' position 5, '1' 4, '2' 3, '3' 2, '4' and '6'
   1). 1 when the byte was taken; 0 when it is not the lock's (also every
   byte while the lock is off), and the caller treats it as a key. */
int ECF9CHAV_tratou(int byte);
/* 0 with the lock off; ECF9CHAV_SEM_POSICAO before a position; else the
   position - 1 ('0' gives 4 ... '4' and '6' give 0). */
int nivelchave(void);

/* Drawer, scale and terminal stubs for the POS's interface. ECF9BAL_le
   writes an empty text when given a buffer and answers 1; the others answer
   0 or nothing. */
void ECF9GAV_abre(int gaveta);
int ECF9GAV_le(int gaveta);
int ECF9GAV_le_temp(int gaveta);
int ECF9BAL_le(int balanca, char* texto);
int ECF9TRM7100_abre(void);
void ECF9_encerra_aplicacao(void);
void ECF9_seta_restauracao(int flag);
int __religando(void);

/* Binds a function of a keyboard maker's library: creates *conjunto (one
   library, n_funcoes slots) on first use and registers the library under
   tag, names the slot (a named slot keeps its first symbol) and looks it up.
   0 with the address in *funcao; else 20900 + the binder's code (20900 when
   no set could be made or an argument is null), logged in one line. */
int POSDEVICES_pega_funcao(void** funcao, DYNBIND_ctrl** conjunto, int n_funcoes, const char* tag,
                           const char* arquivo, int indice, const char* simbolo);
/* Destroys *conjunto when it exists (closing the library) and nulls it. */
void POSDEVICES_funcao_para_terminar(DYNBIND_ctrl** conjunto);

/* Waits ms milliseconds on the 1 ms timer, sleeping briefly between polls;
   nothing for 0 or less. Runs no scheduler hook. */
void POSDEVICES_espera_em_milisegundos(int64_t ms);

/* The log channel: installs it (1); writes one line; adds its files to an
   archive session; uninstalls it. */
int POSDEVICESLOG_instalado(void);
void POSDEVICESLOG_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void POSDEVICESLOG_log_zipa(YZIP_holder* sessao);
void POSDEVICESLOG_termina(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
