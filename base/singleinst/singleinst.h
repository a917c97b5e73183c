/* Single-instance lock: an exclusive lock on a lock file lets only one
   process at a time run. The lock lasts until SINGLEINST_arq_termina or the
   end of the process; programs the process starts do not inherit it. */
#ifndef YV_SINGLEINST_H
#define YV_SINGLEINST_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* "SINGLEINST 1.0.0". */
extern const char SINGLEINST_texto_id_versao[];

/* Takes the lock on the file (created, mode 0644 before the umask, when
   missing). 1 this process holds the lock (also when it already held it);
   0 the file cannot be opened or another process holds the lock. */
int SINGLEINST_arq_pode_executar(const char* arquivo);

/* Releases the lock and closes the file; nothing when not held. The file
   stays on disk. */
void SINGLEINST_arq_termina(void);

/* SINGLEINST_texto_id_versao. */
const char* SINGLEINST_versao_da_biblioteca(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
