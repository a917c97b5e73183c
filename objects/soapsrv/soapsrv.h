/* The SOAP server: publishes services of the POS application to other
   programs as SOAP 1.1 over the web server of soapsrv_http.h. The
   application registers port types, each a name, a table of methods with
   their handlers, the class of its service objects (derived from
   YWebService) and a packed WSDL. A client fetches the WSDL at
   ".../wsdl/<port type>", creates a service object with the built-in
   method "constroi", calls methods on it passing its handle back in the
   element "eu", and ends it with "destroi"; "invoca" runs a method given by
   name with an escaped XML fragment as its parameter (nested at most
   YSOAP_MAX_PROFUNDIDADE deep; deeper ends the connection, as elements
   nested too deep do). A SOAPAction method name longer than 128 characters
   ends the connection unanswered too. Objects left idle for
   YSOAPSERVER_PRAZO seconds are released by the server's expiry thread.
   Every error of a call is answered as a SOAP Fault, with status 200.

   Threads: the web server's accept thread, one thread per connection (the
   handlers run there, several at a time, possibly on one service object),
   and the expiry thread. The server's mutex guards the set of active
   service objects and the count of calls running on each; handlers that
   share state take a numbered mutex of the object's resource group
   (YWebService_retemRecurso). A call addressed to an object holds it from
   the moment its "eu" is found active until the call ends: a "destroi", or
   the expiry, takes the object out of the active set at once and the
   object is released when the last call holding it ends, once; a second
   "destroi", or any call that comes after, answers the Fault of an object
   not active ("Servico nao consta da lista de servicos ativos."). Port
   types, macros, port and base directory are set before the server
   starts. */
#ifndef YV_SOAPSRV_H
#define YV_SOAPSRV_H

#include <stdint.h>
#include <time.h>

#include "obj.h"
#include "obj_colecoes.h"
#include "obj_threads.h"
#include "soapsrv_http.h"
#include "soapsrv_no.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Seconds a service object stays active after its last call. */
#define YSOAPSERVER_PRAZO 1800

struct YDIC;
struct YSoapServer;
struct YSoapUsos;

/* ---- Service objects ---- */

/* The base of every service class; a service class keeps these fields
   first. */
typedef struct YWebService {
  YOb ob;
  time_t momentoLimite;            /* deadline; 0 never expires */
  struct YSoapServer* servidor;    /* not owned; set while active */
  YGrupoDeRecursos* grupo;         /* not owned; null: the server's */
} YWebService;

const definicaoRtti* YWebService_rtti(void);

/* Deadline now + YSOAPSERVER_PRAZO. */
void YWebService_protelaDerrubada(YWebService* s);
void YWebService_setMomentoLimite(YWebService* s, time_t limite);
time_t YWebService_getMomentoLimite(YWebService* s);
/* Leaves the former server's active set, records the server and, when it
   is not null, joins its active set (deadline now + YSOAPSERVER_PRAZO).
   Releasing the object takes it out of its server's set. */
void YWebService_setSoapServer(YWebService* s, struct YSoapServer* servidor);
struct YSoapServer* YWebService_getSoapServer(YWebService* s);
void YWebService_setGrupoDeRecursos(YWebService* s, YGrupoDeRecursos* grupo);
/* Its own group, else its server's. */
YGrupoDeRecursos* YWebService_getGrupoDeRecursos(YWebService* s);
/* Makes the holder hold the numbered mutex of the object's resource group,
   giving back what it held before. */
void YWebService_retemRecurso(YWebService* s, int recurso, YRetentor* retentor, const char* arquivo, int linha);

/* ---- Port types ---- */

/* A method handler: the service object, the method's element of the
   request (null when the call brings no request text) and the response
   node, to which it adds children; an exception it throws becomes a Fault.
   The result is not used. */
typedef int (*tratador_soap)(void* servico, YNo* requisicao, YNo* resposta);

typedef struct {
  const char* nome;
  tratador_soap tratador;
} definicaoMetodoSoap;

/* What the application registers. The method table ends with a pair whose
   name is null. The packed WSDL is a compressed block as
   YStream_putExpandindo reads it (obj_stream.h); it is not copied and must
   live as long as the port type. In the expanded text "$(NAME)" stands for
   the server macro NAME and "$(*Header)" for the request's header (as
   "$(*Host)" for the address the client used); names have at most 31
   characters. */
typedef struct {
  const char* nome;
  const definicaoMetodoSoap* metodos;
  YRtti servico;              /* a class derived from YWebService */
  const void* wsdl;
  YGrupoDeRecursos* grupo;    /* may be null */
} definicaoPortType;

typedef struct YPortType {
  YOb ob;
  const void* wsdl;           /* not owned */
  YMapa* tratadores;          /* method name to tratador_soap */
  YRtti servico;
  YGrupoDeRecursos* grupo;    /* not owned */
} YPortType;

const definicaoRtti* YPortType_rtti(void);

const void* YPortType_getWsdl(YPortType* p);
void YPortType_setWsdl(YPortType* p, const void* wsdl);
void YPortType_registraTratador(YPortType* p, const char* metodo, tratador_soap tratador);
/* The handler, or null. */
tratador_soap YPortType_obtemTratador(YPortType* p, const char* metodo);
void YPortType_setRttiDoServico(YPortType* p, YRtti servico);
void YPortType_setGrupoDeRecursos(YPortType* p, YGrupoDeRecursos* grupo);
/* Creates a service object into *objeto (nothing when it already holds
   one) with the port type's resource group. */
void YPortType_constroiObjeto(YPortType* p, void* objeto);

/* ---- Server ---- */

typedef struct YSoapServer {
  YObThread thread;
  int32_t porta;                 /* 80 */
  YWebServer* web;               /* made at the first start */
  YParTratadorHttp salvo;        /* the web server's handler before the start */
  void* contexto;                /* the application's */
  YMapaQueDestroi* portTypes;    /* name to YPortType */
  struct YDIC* macros;           /* WSDL macros, keys with case */
  YGrupoDeRecursos* grupo;       /* not owned */
  YSetQueDestroi* ativos;        /* active YWebService objects */
  YObMutex* mutex;               /* guards ativos and usos */
  char* diretorioBase;           /* null: the web server's own */
  struct YSoapUsos* usos;        /* internal: the calls running on each object */
} YSoapServer;

const definicaoRtti* YSoapServer_rtti(void);

/* Stores the port and the macro "PORTA" with its decimal text. The web
   server listens on nothing for a port outside 0 to 65535 (it was cut to
   16 bits), as YWebServer_setPorta says. */
void YSoapServer_setPorta(YSoapServer* s, int porta);
void YSoapServer_setDiretorioBase(YSoapServer* s, const char* diretorio);
/* A port type already registered under the name is released and replaced. */
YPortType* YSoapServer_registraPortType(YSoapServer* s, const definicaoPortType* definicao);
YPortType* YSoapServer_recuperaPortType(YSoapServer* s, const char* nome);
/* A copy; a null value removes the macro. */
void YSoapServer_registraMacro(YSoapServer* s, const char* nome, const char* valor);
/* Both hold the mutex and answer 1 when the object was in the set, else 0;
   registering also sets its deadline to now + YSOAPSERVER_PRAZO. */
int YSoapServer_registraServico(YSoapServer* s, YWebService* servico);
int YSoapServer_removeServico(YSoapServer* s, YWebService* servico);
void YSoapServer_setGrupoDeRecursos(YSoapServer* s, YGrupoDeRecursos* grupo);
YGrupoDeRecursos* YSoapServer_getGrupoDeRecursos(YSoapServer* s);
void YSoapServer_setContexto(YSoapServer* s, void* contexto);
void* YSoapServer_getContexto(YSoapServer* s);

/* Started with YObThread_start: the web server (made on the first start)
   gets the port and base directory and the SOAP handler in front of its
   former one, then its thread and the expiry thread start. YObThread_stop
   puts the former handler back and stops both threads. Releasing the
   server stops it, waits for its connections to end and releases every
   service object still active. */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
