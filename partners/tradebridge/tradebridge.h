/* The partner client bridge: the POS puts a request document "ENVIO" into an
   XML handle and the bridge runs it against the TradeVision client library
   "libTradeVisionClient.so" (loaded on first use, immediate binding, global
   symbols), answering with a document "RETORNO" holding "CODIGO",
   "MENSAGEM" and the operation's own elements. Channels come from
   "YNTFT000.CFG" in the working directory: keys "TIPO01" to "TIPO03" of
   decimal digits name a partner kind, and only kind 1 (TradeVision) makes a
   channel. The bridge logs to the channel "YNOTFTRN" (directory "LOGYNTF").
   Process-wide state: call from one thread only. */
#ifndef YV_TRADEBRIDGE_H
#define YV_TRADEBRIDGE_H

#include "genlog.h"
#include "yxml.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YNOTFTRN_OK 0
#define YNOTFTRN_ARGUMENTO 1       /* null argument, empty common field, bad writing entry */
#define YNOTFTRN_SEM_BIBLIOTECA 2  /* the partner library cannot be loaded */
#define YNOTFTRN_SEM_CONFIGURACAO 3 /* no configuration or no accepted kind */
#define YNOTFTRN_NAO_NUMERICO 5    /* a common field holds a non-digit */
#define YNOTFTRN_OPERACAO 6        /* operation outside 0..7 */
#define YNOTFTRN_TIPO_LEITURA 7    /* a reading entry of another kind */
#define YNOTFTRN_PARCEIRO 8        /* the partner refused, or its call failed otherwise */
#define YNOTFTRN_SEM_FUNCAO 9      /* a partner function is missing */
#define YNOTFTRN_RAIZ 20           /* the request root is not "ENVIO" */
#define YNOTFTRN_LEITURA 21        /* a request element cannot be read */
#define YNOTFTRN_INICIO_XML 30     /* the response cannot be started */
#define YNOTFTRN_FIM_XML 31        /* the response cannot be ended */
#define YNOTFTRN_ELEMENTO_XML 32   /* an element cannot be opened or closed */
#define YNOTFTRN_TEXTO_XML 33      /* a text element cannot be written */

/* Entry kinds of the field descriptors. */
#define YNOTFTRN_ABRE 0  /* writing: open an element */
#define YNOTFTRN_TEXTO 1 /* reading or writing: element with text */
#define YNOTFTRN_FECHA 2 /* writing: close the innermost element */

/* Reading: the text of the root's child nome into destino (tamanho bytes
   with the NUL; a longer text is cut). */
typedef struct {
  int tipo;
  const char* nome;
  char* destino;
  int tamanho;
} YNOTFTRN_campo_leitura;

typedef struct {
  int quantidade;
  YNOTFTRN_campo_leitura* campos;
} YNOTFTRN_leitura;

/* Writing: texto is the element's text (null: empty), unused for 0 and 2. */
typedef struct {
  int tipo;
  const char* nome;
  const char* texto;
} YNOTFTRN_campo_escrita;

typedef struct {
  int quantidade;
  const YNOTFTRN_campo_escrita* campos;
} YNOTFTRN_escrita;

/* Runs the request document of *requisicao and writes the answer into the
   empty handle *resposta. "OPERACAO": 0 nothing, 1 customer query ("CPF"),
   2 product list, 3 item discount ("NUM_ITEM", "COD_PRODUTO",
   "VALOR_UNITARIO", "QUANTIDADE"), 4 item cancellation ("NUM_ITEM"),
   5 coupon opening ("CNPJ", "NUM_CUPOM", "NUM_SERIE", "VENDEDOR", "CPF"),
   6 coupon closing, 7 coupon cancellation ("NUM_CUPOM"); "PDV" and "LOJA"
   are required decimal numbers. Each field goes to the partner whole or not
   at all: "PDV", "LOJA" and "OPERACAO" take at most 19 characters, "CPF",
   "CNPJ", "VENDEDOR", "COD_PRODUTO" and "VALOR_UNITARIO" 19, "NUM_SERIE"
   24, "NUM_CUPOM" 9, "QUANTIDADE" 7 and "NUM_ITEM" 3; a longer one answers
   1 (with the common response) and the partner is not called, never given
   the field cut to its size. A "TIPO" key of more digits than 64 bits hold
   names no channel. Loads the configuration while no channel is
   configured. Answers the result code, also written as "CODIGO"; no
   response is written for a null handle (1), a configuration failure, or an
   item discount whose returned item number differs from the request's (8). */
int YNOTFTRN_executa(YXML** resposta, YXML** requisicao);

/* Forgets the channels, reads the configuration and asks the partner
   library of each channel for its version and decimal separator. 0; 3; the
   mapped code of a failing partner call (2 not loadable, 9 function
   missing). */
int YNOTFTRN_inicializa(void);
int YNOTFTRN_carrega(void);

/* Reads the configuration again, tells each channel's partner library to
   finish, closes it and forgets the channels. Always 0. */
int YNOTFTRN_finaliza(void);

/* YNOTFTRN_finaliza, then YNOTFTRN_carrega; the latter's result. */
int YNOTFTRN_reinicia(void);

/* Reads each entry from the root of *h. 0; 1 null argument; 7 an entry of
   another kind; 21 an element missing. */
int YNOTFTRN_le_XML(YXML** h, const YNOTFTRN_leitura* descritor);

/* Writes each entry into the document being written in *h. 0; 1 null
   argument, a text entry without a name or an unknown kind; 32; 33. */
int YNOTFTRN_monta_XML(YXML** h, const YNOTFTRN_escrita* descritor);

/* Starts a document with root raiz in the empty handle *h. 0 (also for an
   empty raiz, which starts nothing); 1 null argument; 30. */
int YNOTFTRN_inicia_montagem_XML(YXML** h, const char* raiz);

/* Ends the document being written and logs it. 0; 1 null handle; 31. */
int YNOTFTRN_fecha_montagem_XML(YXML** h);

/* Adds the bridge's log files to the archive session. */
void YNOTFTRN_log_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
