/* The promotion coupon's code routines: the weighted check digit of a digit
   text, a 64-bit value in letters of a base, and the DES step that turns a
   coupon number into its 14-letter code and back. One source, built into
   every library that makes or reads coupon codes; nothing here is
   exported. */
#ifndef YV_CODIGO_PIN_H
#define YV_CODIGO_PIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A check-digit rule. */
typedef struct {
  unsigned char posicao;    /* the check digit's place counted from the right (0 = last) */
  unsigned char modulo;     /* below 17 */
  unsigned char opcoes;     /* bit 0: add the decimal digits of each product; bit 1: a sum of 0 is valid */
  unsigned char pesos[22];  /* the weight of each place counted from the right */
  unsigned char mapa[17];   /* the check digit (0..9) of each remainder */
} PIN_regra_dv;

#define PIN_DV_SOMA_DIGITOS 0x01
#define PIN_DV_ACEITA_ZERO 0x02

/* Results of the DES step. */
#define PIN_OK 0
#define PIN_ERR_PARIDADE 1 /* a key byte without odd parity */
#define PIN_ERR_FRACA 2    /* a DES weak key */
#define PIN_ERR_CHAVE 3    /* another key set-up failure */

/* The coupon's rule: Luhn's (modulus 10, digits of the products added,
   weights from the right 0, 2, 1, 2, 1 ..., remainder r gives (10 - r) mod
   10), the check digit last. */
extern const PIN_regra_dv PIN_regra_cupom;

/* Computes the check digit of texto (2 to 22 decimal digits) by the rule and,
   with escreve, writes it into its place. 1 when the digit in place equals
   the computed one; 0 otherwise, and for a refused text (length, a
   non-digit, the place outside the text, a sum of 0 the rule does not
   accept, a modulus of 17 or more), which is then left unchanged. */
int calcula_digito_verificador(char* texto, const PIN_regra_dv* regra, int escreve);

/* calcula_digito_verificador with the coupon's rule. */
int verifica_digito_pin(char* texto, int escreve);

/* Writes valor as exactly n characters in base (2 to 36), primeiro standing
   for 0, most significant first, then a NUL: texto holds n + 1 bytes. Only
   the low n digits are written when valor needs more. */
void converte_base_n(char* texto, uint64_t valor, int n, int base, char primeiro);

/* Enciphers valor's 8 little-endian bytes with DES-ECB under chave (odd
   parity, not weak: checked) and writes the result as 14 letters in base 26
   from 'A' and a NUL (15 bytes). PIN_OK, or a key failure, when nothing is
   written. */
int cifra_codigo_pin(char* texto, uint64_t valor, const unsigned char chave[8]);

/* The reverse step: deciphers the 64-bit value of a code under the same
   checks into *valor. PIN_OK or a key failure. */
int decifra_codigo_pin(uint64_t cifrado, const unsigned char chave[8], uint64_t* valor);

#ifdef __cplusplus
}
#endif
#endif
