/* Large unsigned decimals BINQ9 .. BINQ21 (9 to 21 bytes, up to 50 digits)
   for counters, quantities and code numbers too wide for 64 bits, and the
   size dispatcher YBINARIO, which applies the same operations to any
   unsigned binary number of 1 to 21 bytes: BIN1 .. BIN8 for 1 to 8 bytes,
   BINQ9 .. BINQ21 above.

   A BINQ<n> is little-endian words of base 10^19, least significant first:
   bytes 0-7 hold the last 19 digits. In BINQ9 .. BINQ16 bytes 8 .. n-1 hold
   the leading digits (value = high * 10^19 + word 0); in BINQ17 .. BINQ21
   bytes 8-15 hold the next 19 digits and bytes 16 .. n-1 the leading ones
   (value = high * 10^38 + middle * 10^19 + word 0). No sign, no alignment.
   Digit capacity: 21, 23, 26, 28, 31, 33, 35, 38 for BINQ9 .. BINQ16 and
   40, 42, 45, 47, 50 for BINQ17 .. BINQ21.

   Pure value functions: no allocation, no state; texts are NUL-terminated in
   caller buffers. Nothing is validated or reported: non-digits give a wrong
   value, and digits beyond the capacity are dropped from the front. Null
   pointers are not accepted. */
#ifndef YV_BINQ_H
#define YV_BINQ_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct { unsigned char b[9]; } __attribute__((packed)) BINQ9;
typedef struct { unsigned char b[10]; } __attribute__((packed)) BINQ10;
typedef struct { unsigned char b[11]; } __attribute__((packed)) BINQ11;
typedef struct { unsigned char b[12]; } __attribute__((packed)) BINQ12;
typedef struct { unsigned char b[13]; } __attribute__((packed)) BINQ13;
typedef struct { unsigned char b[14]; } __attribute__((packed)) BINQ14;
typedef struct { unsigned char b[15]; } __attribute__((packed)) BINQ15;
typedef struct { unsigned char b[16]; } __attribute__((packed)) BINQ16;
typedef struct { unsigned char b[17]; } __attribute__((packed)) BINQ17;
typedef struct { unsigned char b[18]; } __attribute__((packed)) BINQ18;
typedef struct { unsigned char b[19]; } __attribute__((packed)) BINQ19;
typedef struct { unsigned char b[20]; } __attribute__((packed)) BINQ20;
typedef struct { unsigned char b[21]; } __attribute__((packed)) BINQ21;

/* BINQ<n>_atob reads a decimal digit text: up to 19 characters as one 64-bit
   number (leading blanks skipped, up to the first non-digit); a longer text
   is cut into words by position from its end, keeping its last capacity
   digits. Answers 1 when the value is not zero, else 0.

   BINQ<n>_atob_fixo reads a decimal text with one optional "." as a value
   with `decimais` implied decimals (surplus decimals cut, missing ones
   filled with zeros; no sign: "-5" reads 0). Answers 1 when not zero.

   BINQ<n>_btoa / BINQ<n>_btoafixo write the exact value, no leading zeros,
   with "." before the last `decimais` digits and at least one digit before
   it. dst holds the capacity + 3 bytes, or decimais + 3 when more. Answer dst.

   BINQ<n>_compara answers -1, 0 or 1 as a < b, a == b, a > b. */
int BINQ9_atob(BINQ9* v, const char* texto);
int BINQ9_atob_fixo(BINQ9* v, const char* texto, int decimais);
char* BINQ9_btoa(char* dst, const BINQ9* v);
char* BINQ9_btoafixo(char* dst, const BINQ9* v, int decimais);
int BINQ9_compara(const BINQ9* a, const BINQ9* b);

int BINQ10_atob(BINQ10* v, const char* texto);
int BINQ10_atob_fixo(BINQ10* v, const char* texto, int decimais);
char* BINQ10_btoa(char* dst, const BINQ10* v);
char* BINQ10_btoafixo(char* dst, const BINQ10* v, int decimais);
int BINQ10_compara(const BINQ10* a, const BINQ10* b);

int BINQ11_atob(BINQ11* v, const char* texto);
int BINQ11_atob_fixo(BINQ11* v, const char* texto, int decimais);
char* BINQ11_btoa(char* dst, const BINQ11* v);
char* BINQ11_btoafixo(char* dst, const BINQ11* v, int decimais);
int BINQ11_compara(const BINQ11* a, const BINQ11* b);

int BINQ12_atob(BINQ12* v, const char* texto);
int BINQ12_atob_fixo(BINQ12* v, const char* texto, int decimais);
char* BINQ12_btoa(char* dst, const BINQ12* v);
char* BINQ12_btoafixo(char* dst, const BINQ12* v, int decimais);
int BINQ12_compara(const BINQ12* a, const BINQ12* b);

int BINQ13_atob(BINQ13* v, const char* texto);
int BINQ13_atob_fixo(BINQ13* v, const char* texto, int decimais);
char* BINQ13_btoa(char* dst, const BINQ13* v);
char* BINQ13_btoafixo(char* dst, const BINQ13* v, int decimais);
int BINQ13_compara(const BINQ13* a, const BINQ13* b);

int BINQ14_atob(BINQ14* v, const char* texto);
int BINQ14_atob_fixo(BINQ14* v, const char* texto, int decimais);
char* BINQ14_btoa(char* dst, const BINQ14* v);
char* BINQ14_btoafixo(char* dst, const BINQ14* v, int decimais);
int BINQ14_compara(const BINQ14* a, const BINQ14* b);

int BINQ15_atob(BINQ15* v, const char* texto);
int BINQ15_atob_fixo(BINQ15* v, const char* texto, int decimais);
char* BINQ15_btoa(char* dst, const BINQ15* v);
char* BINQ15_btoafixo(char* dst, const BINQ15* v, int decimais);
int BINQ15_compara(const BINQ15* a, const BINQ15* b);

int BINQ16_atob(BINQ16* v, const char* texto);
int BINQ16_atob_fixo(BINQ16* v, const char* texto, int decimais);
char* BINQ16_btoa(char* dst, const BINQ16* v);
char* BINQ16_btoafixo(char* dst, const BINQ16* v, int decimais);
int BINQ16_compara(const BINQ16* a, const BINQ16* b);

int BINQ17_atob(BINQ17* v, const char* texto);
int BINQ17_atob_fixo(BINQ17* v, const char* texto, int decimais);
char* BINQ17_btoa(char* dst, const BINQ17* v);
char* BINQ17_btoafixo(char* dst, const BINQ17* v, int decimais);
int BINQ17_compara(const BINQ17* a, const BINQ17* b);

int BINQ18_atob(BINQ18* v, const char* texto);
int BINQ18_atob_fixo(BINQ18* v, const char* texto, int decimais);
char* BINQ18_btoa(char* dst, const BINQ18* v);
char* BINQ18_btoafixo(char* dst, const BINQ18* v, int decimais);
int BINQ18_compara(const BINQ18* a, const BINQ18* b);

int BINQ19_atob(BINQ19* v, const char* texto);
int BINQ19_atob_fixo(BINQ19* v, const char* texto, int decimais);
char* BINQ19_btoa(char* dst, const BINQ19* v);
char* BINQ19_btoafixo(char* dst, const BINQ19* v, int decimais);
int BINQ19_compara(const BINQ19* a, const BINQ19* b);

int BINQ20_atob(BINQ20* v, const char* texto);
int BINQ20_atob_fixo(BINQ20* v, const char* texto, int decimais);
char* BINQ20_btoa(char* dst, const BINQ20* v);
char* BINQ20_btoafixo(char* dst, const BINQ20* v, int decimais);
int BINQ20_compara(const BINQ20* a, const BINQ20* b);

int BINQ21_atob(BINQ21* v, const char* texto);
int BINQ21_atob_fixo(BINQ21* v, const char* texto, int decimais);
char* BINQ21_btoa(char* dst, const BINQ21* v);
char* BINQ21_btoafixo(char* dst, const BINQ21* v, int decimais);
int BINQ21_compara(const BINQ21* a, const BINQ21* b);

/* For BINQ16 .. BINQ21 (dst may be src):
   _div_por_potencia_de_dez: dst = src / 10^k; answers src % 10^k, exact for
   k up to 9 (a 32-bit int). _div_por_10 and _div_por_100 are k = 1 and 2.
   _mul_por_potencia_de_dez: dst = (src * 10^k) % 10^capacity, the leading
   digits dropped silently. _mul_por_10 and _mul_por_100 are k = 1 and 2. */
int32_t BINQ16_div_por_potencia_de_dez(BINQ16* dst, const BINQ16* src, unsigned int k);
int32_t BINQ16_div_por_10(BINQ16* dst, const BINQ16* src);
int32_t BINQ16_div_por_100(BINQ16* dst, const BINQ16* src);
void BINQ16_mul_por_potencia_de_dez(BINQ16* dst, const BINQ16* src, unsigned int k);
void BINQ16_mul_por_10(BINQ16* dst, const BINQ16* src);
void BINQ16_mul_por_100(BINQ16* dst, const BINQ16* src);

int32_t BINQ17_div_por_potencia_de_dez(BINQ17* dst, const BINQ17* src, unsigned int k);
int32_t BINQ17_div_por_10(BINQ17* dst, const BINQ17* src);
int32_t BINQ17_div_por_100(BINQ17* dst, const BINQ17* src);
void BINQ17_mul_por_potencia_de_dez(BINQ17* dst, const BINQ17* src, unsigned int k);
void BINQ17_mul_por_10(BINQ17* dst, const BINQ17* src);
void BINQ17_mul_por_100(BINQ17* dst, const BINQ17* src);

int32_t BINQ18_div_por_potencia_de_dez(BINQ18* dst, const BINQ18* src, unsigned int k);
int32_t BINQ18_div_por_10(BINQ18* dst, const BINQ18* src);
int32_t BINQ18_div_por_100(BINQ18* dst, const BINQ18* src);
void BINQ18_mul_por_potencia_de_dez(BINQ18* dst, const BINQ18* src, unsigned int k);
void BINQ18_mul_por_10(BINQ18* dst, const BINQ18* src);
void BINQ18_mul_por_100(BINQ18* dst, const BINQ18* src);

int32_t BINQ19_div_por_potencia_de_dez(BINQ19* dst, const BINQ19* src, unsigned int k);
int32_t BINQ19_div_por_10(BINQ19* dst, const BINQ19* src);
int32_t BINQ19_div_por_100(BINQ19* dst, const BINQ19* src);
void BINQ19_mul_por_potencia_de_dez(BINQ19* dst, const BINQ19* src, unsigned int k);
void BINQ19_mul_por_10(BINQ19* dst, const BINQ19* src);
void BINQ19_mul_por_100(BINQ19* dst, const BINQ19* src);

int32_t BINQ20_div_por_potencia_de_dez(BINQ20* dst, const BINQ20* src, unsigned int k);
int32_t BINQ20_div_por_10(BINQ20* dst, const BINQ20* src);
int32_t BINQ20_div_por_100(BINQ20* dst, const BINQ20* src);
void BINQ20_mul_por_potencia_de_dez(BINQ20* dst, const BINQ20* src, unsigned int k);
void BINQ20_mul_por_10(BINQ20* dst, const BINQ20* src);
void BINQ20_mul_por_100(BINQ20* dst, const BINQ20* src);

int32_t BINQ21_div_por_potencia_de_dez(BINQ21* dst, const BINQ21* src, unsigned int k);
int32_t BINQ21_div_por_10(BINQ21* dst, const BINQ21* src);
int32_t BINQ21_div_por_100(BINQ21* dst, const BINQ21* src);
void BINQ21_mul_por_potencia_de_dez(BINQ21* dst, const BINQ21* src, unsigned int k);
void BINQ21_mul_por_10(BINQ21* dst, const BINQ21* src);
void BINQ21_mul_por_100(BINQ21* dst, const BINQ21* src);

/* The size dispatcher: `tamanho` is the size in bytes, 1 to 21; 1-8 go to
   the BIN1 .. BIN8 operations, 9-21 to BINQ9 .. BINQ21. */

/* The digit capacity of the size (2, 4, 7, 9, 12, 14, 16, 19 for 1 to 8
   bytes, then the BINQ capacities); 1 for any other size. */
int YBINARIO_max_digitos_decimais(int tamanho);

/* -1, 0, 1; -1 for a bad size. */
int YBINARIO_compara(int tamanho, const void* a, const void* b);

/* Reads the plain decimal text into dst. 1 for a good size (whatever the
   value), 0 for a bad one with dst untouched. */
int YBINARIO_converteu_para_binario(void* dst, int tamanho, const char* texto);

/* Writes the plain decimal text. 1, or 0 for a bad size (text untouched). */
int YBINARIO_converteu_de_binario(char* dst, const void* valor, int tamanho);

/* Writes the decimal text in exactly `largura` characters: the last ones of a
   longer text, or leading '0' characters. 1, or 0 for a bad size. */
int YBINARIO_converteu_n_de_binario(char* dst, const void* valor, int tamanho, int largura);

/* Moves a number between sizes through its decimal text; a narrower BINQ
   keeps the last digits its capacity holds, a BIN1 .. BIN8 the low bytes.
   1 when both sizes are good, else 0 (a bad source size leaves dst alone). */
int YBINARIO_move_para_de(void* dst, int tamanho_dst, const void* src, int tamanho_src);

/* The fixed-point read of that size. A size above 21 sets that many bytes of
   dst to zero; 0 and negative sizes do nothing. */
void YBINARIO_atobfixo(int tamanho, void* dst, const char* texto, int decimais);

/* The fixed-point write of that size; the empty text for a bad size. Answers
   dst. */
char* YBINARIO_btoafixo(int tamanho, char* dst, const void* valor, int decimais);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
