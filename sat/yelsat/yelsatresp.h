/* The SAT answer parser YELSATRESP of libyvsat: splits a module answer, a
   text of fields separated by "|", into its fields. Field 0 is the session
   number of the call the answer belongs to, field 1 the result code EEEEE,
   field 2 a second code CCCC or a message; the rest depends on the
   operation. Fields are read by position only. Nothing is logged or locked. */
#ifndef YV_YELSATRESP_H
#define YV_YELSATRESP_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YELSATRESP_MAX_CAMPOS 30

/* Result codes. */
#define YELSATRESP_OK 0
#define YELSATRESP_ERRO_ENDERECO 25225   /* no address for the parsed answer */
#define YELSATRESP_ERRO_TEXTO_NULO 25226 /* no answer text to parse */
#define YELSATRESP_ERRO_MEMORIA 25227    /* the record cannot be allocated */
#define YELSATRESP_ERRO_COPIA 25228      /* the copy of the answer cannot be allocated */

/* A parsed answer: a private copy of the text cut into fields. Made by
   YELSATRESP_cria, freed by YELSATRESP_destroi; read it through the
   functions below. */
typedef struct YELSATRESP {
  char* copia;                         /* the answer, each "|" replaced by a NUL */
  char* campos[YELSATRESP_MAX_CAMPOS]; /* into copia */
  int n_campos;
} YELSATRESP;

/* The three numbers most callers need; -1 where absent. */
typedef struct YELSATRESP_BASICO {
  int sessao;
  int EEEEE;
  int CCCC;
} YELSATRESP_BASICO;

/* Flag bit of YELSATRESP_extrai_basico: read CCCC too. */
#define YELSATRESP_COM_CCCC 1

/* Parses texto into a new record in *resp. A field starts at the beginning
   and after every "|"; the split stops after 30 fields (the rest of the
   text is dropped) or at the end of the text. An empty text has no field,
   "||" has two empty fields, and a text that ends with "|" has no empty
   field after it. 0; 25225 null resp; 25226 null texto; 25227, 25228 no
   memory. On failure *resp is null. */
int YELSATRESP_cria(YELSATRESP** resp, const char* texto);
/* Frees the record and its copy; null is allowed. */
void YELSATRESP_destroi(YELSATRESP* resp);
/* The field count, 0 for null. */
int YELSATRESP_contador(const YELSATRESP* resp);
/* Field i, or null for a null record or i outside 0..count-1. */
const char* YELSATRESP_campo(const YELSATRESP* resp, int i);
/* Fields read as decimal integers, whole (blanks around and a sign
   allowed): a field with any other character, an empty or blank one, and a
   number beyond an int read as -1, which no session or code is. Field 0,
   or 0 when absent; field 1 and field 2, or -1 when absent. */
int YELSATRESP_sessao(const YELSATRESP* resp);
int YELSATRESP_pega_EEEEE(const YELSATRESP* resp);
int YELSATRESP_pega_CCCC(const YELSATRESP* resp);
/* Sets all three values to -1, then the session from field 0 and EEEEE
   from field 1 where present, and CCCC from field 2 only with flag
   YELSATRESP_COM_CCCC and the field present. Null resp leaves the -1s; a
   null basico does nothing. */
void YELSATRESP_extrai_basico(const YELSATRESP* resp, YELSATRESP_BASICO* basico, int flags);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
