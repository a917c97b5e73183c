/* Message-queue facade: publish to and consume from an AMQP broker without
   linking the AMQP client. The YFILAMSG_* calls load the AMQP wrapper
   "libyvamqp.so.u64" by name on first use and forward each call to the
   wrapper function of the same role; the YFILAP_* calls keep the broker
   connection parameters, read from "YFILAMSG.CFG", from XML or set by
   calls, completed with defaults, written as XML and described as text.

   Every failure is a code of 25300-25358; the wrapper's own result reaches
   the caller through the status pointer. The user name, routing key and
   password stand in the configuration file only scrambled (reversible, not
   encrypted), so the file is written readable by its owner only. Nothing
   here logs, and descriptions mask the password. No locks: the binder set
   and the cached local address are used from one thread. */
#ifndef YV_MSGQUEUE_H
#define YV_MSGQUEUE_H

#include "dict.h"
#include "yxml.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YFILAMSG_OK 0
#define YFILAMSG_ERR_CONJUNTO 25300       /* the binder set cannot be created */
#define YFILAMSG_ERR_BIBLIOTECA 25301     /* the wrapper cannot be registered in the set */
#define YFILAMSG_ERR_INICIALIZACAO 25302  /* an earlier initialisation failed */
#define YFILAP_ERR_MEMORIA 25303          /* no memory for the record or a text */
#define YFILAP_ERR_NULO 25304             /* null parameter record */
/* Per forwarded function: symbol not registered, function not obtained,
   wrapper answered non-zero. */
#define YFILAMSG_ERR_CRIA_REG 25310
#define YFILAMSG_ERR_CRIA_FUNC 25311
#define YFILAMSG_ERR_CRIA 25312
#define YFILAMSG_ERR_DESTROI_REG 25313
#define YFILAMSG_ERR_DESTROI_FUNC 25314
#define YFILAMSG_ERR_CONECTA_REG 25315
#define YFILAMSG_ERR_CONECTA_FUNC 25316
#define YFILAMSG_ERR_CONECTA 25317
#define YFILAMSG_ERR_DESCONECTA_REG 25318
#define YFILAMSG_ERR_DESCONECTA_FUNC 25319
#define YFILAMSG_ERR_DESCONECTA 25320
#define YFILAMSG_ERR_ENVIA_REG 25321
#define YFILAMSG_ERR_ENVIA_FUNC 25322
#define YFILAMSG_ERR_ENVIA 25323
#define YFILAMSG_ERR_CRIA_FILA_REG 25324
#define YFILAMSG_ERR_CRIA_FILA_FUNC 25325
#define YFILAMSG_ERR_CRIA_FILA 25326
#define YFILAMSG_ERR_LIBERA_REG 25327
#define YFILAMSG_ERR_LIBERA_FUNC 25328
#define YFILAMSG_ERR_RECEBE_REG 25329
#define YFILAMSG_ERR_RECEBE_FUNC 25330
#define YFILAMSG_ERR_RECEBE 25331
#define YFILAMSG_ERR_DESVINCULA_REG 25332
#define YFILAMSG_ERR_DESVINCULA_FUNC 25333
#define YFILAMSG_ERR_DESVINCULA 25334
#define YFILAMSG_ERR_STATUS_REG 25335
#define YFILAMSG_ERR_STATUS_FUNC 25336
/* XML form. */
#define YFILAP_ERR_XML_ABRE 25340
#define YFILAP_ERR_XML_CAMPO 25341
#define YFILAP_ERR_XML_FECHA 25342
#define YFILAP_ERR_XML_HOSTNAME 25343 /* 25343-25348: child missing */
#define YFILAP_ERR_XML_PORT 25344
#define YFILAP_ERR_XML_EXCHANGE 25345
#define YFILAP_ERR_XML_ROUTINGKEY 25346
#define YFILAP_ERR_XML_USUARIO 25347
#define YFILAP_ERR_XML_SENHA 25348
/* Configuration. */
#define YFILAP_ERR_CFG_HOSTNAME 25349 /* 25349-25354: key missing */
#define YFILAP_ERR_CFG_PORT 25350
#define YFILAP_ERR_CFG_EXCHANGE 25351
#define YFILAP_ERR_CFG_ROUTINGKEY 25352
#define YFILAP_ERR_CFG_USUARIO 25353
#define YFILAP_ERR_CFG_SENHA 25354
#define YFILAP_ERR_CFG_VAZIO 25355      /* file missing or without entries; also a failed write */
#define YFILAP_ERR_DICIONARIO 25356     /* no dictionary could be created */
#define YFILAP_ERR_SEM_IP_LOCAL 25357   /* no local address for the default host */
#define YFILAP_ERR_NADA_A_GRAVAR 25358  /* no value given to write */

/* The wrapper's time-out code, which YFILAMSG_recebe_msg takes as "no
   message". */
#define YFILAMSG_WRAPPER_TEMPO 29101

/* Environment variables holding the default broker user name and password
   that YFILAP_carrega_defaults applies; there is no built-in value, and
   with none set the fields stay unset. */
#define YFILAP_VAR_USUARIO "YFILAMSG_USUARIO_DEFAULT"
#define YFILAP_VAR_SENHA "YFILAMSG_SENHA_DEFAULT"

/* ---- Forwarding to the wrapper. Each makes sure the binder set exists
   (first call: 25300, 25301; after a failed first call 25302 until
   YFILAMSG_termina), binds its function (its own two codes above: a missing
   wrapper gives the second) and calls it; `status`, when not null, receives
   the wrapper's own result, and a non-zero result gives the function's
   third code. Handles are the wrapper's, opaque here. ---- */

/* Creates the binder set: 0, 25300, 25301, or 25302 after a failed try. */
int YFILAMSG_inicializa(void);

/* Destroys the binder set, unloading the wrapper, and forgets an earlier
   failed try. */
void YFILAMSG_termina(void);

/* A new broker handle into *handle. */
int YFILAMSG_cria(int* status, void** handle);

/* Frees *handle and sets it to null; 0 once the wrapper was called. */
int YFILAMSG_destroi(void** handle);

/* Connects within `segundos`; then, when `ultimo` is given, asks
   YFILAMSG_ultimo_status into it (the system's wrapper lacks that function,
   so `ultimo` is left unwritten). Answers the connection's result. */
int YFILAMSG_x_conecta(int* status, int* ultimo, void* handle, int segundos, const char* host, int porta,
                       const char* usuario, const char* senha);

/* YFILAMSG_x_conecta without `ultimo`. */
int YFILAMSG_conecta(int* status, void* handle, int segundos, const char* host, int porta, const char* usuario,
                     const char* senha);

int YFILAMSG_desconecta(int* status, void* handle);

/* Publishes the text (without its NUL) to the exchange with the routing key. */
int YFILAMSG_envia_msg(int* status, void* handle, const char* exchange, const char* chave, const char* msg);

/* Declares a broker-named queue, binds it to the exchange with the key and
   starts consuming from it. */
int YFILAMSG_cria_fila_msg(int* status, void* handle, const char* exchange, const char* chave);

/* Removes a queue binding of the exchange for the key. */
int YFILAMSG_desvincula_fila(int* status, void* handle, const char* exchange, const char* chave);

/* Waits up to `segundos` for a message: 0 with a new text in *texto (freed
   with YFILAMSG_libera) and its length; when the time passes without one,
   0 with status 29101 and length 0; any other wrapper failure 25331. */
int YFILAMSG_recebe_msg(int* status, void* handle, int segundos, char** texto, int* tamanho);

/* Frees a received text and sets *texto to null; 0 once called. */
int YFILAMSG_libera(char** texto);

/* The wrapper's last status into *status; 0 once called. The system's
   wrapper does not offer it: 25336. */
int YFILAMSG_ultimo_status(int* status, void* handle);

/* ---- Connection parameters ---- */

/* The record: host, port, exchange, routing key, user name and password.
   All texts are owned copies, null while unset. */
typedef struct YFILAP YFILAP;

/* An empty record into *p: 0; 25303 no memory; 25304 null p. */
int YFILAP_cria(YFILAP** p);

/* Frees *p and its texts and sets *p to null; null ignored. */
void YFILAP_destroi(YFILAP** p);

/* Replace a text with a copy (null unsets it): 0; 25304 null record;
   25303 no memory (the field keeps its old value). */
int YFILAP_guarda_hostname(YFILAP* p, const char* texto);
int YFILAP_guarda_exchange(YFILAP* p, const char* texto);
int YFILAP_guarda_routingkey(YFILAP* p, const char* texto);
int YFILAP_guarda_usuario(YFILAP* p, const char* texto);
int YFILAP_guarda_senha(YFILAP* p, const char* texto);
/* 0; 25304 null record. */
int YFILAP_guarda_port(YFILAP* p, int porta);

/* The field; null (0 for the port) when unset or for a null record. The
   texts belong to the record. */
const char* YFILAP_pega_hostname(const YFILAP* p);
const char* YFILAP_pega_exchange(const YFILAP* p);
const char* YFILAP_pega_routingkey(const YFILAP* p);
const char* YFILAP_pega_usuario(const YFILAP* p);
const char* YFILAP_pega_senha(const YFILAP* p);
int YFILAP_pega_port(const YFILAP* p);

/* Stores all six in this order; 0 or the first failure. */
int YFILAP_guarda_parametros(YFILAP* p, const char* hostname, int porta, const char* exchange,
                             const char* routingkey, const char* usuario, const char* senha);

/* Copies the six fields of `origem` into `destino`; the result of the last
   copy; 25304 when either is null. */
int YFILAP_copia(YFILAP* destino, const YFILAP* origem);

/* 1 when the ports and the five texts are equal (unset counts as empty),
   else 0 (also when either record is null). */
int YFILAP_iguais(const YFILAP* a, const YFILAP* b);

/* Fills the unset fields: host with YFILAP_ip_local (25357 when there is
   none), port 5672, exchange "amq.direct", routing key "yfilap_%08lX" of the
   current time in seconds, user name and password from the environment
   variables YFILAP_VAR_USUARIO and YFILAP_VAR_SENHA when set. All are
   applied; 0 or the first failure (25303, 25304, 25357). */
int YFILAP_carrega_defaults(YFILAP* p);

/* Takes the keys hostname, port, exchange and the scrambled routingkey,
   usuario and senha from the dictionary. A missing key ends the reading
   with its code 25349-25354 (the keys before it stay stored) unless
   com_defaults is not 0: then missing keys are skipped and the defaults
   applied at the end, and their result is answered. A port that is not
   decimal digits of 0 to 65535 (blanks around allowed) ends the reading with
   25350 in either case, the port untouched. 25303, 25304. */
int YFILAP_extrai_def_de_ydic(YFILAP* p, YDIC* d, int com_defaults);
/* The same with defaults. */
int YFILAP_extrai_de_ydic(YFILAP* p, YDIC* d);

/* Reads the configuration file (null: "YFILAMSG.CFG") with case-blind keys
   and takes its keys as above. 25356 no dictionary; 25355 no entry read.
   With com_defaults the defaults are applied afterwards and their result is
   answered whatever the reading gave, except for a port that is no port
   (25350, as above). */
int YFILAP_pega_de_cfg(YFILAP* p, const char* arquivo, int com_defaults);
/* The same with defaults. */
int YFILAP_pega_descritor_de_cfg(YFILAP* p, const char* arquivo);

/* Writes the given values (each may be null) into the configuration file
   (null: "YFILAMSG.CFG") as scrambled entries, keeping its other entries.
   The file is replaced atomically and readable by its owner only. 0 done;
   25358 no value given (the file is untouched); 25356 no dictionary;
   25355 the file cannot be written, or a value is too long for the
   dictionary's scrambled form (YDIC_cript_guarda): then nothing is
   written, the other values given with it neither. */
int YFILAP_altera_def_em_cfg(const char* arquivo, const char* routingkey, const char* usuario,
                             const char* senha);

/* Takes the six fields from the children hostname, port, exchange,
   routingkey, usuario and senha of the element at `cursor` (-1 the root).
   A missing child gives its code 25343-25348 unless com_defaults is not 0:
   then it is skipped and the defaults applied at the end. A port child
   whose text is not decimal digits of 0 to 65535 answers 25344 in either
   case, the port untouched. 25303, 25304. */
int YFILAP_extrai_def_de_xml(YXML** xml, int cursor, YFILAP* p, int com_defaults);
/* The same without defaults. */
int YFILAP_extrai_de_xml(YXML** xml, int cursor, YFILAP* p);

/* Writes the element `nome` holding the six children, through an open
   XML writer: 0; 25340 the element cannot be opened; 25341 a child cannot
   be written, or the port is outside 0 to 65535 (nothing written); 25342 the element cannot be closed; 25304 null record. The
   password is written as it stands: protect the document. */
int YFILAP_gera_xml(YXML** xml, const YFILAP* p, const char* nome);

/* "host:port[exchange][routingkey][user][***]" into buf, cut to tam - 1
   characters; the last bracket is empty when no password is set. Answers
   buf (empty when no string buffer can be made, "*" when formatting
   fails); tam 0 or less writes nothing. */
char* YFILAP_descreve(const YFILAP* p, char* buf, int tam);

/* "host:port[routingkey]" into buf, as above. */
char* YFILAP_descr_resumido(const YFILAP* p, char* buf, int tam);

/* The numeric address of the first network interface other than "lo"
   holding an IPv4 or IPv6 address, looked up once per process; empty when
   there is none. */
const char* YFILAP_ip_local(void);

/* "YFILAMSG.CFG". */
const char* YFILAP_nome_cfg_default(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
