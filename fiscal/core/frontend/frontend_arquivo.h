/* The file exchange of the native-printer build: commands handed to a
   redirecting process through numbered files in one directory, and the
   transport settings of that build. The three command-set drivers export
   all of it; only the native build reads the settings.
   Files: ECFIF_redir_local, '/', "QQQQ%04d.XXX" with the number modulo
   10000. 1 is the redirecting process's flag, 11 a request being written, 10
   a request ready, 20 an answer ready, 22 an answer being read. A message is
   8 header bytes (0xDA, sequence, port, code, result, length low and high,
   length low XOR sequence), the data, then 0xAD. Files are created owner-only
   (the directory must be private as well: whoever can write there answers for
   the printer). POS thread only. */
#ifndef YV_FRONTEND_ARQUIVO_H
#define YV_FRONTEND_ARQUIVO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* bit 0: use the file exchange (option "REDIRECIONA_ECF="); 0 at load. */
extern int32_t ECFIF_redir_ativo1;
/* The exchange is used only while this is nonzero too; 1 at load. */
extern int32_t ECFIF_redir_ativo2;
/* Directory of the exchange files (option "LINUX.PATH_REDIRECIONADOR="). */
extern char ECFIF_redir_local[256];
/* Protocol byte of every serial frame; 0 means 'F'. */
extern uint8_t ECFIF_id_protocolo;
/* Kept for the POS; the transport never reads it. */
extern int32_t ECFARQ_retardo_inexist;
int32_t* ECFARQ_aponta_retardo_inexist(void);

/* Room a path buffer of ECFARQ_monta_nome needs. */
#define ECFARQ_TAM_CAMINHO 288

/* The message frame. */
#define ECFARQ_TAM_CABECALHO 8
#define ECFARQ_INICIO 0xDA
#define ECFARQ_FIM 0xAD

/* Scheduler step run by the waiting loops (may be null). */
typedef void (*ECFARQ_escalador_t)(void);

/* One command through the exchange (text NUL-terminated, may be null). 2
   for a code outside 0..255 and 32 for a text of more than 65535
   characters (nothing written, flag file 1 kept); 39 when flag file 1 is
   missing (nothing written); 81, 82 or 37 when the
   request cannot be written or is not taken within 15 s; 37 when no answer
   of this request comes within 30 s; 31 malformed answer header; 33 answer
   of another request; else the answer's result, its data (at most 127
   bytes) in ECFIF_retornado and its length in ECFIF_tam_retorno. Any failure
   but 39 deletes flag file 1. */
int ECFARQ_exec_arg(int codigo, const char* texto);

/* Completes cabecalho (bytes 0, 5, 6, 7) and writes it, the tamanho data
   bytes and the trailer as file num_temp, then renames it to num_final
   (deleting an old one). With espera nonzero waits until num_final is gone.
   0 done; 81 file not created (a folder whose names do not fit among them);
   82 not written or renamed, or refused with nothing touched: a null
   cabecalho, tamanho outside 0..65535, null dados of a tamanho, or num_temp
   naming the file of num_final; 37 not taken within 15 s. */
int ECFARQ_envia_msg(const char* diretorio, int num_temp, int num_final, unsigned char cabecalho[8],
                     const unsigned char* dados, int tamanho, int espera, ECFARQ_escalador_t escalador);

/* When file entrada exists: renames it to final (deleting an old one),
   reads the header into cabecalho and up to capacidade data bytes into
   dados, and deletes final. 1 when a whole valid message was read, else 0;
   0 with nothing touched for a null path or cabecalho, capacidade below 0,
   null dados of a capacidade, or a final that is the file entrada. */
int ECFARQ_recebeu_msg(const char* final, const char* entrada, unsigned char cabecalho[8], unsigned char* dados,
                       int capacidade);

/* Waits up to segundos for message num_entrada (read through num_final)
   whose sequence (byte 1) is that of pedido; others are discarded. 0 with
   the answer in resposta and dados, or 37 (at once, nothing touched, when
   pedido or resposta is null, the names do not fit, or num_final and
   num_entrada name one file). */
int ECFARQ_espera_msg(const char* diretorio, int num_final, int num_entrada, const unsigned char pedido[8],
                      unsigned char resposta[8], unsigned char* dados, int capacidade, ECFARQ_escalador_t escalador,
                      int segundos);

/* Writes the path of file numero into caminho (ECFARQ_TAM_CAMINHO bytes) and
   answers caminho: the empty text, which names no file, when the path does
   not fit; null when caminho is null. */
char* ECFARQ_monta_nome(const char* diretorio, int numero, char* caminho);

/* 1 when file numero exists, else 0. */
int ECFARQ_existe(const char* diretorio, int numero);

/* Deletes file numero (nothing when missing). */
void ECFARQ_apaga(const char* diretorio, int numero);

/* Creates file numero holding one newline (owner-only) unless it exists. */
void ECFARQ_cria_sinalizador(const char* diretorio, int numero);

/* 1 when the path exists, else 0 (null: 0). */
int ECFARQ_arquivo_existe(const char* caminho);

/* Waits ms milliseconds in 1 ms sleeps, yielding the processor before each. */
void ECFARQ_executa_retardo(int ms);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
