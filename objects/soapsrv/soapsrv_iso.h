/* ISO 8583 style text messages: YMensagemIso holds a four-digit message
   type (the transaction code) and the texts of data fields numbered 1 to
   128, writes them as one text with hexadecimal bitmaps after a fixed table
   of 128 field formats modelled on ISO 8583:1987, reads such a text back,
   keeps messages in a simple line file and writes a readable dump.
   Fixed-length fields are written as their texts stand (they must have the
   table's length); variable ones get their length digits in front; a text
   longer than its field's maximum is cut. Used by the application, not by
   the SOAP server; a message is used by one thread at a time. */
#ifndef YV_SOAPSRV_ISO_H
#define YV_SOAPSRV_ISO_H

#include <stdint.h>

#include "obj.h"
#include "obj_stream.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Field numbers run from 1 to YMENSAGEMISO_BITS: bit 1 stands for the
   second bitmap and is never written as a field. */
#define YMENSAGEMISO_BITS 128

typedef struct YMensagemIso {
  YOb ob;
  char** bits;          /* slot n - 1: the text of bit n, or null */
  int32_t capacidade;   /* slots; a multiple of 64 (0 for a new message) */
  int32_t transacao;
} YMensagemIso;

/* One entry of the field table: type letters in bits 0-4 (1 z, 2 b, 4 a,
   8 n, 16 s), the number of length digits in bits 5-6 (0 fixed), the
   maximum length in bits 7-16 (in bits for type b, whose text carries four
   bits per hexadecimal character). */
typedef struct {
  uint32_t formato;
  const char* nome;
} YCampoIso;

#define YCAMPOISO_Z 1u
#define YCAMPOISO_B 2u
#define YCAMPOISO_A 4u
#define YCAMPOISO_N 8u
#define YCAMPOISO_S 16u
#define YCAMPOISO_DIGITOS(f) (((f) >> 5) & 3u)
#define YCAMPOISO_MAXIMO(f) (((f) >> 7) & 1023u)

/* Entry n - 1 describes bit n. */
extern const YCampoIso tabela_de_campos_iso[YMENSAGEMISO_BITS];

const definicaoRtti* YMensagemIso_rtti(void);

void YMensagemIso_setTransacao(YMensagemIso* m, int codigo);
int YMensagemIso_getTransacao(YMensagemIso* m);
/* A copy of the text in the bit's slot (null empties it), the capacity
   grown by 64 slots as needed; a bit outside 1 to 128 throws YExc "Bit
   fora da faixa de 1 a 128.". */
void YMensagemIso_setBit(YMensagemIso* m, int bit, const char* texto);
/* The text, or null (also for a bit beyond the capacity). */
const char* YMensagemIso_getBit(YMensagemIso* m, int bit);
/* Appends "%04d" of the code, one 16-digit bitmap per 64 slots and the
   fields from bit 2 on. A code outside 0 to 9999, or a numeric (N) field
   longer than its maximum, throws YExc with nothing appended; a text or
   binary field longer than its maximum is cut. */
void YMensagemIso_emiteEmStream(YMensagemIso* m, YStream* s);
/* Replaces the message by the one read from *texto and leaves *texto after
   the last character read. At most two bitmaps are read (a third one is
   the text of bit 65), and reading stops at the end of the text: a field
   cut short keeps what there was, the fields after it stay empty. */
void YMensagemIso_carrega(YMensagemIso* m, const char** texto);
/* "Código da Transação: %d" (in UTF-8), then for every text, bit 1
   included, "%3d %s : " with the bit and its field name and the text in
   double quotes. The file is created or emptied first; one that cannot be
   created gets nothing. */
void YMensagemIso_dumpEmStream(YMensagemIso* m, YStream* s);
void YMensagemIso_dumpEmArquivo(YMensagemIso* m, const char* caminho);
/* The line file: "%d" of the code, then "%03d %s" per bit and text.
   salvaEmArquivo replaces the file whole (written beside it, synced,
   renamed over it: after a power cut or a failure it holds the message
   saved before or this one) and answers 0, or EOF when it cannot be
   created, written, synced or renamed; leDeArquivo adds to the message what the file holds
   (lines of at most 2047 characters; lines naming a bit outside 1 to 128
   are passed over); a file that cannot be opened changes nothing. */
int YMensagemIso_salvaEmArquivo(YMensagemIso* m, const char* caminho);
void YMensagemIso_leDeArquivo(YMensagemIso* m, const char* caminho);
/* Empties the target, then copies the code and every text. */
void YMensagemIso_copiaDe(YMensagemIso* destino, YMensagemIso* origem);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
