/* Check digits and unique numbers: one weighted-sum engine checks or writes a
   check digit of a digit text according to an algorithm record; built-in
   records give the Brazilian taxpayer numbers CPF and CNPJ and a general
   modulo-11 digit. Two generators build compact unique numbers out of up to
   six small counters of the caller. Nothing keeps state, reads a clock or
   allocates. */
#ifndef YV_DIGITS_H
#define YV_DIGITS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* A check-digit algorithm, 69 bytes. */
typedef struct {
  /* Position of the check digit counted from the end: 0 is the last character. */
  unsigned char posicao;
  /* Divisor of the weighted sum, 1 to 16. */
  unsigned char modulo;
  /* YALGORITM_SOMA_DIGITOS, YALGORITM_SOMA_ZERO_OK, YALGORITM_MENOS_9. */
  unsigned char flags;
  /* Weight i multiplies the digit at position i counted from the end. */
  unsigned char pesos[50];
  /* The check digit's value for each remainder of the sum. */
  unsigned char resultados[16];
} __attribute__((packed)) YALGORITM_def;

/* Add the decimal digits of each product instead of the product. */
#define YALGORITM_SOMA_DIGITOS 1
/* A weighted sum of zero is accepted. */
#define YALGORITM_SOMA_ZERO_OK 2
/* A product above 9 loses 9 (before YALGORITM_SOMA_DIGITOS). */
#define YALGORITM_MENOS_9 4

/* Computes the check digit of a text of 2 to 50 digits ('0'-'9' only, the
   check digit's place included) and, with grava != 0, stores it at its
   place. Answers 1 when the character at the place equals the computed digit
   (after storing, when writing), else 0; a record whose modulus is 0 or above
   16, a text too short or too long, a character other than a digit, or a
   weighted sum of 0 (unless allowed) answer 0 and leave the text as it was. */
int YALGORITM_trata(char* texto, const YALGORITM_def* alg, int grava);

/* Both check digits of a CPF (CNPJ), first then second, with the same write
   flag; 1 when both hold and the text without its leading '0' characters has
   at most 11 (14) characters, else 0. Digits alone: "111.444.777-35" is 0. */
int YALGORITM_valida_CPF(char* texto, int grava);
int YALGORITM_valida_CNPJ(char* texto, int grava);

/* YALGORITM_trata with the modulo-11 record (weights 2 to 9 repeating from
   the second-last character; remainder 0 gives digit 1, remainder 1 gives 0). */
int DIGVERIF_monta_dv_modulo11(char* texto, int grava);

/* Decimal unique number into dst (size bytes): c as 4 digits, a as 2 and b as
   3, then the modulo-11 check digits of c (4 digits), d (6), e (3) and f (4),
   each part only when given. b is required, the others may be null. Answers
   0, or 1 when dst is null, size is too small or b is null (dst then holds
   the empty text when it exists). */
int YALGORITM_gera_numero_unico(char* dst, int size, const int32_t* a, const int32_t* b, const int32_t* c,
                                const int32_t* d, const int32_t* e, const int32_t* f);

/* Binary unique number: (c % 2048) << 25 | (a % 128) << 18 | (e % 256) << 10 |
   (b % 1024), written as exactly 11 decimal digits (12 bytes with the NUL);
   d and f are not used. Answers 0, or 1 as above (size below 12 included). */
int YALGORITM_gera_numeroB_unico(char* dst, int size, const int32_t* a, const int32_t* b, const int32_t* c,
                                 const int32_t* d, const int32_t* e, const int32_t* f);

/* Splits a binary unique number (leading blanks skipped, reading stops at the
   first non-digit) into the parts whose pointers are not null; d and f get 0.
   Answers 0, or 1 for a null text or a number past the form's 36 bits
   (68719476735): nothing stored. */
int YALGORITM_extrai_numeroB_unico(const char* texto, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                                   int32_t* e, int32_t* f);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
