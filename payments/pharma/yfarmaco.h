/* Pharmacy query client: asks the pharmacy server about a product (query)
   and reports a sale to it (notification). Each exchange opens a TCP
   connection, sends one message between two delimiter bytes, reads one
   answer framed the same way and closes the connection. The delimiter is
   the smallest byte from 33 to 255 that occurs nowhere in the message.

   Settings come from "YFARMACO.CFG" in the working directory, one KEY=value
   token a line: "PORTA=" (17030), "IP=" (dotted IPv4 text, "localhost"
   meaning 127.0.0.1; "127.0.0.1"), "OPCOES=" (bit 0 a CR after the
   message, bit 1 a LF; 0), "SEGUNDOS=" (seconds for the answer; 7). They
   are read on the first query or notification and again after any failed
   exchange.

   Nothing blocks: every wait polls the socket and calls
   YFARMACO_escalador, which does nothing in this library; a POS that
   defines a function of that name has its own run in every wait.
   Everything runs on the POS thread. Nothing is logged. */
#ifndef YV_YFARMACO_H
#define YV_YFARMACO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YFARMACO_OK 0
#define YFARMACO_ERR_TAMANHO_ZERO 1   /* the socket library reports a zero record size */
#define YFARMACO_ERR_DESCONECTADO 2   /* not connected when sending */
#define YFARMACO_ERR_MEM_ENDERECO 3
#define YFARMACO_ERR_PERDIDA_RX 4     /* connection lost while receiving */
#define YFARMACO_ERR_MEM_CONTROLE 5
#define YFARMACO_ERR_PRAZO_SAIDA 6    /* the message did not leave within the deadline */
#define YFARMACO_ERR_ENDERECO 7       /* the address text does not parse */
#define YFARMACO_ERR_PRAZO_RX 8       /* the answer did not come within the seconds */
#define YFARMACO_ERR_DISPARO 9        /* the connect could not start */
#define YFARMACO_ERR_CONEXAO 10       /* the connect failed */
#define YFARMACO_ERR_PRAZO_CONEXAO 11 /* the connect timed out */
#define YFARMACO_ERR_POLL_CONEXAO 12  /* other connect error */
#define YFARMACO_ERR_PRAZO_ENVIO 13   /* the send deadline passed */
#define YFARMACO_ERR_PERDIDA_TX 14    /* connection lost while sending */
#define YFARMACO_ERR_LONGA 15         /* answer longer than its maximum */
#define YFARMACO_ERR_INICIALIZA 16    /* the socket block could not be prepared */
#define YFARMACO_ERR_DELIMITADOR 17   /* every byte 33-255 occurs: nothing was sent */
#define YFARMACO_ERR_CODIGO 18        /* the answer carries another code */
#define YFARMACO_ERR_STATUS 19        /* the answer's status is not '0' */
#define YFARMACO_ERR_CURTA 20         /* the answer is too short */
#define YFARMACO_ERR_ARGUMENTO 21     /* a required pointer is null, or a negative maximum */

/* A query's result (22 bytes), zeroed at the start of every query. */
typedef struct {
  uint8_t resultado;   /* the answer's result digit as a number */
  char numero[21];     /* the answer's number without its leading zeros */
} YFARMACO_resultado;

/* Loads the settings: defaults, then the file. */
void YFARMACO_le_configuracao(void);

/* 1 when the text is given and the length exceeds 14, else 0. */
int YFARMACO_pega_tipo(const char* texto, int tamanho);

/* Queries a product: kind 0-9, the product code (right-aligned in 16
   characters, '0'-filled; a longer one, or a kind outside 0-9, answers 21
   and nothing is sent). The
   answer's text (up to 32 characters, at most `tam_texto`) is copied into
   `texto` and terminated, so the buffer holds tam_texto + 1 bytes; nothing
   is written for a null buffer or a negative size. 0 with the result filled;
   19 the status is not '0' (the text is delivered, the result stays zero);
   18 (also a result digit or 16-character number that is not digits), 20;
   an exchange failure (1-17); 21 null code or result. */
int YFARMACO_consulta(int tipo, const char* produto, YFARMACO_resultado* resultado, char* texto, int tam_texto);

/* Reports a sale of `quantidade` (0 to 9999, in 4 digits) for `valor` of a
   product (kind and code as for the query), with an optional extra text:
   0; 18, 19, 20; an exchange failure (1-17); 21 null code, a code or kind
   that does not fit, or a quantity outside 0-9999 (the server reads the
   value right after its four digits): nothing is sent. */
int YFARMACO_notifica(int valor, int tipo, const char* produto, long quantidade, const char* extra);

/* One exchange with the server at the address and port: the three texts
   (each may be null) between delimiters, a CR and a LF after them as the
   options' bits 0 and 1 say, then the answer (up to `max_resposta` bytes
   and a NUL, within `segundos`) into `resposta`. 0, or the codes 1-17 of
   the exchange; 21 null answer buffer, a negative maximum or a port
   outside 0-65535 (nothing is sent). */
int YFARMACO_transac_op(const char* endereco, int porta, int opcoes, const char* texto1, const char* texto2,
                        const char* texto3, char* resposta, int max_resposta, int segundos);

/* YFARMACO_transac_op with options 0. */
int YFARMACO_transacao(const char* endereco, int porta, const char* texto1, const char* texto2,
                       const char* texto3, char* resposta, int max_resposta, int segundos);

/* The wait hook: does nothing here; the POS may define its own. */
void YFARMACO_escalador(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
