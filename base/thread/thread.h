/* Threads and timed waits: a POSIX thread wrapped in a record with two guard
   words, so that every call can reject a record that was freed or never made;
   start, cooperative stop, join and detach with small result codes; a
   detached thread frees its own record when its body ends. Also a timed wait
   on a caller's mutex and condition. Nothing here logs. */
#ifndef YV_THREAD_H
#define YV_THREAD_H

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YTHREAD_GUARDA_FRENTE 0xBEBACAFEu
#define YTHREAD_GUARDA_FUNDO 0xBEBACAFFu

/* State bits. */
#define YTHREAD_INICIADO 0x01u
#define YTHREAD_TERMINOU 0x02u
#define YTHREAD_DESTACADO 0x04u
#define YTHREAD_RODANDO 0x08u

/* Flags of YTHREAD_dispara. */
#define YTHREAD_FLAG_DESTACADO 0x01

/* Results. */
#define YTHREAD_OK 0
#define YTHREAD_SEM_RECURSOS 1
#define YTHREAD_FALHOU 2
#define YTHREAD_INVALIDO 3

typedef struct YTHREAD_ctrl YTHREAD_ctrl;

/* The thread body: called on the new thread with the record and the user
   pointer and int given to YTHREAD_dispara. */
typedef void (*YTHREAD_corpo)(YTHREAD_ctrl* thread, void* usuario, int valor);

/* The thread record. Callers only hold the pointer; the fields belong to
   this library. */
struct YTHREAD_ctrl {
  uint32_t guarda_frente; /* YTHREAD_GUARDA_FRENTE while valid */
  pthread_t thread;
  uint32_t estado; /* YTHREAD_INICIADO ... */
  YTHREAD_corpo corpo;
  void* usuario;
  int valor;
  pthread_mutex_t mutex;
  int por_juntar; /* a joinable thread whose end was not yet reclaimed */
  uint32_t guarda_fundo; /* YTHREAD_GUARDA_FUNDO while valid */
};

/* A new record in state 0, or null when memory is short. Freed by
   YTHREAD_destroi (joinable use) or by its own detached thread. */
YTHREAD_ctrl* YTHREAD_cria(void);

/* Starts body(thread, usuario, valor) on a new thread; flags bit 0 makes it
   detached. A record whose thread is started is not started again (0).
   0 started, 1 the system lacks resources, 2 other failure, 3 invalid record. */
int YTHREAD_dispara(YTHREAD_ctrl* thread, YTHREAD_corpo corpo, void* usuario, int valor, int flags);

/* Called by the body in its loops: a cancellation point, where a thread told
   to end by YTHREAD_manda_terminar ends. 1 for a valid record, 0 for an
   invalid one. */
int YTHREAD_escalador(YTHREAD_ctrl* thread);

/* Asks a running thread to end at its next cancellation point.
   0 requested (or not running), 2 the request failed, 3 invalid record. */
int YTHREAD_manda_terminar(YTHREAD_ctrl* thread);

/* Waits for the thread to end. 0 it ended (or was never started), 2 the
   thread is detached or the join failed, 3 invalid record. */
int YTHREAD_espera_terminar(YTHREAD_ctrl* thread);

/* Detaches a started thread: its record is then freed by the thread when its
   body ends, and the owner must forget it. 0 detached (or not started),
   2 failed, 3 invalid record. */
int YTHREAD_destaca(YTHREAD_ctrl* thread);

/* The thread id as a long, 0 for an invalid record. */
long YTHREAD_ident(YTHREAD_ctrl* thread);

/* Frees a valid record (an invalid one is ignored). Call it only when the
   thread has ended or was never started, never for a detached thread. */
void YTHREAD_destroi(YTHREAD_ctrl* thread);

/* The caller's wait record, both members initialised by the caller. */
typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
} YCONDIC_ctrl;

#define YCONDIC_SINALIZADO 0
#define YCONDIC_PRAZO 1
#define YCONDIC_ERRO 2

/* Locks the mutex and waits on the condition for at most ms milliseconds.
   The mutex is held on return whatever the result; the caller unlocks it.
   0 signalled, 1 deadline passed, 2 other error. */
int YCONDIC_req_espera_tempo(YCONDIC_ctrl* c, unsigned long ms);

/* Locks the mutex and waits until the predicate (may be null) answers
   non-zero or the deadline passes; wake-ups test the predicate again. The
   mutex is held on return. 0 the predicate answered non-zero, 1 deadline
   passed. */
int YCONDIC_req_espera_cond_tempo(YCONDIC_ctrl* c, unsigned long ms, int (*predicado)(void));

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
