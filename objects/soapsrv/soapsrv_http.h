/* The SOAP server's HTTP/1.1 layer: YMensagemHttp holds one message (first
   line, headers, body) and reads it from or writes it to a YSocket;
   YWebServer is a thread object that accepts TCP connections on a port and
   runs each on a thread of its own, which reads requests, hands GET, HEAD
   and POST to the installed request handler and sends the answers. Without
   another handler it serves the files under a base directory.
   Lines are sent ending in a single line feed; received lines may end in
   CR LF. Every answer says "Connection: close", and a connection still
   ends only once no request arrived within 2 seconds of the last call of
   the request routine. Failures are thrown: YExcRede for the network,
   YExcIOError for files, YExc for refused requests, which end the
   connection without an answer. */
#ifndef YV_SOAPSRV_HTTP_H
#define YV_SOAPSRV_HTTP_H

#include <stdarg.h>
#include <stdint.h>
#include <time.h>

#include "obj.h"
#include "obj_stream.h"
#include "obj_threads.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Message ---- */

/* What a received message may hold; beyond these the read throws YExc
   (the first line or a header line longer than YMENSAGEMHTTP_MAX_LINHA,
   more than YMENSAGEMHTTP_MAX_CABECALHOS header lines, a "Content-Length"
   that is not a count of at most YMENSAGEMHTTP_MAX_CORPO bytes). */
#define YMENSAGEMHTTP_MAX_LINHA 8192
#define YMENSAGEMHTTP_MAX_CABECALHOS 100
#define YMENSAGEMHTTP_MAX_CORPO 1048576

struct YDIC;

typedef struct YMensagemHttp {
  YOb ob;
  YStream* primeiraLinha;  /* request line, or status line of an answer */
  struct YDIC* headers;    /* keys compared without case; key order */
  YStream* body;
  YSocket* socket;         /* not owned; null until set */
} YMensagemHttp;

const definicaoRtti* YMensagemHttp_rtti(void);

void YMensagemHttp_setSocket(YMensagemHttp* m, YSocket* s);
/* Reads a message before the deadline (seconds since 1970): the first
   line, then header lines up to the first one that stores no header (the
   empty line; a line cut by the deadline counts as a whole line and ends
   the headers), then exactly "Content-Length" bytes of body (a shortfall
   at the deadline throws YExcRede). Headers and body of an earlier message
   are dropped. An "Expect: 100-continue" is answered "HTTP/1.1 100
   Continue" before the body is read. 1 read; 0 without a socket or when no
   first line arrived before the deadline. */
int YMensagemHttp_obtemDoSocket(YMensagemHttp* m, time_t prazo);
/* Sends the first line, the headers in key order with "Content-Length" set
   to the body's size, an empty line and the body; nothing without a socket.
   No text becomes a line of its own: the first line is sent up to its first
   CR or LF, and a header holding one in its name or value is left out. */
void YMensagemHttp_enviaPeloSocket(YMensagemHttp* m);
/* 1 when the header "Connection" is exactly "keep-alive", else 0. */
int YMensagemHttp_deveManterConectado(YMensagemHttp* m);
/* Append to the body. */
void YMensagemHttp_printf(YMensagemHttp* m, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YMensagemHttp_vprintf(YMensagemHttp* m, const char* formato, va_list args);
void YMensagemHttp_putBloco(YMensagemHttp* m, const void* bytes, size_t n);
/* The message's own dictionary and streams. */
struct YDIC* YMensagemHttp_getHeader(YMensagemHttp* m);
YStream* YMensagemHttp_getPrimeiraLinha(YMensagemHttp* m);
YStream* YMensagemHttp_getBody(YMensagemHttp* m);
/* Appends the message to a text file (first line, headers, empty line, body
   and two line feeds); a file that cannot be opened is passed over. */
void YMensagemHttp_salvaEmArquivo(YMensagemHttp* m, const char* caminho);

/* ---- Web server ---- */

/* A request handler: called with the user pointer, the request target, the
   request and the response, whose first line already holds "HTTP/1.1 ";
   it appends the status ("200 OK"), fills the body and may change headers.
   Handlers of different connections run at the same time. */
typedef void (*tratador_http)(void* usuario, const char* alvo, YMensagemHttp* requisicao,
                              YMensagemHttp* resposta);

/* A handler with its user pointer, as YWebServer_setTratador gives back. */
typedef struct {
  void* usuario;
  tratador_http tratador;
} YParTratadorHttp;

typedef struct YWebServer {
  YObThread thread;
  int32_t porta;            /* 8880 */
  YSocket* repasse;         /* an accepted connection on its way to its thread */
  void* usuario;            /* the server itself */
  tratador_http tratador;   /* the file server */
  char* diretorioBase;      /* "www" */
  YObMutex* trava;          /* guards the handler pair */
  int32_t conexoes;         /* connection threads still running */
} YWebServer;

const definicaoRtti* YWebServer_rtti(void);

/* Read when the accept loop begins: a change takes effect at the next
   start. A port outside 0 to 65535 listens on nothing, each accept logging
   YExcRede "Porta fora de 0 a 65535." (it was cut to 16 bits). */
void YWebServer_setPorta(YWebServer* w, int porta);
void YWebServer_setDiretorioBase(YWebServer* w, const char* diretorio);
/* Installs the handler; answers the pair it replaces. */
YParTratadorHttp YWebServer_setTratador(YWebServer* w, void* usuario, tratador_http tratador);

/* Started and stopped with YObThread_start and YObThread_stop; a stop ends
   the accept loop, connections already open finish by themselves. Releasing
   the server stops it and waits until its connection threads have ended.
   The file server answers "403 Forbidden." for a local path holding "..",
   "404 File not found." for a file it cannot open, else "200 OK" with the
   file (a directory ends the connection); the content type stays
   "text/html; charset=ISO-8859-1". The target is opened beneath the base
   directory one folder at a time and served from that descriptor: a link
   is followed only while it stays inside, and one leading out (absolute,
   or dangling outside) answers "403 Forbidden.", whatever is renamed or
   swapped for a link during the request. */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
