/* The fiscal-printer log channel that every fiscal-printer driver writes
   to: daily files in FPLOG_path under the log base, kept open between
   lines. Without a configured base ("GENLOGER.CFG" key BASE) the default
   FPLOG_path "/LOG_ECF" puts the files at the filesystem root; with one, at
   <base>/LOG_ECF (the doubled slash is harmless). Every line is preceded,
   when needed, by a line giving FPLOG_modo: "FPLOG_modo=0." at installation,
   "FPLOG_modo:0=>3." when it changed. The first call must not race with
   another; none reports a failure. */
#ifndef YV_FPLOG_H
#define YV_FPLOG_H

#include <stdint.h>

#include "genlog.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The channel's log record: "FPLOG", directory FPLOG_path, prefix 0x42,
   file mode 0x09 (append, daily, kept open), retention 12 and 10 days. */
extern GENLOG_def FPLOG_def;

/* The log directory; the POS may change it before the first log. */
extern char FPLOG_path[256];

/* Detail bits of the drivers (their meaning is the drivers'); the channel
   only reports its changes. */
extern uint8_t FPLOG_modo;

/* 1 while the record is installed. */
extern uint8_t FPLOG_instalado;

/* Installs the channel when needed (uninstalled at exit) and reports a
   change of FPLOG_modo. */
void FPLOG_instala(void);

/* One line (at most 499 characters). */
void FPLOG_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));

/* Hex and ASCII dump, and text dump, of tamanho bytes under titulo. */
void FPLOG_dump(const char* titulo, const void* dados, int tamanho);
void FPLOG_txt_dump(const char* titulo, const void* dados, int tamanho);

/* Adds the channel's files to the archive session (GENLOG_zipa). */
void FPLOG_zipa(YZIP_holder* sessao);

/* When installed: banner "fechado" and close; the next line reopens. */
void FPLOG_flush(void);
void FPLOG_fecha(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
