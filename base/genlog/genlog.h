/* The file logger every library writes through. A library describes its log
   once, as a static GENLOG_def with the first eleven fields filled and the
   rest zero, and hands that record to every call; the logger keeps the
   run-time part (lock, open file, line buffer) behind `estado`.
   Files: with file-mode bit GENLOG_ARQ_DIARIO a channel writes into the log
   directory (the key BASE of "GENLOGER.CFG" in the working directory, then
   `caminho`) one file a day, YYYYMMDD.YL1 (a month with GENLOG_ARQ_MENSAL,
   day 00); otherwise the one file `caminho`. A new file begins with the
   header line "~$|name|prefix|options|mode|xor|size|fill|keep|delete|".
   Every line is a prefix (clock reading, label, kernel thread id), the text
   cut at 499 characters, and CR LF, flushed and synced to disk.
   No call reports an error: logging never stops its caller. A line the
   disk takes only part of (a full disk) is cut back and lost whole, the
   lines before it as they were and those after it written as usual; a last
   line a crash tore is ended with CR LF when the file is opened again. */
#ifndef YV_GENLOG_H
#define YV_GENLOG_H

#include <stdarg.h>
#include <stdint.h>

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* File-mode flags (`modo_arquivo`). */
#define GENLOG_ARQ_ACRESCENTA 0x01u /* append, no size limit; clear: fixed-size file */
#define GENLOG_ARQ_XOR 0x02u        /* bytes of lines, banners and dumps XORed with `xor_` */
#define GENLOG_ARQ_FECHA 0x04u      /* closed after every line or dump */
#define GENLOG_ARQ_DIARIO 0x08u     /* one file a day in the log directory */
#define GENLOG_ARQ_MENSAL 0x10u     /* with GENLOG_ARQ_DIARIO: one file a month */
#define GENLOG_ARQ_SEM_BANNER 0x20u /* no "aberto(lnx)" and no "desinstalado" banners */
#define GENLOG_ARQ_DIR_PROPRIO 0x40u /* the log directory is `caminho` itself, no base */

/* Prefix flags (`prefixo`). */
#define GENLOG_PRE_SEPARADORES 0x01u /* '/' between date parts, ':' between time parts */
#define GENLOG_PRE_SEGUNDOS 0x02u
#define GENLOG_PRE_DIA 0x04u
#define GENLOG_PRE_MES 0x08u
#define GENLOG_PRE_ANO 0x10u
#define GENLOG_PRE_ANO4 0x20u     /* four-digit year */
#define GENLOG_PRE_COMPACTO 0x40u /* every value as one character of the compact code */
#define GENLOG_PRE_ROTULO 0x80u   /* "<label>" after the time instead of a blank */

/* Option flags (`opcoes`). */
#define GENLOG_OPC_SEM_NIVEL0 0x01u /* level-0 lines and dumps dropped */
#define GENLOG_OPC_SEM_NIVEL1 0x02u
#define GENLOG_OPC_SEM_NIVEL2 0x04u
#define GENLOG_OPC_TIME 0x80u       /* clock from time() and localtime_r, not RTCLOCK_le */

/* Dump options of the opc_dump forms: text layout wins over hex only;
   neither is the hex and ASCII layout. */
#define GENLOG_DUMP_TEXTO 0x01u
#define GENLOG_DUMP_HEX 0x02u

/* Local write flags of the GENLOGLOCAL_ line forms. */
#define GENLOG_LOCAL_FECHA 0x01u /* close after the line when GENLOG_ARQ_FECHA asks */
#define GENLOG_LOCAL_FLUSH 0x02u /* flush and sync after the line */

/* The smallest destination GENLOG_monta_path fills. */
#define GENLOG_TAM_PATH 1024

typedef struct GENLOG_estado GENLOG_estado;

/* A record is defined with its first eleven fields; in C++ the logger's own
   fields then start at zero without a warning for the missing ones. */
#ifdef __cplusplus
#define GENLOG_ZERADO_ = {}
#else
#define GENLOG_ZERADO_
#endif

/* The tag names the type for linkage in C++, where its field initialisers
   keep it from being a C struct. */
typedef struct GENLOG_def {
  const char* nome;     /* first field of the header and word of every banner */
  const char* caminho;  /* single file: its path; daily/monthly: the log directory */
  const char* rotulo;   /* label shown with GENLOG_PRE_ROTULO; may be null */
  uint8_t prefixo;
  uint8_t opcoes;
  uint8_t modo_arquivo;
  uint8_t xor_;         /* the XOR byte ("xor" is reserved in C++) */
  int64_t tamanho;      /* size of a fixed-size file */
  uint8_t enchimento;   /* fill byte that marks the free space of a fixed-size file */
  int manter;           /* days (months) before today whose files are kept; 0 = 11 (1) */
  int apagar;           /* older days (months) whose files are deleted; 0 = 60 (2) */
  /* Written by the logger. */
  GENLOG_estado* estado GENLOG_ZERADO_;
  int64_t posicao GENLOG_ZERADO_;   /* write position in a fixed-size file */
  uint8_t aberto GENLOG_ZERADO_;    /* 1 while the file is open */
  uint8_t anunciado GENLOG_ZERADO_; /* 1 once "aberto(lnx)" was handled since installation */
} GENLOG_def;

/* Installs the record: creates the run-time part and, in daily or monthly
   mode, the last level of the log directory; with reinicia != 0 restarts as
   GENLOG_inicio_dia; opens (creating with header and banners) the file and,
   with GENLOG_ARQ_FECHA, closes it again; runs the retention clean-up. The
   first call on a record must not race with another call on it. */
void GENLOG_instala(GENLOG_def* def, int reinicia);

/* Drops and counts the lines held in the line buffer (writing
   "--Descarte=n." when there were any), closes with "fechado", writes
   "desinstalado" unless GENLOG_ARQ_SEM_BANNER, and frees the run-time part.
   The record can be installed again. */
void GENLOG_desinstala(GENLOG_def* def);

/* When the file is open: banner "fechado" (or the text given) and close. */
void GENLOG_fecha(GENLOG_def* def);
void GENLOG_fech_com_texto(GENLOG_def* def, const char* texto);

/* Restart: close with "fechado"; a single file is deleted; the "aberto(lnx)"
   banner is written again; the file is opened (and closed with
   GENLOG_ARQ_FECHA). */
void GENLOG_inicio_dia(GENLOG_def* def);

/* Deletes, in daily or monthly mode, the files of the `apagar` days (months)
   before the `manter` ones before today. */
void GENLOG_limpa_passado(GENLOG_def* def);

/* Writes the line "zip.", closes the file with "fechado" and adds the log's
   files (every .YL1 and .YL0 of the log directory, or the single file) to
   the archive session (YZIPx_sessao_inicia and YZIPx_configura of the
   archive selector), under the folder `nome`. The caller opens and closes
   the session; the files stay where they are. */
void GENLOG_zipa(GENLOG_def* def, YZIP_holder* sessao);

/* Writes into destino (at least GENLOG_TAM_PATH bytes) the log directory
   (daily or monthly mode) or the directory part of `caminho`; answers destino. */
char* GENLOG_monta_path(const GENLOG_def* def, char* destino);

/* The base directory, ending in '/', read once per process from the key BASE
   of "GENLOGER.CFG"; empty when not configured. */
const char* GENLOG_path_base(void);

/* Lock and unlock for the GENLOGLOCAL_ forms (requisita creates the
   run-time part when missing). */
void GENLOGLOCAL_requisita(GENLOG_def* def);
void GENLOGLOCAL_libera(GENLOG_def* def);

/* With the lock held: flush and sync the open file; close it when
   GENLOG_ARQ_FECHA asks; banner and close ("fechado" for GENLOGLOCAL_fecha). */
void GENLOGLOCAL_flush(GENLOG_def* def);
void GENLOGLOCAL_fech_se_necessario(GENLOG_def* def);
void GENLOGLOCAL_fech_com_texto(GENLOG_def* def, const char* texto);
void GENLOGLOCAL_fecha(GENLOG_def* def);

/* Lines at three levels (vsnprintf formats, at most 499 characters kept):
   dropped when option bit GENLOG_OPC_SEM_NIVEL0 (1, 2) is set. They answer
   non-zero when the line was dropped, 0 when it was written. The print and
   p_print forms are the same. */
int GENLOG_print(GENLOG_def* def, const char* formato, va_list args);
int GENLOG_p_print(GENLOG_def* def, const char* formato, va_list args);
int GENLOG_print1(GENLOG_def* def, const char* formato, va_list args);
int GENLOG_p_print1(GENLOG_def* def, const char* formato, va_list args);
int GENLOG_print2(GENLOG_def* def, const char* formato, va_list args);
int GENLOG_p_print2(GENLOG_def* def, const char* formato, va_list args);
int GENLOG_printf(GENLOG_def* def, const char* formato, ...) __attribute__((format(printf, 2, 3)));

/* Lines that are never dropped; puts writes its text whole. */
void GENLOG_formata(GENLOG_def* def, const char* formato, va_list args);
void GENLOG_p_formata(GENLOG_def* def, const char* formato, va_list args);
void GENLOG_puts(GENLOG_def* def, const char* texto);

/* Lines with the lock already held; flags GENLOG_LOCAL_FLUSH, GENLOG_LOCAL_FECHA. */
void GENLOGLOCAL_formata(GENLOG_def* def, unsigned int flags, const char* formato, va_list args);
void GENLOGLOCAL_p_formata(GENLOG_def* def, unsigned int flags, const char* formato, va_list args);
void GENLOGLOCAL_puts(GENLOG_def* def, unsigned int flags, const char* texto);

/* Dumps of tamanho bytes under titulo and subtitulo (either may be null):
   GENLOG_dump in the hex and ASCII layout, GENLOG_opc_dump in the layout of
   the options; the level forms are dropped like the level lines and answer
   non-zero then, else 0. */
void GENLOG_dump(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho);
void GENLOG_opc_dump(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho,
                     unsigned int opcoes);
int GENLOG_dump0(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho);
int GENLOG_dump1(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho);
int GENLOG_dump2(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho);
int GENLOG_opc_dump0(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho,
                     unsigned int opcoes);
int GENLOG_opc_dump1(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho,
                     unsigned int opcoes);
int GENLOG_opc_dump2(GENLOG_def* def, const char* titulo, const char* subtitulo, const void* dados, int tamanho,
                     unsigned int opcoes);

/* The line buffer: while active it holds the last n lines instead of
   writing them. ativa with n <= 0 deactivates; a record never installed is
   left alone. flush writes "--Descarte=k." when k lines were lost, then the
   held lines; desativa writes out and frees the buffer; descarta drops the
   held lines and counts them as lost. */
void GENLOG_bufcirc_ativa(GENLOG_def* def, int n);
void GENLOG_bufcirc_desativa(GENLOG_def* def);
void GENLOG_bufcirc_flush(GENLOG_def* def);
void GENLOG_bufcirc_descarta(GENLOG_def* def);

/* Compact code of prefixes: 0-9 '0'-'9', 10-35 'A'-'Z', 36-61 'a'-'z',
   anything else '?'; the bcd form decodes a packed-BCD byte first. */
char GENLOG_byte_compactado(unsigned int valor);
char GENLOG_bcd_compactado(unsigned char bcd);

/* A character inside [baixo, alto] mirrored as baixo + alto - c; others
   unchanged. Applying it twice restores the character. */
int GENLOG_embaralha_caracter(int c, int baixo, int alto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
