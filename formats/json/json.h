/* JSON documents of the system: the YJSON tree with its eleven node kinds,
   the printer (compact and formatted, always pure ASCII), the push parser fed
   one byte at a time, the bounded FILAJSON queue that hands trees between
   threads, and typed access to object members (money, percentages, dates,
   base64 data). Integers are kept exactly as large decimals (BINQ18), never
   as binary floating point. Texts are Latin-1. A tree has no lock and belongs
   to one thread at a time; only FILAJSON is guarded. Nothing here logs. */
#ifndef YV_JSON_H
#define YV_JSON_H

#include <stdint.h>

#include "apptypes0.h"
#include "dynstr.h"
#include "fixval0.h"
#include "fixval4.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- The tree ---- */

/* Node kinds. */
#define YJSON_T_FALSE 0u
#define YJSON_T_TRUE 1u
#define YJSON_T_NULL 2u
#define YJSON_T_STRING 3u
#define YJSON_T_ARRAY 4u
#define YJSON_T_OBJECT 5u
#define YJSON_T_INTEIRO 6u           /* non-negative integer, magnitude in BINQ18 */
#define YJSON_T_INTEIRO_NEGATIVO 7u  /* negative integer, magnitude in BINQ18 */
#define YJSON_T_DOUBLE 8u
#define YJSON_T_NUMERO_TEXTO 9u      /* number kept as its text, printed unquoted */
#define YJSON_T_BINFIXO 10u          /* fixed-point number text, printed unquoted */

/* The answer of YJSON_tipo for a null node. */
#define YJSON_T_INVALIDO 0xFFFFFFFFu

/* A node. Whoever holds the root owns every node below it. Keys and texts
   are owned copies. */
typedef struct YJSON {
  char* nome;    /* member key inside an object, else null */
  uint32_t tipo; /* YJSON_T_* */
  uint32_t alocacao; /* the library's own: how the node and its texts were
                        allocated (the parser takes them in bulk); callers
                        leave it alone and free nodes with YJSON_destroi */
  union {
    char* texto;            /* kinds 3, 9, 10 */
    unsigned char bin[24];  /* kinds 6, 7: the BINQ18 magnitude, the rest zero */
    double d;               /* kind 8 */
  } value;
  struct YJSON* proximo;  /* next sibling, null at the end */
  struct YJSON* anterior; /* previous sibling, null for the first child */
  struct YJSON* filho;    /* first child of an array or object */
} YJSON;

/* Creation: each answers a new node, or null when memory fails.
   YJSON_cria_um: a node of the kind with everything else empty (false, true,
   null, array, object); null for a kind outside the eleven.
   YJSON_cria_String / YJSON_cria_FloatComoString: kind 3 / kind 9 holding a
   copy of the text (null text: a node without text). For kind 9 the caller
   vouches that the text is a valid JSON number.
   YJSON_cria_inteiro: kind 6, or kind 7 with the absolute value.
   YJSON_cria_binario: kind 6 from n bytes (at most 18 taken) of a BIN1..BIN8
   value (a BIN8 below 10^19) or a BINQ9..BINQ18 value.
   YJSON_cria_int_lendo_string: kind 7 for a leading "-", else kind 6. A text
   of more digits than BINQ18 holds (42) becomes kind 9 with the text as
   given, so that no digit is lost.
   YJSON_cria_binfixo: for d >= 1 kind 10 holding the fixed-point text of the
   n-byte value with d decimals (null for n of 0 or above 18); for d < 1 the
   node of YJSON_cria_binario.
   YJSON_cria_copia: a deep copy without key or siblings; null for a null
   node or a kind outside the eleven. */
YJSON* YJSON_cria_um(uint32_t tipo);
YJSON* YJSON_cria_String(const char* texto);
YJSON* YJSON_cria_FloatComoString(const char* texto);
YJSON* YJSON_cria_NumeroDoub(double valor);
YJSON* YJSON_cria_inteiro(int32_t valor);
YJSON* YJSON_cria_binario(const void* valor, int n);
YJSON* YJSON_cria_int_lendo_string(const char* texto);
YJSON* YJSON_cria_binfixo(const void* valor, int n, int decimais);
YJSON* YJSON_cria_copia(const YJSON* no);

/* Frees the node, its descendants, text and key, and then every sibling that
   follows it (detach a member first to free it alone). Null allowed. */
void YJSON_destroi(YJSON* no);

/* Frees a text answered by YJSON_print / YJSON_print_com_reserva. */
void YJSON_free(char* texto);

/* ---- Access ---- */

/* The kind; YJSON_T_INVALIDO for a null node. */
uint32_t YJSON_tipo(const YJSON* no);
/* The text of kinds 3, 9 and 10; null for other kinds or a null node. */
char* YJSON_conteudo_pstring(YJSON* no);
/* The value field read as a double (kind 8); null otherwise. */
double* YJSON_conteudo_pdouble(YJSON* no);
/* The value field read as the magnitude (kinds 6, 7); null otherwise. */
BINQ16* YJSON_conteudo_pbinq16(YJSON* no);
BINQ18* YJSON_conteudo_pbinq18(YJSON* no);
/* Number of children (0 for a null node). */
int YJSON_quantos_filhos(const YJSON* no);
/* The child at the 0-based index, null past the end or for a negative one. */
YJSON* YJSON_pega_item_de_array(const YJSON* no, int indice);
/* The first child whose key equals nome without regard to ASCII case. */
YJSON* YJSON_pega_item_de_objeto(const YJSON* no, const char* nome);

/* ---- Building and changing: the parent must be an array or an object and
   an added node must be in no list. Each answers 1 when done, 0 when nothing
   changed (null argument, parent not a container, index or key absent, no
   memory for the key); on 0 the offered node stays the caller's. ---- */

/* Appends the node at the end of the children. */
int YJSON_adiciona_a_array(YJSON* pai, YJSON* no);
/* Gives the node a copy of nome as its key and appends it; an existing
   member with the same key is not replaced. */
int YJSON_adiciona_item(YJSON* pai, const char* nome, YJSON* no);
/* Unlink and answer a child (caller owns it, no siblings); null when absent. */
YJSON* YJSON_destaca_item_de_array(YJSON* pai, int indice);
YJSON* YJSON_destaca_item_de_objeto(YJSON* pai, const char* nome);
/* Unlink and free a child. */
void YJSON_remove_item_de_array(YJSON* pai, int indice);
void YJSON_remove_item_de_objeto(YJSON* pai, const char* nome);
/* Put the new node in the place of the child and free the old one; for the
   object form the new node gets a copy of nome as its key. */
int YJSON_atualiza_item_em_array(YJSON* pai, int indice, YJSON* novo);
int YJSON_atualiza_item_em_objeto(YJSON* pai, const char* nome, YJSON* novo);

/* ---- Printing ---- */

/* A new text of the node (not its siblings): compact when formatado is 0,
   formatted otherwise (a line per child, the separator at its start, tabs
   for depth). Strings and keys escape '"', '\', '/', control bytes and
   every byte from 128 as \uXXXX, so the text is pure ASCII. A non-finite
   double prints as null. Null on memory failure, for a null node or a kind
   outside the eleven. Freed with YJSON_free. */
char* YJSON_print(const YJSON* no, int formatado);
/* The same with `brancos` blanks in front and at least `reserva` spare
   bytes allocated after the NUL (negative counts as 0). */
char* YJSON_print_com_reserva(const YJSON* no, int formatado, int brancos, int reserva);
/* Prints into a new string buffer *saida (the caller frees it with
   DYNSTR_destroi). 1 when done, 0 on failure (*saida null). */
int YJSON_DYNSTR_editou(const YJSON* no, int formatado, DYNSTR** saida);

/* ---- The push parser ---- */

/* Failure codes of YJPARSER_pega_ultima_falha and YJSON_parse_str_erro. */
#define YJPARSER_OK 0
#define YJPARSER_ERRO_CARACTER 1     /* a byte not allowed where it stands */
#define YJPARSER_ERRO_LITERAL 2      /* inside true, false or null */
#define YJPARSER_ERRO_ESCAPE 3       /* an escape that cannot be decoded */
#define YJPARSER_ERRO_UNICODE 4      /* inside \u or a surrogate pair */
#define YJPARSER_ERRO_NUMERO 5       /* inside a number */
#define YJPARSER_ERRO_PROFUNDIDADE 6 /* a container beyond the 40 levels */
#define YJPARSER_ERRO_ESTRUTURA 7    /* bracket mismatch; YJPARSER_terminou answered 0 */
#define YJPARSER_ERRO_CHAVE 8        /* a member key expected */
#define YJPARSER_ERRO_DOIS_PONTOS 9  /* a colon expected */
#define YJPARSER_ERRO_MEMORIA 10     /* memory ran out (text, stack or a node) */

/* Nesting limit of containers. */
#define YJPARSER_PROFUNDIDADE 40

/* Parsed trees take their nodes and short texts from blocks of 4 to 64 KiB,
   freed when their last node is; the process keeps freed blocks for the
   next parse, never more than were in use at once nor above 64 MiB. */
typedef struct YJPARSER YJPARSER;

/* A new parser for one document (comments allowed, \u0080-\u00FF read as
   single Latin-1 bytes), or null when memory fails. The top value must be an
   array or an object. */
YJPARSER* YJPARSER_cria(void);
/* Frees the parser and any tree not handed over; null allowed. */
void YJPARSER_destroi(YJPARSER* p);
/* Feeds one byte (0-255). 1 accepted, 0 refused (the failure code says why;
   the parser is then not used again). */
int YJPARSER_tratou_caracter(YJPARSER* p, int c);
/* 1 when the parser stands at the top level after a complete value or
   before any value began: the tree (null when none was read) is handed over
   through *arvore when arvore is not null (else it is freed), and the parser
   takes no further document. 0 otherwise, and the failure code becomes 7. */
int YJPARSER_terminou(YJPARSER* p, YJSON** arvore);
/* The last failure code (0-10); 0 for a null parser. */
int YJPARSER_pega_ultima_falha(const YJPARSER* p);

/* Parses a NUL-terminated text: white space and comments before the top
   value are skipped, and the tree is answered as soon as it is complete (the
   rest of the text is not examined). When a byte is refused, its offset and
   the failure code are written (each out-pointer may be null) and null is
   answered; when the text ends first, null is answered and nothing is
   written. */
YJSON* YJSON_parse_str_erro(const char* texto, long* offset, int* codigo);
YJSON* YJSON_parse_string(const char* texto);

/* ---- FILAJSON, the bounded queue of trees ---- */

typedef struct FILAJSON FILAJSON;

/* Results of FILAJSON_poe. */
#define FILAJSON_OK 0
#define FILAJSON_CHEIA 1     /* full: nothing queued */
#define FILAJSON_NULA 2      /* null queue */
#define FILAJSON_SEM_MEMORIA 3 /* the copy could not be made: nothing queued */

/* A new empty queue of n slots; when n is below 1 or n slots cannot be
   allocated, 2 inline slots. Null when the record cannot be allocated. */
FILAJSON* FILAJSON_cria(int n);
/* Frees every queued tree and the queue; null allowed. */
void FILAJSON_destroi(FILAJSON* f);
/* Queues a deep copy of the tree (the caller keeps its own). 0 queued (a
   null tree queues nothing and answers 0), 1 full, 2 null queue, 3 no
   memory for the copy. */
int FILAJSON_poe(FILAJSON* f, const YJSON* arvore);
/* Removes and answers the oldest tree (the caller owns it); null when empty. */
YJSON* FILAJSON_proximo(FILAJSON* f);
/* A deep copy of the oldest tree, which stays queued; null when empty. */
YJSON* FILAJSON_copia_primeiro(FILAJSON* f);
/* Trees queued (0 for a null queue). */
int FILAJSON_quantos(FILAJSON* f);

/* ---- Typed members of an object (first key match, case ignored). Each
   reader answers 1 when it wrote its destination and 0, writing nothing,
   when the member is absent or of a kind it does not take. ---- */

/* false "0", true "1", strings and fixed-point texts as they are, integers
   in decimal ("-" for kind 7); at most tamanho - 1 bytes and a NUL
   (tamanho below 1 answers 0). Null, arrays, objects, doubles and number
   texts answer 0. */
int YJSON_extraiu_string(const YJSON* obj, const char* chave, char* buf, int tamanho);
/* Kinds 3, 9, 10 (their text) and 6, 7 (their digits) read as money. The
   text must be the amount whole: digits with one point ('.' or ','), at
   most the value's decimals, a sign in front, blanks around; an exponent,
   any other character, more decimals than the value holds, or an amount
   past the money value (2^47 - 1 units at its decimals, either way from
   0), like a percentage past its 2 or 4 bytes below, answers 0 with the
   value untouched, never another value. */
int YJSON_extraiu_fixval(const YJSON* obj, const char* chave, FIXVAL* v);
int YJSON_extraiu_fixval4(const YJSON* obj, const char* chave, FIXVAL4* v);
/* Kinds 3, 9, 10 and 6 read with 2 / 4 decimals, whole as above; a
   negative percentage (an integer or a text) answers 0. */
int YJSON_extraiu_porc2(const YJSON* obj, const char* chave, PORC2* p);
int YJSON_extraiu_porc4(const YJSON* obj, const char* chave, PORC4* p);
/* Dates from the member's text: "DD?MM?AAAA", "AAAA?MM?DD" (at least 10
   characters, any separators) and "DDMMAAAA" (at least 8). Each field must
   be all digits and the date one of the calendar (month 1-12, the day
   within its month): otherwise 0, the date untouched. */
int YJSON_extraiu_data_DD_MM_AAAA(const YJSON* obj, const char* chave, DATAC* d);
int YJSON_extraiu_data_AAAA_MM_DD(const YJSON* obj, const char* chave, DATAC* d);
int YJSON_extraiu_data_DDMMAAAA(const YJSON* obj, const char* chave, DATAC* d);
/* Decodes the member's base64 text (kinds 0, 1, 3, 6, 7, 10) into buf
   (tamanho bytes), the byte count through *tam (may be null). 1 when the
   decoding succeeded. */
int YJSON_extraiu_base64_de_objeto(const YJSON* obj, const char* chave, void* buf, long tamanho,
                                   long* tam);

/* Adding members: 1 added, 0 not (null argument, no memory). Strings
   "AAAA-MM-DD", "DD-MM-AAAA", "DD/MM/AAAA", and the base64 text of n
   bytes (standard alphabet, no line breaks). */
int YJSON_monta_data_AAAAMMDD(YJSON* obj, const char* chave, const DATAC* d);
int YJSON_monta_data_DDMMAAAA(YJSON* obj, const char* chave, const DATAC* d);
int YJSON_monta_data_editada(YJSON* obj, const char* chave, const DATAC* d);
int YJSON_adiciona_item_base64(YJSON* obj, const char* chave, const void* bytes, long n);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
