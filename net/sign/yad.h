/* File signatures: the signed copy of a file (its bytes, then one line with
   the RSA signature of their MD5 or SHA-1 digest in upper-case hexadecimal
   and CR LF), digests, buffer signing and checking, raw RSA, an SHA-1
   signature, a DES text cipher and a 4-byte DES transform, and the "LOGYAD"
   log channel. Everything runs on the caller's thread and keeps no state
   but the log channel.

   Keys are unencrypted PEM texts in memory: private keys as RSA private keys
   (traditional or PKCS#8), public keys in the SubjectPublicKeyInfo form.
   A signing call whose flag bit 0 is clear makes a fresh 1024-bit RSA key
   (exponent 65537) for that one signature.

   Flags of the signing and checking calls:
     YAD_FLAG_CHAVE 1   the key argument is a PEM private key
     YAD_FLAG_INVERTE 2 signature bytes written last first
     YAD_FLAG_HEXA 8    buffer forms: signatures as hexadecimal text
   Digest types: YAD_MD5 1, YAD_SHA1 2. */
#ifndef YV_YAD_H
#define YV_YAD_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YAD_FLAG_CHAVE 1
#define YAD_FLAG_INVERTE 2
#define YAD_FLAG_HEXA 8
#define YAD_MD5 1
#define YAD_SHA1 2

/* Result codes of the signature calls. */
#define YAD_OK 0
#define YAD_ERR_ARGUMENTO 1 /* unknown digest type, output too small, null pointer,
                                zero length; YAD_001: directory cannot be opened */
#define YAD_ERR_MEMORIA 2
#define YAD_ERR_ARQUIVO 3 /* source cannot be opened, output cannot be created
                              (also a first-line name holding "/" or "..") */
#define YAD_ERR_LEITURA 4
#define YAD_ERR_ESCRITA 5
#define YAD_ERR_MD5_INICIO 6
#define YAD_ERR_MD5_PASSO 7
#define YAD_ERR_MD5_FIM 8
#define YAD_ERR_SHA1_INICIO 9
#define YAD_ERR_SHA1_PASSO 10
#define YAD_ERR_SHA1_FIM 11
#define YAD_ERR_CHAVE 12 /* PEM text unreadable or key generation failed */
#define YAD_ERR_ASSINATURA 13
#define YAD_ERR_VERIFICACAO 14
#define YAD_ERR_TAMANHO 15 /* signature length differs from the key size */

/* "YAD 1.6.0" */
extern const char YAD_texto_id_versao[];
const char* YAD_versao_da_biblioteca(void);

/* Loads OpenSSL's error texts and seeds its random generator with 1024
   bytes of /dev/urandom. Call once before the first generated key. */
void YAD_000(void);

/* Signed copy of the whole source into saida; the source is deleted after a
   complete copy only. tipo is YAD_MD5 or YAD_SHA1. On failure the output
   may remain, incomplete. */
int YAD_005(const char* origem, const char* saida, int flags, const char* chave, int tipo);
/* The same, the output being diretorio + "/" + the source's first line (up
   to 255 characters, cut at CR and LF); the copy starts after that line.
   A name holding "/" or ".." is refused with 3 and nothing is written. */
int YAD_006(const char* origem, const char* diretorio, int flags, const char* chave, int tipo);
/* YAD_005 and YAD_006 with flags 0, a generated key and MD5 (YAD_003,
   YAD_002) or SHA-1 (YAD_010, YAD_011). */
int YAD_003(const char* origem, const char* saida);
int YAD_010(const char* origem, const char* saida);
int YAD_002(const char* origem, const char* diretorio);
int YAD_011(const char* origem, const char* diretorio);
/* YAD_002 on every entry of diretorio whose name begins with prefixo (null:
   "RFD"), their results ignored. 0, or 1 when the directory cannot be
   opened. */
int YAD_001(const char* diretorio, const char* saida, const char* prefixo);
/* The digest file: the MD5 of the whole source as 32 upper-case hexadecimal
   digits and CR LF. 0, 3, 4, 5 (output short), 6 to 8. */
int YAD_008(const char* origem, const char* saida);

/* MD5 (16 bytes) and SHA-1 (20 bytes) of a buffer into saida. 0, or 1 for a
   null pointer, a smaller output or a length below 1. */
int YAD_004(unsigned char* saida, int tamanho_saida, const void* dados, int tamanho);
int YAD_009(unsigned char* saida, int tamanho_saida, const void* dados, int tamanho);

/* Signs a buffer into saida: the signature's bytes (key size, 128 for a
   1024-bit key) or with YAD_FLAG_HEXA their hexadecimal text and a NUL;
   *tamanho_escrito (when given) gets the byte or digit count. The output
   must be larger than the signature: more than 128 bytes (raw) or 256
   (text) for a 1024-bit key, in proportion for larger keys; smaller ones
   give 1. */
int YAD_007(void* saida, int tamanho_saida, int* tamanho_escrito, const void* dados, int tamanho, int flags,
            const char* chave, int tipo);
/* Checks the signature of a buffer with a public key; with YAD_FLAG_HEXA the
   signature is hexadecimal text of either case (any other character answers
   1: it is never read as the digit 0). 0 when it checks, 14 when it does
   not, 15 when its length is not the key size. No byte reversal. */
int YAD_012(const void* dados, int tamanho, const char* chave_publica, const void* assinatura,
            int tamanho_assinatura, int flags, int tipo);

/* RSA with PKCS#1 v1.5 padding: private-key encryption (YAD_015), public-key
   decryption (YAD_016). The output holds the key size in bytes; the data of
   YAD_015 at most the key size minus 11. The byte count, or -1. */
int YAD_015(const void* dados, int tamanho, const char* chave_privada, unsigned char* saida);
int YAD_016(const void* dados, int tamanho, const char* chave_publica, unsigned char* saida);
/* SHA-1 signature of the data with any private key type; the output holds
   the key size in bytes. The signature length, or -1 (the failed step
   logged). */
int YAD_017(const void* dados, int tamanho, const char* chave_privada, unsigned char* saida);

/* DES text cipher under an 8-byte key of odd parity that is not weak. A text
   of up to 75 characters becomes the Base64 text (no line breaks) of its
   enciphered frame, which holds a check byte taken from the clock: the same
   text gives other cipher texts from one second to the next. versao must
   be 1. */
#define YCRIP64_ERR_VERSAO 26201
#define YCRIP64_ERR_CIFRADO 26210 /* cipher text refused or longer than 80 bytes */
#define YCRIP64_ERR_CHAVE_DECIFRA 26211
#define YCRIP64_ERR_QUADRO 26212 /* wrong key or damaged text */
#define YCRIP64_ERR_SAIDA_DECIFRA 26213 /* output too small for the text and its NUL */
#define YCRIP64_ERR_TEXTO 26220 /* text longer than 75 characters */
#define YCRIP64_ERR_CHAVE_CIFRA 26221
#define YCRIP64_ERR_SAIDA_CIFRA 26222 /* the Base64 text does not fit */
int YCRIP64_000(char* saida, int tamanho_saida, int versao, const char* texto, const unsigned char chave[8]);
int YCRIP64_001(char* saida, int tamanho_saida, const char* cifrado, int versao, const unsigned char chave[8]);

/* DES in 64-bit CFB mode over 4 bytes, the key's copy set to odd parity and
   serving as the initialisation vector: encipher (YAD_013) and decipher
   (YAD_014). Always 1; a weak key still gives a defined result. */
int YAD_013(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]);
int YAD_014(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]);

/* The "LOGYAD" channel (daily files LOGYAD/YYYYMMDD.YL1 under the log base,
   the version text as the first line after each installation). */
int YAD_log_instalou(void); /* 1 when it installed the channel now, 0 when installed already */
void YAD_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void YAD_log_p_vprint(const char* formato, va_list args);
void YAD_log_vprint(const char* formato, va_list args);
void YAD_log_dump(const char* titulo, const char* subtitulo, const void* dados, int tamanho);
/* The file server's log helpers (FILESRV_log_buf_print, _arqdump, _string
   of filesrv.h) over this channel. */
void YAD_log_buf_print(const char* texto, int max, const char* formato, ...) __attribute__((format(printf, 3, 4)));
void YAD_log_arqdump(const char* titulo, const char* subtitulo, const char* arquivo);
void YAD_log_string(const char* rotulo, const char* rotulo2, const char* texto, int max);
#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif
#endif
