/* Base64 text (standard alphabet, "=" padding) of byte blocks: two
   whole-buffer operations and, under them, a streaming encoder fed one byte
   at a time and a streaming decoder fed one character at a time, both
   delivering their output through a writer callback. Nothing is logged. */
#ifndef YV_B64_H
#define YV_B64_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

enum {
  YB64_OK = 0,
  YB64_DEC_SEM_MEMORIA = 25800,   /* the decoder record cannot be allocated */
  YB64_DEC_MAU_USO = 25801,       /* a character was given while a group waits to be saved */
  YB64_DEC_GRUPO_CORTADO = 25802, /* the text ended inside a group of four */
  YB64_DEC_APOS_ENCHIMENTO = 25804, /* an alphabet character came after "=" */
  YB64_COD_SEM_MEMORIA = 25810,   /* the encoder record cannot be allocated */
  YB64_COD_MAU_USO = 25811,       /* a byte was given while a group waits to be saved */
  YB64_DEC_NAO_CABE = 25820,      /* the decoded bytes do not fit the destination */
  YB64_DEC_MAIS = 25821,          /* decoder step: more characters needed */
  YB64_DEC_GRUPO_PRONTO = 25822,  /* decoder step: a group is complete, save it */
  YB64_COD_NAO_CABE = 25830,      /* the encoded text does not fit the destination */
  YB64_COD_MAIS = 25831,          /* encoder step: more bytes needed */
  YB64_COD_GRUPO_PRONTO = 25832   /* encoder step: a group is ready, save it */
};

/* Takes one output byte: pos is the count of bytes written so far, destino
   and tamanho are what the caller handed to the save call. Answers 0 when the
   byte was taken, any other code to stop the codec (the code is passed on). */
typedef int (*YB64_escritor)(long pos, int byte, void* destino, long tamanho);

typedef struct YB64CODIF YB64CODIF;
typedef struct YB64DECOD YB64DECOD;

/* Writes the Base64 text of the n bytes of origem and a terminating NUL into
   destino (tamanho bytes). With largura above 0 a LF follows every
   (largura + 3) / 4 groups and ends the last line. A null destino with
   tamanho 0 only counts. 0; 25810 no memory; 25830 the text does not fit
   (destino then holds the part that did). */
int YBASE64_codifica(char* destino, long tamanho, const void* origem, long n, int largura);

/* Decodes the NUL-terminated texto into destino (tamanho bytes; no NUL is
   added) and, on success, stores the byte count through tam_decodificado
   (may be null). Characters outside the alphabet are skipped. A null destino
   with tamanho 0 measures the decoded length. 0; 25800 no memory; 25802 the
   text ends inside a group; 25804 data after the padding; 25820 the bytes do
   not fit (those before the first that did not stay written). */
int YBASE64_decodifica(void* destino, long tamanho, long* tam_decodificado, const char* texto);

/* A new encoder into *codif with (largura + 3) / 4 groups a line (0: no line
   breaks). 0, or 25810 (then *codif is null). Free it with YB64CODIF_destroi. */
int YB64CODIF_cria(YB64CODIF** codif, int largura);

/* Feeds a byte 0-255, or a negative value for the end of input. A byte:
   25811 while a group waits, 0 (ignored) after the end, 25831 until three
   bytes are pending, then 25832. The end: 25832 while a last group or the
   terminator is still to be saved, then 0. */
int YB64CODIF_trata_um_byte(YB64CODIF* codif, int byte);

/* Writes what is ready (the group, the line break, after the end the NUL)
   through escritor with destino and tamanho; 0 or the writer's code. */
int YB64CODIF_salva_bloco(YB64CODIF* codif, YB64_escritor escritor, void* destino, long tamanho);

/* Frees the encoder; null is allowed. */
void YB64CODIF_destroi(YB64CODIF* codif);

/* A new decoder into *decod. 0, or 25800 (then *decod is null). Free it with
   YB64DECOD_destroi. */
int YB64DECOD_cria(YB64DECOD** decod);

/* Feeds one character: 25801 while a group waits; NUL: 0 when no group is
   open, else 25802; "=": padding (value 0; a third one and more are skipped,
   25821); outside the alphabet: skipped, 25821; an alphabet character after
   padding: 25804; otherwise 25821 until four are pending, then 25822. */
int YB64DECOD_trata_um_caracter(YB64DECOD* decod, int caracter);

/* Writes the ready group's bytes (3, or 2 and 1 after padding) through
   escritor; 0 or the writer's code. */
int YB64DECOD_salva_bloco(YB64DECOD* decod, YB64_escritor escritor, void* destino, long tamanho);

/* The number of decoded bytes written so far. */
long YB64DECOD_tot_decodificados(const YB64DECOD* decod);

/* Frees the decoder; null is allowed. */
void YB64DECOD_destroi(YB64DECOD* decod);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
