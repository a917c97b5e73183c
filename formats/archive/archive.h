/* Archive library: packs several files into one gzip stream of small typed
   records and unpacks it again; also compresses or expands one file as a
   plain gzip file. Loaded by file name at run time through the archive
   selector, never linked.

   Archive content (uncompressed), records back to back, each: marker byte
   0x5A, record type, u32 little-endian body length, body. Type 0 a label
   (never written here), 1 a file's base name, 2 a sub-directory in force
   for the later contents records, 3 a file's contents. Nothing logs. */
#ifndef YV_ARCHIVE_H
#define YV_ARCHIVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. */
#define YZIP_OK 0
#define YZIP_ERR_ARGUMENTO 1     /* empty or missing path or name; path too long */
#define YZIP_ERR_CRIAR_GZ 2      /* the gzip output cannot be created */
#define YZIP_ERR_MEMORIA 4
#define YZIP_ERR_SEM_SESSAO 6
#define YZIP_ERR_ABRIR 7         /* input missing (when an error) or not opened */
#define YZIP_ERR_LEITURA 8       /* input read error, or the input changed size */
#define YZIP_ERR_CRIAR_SAIDA 9   /* output file not created */
#define YZIP_ERR_ESCRITA 10      /* a write failed or was short */
#define YZIP_ERR_DADOS 11        /* compressed data unreadable or ended inside contents */
#define YZIP_ERR_CAMINHO_LONGO 12 /* an unpacked file's path would be 264 bytes or more */
#define YZIP_ERR_CABECALHO 13    /* a record header ended early or its read failed */
#define YZIP_ERR_MARCA 14        /* a record header without the marker byte */
#define YZIP_ERR_NOME_CURTO 15   /* a name or sub-directory body ended early */
#define YZIP_ERR_ROTULO_CURTO 16 /* a label body ended early */
#define YZIP_ERR_TIPO 17         /* a record type above 3 */
#define YZIP_ERR_NOME_INSEGURO 18 /* a stored name or sub-directory would leave the target */
#define YZIP_ERR_NOME_GRANDE 19  /* a name of 256 bytes or more */
#define YZIP_ERR_ROTULO_GRANDE 20
#define YZIP_ERR_SUBDIR_GRANDE 21
#define YZIP_ERR_DIRETORIO 22    /* a directory cannot be created */
#define YZIP_ERR_RENOMEAR 23     /* the final file cannot be removed or the temporary renamed */
#define YZIP_ERR_SEM_ARQUIVO 24  /* no archive open; or the gzip close reported a stream error */
#define YZIP_ERR_FECHAR 25       /* closing the gzip stream failed otherwise */
#define YZIP_ERR_FECHAR_SISTEMA 26
#define YZIP_ERR_FECHAR_BUFFER 27
#define YZIP_ERR_RESERVADO 32    /* the two placeholder functions */

/* Session flag: an input file that does not exist is an error (7) instead
   of being skipped. */
#define YZIP_FLAG_EXIGE_ARQUIVO 0x01u

/* Unpack flags. */
#define YZIP_UNZIP_CALLBACK 0x01u /* call the callback after each file */
#define YZIP_UNZIP_LISTA 0x02u    /* list only: write nothing */

#define YZIP_TAM_CAMINHO 256

/* The session record, allocated by YZIP_sessao_inicia. */
typedef struct {
  char caminho_temp[YZIP_TAM_CAMINHO];
  char caminho_final[YZIP_TAM_CAMINHO];
  uint32_t flags;
  void* gz; /* the open gzip stream, null when none */
} YZIP_sessao;

/* The caller's session holder. */
typedef struct {
  YZIP_sessao* sessao;
  uint64_t tamanho; /* receives sizeof(YZIP_sessao) */
} YZIP_holder;

/* What the unpack callback receives after each file. */
typedef struct {
  char* rotulo;      /* the label in force, empty when none */
  char* nome;        /* the file's name */
  char* subdir;      /* the sub-directory in force, empty when none */
  uint32_t restante; /* contents bytes still unread: 0 */
} YZIP_arquivo;

typedef void (*YZIP_callback)(YZIP_arquivo* arquivo, void* usuario);

/* Allocates a zeroed session record into the holder and sets its size.
   0, 6 null holder, 4 no memory. Freed by YZIP_sessao_encerra. */
int YZIP_sessao_inicia(YZIP_holder* h);

/* Builds the temporary path (directory, "/" when needed, temporary name or
   "yziptmp.gz") and the final path (final name or "yzip.gz") and creates the
   temporary archive, replacing one. 0; 6 no session; 1 a directory of 256
   characters or more, or a path that would not fit 256 bytes; 2 the archive
   cannot be created. */
int YZIP_configura(YZIP_holder* h, const char* diretorio, const char* nome_temp, const char* nome_final,
                   uint32_t flags);

/* Appends one file: its base name (of `nome`, or of the input path when
   null), the sub-directory when given, and exactly the bytes the file had
   when its size was taken. 0 (also a missing input without
   YZIP_FLAG_EXIGE_ARQUIVO: nothing written); 6 no session; 24 no archive
   open; 1 empty path or name; 7 input missing or not opened; 8 read error
   or the input shrank, or an input of 4 GiB or more; 10 write failed; 4 no
   memory. From the header on, a failure abandons the archive (closed and
   removed; later inserts answer 24 until configured again). */
int YZIP_sessao_insere_arq(YZIP_holder* h, const char* arquivo, const char* nome, const char* subdir);

/* Closes the archive, syncs it and renames it to the final path, replacing
   a file there in one step, then syncs the folder: after a power cut the
   final path holds the old file or the whole new archive. 0; 6 no session;
   24 no archive open; 24-27 the close failed (the temporary file stays; 26
   also when it cannot be synced); 23 the final file cannot be replaced, or
   the folder not synced after it was. */
int YZIP_fecha_zip(YZIP_holder* h);

/* Closes an open stream (which stays under its temporary name), frees the
   record and clears the holder's pointer. */
void YZIP_sessao_encerra(YZIP_holder* h);

/* Unpacks an archive below diretorio (null: the working directory), or only
   lists it with YZIP_UNZIP_LISTA; with YZIP_UNZIP_CALLBACK calls
   callback(file, usuario) after each file. Names stored in the archive that
   hold "/" or are "." or "..", and sub-directories that are absolute or
   hold a ".." part, are refused (18) before anything is written for them.
   0; 7 the archive cannot be opened; 13, 14, 15, 16, 17, 19, 20, 21 a
   malformed record; 11 the data ended inside contents; 12 path too long;
   22 a directory cannot be created; 9 an output file cannot be created;
   10 write, sync or rename failed; 4 no memory. Each file is written beside
   its path and replaces a file there only whole (synced, renamed, its
   folder synced): the files unpacked before a failure stay, the one being
   written when it failed is not there and a file it would have replaced
   is as it was. */
int YZIP_unzip_arq(const char* arquivo, const char* diretorio, uint32_t flags, YZIP_callback callback,
                   void* usuario);

/* Compresses one file into a gzip file at level 9. 0; 1 a path empty;
   7 input missing or unreadable; 2 gzip file not created; 8 read error;
   10 write failed; 4 no memory; 24-27 close failed (26 also when the gzip
   file cannot be synced or renamed into place). The gzip file is written
   beside its path and replaces a file there only whole: after a failure or
   a power cut the path holds the old file (or none) or the whole new one. */
int YZIP_puro_zip_arq(const char* entrada, const char* saida_gz);

/* Expands one gzip file (or a plain file, copied as it stands). 0; 7 input
   not opened; 9 output not created; 11 read failed; 10 write failed;
   4 no memory. The output is written beside its path and replaces a file
   there only whole (10 also when it cannot be synced or renamed): after a
   failure or a power cut the path holds the old file (or none) or the
   whole output. */
int YZIP_puro_unzip_arq(const char* entrada_gz, const char* saida);

/* Placeholders: 32 for a non-null argument, else 1. */
int YZIP_mini_beta_unzipa_um_arquivo(void* arg);
int YZIP_mini_beta_unzipa_com_subdirs(void* arg);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
