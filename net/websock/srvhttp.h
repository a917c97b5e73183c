/* A small HTTP/1.0 server over a WebSocket context: it serves the files of a
   base folder, or hands requests whose path begins with a prefix to one of
   up to four application filters. Like every context it runs in the POS's
   main loop, through YSRVHTTP_escala.

   Settings come from "YSRVHTTP.CFG" in the working directory, read at each
   creation (keys in any case; taken only when the file yields an entry):
   PORT (8877), PATH_LOCAL (".": serve a folder of its own, never the
   working directory with the settings files), NIVEL_LOG (1), TIMEOUT (500
   ms per pass, at least 10), MAX_CONEXOES (4, the listening socket
   included) and OPCOES (0).

   A request no filter takes is the file of that name under the base folder,
   sent as "application/x-download". A path with a ".." segment, a name
   ending in ".CFG" (any case: settings and the SAT activation code are never
   served), and a file that cannot be opened get the failure answer
   "400 Bad"; a name of more than 254 characters with the base gets no answer.
   A name is opened beneath the base folder one folder at a time and served
   from that descriptor: a link is followed only while it stays inside, so a
   link leading out (absolute, or dangling outside), to a folder or to a
   "*.CFG" file gets "400 Bad", whatever is renamed or swapped for a link
   during the request.
   Cross-origin lines go with every answer to a request with an Origin value
   or a POST; a POST without Origin gets "Access-Control-Allow-Origin: *"
   only when the file "YSRVHTTP_CAB0.TXT" exists in the working directory
   (looked at once per process). An Origin holding a CR or LF is dropped, as
   if none had come. The connection stays open after an answer. */
#ifndef YV_SRVHTTP_H
#define YV_SRVHTTP_H

#include <stddef.h>

#include "dynstr.h"
#include "websock.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YSRVHTTP_MAX_FILTROS 4
#define YSRVHTTP_MAX_DIRETORIO 256

/* Results of YSRVHTTP_configura_filtro and YSRVHTTP_configura2_filtro. */
#define YSRVHTTP_OK 0
#define YSRVHTTP_FILTRO_RECUSADO 1 /* prefix null or empty, no callback, or all four taken */

/* Results of a filter callback. */
#define YSRVHTTP_RESPONDE_FALHA 1  /* the failure answer, its status line the buffer's text */
#define YSRVHTTP_RESPONDE_TEXTO 2  /* the buffer's text as "text/html" */

/* Filter flag: the callback's user argument is a YSRVHTTP_PAR. */
#define YSRVHTTP_FILTRO_COM_SESSAO 1

/* Results of the YWSOCK_x_http_serve_ answers. */
#define YWSOCK_HTTP_OK 0
#define YWSOCK_HTTP_FALHA (-1)

/* Called for a request whose text begins with the filter's prefix: usuario
   is the filter's user pointer (or a YSRVHTTP_PAR, valid during the call),
   pedido the whole request text (the path, and for a POST with a body "?"
   and the body), resto the rest of it after the prefix, resposta an empty
   buffer to fill. Any result other than the two above answers nothing more
   (the callback answered by itself, or leaves the request unanswered). */
typedef int (*YSRVHTTP_callback)(void* usuario, const char* pedido, const char* resto, DYNSTR* resposta);

typedef struct {
  void* usuario;
  YWSOCK_CNX* sessao;
} YSRVHTTP_PAR;

/* An entry without a callback is free. */
typedef struct {
  char nome[30];
  char prefixo[256];
  YSRVHTTP_callback callback;
  void* usuario;
  int flags;
} YSRVHTTP_FILTRO;

typedef struct {
  YWSOCK_CTX* contexto; /* its application pointer is this record */
  int porta;
  int opcoes;
  int nivel_log;
  int timeout;          /* milliseconds one pass may wait */
  int max_conexoes;
  char diretorio_base[YSRVHTTP_MAX_DIRETORIO];
  YSRVHTTP_FILTRO filtros[YSRVHTTP_MAX_FILTROS];
} YSRVHTTP_SRV;

/* A server listening on porta (negative: the configured one) serving
   diretorio (null: the configured one; at most 255 characters, trailing "/"
   removed, empty meaning "."). Null when the record or the context cannot be
   made, and when the folder (argument or PATH_LOCAL) is longer than 255
   characters. Free it with YSRVHTTP_destroi. */
YSRVHTTP_SRV* YSRVHTTP_cria_com_porta_servidor(int porta, const char* diretorio);
YSRVHTTP_SRV* YSRVHTTP_cria_servidor(const char* diretorio);
/* Closes every session and frees the record; null does nothing. */
void YSRVHTTP_destroi(YSRVHTTP_SRV* srv);
/* One service pass of at most the configured timeout: YWSOCK_escala's result
   (YWSOCK_ESCALA_FALHA for null). */
int YSRVHTTP_escala(YSRVHTTP_SRV* srv);
/* The port (-1 for null) and the base folder (null for null). */
int YSRVHTTP_pega_porta(YSRVHTTP_SRV* srv);
const char* YSRVHTTP_pega_diretorio_base(YSRVHTTP_SRV* srv);

/* Installs a filter in the first free entry (name, may be null, kept to 29
   characters, used in the log; prefix of at most 255). Filters stay until
   the server is destroyed. YSRVHTTP_OK or YSRVHTTP_FILTRO_RECUSADO (also for
   a null server and a longer prefix). */
int YSRVHTTP_configura2_filtro(YSRVHTTP_SRV* srv, const char* nome, const char* prefixo,
                               YSRVHTTP_callback callback, void* usuario, int flags);
int YSRVHTTP_configura_filtro(YSRVHTTP_SRV* srv, const char* nome, const char* prefixo,
                              YSRVHTTP_callback callback, void* usuario);

/* What 1: the peer's IPv4 address as dotted text and a NUL (buffer of
   tamanho + 1 bytes). A null session, another what, a peer that is not IPv4
   or an address longer than tamanho characters leaves the buffer empty.
   Answers 0. */
#define YSRVHTTP_INFO_IP 1
int YSRVHTTP_le_info(YWSOCK_CNX* sessao, int oque, char* buffer, int tamanho);

/* Answers of a plain HTTP request on a session of any context, each sent as
   raw bytes: a failure with its status text (null or empty: "400 Bad"); a
   file as the content type given, streamed in blocks of 512 bytes (the
   failure answer when it cannot be opened); a buffer's text as the content
   type given (nome titles the log dump). YWSOCK_HTTP_OK or
   YWSOCK_HTTP_FALHA, also, with nothing sent, for a status or content type
   holding a CR or LF (it would add lines to the answer). */
int YWSOCK_x_http_serve_falha(YWSOCK_CNX* sessao, const char* status);
int YWSOCK_x_http_serve_arquivo(YWSOCK_CNX* sessao, const char* caminho, const char* tipo);
int YWSOCK_x_http_serve_string(YWSOCK_CNX* sessao, DYNSTR* texto, const char* tipo, const char* nome);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
