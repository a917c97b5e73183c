/* libyvapptypes: fixed-width values of the application value types typed on
   the operator display (window pree_janela): unsigned integers of 1 to 8
   bytes with implied decimals and the large decimals BINQ9 .. BINQ21.
   APPTYPES_preenchef is driven by a short parameter string, its further
   values taken from the variadic arguments:
     s=N or s   width in bytes (1 to 21; s takes a 64-bit argument)
     c=N or c   implied decimals (c takes a 64-bit argument, low 32 bits kept)
     z          set the value to 0 first
     g          masked entry with an empty display, and z
     o=X or o   as g, with X (or the low byte of an int argument) as the
                masked-entry fill character, which the edit format keeps
     v=TEXT or v  text shown before typing (v= runs to the end: write it last;
                v takes a pointer argument)
     f          the formatter (an argument)
     d, k       64-bit values for application handlers
     b          a nested parameter string and its va_list pointer
   items parted by ','; other letters are skipped. The work is done by a
   replaceable handler. */
#ifndef YV_APPTYPES_H
#define YV_APPTYPES_H

#include <stdarg.h>
#include <stdint.h>

#include "binq.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* A conversion row: parse a text with decimals into a value of the row's
   width, write a value as text (out holds 64 bytes, or decimals + 4), and
   compare two values (-1, 0, 1). */
typedef struct MISTERBIN_bin {
  void (*analisa)(void* out, const char* texto, int decimais);
  char* (*formata)(char* out, const void* valor, int decimais);
  int (*compara)(const void* a, const void* b);
} MISTERBIN_bin;

/* The row of widths 1 to 21; any other width gives the row of width 1. */
const MISTERBIN_bin* MISTERBIN_getBin(uint64_t largura);

typedef struct ParametrosDePreenchef {
  uint64_t tamanho;      /* 80 */
  int32_t zera_antes;
  int32_t mascarado;
  int32_t decimais;
  uint64_t largura;
  const char* texto_inicial;
  const MISTERBIN_bin* conversao;
  uint8_t carac_mascara; /* 0: keep the edit format's */
  char* (*formatador)(char* out, const char* entrada);
  uint64_t valor_d;
  uint64_t valor_k;
} ParametrosDePreenchef;

typedef int (*APPTYPES_tratador)(const char* prompt, int max, void* valor, const unsigned char* term,
                                 const char* parametros, va_list* argumentos);

/* The handler's result; the built-in one answers 1 with the value stored,
   0 with it unchanged (the operator's first key ended the entry, no memory,
   or a width above 21). */
int APPTYPES_preenchef(const char* prompt, int max, void* valor, const unsigned char* term,
                       const char* parametros, ...);
int APPTYPES_p_preenche(const char* prompt, int max, void* valor, const unsigned char* term,
                        const char* parametros, ...);
/* The application's handler when one is set, else the fallback handler. */
int APPTYPES_p_vpreenche(const char* prompt, int max, void* valor, const unsigned char* term,
                         const char* parametros, va_list* argumentos);
/* The application's handler (null at load; null brings the fallback back). */
void APPTYPES_setTratadorDePreenchef(APPTYPES_tratador tratador);
APPTYPES_tratador APPTYPES_getTratadorDePreenchef(void);
/* Replaces the fallback handler (the built-in one at load). */
void APPTYPES_p_salva_tratador(APPTYPES_tratador tratador);

/* A zeroed record with its size and the formatter Yformint, or null when
   memory is short; freed with APPTYPES_liberaParametrosDePreenchef (null
   allowed). */
ParametrosDePreenchef* APPTYPES_criaParametrosDePreenchef(void);
void APPTYPES_liberaParametrosDePreenchef(ParametrosDePreenchef* p);
/* Fills the record from the string (null allowed) and the arguments. */
void APPTYPES_p_quebra_param(ParametrosDePreenchef* p, const char* parametros, va_list* argumentos);

/* BINQ entry in an integer field showing the value; the operator's first
   key ending the entry keeps it. _z sets it to 0 first. */
#define YV_BINQ_PREE(N)                                                                   \
  void BINQ##N##_pree(const char* prompt, int max, BINQ##N* valor, const unsigned char* term); \
  void BINQ##N##_pree_z(const char* prompt, int max, BINQ##N* valor, const unsigned char* term);
YV_BINQ_PREE(9)
YV_BINQ_PREE(10)
YV_BINQ_PREE(11)
YV_BINQ_PREE(12)
YV_BINQ_PREE(13)
YV_BINQ_PREE(14)
YV_BINQ_PREE(15)
YV_BINQ_PREE(16)
YV_BINQ_PREE(17)
YV_BINQ_PREE(18)
YV_BINQ_PREE(19)
YV_BINQ_PREE(20)
YV_BINQ_PREE(21)
#undef YV_BINQ_PREE

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
