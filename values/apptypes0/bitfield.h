/* Bit fields and boolean tables.
   YBTFIELD packs the fields of an ordinary record (each an unsigned
   little-endian integer) into a contiguous bit string described by a field
   list, unpacks it, sets and tests single bits and renders it for logs. The
   plain forms number bits from the least significant bit of each byte; the
   _big_ forms from the most significant bit, writing each field most
   significant bit first, as serial protocols and tag memories lay them out.
   Bit n lies in byte n / 8. Sizes are not checked: the caller sizes the bit
   string by YBTFIELD_total_de_bytes and the record by its fields; bit numbers
   are non-negative. A null bit string, record or list makes an operation do
   nothing (a test answers 0, a bit setter null).
   TABBOOL is a lazily allocated array of flags over an index range with a
   default answer. */
#ifndef YV_BITFIELD_H
#define YV_BITFIELD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* One entry of a field list; a list ends with an entry of width 0. Fields
   follow each other in the bit string in list order without gaps. */
typedef struct {
  int32_t largura;      /* bits, 1 or more */
  int32_t deslocamento; /* byte offset of the value in the unpacked record */
} YBTFIELD_campo;

/* Sum of the widths, and (that sum + 7) / 8. */
int YBTFIELD_total_de_bits(const YBTFIELD_campo* lista);
int YBTFIELD_total_de_bytes(const YBTFIELD_campo* lista);

/* Packs every field of the record into the bit string, or unpacks every field
   into the record. Only the fields' own bits are written: clear the
   destination first. */
void YBTFIELD_monta_dados(void* bits, const YBTFIELD_campo* lista, const void* registro);
void YBTFIELD_extrai_dados(void* registro, const void* bits, const YBTFIELD_campo* lista);

/* Writes bits 0 .. largura - 1 of the value at positions inicio ..; reads
   them back into the value (its higher bits stay as they were). */
void YBTFIELD_monta_campo(const void* valor, void* bits, int inicio, int largura);
void YBTFIELD_extrai_campo(void* valor, const void* bits, int inicio, int largura);

/* Sets / clears bit n and answers the byte that holds it; tests it (1 or 0). */
unsigned char* YBTFIELD_seta_bit(void* bits, int n);
unsigned char* YBTFIELD_reseta_bit(void* bits, int n);
int YBTFIELD_testa_bit(const void* bits, int n);

/* Renders every field's bits as "1"/"0" followed by "." ("101.01101."), or
   every field's value as "[k;wb]=v" separated by blanks ("[0;3b]=5 [1;5b]=22",
   "muitos bits" for a field above 64 bits). At most dst_size characters are
   copied; a NUL follows only when the text is shorter. dst is left empty
   when no work buffer can be had. */
void YBTFIELD_depura_binario(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista);
void YBTFIELD_depura_conteudo(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista);

/* The same in most-significant-bit-first order. */
void YBTFIELD_big_monta_dados(void* bits, const YBTFIELD_campo* lista, const void* registro);
void YBTFIELD_big_extrai_dados(void* registro, const void* bits, const YBTFIELD_campo* lista);
void YBTFIELD_big_monta_campo(const void* valor, void* bits, int inicio, int largura);
void YBTFIELD_big_extrai_campo(void* valor, const void* bits, int inicio, int largura);
unsigned char* YBTFIELD_big_seta_bit(void* bits, int n);
unsigned char* YBTFIELD_big_reseta_bit(void* bits, int n);
int YBTFIELD_big_testa_bit(const void* bits, int n);
void YBTFIELD_big_depura_binario(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista);
void YBTFIELD_big_depura_conteudo(char* dst, int dst_size, const void* bits, const YBTFIELD_campo* lista);

/* Flags base .. base + quantos - 1; flag i is bit (i - base) % 8 of byte
   (i - base) / 8 of bits. Owned by the caller; free with TABBOOL_destroi. */
typedef struct {
  unsigned char* bits; /* null until the first write */
  int32_t quantos;
  int32_t base;
  unsigned char padrao; /* the answer for unwritten and out-of-range flags */
} TABBOOL;

/* Prepares the record with no flag bytes (it does not free earlier ones). */
void TABBOOL_cria(TABBOOL* t, int quantos, int base, int padrao);

/* Frees the flag bytes and sets the pointer to null; the rest stays. */
void TABBOOL_destroi(TABBOOL* t);

/* Set / clear a flag. An index out of range changes nothing; the first write
   allocates the bytes, all flags at the default (a failed allocation changes
   nothing). */
void TABBOOL_seta(TABBOOL* t, int indice);
void TABBOOL_reseta(TABBOOL* t, int indice);

/* 1 or 0 for a flag in range once the bytes exist, otherwise the default. */
int TABBOOL_testa(const TABBOOL* t, int indice);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
