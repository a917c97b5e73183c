/* The file server's log helpers: a formatted line with an escaped text, a
   file dumped whole, an escaped text alone. One source serves every library
   that carries them; each compiles filesrv_log.cpp with
     FILESRV_LOG_PREFIXO  the prefix of its exports (FILESRV_log, YAD_log ...)
     FILESRV_LOG_FRENTE   the family of the log front-end (logfront.h) it
                          builds in with LOGFRONT_TEXTOS, whose channel the
                          lines go to.
     FILESRV_LOG_CABECALHO the library's public header, which declares the
                          three helpers under its prefix (filesrv.h, yad.h,
                          yrfd.h): the definitions are checked against it.
   An internal header of the build, never installed. */
#ifndef YV_FILESRV_LOG_H
#define YV_FILESRV_LOG_H

#ifdef __cplusplus
#define FILESRV_LOG_API_ extern "C" __attribute__((visibility("default")))
#else
#define FILESRV_LOG_API_ extern __attribute__((visibility("default")))
#endif

/* P_buf_print(texto, max, formato, ...): the values formatted by formato
   (at most 138 characters); when texto is not empty that line is followed
   by texto as P_string writes it with max, else it stands alone.
   P_arqdump(titulo, subtitulo, arquivo): a hex and ASCII dump of the whole
   file under the titles, for regular files shorter than 65534 bytes; a file
   that cannot be opened or read, a longer one and anything but a regular
   file (a FIFO, a device) are skipped without a word.
   P_string(rotulo, rotulo2, texto, max): one line "<rotulo><rotulo2>[<texto>]"
   (a null label is empty) with TAB, LF, CR, ESC and backslash in texto
   written \t, \n, \r, \e and \\, cut with "..." once max (at most 120)
   characters were written. None reports a failure. */
#define FILESRV_LOG_DECLARA(P) FILESRV_LOG_DECLARA_(P)
#define FILESRV_LOG_DECLARA_(P)                                                                        \
  FILESRV_LOG_API_ void P##_buf_print(const char* texto, int max, const char* formato, ...)             \
      __attribute__((format(printf, 3, 4)));                                                            \
  FILESRV_LOG_API_ void P##_arqdump(const char* titulo, const char* subtitulo, const char* arquivo);    \
  FILESRV_LOG_API_ void P##_string(const char* rotulo, const char* rotulo2, const char* texto, int max);

#endif
