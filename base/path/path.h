/* Paths in the manner of drive, directory, name and extension: splitting a
   path into its parts and joining parts into a path, with the short (8.3
   style) and the long limits; and flushing files to disk. The drive is kept
   for callers that pass one; on this system it is always empty. */
#ifndef YV_PATH_H
#define YV_PATH_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Flags answered by the split. */
#define YNT_TEM_DIRETORIO 8
#define YNT_TEM_NOME 4
#define YNT_TEM_EXTENSAO 2

/* Sizes of the out buffers of the split (each includes the NUL). */
#define YNT_TAM_DRIVE 4
#define YNT_TAM_DIRETORIO 66
#define YNT_TAM_NOME 9
#define YNT_TAM_EXTENSAO 5
#define YNT_TAM_NOME_X 40
#define YNT_TAM_EXTENSAO_X 20

/* Sizes of the out path of the joins (each includes the NUL). */
#define YNT_TAM_CAMINHO 90
#define YNT_TAM_CAMINHO_X 131

/* Mount points of removable disk units: "/mnt/floppy" and zeros at load.
   Kept for callers; the libraries do not read it. */
extern char YntTabUnidDisco[80];

/* Splits a path. Each out may be null; the others must hold the YNT_TAM_*
   sizes above. The drive is always empty; the directory is everything
   before the name including its '/', cut to 65 characters; the name (after
   the last '/') is cut to 8 and the extension (from the last '.' of the
   name, with the '.') to 4 characters. A path ending in "/." or "/.." is
   all directory. Answers YNT_TEM_DIRETORIO | YNT_TEM_NOME | YNT_TEM_EXTENSAO
   for the parts that are not empty. */
int YntSplitPath(const char* caminho, char* drive, char* diretorio, char* nome, char* extensao);

/* As YntSplitPath with the name cut to 39 and the extension to 19
   characters (buffers YNT_TAM_NOME_X and YNT_TAM_EXTENSAO_X). */
int YntSplitPath_x(const char* caminho, char* drive, char* diretorio, char* nome, char* extensao);

/* Joins drive (at most 3 characters), directory (at most 66, a '/' added
   when it does not end in one), name (at most 14) and extension (a '.'
   added unless it has one; at most 5 with the '.') into caminho, which must
   hold YNT_TAM_CAMINHO bytes. Null or empty parts are skipped. */
void YntMakePath(char* caminho, const char* drive, const char* diretorio, const char* nome, const char* extensao);

/* As YntMakePath with the name at most 40 and the extension at most 20
   characters; caminho must hold YNT_TAM_CAMINHO_X bytes. */
void YntMakePath_x(char* caminho, const char* drive, const char* diretorio, const char* nome, const char* extensao);

/* Flushes the stream and syncs the file's data to disk. 0 done, -1 when the
   stream is null or the flush or the sync failed (a stream that cannot be
   synced, such as a pipe, counts as synced). */
int YntFlushEmArquivo(FILE* arquivo);

/* fdatasync of the descriptor: 0 done, -1 failed. */
int YntFlushEmHandle(int fd);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
