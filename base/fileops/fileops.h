/* File copy, locally or to a remote host with rsync over ssh, and small
   memory fill and copy routines. Nothing here logs. */
#ifndef YV_FILEOPS_H
#define YV_FILEOPS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Results of the local copy. */
#define YELSOPER_OK 0
#define YELSOPER_REMOTA_FALHOU 1      /* remote copy: rsync failed or did not start */
#define YELSOPER_SEM_ORIGEM 3         /* the source does not exist */
#define YELSOPER_ERRO_LEITURA 35      /* the source cannot be read */
#define YELSOPER_ERRO_ESCRITA 36      /* the destination cannot be created or written */
#define YELSOPER_SEM_MEMORIA 9        /* not even a 128-byte buffer */

/* Copy modes. */
#define YELSOPER_MODO_LOCAL 0
#define YELSOPER_MODO_REMOTO 1

/* The mode of YELSOPER_copia_arquivo: 1 remote copy, anything else local
   copy. 0 at load. */
extern int YELSOPER_modo_copia_arq;

/* Copies a file. Mode 1: rsync over ssh (times kept, recursive), where a
   destination below a network mount point is rewritten into the mount's
   host:directory form first; 0 done, 1 failed; *tamanho (may be null) gets
   the total size rsync reports, its digits grouped by "," or "." or not
   (a size that is no such number, or past a long, is not taken). Other modes: local copy, the destination
   created or truncated with permission bits 0777 before the umask; 0 done,
   3 source missing, 35 source unreadable or read error, 36 destination not
   creatable, the source itself, or write error, 9 no buffer memory. After a
   failure the partial destination is removed and *tamanho is 0; otherwise
   it is the number of bytes copied. */
int YELSOPER_copia_arq_modo(int modo, const char* origem, const char* destino, long* tamanho);

/* YELSOPER_copia_arq_modo with YELSOPER_modo_copia_arq. */
int YELSOPER_copia_arquivo(const char* origem, const char* destino, long* tamanho);

/* Sets n bytes of buf to valor; answers the address of the last byte set
   (buf itself when n is 0). */
void* YELSOPER_seta_memoria(void* buf, int valor, size_t n);

/* YELSOPER_seta_memoria with 0. */
void* YELSOPER_zera_memoria(void* buf, size_t n);

/* Copies n bytes forward, one at a time: with overlapping areas where the
   destination lies after the source, the first bytes repeat. */
void YELSOPER_copia_memoria(void* destino, const void* origem, size_t n);

/* Kept for callers that ran programs this way: collects the program text
   and up to 9 argument texts (ended by a null), runs a thread that only
   passes two cancellation points, waits for it and destroys it. It starts
   no program. 0; 124 the thread record cannot be made; 125 the thread cannot
   be started; 126 waiting for it failed. */
int YntExecutaPrograma(const char* programa, ...);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
