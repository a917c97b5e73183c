/* Line filter: changes fixed-position text lines under conditions. A filter
   holds up to two conditions, each comparing the text at a column of a
   source line with a given text, and up to four changes, each writing a
   given text at a column of a destination line. Beyond the end of a line the
   filter reads from a fallback text, so that a short line is compared and
   extended as if it were padded with it. A line ends at a NUL, LF or CR.
   Columns count from 0 here; definition texts count them from 1.
   Records are the caller's; the texts they hold are copies owned by them and
   freed by the _destroi functions. The _cria functions do not free earlier
   texts: call them on new records, _destroi before a record is reused. */
#ifndef YV_LNFILT_H
#define YV_LNFILT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* A column text: occupied when tamanho > 0 and the copy exists. */
typedef struct {
  int coluna;
  int tamanho;
  char* texto; /* owned copy, NUL-terminated */
} LNFILTCPO;

/* Operators (low byte of the mode) and their definition characters. */
#define LNFILT_NUNCA 0        /* never true */
#define LNFILT_SEMPRE 1       /* "." always true */
#define LNFILT_IGUAL 2        /* "=" */
#define LNFILT_DIFERENTE 3    /* "!" */
#define LNFILT_MAIOR 4        /* ">" */
#define LNFILT_MAIOR_IGUAL 5  /* "]" */
#define LNFILT_MENOR 6        /* "<" */
#define LNFILT_MENOR_IGUAL 7  /* "[" */
/* Mode bit: compare blind to the case of a-z. */
#define LNFILT_SEM_CAIXA 256

/* A condition: the mode, then its operand. */
typedef struct {
  int modo;
  LNFILTCPO operando;
} LNFILTCOND;

/* Two conditions, then four changes. */
typedef struct {
  LNFILTCOND condicao[2];
  LNFILTCPO alteracao[4];
} LNFILT4;

/* Results of LNFILTCPO_compara. */
#define LNFILT_CMP_IGUAL 0
#define LNFILT_CMP_MAIOR 1   /* the line is greater */
#define LNFILT_CMP_MENOR 2   /* the line is less */
#define LNFILT_CMP_NENHUMA 3 /* no comparison could be made */

/* Makes the filter empty: first condition never, second always, no
   changes, so it applies nothing until its first condition is set. */
void LNFILT4_cria_simples(LNFILT4* filtro);

/* An empty filter with the first condition set (LNFILTCOND_armazena). */
void LNFILT4_cria_com_condicao(LNFILT4* filtro, int modo, int coluna, const char* texto, int tamanho);

/* Stores the change in the first unoccupied change slot; nothing when all
   four are occupied. */
void LNFILT4_guarda_alteracao(LNFILT4* filtro, int coluna, const char* texto, int tamanho);

/* Makes the filter empty (without freeing) and reads the definition: one or
   two conditions "C" (case-blind) or "c", an operator character, a column
   from 1, a delimiter, the text and the same delimiter; then one to four
   changes, each a column, a delimiter, the text, the delimiter; blanks
   before each item. 1 when at least one condition and one change were read;
   otherwise the filter is destroyed and 0. */
int LNFILT4_pegou_definicao(LNFILT4* filtro, const char* definicao);

/* When both conditions are true on the source line, applies the four
   changes in order to the destination line, which holds at most capacidade
   characters (capacidade + 1 bytes). */
void LNFILT4_processa(LNFILT4* filtro, char* destino, const char* origem, int capacidade, const char* reserva);

/* Frees every text and empties every slot; both conditions become never. */
void LNFILT4_destroi(LNFILT4* filtro);

/* Mode 0 and an empty operand, without freeing / freeing the operand. */
void LNFILTCOND_cria(LNFILTCOND* cond);
void LNFILTCOND_destroi(LNFILTCOND* cond);

/* Sets the mode and the operand (LNFILTCPO_armazena). */
void LNFILTCOND_armazena(LNFILTCOND* cond, int modo, int coluna, const char* texto, int tamanho);

/* 1 when the condition holds on the line, else 0. Operators 2 to 7 are
   false whenever no comparison can be made. */
int LNFILTCOND_verdadeira(const LNFILTCOND* cond, const char* linha, const char* reserva);

/* Reads one condition into cond: the position after it, or null when none
   could be read (cond then unchanged). */
const char* LNFILTCOND_pega_definicao(LNFILTCOND* cond, const char* texto);

/* Empty, without freeing. */
void LNFILTCPO_cria(LNFILTCPO* cpo);

/* Free the copy and empty the column text (the two are the same). */
void LNFILTCPO_libera_memoria(LNFILTCPO* cpo);
void LNFILTCPO_destroi(LNFILTCPO* cpo);

/* 1 when occupied, else 0. */
int LNFILTCPO_ocupado(const LNFILTCPO* cpo);

/* Frees the old copy, then keeps a copy of tamanho characters of the text
   (0 or below: the whole text; never past its NUL) and the column. A null
   text, an empty result or a failed allocation leaves it empty. */
void LNFILTCPO_armazena(LNFILTCPO* cpo, int coluna, const char* texto, int tamanho);

/* Compares the line's text at the column (continued by the fallback beyond
   the line's end) with the column text: LNFILT_CMP_*. */
int LNFILTCPO_compara(const LNFILTCPO* cpo, const char* linha, const char* reserva, int sem_caixa);

/* Writes the column text into the destination line, first extending a
   shorter line up to the column with the fallback's characters; every
   character written past the line's end is followed by a NUL, and nothing is
   written at or beyond the capacity. Answers the text's length; 0 for an
   unoccupied text; the position where it stopped at the capacity; 1 when the
   fallback ended before the column was reached. */
int LNFILTCPO_modifica(const LNFILTCPO* cpo, char* destino, int capacidade, const char* reserva);

/* Reads a column and a delimited text, storing them when guarda is not 0:
   the position after the closing delimiter, or null. */
const char* LNFILTCPO_pega_definicao(LNFILTCPO* cpo, const char* texto, int guarda);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
