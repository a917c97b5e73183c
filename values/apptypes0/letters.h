/* Small text codes: letter codes (a letter, or a letter or digit, kept as a
   small number in a record byte), GUIDs (a generator of identifiers from the
   start time, a caller's node and a counter; random GUIDs from the kernel;
   16-byte and text forms) and the percent-encoding of RFC 3986.
   Everything works on caller memory and allocates nothing. A null destination
   makes an operation do nothing (the GUID texts then answer ""); null
   sources read as empty texts or zero bytes. */
#ifndef YV_LETTERS_H
#define YV_LETTERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Letter codes. Lower-case letters map as upper-case ones; codes give back
   upper case. The families with 0 in the name keep code 0 for "no letter".
   LETRABIN:  'A'-'Z' -> 0-25, else 0;            0-25 -> 'A'-'Z', else 'A'.
   LETR0BIN:  'A'-'Z' -> 1-26, else 0;            1-26 -> 'A'-'Z', else ' '.
   LETRNBIN:  'A'-'Z' -> 0-25, '0'-'9' -> 26-35;  else 0 / 'A'.
   LETR0NBIN: 'A'-'Z' -> 1-26, '0'-'9' -> 27-36; else 0 / ' '. */
int LETRABIN_para_binario(int c);
int LETRABIN_para_letra(int code);
int LETR0BIN_para_binario(int c);
int LETR0BIN_para_letra(int code);
int LETRNBIN_para_binario(int c);
int LETRNBIN_para_letra(int code);
int LETR0NBIN_para_binario(int c);
int LETR0NBIN_para_letra(int code);

/* A GUID generator, 52 bytes, owned by the caller. */
typedef struct {
  uint32_t inicio;   /* seconds since 1970 (low 32 bits) when prepared */
  unsigned char no[6];
  uint32_t contador;
  char texto[38];    /* the current GUID, 36 characters and NUL */
} __attribute__((packed)) YGUID_gerador;

/* Clears the record, keeps the first min(len, 6) node bytes (the rest 0),
   takes the start time and writes the GUID of counter 0:
   "%08x-<start bytes 1,0>-40<start byte 2>-80<start byte 3>-<node 5..0>". */
void YGUID_prepara(YGUID_gerador* g, const void* no, int len);

/* Next counter and its GUID; when the counter wraps to 0 the record is
   prepared again with its own node. Answers the record's text. */
const char* YGUID_proximo(YGUID_gerador* g);

/* The record's text (the last GUID written). */
const char* YGUID_atual(const YGUID_gerador* g);

/* A random GUID (16 bytes) from "/proc/sys/kernel/random/uuid"; without that
   file, 16 bytes of the system's random source with the version-4 and
   variant bits of RFC 4122 set. 16 zero bytes only when neither can be read. */
void YGUID_gera(unsigned char dst[16]);

/* Text to bytes: the first 32 hex digits of the text in order, anything else
   passed over; missing digits count as 0. */
void YGUID_parse(unsigned char dst[16], const char* texto);

/* Bytes to text: YGUID_CHAVES wraps it in "{}", YGUID_HIFENS groups it
   8-4-4-4-12, YGUID_MAIUSCULAS writes upper-case digits. dst holds 39 bytes
   with every option (33 without). */
void YGUID_string(char* dst, const unsigned char bytes[16], int opcoes);
#define YGUID_HIFENS 1
#define YGUID_MAIUSCULAS 2
#define YGUID_CHAVES 4

/* Percent-encodes src into dst: ASCII letters, digits and "-._~" are copied,
   every other byte becomes "%XX". dst holds 3 * strlen(src) + 1 bytes.
   Answers dst. */
char* URLENCOD_codifica(char* dst, const char* src);

/* Decodes "%XX" (either case) into one byte; other characters, "+" included,
   are copied; a "%" not followed by two hex digits is dropped, with the one
   hex digit after it when there is just one. dst holds strlen(src) + 1 bytes
   and may be src. Answers dst. */
char* URLENCOD_decodifica(char* dst, const char* src);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
