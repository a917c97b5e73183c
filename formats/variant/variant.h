/* Tagged variant values into application records: a front end hands one
   16-byte value at a time (a text, an integer, a floating-point number, a
   currency amount or a packed decimal behind an 8-byte header) together with
   the kind of value it holds, and the converter stores it into a record
   field chosen by a field table or a field description, converting it to the
   field's type. Every conversion is also offered on its own. Conversions
   answer 1 when they stored, 0 when not; nothing is logged by them. A small
   append-only text log ("LOG_YDEL.TXT") is offered beside them. */
#ifndef YV_VARIANT_H
#define YV_VARIANT_H

#include <stdint.h>

#include "fixval.h"
#include "fixval4.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The value record: a header the converter does not examine, then the value
   slot, whose contents the kind passed beside it tells. */
typedef struct {
  unsigned char cabecalho[8];
  unsigned char valor[8];
} CNVDELPH_VARIANTE;

/* Value kinds. */
#define CNVDELPH_TEXTO 0        /* slot: pointer to a NUL-terminated text (null: none) */
#define CNVDELPH_INTEIRO 1      /* slot: 32-bit integer in its first 4 bytes, taken as unsigned */
#define CNVDELPH_REAL 2         /* slot: 64-bit floating-point number */
#define CNVDELPH_MOEDA 3        /* slot: 64-bit integer with 4 implied decimals, taken as unsigned */
#define CNVDELPH_TEXTO_B 4      /* as CNVDELPH_TEXTO, where a conversion accepts it */
#define CNVDELPH_DECIMAL 5      /* slot: pointer to a packed-decimal record (null: none) */
#define CNVDELPH_TEXTO_DIRETO 90 /* no record: the value argument is the text itself */

/* Packed-decimal record of kind 5: byte 4 the digit count, byte 5 the
   decimal places, the digits from byte 6 on, two a byte, high half first. */

/* A field description. Types (w = width, p = parameter):
   0 unsigned integer of w bytes with p decimals; 1 text of w characters and
   a NUL; 2 text of w characters without NUL; 3 w characters packed 6 bits
   each; 4 flag: the bits of mask p; 5 the bits of mask p where they stand;
   6 FIXVAL; 7 bit sequence of p & 0xFFFF bits with marker (p >> 16) & 0xFF;
   8 bit field (bits 0-7 of p the count 1-31, bits 8-15 the shift); 9-12
   letter codes in a bit field (LETRABIN, LETR0BIN, LETRNBIN, LETR0NBIN);
   13 FIXVAL4; 14 block of w bytes from Base64; 20-24 integers DDMM,
   DDMMYY, DDMMYYYY, MMYY, MMYYYY and 25-26 HHMM, HHMMSS in w bytes; 27
   DATAC (p bit 0: text DD?MM?AAAA, else AAAAMMDD); 28-31 texts of 2w, 4w,
   8w, 16w characters and a NUL; 40 packed code of p characters in w bytes. */
typedef struct {
  int8_t tipo;
  int32_t deslocamento; /* byte offset of the field in the record */
  uint8_t largura;
  uint32_t parametro;
} CNVDELPH_DESCRITOR;

/* One row of a field table. */
typedef struct {
  int32_t identificador;
  CNVDELPH_DESCRITOR descritor;
} CNVDELPH_CAMPO;

/* Flags of CNVDELPH_trata_tabela: rows sorted by ascending identifier,
   found by binary search. */
#define CNVDELPH_BUSCA_BINARIA 1

/* Finds the row of the identifier (binary search with flags bit 0, else the
   first equal one) and applies CNVDELPH_converte_um to it. 1 stored; 0 no
   such row, or not stored. */
int CNVDELPH_trata_tabela(const CNVDELPH_CAMPO* tabela, int linhas, int flags, int32_t identificador,
                          const void* valor, int tipo_valor, void* registro, int tamanho_registro);

/* Stores the value into the field at registro + offset. With a record size
   above 0 an offset not below it, or below 0, stores nothing. valor is the
   value record, or the text itself for kind 90. 1 stored, 0 not. A value
   the field cannot hold is not stored, never another value: beside the
   conversions below, a flag or bit value past 32 bits, a masked value with
   bits outside its mask or past the field's bytes, a bit-field value past
   its count, its shift or the field's bytes, a letter code of more than one
   character or one the family lacks, a date or time part with a sign (0,
   the field as it was). */
int CNVDELPH_converte_um(const CNVDELPH_DESCRITOR* descritor, const void* valor, int tipo_valor, void* registro,
                         int tamanho_registro);

/* An unsigned integer of largura bytes with `decimais` implied decimals,
   kinds 0, 1, 2, 3, 5, 90. 0 when the value does not fit (field unchanged;
   a text of more digits than 21 bytes hold included, never its last ones)
   or the kind is not accepted (field cleared). */
int YDELPH_pegou_binario(void* campo, int largura, int decimais, const void* valor, int tipo_valor);

/* The value's text, at most largura characters, filled with NULs; opcoes
   bit 0: no NUL after them (a fixed field), else a NUL at position largura
   (largura + 1 bytes). Kinds 0-5, 90. A longer text answers 0 with the
   field as it was: cut, a key, a code or a number would be another one. */
int YDELPH_pegou_string(char* campo, int largura, int opcoes, const void* valor, int tipo_valor);

/* The value's text packed as largura 6-bit characters. Kinds 0-5, 90; a
   longer text answers 0, the field as it was. */
int YDELPH_pegou_compacto(unsigned char* campo, int largura, const void* valor, int tipo_valor);

/* A FIXVAL with two decimals / a FIXVAL4 with four, cleared first. Kinds 0,
   1, 2, 3, 5, 90; an amount out of the value's range answers 0 with the
   value cleared. A currency (kind 3) keeps its four decimals in a FIXVAL4. */
int YDELPH_pegou_valor(FIXVAL* v, const void* valor, int tipo_valor);
int YDELPH_pegou_val4casas(FIXVAL4* v, const void* valor, int tipo_valor);

/* Day, month and year (each pointer may be null) from the value's text as
   AAAAMMDD (kinds 0-5, 90; kind 90 needs 8 characters), or as DD?MM?AAAA
   (kinds 0, 4, 90; kind 90 needs 10). */
int YDELPH_pegou_data(int* dia, int* mes, int* ano, const void* valor, int tipo_valor);
int YDELPH_pegou_sep_data(int* dia, int* mes, int* ano, const void* valor, int tipo_valor);

/* Hour, minute and second from the value's text as HHMMSS (kinds 0-5, 90). */
int YDELPH_pegou_horario(int* hora, int* minuto, int* segundo, const void* valor, int tipo_valor);

/* Clears the largura bytes, then sets bit i (bit i % 8 of byte i / 8) for
   each of the first n characters of the text other than the marker ('-'
   when the marker is 0). Kinds 0 and 90; no text: all clear, 1. A bit set
   past the n bits or the largura bytes answers 0, the field cleared. */
int YDELPH_pegou_sequencia_de_bits(unsigned char* campo, int largura, int n, int marcador, const void* valor,
                                   int tipo_valor);

/* Clears the largura bytes, then decodes the Base64 text into them. 1 when
   the text exists and decodes into them; kinds 0 and 90. Otherwise 0 with
   the field cleared (bytes past the field included). */
int YDELPH_pegou_base64(void* campo, int largura, const void* valor, int tipo_valor);

/* Clears the largura bytes, then packs the text as an n-character code
   (zero fill on the left). Kind 0 (null packs as empty), 90, and 1 whose
   integer is written as exactly n digits (n up to 40; a wider integer
   answers 0, never its last n digits). A text with a character the code
   lacks, or with more than n characters past its leading zeros, answers 0
   (field cleared): it would be packed as another code. 0 as well when n
   characters need more than largura bytes. */
int YDELPH_pegou_codalfa(unsigned char* campo, int largura, int n, const void* valor, int tipo_valor);

/* Copies a little-endian unsigned number between widths: widening fills
   with zeros; narrowing only when the dropped bytes are zero, else nothing
   is copied and 0 is answered. */
int YDELPH_transferiu_binario(void* destino, int largura_destino, const void* origem, int largura_origem);

/* The log file's name, relative to the working directory; "LOG_YDEL.TXT"
   at load. The caller may point it elsewhere (null: no log). */
extern const char* YDELPH_nome_do_log;

/* The text YDELPH_nome_do_log points to. */
const char* YDELPH_aponta_nome_do_log(void);

/* Appends the formatted text to the log file (opened and closed each time);
   nothing when it cannot be opened. */
void YDELPH_printlog(const char* formato, ...) __attribute__((format(printf, 1, 2)));

/* Logs "0x<address>, <n> bytes:" and the bytes in hex, 32 a line in groups
   of 8; "Ponteiro = NULL!" for a null address. */
void YDELPH_dump(const void* endereco, int tamanho);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
