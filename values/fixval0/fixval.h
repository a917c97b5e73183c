/* The money value FIXVAL: a 6-byte little-endian two's-complement count of
   units of 10^-_VALOR_fixo (hundredths by default), its arithmetic, rounding
   to the shown decimals, plain text conversions, the process-wide edit format
   that turns amounts into "1.234,56", and a small printf/scanf pair whose
   "%v" conversion edits a FIXVAL.
   Arithmetic widens to signed 64 bits and stores the result back without
   overflow checks: a result out of range keeps its sign and the low 47 bits
   of its two's-complement form. Division by zero gives 0. Nothing here
   allocates, opens a file or reports a failure; null pointers make an
   operation do nothing (or answer 0). */
#ifndef YV_FIXVAL_H
#define YV_FIXVAL_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* 6 bytes, little-endian two's complement, sign in bit 7 of byte 5; no
   alignment requirement. All bytes zero is zero. */
typedef struct {
  unsigned char b[6];
} FIXVAL;

/* Implied decimals of the text conversions _VALOR_atov / _VALOR_vtoa; 2 at
   load. Set once by the POS at start-up (values above 15 count as 15). */
extern int32_t _VALOR_fixo;
/* Decimals kept by _VALOR_trunca / _VALOR_arredonda and shown by the edits;
   2 at load. */
extern int32_t _VALOR_centavos;

/* dst = the low 32 bits of n as an unsigned count of units (0 to 4294967295;
   -1 gives 42949672.95). */
void _VALOR_atr_long(FIXVAL* dst, int64_t n);
/* dst = src. */
void _VALOR_copia(FIXVAL* dst, const FIXVAL* src);
/* dst = src + n, src - n, src * n (n in units). */
void _VALOR_som_long(FIXVAL* dst, const FIXVAL* src, int64_t n);
void _VALOR_sub_long(FIXVAL* dst, const FIXVAL* src, int64_t n);
void _VALOR_mul_long(FIXVAL* dst, const FIXVAL* src, int64_t n);
/* dst = src / n truncated toward zero and *resto = src - dst * n (sign of
   src); n = 0 gives dst = 0 and *resto = 0. resto may be null. */
void _VALOR_div_long(FIXVAL* dst, int64_t* resto, const FIXVAL* src, int64_t n);
/* dst = src * k, k being the low byte of the argument (0 to 255). */
void _VALOR_mul_byte(FIXVAL* dst, const FIXVAL* src, int k);
/* dst = src / k truncated toward zero, k the low byte of the argument;
   answers the remainder (sign of src). k = 0: dst = 0, answers 0. */
int32_t _VALOR_div_byte(FIXVAL* dst, const FIXVAL* src, int k);
/* dst = a + b, dst = a - b. */
void _VALOR_op_mais(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b);
void _VALOR_op_menos(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b);
/* a = a + b, a = a - b. */
void _VALOR_soma(FIXVAL* a, const FIXVAL* b);
void _VALOR_subtrai(FIXVAL* a, const FIXVAL* b);
/* dst = a * b / 100 truncated toward zero: both operands read with 2
   decimals whatever _VALOR_fixo holds. */
void _VALOR_op_vezes(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b);
/* dst = a * 100 / b truncated toward zero; b = 0 gives 0. */
void _VALOR_op_divide(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b);
/* dst = a * p / 10000 truncated toward zero; p is a percentage with 2
   decimals (1250 = 12.50 %). */
void _VALOR_porc_mul(FIXVAL* dst, const FIXVAL* a, int64_t p);
/* *out = a * 10000 / b truncated toward zero: the percentage with 2
   decimals that a is of b; b = 0 gives 0. */
void _VALOR_porc_div(int64_t* out, const FIXVAL* a, const FIXVAL* b);
/* v = v >> 1 (arithmetic: -3 units become -2), v = v * 2, v = -v. */
void _VALOR_shift_direita(FIXVAL* v);
void _VALOR_shift_esquerda(FIXVAL* v);
void _VALOR_inverte_sinal(FIXVAL* v);
/* -1 negative, 0 zero, 1 positive. */
int _VALOR_se_zero(const FIXVAL* v);
/* -1, 0 or 1 as a is below, equal to or above b. */
int _VALOR_comp(const FIXVAL* a, const FIXVAL* b);
/* Truncate / round half away from zero to _VALOR_centavos decimals, the
   discarded digits becoming zeros; only when _VALOR_fixo - _VALOR_centavos
   is 1 or 2, otherwise v is left as it is. */
void _VALOR_trunca(FIXVAL* v);
void _VALOR_arredonda(FIXVAL* v);
/* Writes v as plain decimal text with n decimals ("-" for negatives, "."
   before the decimals, at least one digit before it, "1." for n = 0):
   surplus stored decimals are truncated, missing ones written as zeros.
   n is taken between 0 and _VALOR_fixo + 13; 32 bytes always suffice. */
void _VALOR_vtoa(const FIXVAL* v, char* text, int32_t n);
/* Reads blanks, an optional sign, digits with at most one "." and at most
   _VALOR_fixo decimals; stops at the first character that does not fit
   ("," is not a decimal separator). Answers the sign of the value read
   (-1, 0, 1). */
int _VALOR_atov(FIXVAL* v, const char* text);
/* Writes the raw integer of v in exactly width characters, a "-" counting
   as one of them, leading zeros included and higher digits dropped;
   width <= 0 writes an empty text. The text must hold width + 1 bytes. */
void _VALOR_btoa(const FIXVAL* v, char* text, int32_t width);
/* Reads blanks, an optional sign and digits as a raw count of units. */
void _VALOR_atob(FIXVAL* v, const char* text);
/* The 64-bit operand form: widening sign-extends bit 47; narrowing stores the
   low 6 bytes with the sign bit taken from the 64-bit value. */
void FIXVALi_conv_para_operando(int64_t* operando, const FIXVAL* v);
void FIXVALi_conv_de_operando(FIXVAL* v, const int64_t* operando);

/* The edit format record, shared with the screen-forms library (whichever
   of the two libraries loads first serves the process). Natural C layout,
   56 bytes. */
typedef struct formato_edicao {
  int8_t casas_decimais;  /* decimals of floating-point edits of the forms library */
  char sep_decimal;       /* "," */
  int32_t opcoes;         /* bit 0: no decimal separator; bit n+1: no separator
                             before thousands group n */
  char sep_milhar;        /* "." */
  uint8_t sinal_depois;   /* non-zero: sign after the number */
  char carac_mais;        /* stands for a leading "+" */
  uint8_t com_moeda;      /* non-zero: add txt_moeda */
  uint8_t moeda_depois;   /* non-zero: currency after the number */
  const char* txt_moeda;  /* "R$", added without a blank */
  uint8_t reservado1;
  char sep_data;          /* "/" */
  uint8_t reservado2;
  char sep_hora;          /* ":" */
  uint8_t com_segundos;
  const char* txt_lista;  /* ", " */
  uint8_t reservado3;
  int8_t casas_dv;        /* check digits at the end of an edited code */
  char sep_dv;            /* "-" */
  char carac_protecao;    /* "*" in front of protected amounts */
  char carac_senha;       /* echo of masked entry */
  uint8_t reservado4[11];
} formato_edicao;

/* The default record. */
extern formato_edicao YYdefform;
/* The active record, &YYdefform at load; every edit reads it at the time of
   the call (a null pointer counts as &YYdefform). */
extern formato_edicao* _ptrformato;
/* Makes f the active record (it must live as long as it is active);
   answers the address of _ptrformato. */
formato_edicao** Yformdef(formato_edicao* f);

/* Edits a plain number text (optional sign, digits, optional "," group
   separators, optional ".") with the active format into dst; answers dst.
   dst may be src. dst must hold the edited text: the source length plus a
   separator every three integer digits, a "0", the sign and the currency
   text (24 bytes for any edited FIXVAL with the default record). Sources
   longer than 255 characters are cut. */
char* _VALOR_formata(char* dst, const char* src);
/* _VALOR_vtoa with _VALOR_centavos decimals, then _VALOR_formata. */
char* _VALOR_edita(char* dst, const FIXVAL* v);
/* _VALOR_edita into a static 32-byte area of each operation, valid until
   the next call of the same operation. An edit longer than 31 characters
   (a long currency text) is cut in its currency text, never in the amount
   or its sign; an amount that with its sign alone passes 31 characters
   (many decimals shown) is shown as "%31v" shows it without the currency:
   its last 30 characters behind a '^'. */
char* _VALOR_ed(const FIXVAL* v);
char* _VALOR_ed1(const FIXVAL* v);
char* _VALOR_ed2(const FIXVAL* v);
char* _VALOR_ed3(const FIXVAL* v);
char* _VALOR_ed4(const FIXVAL* v);
char* _VALOR_ed5(const FIXVAL* v);
char* _VALOR_ed6(const FIXVAL* v);
char* _VALOR_ed7(const FIXVAL* v);
char* _VALOR_ed8(const FIXVAL* v);
char* _VALOR_ed9(const FIXVAL* v);
/* carac_protecao, then _VALOR_formata of src from dst's second character
   on; answers dst. dst needs one byte more than for _VALOR_formata. */
char* _VALOR_form_prot(char* dst, const char* src);

/* A character sink: takes one character, answers a value whose low 16 bits
   are all ones (-1) on failure. */
typedef int (*FIXVAL_saida_carac)(int c);
/* A character source: command 0 answers the next character (0-255) or -1 at
   the end; command 1 steps back one character and answers it (or -1). */
typedef int (*FIXVAL_fonte_carac)(int comando);

/* Formats like printf into dst and adds a NUL; answers the number of
   characters written without the NUL. Conversions: %d %u %o %x %X (hex
   digits upper case) %c %s and %v (pointer to FIXVAL, edited as
   _VALOR_edita; with a width, a longer edit keeps its last width characters,
   the first of them replaced by "^"), with "-", "0", width and precision as
   digits or "*", "l" (64-bit) or "h" (32-bit, the default); the precision
   cuts every text, numbers included.
   dst has no size: the caller must give room for the whole result. Without
   a precision a conversion writes the longer of its width and its text
   (22 characters for a 64-bit octal number, 23 for an edited FIXVAL with
   the default record and its currency text, the whole string for %s), so a
   caller sizes dst from its format plus the NUL, bounding every %s with a
   precision. */
int FIXVAL_sprintf(char* dst, const char* fmt, ...);
/* Formats, sending each character to the sink; answers the number of
   characters sent, or -1 as soon as the sink fails (null sink: -1). */
int FIXVAL_p_format(FIXVAL_saida_carac sink, const char* fmt, va_list ap);
/* As FIXVAL_p_format with the arguments packed in memory without gaps:
   "*", "c" and integer conversions take 4 bytes (8 with "l"), "s" and "v"
   an 8-byte pointer. */
int FIXVAL_format(FIXVAL_saida_carac sink, const char* fmt, const void* args);
/* Reads input from the source as the format says: blanks and tabs skip
   blanks and tabs, other characters must match, conversions "%[*][width][l]c"
   with c one of d o x (32-bit, 64-bit after "l"), D O X (64-bit), h (32-bit
   decimal), c (one char), s (text up to width or the end, NUL added: the
   destination needs width + 1 bytes, 128 by default), v (FIXVAL through
   _VALOR_atov; the width is held to 143) and "%%". args holds one pointer
   per assigning conversion. Answers the number of items assigned, or -1
   when the input ended before any was assigned (null source: -1). */
int scanfmt(FIXVAL_fonte_carac fonte, const char* fmt, void** args);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
