/* Fixed-width text lines of interchange files: one record per line, each
   field at a fixed column with a fixed width, described by a line table of
   type code, width and field pointer. One call writes a whole record as a
   line, another reads a line back into the record. Numbers are written
   right-aligned and filled with '0', texts left-aligned and filled with
   blanks. Nothing is logged; nothing is allocated. */
#ifndef YV_FIXEDLINE_H
#define YV_FIXEDLINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* One row of a line table; a row with type 0 ends the table, and when that
   row's width is not 0 the written line ends with CR LF.
   Types (w = width):
     2/3, 4/5, 6/7   signed/unsigned 8-, 16-, 32-bit integers, w digits
     10              text of w characters and a NUL (w + 1 bytes)
     11              constant text (campo points to it), skipped on reading
     14              w characters packed 6 bits each
     15              FIXVAL as its raw integer in w characters
     16-22, 23       BIN1 .. BIN7, BIN8 in w digits
     24, 25          w '0' / w blanks, skipped on reading
     26              constant text repeated w times, skipped on reading
     27              DATAC as DDMM (w 4), DDMMAAAA (w 8), else DDMMAA
     28              DATAC as MMDD (w 4), AAAAMMDD (w 8), else AAMMDD
     29              DATAC as MMAA (w 4) or MMAAAA (w 6)
     30              DATAC as AAMM (w 4) or AAAAMM (w 6)
     31-38           BSTR38, BSTR35, BSTR33, BSTR31, BSTR28, BSTR26, BSTR23, BSTR21
     39-45, 57       CODALF17, 14, 32, 12, 05, 36, 40 and CODALF20
     46-55           BINQ9 .. BINQ18, the last w digits
     56              block of 3w bytes as 4w Base64 characters
     58              FIXVAL written with four implied decimals
     59              FIXVAL4 as its raw integer
     60              FIXVAL4 written with two implied decimals
     61, 62          CODSTR50, CODSTR52
   Any other code writes w blanks and skips w characters when reading, as do
   date types with a width that has no form; forms shorter than w are filled
   ('0' on the left for dates, blanks on the right for code texts) so that
   every row takes w characters (11, 26 and 56 excepted). */
typedef struct {
  uint8_t tipo;
  uint8_t largura;
  void* campo; /* the field; types 11 and 26: a NUL-terminated constant text;
                  types 24 and 25: not read; a null field counts as none */
} YSDF_CAMPO;

/* Results. */
#define YSDF_OK 0
#define YSDF_NAO_CABE 1            /* the line does not fit the buffer */
#define YSDF_FORA_DO_ALCANCE 2     /* a relocated field lies more than 2^31 bytes
                                      from the template: nothing done */
#define YSDF_ARGUMENTO_INVALIDO 3  /* null line or table; a value wider than its field */

/* Writes the record as a line into linha (tamanho bytes). With registro not
   null, each field pointer p (except types 11, 24, 25, 26) stands for
   registro + (p - modelo): a table built once against the template record
   serves every record of that layout. The field characters fill at most
   tamanho - 4 bytes, leaving room for CR, LF and the NUL.
   Numbers are '0'-filled to their width and texts blank-filled; a value
   that needs more characters than its field (a number's digits with its
   '-', a digit string, a date form, a CODSTR text; packed codes aside) is
   refused before anything is written, never cut to its last (or first)
   characters.
   YSDF_OK; YSDF_NAO_CABE with the line ended (NUL, no CR LF) where it
   stopped; YSDF_FORA_DO_ALCANCE (linha empty when tamanho > 0);
   YSDF_ARGUMENTO_INVALIDO for a null line or table, or a value wider than
   its field (linha empty when tamanho > 0). */
int YSDF_escreve(void* registro, char* linha, int tamanho, const YSDF_CAMPO* tabela, const void* modelo);

/* YSDF_escreve with the field pointers used as they stand. */
int sdffar_escreve(char* linha, const YSDF_CAMPO* tabela, int tamanho);

/* Reads the line into the fields (relocated as for YSDF_escreve). A line
   that ends (NUL, LF or CR) inside a row leaves that row's field and every
   later one unchanged; a Base64 block that does not decode is cleared.
   A value the field cannot hold leaves that field as it was, never its low
   bytes, its last digits or 0, and the other fields are read: a number past
   the integer or BIN field, the BINQ's digits or the money value (types 58
   and 60 with their factor of 100), a date number with more digits than its
   form (types 27 and 28 of a width other than 4 or 8: six), a digit string
   longer than its type, a packed code with a character the code lacks or
   with more characters than it holds (the '0's in front of a wider field
   excepted), a CODSTR with a character past its bytes.
   YSDF_OK; YSDF_FORA_DO_ALCANCE (the record untouched);
   YSDF_ARGUMENTO_INVALIDO for a null line or table, or a value that did not
   fit its field. */
int YSDF_le(void* registro, const char* linha, const YSDF_CAMPO* tabela, const void* modelo);

/* YSDF_le with the field pointers used as they stand. */
int sdffar_le(const char* linha, const YSDF_CAMPO* tabela);

/* "YSDF 1.2.13". */
extern const char YSDF_texto_id_versao[];

/* YSDF_texto_id_versao. */
const char* YSDF_versao_da_biblioteca(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
