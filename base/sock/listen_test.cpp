// Listening over loopback: the poll form, hand-overs with callbacks, workers,
// deadlines, release while threads run, and the accept server object.
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/tcp.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>

#include "rig.hpp"
#include "sock.h"
#include "sock_testutil.hpp"

using namespace socktest;

namespace {

// Host-name look-ups fail while this is set (a host whose name does not resolve).
std::atomic<bool> g_unresolvable{false};

YSQT_ender any_local() { return loopback(0); }

// Polls until the answer leaves 0 (real time, at most 2 s).
int poll_listen(YSQT_ctrl* l, YSQT_ctrl* out, int flags = 0, YSQT_func_conexao cb = nullptr, void* user = nullptr,
                int value = 0) {
  int res = 0;
  for (int i = 0; i < 2000 && (res = YSQT_ve_listen_acabou_mt(l, out, flags, cb, user, value)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return res;
}

template <typename P>
bool eventually(P pred) {
  // Generous: a passing test returns at the event; a loaded machine may not
  // run the listener's workers for seconds.
  for (int i = 0; i < 30000; ++i) {
    if (pred()) return true;
    pause_1ms();  // also in workers the listener may cancel
  }
  return pred();
}

// Connects a client record to the port and waits for the attempt to end.
void connect_to(Record& c, uint16_t port, const char* ip = "127.0.0.1") {
  YSQT_ender e;
  ASSERT_EQ(YSQT_inet_addr(&e, ip, port), 0);
  ASSERT_EQ(YSQT_dispara_conexao(c.r, &e, 0, nullptr), 0);
  ASSERT_EQ(wait_connect(c.r), 1);
}

// The client's own address, as the server sees it.
YSQT_ender local_of(YSQT_ctrl* r) {
  YSQT_ender a = {};
  socklen_t len = sizeof a;
  ::getsockname(*reinterpret_cast<int*>(r), reinterpret_cast<sockaddr*>(&a), &len);
  return a;
}

// Waits until the peer closed or reset the connection.
bool closed_by_peer(YSQT_ctrl* r) {
  return eventually([r] {
    char b[16];
    int n;
    return YSQT_recebe_um_bloco(r, b, sizeof b, &n) == 2;
  });
}

struct Gate {
  std::atomic<int> entered{0};
  std::atomic<bool> open{false};
  std::atomic<int> finished{0};
  void wait_open() {
    while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                  const struct addrinfo* hints,
                                                                  struct addrinfo** res) {
  if (g_unresolvable.load()) return EAI_NONAME;
  using Fn = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, res);
}

// The poll form hands over one connection per poll with the client's address;
// a second client waits until the first was taken; a used port answers 2.
TEST(Listen, PollForm) {
  uint16_t port = yvtest::port();
  Record l, busy;
  YSQT_ender local = any_local();
  ASSERT_EQ(YSQT_dispara_listen(l.r, &local, port, 0), 0);
  EXPECT_EQ(YSQT_dispara_listen(busy.r, &local, port, 0), 2);

  Record c1, c2, out1, out2;
  connect_to(c1, port);
  connect_to(c2, port);
  ASSERT_EQ(poll_listen(l.r, out1.r), 1);
  YSQT_ender peer;
  YSQT_pega_outrolado(out1.r, &peer);
  YSQT_ender mine = local_of(c1.r);
  EXPECT_EQ(peer.sin_port, mine.sin_port);
  EXPECT_EQ(peer.sin_addr.s_addr, mine.sin_addr.s_addr);
  EXPECT_EQ(YSQT_envia_um_bloco(out1.r, "one", 3, nullptr), 0);
  EXPECT_EQ(receive_some(c1.r, 3), "one");

  ASSERT_EQ(poll_listen(l.r, out2.r), 1);
  EXPECT_EQ(YSQT_envia_um_bloco(out2.r, "two", 3, nullptr), 0);
  EXPECT_EQ(receive_some(c2.r, 3), "two");

  Record never;
  EXPECT_EQ(YSQT_ve_se_listen_acabou(never.r, out1.r), 2);
  EXPECT_EQ(YSQT_dispara_aborlisten(l.r, 3), 0);
  EXPECT_EQ(YSQT_ve_se_aborlisten_acabou(l.r), 1);
  EXPECT_EQ(YSQT_ve_se_listen_acabou(l.r, out1.r), 2);
}

// A record listens again after being stopped, with or without stopping its
// accept thread first.
TEST(Listen, ListensAgainOnTheSameRecord) {
  uint16_t port = yvtest::port();
  Record l;
  YSQT_ender local = any_local();
  for (bool abort_first : {false, true, false}) {
    SCOPED_TRACE(abort_first);
    ASSERT_EQ(YSQT_dispara_listen(l.r, &local, port, 0), 0);
    Record c, out;
    connect_to(c, port);
    ASSERT_EQ(poll_listen(l.r, out.r), 1);
    EXPECT_EQ(YSQT_envia_um_bloco(out.r, "ok", 2, nullptr), 0);
    EXPECT_EQ(receive_some(c.r, 2), "ok");
    if (abort_first) YSQT_dispara_aborlisten(l.r, 1);
    EXPECT_EQ(YSQT_ve_se_aborlisten_acabou(l.r), 1);
  }
}

// Without clients the poll answers 0 until the deadline of whole seconds, then 3.
TEST(Listen, Deadline) {
  Record l, out;
  YSQT_ender local = any_local();
  yvrig::Clock clock(1700000000);
  ASSERT_EQ(YSQT_dispara_listen(l.r, &local, yvtest::port(), 10), 0);
  EXPECT_EQ(YSQT_ve_se_listen_acabou(l.r, out.r), 0);
  clock.advance_ms(9999);
  EXPECT_EQ(YSQT_ve_se_listen_acabou(l.r, out.r), 0);
  clock.advance_ms(1);
  EXPECT_EQ(YSQT_ve_se_listen_acabou(l.r, out.r), 3);
}

namespace {
void handshake(YTHREAD_ctrl* thr, YSQT_ctrl* conn, void* user, int value) {
  auto* g = static_cast<Gate*>(user);
  if (thr != nullptr && value == 42) g->entered++;
  YSQT_envia_um_bloco(conn, "hello", 5, nullptr);
  g->wait_open();
  g->finished++;
}
}  // namespace

// With a callback the polls answer 0 while it runs on its own thread; a later
// poll hands the connection over.
TEST(Listen, CallbackThenHandOver) {
  uint16_t port = yvtest::port();
  Record l, c, out;
  YSQT_ender local = any_local();
  ASSERT_EQ(YSQT_dispara_listen(l.r, &local, port, 0), 0);
  connect_to(c, port);
  Gate g;
  ASSERT_TRUE(eventually([&] {
    EXPECT_EQ(YSQT_ve_listen_acabou_mt(l.r, out.r, 0, handshake, &g, 42), 0);
    return g.entered.load() == 1;
  }));
  EXPECT_EQ(receive_some(c.r, 5), "hello");
  EXPECT_EQ(YSQT_ve_listen_acabou_mt(l.r, out.r, 0, handshake, &g, 42), 0);
  g.open = true;
  ASSERT_EQ(poll_listen(l.r, out.r, 0, handshake, &g, 42), 1);
  EXPECT_EQ(g.finished.load(), 1);
  EXPECT_EQ(YSQT_envia_um_bloco(out.r, "after", 5, nullptr), 0);
  EXPECT_EQ(receive_some(c.r, 5), "after");
}

namespace {
void echo_once(YTHREAD_ctrl*, YSQT_ctrl* conn, void* user, int) {
  auto* g = static_cast<Gate*>(user);
  g->entered++;
  std::string got = receive_some(conn, 4);
  YSQT_envia_um_bloco(conn, got.data(), static_cast<int>(got.size()), nullptr);
  // Held a while, so that releasing the listener must wait for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g->finished++;
}
}  // namespace

// Asynchronously the connection belongs to the callback and is closed after
// it; releasing the listener waits for a callback still running.
TEST(Listen, AsynchronousCallback) {
  uint16_t port = yvtest::port();
  auto* l = static_cast<YSQT_ctrl*>(std::malloc(static_cast<size_t>(YSQT_tam_ctrl)));
  YSQT_inicializa(l);
  Record c, out;
  YSQT_ender local = any_local();
  ASSERT_EQ(YSQT_dispara_listen(l, &local, port, 0), 0);
  EXPECT_EQ(YSQT_ve_listen_acabou_mt(l, out.r, YSQT_LISTEN_ASSINCRONO, nullptr, nullptr, 0), 0);
  connect_to(c, port);
  Gate g;
  ASSERT_TRUE(eventually([&] {
    EXPECT_EQ(YSQT_ve_listen_acabou_mt(l, out.r, YSQT_LISTEN_ASSINCRONO, echo_once, &g, 0), 0);
    return g.entered.load() == 1;
  }));
  EXPECT_EQ(YSQT_envia_um_bloco(c.r, "ping", 4, nullptr), 0);
  EXPECT_EQ(receive_some(c.r, 4), "ping");
  YSQT_encerra(l);
  EXPECT_EQ(g.finished.load(), 1);
  std::free(l);
  EXPECT_TRUE(closed_by_peer(c.r));
}

namespace {
void greet_and_hold(YTHREAD_ctrl* thr, YSQT_ctrl* conn, void* user, int value) {
  auto* g = static_cast<Gate*>(user);
  char b = static_cast<char>('0' + value);
  // Counted before the greeting, so a client that has its greeting sees it.
  g->entered++;
  YSQT_envia_um_bloco(conn, &b, 1, nullptr);
  while (!g->open.load()) {
    YTHREAD_escalador(thr);
    pause_1ms();
  }
  g->finished++;
}
}  // namespace

// Two workers and three clients: two are served, the third connection is
// closed at once; a worker's connection closes when its body returns.
TEST(Listen, Workers) {
  uint16_t port = yvtest::port();
  Record l, c1, c2, c3;
  YSQT_ender local = any_local();
  Gate g;
  ASSERT_EQ(YSQT_dispara_srv_listen(l.r, &local, port, 0, 2, greet_and_hold, &g, 7), 0);
  connect_to(c1, port);
  EXPECT_EQ(receive_some(c1.r, 1), "7");
  connect_to(c2, port);
  EXPECT_EQ(receive_some(c2.r, 1), "7");
  // With both entries taken the third is turned away: refused, or taken and
  // closed at once, as the listener happens to be at that moment.
  YSQT_ender e3;
  ASSERT_EQ(YSQT_inet_addr(&e3, "127.0.0.1", port), 0);
  const int start3 = YSQT_dispara_conexao(c3.r, &e3, 0, nullptr);
  if (start3 == 0) {
    const int r3 = wait_connect(c3.r);
    if (r3 == 1) {
      EXPECT_TRUE(closed_by_peer(c3.r));
    } else {
      EXPECT_EQ(r3, 2);
    }
  } else {
    EXPECT_EQ(start3, 4);
  }
  EXPECT_EQ(g.entered.load(), 2);
  g.open = true;
  EXPECT_TRUE(closed_by_peer(c1.r));
  EXPECT_TRUE(closed_by_peer(c2.r));
  EXPECT_TRUE(eventually([&] { return g.finished.load() == 2; }));

  // Both entries are free again.
  g.open = false;
  Record c4;
  connect_to(c4, port);
  EXPECT_EQ(receive_some(c4.r, 1), "7");
  g.open = true;
}

namespace {
void wait_for_gate(YTHREAD_ctrl*, YSQT_ctrl*, void* user, int) {
  auto* g = static_cast<Gate*>(user);
  g->entered++;
  // The gate never opens: only the cancellation by the release ends this (the
  // end of its connection does not, it never looks at it).
  while (!g->open.load()) pause_1ms();
  g->finished++;
}
}  // namespace

// Releasing a listener cancels its waiting workers and returns only when they
// have ended, so nothing they use is freed under them.
TEST(Listen, ReleaseWaitsForWorkers) {
  uint16_t port = yvtest::port();
  auto* l = static_cast<YSQT_ctrl*>(std::malloc(static_cast<size_t>(YSQT_tam_ctrl)));
  YSQT_inicializa(l);
  YSQT_ender local = any_local();
  Gate g;
  ASSERT_EQ(YSQT_dispara_srv_listen(l, &local, port, 0, 1, wait_for_gate, &g, 0), 0);
  Record c;
  connect_to(c, port);
  ASSERT_TRUE(eventually([&] { return g.entered.load() == 1; }));
  EXPECT_EQ(YSQT_encerra(l), 0);
  std::free(l);
  EXPECT_EQ(g.finished.load(), 0);
  EXPECT_TRUE(closed_by_peer(c.r));
}

namespace {
// Greets and keeps the connection until the client closes it: the server's
// close resets the connection at once, which throws the greeting away (and
// makes the connection look refused) when the client, slowed by a loaded
// machine, looks at it only afterwards.
void greet(YTHREAD_ctrl*, YSQT_ctrl* conn, void*, int) {
  YSQT_envia_um_bloco(conn, "srv", 3, nullptr);
  closed_by_peer(conn);
}
}  // namespace

// The server object on the host's own address: activate, serve, deactivate,
// activate again; its result codes for bad settings.
TEST(Listen, ServerObject) {
  uint16_t port = yvtest::port();
  YSQSRV_ctrl* s = nullptr;
  ASSERT_EQ(YSQSRV_cria(&s, port, 2, greet, nullptr, 0), 0);
  ASSERT_EQ(YSQSRV_ativa(s), 0);
  EXPECT_EQ(YSQSRV_ativa(s), 0);
  char expected[YSQT_TAM_DESCRICAO];
  YSQT_endereco_local(expected);
  EXPECT_STREQ(s->endereco, expected);
  {
    Record c;
    connect_to(c, port, s->endereco);
    EXPECT_EQ(receive_some(c.r, 3), "srv");
  }
  EXPECT_EQ(YSQSRV_desativa(s), 0);
  {
    Record c;
    YSQT_ender e;
    YSQT_inet_addr(&e, s->endereco, port);
    int start = YSQT_dispara_conexao(c.r, &e, 0, nullptr);
    if (start == 0) {
      wait_connect(c.r);
      EXPECT_EQ(YSQT_continua_conectado(c.r), 7);
    }
  }
  ASSERT_EQ(YSQSRV_ativa(s), 0);
  {
    Record c;
    connect_to(c, port, s->endereco);
    EXPECT_EQ(receive_some(c.r, 3), "srv");
  }
  EXPECT_EQ(YSQSRV_destroi(&s), 0);
  EXPECT_EQ(s, nullptr);

  ASSERT_EQ(YSQSRV_cria(&s, 0, 1, greet, nullptr, 0), 0);
  EXPECT_EQ(YSQSRV_ativa(s), 10);
  YSQSRV_destroi(&s);
  ASSERT_EQ(YSQSRV_cria(&s, port, 1, greet, nullptr, 0), 0);
  std::strcpy(s->endereco, "300.1.1.1");
  EXPECT_EQ(YSQSRV_ativa(s), 163);
  s->endereco[0] = '\0';
  g_unresolvable = true;
  EXPECT_EQ(YSQSRV_ativa(s), 161);
  g_unresolvable = false;
  YSQSRV_destroi(&s);
}

namespace {

// A client socket of the test, blocking, with a receive time-out.
int cliente(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  YSQT_ender e = loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&e), sizeof e) != 0) {
    ::close(fd);
    return -1;
  }
  timeval t = {0, 100000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  return fd;
}

// Reads up to and including the next line feed (10 s at most).
std::string linha(int fd) {
  std::string r;
  for (int i = 0; i < 100 && (r.empty() || r.back() != '\n'); ++i) {
    char c;
    ssize_t k;
    while ((k = ::recv(fd, &c, 1, 0)) == 1) {
      r += c;
      if (c == '\n') break;
    }
    if (k == 0) break;
  }
  return r;
}

// A worker that answers each line "<text>" with "ok <text>", until the
// client closes or breaks the connection; counts the connections it ended.
// Not cancelled while it runs (its clients end it): the address sanitizer
// trips over the frames of C++ objects a cancellation unwinds.
void responde_linhas(YTHREAD_ctrl*, YSQT_ctrl* conn, void* user, int) {
  int estado = PTHREAD_CANCEL_ENABLE;
  ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &estado);
  auto* servidas = static_cast<std::atomic<int>*>(user);
  std::string pendente;
  for (;;) {
    char b[512];
    int n = 0;
    const int r = YSQT_recebe_um_bloco(conn, b, sizeof b, &n);
    if (r == 2) break;
    if (r == 1) {
      pause_1ms();
      continue;
    }
    pendente.append(b, static_cast<size_t>(n));
    for (size_t fim; (fim = pendente.find('\n')) != std::string::npos; pendente.erase(0, fim + 1)) {
      const std::string resposta = "ok " + pendente.substr(0, fim + 1);
      size_t feito = 0;
      while (feito < resposta.size()) {
        int k = 0;
        const int e = YSQT_envia_um_bloco(conn, resposta.data() + feito, static_cast<int>(resposta.size() - feito), &k);
        if (e == 2) break;
        feito = e == 0 ? resposta.size() : feito + static_cast<size_t>(k);
        if (e == 1 && k == 0) pause_1ms();
      }
    }
  }
  ++*servidas;
  ::pthread_setcancelstate(estado, nullptr);
}

}  // namespace

// 32 clients at once for about three seconds against a server object of 64
// workers: every line of a conversation is answered with its own text,
// clients that break off inside a line, close at once or reset their
// connection hold a worker only until then; the server still serves at the
// end, and after it is deactivated and activated again.
TEST(Listen, ThirtyTwoClientsAtOnceOnTheServerObject) {
  constexpr int kClientes = 32, kMaximo = 100;
  const uint16_t port = yvtest::port();
  std::atomic<int> servidas{0}, conexoes{0}, resets{0}, erros{0};
  YSQSRV_ctrl* s = nullptr;
  ASSERT_EQ(YSQSRV_cria(&s, port, 64, responde_linhas, &servidas, 0), 0);
  std::strcpy(s->endereco, "127.0.0.1");
  ASSERT_EQ(YSQSRV_ativa(s), 0);
  auto conversa = [&](int c, int i) {
    int fd = cliente(port);
    if (fd < 0) return false;
    ++conexoes;
    bool bom = true;
    for (int j = 0; j < 5 && bom; ++j) {
      const std::string texto = "c" + std::to_string(c) + "-" + std::to_string(i) + "-" + std::to_string(j) +
                                (j == 4 ? std::string(3000, 'x') : std::string()) + "\n";
      bom = ::send(fd, texto.data(), texto.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(texto.size()) &&
            linha(fd) == "ok " + texto;
    }
    ::close(fd);
    return bom;
  };
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::vector<std::thread> ts;
  for (int c = 0; c < kClientes; ++c)
    ts.emplace_back([&, c] {
      // Every kind at least once, however slow the machine; then until the
      // time is up.
      for (int i = 0; i < kMaximo && (i < 5 || std::chrono::steady_clock::now() < fim); ++i) {
        switch ((c + i) % 5) {
          case 3: {  // broken off inside a line
            int fd = cliente(port);
            if (fd < 0) break;
            ++conexoes;
            ::send(fd, "meia lin", 8, MSG_NOSIGNAL);
            ::close(fd);
            break;
          }
          case 4: {  // reset at once
            int fd = cliente(port);
            if (fd < 0) break;
            ++conexoes;
            ++resets;
            linger l = {1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(fd);
            break;
          }
          default:
            erros += !conversa(c, i);
        }
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(erros.load(), 0);
  EXPECT_GE(conexoes.load(), kClientes * 5);
  // Every connection was a worker's, until its end (a reset may end one
  // before the listener took it).
  EXPECT_TRUE(eventually([&] { return servidas.load() >= conexoes.load() - resets.load(); }));
  EXPECT_LE(servidas.load(), conexoes.load());
  EXPECT_TRUE(conversa(99, 0));
  EXPECT_EQ(YSQSRV_desativa(s), 0);
  EXPECT_EQ(YSQSRV_ativa(s), 0);
  EXPECT_TRUE(conversa(99, 1));
  EXPECT_EQ(YSQSRV_destroi(&s), 0);
}

namespace {

// Serves its connection until the peer closes it, looking at nothing else,
// and a cancellation does not stop it: with a peer gone without a word it
// would wait for ever. Counts its starts and ends.
struct Bodies {
  std::atomic<int> started{0}, ended{0};
};
void until_the_peer_closes(YTHREAD_ctrl*, YSQT_ctrl* conn, void* user, int) {
  int estado = PTHREAD_CANCEL_ENABLE;
  ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &estado);
  auto* n = static_cast<Bodies*>(user);
  ++n->started;
  for (;;) {
    char b[64];
    int k = 0;
    const int r = YSQT_recebe_um_bloco(conn, b, sizeof b, &k);
    if (r == 2) break;
    if (r == 1) pause_1ms();
  }
  ++n->ended;
  ::pthread_setcancelstate(estado, nullptr);
}

// Closes a client socket without a word to its peer: in repair mode the
// kernel forgets the connection and sends neither a close nor a reset, as a
// peer that crashed or lost its cable does, and the server's end stays
// established. False when the process may not (it needs CAP_NET_ADMIN).
bool vanish(int fd) {
  int one = 1;
  if (::setsockopt(fd, IPPROTO_TCP, TCP_REPAIR, &one, sizeof one) != 0) return false;
  ::close(fd);
  return true;
}

// The state of the socket of the machine that holds this end of a loopback
// connection (its own port, the other end's port), as /proc/net/tcp lists it
// ("01" established); empty when none does.
std::string state_of(uint16_t own, uint16_t other) {
  char wanted[40];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X 0100007F:%04X ", own, other);
  std::ifstream tcp("/proc/net/tcp");
  for (std::string line; std::getline(tcp, line);) {
    const size_t at = line.find(wanted);
    if (at != std::string::npos) return line.substr(at + std::strlen(wanted), 2);
  }
  return "";
}

// The peer of the client socket closed or reset the connection.
bool ended_by_server(int fd) {
  for (int i = 0; i < 300; ++i) {  // 30 s at most (100 ms receives)
    char b;
    const ssize_t k = ::recv(fd, &b, 1, 0);
    if (k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
  }
  return false;
}

// Runs f on a thread of its own and waits 60 s at most for it to return; a
// call that hangs ends the test process, as its thread cannot be unwound.
void returns(const char* what, const std::function<void()>& f) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread t([&] {
    f();
    std::lock_guard<std::mutex> lk(m);
    done = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lk(m);
  if (!cv.wait_for(lk, std::chrono::seconds(60), [&] { return done; })) {
    std::fprintf(stderr, "%s has not returned after 60 s\n", what);
    std::_Exit(1);
  }
  lk.unlock();
  t.join();
}

}  // namespace

// Releasing a listener ends the connection of every worker and callback, so a
// body waiting on a peer that vanished without a word (or keeps silent) sees
// the close and the release returns: round after round, on the server object
// and on the poll form with callbacks of both kinds.
TEST(Listen, ReleaseEndsConnectionsWhosePeerIsGone) {
  enum Form { kServerObject, kCallback, kAsynchronousCallback };
  const uint16_t port = yvtest::port();
  bool vanished = true;
  for (int round = 0; round < 10; ++round) {
    for (Form form : {kServerObject, kCallback, kAsynchronousCallback}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", form " << form);
      Bodies bodies;
      YSQSRV_ctrl* s = nullptr;
      YSQT_ctrl* l = nullptr;
      if (form == kServerObject) {
        ASSERT_EQ(YSQSRV_cria(&s, port, 4, until_the_peer_closes, &bodies, 0), 0);
        std::strcpy(s->endereco, "127.0.0.1");
        ASSERT_EQ(YSQSRV_ativa(s), 0);
      } else {
        l = static_cast<YSQT_ctrl*>(std::malloc(static_cast<size_t>(YSQT_tam_ctrl)));
        YSQT_inicializa(l);
        YSQT_ender local = any_local();
        ASSERT_EQ(YSQT_dispara_listen(l, &local, port, 0), 0);
      }
      // One client that keeps silent, one that vanishes once its body runs.
      const int silent = cliente(port), gone = cliente(port);
      ASSERT_GE(silent, 0);
      ASSERT_GE(gone, 0);
      YSQT_ender gone_end = {};
      socklen_t len = sizeof gone_end;
      ASSERT_EQ(::getsockname(gone, reinterpret_cast<sockaddr*>(&gone_end), &len), 0);
      Record out;
      ASSERT_TRUE(eventually([&] {
        if (l != nullptr) {
          EXPECT_NE(YSQT_ve_listen_acabou_mt(l, out.r, form == kCallback ? 0 : YSQT_LISTEN_ASSINCRONO,
                                             until_the_peer_closes, &bodies, 0),
                    YSQT_FALHOU);
        }
        return bodies.started.load() == 2;
      }));
      if (vanished) {
        vanished = vanish(gone);
        if (!vanished) std::printf("Repair mode is not permitted here: the second peer keeps silent instead.\n");
      }
      if (vanished) {
        EXPECT_EQ(state_of(ntohs(gone_end.sin_port), port), "");
        EXPECT_EQ(state_of(port, ntohs(gone_end.sin_port)), "01");  // the server's end, established
      }
      if (form == kServerObject) {
        returns("YSQSRV_destroi", [&] { EXPECT_EQ(YSQSRV_destroi(&s), 0); });
      } else {
        returns("YSQT_encerra", [&] { EXPECT_EQ(YSQT_encerra(l), 0); });
        std::free(l);
      }
      EXPECT_EQ(bodies.ended.load(), 2);
      EXPECT_TRUE(ended_by_server(silent));
      ::close(silent);
      if (!vanished) ::close(gone);
    }
  }
}
