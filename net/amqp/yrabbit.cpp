// The AMQP wrapper: the YRABBIT_* calls over the RabbitMQ C client, each answering one numeric code.
#include "yrabbit.h"

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "yv_text.hpp"

struct YRABBIT_CTX {
  amqp_socket_t* socket;
  amqp_connection_state_t conexao;
  amqp_rpc_reply_t ultima_resposta;
  int ultimo_resultado;
  int erro_biblioteca;
  char texto_erro[128];
  // Set once channel 1 is open: the client library dereferences its
  // connection state unchecked, so no call goes to it before.
  int conectado;
};

namespace {

constexpr amqp_channel_t kCanal = 1;
constexpr int kMaxQuadro = 131072;

amqp_bytes_t bytes(const char* texto) { return amqp_cstring_bytes(texto); }

timeval segundos_para_timeval(long segundos) {
  timeval tv = {};
  tv.tv_sec = segundos > 0 ? segundos : 0;
  return tv;
}

// How long the broker may leave a call unanswered: the seconds the context
// was connected with, at least one. The client library would wait for ever,
// for a reply and for room to send alike, and a broker that stops answering
// would hold the POS thread.
timeval prazo_do_broker(long segundos) { return segundos_para_timeval(segundos > 1 ? segundos : 1); }

// What is left until the instant, rounded up to the microsecond; nothing
// once it has passed.
timeval ate(std::chrono::steady_clock::time_point fim) {
  const auto resta = std::chrono::ceil<std::chrono::microseconds>(fim - std::chrono::steady_clock::now());
  const long long us = resta.count() > 0 ? resta.count() : 0;
  timeval tv = {};
  tv.tv_sec = static_cast<time_t>(us / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
  return tv;
}

// The client library's failures that leave the connection unusable: the
// time-out of a round trip (the library closes the socket then) and the
// socket's own failures, among them the kernel giving up on a broker that
// takes no more bytes (TCP_USER_TIMEOUT).
bool conexao_perdida(int status) {
  switch (status) {
    case AMQP_STATUS_TIMEOUT:
    case AMQP_STATUS_SOCKET_ERROR:
    case AMQP_STATUS_TCP_ERROR:
    case AMQP_STATUS_CONNECTION_CLOSED:
    case AMQP_STATUS_SOCKET_CLOSED:
    case AMQP_STATUS_HEARTBEAT_TIMEOUT:
      return true;
    default:
      return false;
  }
}

// Stores the outcome of a call that failed in the client library itself.
void guarda_erro_biblioteca(YRABBIT_CTX* c, int erro) {
  c->erro_biblioteca = erro;
  yv::copy_text(c->texto_erro, sizeof c->texto_erro, amqp_error_string2(erro));
}

// Drops the connection state without talking to the broker.
void larga_conexao(YRABBIT_CTX* c) {
  if (c->conexao != nullptr) amqp_destroy_connection(c->conexao);
  c->conexao = nullptr;
  c->socket = nullptr;
  c->conectado = 0;
}

// The broker answers an error on a channel by closing it: every later call
// on channel 1 would fail. The close is acknowledged and the channel opened
// again (what it consumed is gone with it); a closed connection, or a channel
// that does not open again, leaves the context not connected.
void reage_ao_fechamento(YRABBIT_CTX* c, const amqp_rpc_reply_t& r) {
  if (r.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
    amqp_channel_close_ok_t ok = {};
    if (amqp_send_method(c->conexao, kCanal, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok) == AMQP_STATUS_OK) {
      amqp_channel_open(c->conexao, kCanal);
      if (amqp_get_rpc_reply(c->conexao).reply_type == AMQP_RESPONSE_NORMAL) return;
    }
  } else if (r.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
    amqp_connection_close_ok_t ok = {};
    amqp_send_method(c->conexao, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
  }
  c->conectado = 0;
}

// Every remote call's reply goes through here: its code for the caller's
// step, kept in the context with the client library's error until the next.
// An exception of the broker is its own code, but for the login, where the
// broker refuses credentials by closing the connection with an exception.
// A round trip that lost its connection (timed out: the client library has
// closed it) leaves the context not connected and answers the connection
// failure, so the caller knows to connect again. A wait for a delivery and
// the login (perda_desconecta false) keep the codes of their step: the
// one's time-out only means nothing came, the other's closed connection is
// a refusal.
int verifica(YRABBIT_CTX* c, amqp_rpc_reply_t r, int codigo_do_passo, int codigo_excecao = YRABBIT_ERR_EXCECAO,
             bool perda_desconecta = true) {
  c->ultima_resposta = r;
  c->ultimo_resultado = 0;
  c->erro_biblioteca = 0;
  c->texto_erro[0] = '\0';
  int res;
  switch (r.reply_type) {
    case AMQP_RESPONSE_NORMAL:
      res = YRABBIT_OK;
      break;
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
      guarda_erro_biblioteca(c, r.library_error);
      if (perda_desconecta && conexao_perdida(r.library_error)) {
        larga_conexao(c);
        res = YRABBIT_ERR_ABRE;
      } else {
        res = r.library_error == AMQP_STATUS_TIMEOUT ? YRABBIT_ERR_TEMPO : codigo_do_passo;
      }
      break;
    case AMQP_RESPONSE_SERVER_EXCEPTION:
      res = codigo_excecao;
      if (c->conectado != 0) reage_ao_fechamento(c, r);
      break;
    default:
      res = YRABBIT_ERR_RESPOSTA;
      break;
  }
  c->ultimo_resultado = res;
  return res;
}

// The reply of the remote call just made.
int resposta(YRABBIT_CTX* c, int codigo_do_passo) {
  return verifica(c, amqp_get_rpc_reply(c->conexao), codigo_do_passo);
}

bool pronto(const YRABBIT_CTX* c) { return c != nullptr && c->conectado != 0 && c->conexao != nullptr; }

// Declares a broker-named queue on channel 1 (not durable, not exclusive,
// deleted when unused), runs the steps on it while they succeed, and frees
// the copy of its name: no call keeps it.
template <typename... Passos>
int com_fila_nova(YRABBIT_CTX* c, int codigo_declara, int codigo_memoria, Passos... passos) {
  amqp_queue_declare_ok_t* ok =
      amqp_queue_declare(c->conexao, kCanal, amqp_empty_bytes, 0, 0, 0, 1, amqp_empty_table);
  if (int r = resposta(c, codigo_declara)) return r;
  if (ok == nullptr) return codigo_declara;
  amqp_bytes_t fila = amqp_bytes_malloc_dup(ok->queue);
  if (fila.bytes == nullptr && ok->queue.len > 0) return codigo_memoria;
  int r = YRABBIT_OK;
  ((r = r == YRABBIT_OK ? passos(fila) : r), ...);
  if (r != YRABBIT_OK && pronto(c)) {
    // A queue that never got its consumer is never deleted by the broker;
    // the failed step's outcome stays the context's.
    const YRABBIT_CTX falha = *c;
    amqp_queue_delete(c->conexao, kCanal, fila, 0, 0);
    verifica(c, amqp_get_rpc_reply(c->conexao), r);
    c->ultima_resposta = falha.ultima_resposta;
    c->ultimo_resultado = falha.ultimo_resultado;
    c->erro_biblioteca = falha.erro_biblioteca;
    std::memcpy(c->texto_erro, falha.texto_erro, sizeof c->texto_erro);
  }
  amqp_bytes_free(fila);
  return r;
}

}  // namespace

extern "C" {

int YRABBIT_cria(YRABBIT_CTX** ctx) {
  if (ctx == nullptr) return YRABBIT_ERR_MEMORIA;
  *ctx = static_cast<YRABBIT_CTX*>(std::calloc(1, sizeof(YRABBIT_CTX)));
  return *ctx != nullptr ? YRABBIT_OK : YRABBIT_ERR_MEMORIA;
}

void YRABBIT_destroi(YRABBIT_CTX** ctx) {
  if (ctx == nullptr || *ctx == nullptr) return;
  larga_conexao(*ctx);
  std::free(*ctx);
  *ctx = nullptr;
}

int YRABBIT_conecta(YRABBIT_CTX* c, long segundos, const char* host, int porta, const char* usuario,
                    const char* senha) {
  if (c == nullptr) return YRABBIT_ERR_CONECTA_NULO;
  larga_conexao(c);
  c->conexao = amqp_new_connection();
  if (c->conexao == nullptr) return YRABBIT_ERR_SOCKET;
  c->socket = amqp_tcp_socket_new(c->conexao);
  if (c->socket == nullptr) return YRABBIT_ERR_SOCKET;
  // Without a host the client library would connect to this machine; a port
  // past 16 bits it would cut (70000 reaching 4464).
  if (host == nullptr || host[0] == '\0' || porta < 1 || porta > 65535) return YRABBIT_ERR_ABRE;
  const timeval prazo = prazo_do_broker(segundos);
  // The whole connect, the login and the channel included, ends within the
  // seconds: the client library would give a broker that stops in the
  // middle of the login 12 s of its own.
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(prazo.tv_sec);
  timeval tv = segundos_para_timeval(segundos);
  if (int r = amqp_socket_open_noblock(c->socket, host, porta, &tv); r != AMQP_STATUS_OK) {
    guarda_erro_biblioteca(c, r);
    return YRABBIT_ERR_ABRE;
  }
  // A broker that stops reading fills the socket's buffers and a publish
  // would wait for room for ever: the kernel gives the connection up once
  // its bytes have waited that long.
  const auto ms = static_cast<unsigned>(std::min<long long>(prazo.tv_sec, UINT_MAX / 1000u) * 1000u);
  setsockopt(amqp_socket_get_sockfd(c->socket), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
  timeval resta = ate(fim);
  amqp_set_handshake_timeout(c->conexao, &resta);
  amqp_rpc_reply_t login = amqp_login(c->conexao, "/", 0, kMaxQuadro, 0, AMQP_SASL_METHOD_PLAIN,
                                      usuario != nullptr ? usuario : "", senha != nullptr ? senha : "");
  // A refused login closes the connection: that is its own code.
  if (int r = verifica(c, login, YRABBIT_ERR_LOGIN, YRABBIT_ERR_LOGIN, false)) return r;
  resta = ate(fim);
  amqp_set_rpc_timeout(c->conexao, &resta);
  amqp_channel_open(c->conexao, kCanal);
  if (int r = resposta(c, YRABBIT_ERR_CANAL)) return r;
  // Each later round trip has the seconds again.
  amqp_set_rpc_timeout(c->conexao, &prazo);
  c->conectado = 1;
  return YRABBIT_OK;
}

int YRABBIT_desconecta(YRABBIT_CTX* c) {
  if (c == nullptr) return YRABBIT_ERR_DESCONECTA_NULO;
  if (!pronto(c)) {
    larga_conexao(c);  // what a failed connect left
    return YRABBIT_ERR_FECHA_CANAL;
  }
  if (int r = verifica(c, amqp_channel_close(c->conexao, kCanal, AMQP_REPLY_SUCCESS), YRABBIT_ERR_FECHA_CANAL))
    return r;
  c->conectado = 0;
  if (int r = verifica(c, amqp_connection_close(c->conexao, AMQP_REPLY_SUCCESS), YRABBIT_ERR_FECHA_CONEXAO))
    return r;
  int r = amqp_destroy_connection(c->conexao);
  c->conexao = nullptr;
  c->socket = nullptr;
  if (r < 0) {
    guarda_erro_biblioteca(c, r);
    return YRABBIT_ERR_DESTROI_CONEXAO;
  }
  return YRABBIT_OK;
}

int YRABBIT_envia_msg(YRABBIT_CTX* c, const char* exchange, const char* chave, const char* mensagem) {
  if (!pronto(c) || exchange == nullptr || chave == nullptr || mensagem == nullptr) return YRABBIT_ERR_PUBLICA;
  amqp_basic_properties_t props = {};
  props._flags = AMQP_BASIC_CONTENT_TYPE_FLAG | AMQP_BASIC_DELIVERY_MODE_FLAG;
  props.content_type = bytes("text/plain");
  props.delivery_mode = 2;
  int r = amqp_basic_publish(c->conexao, kCanal, bytes(exchange), bytes(chave), 0, 0, &props, bytes(mensagem));
  if (r != AMQP_STATUS_OK) {
    guarda_erro_biblioteca(c, r);
    if (!conexao_perdida(r)) return YRABBIT_ERR_PUBLICA;
    larga_conexao(c);
    return YRABBIT_ERR_ABRE;
  }
  // A publish has no reply: the broker drops one it cannot take (no such
  // exchange) by closing the channel later. A channel's methods are handled
  // in order, so the reply to a call that changes nothing (the default
  // prefetch again) comes only after the publish was taken, or the close
  // instead of it. Deliveries arriving meanwhile are kept for receiving.
  amqp_basic_qos(c->conexao, kCanal, 0, 0, 0);
  return verifica(c, amqp_get_rpc_reply(c->conexao), YRABBIT_ERR_PUBLICA, YRABBIT_ERR_PUBLICA);
}

int YRABBIT_cria_fila_msg(YRABBIT_CTX* c, const char* exchange, const char* chave) {
  if (!pronto(c) || exchange == nullptr || chave == nullptr) return YRABBIT_ERR_FILA_DECLARA;
  return com_fila_nova(
      c, YRABBIT_ERR_FILA_DECLARA, YRABBIT_ERR_FILA_MEMORIA,
      [&](amqp_bytes_t fila) {
        amqp_queue_bind(c->conexao, kCanal, fila, bytes(exchange), bytes(chave), amqp_empty_table);
        return resposta(c, YRABBIT_ERR_VINCULA);
      },
      [&](amqp_bytes_t fila) {
        amqp_basic_consume(c->conexao, kCanal, fila, amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
        return resposta(c, YRABBIT_ERR_CONSOME);
      });
}

int YRABBIT_desvincula_fila(YRABBIT_CTX* c, const char* exchange, const char* chave) {
  if (!pronto(c) || exchange == nullptr || chave == nullptr) return YRABBIT_ERR_DESVINCULA_DECLARA;
  return com_fila_nova(
      c, YRABBIT_ERR_DESVINCULA_DECLARA, YRABBIT_ERR_DESVINCULA_MEMORIA,
      [&](amqp_bytes_t fila) {
        amqp_queue_unbind(c->conexao, kCanal, fila, bytes(exchange), bytes(chave), amqp_empty_table);
        return resposta(c, YRABBIT_ERR_DESVINCULA);
      },
      [&](amqp_bytes_t fila) {
        // A queue that never had a consumer is not deleted by the broker
        // when unused: without this every call would leave one behind.
        amqp_queue_delete(c->conexao, kCanal, fila, 0, 0);
        return resposta(c, YRABBIT_ERR_DESVINCULA);
      });
}

int YRABBIT_recebe_msg(YRABBIT_CTX* c, long segundos, char** texto, int* tamanho) {
  if (!pronto(c) || texto == nullptr || tamanho == nullptr) return YRABBIT_ERR_RECEBE;
  amqp_maybe_release_buffers(c->conexao);
  amqp_envelope_t envelope;
  timeval tv = segundos_para_timeval(segundos);
  if (int r = verifica(c, amqp_consume_message(c->conexao, &envelope, &tv, 0), YRABBIT_ERR_RECEBE,
                       YRABBIT_ERR_EXCECAO, false))
    return r;
  const amqp_bytes_t& corpo = envelope.message.body;
  // Its length goes out as an int: a body past that is refused, not cut.
  if (corpo.len > static_cast<size_t>(INT_MAX)) {
    amqp_destroy_envelope(&envelope);
    c->ultimo_resultado = YRABBIT_ERR_RECEBE;
    return YRABBIT_ERR_RECEBE;
  }
  auto* copia = static_cast<char*>(std::malloc(corpo.len + 1));
  if (copia != nullptr) {
    if (corpo.len > 0) std::memcpy(copia, corpo.bytes, corpo.len);
    copia[corpo.len] = '\0';
  }
  *texto = copia;
  *tamanho = copia != nullptr ? static_cast<int>(corpo.len) : 0;
  amqp_destroy_envelope(&envelope);
  return YRABBIT_OK;
}

void YRABBIT_free(char** texto) {
  if (texto == nullptr || *texto == nullptr) return;
  std::free(*texto);
  *texto = nullptr;
}

}  // extern "C"
