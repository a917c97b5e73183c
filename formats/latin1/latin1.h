/* Latin-1 (ISO 8859-1) texts for devices and markup: every byte from 128 to
   255 mapped to a printable ASCII look-alike (accented letters to their base
   letters, the rest to blanks), and texts coded to and decoded from HTML
   character entities. The tables are constant; nothing here logs or locks. */
#ifndef YV_LATIN1_H
#define YV_LATIN1_H

#include "dynstr.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Decoding modes: named entities give their Latin-1 character, or (any other
   mode) its ASCII look-alike. Numeric entities give their number either way. */
#define Y8859_MODO_LATIN1 1
#define Y8859_MODO_ASCII 0

/* The character unchanged below 128, else its look-alike. A negative value
   (a byte held in a signed char) is taken as its low 7 bits + 128. */
int Y8859_filtra_carac(int c);

/* Filters the text in place; answers it (null stays null). */
char* Y8859_filtra_string(char* texto);

/* Copies at most n characters of the source, each filtered, and a NUL; the
   destination holds n + 1 bytes. A null source copies an empty text; a
   negative n writes nothing. Answers the destination. */
char* Y8859_copia_filtrando(char* destino, int n, const char* origem);

/* Appends the text to the buffer coded with entities: the markup characters
   " & ' < > and bytes 128-255 as named entities where the table has one, else
   as "&#x%X;"; bytes below 32 as "&#x%X;"; everything else as itself.
   Answers the buffer's result code (0 done; 2 null buffer; 3 out of memory);
   a null text appends nothing. */
unsigned int Y8859_html_codifica_para_DYNSTR(DYNSTR* buffer, const char* texto);

/* Codes the source as above and copies at most n bytes of the result (cut
   even inside an entity) and a NUL into the destination (n + 1 bytes). Out of
   memory, the source is copied unchanged. Answers the destination. */
char* Y8859_html_copia_codificando(char* destino, int n, const char* origem);

/* Appends the text to the buffer with entities replaced: "&#xHH;" and
   "&#DD;" by that number's low 8 bits, a name of the table by its character
   (mode 1) or look-alike (other modes), any other name by a blank. An "&"
   without a ";" within the next 15 characters stays as it is. Answers the
   buffer's result code as Y8859_html_codifica_para_DYNSTR. */
unsigned int Y8859_html_decodifica_para_DYNSTR(DYNSTR* buffer, const char* texto, int modo);

/* Decodes the source and copies at most n bytes and a NUL into the
   destination (n + 1 bytes). Out of memory, mode 1 copies the source
   unchanged and other modes copy it filtered. Answers the destination. */
char* Y8859_html_copia_decodificando(char* destino, int n, const char* origem, int modo);

/* Decodes the text in place (the result is never longer); answers it. */
char* Y8859_html_decodifica_string(char* texto, int modo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
