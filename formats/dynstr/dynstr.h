/* DYNSTR, the growable byte buffer of the system: texts of any length built
   by appending, read back sequentially from a read position, edited in place,
   loaded from and stored to whole files. A buffer has no lock and is used by
   one thread at a time. A buffer received through an out-parameter belongs to
   the receiver, who frees it with DYNSTR_destroi. Nothing here logs. */
#ifndef YV_DYNSTR_H
#define YV_DYNSTR_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Once texto exists, a NUL stands at offset tamanho; the allocation is
   capacidade + 1 bytes; 0 <= posicao <= tamanho. */
typedef struct DYNSTR {
  char* texto;         /* null until the first write or allocation */
  uint64_t capacidade; /* usable bytes of the text area */
  uint64_t posicao;    /* next byte the reading operations deliver */
  uint64_t tamanho;    /* bytes written */
  uint32_t opcoes;     /* DYNSTR_OPCAO_* bits; others are ignored */
} DYNSTR;

/* Option bit: overwrite the text area with zeros before its memory is given
   back (destroyed, or left behind when the area moves as it grows). */
#define DYNSTR_OPCAO_APAGA 1u

/* Result codes. */
#define DYNSTR_OK 0u
#define DYNSTR_ERRO_CRIA 1u          /* the record cannot be allocated */
#define DYNSTR_ERRO_NULO 2u          /* the buffer argument is null */
#define DYNSTR_ERRO_MEMORIA 3u       /* the text area cannot be grown or set */
#define DYNSTR_ERRO_FORMATO 4u       /* the format cannot be measured */
#define DYNSTR_ERRO_SEGUNDO_NULO 5u  /* the second buffer of DYNSTR_append is null */
#define DYNSTR_ERRO_ABRE 6u          /* the file cannot be opened */
#define DYNSTR_ERRO_LEITURA 7u       /* reading the file failed */
#define DYNSTR_ERRO_TEXTO_NULO 8u    /* the text, format or path argument is null */
#define DYNSTR_ERRO_ESCRITA 9u       /* writing the file failed or fell short */

/* ---- Creation and release ---- */

/* Allocates an empty buffer (no text, all fields zero) into *out.
   0; 1 out of memory (*out null); 2 for a null out. */
unsigned int DYNSTR_cria(DYNSTR** out);

/* Create and append the text / the formatted text / the file's contents. On
   any failure *out is null and the failing code is answered (8 for a null
   text, format or path; the codes of DYNSTR_puts, DYNSTR_printf and
   DYNSTR_le_arquivo). */
unsigned int DYNSTR_cria_inic(DYNSTR** out, const char* texto);
unsigned int DYNSTR_cria_printf(DYNSTR** out, const char* formato, ...)
    __attribute__((format(printf, 2, 3)));
unsigned int DYNSTR_cria_vprintf(DYNSTR** out, const char* formato, va_list args);
unsigned int DYNSTR_cria_lendo_arquivo(DYNSTR** out, const char* caminho);

/* Frees text and record (null allowed); wipes the text area first when
   DYNSTR_OPCAO_APAGA is set. */
void DYNSTR_destroi(DYNSTR* b);

/* Destroys *pb, if any, and sets *pb to null (null pb allowed). */
void DYNSTR_ptr_destroi(DYNSTR** pb);

/* DYNSTR_destroi and DYNSTR_str taking the buffer as an untyped pointer. */
void DYNSTR_vs_destroi(void* b);
char* DYNSTR_vs_str(void* b);

/* Replaces the options word (null buffer ignored). */
void DYNSTR_salva_opcoes(DYNSTR* b, uint32_t opcoes);

/* Sets the capacity to exactly n (allocation n + 1), keeping the contents; a
   buffer without text gets an empty one. 0; 2 null buffer; 3 out of memory,
   or n below the current length (the contents are never cut: the buffer is
   left as it was). */
unsigned int DYNSTR_aloca(DYNSTR* b, size_t n);

/* Detaches the contents: answers a heap text holding the bytes from the read
   position to the end and a NUL, in an allocation of exactly that size, and
   leaves the buffer empty (no text, all counters 0). Null for a null buffer,
   one without text, or when memory runs out (the buffer then keeps its
   contents). The caller frees the text with DYNSTR_libera_memoria. */
char* DYNSTR_destaca(DYNSTR* b);

/* Frees a text that DYNSTR_destaca answered (null allowed). */
void DYNSTR_libera_memoria(char* texto);

/* ---- Writing: each appends and keeps a NUL after the last byte. The text
   area grows by at least 128 bytes at a time; on failure the buffer is left
   as it was. ---- */

/* Appends the text without its NUL. 0; 2; 8 null text; 3. */
unsigned int DYNSTR_puts(DYNSTR* b, const char* texto);

/* Appends one byte, the low 8 bits of c. 0; 2; 3. */
unsigned int DYNSTR_putc(DYNSTR* b, int c);

/* Appends n bytes of any value, NULs included. 0; 2; 8 null bytes with n
   above 0; 3. */
unsigned int DYNSTR_put_bloco(DYNSTR* b, const void* bytes, size_t n);

/* Appends the whole contents of b2, from its offset 0 (not its read
   position) to its length; b2 may be b. 0; 2; 5 null b2; 3. */
unsigned int DYNSTR_append(DYNSTR* b, const DYNSTR* b2);

/* Appends what the standard formatter produces. 0; 2; 8 null format; 4 the
   formatter reported an error; 3. */
unsigned int DYNSTR_printf(DYNSTR* b, const char* formato, ...)
    __attribute__((format(printf, 2, 3)));
unsigned int DYNSTR_vprintf(DYNSTR* b, const char* formato, va_list args);

/* Appends a file's contents as text: reading stops at the first NUL byte of
   the file (the bytes before it are kept). 0; 2; 8 null path; 6 cannot be
   opened; 7 read error (what was read stays appended); 3. */
unsigned int DYNSTR_le_arquivo(DYNSTR* b, const char* caminho);

/* ---- Reading and access ---- */

/* The text at the read position; a static empty text for a null buffer or
   one without text. */
char* DYNSTR_str(DYNSTR* b);

/* Length minus read position (0 for a null buffer). */
size_t DYNSTR_tam(const DYNSTR* b);

/* Length minus read position; 0 for a null buffer or a read position beyond
   the length. */
size_t DYNSTR_disponiveis(const DYNSTR* b);

/* The text from offset 0 and, through tamanho when not null, the whole
   length, whatever the read position; the static empty text and 0 for a null
   buffer or one without text. */
char* DYNSTR_texto_e_tamanho(DYNSTR* b, size_t* tamanho);

/* The byte at the read position (0-255), advancing past it; -1 for a null
   buffer, no text, or nothing left to read. */
int DYNSTR_getc(DYNSTR* b);

/* As DYNSTR_getc without advancing. */
int DYNSTR_peek(const DYNSTR* b);

/* Copies min(n, available) bytes from the read position into dst and
   advances past them; answers the count (0 for a null buffer, no text or a
   null dst). */
size_t DYNSTR_get_bloco(DYNSTR* b, void* dst, size_t n);

/* The text at the read position after white space (blank, tab, CR, LF, VT,
   FF); the read position does not move. Static empty text when no text. */
char* DYNSTR_pulando_brancos(DYNSTR* b);

/* Read position back to 0 (null ignored). */
void DYNSTR_rewind(DYNSTR* b);

/* Empties the buffer (length and read position 0, a NUL at offset 0 when
   a text exists), keeping its allocation (null ignored). */
void DYNSTR_limpa(DYNSTR* b);

/* Writes the bytes from the read position to the end into the file at path,
   with permission bits 0777 before the process mask; a buffer without text
   writes an empty file. The file is replaced whole (written beside it,
   synced, renamed over it, its folder synced): after a failure or a power
   cut it holds what it held before or the whole new text. 0; 2; 8 null
   path; 6 cannot be created; 9 the write, sync or rename failed or fell
   short. */
unsigned int DYNSTR_escreve_arquivo(const DYNSTR* b, const char* caminho);

/* ---- Editing in place: each works on the text from the read position to
   its NUL, keeps the length in step, and does nothing on a null buffer or one
   without text. ---- */

/* Collapses every run of two or more c into one; answers the bytes removed. */
size_t DYNSTR_tirou_caracteres_consecutivos(DYNSTR* b, char c);

/* Removes trailing blanks (32 only) / blanks, CR and LF; answers the count. */
size_t DYNSTR_tirou_brancos_do_final(DYNSTR* b);
size_t DYNSTR_tirou_brancos_e_lf_do_final(DYNSTR* b);

/* Removes the run of c at the read position, keeping one c when the text is
   nothing but c ("000" leaves "0"); answers the count removed. */
size_t DYNSTR_tirou_caracteres_do_inicio(DYNSTR* b, char c);

/* Replaces the first c at or after the read position with substituto; a
   substituto of 0 also cuts the length there. 1 when found, else 0. */
int DYNSTR_trocou_primeira_ocorrencia(DYNSTR* b, char c, char substituto);

/* Word-wraps the text to lines of at most largura characters by turning
   blanks into line feeds; a word longer than the width stays whole and is
   broken at the first blank after it. The length does not change. A
   negative width counts as 0. */
void DYNSTR_ajusta_quebras_de_linha(DYNSTR* b, int largura);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
