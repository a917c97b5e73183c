/* Remote payment terminal: the POS runs a card payment on a payment
   terminal server over TCP. The POS creates a session, configures the
   server and the display, sets the transaction parameters, connects, starts
   a session and then calls YPAYGO_Escalador from its main loop: each step
   receives the server's messages (display updates, PIN-pad data, receipt
   lines, the result) and hands them to the POS's callbacks, and forwards
   the keys and PIN-pad data the POS queued. Once the result has come the
   POS reads its fields and confirms or declines; the confirmation is kept
   in a persistent block (YPAYGO_nvmem) and sent again first at the start of
   every later session.

   Messages travel framed (YPGCOM_*): a two-byte length, high byte first,
   then the body; bodies of more than 1028 bytes close the connection.
   Nothing here starts threads or blocks: every wait polls the socket and
   calls YPAYGO_comunic_escalador, which does nothing in this library; a POS
   that defines a function of that name has its own run in every wait.
   Everything runs on the POS thread. Nothing is logged. */
#ifndef YV_YPAYGO_H
#define YV_YPAYGO_H

#include <stdint.h>

#include "nvblock.h"
#include "tcpframe.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Framing and connection ---- */

#define YPGCOM_MAX_CORPO 1028   /* longest body a received frame may announce */
#define YPGCOM_TAM_BUFFER 1038

/* Results of YPGCOM_conecta. */
#define YPGCOM_CON_BLOCOS 1     /* the socket blocks could not be made */
#define YPGCOM_CON_ENDERECO 2   /* address text and port do not form an address */
#define YPGCOM_CON_FALHOU 3     /* the connect could not start, or failed */
#define YPGCOM_CON_PRAZO 4      /* no answer within 3 seconds */
#define YPGCOM_CON_OUTRO 5      /* unexpected answer of the socket library */

/* Results of the sends and of YPGCOM_recebe_dados. */
#define YPGCOM_OK 0
#define YPGCOM_NADA 1           /* receive: nothing complete yet; send: failed or timed out */
#define YPGCOM_ERRO 2           /* receive: deadline passed or connection lost */
#define YPGCOM_DESCONECTADO 3
#define YPGCOM_ARGUMENTO 4

/* The framed connection: the TCP connection record and the receiver. */
typedef struct {
  YTAMTCP_CNX tcp;
  int32_t estado_rx;     /* 0 first length byte, 1 second, 2 body */
  int32_t esperado;      /* the body length announced */
  int32_t recebido;      /* body bytes received so far */
  unsigned char buffer[YPGCOM_TAM_BUFFER];  /* the body of the current message */
} YPGCOM_CNX;

/* Prepare the record, without or with a forced local port (the local host's
   address and that port are bound before connecting). */
void YPGCOM_cria(YPGCOM_CNX* cnx);
void YPGCOM_cria_com_port_forcado(YPGCOM_CNX* cnx, int porta_local);
/* While not connected: a port of 0-65535; a dotted IPv4 text. Else nothing. */
void YPGCOM_muda_port(YPGCOM_CNX* cnx, int porta);
void YPGCOM_muda_ip(YPGCOM_CNX* cnx, const char* endereco);

/* Connects (0 at once when connected): 0 or YPGCOM_CON_* (1 also for a null
   record); a failure leaves the record not connected. */
int YPGCOM_conecta(YPGCOM_CNX* cnx);
/* Closes the connection when connected; 0. */
int YPGCOM_desconecta(YPGCOM_CNX* cnx);
/* Disconnects and frees what the record holds; 0. */
int YPGCOM_destroi(YPGCOM_CNX* cnx);

/* Sends one frame within 5 seconds. The buffer holds 2 bytes reserved for
   the length, which are filled in, then the n body bytes: 0 sent; 1 failed
   or timed out; 3 not connected; 4 null record or buffer, n <= 0 or n above
   65535. YPGCOM_envia_dados takes the total (n + 2) instead. */
int YPGCOM_envia_dados_puros(YPGCOM_CNX* cnx, unsigned char* quadro, int n);
int YPGCOM_envia_dados(YPGCOM_CNX* cnx, unsigned char* quadro, int total);

/* Forgets a message half received. */
void YPGCOM_inicializa_rx(YPGCOM_CNX* cnx);

/* One poll of the receiver: 0 a message is in cnx->buffer, its length in
   cnx->esperado; 1 nothing complete yet (a frame announcing 0 bytes is
   skipped; one announcing more than 1028 closes the connection); 2 the
   `segundos` counted from a frame's first byte passed, or the connection
   was lost (it is closed); 3 not connected; 4 null record or negative
   seconds. */
int YPGCOM_recebe_dados(YPGCOM_CNX* cnx, int segundos);

/* The wait hook: does nothing here; the POS may define its own. */
void YPAYGO_comunic_escalador(void);

/* ---- Session ---- */

/* Result codes. */
#define YPAYGO_OK 0
#define YPAYGO_ERR_ARGUMENTO 1
#define YPAYGO_ERR_MSG_CURTA 2
#define YPAYGO_ERR_SAIDA_PEQUENA 3
#define YPAYGO_ERR_MEMORIA 4
#define YPAYGO_ERR_NUMERO_12 7          /* parameter type 3 is not a number */
#define YPAYGO_ERR_NUMERO_3 8           /* parameter type 4 is not a number */
#define YPAYGO_ERR_TIPO 9
#define YPAYGO_ERR_TECLAS_CHEIO 10
#define YPAYGO_ERR_PIN_CHEIO 11
#define YPAYGO_ERR_CONEXAO 12
#define YPAYGO_ERR_DESCONECTADO 13
#define YPAYGO_ERR_PF_CRIAR 14
#define YPAYGO_ERR_PF_ATUALIZAR 15
#define YPAYGO_ERR_PF_DESTRUIR 16
#define YPAYGO_ERR_PF_PIN 17
#define YPAYGO_ERR_SEM_SESSAO 18
#define YPAYGO_ERR_RECEPCAO 19
#define YPAYGO_ERR_NAO_03 20
#define YPAYGO_ERR_OUTRA_SESSAO 21
#define YPAYGO_ERR_TIPO_MSG 22
#define YPAYGO_ERR_ENVIO 23
#define YPAYGO_ERR_LINHA_CURTA 24
#define YPAYGO_ERR_LINHA_NUMERO 39
#define YPAYGO_ERR_PF_LINHA 40
#define YPAYGO_ERR_CAMPO 41
#define YPAYGO_ERR_SEM_ENDERECO 42
#define YPAYGO_ERR_SEM_PORTA 43

/* Session states. */
#define YPAYGO_PARADA 0
#define YPAYGO_INICIADA 1     /* waiting for the result */
#define YPAYGO_COMPROVANTE 2  /* result received, receipt lines follow */
#define YPAYGO_FINALIZADA 3

#define YPAYGO_TAM_PARAMETROS 38
#define YPAYGO_TAM_RETORNO 140
#define YPAYGO_TAM_ANEL_TECLAS 16
#define YPAYGO_TAM_ANEL_PIN 700
#define YPAYGO_NAO_MAPEADA 255

/* Callbacks of the POS: each gets the caller id given at creation first and
   answers non-zero for a failure. */
typedef int (*YPAYGO_pf_criar_display)(int chamador, int linhas, int colunas, int fonte);
typedef int (*YPAYGO_pf_atualizar_display)(int chamador, const unsigned char* dados, int tamanho);
typedef int (*YPAYGO_pf_destruir_display)(int chamador);
typedef int (*YPAYGO_pf_enviar_dados_pin)(int chamador, const unsigned char* dados, int tamanho);
/* A receipt line: its kind (0 the last), its number, the byte after the
   number and its text (at most 32 characters, terminated). */
typedef int (*YPAYGO_pf_guardar_linha)(int chamador, int tipo, int numero, int byte, const char* texto);

/* One dialogue with the terminal server. The record is allocated by
   YPAYGO_Inicializar, or given by the caller (then from malloc, since
   YPAYGO_Terminar frees it). Its fields belong to the library. */
typedef struct {
  unsigned char parametros[YPAYGO_TAM_PARAMETROS];  /* sent whole in the session start */
  unsigned char retorno[YPAYGO_TAM_RETORNO];        /* the result; byte 139 = 1: a receipt follows */
  int32_t resultado;                                /* the last step's result */
  int32_t estado;                                   /* YPAYGO_PARADA ... YPAYGO_FINALIZADA */
  YPAYGO_pf_criar_display pf_criar_display;
  YPAYGO_pf_atualizar_display pf_atualizar_display;
  YPAYGO_pf_destruir_display pf_destruir_display;
  YPAYGO_pf_enviar_dados_pin pf_enviar_dados_pin;
  YPAYGO_pf_guardar_linha pf_guardar_linha;
  unsigned char mapa_teclas[256];                   /* key code -> key character, 255 unmapped */
  unsigned char teclas[YPAYGO_TAM_ANEL_TECLAS];
  uint8_t n_teclas, escreve_tecla, le_tecla;
  unsigned char pin[YPAYGO_TAM_ANEL_PIN];
  uint16_t n_pin, escreve_pin, le_pin;
  YPGCOM_CNX cnx;
  unsigned char tx[YPGCOM_TAM_BUFFER];              /* 2 length bytes, then the message */
  int32_t tam_tx;
  uint8_t id_sessao;
  uint8_t pdv;
  int32_t chamador;
  int32_t max_bloco_teclas;                         /* keys per message; 0 or less: 1020 */
  int32_t tam_padding;                              /* bytes per padding pass; 0 or less: 1410 */
  int32_t num_padding;                              /* padding passes after keys or PIN data */
} YPAYGO_sessao;

/* The persistent confirmation block (3 bytes: pending flag, session id,
   code 1 declined or 2 confirmed), block id 4. The library sets bit 0 of
   the flags whenever it changes the block; the POS saves it then and puts
   it back before the first session of a later run. The pending flag is
   never cleared: every session start sends the last confirmation again
   first, which the server may rely on. */
extern NVBLOCK_bloco YPAYGO_nvmem;

/* Settings applied at every YPAYGO_Parametrizar: when positive, the keys
   per message; when not negative, the padding size and count; when not
   empty, the server address (29 characters kept). */
extern int YPAYGO_depura_max_bloctec;   /* 0 */
extern int YPAYGO_depura_tam_bloco;     /* -1 */
extern int YPAYGO_depura_num_bloco;     /* -1 */
extern char YPAYGO_depura_ip_destino[30];

/* Creates the session in *slot (allocated when null; 4 when that fails) and
   prepares it: every key unmapped, 6 lines, 24 columns, "000" as parameter
   4. A record already in the slot is taken as new memory: end a used one
   with YPAYGO_Terminar first. pdv, one byte of the record and the nn of
   the port key, is 0 to 255. 1 for a null slot or a pdv outside 0-255
   (nothing allocated); 0. */
int YPAYGO_Inicializar(YPAYGO_sessao** slot, int pdv, int chamador);

/* Maps a key code (0-255) to a character: '0'-'9', 'A'-'Z', 1-12 or '*'; a
   negative character unmaps the code; others are refused. Answers 0. */
int YPAYGO_ConfiguraTecla(YPAYGO_sessao* s, int codigo, int caractere);

/* A configuration token, keys without regard to case: "PORT_PDVnn=" (nn the
   POS number; the server port), "IP_SERVIDOR=" (under 29 characters),
   "LINHAS_DISPLAY=" (2-6), "COLUNAS_DISPLAY=" (16-24), "TAM_PADDING=",
   "NUM_PADDING=", "MAX_PADDING=" (keys per message). 1 when consumed (a
   geometry out of range, or a port outside 0-65535, is consumed and
   ignored), else 0. */
int YPAYGO_TratouConfiguracao(YPAYGO_sessao* s, const char* token);

/* Sets a transaction parameter: type 0 and 1 the value's first character;
   type 2 the value up to the length or the text's end, at most 13
   characters (a longer one answers 1 and the field keeps what it held),
   zero-filled; type 3 and 4 a decimal number of up to 12 and 3 digits
   ("1234" -> "000000001234"), the first `tamanho` characters of the value
   or, for a length of 0, the whole text. 1 null arguments or negative
   length; 7 / 8 not a number of that width; 9 other types; 0. */
int YPAYGO_Parametrizar(YPAYGO_sessao* s, int tipo, const char* valor, int tamanho);

/* Store one callback each; 1 for a null session, else 0. */
int YPAYGO_PFCriarDisplay(YPAYGO_sessao* s, YPAYGO_pf_criar_display pf);
int YPAYGO_PFAtualizarDisplay(YPAYGO_sessao* s, YPAYGO_pf_atualizar_display pf);
int YPAYGO_PFDestruirDisplay(YPAYGO_sessao* s, YPAYGO_pf_destruir_display pf);
int YPAYGO_PFEnviarDadosPIN(YPAYGO_sessao* s, YPAYGO_pf_enviar_dados_pin pf);
int YPAYGO_PFGuardarLinha(YPAYGO_sessao* s, YPAYGO_pf_guardar_linha pf);

/* Queues the characters of the mapped codes (unmapped ones add nothing):
   0; 10 when a key finds 16 waiting (the keys before it stay queued); 1
   null arguments or a negative count. */
int YPAYGO_ReceberTeclas(YPAYGO_sessao* s, const unsigned char* codigos, int quantidade);

/* Queues PIN-pad data: 0; 11 when a byte finds 700 waiting; 1 null
   arguments or a negative length. */
int YPAYGO_ReceberDadosPIN(YPAYGO_sessao* s, const unsigned char* dados, int tamanho);

/* 0 connected (also when already); 42 no server address; 43 no port; 12 the
   connect failed; 1 null session. */
int YPAYGO_Conectar(YPAYGO_sessao* s);
/* Closes the connection when connected; 1 null session; 0. */
int YPAYGO_Desconectar(YPAYGO_sessao* s);

/* Starts a session: sends a pending confirmation first (its outcome is not
   looked at), clears the result, runs the create-display callback (14),
   sends the start with the parameters (23); 0 and state 1. 1 null session
   or an id outside 1-255 (the message's one byte); 13 not connected. */
int YPAYGO_IniciarSessao(YPAYGO_sessao* s, int id_sessao);

/* One scheduler step of a started session: receives and dispatches at most
   one message (a message gets 10 seconds once its first byte has come),
   then in state 1 sends the queued keys and PIN-pad data. The result (the
   codes above; 18 when no session runs) is stored and returned; any
   failure closes the session and the connection. 1 null session. */
int YPAYGO_Escalador(YPAYGO_sessao* s);

/* *fim receives the last step's result; answers 1 when that is a failure or
   the session has finished, else 0. 1 null session; 0 null out. */
int YPAYGO_FinalizouSessao(YPAYGO_sessao* s, int* fim);

/* 1 when the result says a receipt follows, else 0. */
int YPAYGO_PossuiComprovante(YPAYGO_sessao* s);

/* A result field 0-16 as terminated text: fields 2, 3, 10, 11, 12 as 3
   digits (size >= 4); fields 7 and 16 as DDMMYYhhmmss (size >= 13); field
   13 as DDMMYY (size >= 7); the others as their characters (size >= length
   + 1). 3 output too small; 41 unknown field; 1 null arguments; 0. */
int YPAYGO_LerDadosDeRetorno(YPAYGO_sessao* s, int campo, char* saida, int tamanho);

/* Keeps the confirmation (confirm non-zero: 2, else 1) with the session id
   in the persistent block, marks it changed, connects, sends it and closes
   the connection: 0; 23 the send failed; a YPAYGO_Conectar failure; 1 null
   session. */
int YPAYGO_EnviarConfirmacao(YPAYGO_sessao* s, int confirma);

/* Finishes the session (state 3): both queues emptied, parameters 0-4
   cleared, the destroy-display callback run: 0; 16 the callback failed; 1
   null session. */
int YPAYGO_FecharSessao(YPAYGO_sessao* s);

/* Disconnects, frees the session and clears the slot; 1 null slot; 0. */
int YPAYGO_Terminar(YPAYGO_sessao** slot);

/* Start options: none are taken; 0. */
int YPAYGO_tratou_argumento(const char* opcao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
