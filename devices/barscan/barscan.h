/* Barcode scanners for the POS, on up to two channels: a scanner on a serial
   port (port set-up, programming on and off, its byte stream parsed), a
   scanner typing into the keyboard (the POS hands every key to
   BARSCAN_consumiu_tecla), or a reader of the maker's scanner adapter
   library "libyvzebra.so.u64", loaded at run time. The POS polls
   BARSCAN_escalador from its main loop; when a code is complete the step
   answers with the end key BARSCAN_tecla_fim and the POS fetches the code with
   BARSCAN_transfere. POS thread only: the channels are process-global. */
#ifndef YV_BARSCAN_H
#define YV_BARSCAN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* The installation record (17 bytes). */
typedef struct BARSCAN_config {
  uint8_t velocidade;   /* serial speed code of the serial library (7) */
  int16_t stop;         /* stop-bit code (3) */
  uint8_t paridade;     /* parity code (0) */
  uint8_t bits;         /* data bits (8) */
  uint8_t opcoes;       /* bits 0-1 handshake: 0 none, 2 DSR, 1 or 3 CTS; bit 2 any character */
  uint8_t fim1;         /* first end character; keyboard wedge: prefix (0x0D) */
  uint8_t fim2;         /* end character; keyboard wedge: suffix (0x0D) */
  uint16_t programacao; /* 1 one command byte, 2 framed command with check byte, other none */
  uint8_t livre[6];
  uint8_t moldura;      /* 4 framed messages, 5 framed with check byte, other plain codes */
} __attribute__((packed)) BARSCAN_config;

#define BARSCAN_HANDSHAKE_MASCARA 0x03
#define BARSCAN_HANDSHAKE_DSR 0x02
#define BARSCAN_QUALQUER_CARAC 0x04
#define BARSCAN_PROG_BYTE 1
#define BARSCAN_PROG_MOLDURA 2
#define BARSCAN_MOLDURA 4
#define BARSCAN_MOLDURA_VERIFICADA 5

/* Channel kinds (BARSCAN_canal at install); any other value is a serial
   scanner on that serial port (1..6). */
#define BARSCAN_CANAL_TECLADO 13        /* keyboard wedge, first form */
#define BARSCAN_CANAL_TECLADO_DIRETO 15 /* every key belongs to a code; see BARSCAN_habilita_teclado_direto */
#define BARSCAN_CANAL_TECLADO_2 16      /* keyboard wedge, second form */
#define BARSCAN_CANAL_ADAPTADOR_1 17    /* readers of the adapter library, in channel order */
#define BARSCAN_CANAL_ADAPTADOR_2 18

#define BARSCAN_TECLA_FIM_PADRAO 238
/* A code holds at most 767 characters, a serial frame 254 and a keyboard
   wedge text 63: a longer one ends as a read error, never as the part of it
   that fitted. */
#define BARSCAN_TAM_CODIGO 768

/* Results of BARSCAN_transfere. */
#define BARSCAN_TRANSF_OK 0       /* the whole code, or no code (empty buffer) */
#define BARSCAN_TRANSF_CORTADO 1  /* the code did not fit: size - 1 bytes and a NUL */
#define BARSCAN_TRANSF_ERRO 2     /* a read error, when BARSCAN_reporta_erro is set */

/* Kind of the channel being installed, copied at install (0); a kind
   outside 0..255 (the channel's byte) installs nothing. */
extern int32_t BARSCAN_canal;
/* Key code the scheduler step reports for a ready code; 238 after every install. */
extern uint8_t BARSCAN_tecla_fim;
/* Non-zero: BARSCAN_transfere reports a read error as 2 (0). */
extern int32_t BARSCAN_reporta_erro;
/* Asked before a handshaking scanner may send; null asks BARSCAN_pode_aceitar. */
extern int (*BARSCAN_pf_pode)(void);
/* Kept for the POS; not used by the library. */
extern uint8_t BARSCAN_info[6];

/* Install channel 0 / the given channel (0 or 1; others are ignored) with the
   first 8 bytes of the record (null: 07 03 00 00 08 00 0D 0D; the rest keeps
   its values), kind BARSCAN_canal, not enabled. */
void BARSCAN_instala(const BARSCAN_config* config);
void nBARSCAN_instala(int canal, const BARSCAN_config* config);
/* The same with all 17 bytes (null: the default 8 bytes and nine zeros). */
void BARSCAN_2_instala(const BARSCAN_config* config);
void nBARSCAN_2_instala(int canal, const BARSCAN_config* config);
/* Marks the channel not installed. */
void nBARSCAN_desinstala(int canal);

/* Clears and enables an installed channel; a serial scanner is programmed on,
   its port set up and its send permission set. A direct-keyboard channel
   (kind 15) stays disabled. 0 when the channel is not installed, else 1. */
int nBARSCAN_habilita(int canal);
/* Clears and enables a direct-keyboard channel; other kinds are unchanged. */
void nBARSCAN_habilita_teclado_direto(int canal);
/* Disables an enabled channel; a serial scanner is programmed off and loses
   its send permission. */
void nBARSCAN_desabilita(int canal);
/* The same for channels 0 and 1; BARSCAN_habilita answers 1 when a channel
   was installed. */
int BARSCAN_habilita(void);
void BARSCAN_habilita_teclado_direto(void);
void BARSCAN_desabilita(void);

/* Binds the adapter library again, then clears every enabled channel and sets
   serial scanners up again (after the adapter or the ports were lost). */
void BARSCAN_religada(void);

/* Scheduler step: 1 with BARSCAN_tecla_fim stored in *tecla (when not null)
   when a channel holds a code or a read error, else 0. */
int BARSCAN_escalador(uint8_t* tecla);

/* Fetches the code of the first installed channel that holds one into buffer
   (size bytes) and clears the channel: BARSCAN_TRANSF_OK with the whole code,
   BARSCAN_TRANSF_CORTADO when it did not fit (size - 1 bytes and a NUL; a size
   of 0 or less writes nothing). A read error empties the buffer and answers
   BARSCAN_TRANSF_ERRO when BARSCAN_reporta_erro is set, else BARSCAN_TRANSF_OK.
   No code: empty buffer, BARSCAN_TRANSF_OK. */
int BARSCAN_transfere(char* buffer, int size);

/* Keyboard wedge: 1 when the key was taken for a barcode, 0 when the POS is to
   use it. Channel 0 decides first, then channel 1. */
int BARSCAN_consumiu_tecla(int tecla);
/* The keys a direct-keyboard channel leaves to the POS (8 places; default
   Backspace, Esc, space): a negative number empties the list, another key is
   added unless listed or the list is full. */
void BARSCAN_salva_tecla_ignorada(int tecla);

/* Debug dump of the last 256 bytes a serial channel received, oldest first
   (which empties the history), through poez1: hex form "-HH" or text form with
   escapes. BARSCAN_depura is channel 0, text form; nBARSCAN_depura text form. */
void BARSCAN_depura(void);
void nBARSCAN_depura(int canal);
void nBARSCAN_depura_opcao(int canal, int hexa);

/* Always 1: the default answer to a scanner asking to send. */
int BARSCAN_pode_aceitar(void);
/* Output of the debug dump: returns the character and does nothing else; a
   POS that wants the dump defines its own poez1. */
int poez1(int caracter);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif

#endif
