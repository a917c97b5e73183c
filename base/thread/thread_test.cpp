// Thread records: start, stop, join, detach, guard words and timed waits.
#include "thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Probe {
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};
  std::atomic<long> tid{0};
  std::atomic<int> valor{0};
};

void count_and_return(YTHREAD_ctrl*, void* u, int v) {
  auto* p = static_cast<Probe*>(u);
  p->valor = v;
  ++p->runs;
}

void wait_for_release(YTHREAD_ctrl*, void* u, int) {
  auto* p = static_cast<Probe*>(u);
  p->tid = static_cast<long>(syscall(SYS_gettid));
  ++p->runs;
  while (!p->release) std::this_thread::sleep_for(1ms);
}

void loop_until_cancelled(YTHREAD_ctrl* t, void* u, int) {
  auto* p = static_cast<Probe*>(u);
  ++p->runs;
  for (;;) {
    YTHREAD_escalador(t);
    // The step alone is the cancellation point: a thread cancelled inside
    // a sleep leaves ThreadSanitizer blind to the lock its end handler takes.
    int was = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &was);
    std::this_thread::sleep_for(1ms);
    pthread_setcancelstate(was, nullptr);
  }
}

// Blocks in a system call that is a cancellation point, as an accept loop does.
void block_in_read(YTHREAD_ctrl*, void* u, int fd) {
  auto* p = static_cast<Probe*>(u);
  ++p->runs;
  char c;
  while (read(fd, &c, 1) != 0) {
  }
}

void wait_runs(const Probe& p, int n) {
  while (p.runs < n) std::this_thread::sleep_for(1ms);
}

// Until the end handler has run (the body's return alone is not the end).
void wait_ended(YTHREAD_ctrl* t) {
  for (;;) {
    pthread_mutex_lock(&t->mutex);
    uint32_t state = t->estado;
    pthread_mutex_unlock(&t->mutex);
    if ((state & YTHREAD_INICIADO) == 0) return;
    std::this_thread::sleep_for(1ms);
  }
}

// The kernel task of a thread disappears once it has fully exited.
void wait_task_gone(long tid) {
  std::string task = "/proc/self/task/" + std::to_string(tid);
  while (access(task.c_str(), F_OK) == 0) std::this_thread::sleep_for(1ms);
}

}  // namespace

TEST(Thread, StartJoinAndStartAgain) {
  Probe p;
  YTHREAD_ctrl* t = YTHREAD_cria();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_OK);  // never started
  EXPECT_EQ(YTHREAD_dispara(t, count_and_return, &p, 42, 0), YTHREAD_OK);
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_OK);
  EXPECT_EQ(p.runs, 1);
  EXPECT_EQ(p.valor, 42);
  EXPECT_TRUE(t->estado & YTHREAD_TERMINOU);
  EXPECT_FALSE(t->estado & YTHREAD_INICIADO);
  // An ended record starts again, even without a join in between.
  EXPECT_EQ(YTHREAD_dispara(t, count_and_return, &p, 7, 0), YTHREAD_OK);
  wait_ended(t);
  EXPECT_EQ(p.runs, 2);
  EXPECT_EQ(YTHREAD_dispara(t, count_and_return, &p, 8, 0), YTHREAD_OK);
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_OK);
  EXPECT_EQ(p.runs, 3);
  EXPECT_EQ(p.valor, 8);
  YTHREAD_destroi(t);
}

TEST(Thread, SecondStartOfARunningRecordStartsNothing) {
  Probe p;
  YTHREAD_ctrl* t = YTHREAD_cria();
  ASSERT_EQ(YTHREAD_dispara(t, wait_for_release, &p, 0, 0), YTHREAD_OK);
  wait_runs(p, 1);
  EXPECT_NE(YTHREAD_ident(t), 0);
  EXPECT_EQ(YTHREAD_dispara(t, wait_for_release, &p, 0, 0), YTHREAD_OK);
  p.release = true;
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_OK);
  EXPECT_EQ(p.runs, 1);
  YTHREAD_destroi(t);
}

TEST(Thread, StopRequestEndsTheBodyAtItsSchedulerStep) {
  Probe p;
  YTHREAD_ctrl* t = YTHREAD_cria();
  EXPECT_EQ(YTHREAD_manda_terminar(t), YTHREAD_OK);  // nothing running
  ASSERT_EQ(YTHREAD_dispara(t, loop_until_cancelled, &p, 0, 0), YTHREAD_OK);
  wait_runs(p, 1);
  EXPECT_EQ(YTHREAD_manda_terminar(t), YTHREAD_OK);
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_OK);
  EXPECT_EQ(t->estado & (YTHREAD_INICIADO | YTHREAD_RODANDO | YTHREAD_TERMINOU), YTHREAD_TERMINOU);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Probe q;
  ASSERT_EQ(YTHREAD_dispara(t, block_in_read, &q, fds[0], 0), YTHREAD_OK);
  wait_runs(q, 1);
  EXPECT_EQ(YTHREAD_manda_terminar(t), YTHREAD_OK);
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_OK);
  close(fds[0]);
  close(fds[1]);
  YTHREAD_destroi(t);
}

// A detached record cannot be joined and is freed by its own thread: the
// leak check at exit fails when it is not.
TEST(Thread, DetachedThreadFreesItsRecord) {
  Probe started;
  YTHREAD_ctrl* t = YTHREAD_cria();
  ASSERT_EQ(YTHREAD_dispara(t, wait_for_release, &started, 0, YTHREAD_FLAG_DESTACADO), YTHREAD_OK);
  wait_runs(started, 1);
  EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_FALHOU);
  started.release = true;
  wait_task_gone(started.tid);

  Probe later;
  YTHREAD_ctrl* u = YTHREAD_cria();
  ASSERT_EQ(YTHREAD_dispara(u, wait_for_release, &later, 0, 0), YTHREAD_OK);
  wait_runs(later, 1);
  EXPECT_EQ(YTHREAD_destaca(u), YTHREAD_OK);
  EXPECT_EQ(YTHREAD_espera_terminar(u), YTHREAD_FALHOU);
  later.release = true;
  wait_task_gone(later.tid);
}

TEST(Thread, OverwrittenGuardsAreRefused) {
  Probe p;
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    YTHREAD_ctrl* t = YTHREAD_cria();
    uint32_t& guard = which == 0 ? t->guarda_frente : t->guarda_fundo;
    uint32_t saved = guard;
    guard = 0x12345678;
    EXPECT_EQ(YTHREAD_dispara(t, count_and_return, &p, 0, 0), YTHREAD_INVALIDO);
    EXPECT_EQ(YTHREAD_manda_terminar(t), YTHREAD_INVALIDO);
    EXPECT_EQ(YTHREAD_espera_terminar(t), YTHREAD_INVALIDO);
    EXPECT_EQ(YTHREAD_destaca(t), YTHREAD_INVALIDO);
    EXPECT_EQ(YTHREAD_escalador(t), 0);
    EXPECT_EQ(YTHREAD_ident(t), 0);
    YTHREAD_destroi(t);  // ignored
    guard = saved;
    YTHREAD_destroi(t);
  }
  EXPECT_EQ(p.runs, 0);
  EXPECT_EQ(YTHREAD_dispara(nullptr, count_and_return, &p, 0, 0), YTHREAD_INVALIDO);
  EXPECT_EQ(YTHREAD_escalador(nullptr), 0);
  YTHREAD_destroi(nullptr);
}

namespace {

struct Wait {
  YCONDIC_ctrl c;
  Wait() {
    pthread_mutex_init(&c.mutex, nullptr);
    pthread_cond_init(&c.cond, nullptr);
  }
  ~Wait() {
    pthread_cond_destroy(&c.cond);
    pthread_mutex_destroy(&c.mutex);
  }
  bool locked_by_caller() { return pthread_mutex_trylock(&c.mutex) == EBUSY; }
};

std::atomic<int> g_ready{0};
int ready() { return g_ready.load(); }

}  // namespace

// The deadline is on the wall clock (the time of day), so it is measured on
// the same clock: the steady clock may run a little slower while the wall
// clock is being slewed, and a wait that is exactly on time then looks short.
TEST(Condic, TimedWaitReturnsAfterItsTimeWithTheMutexHeld) {
  Wait w;
  auto wall_us = [] {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<long long>(tv.tv_sec) * 1000000 + tv.tv_usec;
  };
  const long long t0 = wall_us();
  EXPECT_EQ(YCONDIC_req_espera_tempo(&w.c, 1500), YCONDIC_PRAZO);
  EXPECT_GE(wall_us() - t0, 1500000);
  EXPECT_TRUE(w.locked_by_caller());
  pthread_mutex_unlock(&w.c.mutex);
}

TEST(Condic, TimedWaitAnswersASignal) {
  Wait w;
  std::atomic<bool> stop{false};
  std::thread signaller([&] {
    while (!stop) {
      pthread_mutex_lock(&w.c.mutex);
      pthread_cond_signal(&w.c.cond);
      pthread_mutex_unlock(&w.c.mutex);
      std::this_thread::sleep_for(5ms);
    }
  });
  EXPECT_EQ(YCONDIC_req_espera_tempo(&w.c, 60000), YCONDIC_SINALIZADO);
  EXPECT_TRUE(w.locked_by_caller());
  pthread_mutex_unlock(&w.c.mutex);
  stop = true;
  signaller.join();
}

TEST(Condic, WaitWithPredicate) {
  Wait w;
  g_ready = 1;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(YCONDIC_req_espera_cond_tempo(&w.c, 60000, ready), YCONDIC_SINALIZADO);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s);
  pthread_mutex_unlock(&w.c.mutex);

  g_ready = 0;
  EXPECT_EQ(YCONDIC_req_espera_cond_tempo(&w.c, 100, ready), YCONDIC_PRAZO);
  EXPECT_TRUE(w.locked_by_caller());
  pthread_mutex_unlock(&w.c.mutex);
  EXPECT_EQ(YCONDIC_req_espera_cond_tempo(&w.c, 100, nullptr), YCONDIC_PRAZO);
  pthread_mutex_unlock(&w.c.mutex);

  // Wake-ups before the predicate holds do not end the wait.
  std::thread setter([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(10ms);
      pthread_mutex_lock(&w.c.mutex);
      if (i == 2) g_ready = 1;
      pthread_cond_broadcast(&w.c.cond);
      pthread_mutex_unlock(&w.c.mutex);
    }
  });
  EXPECT_EQ(YCONDIC_req_espera_cond_tempo(&w.c, 60000, ready), YCONDIC_SINALIZADO);
  EXPECT_EQ(g_ready, 1);
  pthread_mutex_unlock(&w.c.mutex);
  setter.join();
}

namespace {

// A detached body: counts itself and keeps its task id, whose end tells
// that the end handler after it has freed the record.
struct Detached {
  std::mutex lock;
  std::vector<long> tids;
  size_t count() {
    std::lock_guard<std::mutex> l(lock);
    return tids.size();
  }
};

void detached_body(YTHREAD_ctrl*, void* u, int) {
  auto* d = static_cast<Detached*>(u);
  std::lock_guard<std::mutex> l(d->lock);
  d->tids.push_back(static_cast<long>(syscall(SYS_gettid)));
}

}  // namespace

// 32 owners at once, each again and again: a record started, joined and
// started again; a body stopped at its scheduler step; a detached record
// that frees itself; a timed wait on one shared condition that another
// thread signals. Every start runs its body once, every stop ends its body,
// every detached record is freed by its thread (the leak check at exit says
// so), and the waits end signalled.
TEST(Thread, ThirtyTwoOwnersAtOnce) {
  constexpr int kDonos = 32, kVezes = 24;
  Probe runs;
  Detached soltos;
  Wait w;
  std::atomic<bool> stop{false};
  std::atomic<int> signalled{0}, failures{0};
  std::thread signaller([&] {
    while (!stop) {
      pthread_mutex_lock(&w.c.mutex);
      pthread_cond_broadcast(&w.c.cond);
      pthread_mutex_unlock(&w.c.mutex);
      std::this_thread::sleep_for(1ms);
    }
  });
  std::vector<std::thread> owners;
  for (int o = 0; o < kDonos; ++o)
    owners.emplace_back([&, o] {
      for (int v = 0; v < kVezes; ++v) {
        switch ((o + v) % 4) {
          case 0: {
            YTHREAD_ctrl* t = YTHREAD_cria();
            failures += YTHREAD_dispara(t, count_and_return, &runs, v, 0) != YTHREAD_OK;
            failures += YTHREAD_espera_terminar(t) != YTHREAD_OK;
            failures += YTHREAD_dispara(t, count_and_return, &runs, v, 0) != YTHREAD_OK;
            failures += YTHREAD_espera_terminar(t) != YTHREAD_OK;
            YTHREAD_destroi(t);
            break;
          }
          case 1: {
            Probe p;
            YTHREAD_ctrl* t = YTHREAD_cria();
            failures += YTHREAD_dispara(t, loop_until_cancelled, &p, 0, 0) != YTHREAD_OK;
            wait_runs(p, 1);
            failures += YTHREAD_manda_terminar(t) != YTHREAD_OK;
            failures += YTHREAD_espera_terminar(t) != YTHREAD_OK;
            failures += (t->estado & (YTHREAD_INICIADO | YTHREAD_RODANDO | YTHREAD_TERMINOU)) != YTHREAD_TERMINOU;
            YTHREAD_destroi(t);
            break;
          }
          case 2:
            failures += YTHREAD_dispara(YTHREAD_cria(), detached_body, &soltos, 0, YTHREAD_FLAG_DESTACADO) != YTHREAD_OK;
            break;
          default:
            signalled += YCONDIC_req_espera_tempo(&w.c, 60000) == YCONDIC_SINALIZADO;
            pthread_mutex_unlock(&w.c.mutex);
            break;
        }
      }
    });
  for (auto& t : owners) t.join();
  stop = true;
  signaller.join();
  const int each = kDonos * kVezes / 4;
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(runs.runs.load(), 2 * each);
  EXPECT_EQ(signalled.load(), each);
  while (soltos.count() < static_cast<size_t>(each)) std::this_thread::sleep_for(1ms);
  for (long tid : soltos.tids) wait_task_gone(tid);
}
