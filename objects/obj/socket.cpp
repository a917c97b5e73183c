// YSocket: a TCP socket object over the socket library, with connect by host name, non-blocking accept and deadline-bound receives and sends.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "obj_interno.hpp"
#include "obj_stream.h"
#include "yv_number.hpp"

namespace {

// The socket library closes a lost connection itself and forgets it, and its
// record keeps the descriptor in its first field (sock.h callers may rely on
// it). Reading it back keeps the object from polling, shutting or closing a
// number that may meanwhile belong to another file.
int descritor_atual(YSocket* s) {
  // The field is refreshed as well as returned, so code that reads s->descritor after this call
  // sees the library's view too. An object without a control record falls back to the last number
  // it stored.
  if (s->controle != nullptr) s->descritor = *reinterpret_cast<const int*>(s->controle);
  return s->descritor;
}

// Asks the kernel once with a zero timeout, so no caller waits here. A closed number answers
// POLLNVAL and counts as not ready. For POLLIN a hang-up counts as ready as well, because a read
// would then return at once with the end of the connection; for POLLOUT only the event itself
// counts.
bool pronto(int fd, short eventos) {
  if (fd < 0) return false;
  struct pollfd p = {fd, eventos, 0};
  int n = ::poll(&p, 1, 0);
  if (n <= 0 || (p.revents & POLLNVAL) != 0) return false;
  short aceitos = eventos == POLLIN ? static_cast<short>(POLLIN | POLLHUP) : eventos;
  return (p.revents & aceitos) != 0;
}

// Strictly greater, in whole seconds: a deadline of 100 has passed once the clock shows 101, so a
// call given the current time may still wait for up to a second.
bool passou(time_t prazo) { return ::time(nullptr) > prazo; }

// Ends in a jump to the nearest frame, not in a C++ unwind, so callers close their descriptors and
// release their objects before calling it.
[[noreturn]] void falha_rede(const char* texto) { YOB_THROW(YExcRede_rtti, texto); }

void dorme_ms(int ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }

void constroi_socket(void* eu) {
  auto* s = static_cast<YSocket*>(eu);
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket_constroi(eu=%p)...", eu);
  // Set to -1 before anything else because 0 is a valid descriptor number, and the helpers here
  // take a negative number as "no socket".
  s->descritor = -1;
  s->controle = static_cast<YSQT_ctrl*>(YOB_ALOCA(static_cast<size_t>(YSQT_tam_ctrl)));
  YSQT_inicializa(s->controle);
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket_constroi(eu=%p).", eu);
}

void destroi_socket(void* eu) {
  auto* s = static_cast<YSocket*>(eu);
  // Read before the record is changed below; afterwards the record would answer -1 and the open
  // descriptor would be lost.
  int fd = descritor_atual(s);
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket_destroi(eu=%p,handle=%d)...", eu, fd);
  // The library's record gives up the number before it is closed, so that YSQT_encerra further
  // down works on a record that names no descriptor.
  if (s->controle != nullptr) YSQT_use_handle(s->controle, -1);
  // Skipped when the library already dropped the connection. The shutdown ends the connection even
  // if a duplicate of the descriptor is still open elsewhere.
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
  s->descritor = -1;
  if (s->controle != nullptr) {
    YSQT_encerra(s->controle);
    YOB_LIBERA(s->controle);
    s->controle = nullptr;
  }
  YOB_LIBERA(s->escuta);
  s->escuta = nullptr;
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket_destroi(eu=%p).", eu);
}

// The first accept: a non-blocking socket listening on every local address.
void escuta(YSocket* s, int porta) {
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket:listen(eu=%p,p=%d)...", static_cast<void*>(s), porta);
  // A port past 16 bits would listen on another port once cut to its field.
  if (porta < 0 || porta > 65535) falha_rede("Porta fora de 0 a 65535.");
  if (s->escuta == nullptr) s->escuta = static_cast<YSQT_ender*>(YOB_ALOCA(sizeof(YSQT_ender)));
  // Until YSocket_useHandle at the end, fd belongs to this function alone, which is why each
  // failing step below closes it before throwing.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) falha_rede("socket");
  int um = 1;
  // Must come before bind: it lets a restarted server take a port whose old connections are still
  // in TIME_WAIT. It does not let two sockets listen on the same port.
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um) != 0) {
    ::close(fd);
    falha_rede("setsockopt");
  }
  std::memset(s->escuta, 0, sizeof *s->escuta);
  s->escuta->sin_family = AF_INET;
  s->escuta->sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the kernel choose a free one; YSocket_getPorta then tells which.
  s->escuta->sin_port = htons(static_cast<uint16_t>(porta));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(s->escuta), sizeof *s->escuta) != 0) {
    ::close(fd);
    falha_rede("bind");
  }
  if (::listen(fd, 20) != 0) {
    ::close(fd);
    falha_rede("listen");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // The object takes the descriptor only once it listens without blocking. Non-blocking matters
  // because a connection seen by poll may be gone before accept4, which would otherwise wait for
  // the next one.
  YSocket_useHandle(s, fd);
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket:listen(eu=%p,p=%d):handle=%d.", static_cast<void*>(s), porta, fd);
}

}  // namespace

extern "C" {

// Parent accessor, class name, object size, constructor and destructor. Every YSocket made through
// YSocket_rtti gets its control record from constroi_socket, and the functions below use that
// record without testing it for null.
definicaoRtti YSocket_definicaoRtti = {YOb_rtti, "YSocket", sizeof(YSocket), constroi_socket, destroi_socket};

const definicaoRtti* YSocket_rtti(void) { return &YSocket_definicaoRtti; }

// Changes the number in the object and in the library's record together. The previous descriptor
// is not closed here; a caller that replaces an open one must close it, as
// YSocket_conectaEmHostPorta does.
void YSocket_useHandle(YSocket* s, int descritor) {
  if (s == nullptr) return;
  s->descritor = descritor;
  if (s->controle != nullptr) YSQT_use_handle(s->controle, descritor);
}

int YSocket_conectaEmHostPorta(YSocket* s, const char* host, int porta) {
  // A port past 16 bits would reach another port once cut to its field.
  if (s == nullptr || porta < 1 || porta > 65535) return 0;
  // A descriptor the object held before would be lost with the new one.
  int anterior = descritor_atual(s);
  if (anterior >= 0) {
    // Forgotten before it is closed, so neither the object nor the library's record names a number
    // that another file may get next.
    YSocket_useHandle(s, -1);
    ::close(anterior);
  }
  // Both are changed after the frame's setjmp and read after a possible jump back; without
  // volatile their values would then be indeterminate.
  volatile int fd = -1;
  volatile int conectou = 0;
  YContextoTry t;
  YOB_TRY(t) {
    struct hostent he;
    struct hostent* achado = nullptr;
    // The resolver's results point into this area, so the address is copied into a before the
    // block ends.
    char area[8192];
    int erro = 0;
    // A return of 0 alone does not mean found: an unknown host may give 0 with a null result. Only
    // an IPv4 answer with at least one address is accepted, and the first address is the one
    // tried.
    if (host == nullptr || ::gethostbyname_r(host, &he, area, sizeof area, &achado, &erro) != 0 ||
        achado == nullptr || achado->h_addrtype != AF_INET || achado->h_addr_list[0] == nullptr) {
      // The reentrant lookup reports its error only through erro; copying it to h_errno lets a
      // caller see it there.
      h_errno = erro;
      falha_rede("Servidor desconhecido.");
    }
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    std::memcpy(&a.sin_addr, achado->h_addr_list[0], sizeof a.sin_addr);
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) falha_rede("socket");
    // fd is still blocking, so this waits until the peer answers or the kernel gives up.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) falha_rede("connect");
    YSocket_useHandle(s, fd);
    conectou = 1;
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    // Failures thrown inside the frame become a return of 0 rather than an exception. fd is -1 if
    // the failure came before the socket was made.
    if (fd >= 0) ::close(fd);
    YSocket_useHandle(s, -1);
    conectou = 0;
  }
  YContextoTry_finaliza(&t);
  return conectou;
}

// Splits "host:port" at the first colon. A null address or a missing colon throws; a host of 264
// characters or more, a bad port and a failed connect answer 0 instead.
int YSocket_conectaEm(YSocket* s, const char* endereco) {
  const char* dois_pontos = endereco != nullptr ? std::strchr(endereco, ':') : nullptr;
  if (dois_pontos == nullptr) YOB_THROW(YExc_rtti, "Faltou a porta.");
  char host[264];
  size_t n = static_cast<size_t>(dois_pontos - endereco);
  if (n >= sizeof host) return 0;  // no host name is this long
  std::memcpy(host, endereco, n);
  host[n] = '\0';
  // The port read whole: "7000x" or "99999" is no port (atoi took the first
  // and the field would cut the second to another one).
  const auto porta = yv::decimal_value(dois_pontos + 1, 65535);
  if (!porta) return 0;
  // Port 0 can get this far, and is refused by the range check of the function called.
  return YSocket_conectaEmHostPorta(s, host, static_cast<int>(*porta));
}

// A probe: connects with a temporary object, drops it at once, and answers whether the connection
// was made.
int YSocket_servidorAceitaConexoes(const char* host, int porta) {
  // The pointer itself is volatile, as it is set inside the frame and read after it. The cast
  // below only gives YOB_NOVO the plain type it writes through.
  YSocket* volatile s = nullptr;
  volatile int conectou = 0;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YSocket**>(&s), YSocket_rtti);
    conectou = YSocket_conectaEmHostPorta(s, host, porta);
  }
  // Both paths come through here, so the temporary object is released whether or not the frame
  // threw; finaliza_interno closes the frame only after that.
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(s);
  yvobj::finaliza_interno(&t);
  return conectou;
}

// Returns a new object the caller must release, or null when no connection waits. The port counts
// only while the object has no descriptor; later calls go on with the listening socket they find.
YSocket* YSocket_aceitaConexao(YSocket* s, int porta) {
  if (s == nullptr) return nullptr;
  if (descritor_atual(s) < 0) escuta(s, porta);
  // Read again, since escuta may just have set it.
  int fd = descritor_atual(s);
  if (!pronto(fd, POLLIN)) return nullptr;
  // The object first, so that an allocation failure loses no connection.
  YSocket* novo = nullptr;
  YOB_NOVO(&novo, YSocket_rtti);
  // The new descriptor does not inherit O_NONBLOCK from the listening one, and the close-on-exec
  // flag is asked for in the same call.
  int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) {
    // Saved because releasing the object makes calls of its own that may change errno.
    int erro = errno;
    YOB_SOLTA(novo);
    // These mean that the connection went away or the call was interrupted, so the answer is the
    // same as for nothing waiting.
    if (erro == EAGAIN || erro == EWOULDBLOCK || erro == EINTR || erro == ECONNABORTED) return nullptr;
    errno = erro;
    falha_rede("accept");
  }
  YSocket_useHandle(novo, c);
  YObLOG_masc_print(YOB_LOG_SOCKET, "YSocket(eu=%p):aceitou,novo=%p.", static_cast<void*>(s),
                    static_cast<void*>(novo));
  return novo;
}

// Answers 1 for a whole line and 0 for a time-out or lost connection, with what arrived so far
// left in the stream. Only YExcRede is handled here.
int YSocket_recebeLinha(YSocket* s, YStream* stream, time_t prazo) {
  if (s == nullptr || stream == nullptr) return 0;
  volatile int completa = 0;
  YStream_clear(stream);
  YContextoTry t;
  YOB_TRY(t) {
    for (;;) {
      unsigned char b = 0;
      // One byte at a time, so nothing after the line feed is taken from the socket and the next
      // call starts at the next line.
      int r = YSQT_recebe_um_byte(s->controle, &b);
      if (r == 0) {
        if (b == '\n') break;
        // A carriage return is dropped wherever it stands, not only before the line feed.
        if (b != '\r') YStream_put(stream, b);
      } else if (r == 1) {
        dorme_ms(10);
        // The deadline is looked at only when no byte waits, so bytes already there are taken even
        // after it passed.
        if (passou(prazo)) falha_rede("time-out na recep\xE7\xE3o");
      } else {
        falha_rede("falha na leitura de dados do socket");
      }
    }
    completa = 1;
  } else if (YContextoTry_catch(&t, YExcRede_rtti)) {
    completa = 0;
  }
  YContextoTry_finaliza(&t);
  return completa;
}

void YSocket_recebeBloco(YSocket* s, YStream* stream, size_t n, time_t prazo) {
  if (s == nullptr || stream == nullptr) return;
  YStream_aloca(stream, n);
  YStream_clear(stream);
  size_t faltam = n;
  do {
    if (faltam > 0) {
      char parte[1024];
      // At most 1024 a round and not past the block: 2500 bytes are asked for as 1024, 1024 and
      // 452 when each request is filled. What follows stays in the socket.
      int pedir = faltam < sizeof parte ? static_cast<int>(faltam) : static_cast<int>(sizeof parte);
      int recebidos = 0;
      int r = YSQT_recebe_um_bloco(s->controle, parte, pedir, &recebidos);
      if (r == 0) {
        YStream_putBloco(stream, parte, static_cast<size_t>(recebidos));
        faltam -= static_cast<size_t>(recebidos);
      } else if (r == 1) {
        dorme_ms(10);
      } else if (r == 2) {
        falha_rede("falha na leitura do socket. Caiu a conex\xE3o?");
      } else {
        falha_rede("falha na leitura de dados do socket");
      }
    }
    // Checked after every round, the last included: a block completed after its deadline still
    // throws, and so does n = 0 with a deadline already past.
    if (passou(prazo)) falha_rede("time-out na recep\xE7\xE3o");
  } while (faltam > 0);
}

// Sends everything the stream holds, bytes already read included, and leaves the stream unchanged.
// One deadline covers both the sending and the wait for the queue to empty.
void YSocket_envia(YSocket* s, YStream* stream) {
  if (s == nullptr) return;
  time_t prazo = ::time(nullptr) + YSOCKET_PRAZO_ENVIO;
  uint64_t tamanho = 0;
  const char* dados = YStream_strTam(stream, &tamanho);
  uint64_t feito = 0;
  while (feito < tamanho) {
    if (passou(prazo)) falha_rede("timeout no envio pelo socket");
    uint64_t resta = tamanho - feito;
    // The library counts in int, so longer texts go out in several parts.
    int parte = resta > INT_MAX ? INT_MAX : static_cast<int>(resta);
    int enviados = 0;
    int r = YSQT_envia_um_bloco(s->controle, dados + feito, parte, &enviados);
    if (r == 0) {
      // Answer 0 means the whole part went out; answer 1 means only the count in enviados did, and
      // the loop goes on from there.
      feito += static_cast<uint64_t>(parte);
    } else if (r == 1) {
      feito += static_cast<uint64_t>(enviados);
      if (enviados == 0) dorme_ms(1);  // a full send queue empties at its own pace
    } else {
      falha_rede("falha no envio pelo socket");
    }
  }
  // Returns only when the library reports its transmission empty, not as soon as the last byte was
  // handed over.
  for (;;) {
    int r = YSQT_tx_vazio(s->controle);
    if (r == 0) return;
    if (r != 1) falha_rede("falha na espera de fim de transmissao pelo socket");
    if (passou(prazo)) falha_rede("timeout na espera de fim de transmissao pelo socket");
    dorme_ms(1);
  }
}

void YSocket_vprintf(YSocket* s, const char* formato, va_list args) {
  // Volatile for the same reason as in YSocket_servidorAceitaConexoes: the release after the frame
  // needs the value set inside it.
  YStream* volatile texto = nullptr;
  YContextoTry t;
  YOB_TRY(t) {
    YOB_NOVO(const_cast<YStream**>(&texto), YStream_rtti);
    YStream_vprintf(texto, formato, args);
    YSocket_envia(s, texto);
  }
  YContextoTry_voltaContexto(&t);
  YOB_SOLTA(texto);
  yvobj::finaliza_interno(&t);
}

void YSocket_printf(YSocket* s, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  YSocket_vprintf(s, formato, args);
  va_end(args);
}

void YSocket_p_vprintf(YSocket* s, const char* formato, va_list* args) {
  // The caller's list is not advanced, because YStream_vprintf formats from copies of it.
  if (args != nullptr) YSocket_vprintf(s, formato, *args);
}

// Tries again every millisecond for as long as the library answers 1; no deadline applies here,
// unlike in YSocket_envia.
void YSocket_putchar(YSocket* s, int byte) {
  if (s == nullptr) return;
  for (;;) {
    int r = YSQT_envia_um_byte(s->controle, byte);
    if (r == 0) return;
    if (r != 1) falha_rede("falha ao enviar byte.");
    dorme_ms(1);
  }
}

// Ready to write is the test, so a connection whose send queue is full answers 0 as well.
int YSocket_conectou(YSocket* s) { return s != nullptr && pronto(descritor_atual(s), POLLOUT) ? 1 : 0; }

// Also 1 when the peer closed the connection, and, on a listening socket, when a connection waits
// to be accepted.
int YSocket_temLeituraPendente(YSocket* s) { return s != nullptr && pronto(descritor_atual(s), POLLIN) ? 1 : 0; }

// The local port: the chosen one after listening on port 0, and the listening port for an accepted
// socket. A null object throws like a failed getsockname.
int YSocket_getPorta(YSocket* s) {
  sockaddr_in a = {};
  socklen_t n = sizeof a;
  if (s == nullptr || ::getsockname(descritor_atual(s), reinterpret_cast<sockaddr*>(&a), &n) != 0)
    falha_rede("getsockname");
  return ntohs(a.sin_port);
}

}  // extern "C"

namespace yvobj {

// Compares the peers' addresses and ignores their ports. The answer is false only when both
// addresses could be read, are of the same family and differ; a null or unconnected socket gives
// true.
bool mesmo_host(YSocket* a, YSocket* b) {
  sockaddr_storage x = {}, y = {};
  socklen_t nx = sizeof x, ny = sizeof y;
  if (a == nullptr || b == nullptr || ::getpeername(descritor_atual(a), reinterpret_cast<sockaddr*>(&x), &nx) != 0 ||
      ::getpeername(descritor_atual(b), reinterpret_cast<sockaddr*>(&y), &ny) != 0 || x.ss_family != y.ss_family)
    return true;
  if (x.ss_family == AF_INET)
    return reinterpret_cast<sockaddr_in*>(&x)->sin_addr.s_addr == reinterpret_cast<sockaddr_in*>(&y)->sin_addr.s_addr;
  if (x.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<sockaddr_in6*>(&x)->sin6_addr, &reinterpret_cast<sockaddr_in6*>(&y)->sin6_addr,
                       sizeof(in6_addr)) == 0;
  return true;
}

}  // namespace yvobj
