/* The log front-end of a channel library: a few functions over the
   library's own static log record (file logger, genlog.h) that install it
   on first use, uninstall it at process exit or when the library is
   unloaded, and forward lines, dumps and compression requests. Each channel
   library declares the same set under its own family prefix with
   LOGFRONT_DECLARA (wslog.h, ysatlog.h). The first call of a library must not
   race with another; lines themselves are serialised by the logger. */
#ifndef YV_LOGFRONT_H
#define YV_LOGFRONT_H

#include <stdarg.h>

#include "genlog.h"

/* A library whose own exports wrap the front-end under other signatures
   builds it with LOGFRONT_INTERNO, which keeps these functions unexported. */
#ifdef LOGFRONT_INTERNO
#define LOGFRONT_VISIBILIDADE_ "hidden"
#else
#define LOGFRONT_VISIBILIDADE_ "default"
#endif
#ifdef __cplusplus
#define LOGFRONT_API extern "C" __attribute__((visibility(LOGFRONT_VISIBILIDADE_)))
#else
#define LOGFRONT_API extern __attribute__((visibility(LOGFRONT_VISIBILIDADE_)))
#endif

/* Per family F:
   F_zipa(sessao): adds the channel's log files to the archive session
     (GENLOG_zipa).
   F_dump(titulo, subtitulo, dados, tamanho): hex and ASCII dump.
   F_txt_dump(titulo, subtitulo, dados, tamanho): text dump.
   F_print(titulo, formato, ...), F_lista_print(titulo, formato, args),
   F_p_lista_print(titulo, formato, args): one line.
   A non-empty titulo is written as it stands in square brackets before the
   text ("[ABC]x=5"), or as the dump's first title with subtitulo after it;
   without one the line is the text alone and a dump is titled subtitulo.
   Every function installs the channel first; none reports a failure. */
#define LOGFRONT_DECLARA(F) LOGFRONT_DECLARA_(F)
#define LOGFRONT_DECLARA_(F)                                                                            \
  LOGFRONT_API void F##_zipa(YZIP_holder* sessao);                                                      \
  LOGFRONT_API void F##_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho); \
  LOGFRONT_API void F##_txt_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho); \
  LOGFRONT_API void F##_print(const char* titulo, const char* formato, ...) __attribute__((format(printf, 2, 3))); \
  LOGFRONT_API void F##_lista_print(const char* titulo, const char* formato, va_list args);             \
  LOGFRONT_API void F##_p_lista_print(const char* titulo, const char* formato, va_list args);

/* A channel built with LOGFRONT_SEM_SAIDA registers no exit handler; its
   owner installs it (F_instala, 1) and uninstalls it (F_desinstala). */
#define LOGFRONT_DECLARA_SEM_SAIDA(F) LOGFRONT_DECLARA_SEM_SAIDA_(F)
#define LOGFRONT_DECLARA_SEM_SAIDA_(F) \
  LOGFRONT_DECLARA_(F)                 \
  LOGFRONT_API int F##_instala(void);  \
  LOGFRONT_API void F##_desinstala(void);

/* Extensions a channel library chooses when it compiles the front-end:
   LOGFRONT_TEXTOS adds, per family F:
   F_string(prefixo, rotulo, texto, max): one line "<prefixo><rotulo>[<texto>]"
     (null prefixo or rotulo empty); in texto TAB, LF, CR, ESC and backslash
     are written \t, \n, \r, \e and \\, and once max (at most 120) characters
     were written "..." ends it.
   F_buf_print(texto, max, formato, ...): the line formatted into at most 138
     characters, followed as by F_string by texto when texto is not empty.
   F_dump_bruto(titulo, subtitulo, dados, tamanho): hex and ASCII dump whose
     titles stand as given (no square brackets).
   LOGFRONT_OPCOES adds F_pega_opcoes() and F_muda_opcoes(int): the option
   bits of the channel, 0 at start; their meaning is the library's. */
#define LOGFRONT_DECLARA_TEXTOS(F) LOGFRONT_DECLARA_TEXTOS_(F)
#define LOGFRONT_DECLARA_TEXTOS_(F)                                                                     \
  LOGFRONT_API void F##_string(const char* prefixo, const char* rotulo, const char* texto, int max);    \
  LOGFRONT_API void F##_buf_print(const char* texto, int max, const char* formato, ...)                \
      __attribute__((format(printf, 3, 4)));                                                            \
  LOGFRONT_API void F##_dump_bruto(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
/* LOGFRONT_CONTROLE adds F_desinstala() (uninstalls now when installed; the
   next line installs again), F_limpa_passado() (installs when needed and runs
   the retention clean-up now), F_instalado() (1 while installed) and
   F_linha(formato, ...) (one untitled line, as F_p_lista_print). */
#define LOGFRONT_DECLARA_CONTROLE(F) LOGFRONT_DECLARA_CONTROLE_(F)
#define LOGFRONT_DECLARA_CONTROLE_(F)                                                             \
  LOGFRONT_API void F##_linha(const char* formato, ...) __attribute__((format(printf, 1, 2)));   \
  LOGFRONT_API void F##_desinstala(void);    \
  LOGFRONT_API void F##_limpa_passado(void); \
  LOGFRONT_API int F##_instalado(void);
#define LOGFRONT_DECLARA_OPCOES(F) LOGFRONT_DECLARA_OPCOES_(F)
#define LOGFRONT_DECLARA_OPCOES_(F)      \
  LOGFRONT_API int F##_pega_opcoes(void); \
  LOGFRONT_API void F##_muda_opcoes(int opcoes);

#endif
