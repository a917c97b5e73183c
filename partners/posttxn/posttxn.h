/* End-of-transaction partners: the handle the POS creates at the end of a
   sale to settle something with an outside partner (check or pay a parking
   ticket, check a discount card, notify a partner service). The POS
   initialises the handle for one partner type, reads the field descriptor
   (which fields the operator must enter), runs the exchange calls with the
   sale's numbers and the entered text, and reads the texts, codes and values
   the library prepared.

   Every partner outcome is reported through the state (resultado, cod_falha,
   the display time-out and texts), never through a call's return value.
   Lines go to the URL client's log channel "LGYURL". Everything runs on the
   POS thread and blocks until the partner answered or the transport gave
   up. A handle is used by one thread at a time.

   Partner types:
   1 TECHNIK parking (SOAP; "TECHNIK" settings files);
   2 NEPOS and 3 LINKC ticket (framed TCP; "NEPOS00.CFG", "LINKC00.CFG");
   4 discount card (the partner library "spaceCardInterface.so");
   5 TESMORA and 7 WPS parking (HTTP with XML; "TESMORA" and "WPS" settings
     files, "TESMORA_ESTAC.CFG");
   6 NEPOS ticket and payment (the NEPOS check, then HTTP with XML;
     "NEPOSPAG" settings files, "NEPOS_ESTAC.CFG");
   8 WPST and 9 AVCESTACI ticket validation (SOAP envelopes over HTTP;
     "WPST" and "AVCESTACI" settings files, the WPST service namespace in
     their key "namespace");
   10 to 19 the partners' own web service (SOAP; "YFIMTRN" settings files
     of service 10..19, descriptor files "FIMTRN<nn>.CFG", the marker
     "YFIMTRN_SEM_CAMPOS_NOVOS.TXT", reply files "FIMTRNR<nnn>.XML" under
     log option 8);
   20 and 21 SKIDATA (HTTP with JSON; "SKIDATA.CFG").
   A call a type does not answer stores its arguments only.

   A partner's reply is never taken for more than it holds: an amount that
   is not a decimal number as a whole (blanks, a sign, digits with at most
   one "." and more digits, blanks: "12abc", "1e3", "0x10" or "12,50" are
   none), that has a decimal other than 0 past _VALOR_fixo ("1.005" with
   two), or beyond a FIXVAL's range (more than 1407374883553.27 with two
   decimals), makes the reply unusable (types 5, 6, 7, 8: the operation's
   access failure; 10 to 19: cod_falha 16); NEPOS payment amounts must be
   whole cents, no point, from 0 to 2^47 - 1. An empty amount element
   reads as zero, as a missing one. A NEPOS answer too short to hold its
   status (102 bytes) is "RETORNO INVALIDO". */
#ifndef YV_POSTTXN_H
#define YV_POSTTXN_H

#include <stdint.h>

#include "fixval.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Size tag of an allocated state. */
#define YFIMTRN_TAMANHO_ESTADO 2816

/* resultado: nothing done yet; refused or unusable (enter the data again);
   the exchange is over (accepted, or failed in a way a new entry would not
   mend: the display text says which). */
#define YFIMTRN_RES_NADA 0
#define YFIMTRN_RES_REFAZER 2
#define YFIMTRN_RES_ENCERRADO 4

/* Answer of an exchange call when one of its values does not fit the field
   the partner's request holds for it (see each type below): nothing is
   sent, resultado is YFIMTRN_RES_REFAZER, the display text "DADO INVALIDO"
   and the print text empty. */
#define YFIMTRN_ERRO_ARGUMENTO 2

/* The state record, allocated and freed by the library (2816 bytes, zeroed
   by every initialisation). Texts are NUL-terminated Latin-1. */
typedef struct {
  int32_t tratamento;       /* partner type 1..21 */
  int32_t linhas;           /* line count of the last wrap */
  char impressao[512];      /* text to print on the receipt */
  char exibicao[512];       /* text to show to the operator */
  char titulo[512];         /* title of the operator display */
  char rodape[512];         /* footer of the operator display */
  int32_t timeout;          /* display time-out handed out with exibicao */
  int32_t resultado;        /* YFIMTRN_RES_* */
  int32_t tipo;             /* first integer argument of the last exchange call */
  int32_t loja;             /* store number */
  int32_t pdv;              /* checkout number */
  int64_t cupom;            /* receipt number of the sale */
  int32_t guiche;           /* counter number (notifications only) */
  int32_t funcao;           /* operator function (notifications only) */
  char nome_operador[30];   /* operator name (notifications only) */
  char token[300];          /* access token, saved field 3 only */
  FIXVAL valor;             /* purchase value of the sale */
  FIXVAL valorPagamento;    /* parking payment value of the confirmation */
  int64_t tempoAbono;       /* allowance time of the B_ and C_ calls */
  int32_t sem_confirmar;    /* flag of the generic calculation reply */
  FIXVAL valor_calculado;   /* value to pay computed by the partner */
  FIXVAL valor_pago;        /* value already paid (saved field 0) */
  int64_t data_hora_a_validar; /* partner date-time to validate (saved field 1) */
  int32_t duracao;          /* stay duration in minutes (saved field 2) */
  char descritor[300];      /* field descriptor */
  int32_t descritor_pronto; /* 1 once descritor was built for this state */
  int32_t cod_falha;        /* failure code of the last exchange */
  unsigned char reservado[32];
} YFIMTRN_estado;

/* The caller-owned handle. */
typedef struct {
  YFIMTRN_estado* estado; /* null when no state is held */
  int tamanho;            /* 2816 with a state, else 0 */
} YFIMTRN_objeto;

/* 1 for the partner types 1..21, else 0. */
int YFIMTRN_tipo_suportado(unsigned tipo);

/* Empties the handle (no state); whatever it held is not looked at. */
void YFIMTRN_cria(YFIMTRN_objeto* h);
/* Frees the state when there is one and empties the handle. */
void YFIMTRN_destroi(YFIMTRN_objeto* h);

/* Gives the handle a zeroed state of partner type tratamento (an existing
   allocation is kept) and copies the field descriptor as
   YFIMTRN_pega_descritor does: 1. 0 for a type outside 1..21 (the state is
   freed) or when memory fails (no state is kept). */
int YFIMTRN_inicializou(YFIMTRN_objeto* h, int tratamento, char* descritor, int tamanho_descritor);
/* The same without the descriptor. */
int YFIMTRN_inicializou_com_valor(YFIMTRN_objeto* h, int tratamento);

/* Copies the field descriptor, "|<n>|" then per field a 16-character label,
   a 10-digit field code and "|" (empty for types without fields), as at
   most tamanho - 1 characters and a NUL. A size below 1 writes nothing. */
void YFIMTRN_pega_descritor(YFIMTRN_objeto* h, char* destino, int tamanho);

/* The exchange calls. entrada is the text the operator entered: one item
   when it starts with a digit, else its first character separates up to
   five items ("|0713|4321"); at most 149 characters are taken. Each call
   stores its arguments and runs the partner type's operation when it has
   one; texts and codes of earlier calls stay until a back-end replaces
   them. They answer 0 as a rule (SKIDATA: 9 when its JSON objects cannot be
   made); a handle without a state answers 0 and nothing is done. valor and
   entrada must not be null (valor may be for the exemption); a null entrada
   counts as empty.
   A value that does not fit its field of the partner's request is never
   cut or wrapped: the call answers YFIMTRN_ERRO_ARGUMENTO (2), sends
   nothing and sets resultado 2 with "DADO INVALIDO" on the display. The
   fields: NEPOS (type 2, and the ticket check of type 6) the card number
   at most 63 characters, valor 0 to 42949672.95 (unsigned 32 bits of
   cents), cupom 0 to 4294967295; LINKC (3) the ticket at most 13
   characters; the discount card (4) valor within an int of cents
   (-21474836.48 to 21474836.47); the NEPOS payment (6) valorPagamento at
   most 21474836.47, the document (item 2) at most 29 characters, the query
   URL at most 99 and the payment URL at most 299 characters (the ticket
   percent-encoded), and an "id_shopping" of "NEPOS_ESTAC.CFG" that is no
   int (empty counts as 0). SKIDATA sends a negative cupom as itself.
   Settings of "NEPOS00.CFG" and "LINKC00.CFG" that are no number of their
   key keep the default: PORT 0 to 65535 (else no port: no attempt),
   OPCOES unsigned, TIMEOUT 0 to 2147483647 (the framed client's int of
   seconds), TENTATIVAS an int; an IP longer than 49 characters is none
   (no attempt). A "DESCRITOR" of "FIMTRNnn.CFG" longer than 299
   characters is none: the partner is asked.
   Partners' numbers (message types, dates, codes, counts, the generic
   partner's resultado, timeout, sem_confirmar and duracao) are read whole
   within their type, blanks around and a sign allowed: past it or no
   number the reply is unusable (the operation's access failure; 10 to 19:
   cod_falha 16), never read as another number; an optional number left
   empty reads 0. Every partner text reaches the state in Latin-1 whatever
   encoding the reply declares, a document inside another one included. */
int YFIMTRN_notifica(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                     const FIXVAL* valor);
int YFIMTRN_notifica_ex(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                        const FIXVAL* valor, int guiche, int funcao, const char* nome_operador);
int YFIMTRN_B_notifica(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                       const FIXVAL* valor, long tempoAbono, int guiche, int funcao, const char* nome_operador);
int YFIMTRN_calcula_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                          const FIXVAL* valor);
int YFIMTRN_B_calcula_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                            const FIXVAL* valor, long tempoAbono);
int YFIMTRN_confirma_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                           const FIXVAL* valor);
int YFIMTRN_B_confirma_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                             const FIXVAL* valor, long tempoAbono);
/* valorPagamento null keeps the value stored before. */
int YFIMTRN_C_confirma_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                             const FIXVAL* valor, const FIXVAL* valorPagamento, long tempoAbono);
int YFIMTRN_isenta_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                         const FIXVAL* valor);
int YFIMTRN_B_isenta_valor(YFIMTRN_objeto* h, int tipo, int loja, int pdv, long cupom, const char* entrada,
                           const FIXVAL* valor, long tempoAbono);

/* Pointers into the state, valid until the next exchange call,
   initialisation or YFIMTRN_destroi; null when the text is empty or the
   handle holds no state. The display text also sets *timeout (untouched
   when null is answered; timeout may be null). */
const char* YFIMTRN_aponta_texto_impressao(YFIMTRN_objeto* h);
const char* YFIMTRN_aponta_texto_exibicao(YFIMTRN_objeto* h, int* timeout);
const char* YFIMTRN_aponta_titulo_exibicao(YFIMTRN_objeto* h);
const char* YFIMTRN_aponta_rodape_exibicao(YFIMTRN_objeto* h);
/* Never null while a state is held. */
const FIXVAL* YFIMTRN_aponta_valor_calculado(YFIMTRN_objeto* h);

/* The state's fields; 0 without a state. */
int YFIMTRN_pega_resultado(YFIMTRN_objeto* h);
int YFIMTRN_pega_cod_falha(YFIMTRN_objeto* h);
int YFIMTRN_sem_confirmar(YFIMTRN_objeto* h);
int YFIMTRN_duracao(YFIMTRN_objeto* h);

/* Wraps the print or display text in place at colunas columns: a blank
   becomes a line feed where a line would hold more than colunas + 1
   characters (a longer word stays whole). Stores and answers the line
   count (a final line feed counts no further line; 0 for an empty text or
   no state). */
int YFIMTRN_ajusta_texto_impressao(YFIMTRN_objeto* h, int colunas);
int YFIMTRN_ajusta_texto_exibicao(YFIMTRN_objeto* h, int colunas);

/* Saved fields, kept between a calculation and a later confirmation:
   0 valor_pago (money text), 1 data_hora_a_validar ("%ld"), 2 duracao
   ("%d"), 3 token (299 characters at most; it cannot be read back).
   guardou: 1 stored; 0 for a null text, another campo, no state, a
   campo 0 text that is no amount by the rule of a reply's amounts above,
   an empty or blank one included ("abc", "1e400", "inf", "1.005" with two
   decimals, 1407374883553.28), a campo 1 or 2 text that is not a whole
   decimal number (blanks, a sign, digits, blanks: "abc", "", "12abc",
   "0x10", "1.5") within the field's type (64 bits, 32 bits: 2147483648 for
   campo 2), or a token holding a CR or LF (it would add header lines to
   the request); refused, the value stored before stays. A WPST call finding such a token in the state sends nothing and
   ends in its failure outcome (cod_falha 9).
   pegou: 1 copied as at most tamanho - 1 characters and a NUL; 0 for
   campo 3, another campo, no state or a size below 1 (nothing written). */
int YFIMTRN_guardou_campo(YFIMTRN_objeto* h, int campo, const char* texto);
int YFIMTRN_pegou_campo(YFIMTRN_objeto* h, int campo, char* destino, int tamanho);

/* One line into the log channel (through the URL client's log adaptor). */
void YFIMTRN_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
/* A titled text block of tamanho bytes into the log channel. */
void YFIMTRN_log_dump(const char* titulo, const void* dados, unsigned tamanho);
/* Does nothing: the channel's files are archived with the URL client's. */
void YFIMTRN_log_zipa(void);

/* "YFIMTRN". */
extern const char YFIMTRN_ident[];
/* Log option bits copied into the settings of every SOAP call; 0 at load. */
extern int YFIMTRN_log_opcoes;

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
