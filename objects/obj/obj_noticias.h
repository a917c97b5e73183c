/* The notice service: processes on a network publish short text notices and
   receive the notices of others. Each process runs one YReporter, a thread
   object that listens on a TCP port for other reporters and listeners,
   connects to the reporters it subscribes to, forwards every notice to each
   peer its list of told reporters does not name, and hands notices from
   elsewhere to local callbacks (on the reporter's thread).
   Wire (Latin-1 text over TCP): a greeting "Reporter v1 name:port\r\n" from
   both ends of a connection, name and port the reporter's identity (its
   listening port, 0 when it does not listen) on every connection it
   accepts or makes (a listener sends an empty line instead and then only
   receives); each end knows the other by that name, and a reporter passing
   a notice on marks itself told. Then notices as their length in decimal,
   CR LF, and the notice text form
     "quando=1000;onde=caixa:7000;canal=(null);cientes=loja:7001,;;oi\n\r\n".
   Configure a reporter (name, port, subscriptions, callbacks) before
   YObThread_start; publishing is safe from any thread. */
#ifndef YV_OBJ_NOTICIAS_H
#define YV_OBJ_NOTICIAS_H

#include <stdarg.h>
#include <stdint.h>
#include <time.h>

#include "obj.h"
#include "obj_colecoes.h"
#include "obj_stream.h"
#include "obj_threads.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Notice ---- */

typedef struct YNoticia {
  YOb ob;
  char* onde;      /* origin: the publishing reporter's "name:port" */
  char* canal;
  time_t quando;   /* seconds since 1970 */
  char* texto;
  YMapa* cientes;  /* keys: the reporters already told */
} YNoticia;

extern definicaoRtti YNoticia_definicaoRtti;
const definicaoRtti* YNoticia_rtti(void);

/* Limits of the text form read from the network: a header field (name,
   "=" and value) of at most YNOTICIA_MAX_CAMPO characters, a whole form of
   at most YNOTICIA_MAX_TAMANHO bytes. Longer ones are refused. */
#define YNOTICIA_MAX_CAMPO 1023
#define YNOTICIA_MAX_TAMANHO 1048576

/* The setters keep private copies. */
void YNoticia_setTexto(YNoticia* n, const char* texto);
void YNoticia_setCanal(YNoticia* n, const char* canal);
void YNoticia_setOnde(YNoticia* n, const char* onde);
void YNoticia_setQuando(YNoticia* n, time_t quando);
const char* YNoticia_getTexto(YNoticia* n);
const char* YNoticia_getCanal(YNoticia* n);
const char* YNoticia_getOnde(YNoticia* n);
time_t YNoticia_getQuando(YNoticia* n);
void YNoticia_printf(YNoticia* n, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YNoticia_vprintf(YNoticia* n, const char* formato, va_list args);
/* 1 when the key is the origin or one of the told reporters. */
int YNoticia_foiDivulgadaPara(YNoticia* n, const char* chave);
void YNoticia_marcaComoDivulgada(YNoticia* n, const char* chave);
/* Appends the text form; an origin without ":" first gets ":" and the
   writing thread's kernel id. A null channel or origin is "(null)". */
void YNoticia_gravaEmStream(YNoticia* n, YStream* s);
/* Reads the text form from the unread bytes. A header field without "="
   throws YExc "Noticia mal formada.", one longer than YNOTICIA_MAX_CAMPO
   "Campo de noticia longo demais."; "(null)" reads back as no text. */
void YNoticia_leDeStream(YNoticia* n, YStream* s);

/* ---- Reporter ---- */

/* A local callback: called on the reporter's thread with each notice from
   elsewhere, last registered first; the reporter releases the notice after
   the callbacks, so a callback keeps copies, never the notice. */
typedef void (*YReporter_assinante)(YNoticia* noticia);

typedef struct YReporter {
  YObThread thread;
  int32_t porta;                 /* listening port; 0 none */
  YVetor* assinantes;            /* local callbacks */
  YMapaQueDestroi* pares;        /* accepted connections: key to YSocket */
  YMapaQueDestroi* servidores;   /* "host:port" to YSocket, or null while not connected */
  YFilaQueDestroi* fila;         /* notices waiting to be handled */
  YObMutex* trava;               /* guards the queue */
  char* nome;
  YMapa* nomes_servidores;       /* "host:port" to the name the server's greeting gave (owned texts) */
} YReporter;

const definicaoRtti* YReporter_rtti(void);

void YReporter_setNome(YReporter* r, const char* nome);
void YReporter_setPorta(YReporter* r, int porta);
int YReporter_getPorta(YReporter* r);
/* Subscribes to the reporter at "host:port" (connected by the loop, and
   again after a failed send). */
void YReporter_assina(YReporter* r, const char* endereco);
void YReporter_registraAssinante(YReporter* r, YReporter_assinante callback);
/* 1 removed, 0 not found. */
int YReporter_cancelaAssinante(YReporter* r, YReporter_assinante callback);
/* Publishes: origin the reporter's "name:port", time now, queued; the
   reporter owns the notice from then on (on an exception the caller still
   owns it). */
void YReporter_divulgaNoticia(YReporter* r, YNoticia* n);
/* Publishes a new notice with the formatted text; an exception is logged
   and ends there. */
void YReporter_divulga(YReporter* r, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YReporter_vdivulga(YReporter* r, const char* formato, va_list args);
/* 1 when the reporter has neither peers nor servers. */
int YReporter_estaSozinho(YReporter* r);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
