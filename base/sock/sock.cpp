// The socket record and the client side: connect, health checks, sends,
// receives and the address helpers.
#include "sock_internal.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "yv_number.hpp"
#include "yv_text.hpp"

// Drives one TCP/IPv4 connection per record without waiting on the network: a start call opens a
// non-blocking socket and sets a deadline, and the caller then polls until it gets an answer.
// YSQT_inicializa must come first and YSQT_encerra last, because the lock they make and destroy
// guards each change of the descriptor. The state shared by the calls is r->sock, where -1 means
// no socket, and the deadline, which each start call overwrites. Sends, receives and health checks
// close the socket themselves when they find the connection lost, so later calls see -1. The
// address helpers at the end work on plain addresses and texts and need no record.
const int YSQT_tam_ctrl = 488;
// The extern declarations in sock.h give these two constants external linkage; without them a
// const at this scope would be private to this file.
const int YSQT_tam_ender = 16;
long YSQT_contagem_limite = 0;

static_assert(sizeof(YSQT_ctrl) <= 488, "the record must fit the exported size");
static_assert(sizeof(YSQT_ender) == 16);
static_assert(offsetof(YSQT_ctrl, sock) == 0, "YSQT_use_handle callers rely on the socket coming first");

namespace yvsock {

namespace {

// Deadlines run on the monotonic clock, in its own nanoseconds: whole seconds
// of the wall clock made "N seconds" anything from N-1 to N.
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void set_deadline(YSQT_ctrl* r, int seconds) {
  if (seconds > 0) {
    // Widened before multiplying: 5 seconds is 5000000000 ns, already too large for a 32-bit int.
    r->deadline_ns = now_ns() + static_cast<int64_t>(seconds) * 1000000000;
    r->has_deadline = 1;
  } else {
    r->has_deadline = 0;
  }
}

// The limit itself counts as passed: with 5 seconds set, 4.999 s after the start answers false and
// 5.000 s answers true. Without a deadline the clock is not read.
bool deadline_passed(const YSQT_ctrl* r) { return r->has_deadline != 0 && now_ns() >= r->deadline_ns; }

namespace {

// Cancellation off for a scope: a worker cancelled inside close would leave
// the descriptor open with the record already rid of it, and one cancelled
// holding the record's lock would unwind into a clean-up that takes it.
class NoCancel {
 public:
  NoCancel() { ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &was_); }
  ~NoCancel() { ::pthread_setcancelstate(was_, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;

 private:
  int was_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace

void close_socket(YSQT_ctrl* r) {
  // Declared before the lock so that it is destroyed after it: cancellation comes back only once
  // the mutex is free.
  NoCancel nc;
  Locked lk(r);
  if (r->sock >= 0) ::close(r->sock);
  // The -1 makes a second call harmless; without it the same number would be closed again, perhaps
  // when it already belongs to another file.
  r->sock = -1;
}

// Stores the number without closing the one held before, so a caller that still needs that one
// closed must do it first.
void set_socket(YSQT_ctrl* r, int fd) {
  Locked lk(r);
  r->sock = fd;
}

void shutdown_socket(YSQT_ctrl* r) {
  Locked lk(r);
  // The descriptor stays open and in the record, so its number cannot be reused until close_socket
  // runs.
  if (r->sock >= 0) ::shutdown(r->sock, SHUT_RDWR);
}

void set_options(int fd, bool nonblocking) {
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  // Closing resets the connection at once instead of lingering.
  struct linger l = {1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  // Reads the current flags first so that adding O_NONBLOCK keeps the others.
  if (nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Zero-timeout readiness through poll: no descriptor limit, unlike fd_set.
// Answers poll's result; revents gets the events.
int poll_now(int fd, short events, short* revents) {
  struct pollfd p = {fd, events, 0};
  int n = ::poll(&p, 1, 0);
  *revents = p.revents;
  // A positive count can also mean POLLERR or POLLHUP, which poll reports unasked. The callers
  // here therefore go on to SO_ERROR or recv to learn what happened.
  return n;
}

}  // namespace yvsock

using namespace yvsock;

namespace {

// A record without socket, or with a pending error, is lost (and closed).
bool healthy(YSQT_ctrl* r) {
  if (r->sock < 0) return false;
  int err = 0;
  socklen_t len = sizeof err;
  // Reading SO_ERROR also clears it, so the loss must be acted on now: a second reading would show
  // 0. An orderly close by the peer sets no error and passes this check; it shows up in a receive
  // instead.
  if (::getsockopt(r->sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    close_socket(r);
    return false;
  }
  return true;
}

// Sends what it can now: the byte count, 0 for nothing now, -1 lost (closed).
ssize_t send_now(YSQT_ctrl* r, const void* data, size_t n) {
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
  // that could end the process. MSG_DONTWAIT keeps the call from blocking even on a blocking
  // descriptor given through YSQT_use_handle.
  ssize_t k = ::send(r->sock, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (k >= 0) return k;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  close_socket(r);
  return -1;
}

// Receives what is waiting: the byte count, 0 for nothing, -1 lost (closed).
ssize_t receive_now(YSQT_ctrl* r, void* buf, size_t n) {
  // A missing socket counts as nothing waiting, not as a loss, so the public receives answer 1
  // here while the sends answer 2.
  if (r->sock < 0) return 0;
  short ev = 0;
  int ready = poll_now(r->sock, POLLIN, &ev);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
  if (ready < 0) {
    close_socket(r);
    return -1;
  }
  ssize_t k = ::recv(r->sock, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (k > 0) return k;
  if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  // Reached on a real error and also on k == 0, the peer's orderly close. That reading needs n >
  // 0, which both callers ensure, since a zero-length recv could answer 0 too.
  close_socket(r);
  return -1;
}

void describe_ip(char* out, const YSQT_ender* e) {
  if (e == nullptr) {
    yv::copy_text(out, YSQT_TAM_DESCRICAO, "?");
    return;
  }
  if (e->sin_family != AF_INET) {
    std::snprintf(out, YSQT_TAM_DESCRICAO, "?(%u)", static_cast<unsigned>(e->sin_family));
    return;
  }
  char ip[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &e->sin_addr, ip, sizeof ip) == nullptr) {
    yv::copy_text(out, YSQT_TAM_DESCRICAO, "?");
    return;
  }
  yv::copy_text(out, YSQT_TAM_DESCRICAO, ip);
}

}  // namespace

extern "C" {

int YSQT_inicializa(YSQT_ctrl* r) {
  if (r == nullptr) return YSQT_FALHOU;
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  // Zero is a valid descriptor number, so the cleared record needs -1 in both socket fields.
  r->sock = -1;
  r->pending_sock = -1;
  ::pthread_mutex_init(&r->mutex, nullptr);
  ::pthread_cond_init(&r->idle, nullptr);
  return YSQT_OK;
}

int YSQT_encerra(YSQT_ctrl* r) {
  if (r == nullptr) return YSQT_OK;
  // The threads go first because they use the socket and the mutex; close_socket still takes the
  // lock, so the mutex is destroyed last.
  stop_listening_threads(r);
  close_socket(r);
  ::pthread_cond_destroy(&r->idle);
  ::pthread_mutex_destroy(&r->mutex);
  return YSQT_OK;
}

int YSQT_use_handle(YSQT_ctrl* r, int descritor) {
  if (r != nullptr) set_socket(r, descritor);
  return YSQT_OK;
}

int YSQT_dispara_conexao(YSQT_ctrl* r, const YSQT_ender* remoto, int segundos, const YSQT_ender* local) {
  if (r == nullptr || remoto == nullptr) return YSQT_JA_TEM_SOCKET;
  if (r->sock >= 0) return YSQT_JA_TEM_SOCKET;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 1;
  set_options(fd, true);
  // Stored before bind and connect so that the record owns the descriptor on every later exit.
  // After a failed bind it stays there, and a new start answers 4 until it is closed.
  set_socket(r, fd);
  if (local != nullptr && ::bind(fd, reinterpret_cast<const sockaddr*>(local), sizeof *local) != 0) return 2;
  r->remote = *remoto;
  // EINPROGRESS is the normal answer of a non-blocking connect. A connect that succeeds at once
  // takes the same path, and the poll reports it.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(remoto), sizeof *remoto) != 0 && errno != EINPROGRESS &&
      errno != EALREADY) {
    close_socket(r);
    return YSQT_JA_TEM_SOCKET;
  }
  set_deadline(r, segundos);
  return YSQT_OK;
}

int YSQT_dispara_cnx_opc(int, YSQT_ctrl* r, const YSQT_ender* remoto, int segundos, const YSQT_ender* local) {
  return YSQT_dispara_conexao(r, remoto, segundos, local);
}

int YSQT_ve_se_conectou(YSQT_ctrl* r) {
  if (r == nullptr || r->sock < 0) return YSQT_FALHOU;
  short ev = 0;
  int n = poll_now(r->sock, POLLOUT, &ev);
  if (n < 0) {
    close_socket(r);
    return YSQT_FALHOU;
  }
  if (n > 0) {
    // A refused or failed attempt makes the socket writable too: its pending
    // error tells it from a connection.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(r->sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      close_socket(r);
      return YSQT_FALHOU;
    }
    return YSQT_PRONTO;
  }
  // Checked only when the socket is not ready, so an attempt that finished just before a late poll
  // still counts as connected. After the 3 the socket is gone and the next poll answers 2.
  if (deadline_passed(r)) {
    close_socket(r);
    return YSQT_PRAZO;
  }
  return YSQT_ANDAMENTO;
}

int YSQT_continua_conectado(YSQT_ctrl* r) {
  if (r == nullptr) return YSQT_PERDIDA;
  return healthy(r) ? YSQT_OK : YSQT_PERDIDA;
}

int YSQT_dispara_validacao(YSQT_ctrl* r, int segundos) {
  if (r == nullptr || !healthy(r)) return YSQT_PERDIDA;
  set_deadline(r, segundos);
  return YSQT_OK;
}

int YSQT_ve_se_revalidou(YSQT_ctrl* r) {
  if (r == nullptr || !healthy(r)) return YSQT_PERDIDA;
  // Loss is tested first, so 7 wins over 3. A passed deadline leaves the socket open here, unlike
  // in the connect poll.
  return deadline_passed(r) ? YSQT_PRAZO : YSQT_PRONTO;
}

int YSQT_dispara_desconexao(YSQT_ctrl* r, int segundos) {
  if (r == nullptr || r->sock < 0) return YSQT_FALHOU;
  set_deadline(r, segundos);
  return YSQT_OK;
}

int YSQT_ve_se_desconectou(YSQT_ctrl* r) {
  if (r == nullptr) return YSQT_PRONTO;
  // The deadline only picks the answer; the socket is closed either way, at the first poll.
  bool late = deadline_passed(r);
  close_socket(r);
  return late ? YSQT_PRAZO : YSQT_PRONTO;
}

int YSQT_envia_um_byte(YSQT_ctrl* r, int byte) {
  if (r == nullptr || !healthy(r)) return YSQT_FALHOU;
  unsigned char b = static_cast<unsigned char>(byte);
  ssize_t k = send_now(r, &b, 1);
  return k < 0 ? YSQT_FALHOU : (k == 1 ? YSQT_OK : 1);
}

int YSQT_envia_um_bloco(YSQT_ctrl* r, const void* dados, int tamanho, int* enviados) {
  // Tested before the pointers, so an empty block succeeds even with a null record or a lost
  // connection.
  if (tamanho <= 0) return YSQT_OK;
  if (r == nullptr || dados == nullptr || !healthy(r)) return YSQT_FALHOU;
  ssize_t k = send_now(r, dados, static_cast<size_t>(tamanho));
  if (k < 0) return YSQT_FALHOU;
  if (enviados != nullptr) *enviados = static_cast<int>(k);
  // A short count is normal when the kernel's buffer fills: if 600 of 1000 bytes are taken, the
  // answer is 1 with *enviados 600, and the caller goes on from byte 600.
  return k == tamanho ? YSQT_OK : 1;
}

int YSQT_tx_vazio(YSQT_ctrl* r) {
  if (r == nullptr || !healthy(r)) return YSQT_FALHOU;
  // Bytes that a send accepted may still be in the kernel's buffer; 0 does not mean the peer has
  // them.
  return YSQT_OK;
}

int YSQT_recebe_um_byte(YSQT_ctrl* r, unsigned char* byte) {
  if (r == nullptr || byte == nullptr) return 1;
  ssize_t k = receive_now(r, byte, 1);
  return k < 0 ? YSQT_FALHOU : (k > 0 ? YSQT_OK : 1);
}

int YSQT_recebe_um_bloco(YSQT_ctrl* r, void* buffer, int tamanho, int* recebidos) {
  if (r == nullptr || buffer == nullptr || tamanho <= 0) return 1;
  ssize_t k = receive_now(r, buffer, static_cast<size_t>(tamanho));
  if (k < 0) return YSQT_FALHOU;
  if (k == 0) return 1;
  if (recebidos != nullptr) *recebidos = static_cast<int>(k);
  return YSQT_OK;
}

int YSQT_inet_addr(YSQT_ender* e, const char* texto, int porta) {
  if (e == nullptr || texto == nullptr) return YSQT_ENDERECO_INVALIDO;
  YSQT_ender a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(porta));
  if (::inet_pton(AF_INET, texto, &a.sin_addr) != 1) return YSQT_ENDERECO_INVALIDO;
  *e = a;
  return YSQT_OK;
}

uint16_t YSQT_extrai_port(const YSQT_ender* e) { return e != nullptr ? ntohs(e->sin_port) : 0; }

void YSQT_altera_port(YSQT_ender* e, uint16_t porta) {
  if (e != nullptr) e->sin_port = htons(porta);
}

int YSQT_pega_outrolado(YSQT_ctrl* r, YSQT_ender* e) {
  // Copied from the record rather than asked of the socket, so it still answers after a close.
  if (r != nullptr && e != nullptr) *e = r->remote;
  return YSQT_OK;
}

int YSQT_resolve_nome(const char*, YSQT_ender*) { return YSQT_SEM_RESOLUCAO; }

void YSQT_descreve_apenas_ip(char* texto, const YSQT_ender* e) {
  if (texto != nullptr) describe_ip(texto, e);
}

void YSQT_descreve_endereco(char* texto, const YSQT_ender* e) {
  if (texto == nullptr) return;
  describe_ip(texto, e);
  if (e == nullptr) return;
  size_t n = std::strlen(texto);
  std::snprintf(texto + n, YSQT_TAM_DESCRICAO - n, ":%u", static_cast<unsigned>(ntohs(e->sin_port)));
}

void YSQT_inet_ntoa(char* texto, const char* host) {
  if (texto == nullptr) return;
  // Emptied first, so each failing exit below leaves an empty text.
  texto[0] = '\0';
  if (host == nullptr || host[0] == '\0') return;
  // getaddrinfo is reentrant, unlike the historical host look-up.
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Limiting the answer to IPv4 is what makes the cast of ai_addr to sockaddr_in valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* res = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr) return;
  char ip[INET_ADDRSTRLEN];
  const auto* a = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
  if (::inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip) != nullptr) yv::copy_text(texto, YSQT_TAM_DESCRICAO, ip);
  ::freeaddrinfo(res);
}

void YSQT_endereco_local(char* texto) {
  if (texto == nullptr) return;
  texto[0] = '\0';
  char name[101] = {};
  // Given 100 of the 101 zeroed bytes, so the name stays terminated even if it is cut.
  if (::gethostname(name, 100) != 0) return;
  YSQT_inet_ntoa(texto, name);
}

void YSQT_soma_em_endereco(YSQT_ender* e, int n) {
  if (e == nullptr) return;
  char ip[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &e->sin_addr, ip, sizeof ip) == nullptr) return;
  char* dot = std::strrchr(ip, '.');
  const auto number = dot != nullptr ? yv::decimal_value(dot + 1, 255) : std::nullopt;
  if (!number) return;
  // Widened: n may be any int, and the sum must not overflow.
  const long long last = ((static_cast<long long>(*number) + n) % 256 + 256) % 256;
  // Rewrites the last number in place. The longest prefix, "255.255.255.", takes 12 of the 16
  // bytes, leaving room for three digits and the terminator.
  std::snprintf(dot + 1, sizeof ip - static_cast<size_t>(dot + 1 - ip), "%lld", last);
  ::inet_pton(AF_INET, ip, &e->sin_addr);
}

}  // extern "C"
