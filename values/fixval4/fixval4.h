/* The four-decimal value FIXVAL4: the 6-byte layout of FIXVAL with a fixed
   scale of 4 implied decimals, for quantities, unit prices and intermediate
   results. Every operation behaves as the FIXVAL operation with the same name
   ending (FIXVAL4_soma as _VALOR_soma), texts read and written with 4
   decimals; the edits use the process's active edit format. Nothing is
   reported: division by zero gives 0, results out of range keep their sign
   and the low 47 bits; null pointers make an operation do nothing. */
#ifndef YV_FIXVAL4_H
#define YV_FIXVAL4_H

#include <stdint.h>

#include "fixval.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* 6 bytes, little-endian two's complement, counting units of 10^-4. */
typedef struct {
  unsigned char b[6];
} FIXVAL4;

/* The implied decimals, 4, in read-only memory. */
extern const int32_t FIXVAL4_fixo;
/* The address of FIXVAL4_fixo, for reading only. */
const int32_t* FIXVAL4_aponta_fixo(void);

/* dst = n units, sign included (unlike _VALOR_atr_long). */
void FIXVAL4_atr_long(FIXVAL4* dst, int64_t n);
void FIXVAL4_copia(FIXVAL4* dst, const FIXVAL4* src);
/* n in units of 10^-4. */
void FIXVAL4_som_long(FIXVAL4* dst, const FIXVAL4* src, int64_t n);
void FIXVAL4_sub_long(FIXVAL4* dst, const FIXVAL4* src, int64_t n);
void FIXVAL4_mul_long(FIXVAL4* dst, const FIXVAL4* src, int64_t n);
/* dst = src / n truncated, *resto the remainder (may be null); n = 0: 0, 0. */
void FIXVAL4_div_long(FIXVAL4* dst, int64_t* resto, const FIXVAL4* src, int64_t n);
/* k is the low byte of the argument. */
void FIXVAL4_mul_byte(FIXVAL4* dst, const FIXVAL4* src, int k);
/* Answers the remainder; k = 0 gives dst = 0 and answers 0. */
int32_t FIXVAL4_div_byte(FIXVAL4* dst, const FIXVAL4* src, int k);
void FIXVAL4_op_mais(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b);
void FIXVAL4_op_menos(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b);
void FIXVAL4_soma(FIXVAL4* a, const FIXVAL4* b);
void FIXVAL4_subtrai(FIXVAL4* a, const FIXVAL4* b);
/* dst = a * b / 100: b is read with 2 decimals, so the result keeps 4
   (3.0000 times a b holding 250, i.e. 2.50, gives 7.5000). */
void FIXVAL4_op_vezes(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b);
/* dst = a * 100 / b, b read with 2 decimals; b = 0 gives 0. */
void FIXVAL4_op_divide(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b);
/* dst = a * p / 10000, p a percentage with 2 decimals. */
void FIXVAL4_porc_mul(FIXVAL4* dst, const FIXVAL4* a, int64_t p);
/* *out = a * 10000 / b, the percentage with 2 decimals; b = 0 gives 0. */
void FIXVAL4_porc_div(int64_t* out, const FIXVAL4* a, const FIXVAL4* b);
void FIXVAL4_shift_direita(FIXVAL4* v);
void FIXVAL4_shift_esquerda(FIXVAL4* v);
void FIXVAL4_inverte_sinal(FIXVAL4* v);
/* -1, 0, 1. */
int FIXVAL4_se_zero(const FIXVAL4* v);
int FIXVAL4_comp(const FIXVAL4* a, const FIXVAL4* b);
/* Truncates / rounds half away from zero to k decimals (4 - k of 1 to 4
   discarded digits become zeros); keeping 4 or more, or a negative k,
   changes nothing. */
void FIXVAL4_trunca(FIXVAL4* v, int32_t k);
void FIXVAL4_arredonda(FIXVAL4* v, int32_t k);
/* As _VALOR_vtoa / _VALOR_atov with 4 implied decimals; n is taken between
   0 and 17, and 32 bytes always suffice. */
void FIXVAL4_vtoa(const FIXVAL4* v, char* text, int32_t n);
int FIXVAL4_atov(FIXVAL4* v, const char* text);
/* Raw units, as _VALOR_btoa / _VALOR_atob. */
void FIXVAL4_btoa(const FIXVAL4* v, char* text, int32_t width);
void FIXVAL4_atob(FIXVAL4* v, const char* text);
/* As _VALOR_formata / _VALOR_form_prot (same buffer contract). */
char* FIXVAL4_formata(char* dst, const char* src);
char* FIXVAL4_form_prot(char* dst, const char* src);
/* FIXVAL4_vtoa with k decimals (surplus truncated), then the edit into dst;
   answers dst. dst must hold the edited text: 40 bytes suffice for any value
   with the default record. */
char* FIXVAL4_edit_casas(char* dst, const FIXVAL4* v, int32_t k);
/* FIXVAL4_edit_casas with 4 decimals. */
char* FIXVAL4_edita(char* dst, const FIXVAL4* v);
/* To a FIXVAL with _VALOR_fixo decimals, surplus truncated (1.2399 gives
   1.23), and back (1.23 gives 1.2300), through their texts. */
void FIXVAL4_para_FIXVAL(FIXVAL* dst, const FIXVAL4* src);
void FIXVAL4_de_FIXVAL(FIXVAL4* dst, const FIXVAL* src);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
