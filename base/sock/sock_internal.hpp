// The socket record's layout and the helpers the client and listening halves
// of the library share; never installed with the public header.
#ifndef YV_SOCK_INTERNAL_HPP
#define YV_SOCK_INTERNAL_HPP

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "sock.h"

// Hand-over slot of the poll form.
struct YvsockSlot {
  int state;  // 0 free, 1 callback running, 2 connection ready
  int valor;
  YSQT_func_conexao callback;
  void* usuario;
  YSQT_ctrl* conn;  // this slot's own connection record, made on demand
};

// An asynchronous callback's hand-over (listen.cpp).
struct YvsockJob;

// Worker entry of the worker form.
struct YvsockWorker {
  YTHREAD_ctrl* thread;  // null when the entry is free
  YSQT_func_conexao body;
  void* usuario;
  int valor;
  YSQT_ctrl* conn;  // freed, under the lock, only when the entry is freed
};

struct YSQT_ctrl {
  int sock;  // first: YSQT_use_handle callers may rely on it; replaced under mutex
  YSQT_ender remote;
  int64_t deadline_ns;  // monotonic clock
  unsigned char has_deadline;
  // Listening fields, guarded by mutex (which also guards replacing sock:
  // the stop of a listener shuts its threads' connections down from another
  // thread).
  pthread_mutex_t mutex;
  pthread_cond_t idle;  // signalled whenever one of the record's threads ends
  int threads;          // accept, worker and callback threads still using the record
  YTHREAD_ctrl* accept_thread;
  unsigned char accept_ended;  // the accept thread left its loop (it no longer uses the record)
  unsigned char stopping;      // being released: an accepted connection starts no worker
  int pending_sock;
  YSQT_ender pending_addr;
  int nworkers;
  int next_worker;
  YvsockWorker* workers;
  YSQT_func_conexao body;
  void* usuario;
  int valor;
  YvsockSlot slots[8];
  YvsockJob* jobs;  // asynchronous callbacks still running
};

namespace yvsock {

constexpr int kSlots = 8;

// Holds a record's lock for a scope.
class Locked {
 public:
  explicit Locked(YSQT_ctrl* r) : m_(&r->mutex) { ::pthread_mutex_lock(m_); }
  ~Locked() { ::pthread_mutex_unlock(m_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pthread_mutex_t* m_;
};

void set_deadline(YSQT_ctrl* r, int seconds);
bool deadline_passed(const YSQT_ctrl* r);
// The record's socket is closed or replaced under its lock, so that a
// shutdown from another thread never reaches a descriptor number the kernel
// has already given to another file. Neither is a cancellation point.
void close_socket(YSQT_ctrl* r);
void set_socket(YSQT_ctrl* r, int fd);
// Ends the connection both ways at once, whatever the peer does: a receive
// then answers the close, a send fails. The socket stays the record's.
void shutdown_socket(YSQT_ctrl* r);
void set_options(int fd, bool nonblocking);
int poll_now(int fd, short events, short* revents);

// Stops the accept thread, ends the connection of every worker and callback
// and asks the workers to end, and waits for every thread of the record; then
// frees what the listening side holds.
void stop_listening_threads(YSQT_ctrl* r);

}  // namespace yvsock

#endif
