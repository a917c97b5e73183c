/* AMQP wrapper: publish text messages to an AMQP 0-9-1 broker and consume
   them, over the RabbitMQ C client, in a handful of plain calls with numeric
   result codes. The message-queue facade (formats/msgqueue) loads this
   library by its file name "libyvamqp.so.u64" and binds these functions by
   name; it also looks for YRABBIT_ultimo_status, which is not offered here.

   Calling order: YRABBIT_cria, YRABBIT_conecta, then YRABBIT_envia_msg
   and/or YRABBIT_cria_fila_msg followed by YRABBIT_recebe_msg (each text
   freed with YRABBIT_free), then YRABBIT_desconecta and YRABBIT_destroi. A
   disconnected context can be connected again. All broker work uses
   channel 1. No configuration, no log, no threads, no locks: a context is
   used by one thread at a time.

   No call waits for ever on a broker that stops answering: every round
   trip (a publish's check that the broker took it, the queue calls, the
   disconnect, the channel of the connect) and every wait for room to send
   (a publish the broker does not read) gives up after the seconds the
   context was connected with (at least 1), the receive after its own
   seconds, the login after the client library's 12 s. A round trip or a
   send that gives up, or finds the connection broken, answers 29108
   (YRABBIT_ERR_ABRE) and leaves the context not connected: every call then
   answers as on a context never connected, until YRABBIT_conecta connects
   it again (nothing reconnects by itself). A message whose publish
   answered 29108 may still have reached the broker. */
#ifndef YV_YRABBIT_H
#define YV_YRABBIT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YRABBIT_OK 0
#define YRABBIT_ERR_TEMPO 29101            /* the client library's time-out (its status -13): a
                                              receive that got nothing, the login */
#define YRABBIT_ERR_RECEBE 29102           /* receiving failed, or the context is not connected */
#define YRABBIT_ERR_MEMORIA 29105          /* no memory for the context */
#define YRABBIT_ERR_CONECTA_NULO 29106     /* YRABBIT_conecta without a context */
#define YRABBIT_ERR_SOCKET 29107           /* the TCP socket object could not be made */
#define YRABBIT_ERR_ABRE 29108             /* the socket could not be opened (nothing listening, no
                                              host), or the connection was lost: the broker left a
                                              call unanswered for the connect's seconds */
#define YRABBIT_ERR_LOGIN 29109            /* the login failed (refused credentials) */
#define YRABBIT_ERR_CANAL 29110            /* the channel could not be opened */
#define YRABBIT_ERR_DESCONECTA_NULO 29111  /* YRABBIT_desconecta without a context */
#define YRABBIT_ERR_FECHA_CANAL 29112      /* closing the channel failed, or not connected */
#define YRABBIT_ERR_FECHA_CONEXAO 29113    /* closing the connection failed */
#define YRABBIT_ERR_DESTROI_CONEXAO 29114  /* destroying the connection state failed */
#define YRABBIT_ERR_PUBLICA 29115          /* publishing failed, or not connected */
#define YRABBIT_ERR_DESVINCULA_DECLARA 29116 /* declaring the queue failed (unbinding), or not connected */
#define YRABBIT_ERR_DESVINCULA_MEMORIA 29117 /* no memory for the queue name (unbinding) */
#define YRABBIT_ERR_DESVINCULA 29118       /* unbinding failed */
#define YRABBIT_ERR_FILA_DECLARA 29119     /* declaring the consumer queue failed, or not connected */
#define YRABBIT_ERR_FILA_MEMORIA 29120     /* no memory for the queue name (consumer queue) */
#define YRABBIT_ERR_VINCULA 29121          /* binding failed */
#define YRABBIT_ERR_CONSOME 29122          /* starting the consumer failed */
#define YRABBIT_ERR_EXCECAO 29123          /* the broker answered a call with an exception */
#define YRABBIT_ERR_RESPOSTA 29124         /* a call got no reply, or one of an unknown kind */

/* The context: the client library's connection and the result, error code
   and error text of the last checked call. Opaque. */
typedef struct YRABBIT_CTX YRABBIT_CTX;

/* Allocates a context into *ctx: 0; 29105 (*ctx null). */
int YRABBIT_cria(YRABBIT_CTX** ctx);

/* Frees the context (closing a connection still open) and empties *ctx;
   nothing for a null or empty pointer. */
void YRABBIT_destroi(YRABBIT_CTX** ctx);

/* Opens a TCP connection to host:porta within `segundos`, logs in to the
   virtual host "/" with PLAIN credentials (no channel limit, frames of
   131072 bytes, no heartbeat) and opens channel 1. A connection still open
   on the context is dropped first. `segundos` also bounds every later
   round trip of the context (see above). 0; 29106 no context; 29107; 29108
   no host, nothing listening or no answer in time; 29109 the login failed,
   the broker's refusal included; 29110; 29101 the login not answered in
   the client library's time; 29124 for the login and the channel, 29123
   for the channel; 29108 also for a port outside 1-65535. A failed
   connect leaves the context not connected. */
int YRABBIT_conecta(YRABBIT_CTX* ctx, long segundos, const char* host, int porta, const char* usuario,
                    const char* senha);

/* Closes channel 1 and the connection (reply code 200) and destroys the
   connection state; a failed step stops there. 0; 29111 no context; 29112
   (also when not connected); 29113; 29114; 29123, 29124; 29108 the
   connection was lost (the context is not connected then). */
int YRABBIT_desconecta(YRABBIT_CTX* ctx);

/* Publishes the text (without its NUL) to the exchange with the routing
   key, not mandatory, not immediate, content type "text/plain", persistent
   (delivery mode 2), then waits until the broker has taken it. 0; 29115
   the publish failed, the broker refused it (no such exchange), not
   connected, or a null text; 29108 the broker did not take it or answer
   within the connect's seconds, or the connection broke: the context is
   then not connected.
   Whenever the broker answers a call by closing channel 1 (a refused
   publish, an exception: 29123 for the other calls), the channel is opened
   again for the next call; the consumer queues made on it are gone and are
   made again with YRABBIT_cria_fila_msg. A connection the broker closed
   leaves the context not connected. */
int YRABBIT_envia_msg(YRABBIT_CTX* ctx, const char* exchange, const char* chave, const char* mensagem);

/* Declares a queue the broker names (not durable, not exclusive, deleted
   when unused), binds it to the exchange with the key and consumes from it
   without acknowledgements. 0; 29119 the declaration failed, not
   connected, or a null text; 29120; 29121; 29122; 29123, 29124; 29108 the
   connection was lost (not connected then). */
int YRABBIT_cria_fila_msg(YRABBIT_CTX* ctx, const char* exchange, const char* chave);

/* Declares a queue as YRABBIT_cria_fila_msg does, unbinds that new queue
   from the exchange for the key and deletes it again; a queue made earlier
   by YRABBIT_cria_fila_msg keeps its binding. 0; 29116 the declaration
   failed, not connected, or a null text; 29117; 29118 the unbinding or the
   deletion failed; 29123, 29124; 29108 the connection was lost (not
   connected then). */
int YRABBIT_desvincula_fila(YRABBIT_CTX* ctx, const char* exchange, const char* chave);

/* Waits up to `segundos` for the next message delivered to the context's
   consumer queues: 0 with a new NUL-terminated copy of its body in *texto
   (freed with YRABBIT_free; null when it could not be allocated) and its
   length in *tamanho; 29101 nothing came in time (*texto untouched); 29102
   other failures, not connected, null pointers, or a body longer than an
   int can say (taken off the queue, *texto untouched); 29123; 29124. */
int YRABBIT_recebe_msg(YRABBIT_CTX* ctx, long segundos, char** texto, int* tamanho);

/* Frees a text of YRABBIT_recebe_msg and empties *texto; nothing for a null
   or empty pointer. */
void YRABBIT_free(char** texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
