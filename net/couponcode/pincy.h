/* Promotion coupon codes: a 19-digit coupon number with its check digit
   becomes 14 capital letters, the number enciphered with DES-ECB under the
   promotion's key and written in base 26 from "A", optionally after the
   length letter "O" (14 letters follow); and such a code becomes the number
   again. The key is given as decimal text: its unsigned 64-bit value is the
   8-byte DES key, least significant byte first, which must have odd parity
   in every byte and must not be a weak key; a key text that is not decimal
   digits alone (blanks around them allowed), or is past
   18446744073709551615, answers 3. Nothing is kept or logged. */
#ifndef YV_PINCY_H
#define YV_PINCY_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define PINCY_FLAG_LETRA_TAMANHO 1 /* the code starts with its length letter */

#define PINCY_OK 0
#define PINCY_ERR_PARIDADE 1 /* a key byte without odd parity */
#define PINCY_ERR_FRACA 2    /* a DES weak key */
#define PINCY_ERR_CHAVE 3    /* another key set-up failure; a key text that is no number, or past 2^64 - 1 */
#define PINCY_ERR_LETRA 10   /* a code character (after prefix and length letter) is not a letter,
                                or the letters stand for more than 64 bits (past HLHXCZMXSYUMQP) */
#define PINCY_ERR_LETRA_TAMANHO 21 /* the length letter is not a letter */
#define PINCY_ERR_TAMANHO 22 /* the letters after the length letter are not as many as it says */
#define PINCY_ERR_DIGITOS 23 /* the deciphered value has more than 19 digits */
#define PINCY_ERR_DV 24      /* the deciphered number's check digit is wrong */
#define PINCY_ERR_NUMERO 34  /* the number is not 19 decimal digits, or has no check digit */

/* Writes the code of numero (19 digits; its last digit is replaced by the
   check digit) and a NUL into saida (16 bytes). With the length-letter flag
   "O" comes first, and stays there when the key then fails. A number that is
   not 19 decimal digits answers 34, a null pointer too; so does a number
   whose first 18 digits are all zero, whose check sum of 0 the check-digit
   rule refuses (its code would be refused by PINCY_EXTR_extrai with 24). */
int PINCY_EXTR_gera(char* saida, const char* numero, const char* chave, int flags);

/* Reads a code back into saida (20 bytes): the 19 digits and a NUL. The first
   two characters of codigo are a prefix of the caller and are skipped
   whatever they are; letters may be of either case. nao_usado is not used.
   saida is written only on success; a null pointer answers 10. */
int PINCY_EXTR_extrai(char* saida, const char* codigo, int nao_usado, const char* chave, int flags);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
