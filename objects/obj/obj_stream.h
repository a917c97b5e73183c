/* The runtime's byte streams and TCP sockets: YStream, a growable buffer
   with a read cursor that also carries the framework's small codecs (HTML
   entities, accent stripping, the '~' compression); YFileStream, a stream
   that writes through to a file or reads from one; YSocket, a TCP socket
   object over the socket library (sock.h) that connects by host name,
   listens and accepts without blocking, receives a line or a block before a
   deadline and sends a whole stream. Objects are made with YalocaObjeto and
   released with YliberaObjeto (obj.h). Failures are thrown: YExc for
   streams, YExcIOError for files, YExcRede for sockets, except where an
   operation says it answers 0. Nothing here is locked: one thread uses a
   given object at a time.
   Deadlines are absolute times in whole seconds of the system clock
   (seconds since 1970); a wait gives up once the clock has passed it. */
#ifndef YV_OBJ_STREAM_H
#define YV_OBJ_STREAM_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "obj.h"
#include "sock.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- YStream ---- */

/* Whenever the buffer exists, the byte at offset fim is a NUL, so the held
   bytes read as a C text. */
typedef struct YStream {
  YOb ob;
  char* buffer;         /* null until first use */
  uint64_t capacidade;  /* bytes usable before the NUL */
  uint64_t cursor;      /* offset of the next byte to read */
  uint64_t fim;         /* offset after the last byte held */
  int32_t modoSeguro;   /* not 0: buffers are zeroed before they are freed */
} YStream;

typedef struct {
  definicaoRtti rtti;
  void (*putBloco)(YStream* eu, const void* bytes, size_t n);
} YStreamRtti;

extern YStreamRtti YStream_definicaoRtti;
const definicaoRtti* YStream_rtti(void);
const definicaoRtti* YFileStream_rtti(void);

/* Room for n bytes and a NUL (at least 32; a shortfall under 32 grows the
   capacity by 32). */
void YStream_aloca(YStream* s, size_t n);
void YStream_put(YStream* s, int byte);
/* Appends the text without its NUL; nothing for null. */
void YStream_puts(YStream* s, const char* texto);
/* The putBloco slot: appends n bytes (a file stream may flush). */
void YStream_putBloco(YStream* s, const void* bytes, size_t n);
/* Appends everything the other stream holds, read or not. */
void YStream_append(YStream* s, YStream* outro);
void YStream_printf(YStream* s, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YStream_vprintf(YStream* s, const char* formato, va_list args);
void YStream_p_vprintf(YStream* s, const char* formato, va_list* args);
/* Empties the stream, then appends the bytes, ready to be read. */
void YStream_vaiLer(YStream* s, const void* bytes, size_t n);
/* The byte at the cursor (0 to 255), advancing or not; past the end throws
   YExc "Tentativa de ler após o fim de YStream.". */
int YStream_get(YStream* s);
int YStream_peek(YStream* s);
/* Unread bytes; a cursor past the end throws YExc "tamanho negativo!?". */
int64_t YStream_disponiveis(YStream* s);
/* Copies up to n unread bytes, advancing the cursor; answers the count. */
size_t YStream_getBloco(YStream* s, void* buffer, size_t n);
/* Unread bytes (end minus cursor). */
int64_t YStream_tam(YStream* s);
/* The unread text (null without a buffer). */
char* YStream_str(YStream* s);
/* The buffer's start, and through tamanho (may be null) the end offset:
   the whole content, read or not. */
char* YStream_strTam(YStream* s, uint64_t* tamanho);
/* Cursor and end to 0; the buffer stays. */
void YStream_clear(YStream* s);
void YStream_rewind(YStream* s);
/* The unread bytes as a new block (YliberaMemoria) of their count plus one,
   NUL after them; the stream is left without a buffer. */
char* YStream_detach(YStream* s);
/* scanf over the held text from the buffer start (the cursor is neither
   used nor moved); 0 without a buffer; else the scan's count. */
int YStream_scanf(YStream* s, const char* formato, ...) __attribute__((format(scanf, 2, 3)));
int YStream_vscanf(YStream* s, const char* formato, va_list args);
int YStream_p_vscanf(YStream* s, const char* formato, va_list* args);
void YStream_setModoSeguro(YStream* s, int modo);

/* HTML form: a character with an HTML 4 entity name as "&name;", other
   characters of 128 and up as "&#xHH;", the rest as they are. Reading
   answers the character's code: "&name;" by the first entity (in code
   order) whose name begins with the text, "&#65;", "&#x41;"; throws YExc
   "Faltou finalizador na seqüência de escape." without ";" and
   "Seqüência de escape inválida." for an unknown name. */
void YStream_putHtmlChar(YStream* s, int c);
void YStream_putHtmlString(YStream* s, const char* texto);
int YStream_getHtmlChar(YStream* s);

/* Each byte of the text through tabSemAcentos. */
void YStream_putTirandoAcentos(YStream* s, const char* texto);
/* Latin-1 to plain letters: "À" to "A", "ç" to "c", "®" to "R" ...; every
   other byte maps to itself. */
extern const unsigned char tabSemAcentos[256];

/* The '~' compression. A compressed block is a 16-bit little-endian count N
   of the bytes it expands to, then tokens: a byte other than '~' stands for
   itself, "~" 0 for one '~', "~" L O (L 1-255, O 16-bit little-endian) for
   the L bytes at offset O of the output produced so far.
   putComprimindo appends the tokens of n bytes (no count in front); more
   than 65535 bytes throws YExc "Buffer grande demais.".
   putExpandindo appends the N bytes of a block; a copy outside what was
   produced, or past N, throws YExc "Bloco comprimido mal formado." and
   nothing is appended. */
#define YSTREAM_MAX_COMPRIMIR 65535u
void YStream_putComprimindo(YStream* s, const void* bytes, size_t n);
void YStream_putExpandindo(YStream* s, const void* bloco);

/* ---- YFileStream ---- */

typedef struct YFileStream {
  YStream stream;
  FILE* arquivo;    /* null when no file is open */
  int32_t escrita;  /* 1 when opened for writing */
} YFileStream;

/* The buffer is written to a file opened for writing when a putBloco leaves
   more than this many unread bytes, at YFileStream_flush and at close. */
#define YFILESTREAM_LIMITE_FLUSH 1024

/* Closes any open file, then opens the path. Failure: the message gets
   "Falha abrindo arquivo "path" no modo "mode"." and YExcIOError is thrown.
   A mode with "w", "a" or "+" opens for writing. */
void YFileStream_abreArquivo(YFileStream* f, const char* caminho, const char* modo);
/* Flushes and closes an open file (closed even when the flush throws). */
void YFileStream_fechaArquivo(YFileStream* f);
/* Writes the unread bytes to a file opened for writing and empties the
   stream; a short write throws YExcIOError "Falha escrevendo em arquivo."
   and the stream keeps the bytes that were not written. */
void YFileStream_flush(YFileStream* f);
/* Up to n bytes from the open file, or from the buffer when none is open. */
size_t YFileStream_getBloco(YFileStream* f, void* buffer, size_t n);

/* ---- YSocket ---- */

typedef struct YSocket {
  YOb ob;
  YSQT_ctrl* controle;      /* socket record of sock.h, YSQT_tam_ctrl bytes */
  int32_t descritor;        /* -1 when none */
  YSQT_ender* escuta;       /* listening address, made on the first listen */
} YSocket;

extern definicaoRtti YSocket_definicaoRtti;
const definicaoRtti* YSocket_rtti(void);

/* Sends of YSocket_envia must end within this many seconds. */
#define YSOCKET_PRAZO_ENVIO 2

void YSocket_useHandle(YSocket* s, int descritor);
/* 1 connected, 0 failed (unknown host, refused, a port outside 1 to
   65535 ...); never throws. */
int YSocket_conectaEmHostPorta(YSocket* s, const char* host, int porta);
/* "host:port", split at the first ':'; without one throws YExc
   "Faltou a porta."; a port that is not digits alone, or past 65535,
   answers 0 with nothing tried; else as YSocket_conectaEmHostPorta. */
int YSocket_conectaEm(YSocket* s, const char* endereco);
/* 1 when a connection to host and port can be made now, else 0. */
int YSocket_servidorAceitaConexoes(const char* host, int porta);
/* Listens on the port (every local address) on the first call, later calls
   ignore the port; answers a new YSocket for a waiting connection, or null
   when none waits. A port outside 0 to 65535 throws YExcRede "Porta fora
   de 0 a 65535." with nothing listening. */
YSocket* YSocket_aceitaConexao(YSocket* s, int porta);
/* One line (CR dropped, LF ends it and is not stored) into the emptied
   stream: 1 complete; 0 on a network failure or once the deadline passed,
   with what was received in the stream. */
int YSocket_recebeLinha(YSocket* s, YStream* stream, time_t prazo);
/* Exactly n bytes into the emptied stream; failure, a closed connection or
   the deadline throw YExcRede. */
void YSocket_recebeBloco(YSocket* s, YStream* stream, size_t n, time_t prazo);
/* The stream's whole content within YSOCKET_PRAZO_ENVIO seconds. */
void YSocket_envia(YSocket* s, YStream* stream);
void YSocket_printf(YSocket* s, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void YSocket_vprintf(YSocket* s, const char* formato, va_list args);
void YSocket_p_vprintf(YSocket* s, const char* formato, va_list* args);
/* One byte, retried while the socket would block. */
void YSocket_putchar(YSocket* s, int byte);
/* 1 when ready for writing now / input (or a connection) waits now. */
int YSocket_conectou(YSocket* s);
int YSocket_temLeituraPendente(YSocket* s);
/* The local port; throws YExcRede "getsockname" on failure. */
int YSocket_getPorta(YSocket* s);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
