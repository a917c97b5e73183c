/* YFDET, the operation journal: for every fiscal operation, identified by a
   20-character key, a file of the blocks a receipt-printer emulator writes
   for it. The file's first letter is its state: T while the operation runs,
   P once closed and waiting to be sent, E sent, F failed. A JSON control
   file in the journal directory ("Lctrl_yfdet.nvl") remembers the current
   operation across process restarts. Settings come from "YFDET.CFG" in the
   working directory (keys path, modo_de_trabalho, opcoes; a number past
   its type, 32 and 64 bits, or that is no number stays 0; a path of more
   than 31 characters, which the control file could not name a journal
   file in, keeps the default directory); the journal directory is not
   created here. A control file's status past 0 to 255 is
   no state (as a damaged key). An object is used from one thread; its
   mutex guards the control file. Nothing is logged.

   A journal directory has one writer: the object whose writing call
   (YFDET_mais_um_bloco, YFDET_grava_constantes, YFDET_novaoperacao,
   YFDET_fecha_op_corrente) first finds it free holds it, by an exclusive
   lock (flock) on the empty file "Lctrl_yfdet.lck" in it, until the object
   is destroyed or its process ends, however it ends (leave the file; a
   crash leaves nothing to clean up). Every writing call of another object,
   in this process or another, is refused (11; the close does nothing),
   nothing read, written or renamed, until the holder has gone (each call
   tries again; the control file is then read afresh). A forked child's
   copy of an object holds nothing. The marks (YFDET_marca_como_*) and the
   walk take no lock.

   Journal file: blocks appended in order, integers little-endian: total
   length (2 bytes, data length + 7), kind (1), data length n (2), length of
   an extra area before the data (2, written as 0), n data bytes. Kind 0
   starts an operation (data "#IniciouOP#|v1_0|"), kind 10 holds constants.
   A block is whole when its total is 7 + extra + n and it fits the file.
   What a cut during an append leaves after the whole blocks is a torn
   tail: a header cut short; a header with a total of 0 (not committed) and
   its data whole or cut short; a whole block with one byte of its total
   written; a whole header over data cut short. Anything else there (a
   damaged header, a block that runs on into others) is damage. */
#ifndef YV_JOURNAL_H
#define YV_JOURNAL_H

#include <stdint.h>

#include "datac.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YFDET_OK 0
#define YFDET_ERRO_TEMPORARIO 2 /* marking T or P: missing file, not a journal name, rename failed */
#define YFDET_ERRO_ENVIADO 3    /* marking E: not a journal name or rename failed */
#define YFDET_ERRO_FALHA 4      /* marking F: as code 2 */
#define YFDET_ERRO_ARQUIVO 11   /* a block not written: bad key or length, the journal
                                   directory held by another writer, the journal file
                                   damaged, or it cannot be opened, written, synced or
                                   closed */

/* Length of an operation key: a 3-digit number, a 9-digit number and the
   date as DDMMAAAA. Keys of another length or holding "/" are refused. */
#define YFDET_TAM_CHAVE 20
/* Largest data of one block (the total must fit 16 bits). */
#define YFDET_MAX_DADOS 65528

typedef struct YFDET YFDET;

/* The version text "YFDET 1.0.6", also answered by YFDET_versao_da_biblioteca. */
extern const char YFDET_texto_id_versao[];
const char* YFDET_versao_da_biblioteca(void);

/* A new object with its settings read (journal directory: key path, by
   default the working directory followed by "/YFDET"); null when memory
   fails. Free it with YFDET_destroi, which neither closes the current
   operation nor touches its files (null allowed). */
YFDET* YFDET_cria(void);
void YFDET_destroi(YFDET* j);

/* Appends one block of n data bytes (0 to 65528; data may be null only when
   n is 0) to the journal file of the operation `chave`, first starting it
   when it is not the current one (the current operation is then closed, T
   to P) or when the object has not yet read its control file. The block is
   synced to disk before the answer. 0, or 11 when the key or length is bad,
   the directory is another writer's, the journal file is damaged or the
   block cannot be written (a partly written block is cut off again, so the
   file keeps whole blocks only). A power cut loses at most the block being
   appended, never one answered 0: its header is written with a total of 0,
   which readers take for the end of the journal, and synced, then its data,
   synced, then its total. A torn tail a cut left at the end of the file is
   cut off before the next block is appended; a journal damaged anywhere
   else is left byte for byte as it is and every block refused (11), since
   no walk would reach a block appended past the damage. */
int YFDET_mais_um_bloco(YFDET* j, const char* chave, const void* dados, int n, int tipo);
/* YFDET_mais_um_bloco with kind 10. */
int YFDET_grava_constantes(YFDET* j, const char* chave, const void* dados, int n);

/* Starts the operation: closes a current one still in state T, takes back
   the P file of the same key to T when there is one (so the operation
   continues in its file), rewrites the control file and appends the start
   block. 0, or 11 for a bad key, a directory held by another writer (nothing
   changes) or when the start block cannot be written (a damaged journal: the
   file, taken back to T, keeps its bytes). */
int YFDET_novaoperacao(YFDET* j, const char* chave);

/* Closes the current operation: renames its file T to P and rewrites the
   control file; when the rename fails, or the directory is another
   writer's, nothing changes. */
void YFDET_fecha_op_corrente(YFDET* j);

/* Reads the control file unless the current operation is already known. A
   missing file is created empty; a missing or unreadable one leaves no
   current operation. */
void YFDET_recarregar_chave(YFDET* j);

/* Rename a journal file (given by its path; the new one is built in the
   journal directory) to state T, P, E or F. A file already in that state is
   left as it is (0). 0, or 2 / 2 / 3 / 4: the name is not a journal name,
   the file does not exist (not checked for E), the rename failed or the
   journal directory could not be synced after it (the new state may then
   not outlive a power cut). */
int YFDET_marca_como_temporario(YFDET* j, const char* caminho);
int YFDET_marca_como_pendente(YFDET* j, const char* caminho);
int YFDET_marca_como_enviado(YFDET* j, const char* caminho);
int YFDET_marca_como_falha(YFDET* j, const char* caminho);

/* Writes the journal file name: the state letter (any letter other than T,
   P, E, F is written "?"), the key (at most 20 characters; a null key is 20
   "?") and ".YFDET". destino holds at least 28 bytes. Answers destino. */
char* YFDET_monta_nome(char* destino, const char* chave, int letra);
/* Replaces texto (at least 80 bytes), a file name cut to 28 characters, by
   the journal directory, "/" and that name (at most 79 characters). */
char* YFDET_monta_path(YFDET* j, char* texto);
/* Copies the journal directory (at most 78 characters) into destino (80). */
char* YFDET_pega_path(YFDET* j, char* destino);

/* 1 when the file name (without directory) begins with ?, E, F, P or T and
   has 20 characters after it: the letter and those 20 (and a NUL) are
   written to the destinations that are not null; else 0. */
int YFDET_extraiu_de_nome(const char* nome, char* chave, char* letra);
/* Splits a key of exactly 20 characters into its 3-digit number, 9-digit
   number and date; any other key gives 0 in every requested output (the
   date three zero bytes). */
void YFDET_extraiu_de_chave(const char* chave, int* numero3, long* numero9, DATAC* data);

/* The modo_de_trabalho setting. */
int YFDET_pega_modo_de_trabalho(YFDET* j);

/* Walking a journal: the selector answers non-zero to take a block of the
   kind; the receiver gets the data of each taken block and answers non-zero
   to end the walk. */
typedef int (*YFDET_seletor)(int tipo, void* usuario);
typedef int (*YFDET_receptor)(const void* dados, int n, void* usuario);

/* Walks the blocks of journal contents (also left in "YFDET.tmp" in the
   working directory): every block (or those the selector takes, when it is
   not null) goes to the receiver (when not null). The walk stops at the
   first block that is not whole (its total other than 7 + extra + n, or
   running past the end): a torn tail or damage, so a journal whose last
   block was cut short, or that is damaged, delivers the whole blocks before
   it. */
void YFDET_extraiu_decodificado(const void* conteudo, long tamanho, YFDET_seletor seletor,
                                YFDET_receptor receptor, void* usuario);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
