// TLS for every session of a context (OpenSSL 3): the secured context's creation, reads and writes through a session's TLS, and its shutdown.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "websock_interno.hpp"
#include "yv_boundary.hpp"

using namespace yvws;

namespace {

// Gives sessions one way to read and write, recebe and envia_tudo, which go through OpenSSL when
// usa_tls says so and straight to the socket otherwise. A session's SSL object is made by its
// first read or write, and the handshake then runs inside SSL_read and SSL_write_ex.
// YWSOCK_cria_ssl_contexto leaves in the context the SSL_CTX these objects come from; tls_fecha
// ends a session's part of it and tls_libera_contexto the context's.
bool usa_tls(const YWSOCK_CNX* s) {
  // The CONNECT exchange with a proxy is plain; TLS runs inside the tunnel.
  return s->ctx != nullptr && s->ctx->tls != nullptr && s->fd >= 0 && s->modo != kEscuta && s->modo != kEsperaProxy;
}

// The session's TLS, made on first use: a server session accepts, a client
// one connects.
SSL* tls(YWSOCK_CNX* s) {
  if (s->ssl != nullptr) return s->ssl;
  SSL* t = SSL_new(s->ctx->tls);
  if (t == nullptr) return nullptr;
  if (SSL_set_fd(t, s->fd) != 1) {
    SSL_free(t);
    return nullptr;
  }
  if (s->modo == kServidor)
    SSL_set_accept_state(t);
  else
    SSL_set_connect_state(t);
  // Stored only once the socket and the role are set, so a failure above leaves ssl null and the
  // next call tries again.
  s->ssl = t;
  return t;
}

void loga_erro_tls(YWSOCK_CNX* s, const char* onde) {
  char texto[256];
  unsigned long e = ERR_get_error();
  ERR_error_string_n(e, texto, sizeof texto);
  loga(s->ctx, 3, "%s: TLS[%s].", onde, e != 0 ? texto : "conexao encerrada");
  // Entries left in the thread's error queue would mislead a later SSL_get_error, even one for
  // another session.
  ERR_clear_error();
}

}  // namespace

namespace yvws {

ssize_t recebe(YWSOCK_CNX* s, void* buf, size_t n) {
  if (!usa_tls(s)) return ::recv(s->fd, buf, n, MSG_DONTWAIT);
  SSL* t = tls(s);
  if (t == nullptr) {
    errno = ENOMEM;
    return -1;
  }
  int r = SSL_read(t, buf, static_cast<int>(n));
  if (r > 0) return r;
  switch (SSL_get_error(t, r)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      // An incomplete record or handshake is reported as recv reports a socket with nothing to
      // read.
      errno = EAGAIN;
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    default:
      loga_erro_tls(s, "recebe");
      errno = EPROTO;
      return -1;
  }
}

bool envia_tudo(YWSOCK_CNX* s, const void* dados, size_t n) {
  if (!usa_tls(s)) return envia_sessao(s, dados, n);
  SSL* t = tls(s);
  if (t == nullptr) return false;
  const auto* p = static_cast<const unsigned char*>(dados);
  while (n > 0) {
    size_t escrito = 0;
    if (SSL_write_ex(t, p, n, &escrito) == 1) {
      p += escrito;
      n -= escrito;
      continue;
    }
    // SSL_write_ex reports failure as 0, the value SSL_get_error needs. Either direction may be
    // wanted, as a handshake can have to read before it writes.
    const int e = SSL_get_error(t, 0);
    short quer = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (quer == 0) {
      loga_erro_tls(s, "envia");
      return false;
    }
    // The handshake or a slow peer is waited for, as a plain send waits.
    pollfd q = {s->fd, quer, 0};
    int pronto = ::poll(&q, 1, kEsperaEnvioMs);
    // An interrupted poll goes back to the same write; a time-out or another failure gives up,
    // possibly with part of the data sent.
    if (pronto <= 0 && !(pronto < 0 && errno == EINTR)) return false;
  }
  return true;
}

// Bytes already decrypted inside the SSL object do not show in a poll of the socket.
bool tls_pendente(const YWSOCK_CNX* s) { return s->ssl != nullptr && SSL_pending(s->ssl) > 0; }

void tls_fecha(YWSOCK_CNX* s) {
  if (s->ssl == nullptr) return;
  // SSL_shutdown is an error before the handshake is finished. It is called once, without waiting
  // for the peer's close notice.
  if (SSL_is_init_finished(s->ssl)) SSL_shutdown(s->ssl);
  SSL_free(s->ssl);
  s->ssl = nullptr;
  ERR_clear_error();
}

void tls_libera_contexto(YWSOCK_CTX* c) {
  SSL_CTX_free(c->tls);
  c->tls = nullptr;
}

}  // namespace yvws

extern "C" YWSOCK_CTX* YWSOCK_cria_ssl_contexto(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes,
                                                void* aplic, int ssl, const char* certificado, const char* chave) {
  if (ssl == 0) return YWSOCK_cria_contexto(porta, protocolos, quantos, opcoes, aplic);
  return yv::guard<YWSOCK_CTX*>(nullptr, [&]() -> YWSOCK_CTX* {
    const bool tem_cert = certificado != nullptr && *certificado != '\0';
    const bool tem_chave = chave != nullptr && *chave != '\0';
    SSL_CTX* t = SSL_CTX_new(porta != 0 ? TLS_server_method() : TLS_client_method());
    if (t == nullptr) return nullptr;
    // A server needs both; a client presents them when it was given them.
    bool ok = porta == 0 && !tem_cert && !tem_chave;
    // One file without the other fails, for a client as for a server.
    if (!ok)
      ok = tem_cert && tem_chave && SSL_CTX_use_certificate_chain_file(t, certificado) == 1 &&
           SSL_CTX_use_PrivateKey_file(t, chave, SSL_FILETYPE_PEM) == 1 && SSL_CTX_check_private_key(t) == 1;
    if (!ok) {
      loga(nullptr, 0, "certificado ou chave nao carregados(cert=%s,chave=%s).", tem_cert ? certificado : "",
           tem_chave ? chave : "");
      ERR_clear_error();
      SSL_CTX_free(t);
      return nullptr;
    }
    // Lets a repeated write come from another address, provided the bytes are the same.
    SSL_CTX_set_mode(t, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    YWSOCK_CTX* c = YWSOCK_cria_contexto(porta, protocolos, quantos, opcoes, aplic);
    if (c == nullptr) {
      SSL_CTX_free(t);
      return nullptr;
    }
    c->tls = t;
    return c;
  });
}
