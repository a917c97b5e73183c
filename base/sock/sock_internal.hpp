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

// Worker entry of the worker form.
struct YvsockWorker {
  YTHREAD_ctrl* thread;  // null when the entry is free
  YSQT_func_conexao body;
  void* usuario;
  int valor;
  YSQT_ctrl* conn;
};

struct YSQT_ctrl {
  int sock;  // first: YSQT_use_handle callers may rely on it
  YSQT_ender remote;
  int64_t deadline_ns;  // monotonic clock
  unsigned char has_deadline;
  // Listening fields, guarded by mutex.
  pthread_mutex_t mutex;
  pthread_cond_t idle;  // signalled whenever one of the record's threads ends
  int threads;          // accept, worker and callback threads still using the record
  YTHREAD_ctrl* accept_thread;
  unsigned char accept_ended;  // the accept thread left its loop (it no longer uses the record)
  int pending_sock;
  YSQT_ender pending_addr;
  int nworkers;
  int next_worker;
  YvsockWorker* workers;
  YSQT_func_conexao body;
  void* usuario;
  int valor;
  YvsockSlot slots[8];
};

namespace yvsock {

constexpr int kSlots = 8;

void set_deadline(YSQT_ctrl* r, int seconds);
bool deadline_passed(const YSQT_ctrl* r);
void close_socket(YSQT_ctrl* r);
void set_options(int fd, bool nonblocking);
int poll_now(int fd, short events, short* revents);

// Stops the accept thread, asks the workers to end and waits for every thread
// of the record; then frees what the listening side holds.
void stop_listening_threads(YSQT_ctrl* r);

}  // namespace yvsock

#endif
