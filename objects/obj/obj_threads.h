/* Threads and locks of the object runtime: YexecutaThread runs a function on
   a new detached thread inside an exception frame; YObThread is a thread
   object whose subclasses put their loop in the run slot and are started
   and stopped through a run state; YObMutex is a recursive mutex that knows
   its owner and traces waits; YGrupoDeRecursos names mutexes by number
   (with a process-wide group between YiniciaExcecoes and the last
   YfinalizaExcecoes); YRetentor holds one resource and gives it back when
   released; handle strings carry a pointer through text back to the same
   process. Failures throw YExc. */
#ifndef YV_OBJ_THREADS_H
#define YV_OBJ_THREADS_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "obj.h"
#include "obj_colecoes.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Starts fn(arg) on a detached thread inside a frame that catches and logs
   every YExc; returns once the thread has taken both. Throws YExc "falha
   criando thread." or "falha disparando thread.". */
void YexecutaThread(void (*fn)(void* arg), void* arg);
/* Sleeps 1 ms. */
void Yyield(void);

/* ---- Thread object ---- */

#define YOBTHREAD_PARADO 0
#define YOBTHREAD_RODANDO 1
#define YOBTHREAD_PARANDO 2

typedef struct YObThread {
  YOb ob;
  int32_t estado; /* YOBTHREAD_*, read and written atomically */
} YObThread;

typedef struct {
  definicaoRtti rtti;
  void (*run)(YObThread* eu);       /* the loop; abstract in YObThread */
  void (*startImpl)(YObThread* eu);
  void (*stopImpl)(YObThread* eu);
} YObThreadRtti;

extern YObThreadRtti YObThread_definicaoRtti;
const definicaoRtti* YObThread_rtti(void);

/* The slots startImpl and stopImpl. A run loop goes on while
   YObThread_isAlive answers 1 and returns soon after it answers 0. */
void YObThread_start(YObThread* t);
void YObThread_stop(YObThread* t);
/* Starts run on a new thread unless the object is running (or stopping);
   returns once that thread counts as running. */
void YObThread_startImpl(YObThread* t);
/* When running, asks the loop to stop and waits (100 ms steps) until run
   returned. Never from the object's own thread. */
void YObThread_stopImpl(YObThread* t);
int YObThread_isAlive(YObThread* t);
unsigned int YObThread_getCurrentThreadId(void);

/* ---- Traced recursive mutex ---- */

typedef struct YObMutex {
  YOb ob;
  pthread_mutex_t mutex;
  int32_t id;
  const char* arquivo;  /* request position of the holder */
  int32_t linha;
  uint32_t dono;        /* kernel thread id of the holder, 0 free */
  int32_t contagem;     /* the holder's nesting depth */
} YObMutex;

extern definicaoRtti YObMutex_definicaoRtti;
const definicaoRtti* YObMutex_rtti(void);

void YObMutex_setId(YObMutex* m, int id);
/* Takes the mutex; its holder takes it again by one more level. */
void YObMutex_requisita0(YObMutex* m, const char* arquivo, int linha);
/* Gives one level back; nothing for a free mutex; throws YExc
   "eu->thread != estaThread" for a mutex held by another thread. */
void YObMutex_libera(YObMutex* m);

/* ---- Resource groups ---- */

typedef struct YGrupoDeRecursos {
  YMapaQueDestroi mapa; /* "%d" of the resource number to its YObMutex */
} YGrupoDeRecursos;

extern definicaoRtti YGrupoDeRecursos_definicaoRtti;
const definicaoRtti* YGrupoDeRecursos_rtti(void);

/* The resource's mutex is made on first use (by either call). A null group
   is the process-wide one; without it (no YiniciaExcecoes yet) a request
   throws YExc "Grupo de recursos do processo inexistente.". */
void YGrupoDeRecursos_requisita0(YGrupoDeRecursos* g, int recurso, const char* arquivo, int linha);
void YGrupoDeRecursos_libera(YGrupoDeRecursos* g, int recurso);
void YrequisitaRecurso0(YGrupoDeRecursos* g, int recurso, const char* arquivo, int linha);
void YliberaRecurso(YGrupoDeRecursos* g, int recurso);

/* ---- Holder ---- */

typedef struct YRetentor {
  YOb ob;
  YGrupoDeRecursos* grupo; /* null: the process-wide group */
  int32_t recurso;         /* 0 when nothing is held */
} YRetentor;

extern definicaoRtti YRetentor_definicaoRtti;
const definicaoRtti* YRetentor_rtti(void);

/* Gives back what the holder held, then takes the resource (number 0
   cannot be held: it marks an empty holder). */
void YRetentor_requisita0(YRetentor* r, YGrupoDeRecursos* g, int recurso, const char* arquivo, int linha);
void YRetentor_libera(YRetentor* r);

/* ---- Handle strings ----
   "host pid pointer check": the check number covers the text before the
   third blank. */

/* Host fields longer than this are refused. */
#define YOB_HANDLE_MAX_HOST 47

/* Throws YExc "Estouro de buffer tentando converter ponteiro em string."
   when the string does not fit with its NUL. */
void YObPtrToStr(char* buffer, size_t tamanho, const void* ponteiro);
/* Null for null or empty. Throws YExc "Faltam componentes no handle
   string.", "Handle string corrompido." (also for a host field longer than
   YOB_HANDLE_MAX_HOST), "Handle string de outro host.", "Handle de outro
   processo.". */
void* YObStrToPtr(const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
