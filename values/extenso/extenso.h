/* Amounts in words: a digit string holding an amount in cents becomes the
   upper-case Portuguese text printed on cheques, without accents and between
   parentheses: "150000" is "(UM MIL E QUINHENTOS REAIS)". The currency words
   are process-wide settings ("REAL" / "REAIS" at load) that the POS and the
   drivers may change and read. Not reentrant: the currency words are shared
   and unguarded; use from the POS thread. Nothing here allocates or logs. */
#ifndef YV_EXTENSO_H
#define YV_EXTENSO_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Size of each currency word: a blank, up to 20 characters and the NUL. */
#define EXTENSO_TAM_MOEDA 22

/* The currency word in the singular and in the plural, each starting with a
   blank: " REAL" and " REAIS" at load. Read by the fiscal-printer drivers;
   set them through EXTENSO_moeda. */
extern char EXTENSO_txt_moeda_sing[EXTENSO_TAM_MOEDA];
extern char EXTENSO_txt_moeda_plur[EXTENSO_TAM_MOEDA];

/* Writes the amount in words of `digitos` (1 to 20 decimal digits, the last
   two being the cents) into `destino`, cut to `capacidade` bytes with the
   NUL included: a text that does not fit loses its end, the ")" too, without
   notice. An empty, null or longer digit text, or one holding anything but
   "0" to "9", writes the empty text; an amount of zero writes "()".
   A null destination or a capacity below 1 writes nothing. Answers
   `destino`. */
char* EXTENSO_escreve_valor(char* destino, int capacidade, const char* digitos);

/* Sets EXTENSO_txt_moeda_sing to a blank followed by the first 20 characters
   of `singular`, and EXTENSO_txt_moeda_plur likewise from `plural`; a null
   word leaves its setting as it was. Answers EXTENSO_txt_moeda_plur. */
char* EXTENSO_moeda(const char* singular, const char* plural);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
