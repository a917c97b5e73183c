/* Framed TCP client for partner back-ends that exchange one request and one
   answer per message. A message is framed in one of three modes:
     0  its length as two bytes, low byte first, in front (at most 65535);
     1  its length as five ASCII digits, zero-padded, in front (at most 99999);
     2  a line feed (0x0A) after it.
   String buffers travel as their text and its terminating NUL. A received
   message can also go straight into a file.

   Everything runs on the caller's thread and nothing blocks: the socket
   library is polled, and every wait calls the scheduler step
   YTAMTCP_pf_escalador when the POS has set it, else YTAMTCP_escalador, so
   the POS keeps its screen and devices alive during an exchange. Deadlines
   are whole seconds of the clock library's instants: sends get 5 seconds,
   receives the seconds the caller passes, a connect 3 seconds of the socket
   library.

   The caller allocates the record (YTAMTCP_CNX) and prepares it once with
   YTAMTCP_cria or YTAMTCP_cria_com_port_forcado; then address and port
   (only while not connected), YTAMTCP_conecta, exchanges,
   YTAMTCP_desconecta, and YTAMTCP_destroi to release what the record holds.
   A record is used by one thread at a time. Nothing is logged. */
#ifndef YV_TCPFRAME_H
#define YV_TCPFRAME_H

#include <stdint.h>

#include "dynstr.h"
#include "sock.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes: every operation answers 0 or one of these. */
#define YTAMTCP_OK 0
#define YTAMTCP_ERR_TAMANHO_ZERO 1    /* the socket library reports a zero record size */
#define YTAMTCP_ERR_DESCONECTADO 2    /* not connected (nothing was touched) */
#define YTAMTCP_ERR_MEM_ENDERECO 3    /* no memory for the remote address */
#define YTAMTCP_ERR_RECEPCAO 4        /* the connection failed while receiving; it is now closed */
#define YTAMTCP_ERR_MEM_CONTROLE 5    /* no memory for the control block */
#define YTAMTCP_ERR_PRAZO_SAIDA 6     /* deadline passed while the sent data was leaving */
#define YTAMTCP_ERR_ENDERECO 7        /* address text and port do not form a valid address */
#define YTAMTCP_ERR_PRAZO_RECEPCAO 8  /* deadline passed while receiving */
#define YTAMTCP_ERR_DISPARO 9         /* the connect could not be started (a refusal seen at once) */
#define YTAMTCP_ERR_CONEXAO 10        /* the connect failed */
#define YTAMTCP_ERR_PRAZO_CONEXAO 11  /* the connect's 3 seconds passed */
#define YTAMTCP_ERR_POLL_CONEXAO 12   /* unexpected answer of the connect poll */
#define YTAMTCP_ERR_PRAZO_ENVIO 13    /* deadline passed while sending */
#define YTAMTCP_ERR_ENVIO 14          /* the connection failed while sending */
#define YTAMTCP_ERR_TRUNCADA 15       /* the message was longer than the buffer, which holds its start */
#define YTAMTCP_ERR_INICIALIZA 16     /* the control block could not be prepared */
#define YTAMTCP_ERR_ARQUIVO 17        /* the file could not be created or written */
#define YTAMTCP_ERR_MODO 18           /* unknown framing mode */
#define YTAMTCP_ERR_DIGITO 19         /* a character of a five-digit length is not a digit */
#define YTAMTCP_ERR_LONGA 20          /* longer than the mode's length can say: nothing was sent */
#define YTAMTCP_ERR_ARGUMENTO 21      /* null record or buffer, or a negative length or size */

/* Framing modes. */
#define YTAMTCP_MODO_BINARIO 0
#define YTAMTCP_MODO_DECIMAL 1
#define YTAMTCP_MODO_LINHA 2

/* The longest message each length mode can frame. */
#define YTAMTCP_MAX_MODO_0 65535
#define YTAMTCP_MAX_MODO_1 99999

/* The connection record, allocated by the caller (64 bytes). */
typedef struct {
  char endereco[30];         /* remote IPv4 address, dotted text, NUL-terminated */
  uint16_t porta;            /* remote TCP port */
  int32_t conectado;         /* 1 while connected, else 0 */
  int32_t prazo;             /* when the current operation gives up: milliseconds of the monotonic clock, low 32 bits */
  YSQT_ender* ender_local;   /* local address to bind before connecting, or null */
  YSQT_ender* ender_remoto;  /* remote address, allocated at connect time */
  YSQT_ctrl* controle;       /* socket control block, allocated at connect time */
} YTAMTCP_CNX;

/* A scheduler step, called at every turn of every wait. */
typedef void (*YTAMTCP_func_escalador)(void);

/* The POS's step (null at load): every wait calls it when set, else
   YTAMTCP_escalador. */
extern YTAMTCP_func_escalador YTAMTCP_pf_escalador;

/* The default step: yields the processor to other threads. */
void YTAMTCP_escalador(void);

/* The address of YTAMTCP_pf_escalador, for the POS to install its step. */
YTAMTCP_func_escalador* YTAMTCP_aponta_pf_escalador(void);

/* ---- The record ---- */

/* Prepares the record: empty address text, port 0, not connected,
   deadline 0, no blocks. Whatever the memory held is ignored. */
void YTAMTCP_cria(YTAMTCP_CNX* cnx);

/* As YTAMTCP_cria; with a local port of 1 or more the connection will also
   bind its local side to the local host's IPv4 address and that port (no
   such address is kept when the host's address cannot be found). */
void YTAMTCP_cria_com_port_forcado(YTAMTCP_CNX* cnx, int porta_local);

/* While not connected, takes the text when it is a dotted IPv4 address;
   otherwise (an invalid text, a connected record) does nothing. */
void YTAMTCP_muda_ip(YTAMTCP_CNX* cnx, const char* endereco);

/* While not connected, takes a port of 0-65535; otherwise does nothing. */
void YTAMTCP_muda_port(YTAMTCP_CNX* cnx, int porta);

/* Connects (0 at once when connected): 1, 3, 5, 16 the blocks could not be
   made; 7 invalid address; 9 the connect could not start; 10 it failed
   (refused, or the poll reported an error); 11 no answer within 3 seconds;
   12 unexpected poll answer; 21 null record. Every failure leaves the
   record not connected with its blocks freed. */
int YTAMTCP_conecta(YTAMTCP_CNX* cnx);

/* Disconnects when connected and frees the connection's blocks; 0. */
int YTAMTCP_desconecta(YTAMTCP_CNX* cnx);

/* Disconnects and frees everything the record holds; 0. The record's
   memory stays the caller's. */
int YTAMTCP_destroi(YTAMTCP_CNX* cnx);

/* ---- Byte messages. Every send and receive answers 2 without touching the
   socket when the record is not connected. A receive failure of code 4
   closes the connection; the other codes leave it as it was, for the
   caller to decide. ---- */

/* Sends one framed message of `tamanho` bytes within 5 seconds: 0; 2; 13,
   14, 6 (see the codes); 18 unknown mode; 20 above 65535 bytes in mode 0
   or 99999 in mode 1 (nothing sent); 21 negative length, or no data for a
   positive one. */
int YTAMTCP_modo_so_envia(YTAMTCP_CNX* cnx, int modo, const void* dados, int tamanho);

/* Receives one framed message into the buffer within `segundos`: 0 with
   its length in *recebido (when not null); 15 when it was longer than the
   buffer: the buffer holds its start, *recebido the buffer's size, and the
   rest of the message has been read and dropped; 2; 4; 8; 18; 19; 21 a
   negative size or no buffer for a positive one. The length is 16 bits
   wide, so a buffer counts as at most 65535 bytes (a longer message gives
   15). */
int YTAMTCP_modo_x_so_recebe(YTAMTCP_CNX* cnx, int modo, short* recebido, void* buffer, int tam_buffer,
                             int segundos);

/* YTAMTCP_modo_so_envia, then YTAMTCP_modo_x_so_recebe: the first
   non-zero code. */
int YTAMTCP_modo_x_envia_e_recebe(YTAMTCP_CNX* cnx, int modo, const void* dados, int tamanho, short* recebido,
                                  void* buffer, int tam_buffer, int segundos);

/* Receives one framed message into a new file (truncated when it exists),
   written in pieces of at most 512 bytes: 0; 17 the file could not be
   created or written (the part received stays in it); 2, 4, 8, 18, 19, 21
   a null path. */
int YTAMTCP_modo_recebe_em_arq(YTAMTCP_CNX* cnx, int modo, const char* arquivo, int segundos);

/* The same four in mode 0. */
int YTAMTCP_so_envia(YTAMTCP_CNX* cnx, const void* dados, int tamanho);
int YTAMTCP_x_so_recebe(YTAMTCP_CNX* cnx, short* recebido, void* buffer, int tam_buffer, int segundos);
int YTAMTCP_x_envia_e_recebe(YTAMTCP_CNX* cnx, const void* dados, int tamanho, short* recebido, void* buffer,
                             int tam_buffer, int segundos);
int YTAMTCP_recebe_em_arq(YTAMTCP_CNX* cnx, const char* arquivo, int segundos);

/* Mode 0 receive into the buffer after its first two bytes, which then hold
   the received length as a 16-bit number of the machine's byte order: the
   data part is tam_buffer - 2 bytes. Codes as YTAMTCP_x_so_recebe; 21 for
   a buffer of less than 2 bytes. */
int YTAMTCP_so_recebe(YTAMTCP_CNX* cnx, void* buffer, int tam_buffer, int segundos);

/* Mode 0 send, then YTAMTCP_so_recebe: the first non-zero code. */
int YTAMTCP_envia_e_recebe(YTAMTCP_CNX* cnx, const void* dados, int tamanho, void* buffer, int tam_buffer,
                           int segundos);

/* ---- String buffers (formats/dynstr) ---- */

/* Sends the buffer's text from its read position and the NUL after it,
   within 5 seconds: 0, 2, 6, 13, 14; 21 null buffer. */
int YTAMTCP_dynstr_so_envia(YTAMTCP_CNX* cnx, DYNSTR* texto);

/* Appends the received bytes to the buffer up to the first NUL (not
   appended) within `segundos`: 0, 2, 4, 8; 15 the buffer could not grow
   (the text was read to its NUL; the buffer holds its start); 21 null
   buffer. */
int YTAMTCP_dynstr_so_recebe(YTAMTCP_CNX* cnx, DYNSTR* texto, int segundos);

/* YTAMTCP_dynstr_so_envia, then YTAMTCP_dynstr_so_recebe into `resposta`:
   the first non-zero code. */
int YTAMTCP_dynstr_envia_e_recebe(YTAMTCP_CNX* cnx, DYNSTR* pedido, DYNSTR* resposta, int segundos);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
