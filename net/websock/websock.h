/* A small WebSocket server and client over IPv4 TCP (protocol versions 0 =
   hixie-76, 4 to 8 = hybi-04 to 08, and 13 = RFC 6455), with plain HTTP GET
   and POST requests beside it, for the POS and the layers built on it.

   No threads: the caller creates a context, then calls the service pass
   YWSOCK_escala from its main loop. Each pass polls every socket of the
   context, accepts connections, reads and parses input and reports every
   event through the callback of the session's protocol, all on the calling
   thread. Sockets never block a pass: a connect under way, a proxy's answer
   or a server's handshake answer that came in part are taken up again on
   later passes. A context and its sessions are used by one thread at a time;
   callbacks may call every export (except YWSOCK_destroi of their own
   context) for their own and other sessions of the context.

   Header values keep a bare LF (a CR ends them); a server handshake whose
   answer would repeat a value holding a CR or LF (the hixie-76 Origin, Host
   and path, the protocol) is refused and the session closed, so no text of
   a client's becomes a line of the answer.

   Ownership: a context lives from YWSOCK_cria_contexto(N) to YWSOCK_destroi
   and owns the listening socket, every session and their user areas. The
   caller owns the protocol table's callbacks, its names (which must outlive
   the context) and the application pointer.

   Logging goes to the channel "LGYWSOCK" (daily files). Every entry has a
   level and is written only when the level in force (the context's, or the
   library's global level for the global forms) is at least that level: 0
   context creation and the listening socket; 1 the life of sessions and
   requests; 3 socket, protocol and frame errors; 6 dumps of received frames;
   9 the client handshake and the parser's dumps; 30 dumps of everything
   sent. The global level starts at 0 and a context takes it at creation. */
#ifndef YV_WEBSOCK_H
#define YV_WEBSOCK_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct YWSOCK_CTX YWSOCK_CTX;
typedef struct YWSOCK_CNX YWSOCK_CNX;

/* Callback reasons (see YWSOCK_callback). */
#define YWSOCK_CALLBACK_SERVER_ESTABLISHED 0  /* server session answered the handshake; usuario: new user area */
#define YWSOCK_CALLBACK_CLIENT_ESTABLISHED 1  /* client session accepted the answer; usuario: new user area */
#define YWSOCK_CALLBACK_CLOSED 2              /* an established session is being closed (still valid) */
#define YWSOCK_CALLBACK_SERVER_RECEIVE 3      /* payload on a server session; a NUL follows it */
#define YWSOCK_CALLBACK_CLIENT_RECEIVE 4      /* payload (or a ping's payload) on a client session */
#define YWSOCK_CALLBACK_CLIENT_PONG 5         /* a pong on a client session, with its payload */
#define YWSOCK_CALLBACK_WRITABLE 6            /* writable, after YWSOCK_x_callback_on_writable */
#define YWSOCK_CALLBACK_HTTP_REQUEST 7        /* plain GET or POST; in: path (POST: path "?" body) */
#define YWSOCK_CALLBACK_BROADCAST 8           /* YWSOCK_protoc_broadcast: in, len are the caller's */
#define YWSOCK_CALLBACK_CLIENT_HANDSHAKE_FAILED 9 /* the server's answer was refused; closed next */
#define YWSOCK_CALLBACK_ACCEPT_FILTER 10      /* new TCP connection; usuario: its descriptor (intptr_t) */
#define YWSOCK_CALLBACK_PROTOCOL_FILTER 11    /* upgrade naming this protocol; usuario: YWSOCK_TOKEN[20] */
#define YWSOCK_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER 12 /* in: char** write position, len: room left */

/* Called with the session concerned, a reason above, the session's user
   area (or what the reason says), a data pointer and a byte count. The
   result counts for reasons 7 (nonzero is logged as a failure), 10 and 11
   (nonzero refuses the connection); it is ignored for the others. Reasons 7,
   10 and 12 go to the first protocol of the context (protocol 0), which also
   serves client sessions whose server names no protocol. */
typedef int (*YWSOCK_callback)(YWSOCK_CNX* sessao, int motivo, void* usuario, void* in, size_t tamanho);

/* One protocol: a name (null matches upgrades without a protocol header),
   its callback (entries without one are skipped at creation) and the size
   of the user area each of its sessions gets (uninitialised) when its
   handshake completes; 0 gives none. */
typedef struct {
  const char* nome;
  YWSOCK_callback callback;
  size_t tamanho_usuario;
} YWSOCK_PROTOCOLO;

/* One header value of the request (or, on a client, of the answer) being
   parsed: NUL-terminated text, its length and the buffer's capacity; a null
   texto means the header was not seen. Reason 11 gets the session's table of
   YWSOCK_TOTAL_TOKENS of them, indexed by the WSI_TOKEN_ numbers. */
typedef struct {
  char* texto;
  int tamanho;
  int capacidade;
} YWSOCK_TOKEN;

#define WSI_TOKEN_GET 0             /* "GET ": the request path */
#define WSI_TOKEN_POST 1            /* "POST ": the request path */
#define WSI_TOKEN_BODY 2            /* the bytes after the header */
#define WSI_TOKEN_CONTENT_LENGTH 3
#define WSI_TOKEN_HOST 4
#define WSI_TOKEN_CONNECTION 5
#define WSI_TOKEN_KEY1 6
#define WSI_TOKEN_KEY2 7
#define WSI_TOKEN_PROTOCOL 8
#define WSI_TOKEN_UPGRADE 9
#define WSI_TOKEN_ORIGIN 10         /* "Origin:" or "Sec-WebSocket-Origin:" */
#define WSI_TOKEN_DRAFT 11
#define WSI_TOKEN_CHALLENGE 12      /* the bytes after the empty line (hixie-76) */
#define WSI_TOKEN_KEY 13
#define WSI_TOKEN_VERSION 14
#define WSI_TOKEN_SWORIGIN 15       /* never filled: kept in WSI_TOKEN_ORIGIN */
#define WSI_TOKEN_EXTENSIONS 16
#define WSI_TOKEN_ACCEPT 17
#define WSI_TOKEN_NONCE 18
#define WSI_TOKEN_HTTP 19           /* "HTTP/1.1 ": the status of a server's answer */
#define YWSOCK_TOTAL_TOKENS 20

/* Limits. A header value longer than YWSOCK_MAX_VALOR bytes, a body longer
   than YWSOCK_MAX_CORPO bytes, or a Content-Length above it closes the
   session. */
#define YWSOCK_MAX_CONEXOES 10      /* table slots of a context, listening socket included */
#define YWSOCK_MAX_PROTOCOLOS 4
#define YWSOCK_MAX_VALOR 8192
#define YWSOCK_MAX_CORPO 65536
#define YWSOCK_MAX_PEDACO 4096      /* payload is delivered in pieces of at most this; the
                                       largest fragmented message: a fragment announcing more
                                       closes the session with 1009 at its header */

/* Context options. */
#define YWSOCK_OPCAO_SEM_MASCARA 0x01 /* client frames unmasked; no version-4 frame keys */

/* Write kinds of YWSOCK_x_envia (low 4 bits) and its flags. */
#define YWSOCK_ENVIA_TEXTO 0
#define YWSOCK_ENVIA_BINARIO 1
#define YWSOCK_ENVIA_HTTP 2         /* raw bytes, no frame: only as the whole argument */
#define YWSOCK_ENVIA_FECHA 3
#define YWSOCK_ENVIA_PING 4
#define YWSOCK_ENVIA_PONG 5
#define YWSOCK_ENVIA_CONTINUACAO 6
#define YWSOCK_ENVIA_SEM_FIM 0x40   /* FIN clear: more fragments follow (then kind 6) */
#define YWSOCK_ENVIA_SEM_MASCARA 0x80 /* a client frame goes with an all-zero mask */

/* Writable bytes a framed send needs in front of its data (one more is
   needed behind it). */
#define YWSOCK_PRE_RESERVA 14

/* Results of YWSOCK_escala. */
#define YWSOCK_ESCALA_OK 0
#define YWSOCK_ESCALA_FALHA 1

/* ---- Contexts and the service pass ---------------------------------- */

/* A new context: listening on every local address at porta (0: a client-
   only context without a listening socket), with the first 4 entries of
   protocolos (quantos of them) that have a callback, the options above, the
   application pointer every session carries, and maximo connections
   (clamped to 3..10, the listening socket included). When the environment
   variable http_proxy is set it must read host:port, and client sessions
   then tunnel through that proxy. Null on any failure: the base64
   self-test, no memory, no protocol with a callback, the local host name
   not resolved, http_proxy without ':', or the port not bound. Also null
   for an http_proxy of 256 characters or more, which was cut to 255 and
   could end inside its port, taking another port. */
YWSOCK_CTX* YWSOCK_cria_contextN(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes,
                                 void* aplic, int maximo);
/* The same with 10 connections. */
YWSOCK_CTX* YWSOCK_cria_contexto(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes,
                                 void* aplic);

/* YWSOCK_cria_contexto, secured when ssl is nonzero: every session then
   speaks TLS (on accept and on connect) with the PEM certificate and private
   key files given. Null when they cannot be loaded, never a plain context in
   their place. With ssl 0 it is YWSOCK_cria_contexto. */
YWSOCK_CTX* YWSOCK_cria_ssl_contexto(int porta, const YWSOCK_PROTOCOLO* protocolos, int quantos, int opcoes,
                                     void* aplic, int ssl, const char* certificado, const char* chave);

/* One service pass, waiting at most timeout_ms for input (negative: without
   limit). YWSOCK_ESCALA_OK after a normal pass (also when nothing came, or
   the poll failed); YWSOCK_ESCALA_FALHA for a null context, a context
   without any socket, a pending client handshake that could not be sent, or
   a failed listening socket. Sessions idle beyond their time-out are closed
   here: 6 s after an accept without a request, 5 s for a proxy's or
   server's answer, 120 s after the last receive (or raw send) unless a
   frame was sent since. */
int YWSOCK_escala(YWSOCK_CTX* ctx, int timeout_ms);

/* Closes every session (server sessions with a close frame of status 1001,
   established client sessions with an empty one; established sessions get
   reason 2 first) and frees the context. Null does nothing. */
void YWSOCK_destroi(YWSOCK_CTX* ctx);

/* ---- Sessions ------------------------------------------------------- */

/* Ask for writable callbacks (reason 6): each request gives up to four, on
   passes that find the socket writable. Return 0 (also for a null session). */
int YWSOCK_x_callback_on_writable(YWSOCK_CNX* sessao);
int YWSOCK_callback_on_writable(YWSOCK_CNX* sessao);
/* The same for every session whose protocol has the name of protocolo. 0. */
int YWSOCK_protoc_callback_on_writable(YWSOCK_CTX* ctx, const YWSOCK_PROTOCOLO* protocolo);
/* Calls reason 8 with dados and tamanho on every established session whose
   protocol has the name of protocolo; sends nothing itself. 0. */
int YWSOCK_protoc_broadcast(YWSOCK_CTX* ctx, const YWSOCK_PROTOCOLO* protocolo, void* dados, size_t tamanho);
/* 1 when an established session has that protocol's name, else 0. */
int YWSOCK_protoc_tem_conexao(YWSOCK_CTX* ctx, const YWSOCK_PROTOCOLO* protocolo);
/* recebe 0 leaves the session's input waiting in the system (no reasons 3
   and 4), nonzero takes it again. 0; 1 when the session is not in a
   context's table. */
int YWSOCK_controla_fluxo_rx(YWSOCK_CNX* sessao, int recebe);

/* Getters; null (or 0 / -1 for the descriptor) for a null argument. The
   protocol is the context's copy of the entry (null before a client's
   handshake ends); bytes_restantes is what is still to come of the frame
   being received, so a receive callback tells the last piece by 0. */
void* YWSOCK_pega_ptr_aplic(YWSOCK_CNX* sessao);
YWSOCK_CTX* YWSOCK_pega_contexto(YWSOCK_CNX* sessao);
int YWSOCK_pega_handle_do_soquete(YWSOCK_CNX* sessao);
const YWSOCK_PROTOCOLO* YWSOCK_pega_protocolo(YWSOCK_CNX* sessao);
const char* YWSOCK_nome_do_host_local(YWSOCK_CTX* ctx);
uint64_t YWSOCK_bytes_restantes_no_pacote(YWSOCK_CNX* sessao);

/* ---- Client --------------------------------------------------------- */

/* Opens a client session to endereco (host name or IPv4 text) at porta and
   returns it, or null. path and host are required; origin and protocolos
   (names separated by commas) may be null; versao is 0, 4 to 8 or 13 (-1
   means 13), anything else fails at once. Without a proxy the handshake
   request goes out in one pass of up to 400 ms run here; null when that pass
   already closed the session. With a proxy the session is returned while
   the tunnel is made. The handshake completes in later passes with reason 1,
   or reason 9 and a close. Null too when the context's table is full, and,
   with nothing sent, when endereco, path, host, origin or protocolos holds a
   CR or LF (each goes into a line of the request). */
YWSOCK_CNX* YWSOCK_cli_conecta(YWSOCK_CTX* ctx, const char* endereco, int porta, const char* path,
                               const char* host, const char* origin, const char* protocolos, int versao);

/* ---- Sending -------------------------------------------------------- */

/* Sends tamanho bytes at dados as one frame of the kind and flags above for
   the session's protocol version (a client masks it in place), or, with
   YWSOCK_ENVIA_HTTP, as raw bytes. The YWSOCK_PRE_RESERVA bytes in front of
   dados and one byte behind must be writable. A length of 0 sends nothing,
   except a close frame. 0 when the bytes went out (or there was nothing to
   send); -1 when the send failed or the socket took nothing for 5 s, a frame was
   asked of a session that is not established, the kind is unknown, or the
   frame does not fit the reserve (a close frame of more than 65533 bytes
   with a close status). A failed send leaves the session as it is. */
int YWSOCK_x_envia(YWSOCK_CNX* sessao, unsigned char* dados, size_t tamanho, int tipo);
int YWSOCK_envia(YWSOCK_CNX* sessao, unsigned char* dados, size_t tamanho, int tipo);

/* ---- Log ------------------------------------------------------------ */

/* Sets the global level (a negative one only reads); answers the previous. */
int YWSOCK_log_muda_nivel(int nivel);
void YWSOCK_log_print(int nivel, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YWSOCK_log_p_lista_print(int nivel, const char* formato, va_list args);
void YWSOCK_log_lista_print(int nivel, const char* formato, va_list args);
void YWSOCK_log_dump(int nivel, const char* titulo, const void* dados, int tamanho);
void YWSOCK_log_txt_dump(int nivel, const char* titulo, const void* dados, int tamanho);
/* Adds the channel's files to the archive session. */
void YWSOCK_log_zipa(YZIP_holder* sessao);

/* The same with a context's level and identity ("[identity]" before each
   line, or as a dump's first title); a null context takes the global level
   and no identity. */
void YWSOCK_ctx_log_print(YWSOCK_CTX* ctx, int nivel, const char* formato, ...)
    __attribute__((format(printf, 3, 4)));
void YWSOCK_ctx_log_p_lista_print(YWSOCK_CTX* ctx, int nivel, const char* formato, va_list args);
void YWSOCK_ctx_log_lista_print(YWSOCK_CTX* ctx, int nivel, const char* formato, va_list args);
void YWSOCK_ctx_log_dump(YWSOCK_CTX* ctx, int nivel, const char* titulo, const void* dados, int tamanho);
void YWSOCK_ctx_log_txt_dump(YWSOCK_CTX* ctx, int nivel, const char* titulo, const void* dados, int tamanho);
/* The identity becomes "x<context address in hex>-" and nome, 31
   characters in all; a null nome removes it. */
void YWSOCK_ctx_log_muda_identif(YWSOCK_CTX* ctx, const char* nome);
/* Sets the context's level (a negative one only reads); answers the
   previous one, 0 for a null context. */
int YWSOCK_ctx_log_muda_nivel(YWSOCK_CTX* ctx, int nivel);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
