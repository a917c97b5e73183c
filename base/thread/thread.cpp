// Thread records with guard words, cooperative cancellation and timed waits.
#include "thread.h"

#include <sys/time.h>

#include <cerrno>
#include <new>

#include "yv_asan.hpp"

#if defined(YV_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

bool valid(const YTHREAD_ctrl* t) {
  return t != nullptr && t->guarda_frente == YTHREAD_GUARDA_FRENTE && t->guarda_fundo == YTHREAD_GUARDA_FUNDO;
}

// Code that runs while a cancelled thread unwinds stays out of the address
// sanitizer: the unwound frames keep their poisoned stack marks, and the
// sanitizer's own stack repair trips over them (a sanitizer fault, not ours).
#define YV_RUNS_IN_UNWIND __attribute__((no_sanitize_address))

// Clears the stale marks of the frames a cancellation unwound, below the
// frame `top` of the thread's start routine, before anything instrumented
// runs on that stack again.
YV_RUNS_IN_UNWIND void forget_unwound_frames([[maybe_unused]] void* top) {
#if defined(YV_ASAN)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  char* here = static_cast<char*>(top);
  char* bottom = static_cast<char*>(low);
  if (bottom != nullptr && here > bottom) __asan_unpoison_memory_region(bottom, static_cast<size_t>(here - bottom));
#endif
}

// Clears the guards first, so that a stale pointer to the freed record fails
// the check while its memory still holds it.
YV_RUNS_IN_UNWIND void release(YTHREAD_ctrl* t) {
  t->guarda_frente = 0;
  t->guarda_fundo = 0;
  pthread_mutex_unlock(&t->mutex);
  pthread_mutex_destroy(&t->mutex);
  delete t;
}

// Runs when the body returns and also when the thread is cancelled: glibc
// cancels C++ frames by unwinding them, so a destructor sees both roads.
struct EndOfThread {
  YTHREAD_ctrl* t;
  void* start_frame;
  YV_RUNS_IN_UNWIND ~EndOfThread() {
    forget_unwound_frames(start_frame);
    pthread_mutex_lock(&t->mutex);
    t->estado &= ~(YTHREAD_INICIADO | YTHREAD_RODANDO);
    t->estado |= YTHREAD_TERMINOU;
    if ((t->estado & YTHREAD_DESTACADO) != 0) {
      release(t);
    } else {
      pthread_mutex_unlock(&t->mutex);
    }
  }
};

YV_RUNS_IN_UNWIND void* thread_start(void* arg) {
  auto* t = static_cast<YTHREAD_ctrl*>(arg);
  pthread_mutex_lock(&t->mutex);
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
  EndOfThread end{t, __builtin_frame_address(0)};
  t->estado |= YTHREAD_RODANDO;
  YTHREAD_corpo body = t->corpo;
  void* user = t->usuario;
  int value = t->valor;
  pthread_mutex_unlock(&t->mutex);
  body(t, user, value);
  return nullptr;
}

// A joinable thread that ended without being joined still holds its stack;
// joining it before the record is reused or answered for gives it back.
// Called with the lock held; answers with the lock held.
void reclaim_ended(YTHREAD_ctrl* t) {
  if (t->por_juntar == 0 || (t->estado & YTHREAD_INICIADO) != 0) return;
  pthread_t id = t->thread;
  t->por_juntar = 0;
  pthread_mutex_unlock(&t->mutex);
  pthread_join(id, nullptr);
  pthread_mutex_lock(&t->mutex);
}

struct timespec deadline_after(unsigned long ms) {
  struct timeval now;
  gettimeofday(&now, nullptr);
  long long ns = static_cast<long long>(now.tv_usec) * 1000 + static_cast<long long>(ms % 1000) * 1000000;
  struct timespec ts;
  ts.tv_sec = now.tv_sec + static_cast<time_t>(ms / 1000) + static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

}  // namespace

extern "C" {

YTHREAD_ctrl* YTHREAD_cria(void) {
  auto* t = new (std::nothrow) YTHREAD_ctrl{};
  if (t == nullptr) return nullptr;
  if (pthread_mutex_init(&t->mutex, nullptr) != 0) {
    delete t;
    return nullptr;
  }
  t->guarda_frente = YTHREAD_GUARDA_FRENTE;
  t->guarda_fundo = YTHREAD_GUARDA_FUNDO;
  return t;
}

int YTHREAD_dispara(YTHREAD_ctrl* t, YTHREAD_corpo corpo, void* usuario, int valor, int flags) {
  if (!valid(t)) return YTHREAD_INVALIDO;
  pthread_mutex_lock(&t->mutex);
  reclaim_ended(t);
  if ((t->estado & (YTHREAD_INICIADO | YTHREAD_RODANDO)) != 0 || corpo == nullptr) {
    pthread_mutex_unlock(&t->mutex);
    return corpo == nullptr ? YTHREAD_FALHOU : YTHREAD_OK;
  }
  t->corpo = corpo;
  t->usuario = usuario;
  t->valor = valor;
  bool detached = (flags & YTHREAD_FLAG_DESTACADO) != 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
  if (detached) {
    t->estado |= YTHREAD_DESTACADO;
  } else {
    t->estado &= ~YTHREAD_DESTACADO;
  }
  int rc = pthread_create(&t->thread, &attr, thread_start, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    t->estado &= ~YTHREAD_DESTACADO;
    pthread_mutex_unlock(&t->mutex);
    return rc == EAGAIN ? YTHREAD_SEM_RECURSOS : YTHREAD_FALHOU;
  }
  t->estado &= ~YTHREAD_TERMINOU;
  t->estado |= YTHREAD_INICIADO;
  t->por_juntar = detached ? 0 : 1;
  pthread_mutex_unlock(&t->mutex);
  return YTHREAD_OK;
}

int YTHREAD_escalador(YTHREAD_ctrl* t) {
  if (!valid(t)) return 0;
  pthread_testcancel();
  pthread_mutex_lock(&t->mutex);
  pthread_mutex_unlock(&t->mutex);
  return 1;
}

int YTHREAD_manda_terminar(YTHREAD_ctrl* t) {
  if (!valid(t)) return YTHREAD_INVALIDO;
  pthread_mutex_lock(&t->mutex);
  bool running = (t->estado & YTHREAD_INICIADO) != 0 && (t->estado & YTHREAD_TERMINOU) == 0;
  pthread_t id = t->thread;
  pthread_mutex_unlock(&t->mutex);
  if (!running) return YTHREAD_OK;
  return pthread_cancel(id) == 0 ? YTHREAD_OK : YTHREAD_FALHOU;
}

int YTHREAD_espera_terminar(YTHREAD_ctrl* t) {
  if (!valid(t)) return YTHREAD_INVALIDO;
  pthread_mutex_lock(&t->mutex);
  if ((t->estado & YTHREAD_INICIADO) == 0) {
    reclaim_ended(t);
    pthread_mutex_unlock(&t->mutex);
    return YTHREAD_OK;
  }
  if ((t->estado & YTHREAD_DESTACADO) != 0) {
    pthread_mutex_unlock(&t->mutex);
    return YTHREAD_FALHOU;
  }
  pthread_t id = t->thread;
  t->por_juntar = 0;
  pthread_mutex_unlock(&t->mutex);
  if (pthread_join(id, nullptr) != 0) {
    pthread_mutex_lock(&t->mutex);
    t->por_juntar = 1;
    pthread_mutex_unlock(&t->mutex);
    return YTHREAD_FALHOU;
  }
  return YTHREAD_OK;
}

int YTHREAD_destaca(YTHREAD_ctrl* t) {
  if (!valid(t)) return YTHREAD_INVALIDO;
  pthread_mutex_lock(&t->mutex);
  int result = YTHREAD_OK;
  if ((t->estado & YTHREAD_INICIADO) != 0 && (t->estado & YTHREAD_DESTACADO) == 0) {
    if (pthread_detach(t->thread) == 0) {
      t->estado |= YTHREAD_DESTACADO;
      t->por_juntar = 0;
    } else {
      result = YTHREAD_FALHOU;
    }
  } else if (t->por_juntar != 0) {
    // Already ended: nothing will free the record, but its stack comes back.
    pthread_detach(t->thread);
    t->por_juntar = 0;
  }
  pthread_mutex_unlock(&t->mutex);
  return result;
}

long YTHREAD_ident(YTHREAD_ctrl* t) {
  if (!valid(t)) return 0;
  pthread_mutex_lock(&t->mutex);
  long id = static_cast<long>(t->thread);
  pthread_mutex_unlock(&t->mutex);
  return id;
}

void YTHREAD_destroi(YTHREAD_ctrl* t) {
  if (!valid(t)) return;
  pthread_mutex_lock(&t->mutex);
  if (t->por_juntar != 0) pthread_detach(t->thread);
  release(t);
}

int YCONDIC_req_espera_tempo(YCONDIC_ctrl* c, unsigned long ms) {
  if (c == nullptr || pthread_mutex_lock(&c->mutex) != 0) return YCONDIC_ERRO;
  struct timespec until = deadline_after(ms);
  int rc = pthread_cond_timedwait(&c->cond, &c->mutex, &until);
  if (rc == 0) return YCONDIC_SINALIZADO;
  return rc == ETIMEDOUT ? YCONDIC_PRAZO : YCONDIC_ERRO;
}

int YCONDIC_req_espera_cond_tempo(YCONDIC_ctrl* c, unsigned long ms, int (*predicado)(void)) {
  if (c == nullptr || pthread_mutex_lock(&c->mutex) != 0) return YCONDIC_PRAZO;
  struct timespec until = deadline_after(ms);
  for (;;) {
    if (predicado != nullptr && predicado() != 0) return YCONDIC_SINALIZADO;
    if (pthread_cond_timedwait(&c->cond, &c->mutex, &until) == ETIMEDOUT) return YCONDIC_PRAZO;
  }
}

}  // extern "C"
