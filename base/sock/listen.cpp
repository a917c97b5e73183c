// Listening sockets: the accept thread, the hand-over poll with its callback
// threads, the detached workers, and the accept server object.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "sock_internal.hpp"

using namespace yvsock;

// Asynchronous hand-over: the connection belongs to the callback, on a record
// of its own that is released when the callback returns. Listed in the
// listening record while the callback runs, so that its release can end the
// connection.
struct YvsockJob {
  YSQT_ctrl* r;
  YSQT_ctrl* conn;
  YSQT_func_conexao callback;
  void* usuario;
  int valor;
  YvsockJob* next;
};

namespace {

// Runs f when the enclosing thread function ends, also when the thread is
// cancelled (glibc unwinds a cancelled thread's stack). Cancellation is off
// from then on: a request acted upon inside this destructor (close is a
// cancellation point) would unwind through it and end the process.
template <typename F>
struct AtExit {
  F f;
  ~AtExit() {
    ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    f();
  }
};
template <typename F>
AtExit(F) -> AtExit<F>;

YSQT_ctrl* new_record() {
  auto* r = static_cast<YSQT_ctrl*>(std::malloc(static_cast<size_t>(YSQT_tam_ctrl)));
  if (r != nullptr) YSQT_inicializa(r);
  return r;
}

void free_record(YSQT_ctrl* r) {
  if (r == nullptr) return;
  YSQT_encerra(r);
  std::free(r);
}

// With the record's lock held: one of its threads no longer uses it.
void thread_ended(YSQT_ctrl* r) {
  --r->threads;
  ::pthread_cond_broadcast(&r->idle);
}

// Starts a detached thread counted as a user of the record; false when it
// could not start (the count is restored, the thread record freed).
bool start_detached(YSQT_ctrl* r, YTHREAD_corpo body, void* user, int value, YTHREAD_ctrl** out = nullptr) {
  YTHREAD_ctrl* t = YTHREAD_cria();
  if (t == nullptr) return false;
  if (out != nullptr) *out = t;
  ++r->threads;
  if (YTHREAD_dispara(t, body, user, value, YTHREAD_FLAG_DESTACADO) != YTHREAD_OK) {
    --r->threads;
    YTHREAD_destroi(t);
    if (out != nullptr) *out = nullptr;
    return false;
  }
  return true;
}

void worker_main(YTHREAD_ctrl* thr, void* user, int index) {
  auto* r = static_cast<YSQT_ctrl*>(user);
  YvsockWorker w;
  {
    Locked lk(r);
    w = r->workers[index];
  }
  AtExit end{[r, index, conn = w.conn] {
    // Under the lock: the release of the listener reaches the connection
    // through the entry.
    Locked lk(r);
    free_record(conn);
    r->workers[index] = YvsockWorker{};
    thread_ended(r);
  }};
  YTHREAD_escalador(thr);
  if (w.body != nullptr) w.body(thr, w.conn, w.usuario, w.valor);
  YTHREAD_escalador(thr);
}

// Worker form: the connection goes to the first free entry from the
// next-worker index on, or is closed at once when every entry is busy.
void give_to_worker(YSQT_ctrl* r, int c, const YSQT_ender& peer) {
  Locked lk(r);
  if (r->stopping) {
    // Accepted while the release ends every connection: it would escape it.
    ::close(c);
    return;
  }
  int n = r->nworkers;
  if (r->workers == nullptr) r->workers = static_cast<YvsockWorker*>(std::calloc(static_cast<size_t>(n), sizeof(YvsockWorker)));
  int found = -1;
  for (int k = 0; r->workers != nullptr && k < n; ++k) {
    int i = r->next_worker % n;
    if (r->workers[i].thread == nullptr) {
      found = i;
      break;
    }
    r->next_worker = (i + 1) % n;
  }
  YSQT_ctrl* conn = found >= 0 ? new_record() : nullptr;
  if (conn == nullptr) {
    ::close(c);
    return;
  }
  conn->sock = c;
  conn->remote = peer;
  YvsockWorker& w = r->workers[found];
  w = YvsockWorker{nullptr, r->body, r->usuario, r->valor, conn};
  // The worker reads its entry under this lock, so the entry is complete
  // (thread included) before the worker runs.
  if (!start_detached(r, worker_main, r, found, &w.thread)) {
    w = YvsockWorker{};
    free_record(conn);
  }
}

// The accept loop's pause. Not a cancellation point: a stop lands at the
// loop's scheduler step or in accept, a millisecond later at most, and a
// thread cancelled inside a sleep leaves ThreadSanitizer blind to the locks
// its clean-up takes (it then reports the record's fields as races).
void pause_1ms() {
  int was = PTHREAD_CANCEL_ENABLE;
  ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &was);
  ::usleep(1000);
  ::pthread_setcancelstate(was, nullptr);
}

void accept_main(YTHREAD_ctrl* thr, void* user, int) {
  auto* r = static_cast<YSQT_ctrl*>(user);
  AtExit end{[r, thr] {
    Locked lk(r);
    if (r->accept_thread == thr) r->accept_ended = 1;
    thread_ended(r);
  }};
  for (;;) {
    YTHREAD_escalador(thr);
    int pending, listening, workers;
    {
      Locked lk(r);
      pending = r->pending_sock;
      listening = r->sock;
      workers = r->nworkers;
    }
    if (pending >= 0) {
      pause_1ms();
      continue;
    }
    if (listening < 0) return;
    YSQT_ender peer;
    socklen_t len = sizeof peer;
    int c = ::accept(listening, reinterpret_cast<sockaddr*>(&peer), &len);
    if (c < 0) {
      // A pause, so that a lasting failure (no descriptors left) does not spin.
      pause_1ms();
      continue;
    }
    if (workers > 0) {
      set_options(c, false);
      give_to_worker(r, c, peer);
      continue;
    }
    set_options(c, true);
    Locked lk(r);
    r->pending_sock = c;
    r->pending_addr = peer;
  }
}

// Synchronous hand-over: the callback works on the slot's record, then the
// slot is ready for a later poll.
void callback_main(YTHREAD_ctrl* thr, void* user, int index) {
  auto* r = static_cast<YSQT_ctrl*>(user);
  YvsockSlot s;
  {
    Locked lk(r);
    s = r->slots[index];
  }
  AtExit end{[r, index] {
    Locked lk(r);
    r->slots[index].state = 2;
    thread_ended(r);
  }};
  s.callback(thr, s.conn, s.usuario, s.valor);
}

// With the lock held: the job leaves the record's list.
void unlist(YSQT_ctrl* r, YvsockJob* job) {
  for (YvsockJob** p = &r->jobs; *p != nullptr; p = &(*p)->next)
    if (*p == job) {
      *p = job->next;
      return;
    }
}

void async_main(YTHREAD_ctrl* thr, void* user, int index) {
  auto* job = static_cast<YvsockJob*>(user);
  YSQT_ctrl* r = job->r;
  {
    Locked lk(r);
    r->slots[index] = YvsockSlot{0, 0, nullptr, nullptr, r->slots[index].conn};
  }
  AtExit end{[job, r] {
    Locked lk(r);
    unlist(r, job);
    free_record(job->conn);
    delete job;
    thread_ended(r);
  }};
  job->callback(thr, job->conn, job->usuario, job->valor);
}

// With the lock held: the slot's connection moves into the out record.
void hand_over(YvsockSlot& s, YSQT_ctrl* out) {
  if (s.conn != nullptr) {
    out->sock = s.conn->sock;
    out->remote = s.conn->remote;
    s.conn->sock = -1;
  }
  s.state = 0;
}

void take_pending(YSQT_ctrl* r, YSQT_ctrl* into) {
  into->sock = r->pending_sock;
  into->remote = r->pending_addr;
  r->pending_sock = -1;
}

int poll_async(YSQT_ctrl* r, YSQT_func_conexao cb, void* usuario, int valor) {
  if (r->pending_sock < 0) return 0;
  for (int i = 0; i < kSlots; ++i) {
    YvsockSlot& s = r->slots[i];
    if (s.state != 0) continue;
    YSQT_ctrl* conn = new_record();
    auto* job = conn != nullptr ? new (std::nothrow) YvsockJob{r, conn, cb, usuario, valor, r->jobs} : nullptr;
    if (job == nullptr) {
      free_record(conn);
      return 0;
    }
    take_pending(r, conn);
    s.state = 1;
    s.callback = cb;
    s.usuario = usuario;
    s.valor = valor;
    r->jobs = job;
    if (!start_detached(r, async_main, job, i)) {
      r->jobs = job->next;
      s.state = 0;
      free_record(conn);
      delete job;
    }
    return 0;
  }
  return 0;
}

// Stops the current accept thread: detached and cancelled while it may still
// run (it cannot finish while we hold the lock), joined when it already left
// its loop. Answers the thread to join, or null.
YTHREAD_ctrl* stop_accept_thread(YSQT_ctrl* r) {
  YTHREAD_ctrl* t = r->accept_thread;
  r->accept_thread = nullptr;
  if (t == nullptr) return nullptr;
  if (r->accept_ended) return t;
  YTHREAD_destaca(t);
  YTHREAD_manda_terminar(t);
  return nullptr;
}

void join_thread(YTHREAD_ctrl* t) {
  if (t == nullptr) return;
  YTHREAD_espera_terminar(t);
  YTHREAD_destroi(t);
}

}  // namespace

namespace yvsock {

void stop_listening_threads(YSQT_ctrl* r) {
  YTHREAD_ctrl* join = nullptr;
  {
    Locked lk(r);
    join = stop_accept_thread(r);
    r->stopping = 1;
    // A body waiting on its peer would otherwise wait for ever when the peer
    // is gone without a word (it crashed, lost its cable, or closed while the
    // listen queue was full): its connection stays established here, and a
    // body that never reaches a cancellation point is never cancelled.
    for (int i = 0; r->workers != nullptr && i < r->nworkers; ++i) {
      if (r->workers[i].thread == nullptr) continue;
      shutdown_socket(r->workers[i].conn);
      YTHREAD_manda_terminar(r->workers[i].thread);
    }
    for (auto& s : r->slots)
      if (s.state == 1 && s.conn != nullptr) shutdown_socket(s.conn);
    for (YvsockJob* job = r->jobs; job != nullptr; job = job->next) shutdown_socket(job->conn);
    // Workers, callbacks and a cancelled accept thread still use the record.
    while (r->threads > 0) ::pthread_cond_wait(&r->idle, &r->mutex);
  }
  join_thread(join);
  std::free(r->workers);
  r->workers = nullptr;
  if (r->pending_sock >= 0) ::close(r->pending_sock);
  r->pending_sock = -1;
  for (auto& s : r->slots) {
    free_record(s.conn);
    s = YvsockSlot{};
  }
}

}  // namespace yvsock

extern "C" {

int YSQT_dispara_srv_listen(YSQT_ctrl* r, const YSQT_ender* local, uint16_t porta, int segundos, int workers,
                            YSQT_func_conexao corpo, void* usuario, int valor) {
  if (r == nullptr) return 1;
  if (local == nullptr) return YSQT_ENDERECO_INVALIDO;
  // The socket is read by an accept thread that may still be on its way out
  // of an earlier listen: it changes under the lock.
  int fd;
  {
    Locked lk(r);
    fd = r->sock;
  }
  if (fd < 0) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 1;
    set_options(fd, false);  // blocking: the accept thread waits in accept
    Locked lk(r);
    r->sock = fd;
  }
  YSQT_ender a = *local;
  a.sin_port = htons(porta);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return 2;
  if (::listen(fd, 5) != 0) return 3;
  Locked lk(r);
  int n = workers > 0 ? workers : 0;
  bool busy = false;
  for (int i = 0; r->workers != nullptr && i < r->nworkers; ++i) busy |= r->workers[i].thread != nullptr;
  if (!busy) {
    // Workers still running keep their table; it is reused as it is.
    std::free(r->workers);
    r->workers = nullptr;
    r->nworkers = n;
    r->next_worker = 0;
  }
  r->body = corpo;
  r->usuario = usuario;
  r->valor = valor;
  for (auto& s : r->slots) {
    if (s.state == 1) continue;  // its callback is still running
    if (s.conn != nullptr) close_socket(s.conn);
    s.state = 0;
  }
  if (r->accept_thread != nullptr && r->accept_ended) {
    // It left its loop when the socket was closed; it needs the lock no more.
    join_thread(r->accept_thread);
    r->accept_thread = nullptr;
  }
  if (r->accept_thread == nullptr) {
    r->accept_ended = 0;
    r->accept_thread = YTHREAD_cria();
    if (r->accept_thread == nullptr) return 3;
    ++r->threads;
    if (YTHREAD_dispara(r->accept_thread, accept_main, r, 0, 0) != YTHREAD_OK) {
      --r->threads;
      YTHREAD_destroi(r->accept_thread);
      r->accept_thread = nullptr;
      return 3;
    }
  }
  set_deadline(r, segundos);
  return YSQT_OK;
}

int YSQT_dispara_listen(YSQT_ctrl* r, const YSQT_ender* local, uint16_t porta, int segundos) {
  return YSQT_dispara_srv_listen(r, local, porta, segundos, 0, nullptr, nullptr, 0);
}

int YSQT_ve_listen_acabou_mt(YSQT_ctrl* r, YSQT_ctrl* saida, int flags, YSQT_func_conexao callback, void* usuario,
                             int valor) {
  if (r == nullptr || saida == nullptr) return YSQT_FALHOU;
  ::pthread_mutex_lock(&r->mutex);
  struct Unlock {
    YSQT_ctrl* r;
    ~Unlock() { ::pthread_mutex_unlock(&r->mutex); }
  } unlock{r};
  if (r->sock < 0) return YSQT_FALHOU;
  for (auto& s : r->slots) {
    if (s.state == 2) {
      hand_over(s, saida);
      return YSQT_PRONTO;
    }
  }
  if (flags & YSQT_LISTEN_ASSINCRONO) return callback == nullptr ? 0 : poll_async(r, callback, usuario, valor);
  for (int i = 0; i < kSlots; ++i) {
    YvsockSlot& s = r->slots[i];
    if (s.state == 1) continue;
    if (s.state == 2) {
      hand_over(s, saida);
      return YSQT_PRONTO;
    }
    if (s.state != 0) {
      s.state = 0;
      continue;
    }
    if (r->pending_sock < 0) continue;
    if (callback == nullptr) {
      take_pending(r, saida);
      return YSQT_PRONTO;
    }
    if (s.conn == nullptr && (s.conn = new_record()) == nullptr) continue;
    take_pending(r, s.conn);
    s.state = 1;
    s.callback = callback;
    s.usuario = usuario;
    s.valor = valor;
    if (start_detached(r, callback_main, r, i)) continue;
    // No thread: the callback runs here, without the lock.
    ::pthread_mutex_unlock(&r->mutex);
    callback(nullptr, s.conn, usuario, valor);
    ::pthread_mutex_lock(&r->mutex);
    hand_over(s, saida);
    return YSQT_PRONTO;
  }
  return deadline_passed(r) ? YSQT_PRAZO : 0;
}

int YSQT_ve_se_listen_acabou(YSQT_ctrl* r, YSQT_ctrl* saida) {
  return YSQT_ve_listen_acabou_mt(r, saida, 0, nullptr, nullptr, 0);
}

int YSQT_dispara_aborlisten(YSQT_ctrl* r, int segundos) {
  if (r == nullptr) return YSQT_OK;
  YTHREAD_ctrl* join;
  {
    Locked lk(r);
    join = stop_accept_thread(r);
    set_deadline(r, segundos);
  }
  join_thread(join);
  return YSQT_OK;
}

int YSQT_ve_se_aborlisten_acabou(YSQT_ctrl* r) {
  if (r == nullptr) return YSQT_PRONTO;
  // shutdown first: close alone does not wake a thread blocked in accept.
  shutdown_socket(r);
  close_socket(r);
  return YSQT_PRONTO;
}

int YSQSRV_cria(YSQSRV_ctrl** out, uint16_t porta, int workers, YSQT_func_conexao corpo, void* usuario, int valor) {
  if (out == nullptr) return YSQSRV_SEM_MEMORIA;
  *out = static_cast<YSQSRV_ctrl*>(std::calloc(1, sizeof(YSQSRV_ctrl)));
  if (*out == nullptr) return YSQSRV_SEM_MEMORIA;
  YSQSRV_ctrl* s = *out;
  s->porta = porta;
  s->workers = workers;
  s->corpo = corpo;
  s->usuario = usuario;
  s->valor = valor;
  return YSQSRV_OK;
}

int YSQSRV_ativa(YSQSRV_ctrl* s) {
  if (s == nullptr) return YSQSRV_FALHOU_LISTEN;
  if (s->porta == 0) return YSQSRV_PORTA_ZERO;
  if (s->ativo) return YSQSRV_OK;
  if (s->local == nullptr) {
    if (YSQT_tam_ender == 0) return YSQSRV_TAM_ENDER_ZERO;
    if (s->endereco[0] == '\0') {
      char text[YSQT_TAM_DESCRICAO];
      YSQT_endereco_local(text);
      std::strncpy(s->endereco, text, sizeof s->endereco - 1);
    }
    if (s->endereco[0] == '\0') return YSQSRV_SEM_ENDERECO;
    YSQT_ender a;
    if (YSQT_inet_addr(&a, s->endereco, s->porta) != YSQT_OK) return YSQSRV_ENDERECO_INVALIDO;
    s->local = static_cast<YSQT_ender*>(std::malloc(sizeof(YSQT_ender)));
    if (s->local == nullptr) return YSQSRV_SEM_MEMORIA_ENDER;
    *s->local = a;
  }
  if (s->escuta == nullptr) {
    if (YSQT_tam_ctrl == 0) return YSQSRV_TAM_CTRL_ZERO;
    if ((s->escuta = new_record()) == nullptr) return YSQSRV_SEM_MEMORIA_CTRL;
  }
  if (YSQT_dispara_srv_listen(s->escuta, s->local, s->porta, 0, s->workers, s->corpo, s->usuario, s->valor) != 0) {
    close_socket(s->escuta);
    return YSQSRV_FALHOU_LISTEN;
  }
  s->ativo = 1;
  return YSQSRV_OK;
}

int YSQSRV_desativa(YSQSRV_ctrl* s) {
  if (s == nullptr || !s->ativo) return YSQSRV_OK;
  YSQT_dispara_aborlisten(s->escuta, 3);
  while (YSQT_ve_se_aborlisten_acabou(s->escuta) == 0) {
  }
  s->ativo = 0;
  return YSQSRV_OK;
}

int YSQSRV_destroi(YSQSRV_ctrl** ps) {
  if (ps == nullptr || *ps == nullptr) return YSQSRV_OK;
  YSQSRV_ctrl* s = *ps;
  free_record(s->escuta);
  std::free(s->local);
  std::free(s);
  *ps = nullptr;
  return YSQSRV_OK;
}

}  // extern "C"
