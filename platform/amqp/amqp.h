/* Stand-in of the AMQP wrapper library "libyvamqp.so.u64": the YRABBIT_*
   functions that the message-queue facade binds by name, served by a small
   broker inside the process instead of a network connection. It offers no
   YRABBIT_ultimo_status, as the real wrapper does not.

   The in-process broker routes like a direct exchange: a message published
   to an exchange with a routing key reaches every queue bound to that
   exchange with an equal key. Receiving never waits: with nothing queued it
   answers the time-out code at once.

   Scripting through the environment, read at every call:
   - YRABBIT_FAKE_FALHAS="conecta=29108,envia_msg=29115,...": the named
     functions (the part of the name after YRABBIT_) answer that code and do
     nothing else;
   - YRABBIT_FAKE_USUARIO / YRABBIT_FAKE_SENHA: when set, the credentials a
     connection must give, else 29109 (login refused). */
#ifndef YV_AMQP_STANDIN_H
#define YV_AMQP_STANDIN_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YRABBIT_ERR_TEMPO 29101       /* time-out of the client library */
#define YRABBIT_ERR_RECEBE 29102      /* other failure while receiving */
#define YRABBIT_ERR_MEMORIA 29105     /* no memory for the handle */
#define YRABBIT_ERR_NULO 29106        /* conecta: null handle */
#define YRABBIT_ERR_ABRIU 29108       /* the socket did not open */
#define YRABBIT_ERR_LOGIN 29109       /* login refused */
#define YRABBIT_ERR_DESC_NULO 29111   /* desconecta: null handle */
#define YRABBIT_ERR_CANAL_FECHA 29112 /* channel close failed (not connected) */
#define YRABBIT_ERR_PUBLICA 29115     /* the publish call failed */
#define YRABBIT_ERR_DESVINCULA 29118  /* unbind failed */
#define YRABBIT_ERR_DECLARA 29119     /* queue declaration failed */

/* Allocates a handle into *h: 0, or 29105 (*h null). */
int YRABBIT_cria(void** h);
/* Frees *h (its queues go with it) and sets it to null. */
void YRABBIT_destroi(void** h);
/* Connects: 0; 29106 null handle; 29108 no host name; 29109 credentials
   other than the scripted ones. */
int YRABBIT_conecta(void* h, long segundos, const char* host, int porta, const char* usuario,
                    const char* senha);
/* 0; 29111 null handle; 29112 not connected. */
int YRABBIT_desconecta(void* h);
/* Routes the text to the queues bound to the exchange with the key: 0;
   29115 not connected or null texts. */
int YRABBIT_envia_msg(void* h, const char* exchange, const char* chave, const char* msg);
/* Declares a queue for the handle and binds it: 0; 29119 not connected. */
int YRABBIT_cria_fila_msg(void* h, const char* exchange, const char* chave);
/* Removes the handle's bindings of the exchange for the key: 0; 29118 not
   connected. */
int YRABBIT_desvincula_fila(void* h, const char* exchange, const char* chave);
/* The oldest message of the handle's queues as a new text (freed with
   YRABBIT_free) and its length: 0; 29101 nothing queued; 29102 not
   connected or null pointers. */
int YRABBIT_recebe_msg(void* h, long segundos, char** texto, int* tamanho);
/* Frees a received text and sets the pointer to null. */
void YRABBIT_free(char** texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
