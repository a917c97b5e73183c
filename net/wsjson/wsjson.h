/* JSON messages over WebSocket on the protocol "yelvane-websocket", as a
   server or a client, run from the POS's main loop through YWSJSON_escala.
   Received text is parsed into JSON trees (or kept as text) and queued for
   the application; messages sent go to every connected peer through a send
   queue per session, one text frame each, in order.

   Settings come from "YWSJSON.CFG" (or the name given) in the working
   directory, keys in any case: PORT (the creation port when nonzero, else
   8899), PATH_LOCAL ("."), NIVEL_LOG (0: the WebSocket library's global
   level), TIMEOUT (500 ms per pass, at least 10), TAM_FILA_RX (16, at least
   16), TAM_FILA_TX (100, at least 32), OPCOES (0), VERSAO_IETF (-1: 13),
   JSON (1), SSL (0), CERTIFICADO and CHAVE_PRIVADA (PEM files for SSL). A
   number that is no int keeps its default; a path longer than 255
   characters makes no record.

   Nothing is dropped for want of room: a peer whose next value finds the
   receive queue full is not read any more (its bytes wait in the system)
   until YWSJSON_proximo_rx has made room, and a message that cannot be
   queued for every peer is refused (YWSJSON_FILA_CHEIA) rather than lost.

   Threads: the pass and every callback run on the thread calling
   YWSJSON_escala; only the queues are guarded, so YWSJSON_rx_quantos and
   YWSJSON_proximo_rx may be called from another thread. */
#ifndef YV_WSJSON_H
#define YV_WSJSON_H

#include <pthread.h>

#include "archive.h"
#include "json.h"
#include "websock.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Results. */
#define YWSJSON_OK 0
#define YWSJSON_FILA_CHEIA 1         /* a session's send queue stayed full: nothing was queued */
#define YWSJSON_SEM_MEMORIA 2
#define YWSJSON_FILA_VAZIA 5
#define YWSJSON_SEM_CONEXAO 6        /* the client connection was not started */
#define YWSJSON_ARQUIVO_NAO_ABRE 7
#define YWSJSON_ARQUIVO_SEM_MEMORIA 8
#define YWSJSON_ARQUIVO_INCOMPLETO 9
#define YWSJSON_SEM_TEXTO 12
#define YWSJSON_NAO_IMPRIME 13       /* the JSON tree could not be printed */
#define YWSJSON_BROADCAST_NAO_IMPRIME 14 /* logged only */

/* A length of 0 or more: ptr is a byte buffer the element owns (a text to
   send starts YWSOCK_PRE_RESERVA bytes into it). Negative: ptr is a JSON
   tree. */
typedef struct {
  void* ptr;
  int tamanho;
} YWSJSON_ELEMENTO;

/* A ring of elements; every operation holds its mutex. */
typedef struct {
  int escrita;
  int leitura;
  int quantos;
  int capacidade;
  int alocada;  /* 0: the two built-in elements stand in for the ring */
  YWSJSON_ELEMENTO embutidos[2];
  YWSJSON_ELEMENTO* anel;
  pthread_mutex_t mutex;
} YWSJSON_FILA;

/* The user area of each session of the JSON protocol. */
typedef struct YWSJSON_SESSAO {
  YJPARSER* parser;
  YWSJSON_FILA tx;
  /* Beyond the record of the interface: the library's bookkeeping. */
  YWSOCK_CNX* sessao;              /* the session of this area */
  struct YWSJSON_SESSAO* proxima;  /* the record's next established session */
  void* retido;                    /* received bytes waiting for room in the receive queue */
} YWSJSON_SESSAO;

typedef struct {
  YWSOCK_CTX* contexto;  /* its application pointer is this record */
  int porta;
  int opcoes;
  int nivel_log;
  int timeout;
  int tam_fila_rx;
  int tam_fila_tx;
  YWSJSON_FILA rx;
  char diretorio_base[256];
  int versao;            /* protocol version of client connections */
  int json;              /* nonzero: received text is parsed into trees */
  int ssl;
  char certificado[256];
  char chave_privada[256];
  /* Beyond the record of the interface: the established sessions. */
  YWSJSON_SESSAO* sessoes;
} YWSJSON_SRV;

/* A server listening on the configured port (null name: "YWSJSON.CFG"; a
   nonzero porta is the default the file's PORT replaces), or null. Freed with
   YWSJSON_destroi. */
YWSJSON_SRV* YWSJSON_cria_B_servidor(const char* arquivo_cfg, int porta);
YWSJSON_SRV* YWSJSON_cria_servidor(void);
/* A client record (no listening socket), or null. */
YWSJSON_SRV* YWSJSON_cria_B_cliente(const char* arquivo_cfg);
YWSJSON_SRV* YWSJSON_cria_cliente(void);
/* Closes every session, frees every queued element (trees too) and the
   record; null does nothing. */
void YWSJSON_destroi(YWSJSON_SRV* srv);
/* One service pass of the configured timeout: YWSOCK_escala's result. */
int YWSJSON_escala(YWSJSON_SRV* srv);
int YWSJSON_pega_porta(YWSJSON_SRV* srv);
/* 1 when a session of the JSON protocol is established, else 0. */
int YWSJSON_tem_conexao_ativa(YWSJSON_SRV* srv);
int YWSJSON_rx_quantos(YWSJSON_SRV* srv);
/* Moves the oldest received element into *elemento: YWSJSON_OK, or
   YWSJSON_FILA_VAZIA leaving it untouched. The caller then owns it: a text
   (length 0 or more, NUL-terminated) is released with
   YWSJSON_libera_elemento, a tree (negative length) with YJSON_destroi. */
int YWSJSON_proximo_rx(YWSJSON_SRV* srv, YWSJSON_ELEMENTO* elemento);
/* Queues a copy of tamanho bytes for every established session of the JSON
   protocol (none: nothing is sent); a negative tamanho takes texto as a
   YJSON tree, which stays the caller's, and sends it printed compactly.
   A session whose send queue is full is given service passes to write
   until it has room, for at most the configured TIMEOUT. YWSJSON_OK: queued
   for every session; YWSJSON_FILA_CHEIA: a queue stayed full,
   YWSJSON_SEM_MEMORIA: no copy could be made, and then the message was
   queued for no session; YWSJSON_SEM_TEXTO for null, YWSJSON_NAO_IMPRIME.
   Call it on the thread of the passes. */
int YWSJSON_envia(YWSJSON_SRV* srv, const void* texto, int tamanho);
int YWSJSON_json_envia(YWSJSON_SRV* srv, const YJSON* arvore);
/* Starts a client session to endereco:porta, path "/", offering protocolos
   (null: "!yelvane-websocket"); YWSJSON_OK or YWSJSON_SEM_CONEXAO. The
   handshake completes in later passes. */
int YWSJSON_cli_protoc_conecta(YWSJSON_SRV* srv, const char* endereco, int porta, const char* protocolos);
int YWSJSON_cli_conecta(YWSJSON_SRV* srv, const char* endereco, int porta);
/* Sends a whole file as one text: 7, 8, 9 or YWSJSON_envia's result. */
int YWSJSON_tx_arquivo(YWSJSON_SRV* srv, const char* arquivo);
/* Negative tamanho: the element takes origem as a tree. Otherwise it owns a
   new buffer of antes + tamanho + depois bytes (one more with termina) with
   the bytes at offset antes (a NUL after them with termina). YWSJSON_OK or
   YWSJSON_SEM_MEMORIA. */
int YWSJSON_ocupa_elemento(YWSJSON_ELEMENTO* elemento, const void* origem, int tamanho, int antes, int depois,
                           int termina);
/* Frees the element's bytes (a tree is left alone) and clears it; the
   element, or null when it was empty. */
YWSJSON_ELEMENTO* YWSJSON_libera_elemento(YWSJSON_ELEMENTO* elemento);
void YWSJSON_log_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
