/* The EAD signature line of fiscal files: a copy of the file followed by
   "EAD", the RSA signature of the MD5 digest of the copied bytes in
   upper-case hexadecimal, and CR LF; and the "LOGYRFD" log channel. Every
   call runs on the caller's thread and keeps no state but the channel.

   Keys as in yad.h: with YRFD_FLAG_CHAVE the key argument is an unencrypted
   PEM RSA private key text; otherwise each call makes a fresh 1024-bit key
   (exponent 65537) for its one signature. */
#ifndef YV_YRFD_H
#define YV_YRFD_H

#include <stdarg.h>

#include "genlog.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YRFD_FLAG_CHAVE 0x01      /* the key argument is a PEM private key */
#define YRFD_FLAG_ASSINATURA 0x02 /* PKCS#1 v1.5 signature of the digest; clear: raw mode */
#define YRFD_FLAG_INVERTE 0x04    /* signature bytes written last first */
#define YRFD_FLAG_PUBLICA 0x08    /* raw mode: encrypt with the public key, check with the private one */
#define YRFD_FLAG_SO_LINHA 0x10   /* digest without copying: the output holds the line alone */
#define YRFD_FLAG_MANTEM 0x20     /* keep the source after success */

/* Raw mode encrypts, without padding, the 128-byte block of the digest
   length (16), the MD5 digest and zeros: the key must be of 1024 bits. */

#define YRFD_OK 0
#define YRFD_ERR_ABRIR 1 /* source (YRFD_processa_path: directory) cannot be opened */
#define YRFD_ERR_CRIAR 2 /* output cannot be created, or a first-line name holds "/" or ".." */
#define YRFD_ERR_ASSINATURA 3 /* signing or raw encryption failed (raw mode: key not of 1024 bits) */
#define YRFD_ERR_VERIFICACAO 4
#define YRFD_ERR_MD5_INICIO 5
#define YRFD_ERR_LEITURA 6
#define YRFD_ERR_MD5_PASSO 7
#define YRFD_ERR_ESCRITA 8
#define YRFD_ERR_MD5_FIM 9
#define YRFD_ERR_CHAVE 11 /* PEM text unreadable or key generation failed */
#define YRFD_ERR_MEMORIA 12

/* "YRFD 1.5.0" */
extern const char YRFD_texto_id_versao[];
const char* YRFD_versao_da_biblioteca(void);

/* Loads OpenSSL's error texts and seeds its random generator with 1024
   bytes of /dev/urandom. */
void YRFD_inicializa(void);

/* The signature line over the whole source into saida; unless
   YRFD_FLAG_MANTEM the source is deleted after a complete output (never
   after a failure, when the output may remain incomplete). */
int YRFD_000(const char* origem, const char* saida, int flags, const char* chave);
/* The same, the output being diretorio + "/" + the source's first line (up
   to 255 characters, cut at CR and LF), the copy starting after that line.
   A name holding "/" or ".." is refused with 2 and nothing is written. */
int YRFD_001(const char* origem, const char* diretorio, int flags, const char* chave);
/* YRFD_000 and YRFD_001 with YRFD_FLAG_ASSINATURA and a generated key. */
int YRFD_gera_assinatura(const char* origem, const char* saida);
int YRFD_processa_arquivo(const char* origem, const char* diretorio);
/* YRFD_processa_arquivo on every entry of diretorio whose name begins with
   prefixo (null: "RFD"), their results ignored. 0, or 1 when the directory
   cannot be opened. */
int YRFD_processa_path(const char* diretorio, const char* saida, const char* prefixo);

/* The "LOGYRFD" channel (daily files LOGYRFD/YYYYMMDD.YL1 under the log
   base, the version text as the first line after each installation). */
int YRFD_log_instalou(void); /* 1 when it installed the channel now, 0 when installed already */
void YRFD_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void YRFD_log_p_vprint(const char* formato, va_list args);
void YRFD_log_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
void YRFD_log_zipa(YZIP_holder* sessao); /* adds the channel's files to the archive session */
/* The file server's log helpers (FILESRV_log_buf_print, _arqdump, _string
   of filesrv.h) over this channel. */
void YRFD_log_buf_print(const char* texto, int max, const char* formato, ...) __attribute__((format(printf, 3, 4)));
void YRFD_log_arqdump(const char* titulo, const char* subtitulo, const char* arquivo);
void YRFD_log_string(const char* rotulo, const char* rotulo2, const char* texto, int max);
#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif
#endif
