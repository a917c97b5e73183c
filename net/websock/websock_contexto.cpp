// WebSocket contexts: creation, the connection table, the service pass with its per-session modes, accepting, closing, time-outs, writable credit, broadcast and receive flow control.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "websock_interno.hpp"
#include "yv_boundary.hpp"
#include "yv_number.hpp"
#include "yv_text.hpp"

namespace yvws {

namespace {

// A caught SIGPIPE does nothing here, so a write to a peer that has gone fails with EPIPE where
// the call is made instead of ending the process.
void sigpipe_vazio(int) {}

// The empty SIGPIPE handler lives in this library: when the library is
// unloaded while it is still installed, SIGPIPE is ignored instead, so that
// the signal never jumps into unmapped code.
struct AoDescarregar {
  ~AoDescarregar() {
    struct sigaction atual = {};
    // The installed handler is read first: when the application has since put its own in place, it
    // differs from sigpipe_vazio and is left alone.
    if (::sigaction(SIGPIPE, nullptr, &atual) != 0 || atual.sa_handler != sigpipe_vazio) return;
    struct sigaction ignora = {};
    ignora.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignora, nullptr);
  }
} g_ao_descarregar;

// The disposition belongs to the whole process, so this replaces whatever handler the application
// had. cria calls it only after the protocol, host name and proxy checks have passed.
void instala_sigpipe() {
  struct sigaction sa = {};
  sa.sa_handler = sigpipe_vazio;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
}

void liga_nodelay(int fd) {
  int um = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
}

// The session returned is in no table yet and has no deadline; on nullptr the descriptor is still
// the caller's to close. Each session of a context takes a new serie, which tells it from a later
// one allocated at the same address.
YWSOCK_CNX* nova_sessao(YWSOCK_CTX* c, int fd, int modo) {
  auto* s = new (std::nothrow) YWSOCK_CNX();
  if (s == nullptr) return nullptr;
  s->ctx = c;
  s->aplic = c->aplic;
  s->fd = fd;
  s->modo = modo;
  s->serie = ++c->proxima_serie;
  return s;
}

// The socket's pending error, logged when there is one (with sempre, also
// when there is none).
void loga_erro_soquete(YWSOCK_CNX* s, const char* prefixo, bool sempre) {
  // Reading SO_ERROR also clears it in the kernel, so the error can be logged once only.
  int codigo = 0;
  socklen_t tam = sizeof codigo;
  auto id = reinterpret_cast<unsigned long>(s);
  auto fd = static_cast<unsigned long>(s->fd);
  if (::getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &codigo, &tam) != 0) {
    loga(s->ctx, 3, "%sSess x%lX(fd=%lu) getsockopt(SO_ERROR):falhou.", prefixo, id, fd);
    return;
  }
  if (codigo != 0 || sempre) loga(s->ctx, 3, "%sSess x%lX(fd=%lu) getsockopt(SO_ERROR):cod_falha=%d.", prefixo, id, fd, codigo);
}

// True when it closed the session: a send of it gave up midway.
bool fecha_se_quebrada(YWSOCK_CNX* s) {
  // A failed send only marks the session, and the close happens here, where the caller can stop
  // using it. A session already in kFechando is being torn down by a call further up the stack, so
  // it is left to that call.
  if (!s->quebrada || s->estado == kFechando) return false;
  loga(s->ctx, 3, "Sess x%lX(fd=%lu) envio interrompido.", reinterpret_cast<unsigned long>(s),
       static_cast<unsigned long>(s->fd));
  fecha_e_libera(s, 0);
  return true;
}

// aceita asks this before the accept filter, so the application is not consulted about a
// connection that has no slot to go to.
bool tem_vaga(const YWSOCK_CTX* c) {
  for (int i = 0; i < c->max_conexoes; ++i)
    if (c->tabela[i] == nullptr) return true;
  return false;
}

// Takes one connection per call. Others in the backlog keep the listening socket readable, so the
// following passes take them one by one.
void aceita(YWSOCK_CNX* escuta) {
  YWSOCK_CTX* c = escuta->ctx;
  sockaddr_in par = {};
  socklen_t tam = sizeof par;
  int fd = ::accept4(escuta->fd, reinterpret_cast<sockaddr*>(&par), &tam, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    // The client may have gone between poll and accept, and a signal may interrupt the call;
    // neither is worth a log line.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) loga(c, 3, "ERROR on accept");
    return;
  }
  if (!tem_vaga(c)) {
    loga(c, 3, "sem controle vazio para aceitar novo cliente.");
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return;
  }
  // No session exists for the new connection yet, so the filter gets the listening session, and
  // the descriptor itself travels in the pointer argument. Any nonzero answer refuses the
  // connection.
  if (chama(&c->protocolos[0], escuta, YWSOCK_CALLBACK_ACCEPT_FILTER, reinterpret_cast<void*>(static_cast<intptr_t>(fd)),
            nullptr, 0) != 0) {
    loga(c, 1, "Callback denied network connection.");
    ::close(fd);
    return;
  }
  liga_nodelay(fd);
  // On failure sessao_servidor has closed fd already; closing it again here could hit a descriptor
  // another thread has just been given.
  YWSOCK_CNX* s = sessao_servidor(c, fd);
  if (s == nullptr) return;
  loga(c, 1, "Conexao(p=%u,fd=%lu,sessao x%lX).", static_cast<unsigned>(ntohs(par.sin_port)),
       static_cast<unsigned long>(fd), reinterpret_cast<unsigned long>(s));
  if (par.sin_family == AF_INET) {
    char texto[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &par.sin_addr, texto, sizeof texto);
    loga(c, 1, "nova conexao[%s].", texto);
  }
}

// The proxy's answer, taken as it arrives: its status line must begin with
// "HTTP/1.0 200 ", and the handshake goes out once its header has ended.
void le_proxy(YWSOCK_CNX* s, unsigned char* buf) {
  YWSOCK_CTX* c = s->ctx;
  if (buf == nullptr) {
    loga(c, 3, "WAITING_PROXY_REPLY: sem buffer.");
    fecha_e_libera(s, 0);
    return;
  }
  ssize_t n = recebe(s, buf, kBufferPasso);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    loga(c, 3, "WAITING_PROXY_REPLY: error reading from proxy socket.");
    fecha_e_libera(s, 0);
    return;
  }
  if (n == 0) {
    loga(c, 3, "WAITING_PROXY_REPLY: outro lado desconectou.");
    fecha_e_libera(s, 0);
    return;
  }
  static constexpr char kAceita[] = "HTTP/1.0 200 ";
  constexpr size_t kTamAceita = sizeof kAceita - 1;
  std::string& r = s->proxy_resposta;
  r.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  // Only the bytes at hand are compared, so an answer split across reads is not refused early:
  // with 7 bytes, "HTTP/1." is checked against the first 7 of the 13. An answer starting "HTTP/1.0
  // 407" fails as soon as its tenth byte is in. The size test bounds what a proxy that never ends
  // its header can make the session hold.
  size_t comparar = r.size() < kTamAceita ? r.size() : kTamAceita;
  if (r.compare(0, comparar, kAceita, comparar) != 0 || r.size() > static_cast<size_t>(kBufferPasso)) {
    loga(c, 3, "WAITING_PROXY_REPLY: error from proxy[%s]", r.substr(0, kTamAceita).c_str());
    fecha_e_libera(s, 0);
    return;
  }
  if (r.size() < kTamAceita || r.find("\r\n\r\n") == std::string::npos) return;
  // The wait for the proxy is over, so its deadline goes. The mode changes before the call because
  // a session left in kEnviaHandshake is taken up again by the first loop of the next escala. buf
  // can serve as scratch space, its bytes being already in proxy_resposta.
  limpa_prazo(s);
  s->modo = kEnviaHandshake;
  envia_handshake_cliente(s, reinterpret_cast<char*>(buf));
}

void le_resposta_servidor(YWSOCK_CNX* s, unsigned char* buf) {
  YWSOCK_CTX* c = s->ctx;
  auto morto = [&] {
    loga(c, 3, "WAITING_SERVER_REPLY: Server connection %p (fd=%lu) dead.", static_cast<void*>(s),
         static_cast<unsigned long>(s->fd));
    fecha_e_libera(s, 0);
  };
  if (buf == nullptr) {
    morto();
    return;
  }
  ssize_t n = recebe(s, buf, kBufferPasso);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // The end of the stream counts as death here, since the server's answer was still incomplete.
  // errno is looked at only for a negative result, as zero does not set it.
  if (n <= 0) {
    morto();
    return;
  }
  // The header is fed to the parser byte by byte, so it may end anywhere in the buffer. If 200
  // bytes came and the header ends at i = 149, parse gets the 50 bytes from buf + 150. When
  // client_handshake returns false, the session is not touched again.
  for (ssize_t i = 0; i < n; ++i) {
    if (cabecalho_byte(s, buf[i]) < 0) {
      fecha_e_libera(s, 0);
      return;
    }
    if (s->estado_parser != 24) continue;
    if (!client_handshake(s)) return;
    // A frame the server sent right behind its answer.
    if (i + 1 < n) parse(s, buf + i + 1, static_cast<size_t>(n - i - 1));
    return;
  }
}

// Bytes TLS decrypted already and a session allowed to read them: poll
// cannot tell of them, so the pass reads them as if the socket were ready.
bool tls_a_ler(const YWSOCK_CNX* s) {
  const bool le_aqui = s->modo == kServidor || s->modo == kCliente || s->modo == kEsperaServidor;
  // A session with reading turned off must not count: escala polls with a zero timeout while this
  // holds for any session, and would spin on bytes nobody takes.
  return le_aqui && !s->conectando && s->le && tls_pendente(s);
}

// One step for one polled session: finish a pending connect, flush waiting output, then act by
// mode. Serving sessions go on to the writable callback and then to the read. Each close frees the
// session, so every path that closes returns without using it again.
void servico(YWSOCK_CNX* s, short pedidos, short eventos, unsigned char* buf) {
  YWSOCK_CTX* c = s->ctx;
  const bool pediu_leitura = (pedidos & POLLIN) != 0;
  // A hang-up counts as an error only when reading was not asked for. Otherwise data may still be
  // queued ahead of it, so the read path drains that first and meets the end as a recv of 0.
  const bool erro = (eventos & (POLLERR | POLLNVAL)) != 0 || ((eventos & POLLHUP) != 0 && !pediu_leitura);
  const bool legivel = (pediu_leitura && (eventos & (POLLIN | POLLHUP)) != 0) || tls_a_ler(s);
  const auto id = reinterpret_cast<unsigned long>(s);
  const auto fd = static_cast<unsigned long>(s->fd);

  // While connecting, the socket is polled for POLLOUT alone, and both success and failure of the
  // connect wake it; termina_conexao handles either.
  if (s->conectando) {
    termina_conexao(s, reinterpret_cast<char*>(buf));
    return;
  }
  // Older output leaves before anything new is produced, which keeps the byte order.
  // fecha_se_quebrada acts only on marked sessions, hence the mark just before it.
  if ((eventos & POLLOUT) != 0 && !s->saida.empty() && !descarrega(s)) {
    s->quebrada = true;
    fecha_se_quebrada(s);
    return;
  }
  switch (s->modo) {
    case kEscuta:
      if (legivel)
        aceita(s);
      else
        loga_erro_soquete(s, "listen2,", false);
      return;
    case kEsperaProxy:
      if (erro) {
        loga(c, 3, "WAITING_PROXY_REPLY: Session connection %p (fd=%lu) dead.", static_cast<void*>(s), fd);
        fecha_e_libera(s, 0);
      } else if (legivel) {
        le_proxy(s, buf);
      }
      return;
    case kEnviaHandshake:
      envia_handshake_cliente(s, reinterpret_cast<char*>(buf));
      return;
    case kEsperaServidor:
      if (erro) {
        loga(c, 3, "WAITING_SERVER_REPLY: Server connection %p (fd=%lu) dead.", static_cast<void*>(s), fd);
        fecha_e_libera(s, 0);
      } else if (legivel) {
        le_resposta_servidor(s, buf);
      }
      return;
    case kServidor:
    case kCliente:
      break;
    default:
      loga(c, 3, "escalador(Sess x%lX): modo %d invalido.", id, s->modo);
      fecha_e_libera(s, 0);
      return;
  }
  if (erro) {
    loga(c, 3, "Sess x%lX(fd=%lu) excecao.", id, fd);
    fecha_e_libera(s, 0);
    return;
  }
  // The callback below may free this session, and a new one may be allocated at the same address.
  // The pointer alone would not show that, so the number is kept to compare afterwards.
  const uint64_t serie = s->serie;
  // Writable for the application only once what its sends left is out.
  if ((eventos & POLLOUT) != 0 && s->escreve && s->saida.empty()) {
    // One request sets the credit to 3, and the callbacks run with 3, 2, 1 and 0 in antes, four in
    // all; two requests give 6 and so seven. The last one clears the flag and credit before the
    // call, so a request made inside the callback starts a new round instead of being wiped.
    int antes = s->credito_escrita;
    s->credito_escrita = antes - 1;
    if (antes <= 0) {
      s->escreve = false;
      s->credito_escrita = 0;
    }
    chama(s->protocolo, s, YWSOCK_CALLBACK_WRITABLE, s->usuario, nullptr, 0);
    // Whatever the callback did, the session must still be the one polled.
    if (!na_tabela(c, s) || s->serie != serie || fecha_se_quebrada(s)) return;
  }
  // le is read here and not together with legivel, because the writable callback may just have
  // turned reading off.
  if (!legivel || !s->le) return;
  if (buf == nullptr) {
    loga(c, 3, "SERVING: sem buffer.");
    fecha_e_libera(s, 0);
    return;
  }
  ssize_t n = recebe(s, buf, kBufferPasso);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    loga(c, 3, "SERVING: recv()=%d[%s].", static_cast<int>(n), std::strerror(errno));
    fecha_e_libera(s, 0);
    return;
  }
  if (n == 0) {
    loga(c, 1, "SERVING: outro lado desconectou.");
    fecha_e_libera(s, 0);
    return;
  }
  // A nonzero result from parse ends the step with s untouched, so the deadline below is set only
  // on a session that goes on.
  if (parse(s, buf, static_cast<size_t>(n)) != 0 || fecha_se_quebrada(s)) return;
  // This replaces the deadline that stood before, so the 120 s count from the latest step that
  // received something, not from the start of the session.
  poe_prazo(s, kPrazoRecepcao, 120);
  // TLS may hold more of a record than one read took; poll would not tell.
  // A session the application stopped reading keeps it for later.
  while (na_tabela(c, s) && tls_a_ler(s)) {
    n = recebe(s, buf, kBufferPasso);
    if (n <= 0 || parse(s, buf, static_cast<size_t>(n)) != 0) return;
  }
}

// Sessions a send broke outside this pass's own steps (from another
// session's callback, or between passes) are closed before anything else.
void fecha_quebradas(YWSOCK_CTX* c) {
  // The slot is read anew on each turn, since closing one session runs a callback that may remove
  // others.
  for (int i = 0; i < c->max_conexoes; ++i)
    if (c->tabela[i] != nullptr) fecha_se_quebrada(c->tabela[i]);
}

void varre_prazos(YWSOCK_CTX* c) {
  std::time_t agora = std::time(nullptr);
  // Deadlines are kept in whole seconds, so one sweep per second is enough however often the
  // application calls. Testing for equality also lets a sweep run after the clock was set back.
  if (agora == c->ultima_varredura) return;
  c->ultima_varredura = agora;
  for (int i = 0; i < c->max_conexoes; ++i) {
    YWSOCK_CNX* s = c->tabela[i];
    // The deadline second itself still belongs to the session: one accepted at 1000 with 6 s has
    // prazo 1006 and is closed by the first sweep at 1007 or later. Closing with status 0 sends no
    // close frame.
    if (s == nullptr || s->motivo_prazo == 0 || s->prazo >= agora) continue;
    loga(c, 1, "Timeout(%d).", s->motivo_prazo);
    fecha_e_libera(s, 0);
  }
}

// One pass: close broken and expired sessions, send handshakes that are due, poll what is in the
// table, then serve what is ready. Cleaning first keeps dead sessions out of the poll set.
int escala(YWSOCK_CTX* c, int timeout_ms) {
  fecha_quebradas(c);
  varre_prazos(c);

  for (int i = 0; i < c->max_conexoes; ++i) {
    YWSOCK_CNX* s = c->tabela[i];
    if (s == nullptr || s->modo != kEnviaHandshake || s->conectando) continue;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[kBufferPasso]);
    if (!envia_handshake_cliente(s, buf.get())) return YWSOCK_ESCALA_FALHA;
  }

  // The slot and serie are kept instead of a pointer, because serving one session can free another
  // later in the list. If slot 2 held serie 5 when polled and holds serie 9 when its turn comes,
  // the events belonged to the old session and are dropped.
  struct Vigia {
    int slot;
    uint64_t serie;
  };
  // cria clamps max_conexoes to YWSOCK_MAX_CONEXOES, so n cannot run past these arrays.
  pollfd fds[YWSOCK_MAX_CONEXOES];
  Vigia vigias[YWSOCK_MAX_CONEXOES];
  int n = 0;
  bool pendente = false;
  for (int i = 0; i < c->max_conexoes; ++i) {
    YWSOCK_CNX* s = c->tabela[i];
    if (s == nullptr) continue;
    pendente = pendente || tls_a_ler(s);
    short ev = 0;
    if (s->conectando) {
      // A non-blocking connect reports its end as writability, so nothing else is asked for until
      // then.
      ev = POLLOUT;
    } else {
      // The connecting modes read their answers whatever the read set says.
      if (s->le || s->modo == kEsperaProxy || s->modo == kEsperaServidor) ev |= POLLIN;
      // Output left over from an earlier send needs POLLOUT even when the application asked for no
      // writable callback; otherwise it would wait for an unrelated event.
      if (s->escreve || !s->saida.empty()) ev |= POLLOUT;
    }
    fds[n] = {s->fd, ev, 0};
    vigias[n] = {i, s->serie};
    ++n;
  }
  // A context with a listening socket holds at least that session, so this is met by client-only
  // contexts with no connection open.
  if (n == 0) {
    loga(c, 3, "Contexto sem nenhuma conexao.");
    return YWSOCK_ESCALA_FALHA;
  }
  // Decrypted TLS bytes waiting make this a mere look at the sockets, since sleeping could leave
  // them unread for the whole timeout. Any negative timeout becomes -1, which waits without limit.
  int prontos = ::poll(fds, static_cast<nfds_t>(n), pendente ? 0 : timeout_ms < 0 ? -1 : timeout_ms);
  if (prontos == 0 && !pendente) return YWSOCK_ESCALA_OK;
  // A signal that interrupts poll ends here too, so the result is still OK and the application's
  // loop carries on.
  if (prontos < 0) {
    loga(c, 3, "select retornou falha.");
    return YWSOCK_ESCALA_OK;
  }
  // One buffer serves all sessions of the pass in turn. A failed allocation is not fatal here: the
  // steps that read check for null and close their own session.
  std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kBufferPasso]);
  for (int k = 0; k < n; ++k) {
    YWSOCK_CNX* s = c->tabela[vigias[k].slot];
    if (s == nullptr || s->serie != vigias[k].serie) continue;
    if (fds[k].revents == 0 && !tls_a_ler(s)) continue;
    // Losing the listening socket fails the whole call, unlike an error on a connection, which
    // costs only that session.
    if (s->modo == kEscuta && (fds[k].revents & (POLLERR | POLLNVAL)) != 0) {
      loga_erro_soquete(s, "listen1,", true);
      loga(c, 0, "Soquete de listen morreu.");
      return YWSOCK_ESCALA_FALHA;
    }
    servico(s, fds[k].events, fds[k].revents, buf.get());
  }
  return YWSOCK_ESCALA_OK;
}

// The listening socket and its session; false (everything released) on failure.
bool abre_escuta(YWSOCK_CTX* c, int porta) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    loga(c, 0, "ERROR opening socket");
    return false;
  }
  // Lets a restarted server bind its port while connections of the previous run are still in
  // TIME_WAIT.
  int um = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  liga_nodelay(fd);
  sockaddr_in ender = {};
  ender.sin_family = AF_INET;
  ender.sin_addr.s_addr = htonl(INADDR_ANY);
  ender.sin_port = htons(static_cast<uint16_t>(porta));
  // The range is tested before bind because the 16-bit cast above would wrap: 65537 would quietly
  // listen on port 1.
  int r = porta > 0 && porta <= 65535 ? ::bind(fd, reinterpret_cast<sockaddr*>(&ender), sizeof ender) : -1;
  if (r != 0) {
    loga(c, 0, "ERROR on binding to port %d (%d %d).", porta, r, errno);
    ::close(fd);
    return false;
  }
  YWSOCK_CNX* s = nova_sessao(c, fd, kEscuta);
  if (s == nullptr) {
    loga(c, 0, "Memoria insuficiente para YWSOCK_CNX.");
    ::close(fd);
    return false;
  }
  if (!entra_na_tabela(c, s)) {
    loga(c, 0, "Falha ao inserir controle na tabela.");
    ::close(fd);
    // libera_sessao does not close the socket, so it is closed by hand, and the number is erased
    // so that the cleanup never sees a descriptor that is no longer ours.
    s->fd = -1;
    libera_sessao(s);
    return false;
  }
  if (::listen(fd, 5) != 0) {
    loga(c, 0, "ERROR on binding to port %d (%d %d).", porta, -1, errno);
    sai_da_tabela(c, s);
    fecha_soquete(s);
    libera_sessao(s);
    return false;
  }
  loga(c, 0, "Escutando porta %d [x%lX].", porta, reinterpret_cast<unsigned long>(c));
  // Without this escala would not ask for POLLIN on the listening socket, and no connection would
  // be accepted.
  s->le = true;
  return true;
}

// The canonical name of the local host; false when it has none.
bool le_host_local(YWSOCK_CTX* c) {
  // The zeroed buffer, with one byte less offered to gethostname, keeps the name terminated even
  // if the system cuts it.
  char nome[1024] = "";
  if (::gethostname(nome, sizeof nome - 1) != 0) {
    loga(c, 0, "Falha ao obter hostname.");
    return false;
  }
  addrinfo dicas = {};
  dicas.ai_family = AF_INET;
  dicas.ai_flags = AI_CANONNAME;
  addrinfo* res = nullptr;
  if (::getaddrinfo(nome, nullptr, &dicas, &res) != 0 || res == nullptr) {
    loga(c, 0, "Falha em gethostbyname().");
    return false;
  }
  // ai_canonname belongs to res, so it is copied before the list is freed. The plain host name
  // stands in when the resolver gives none.
  yv::copy_text(c->host_local, sizeof c->host_local, res->ai_canonname != nullptr ? res->ai_canonname : nome);
  ::freeaddrinfo(res);
  loga(c, 0, "Canonical hostname:'%s'.", c->host_local);
  return true;
}

// http_proxy of the form host:port; false when it is set without a colon,
// or when what follows the colon is no port (1 to 65535): read as a number
// anyhow it would become port 0, no proxy at all, or another port. A value
// in URL form ("http://host:port", as other programs of the machine take
// it) is not of this form and was always taken as no proxy: it stays so,
// and says so, since refusing it would stop every context on a machine
// that sets it for those programs. A value longer than the host field is
// refused too.
bool le_proxy_do_ambiente(YWSOCK_CTX* c) {
  const char* valor = std::getenv("http_proxy");
  if (valor == nullptr) return true;
  const char* separador = std::strchr(valor, ':');
  // Looked at before the length test, so that even a URL too long for the field means no proxy
  // instead of a refusal.
  if (separador != nullptr && std::strncmp(separador + 1, "//", 2) == 0) {
    loga(c, 0, "http_proxy em forma de URL, sem proxy.");
    c->proxy_host[0] = '\0';
    c->proxy_porta = 0;
    return true;
  }
  // Cut to the field, the value would end inside its port: another port.
  if (std::strlen(valor) >= sizeof c->proxy_host) {
    loga(c, 0, "http_proxy longo demais.");
    return false;
  }
  yv::copy_text(c->proxy_host, sizeof c->proxy_host, valor);
  char* dois_pontos = std::strchr(c->proxy_host, ':');
  // The first colon splits the value: "proxyhost:3128" gives porta 3128, and the colon is then
  // overwritten so that proxy_host holds just "proxyhost". With no colon porta stays empty, which
  // the next test refuses along with 0.
  const auto porta = dois_pontos != nullptr ? yv::decimal_value(dois_pontos + 1, 65535) : std::nullopt;
  if (!porta || *porta == 0) {
    loga(c, 0, "http_proxy deve ser ads:port.");
    return false;
  }
  *dois_pontos = '\0';
  c->proxy_porta = static_cast<int>(*porta);
  loga(c, 0, "Usando proxy %s:%u.", c->proxy_host, static_cast<unsigned>(c->proxy_porta));
  return true;
}

// The context belongs to the unique_ptr until the end, so every failing return frees it, and
// release hands it to the caller, who ends it with YWSOCK_destroi.
YWSOCK_CTX* cria(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes, void* aplic, int maximo) {
  if (!autoteste_base64()) {
    loga(nullptr, 0, "Falha no autoteste (base64).");
    return nullptr;
  }
  if (maximo > YWSOCK_MAX_CONEXOES) maximo = YWSOCK_MAX_CONEXOES;
  if (maximo < 3) maximo = 3;
  std::unique_ptr<YWSOCK_CTX> c(new (std::nothrow) YWSOCK_CTX());
  if (!c) {
    loga(nullptr, 0, "Memoria insuficiente para YWSOCK_CTX.");
    return nullptr;
  }
  c->max_conexoes = maximo;
  // With -1, the first session to enter slot 0 already counts as a new highest slot and is logged
  // by entra_na_tabela.
  c->maior_conexao = -1;
  c->nivel_log = nivel_global();
  c->aplic = aplic;
  // Kept entries are packed together, so an index here may differ from the one in the caller's
  // array: of p1, p2, p3 without a callback, and p4, the last lands at index 2.
  for (int i = 0; protocolos != nullptr && i < quantos && c->n_protocolos < YWSOCK_MAX_PROTOCOLOS; ++i)
    if (protocolos[i].callback != nullptr) c->protocolos[c->n_protocolos++] = protocolos[i];
  // At least one protocol is required because aceita and sessao_servidor use protocolos[0] without
  // a check.
  if (c->n_protocolos == 0) {
    loga(c.get(), 0, "Sem protocolo.");
    return nullptr;
  }
  c->porta = porta;
  c->opcoes = opcoes;
  if (!le_host_local(c.get()) || !le_proxy_do_ambiente(c.get())) return nullptr;
  instala_sigpipe();
  // Port 0 means a context for client connections only, with no listening socket.
  if (porta == 0) return c.release();
  if (!abre_escuta(c.get(), porta)) return nullptr;
  return c.release();
}

// Server sessions take the ordinary close with status 1001, while the other modes are taken apart
// here step by step. The shared TLS state goes only after every session that might use it.
void destroi(YWSOCK_CTX* c) {
  for (int i = 0; i < c->max_conexoes; ++i) {
    YWSOCK_CNX* s = c->tabela[i];
    if (s == nullptr) continue;
    if (s->modo == kServidor) {
      fecha_e_libera(s, 1001);
      continue;
    }
    if (s->modo == kCliente) {
      int antes = s->estado;
      if (antes == kEstabelecida) {
        // The send writes the frame header in front of the payload pointer it gets, so
        // YWSOCK_PRE_RESERVA bytes must lie before that pointer, even with an empty payload.
        unsigned char fecho[YWSOCK_PRE_RESERVA + 3];
        YWSOCK_x_envia(s, fecho + YWSOCK_PRE_RESERVA, 0, YWSOCK_ENVIA_FECHA);
      }
      // Set before the callback, so that a close requested from inside it returns at once from
      // fecha_e_libera instead of freeing the session twice.
      s->estado = kFechando;
      if (antes == kEstabelecida || antes == kFechoRespondido)
        chama(s->protocolo, s, YWSOCK_CALLBACK_CLOSED, s->usuario, nullptr, 0);
    }
    sai_da_tabela(c, s);
    loga(c, s->modo == kEscuta ? 0 : 9, "Fechando fd=%lu.", static_cast<unsigned long>(s->fd));
    fecha_soquete(s);
    libera_sessao(s);
  }
  tls_libera_contexto(c);
  delete c;
}

}  // namespace

// Takes over fd: it is closed here on every failure, so the caller must not touch it after a
// nullptr.
YWSOCK_CNX* sessao_servidor(YWSOCK_CTX* c, int fd) {
  YWSOCK_CNX* s = nova_sessao(c, fd, kServidor);
  if (s == nullptr) {
    loga(c, 0, "Out of memory for new connection.");
    ::close(fd);
    return nullptr;
  }
  s->estado = kEsperaPedido;
  s->protocolo = &c->protocolos[0];
  if (!entra_na_tabela(c, s)) {
    loga(c, 1, "Nao conseguiu inserir nova conexao na tabela.");
    ::close(fd);
    s->fd = -1;
    libera_sessao(s);
    return nullptr;
  }
  s->le = true;
  // A client that connects and sends nothing would otherwise hold its slot for good; varre_prazos
  // ends it after 6 s.
  poe_prazo(s, kPrazoAceite, 6);
  return s;
}

// Two missing names match each other, but a missing name does not match an empty one.
bool mesmo_nome(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// A protocol without a callback answers 0, which callers such as aceita read as consent.
int chama(const YWSOCK_PROTOCOLO* p, YWSOCK_CNX* s, int motivo, void* usuario, void* in, size_t tamanho) {
  if (p == nullptr || p->callback == nullptr) return 0;
  return p->callback(s, motivo, usuario, in, tamanho);
}

bool entra_na_tabela(YWSOCK_CTX* c, YWSOCK_CNX* s) {
  for (int i = 0; i < c->max_conexoes; ++i) {
    if (c->tabela[i] != nullptr) continue;
    c->tabela[i] = s;
    // The mark only rises; sai_da_tabela does not lower it, so it tells the most slots reached and
    // not those in use.
    if (i > c->maior_conexao) {
      c->maior_conexao = i;
      loga(c, 1, "MaiorConexao=%d[max=%d].", i, c->max_conexoes);
    }
    return true;
  }
  loga(c, 3, "tabela de controles cheia.");
  return false;
}

void sai_da_tabela(YWSOCK_CTX* c, YWSOCK_CNX* s) {
  for (int i = 0; i < c->max_conexoes; ++i) {
    if (c->tabela[i] == s) {
      c->tabela[i] = nullptr;
      return;
    }
  }
  loga(c, 3, "nao achou controle para remover da tabela de controles.");
}

// Compares addresses without reading through s, so it may be asked about a session already freed.
// A new session at the same address also matches, which is why servico checks serie as well.
bool na_tabela(const YWSOCK_CTX* c, const YWSOCK_CNX* s) {
  for (int i = 0; i < c->max_conexoes; ++i)
    if (c->tabela[i] == s) return true;
  return false;
}

// A session has a single deadline, so setting one discards the previous reason and time.
void poe_prazo(YWSOCK_CNX* s, int motivo, int segundos) {
  s->motivo_prazo = motivo;
  s->prazo = std::time(nullptr) + segundos;
}

// A zero reason is what varre_prazos takes as no deadline; the old time stays in prazo and is not
// looked at.
void limpa_prazo(YWSOCK_CNX* s) { s->motivo_prazo = 0; }

void fecha_soquete(YWSOCK_CNX* s) {
  tls_fecha(s);
  if (s->fd < 0) return;
  // What waits goes if the socket takes it now (a close frame, the end of an
  // answer); a peer that does not read loses it with the connection.
  if (!s->saida.empty()) descarrega(s);
  ::shutdown(s->fd, SHUT_RDWR);
  ::close(s->fd);
  // Marks the socket as closed, so a second call returns early and cannot close a descriptor
  // number reused since.
  s->fd = -1;
}

void libera_sessao(YWSOCK_CNX* s) {
  tls_fecha(s);
  libera_tokens(s);
  // usuario is released with free, so it must come from malloc or its kin. Callbacks receive this
  // pointer, which is why CLOSED has to run before this point.
  std::free(s->usuario);
  delete s;
}

// The session is gone when this returns, unless a close of it was already running. The order
// matters: close frame while still established, then the state change, the callback with its user
// data still alive, the socket, the table slot and last the memory.
void fecha_e_libera(YWSOCK_CNX* s, int status) {
  YWSOCK_CTX* c = s->ctx;
  // Copied now because the log lines further down are written after fecha_soquete has set the
  // field to -1.
  const auto fd = static_cast<unsigned long>(s->fd);
  const auto id = reinterpret_cast<unsigned long>(s);
  loga(c, 1, "YWSOCKL_fecha_e_libera_sessao(fd=%lu,sessao x%lX,state=%d)...", fd, id, s->estado);
  if (s->estado == kFechando) {
    loga(c, 1, "YWSOCKL_fecha_e_libera_sessao(fd=%lu,sessao x%lX,state=%d) terminando sem fazer nada.", fd, id,
         s->estado);
    return;
  }
  s->status_fecho = status;
  const int antes = s->estado;
  // Status 0 closes without a frame, as after errors and time-outs. Otherwise the frame carries
  // status_fecho, set just above: 1001 goes out as 88 02 03 E9 from a server session.
  if (antes == kEstabelecida && status != 0) {
    unsigned char fecho[YWSOCK_PRE_RESERVA + 3];
    YWSOCK_x_envia(s, fecho + YWSOCK_PRE_RESERVA, 0, YWSOCK_ENVIA_FECHA);
  }
  s->estado = kFechando;
  if (s->protocolo != nullptr && s->protocolo->callback != nullptr) {
    // Only sessions that reached the established state report CLOSED, so the application does not
    // hear of the end of a connection it was never told had been established.
    if (antes == kEstabelecida || antes == kFechoRespondido) {
      loga(c, 1, "fechando com callback, estado_ao_iniciar=%d", antes);
      chama(s->protocolo, s, YWSOCK_CALLBACK_CLOSED, s->usuario, nullptr, 0);
    } else {
      loga(c, 1, "fechando sem callback, estado_ao_iniciar=%d", antes);
    }
  }
  loga(c, 1, "Fechando fd=%lu.", fd);
  fecha_soquete(s);
  loga(c, 1, "Descartando sessao x%lX.", id);
  sai_da_tabela(c, s);
  libera_sessao(s);
}

}  // namespace yvws

using namespace yvws;

extern "C" {

YWSOCK_CTX* YWSOCK_cria_contextN(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes,
                                 void* aplic, int maximo) {
  return yv::guard<YWSOCK_CTX*>(nullptr, [&] { return cria(porta, protocolos, quantos, opcoes, aplic, maximo); });
}

YWSOCK_CTX* YWSOCK_cria_contexto(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes,
                                 void* aplic) {
  return YWSOCK_cria_contextN(porta, protocolos, quantos, opcoes, aplic, YWSOCK_MAX_CONEXOES);
}

int YWSOCK_escala(YWSOCK_CTX* ctx, int timeout_ms) {
  if (ctx == nullptr) return YWSOCK_ESCALA_FALHA;
  return yv::guard(YWSOCK_ESCALA_OK, [&] { return escala(ctx, timeout_ms); });
}

void YWSOCK_destroi(YWSOCK_CTX* ctx) {
  if (ctx != nullptr) yv::guard_void([&] { destroi(ctx); });
}

int YWSOCK_x_callback_on_writable(YWSOCK_CNX* sessao) {
  if (sessao == nullptr || sessao->ctx == nullptr) return 0;
  // Requests add up instead of merging; servico takes the credit down by one for each callback.
  sessao->credito_escrita += 3;
  sessao->escreve = true;
  return 0;
}

int YWSOCK_callback_on_writable(YWSOCK_CNX* sessao) { return YWSOCK_x_callback_on_writable(sessao); }

int YWSOCK_protoc_callback_on_writable(YWSOCK_CTX* ctx, const YWSOCK_PROTOCOLO* protocolo) {
  if (ctx == nullptr || protocolo == nullptr) return 0;
  for (int i = 0; i < ctx->max_conexoes; ++i) {
    YWSOCK_CNX* s = ctx->tabela[i];
    // Protocols are matched by name and not by address, since the context keeps its own copies and
    // a caller may pass a separate structure with the same name.
    if (s != nullptr && s->protocolo != nullptr && mesmo_nome(s->protocolo->nome, protocolo->nome))
      YWSOCK_x_callback_on_writable(s);
  }
  return 0;
}

// Sends nothing itself: each established session of the protocol gets a BROADCAST callback with
// the same data pointer, and the application decides what to send from there. Slots are read one
// at a time, so a callback may close sessions during the walk.
int YWSOCK_protoc_broadcast(YWSOCK_CTX* ctx, const YWSOCK_PROTOCOLO* protocolo, void* dados, size_t tamanho) {
  if (ctx == nullptr || protocolo == nullptr) return 0;
  for (int i = 0; i < ctx->max_conexoes; ++i) {
    YWSOCK_CNX* s = ctx->tabela[i];
    if (s == nullptr || (s->modo != kServidor && s->modo != kCliente) || s->estado != kEstabelecida) continue;
    if (s->protocolo == nullptr || !mesmo_nome(s->protocolo->nome, protocolo->nome)) continue;
    chama(s->protocolo, s, YWSOCK_CALLBACK_BROADCAST, s->usuario, dados, tamanho);
  }
  return 0;
}

int YWSOCK_protoc_tem_conexao(YWSOCK_CTX* ctx, const YWSOCK_PROTOCOLO* protocolo) {
  if (ctx == nullptr || protocolo == nullptr) return 0;
  for (int i = 0; i < ctx->max_conexoes; ++i) {
    YWSOCK_CNX* s = ctx->tabela[i];
    if (s != nullptr && (s->modo == kServidor || s->modo == kCliente) && s->estado == kEstabelecida &&
        s->protocolo != nullptr && mesmo_nome(s->protocolo->nome, protocolo->nome))
      return 1;
  }
  return 0;
}

int YWSOCK_controla_fluxo_rx(YWSOCK_CNX* sessao, int recebe) {
  if (sessao == nullptr || sessao->ctx == nullptr || !na_tabela(sessao->ctx, sessao)) {
    loga(sessao != nullptr ? sessao->ctx : nullptr, 3, "YWSOCK_controla_fluxo_rx nao achou controle.");
    return 1;
  }
  // With reading off, escala stops asking for POLLIN and the data waits in the system's socket
  // buffer, which in time slows the sender. Turning it on again delivers what waited on a later
  // pass.
  sessao->le = recebe != 0;
  return 0;
}

void* YWSOCK_pega_ptr_aplic(YWSOCK_CNX* sessao) { return sessao != nullptr ? sessao->aplic : nullptr; }

YWSOCK_CTX* YWSOCK_pega_contexto(YWSOCK_CNX* sessao) { return sessao != nullptr ? sessao->ctx : nullptr; }

int YWSOCK_pega_handle_do_soquete(YWSOCK_CNX* sessao) { return sessao != nullptr ? sessao->fd : -1; }

const YWSOCK_PROTOCOLO* YWSOCK_pega_protocolo(YWSOCK_CNX* sessao) {
  return sessao != nullptr ? sessao->protocolo : nullptr;
}

const char* YWSOCK_nome_do_host_local(YWSOCK_CTX* ctx) { return ctx != nullptr ? ctx->host_local : nullptr; }

uint64_t YWSOCK_bytes_restantes_no_pacote(YWSOCK_CNX* sessao) { return sessao != nullptr ? sessao->restantes : 0; }

}  // extern "C"
