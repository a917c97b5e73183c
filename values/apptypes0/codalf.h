/* Packed alphanumeric codes and plain code fields.
   CODALF05 .. CODALF40 keep codes of up to 5 .. 40 characters at 6 bits a
   character over a 50-character alphabet: the blank, '0'-'9', 'A'-'Z' and
   "-._/+,:#@*$%!" (codes 1 to 50 in that order; code 0 ends the code). The
   codes are one bit string, most significant bit first, ceil(6n / 8) bytes.
   CODALFA_* are the core operations for any length n, CODALFNN a code of a
   length chosen at run time in an allocated buffer. Lower-case letters are
   stored upper-case; trailing blanks are never stored.
   CODSTR50 / CODSTR52 keep codes of up to 50 / 52 characters byte for byte:
   a shorter text is followed by one NUL and the bytes after it keep what
   they held, which takes part in comparisons.
   Only CODALFNN_cria allocates; null pointers are not accepted, except a
   CODALFNN whose buffer is already null. */
#ifndef YV_CODALF_H
#define YV_CODALF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct { unsigned char b[4]; } __attribute__((packed)) CODALF05;
typedef struct { unsigned char b[9]; } __attribute__((packed)) CODALF12;
typedef struct { unsigned char b[11]; } __attribute__((packed)) CODALF14;
typedef struct { unsigned char b[13]; } __attribute__((packed)) CODALF17;
typedef struct { unsigned char b[15]; } __attribute__((packed)) CODALF20;
typedef struct { unsigned char b[24]; } __attribute__((packed)) CODALF32;
typedef struct { unsigned char b[27]; } __attribute__((packed)) CODALF36;
typedef struct { unsigned char b[30]; } __attribute__((packed)) CODALF40;

/* Option bits of packing and unpacking (CODALF_ZEROS_SAO_VAZIO only in the
   _nao_zero tests). */
#define CODALF_ZEROS_SAO_VAZIO 1
/* Packing: fill with '0' on the left up to n characters. Unpacking: fill with
   '0' on the left up to the width; with no width, remove leading '0's. */
#define CODALF_ZEROS_A_ESQUERDA 2
/* Packing: keep the rightmost n characters of a longer text. Unpacking: keep
   the rightmost width characters of a longer code. */
#define CODALF_MANTEM_DIREITA 4
/* With CODALF_ZEROS_A_ESQUERDA: fill only a text (code) of digits alone. */
#define CODALF_SO_NUMEROS 8

/* Packs the text into n characters. Characters outside the alphabet (a tab,
   accented letters ...) are passed over and make the answer 0; otherwise 1.
   Without CODALF_MANTEM_DIREITA characters after the first n are ignored.
   CODALFA_opc_salva is the same operation. */
int CODALFA_opc_salvou(unsigned char* code, const char* texto, int n, int opcoes);
int CODALFA_opc_salva(unsigned char* code, const char* texto, int n, int opcoes);

/* Unpacks up to n characters into dst (upper case). With a width of 1 or
   more the text is padded with blanks to that width (a longer code is
   written whole unless CODALF_MANTEM_DIREITA). dst holds max(n, width) + 1
   bytes. CODALFA_extrai uses options 0 and width 0. */
void CODALFA_opc_extrai(char* dst, const unsigned char* code, int n, int opcoes, int largura);
void CODALFA_extrai(char* dst, const unsigned char* code, int n);

/* 1 when the code holds a character (with CODALF_ZEROS_SAO_VAZIO: one other
   than '0'), else 0. */
int CODALFA_nao_zero(const unsigned char* code, int n, int opcoes);

/* -1, 0, 1 as the unpacked texts compare byte by byte, a shorter text before
   a longer one that begins with it. */
int CODALFA_compara(const unsigned char* a, const unsigned char* b, int n);

/* The smallest character of the alphabet (' ', 32), the one used for
   trailers ('0', 48) and the greatest ('_', 95). */
int CODALFA_menor_caracter(void);
int CODALFA_menor_carac_para_trailler(void);
int CODALFA_maior_caracter(void);

/* The fixed types: the core operations with n = 5, 12, 14, 17, 20, 32, 36,
   40. _opc_btoa and _btoa answer dst; _igual answers 1 when _compara is 0. */
int CODALF05_opc_atob(CODALF05* code, const char* texto, int opcoes);
int CODALF05_opc_salvou(CODALF05* code, const char* texto, int opcoes);
char* CODALF05_opc_btoa(char* dst, const CODALF05* code, int opcoes, int largura);
char* CODALF05_btoa(char* dst, const CODALF05* code);
int CODALF05_compara(const CODALF05* a, const CODALF05* b);
int CODALF05_igual(const CODALF05* a, const CODALF05* b);
int CODALF05_nao_zero(const CODALF05* code, int opcoes);

int CODALF12_opc_atob(CODALF12* code, const char* texto, int opcoes);
int CODALF12_opc_salvou(CODALF12* code, const char* texto, int opcoes);
char* CODALF12_opc_btoa(char* dst, const CODALF12* code, int opcoes, int largura);
char* CODALF12_btoa(char* dst, const CODALF12* code);
int CODALF12_compara(const CODALF12* a, const CODALF12* b);
int CODALF12_igual(const CODALF12* a, const CODALF12* b);
int CODALF12_nao_zero(const CODALF12* code, int opcoes);

int CODALF14_opc_atob(CODALF14* code, const char* texto, int opcoes);
int CODALF14_opc_salvou(CODALF14* code, const char* texto, int opcoes);
char* CODALF14_opc_btoa(char* dst, const CODALF14* code, int opcoes, int largura);
char* CODALF14_btoa(char* dst, const CODALF14* code);
int CODALF14_compara(const CODALF14* a, const CODALF14* b);
int CODALF14_igual(const CODALF14* a, const CODALF14* b);
int CODALF14_nao_zero(const CODALF14* code, int opcoes);

int CODALF17_opc_atob(CODALF17* code, const char* texto, int opcoes);
int CODALF17_opc_salvou(CODALF17* code, const char* texto, int opcoes);
char* CODALF17_opc_btoa(char* dst, const CODALF17* code, int opcoes, int largura);
char* CODALF17_btoa(char* dst, const CODALF17* code);
int CODALF17_compara(const CODALF17* a, const CODALF17* b);
int CODALF17_igual(const CODALF17* a, const CODALF17* b);
int CODALF17_nao_zero(const CODALF17* code, int opcoes);

int CODALF20_opc_atob(CODALF20* code, const char* texto, int opcoes);
int CODALF20_opc_salvou(CODALF20* code, const char* texto, int opcoes);
char* CODALF20_opc_btoa(char* dst, const CODALF20* code, int opcoes, int largura);
char* CODALF20_btoa(char* dst, const CODALF20* code);
int CODALF20_compara(const CODALF20* a, const CODALF20* b);
int CODALF20_igual(const CODALF20* a, const CODALF20* b);
int CODALF20_nao_zero(const CODALF20* code, int opcoes);

int CODALF32_opc_atob(CODALF32* code, const char* texto, int opcoes);
int CODALF32_opc_salvou(CODALF32* code, const char* texto, int opcoes);
char* CODALF32_opc_btoa(char* dst, const CODALF32* code, int opcoes, int largura);
char* CODALF32_btoa(char* dst, const CODALF32* code);
int CODALF32_compara(const CODALF32* a, const CODALF32* b);
int CODALF32_igual(const CODALF32* a, const CODALF32* b);
int CODALF32_nao_zero(const CODALF32* code, int opcoes);

int CODALF36_opc_atob(CODALF36* code, const char* texto, int opcoes);
int CODALF36_opc_salvou(CODALF36* code, const char* texto, int opcoes);
char* CODALF36_opc_btoa(char* dst, const CODALF36* code, int opcoes, int largura);
char* CODALF36_btoa(char* dst, const CODALF36* code);
int CODALF36_compara(const CODALF36* a, const CODALF36* b);
int CODALF36_igual(const CODALF36* a, const CODALF36* b);
int CODALF36_nao_zero(const CODALF36* code, int opcoes);

int CODALF40_opc_atob(CODALF40* code, const char* texto, int opcoes);
int CODALF40_opc_salvou(CODALF40* code, const char* texto, int opcoes);
char* CODALF40_opc_btoa(char* dst, const CODALF40* code, int opcoes, int largura);
char* CODALF40_btoa(char* dst, const CODALF40* code);
int CODALF40_compara(const CODALF40* a, const CODALF40* b);
int CODALF40_igual(const CODALF40* a, const CODALF40* b);
int CODALF40_nao_zero(const CODALF40* code, int opcoes);

/* A code of a length chosen at run time. Usable when quantos > 0 and the
   buffer exists. */
typedef struct {
  int32_t quantos;            /* characters */
  int32_t opcoes;             /* options of CODALFNN_atob and CODALFNN_btoa */
  unsigned char* empacotado;  /* ceil(6 * quantos / 8) bytes */
} CODALFNN;

/* Stores count and options and allocates the packed bytes (not cleared); a
   failed allocation or a count below 1 leaves the record not usable. */
void CODALFNN_cria(CODALFNN* r, int quantos, int opcoes);

/* Frees the bytes, sets the pointer to null and the count to 0. Answers r. */
CODALFNN* CODALFNN_destroi(CODALFNN* r);

/* 1 when usable, else 0; the count when usable, else 0. */
int CODALFNN_ok(const CODALFNN* r);
int CODALFNN_numero_de_caracteres(const CODALFNN* r);

/* Pack with n = the count (0 without packing when not usable); CODALFNN_atob
   with the record's options. */
int CODALFNN_opc_atob(CODALFNN* r, const char* texto, int opcoes);
int CODALFNN_opc_salvou(CODALFNN* r, const char* texto, int opcoes);
int CODALFNN_atob(CODALFNN* r, const char* texto);

/* Unpack (the empty text when not usable); CODALFNN_btoa with the record's
   options and width 0. Answer dst. */
char* CODALFNN_opc_btoa(char* dst, const CODALFNN* r, int opcoes, int largura);
char* CODALFNN_btoa(char* dst, const CODALFNN* r);

/* CODALFA_nao_zero of the code; 0 when not usable. */
int CODALFNN_nao_zero(const CODALFNN* r, int opcoes);

/* Both usable: CODALFA_compara when the counts are equal, else 0; only a
   usable: -1; only b usable: 1; neither: 0. */
int CODALFNN_compara(const CODALFNN* a, const CODALFNN* b);

typedef struct { unsigned char b[50]; } __attribute__((packed)) CODSTR50;
typedef struct { unsigned char b[52]; } __attribute__((packed)) CODSTR52;

/* Option bit of the plain fields: keep the rightmost characters. */
#define CODSTR_MANTEM_DIREITA 1

/* Stores a text of length L into the n bytes: L < n the text and a NUL,
   otherwise n characters (the first ones, or the last with
   CODSTR_MANTEM_DIREITA) without a NUL. */
void CODSTR_opc_salva(unsigned char* campo, const char* texto, int n, int opcoes);

/* Copies the stored text (up to its NUL or n bytes) out, cut to `largura`
   characters (its first ones, or the last with CODSTR_MANTEM_DIREITA), and a
   NUL. CODSTR_extrai copies it whole. */
void CODSTR_opc_extrai(char* dst, const unsigned char* campo, int n, int largura, int opcoes);
void CODSTR_extrai(char* dst, const unsigned char* campo, int n);

/* 0 when n < 1; else 1 when the first byte is not NUL. */
int CODSTR_nao_zero(const unsigned char* campo, int n, int opcoes);

/* -1, 0, 1 over all n bytes as unsigned, those after a NUL included. */
int CODSTR_compara(const unsigned char* a, const unsigned char* b, int n);

void CODSTR50_opc_atob(CODSTR50* campo, const char* texto, int opcoes);
void CODSTR50_atob(CODSTR50* campo, const char* texto);
char* CODSTR50_opc_btoa(char* dst, const CODSTR50* campo, int largura, int opcoes);
char* CODSTR50_btoa(char* dst, const CODSTR50* campo);
int CODSTR50_compara(const CODSTR50* a, const CODSTR50* b);
int CODSTR50_igual(const CODSTR50* a, const CODSTR50* b);
int CODSTR50_nao_zero(const CODSTR50* campo, int opcoes);

void CODSTR52_opc_atob(CODSTR52* campo, const char* texto, int opcoes);
void CODSTR52_atob(CODSTR52* campo, const char* texto);
char* CODSTR52_opc_btoa(char* dst, const CODSTR52* campo, int largura, int opcoes);
char* CODSTR52_btoa(char* dst, const CODSTR52* campo);
int CODSTR52_compara(const CODSTR52* a, const CODSTR52* b);
int CODSTR52_igual(const CODSTR52* a, const CODSTR52* b);
int CODSTR52_nao_zero(const CODSTR52* campo, int opcoes);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
