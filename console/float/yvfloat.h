/* libyvfloat (named apart from the C library's <float.h>). */
/* Doubles passed by pointer: decimal text to double and back with a chosen
   number of digits and the rounding table below, the four operations,
   comparison, negation, truncation and assignment. The conversions use plain
   double arithmetic on the two tables, not the C library's formatting, so
   their rounding is the field entry's own. No state; out and the operands
   may be the same double. */
#ifndef YV_YVFLOAT_H
#define YV_YVFLOAT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* 0.0, 1.0, ..., 10.0: entry d is the digit d, entry 10 the base. */
extern const double _dy_digitos[11];
/* Entry 0 is 1.0; entry k (1..16) is 5 * 10^-k. */
extern const double _dy_arredond[17];

const double* _dy_aponta_digitos(void);
const double* _dy_aponta_arredond(void);

/* Reads blanks (and codes 9-13), an optional sign, digits with one '.',
   and an optional exponent ('e' or 'E', a sign, digits) into *out; stops at
   the first character it cannot use and keeps what it read (no digits: 0). */
void _dy_atof(double* out, const char* text);

/* Writes *value as text into out: mode 0 scientific (n decimals of the
   mantissa, at least two exponent digits), 1 fixed (n decimals), 2 general
   (n significant digits, scientific when the exponent is below -4 or above
   n). At most 16 significant digits come from the value; further ones are
   zeros. Infinite values write "inf" or "-inf", not-a-number "nan".
   out must hold the whole text: in fixed mode up to 312 + n characters. */
void _dy_ftoa(const double* value, char* out, int n, int mode);

/* *out = *a + *b, - , *, /. */
void _dy_op_mais(double* out, const double* a, const double* b);
void _dy_op_menos(double* out, const double* a, const double* b);
void _dy_op_vezes(double* out, const double* a, const double* b);
void _dy_op_divide(double* out, const double* a, const double* b);
/* 1 when *a > *b, -1 when *a < *b, 0 otherwise (also for not-a-number). */
int _dy_compara(const double* a, const double* b);
/* Flips the sign bit of *value (0.0 becomes -0.0). */
void _dy_op_inverte(double* value);
/* *value truncated toward zero; values beyond the int range give its
   nearest end, not-a-number gives 0. */
int _dy_dtoi(const double* value);
/* *out = *value. */
void _dy_atribui(double* out, const double* value);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
