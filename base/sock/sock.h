/* TCP sockets for the POS thread, IPv4 only: every long operation is a start
   call ("dispara") and a poll ("ve_se") that never blocks; sends and receives
   are non-blocking too. A caller allocates a record of YSQT_tam_ctrl bytes,
   prepares it with YSQT_inicializa, uses it for one connection or one
   listening socket and releases it with YSQT_encerra before freeing it.
   Listening: a background accept thread takes connections and either hands
   them to the POS thread through a poll (optionally after a callback, such as
   a handshake, ran on a thread of its own) or gives each to a detached worker
   running the caller's function. YSQSRV_ wraps the worker form into a small
   server on the host's own address.
   Poll results: 0 running, 1 done, 2 failed or not open, 3 deadline passed,
   7 a lost connection found by a health check. Deadlines are whole seconds
   of the system clock (0: none). Nothing is logged. */
#ifndef YV_SOCK_H
#define YV_SOCK_H

#include <netinet/in.h>
#include <stdint.h>

#include "thread.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* An IPv4 socket address (family AF_INET, port in network byte order). */
typedef struct sockaddr_in YSQT_ender;

/* The opaque socket record; callers allocate YSQT_tam_ctrl bytes. */
typedef struct YSQT_ctrl YSQT_ctrl;

extern const int YSQT_tam_ctrl; /* 488 */
extern const int YSQT_tam_ender; /* 16 */
/* Kept for applications; the library does not read it. */
extern long YSQT_contagem_limite;

/* Results. */
#define YSQT_OK 0
#define YSQT_ANDAMENTO 0
#define YSQT_PRONTO 1
#define YSQT_FALHOU 2
#define YSQT_PRAZO 3
#define YSQT_JA_TEM_SOCKET 4
#define YSQT_SEM_RESOLUCAO 5
#define YSQT_ENDERECO_INVALIDO 6
#define YSQT_PERDIDA 7

/* Space for the texts of YSQT_descreve_* and YSQT_inet_ntoa. */
#define YSQT_TAM_DESCRICAO 32

/* ---- The record ---- */

/* 0; no socket, no deadline, lock made, listening fields cleared. */
int YSQT_inicializa(YSQT_ctrl* r);

/* 0; stops the accept thread, ends the connection of every running worker
   and callback (shut down both ways: a receive there answers the close, a
   send fails, whether or not the peer is still there), asks running workers
   to end and waits until every worker and callback of the record has ended;
   then closes the socket and any connection not yet handed over, and
   destroys the lock. A connection accepted meanwhile is closed at once. The
   caller then frees the memory. */
int YSQT_encerra(YSQT_ctrl* r);

/* 0; the record now uses the descriptor (-1 detaches it without closing). */
int YSQT_use_handle(YSQT_ctrl* r, int descritor);

/* ---- Client side ---- */

/* Starts a non-blocking connect to the remote address, optionally from a
   local address, with a deadline of the given seconds. 0 connecting; 1 no
   socket could be made; 2 the local address cannot be bound (the socket stays
   until YSQT_encerra); 4 the record already has a socket (it is kept), or the
   connect failed at once (socket closed). */
int YSQT_dispara_conexao(YSQT_ctrl* r, const YSQT_ender* remoto, int segundos, const YSQT_ender* local);

/* The same; the options are ignored. */
int YSQT_dispara_cnx_opc(int opcoes, YSQT_ctrl* r, const YSQT_ender* remoto, int segundos, const YSQT_ender* local);

/* 0 still connecting; 1 connected; 2 no socket, the poll failed, or the
   attempt failed (refused, unreachable: socket closed); 3 deadline passed
   (socket closed). */
int YSQT_ve_se_conectou(YSQT_ctrl* r);

/* 0 no pending error; 7 lost (socket closed). */
int YSQT_continua_conectado(YSQT_ctrl* r);

/* 0 started (deadline set); 7 lost. */
int YSQT_dispara_validacao(YSQT_ctrl* r, int segundos);

/* 1 valid; 3 deadline passed; 7 lost. */
int YSQT_ve_se_revalidou(YSQT_ctrl* r);

/* 0 started (deadline set); 2 no socket. */
int YSQT_dispara_desconexao(YSQT_ctrl* r, int segundos);

/* Closes the socket at once (resetting the connection): 1, or 3 when the
   deadline had passed. */
int YSQT_ve_se_desconectou(YSQT_ctrl* r);

/* 0 sent; 1 not sent now (try again); 2 lost (socket closed). */
int YSQT_envia_um_byte(YSQT_ctrl* r, int byte);

/* 0 all sent; 1 only part sent (*enviados tells how much, possibly 0); 2 lost.
   A length of 0 or less answers 0 and leaves *enviados untouched. */
int YSQT_envia_um_bloco(YSQT_ctrl* r, const void* dados, int tamanho, int* enviados);

/* 0 nothing waits to be sent (there is no send queue) and the connection is
   healthy; 2 lost. */
int YSQT_tx_vazio(YSQT_ctrl* r);

/* 0 a byte was received; 1 nothing waiting, or no socket; 2 the peer closed
   or an error occurred (socket closed). */
int YSQT_recebe_um_byte(YSQT_ctrl* r, unsigned char* byte);

/* 0 received (*recebidos set); 1 nothing waiting, no socket or no room;
   2 closed or error (socket closed). */
int YSQT_recebe_um_bloco(YSQT_ctrl* r, void* buffer, int tamanho, int* recebidos);

/* ---- Addresses ---- */

/* 0; 6 the text is not a dotted IPv4 address. */
int YSQT_inet_addr(YSQT_ender* e, const char* texto, int porta);
uint16_t YSQT_extrai_port(const YSQT_ender* e);
void YSQT_altera_port(YSQT_ender* e, uint16_t porta);
/* 0; the remote address of the record. */
int YSQT_pega_outrolado(YSQT_ctrl* r, YSQT_ender* e);
/* 5: name resolution is not offered here (use YSQT_inet_ntoa). */
int YSQT_resolve_nome(const char* nome, YSQT_ender* e);
/* Into texto (YSQT_TAM_DESCRICAO bytes): the dotted address, "?(family)" for
   a non-IPv4 address, "?" when it cannot be formatted. */
void YSQT_descreve_apenas_ip(char* texto, const YSQT_ender* e);
/* The same followed by ":port". */
void YSQT_descreve_endereco(char* texto, const YSQT_ender* e);
/* Into texto (YSQT_TAM_DESCRICAO bytes): the host's first IPv4 address as
   dotted text, or an empty text. */
void YSQT_inet_ntoa(char* texto, const char* host);
/* The local host name's address as YSQT_inet_ntoa gives it, or empty. */
void YSQT_endereco_local(char* texto);
/* Adds n to the last number of the address, modulo 256. */
void YSQT_soma_em_endereco(YSQT_ender* e, int n);

/* ---- Listening ---- */

/* A worker body or hand-over callback: runs with (its thread record, or null
   when it runs on the polling thread; the connection record; the user
   pointer; the user int). A worker's connection is closed when it returns. */
typedef void (*YSQT_func_conexao)(YTHREAD_ctrl* thread, YSQT_ctrl* conexao, void* usuario, int valor);

/* Listens on the port at the local address (its port is replaced), with a
   deadline of the given seconds for the poll. With workers > 0 each accepted
   connection runs corpo on a detached worker, at most that many at once;
   further connections are closed at once. 0 listening; 1 no socket; 2 bind
   failed; 3 listen failed; 6 no address given. */
int YSQT_dispara_srv_listen(YSQT_ctrl* r, const YSQT_ender* local, uint16_t porta, int segundos, int workers,
                            YSQT_func_conexao corpo, void* usuario, int valor);

/* YSQT_dispara_srv_listen with 0 workers (the poll form). */
int YSQT_dispara_listen(YSQT_ctrl* r, const YSQT_ender* local, uint16_t porta, int segundos);

/* Polls a listening record. 1 a connection was handed over in saida (a record
   prepared by YSQT_inicializa, now holding the socket and the peer address;
   the caller serves and releases it); 0 nothing handed over yet; 2 not
   listening; 3 deadline passed. With a callback, the connection first goes
   to the callback on a thread of its own: synchronously (flags 0) a later
   poll hands it over once the callback returned; asynchronously (flags bit 0)
   it belongs to the callback and is closed when the callback returns. */
int YSQT_ve_listen_acabou_mt(YSQT_ctrl* r, YSQT_ctrl* saida, int flags, YSQT_func_conexao callback, void* usuario,
                             int valor);
#define YSQT_LISTEN_ASSINCRONO 1

/* YSQT_ve_listen_acabou_mt with flags 0 and no callback. */
int YSQT_ve_se_listen_acabou(YSQT_ctrl* r, YSQT_ctrl* saida);

/* 0; stops the accept thread and sets the deadline. Running workers and
   callbacks go on. */
int YSQT_dispara_aborlisten(YSQT_ctrl* r, int segundos);

/* 1; closes the listening socket. */
int YSQT_ve_se_aborlisten_acabou(YSQT_ctrl* r);

/* ---- Accept server ---- */

typedef struct {
  uint16_t porta;
  int workers;
  YSQT_func_conexao corpo;
  void* usuario;
  int valor;
  char endereco[36];     /* local address text; filled on first activation when empty */
  YSQT_ctrl* escuta;     /* listening record, made at the first activation */
  YSQT_ender* local;     /* local address, made at the first activation */
  int ativo;
} YSQSRV_ctrl;

#define YSQSRV_OK 0
#define YSQSRV_SEM_MEMORIA 1
#define YSQSRV_FALHOU_LISTEN 1
#define YSQSRV_PORTA_ZERO 10
#define YSQSRV_TAM_CTRL_ZERO 11
#define YSQSRV_SEM_MEMORIA_CTRL 12
#define YSQSRV_TAM_ENDER_ZERO 13
#define YSQSRV_SEM_MEMORIA_ENDER 14
#define YSQSRV_SEM_ENDERECO 161
#define YSQSRV_ENDERECO_INVALIDO 163

/* Makes a server object into *out: 0, or 1 out of memory. Freed by
   YSQSRV_destroi. */
int YSQSRV_cria(YSQSRV_ctrl** out, uint16_t porta, int workers, YSQT_func_conexao corpo, void* usuario, int valor);

/* Listens on the host's own address: 0 listening (or already active);
   1 listening failed; 10 port 0; 11, 13 the record sizes are 0; 12, 14 out of
   memory; 161 no local address; 163 the address text is not IPv4. */
int YSQSRV_ativa(YSQSRV_ctrl* s);

/* 0; stops listening (the object can be activated again). */
int YSQSRV_desativa(YSQSRV_ctrl* s);

/* 0; releases everything as YSQT_encerra does (ending the connections of
   running workers and waiting for them) and nulls *ps. */
int YSQSRV_destroi(YSQSRV_ctrl** ps);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
