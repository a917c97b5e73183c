/* Archive selector: uses an archive library without linking it. Loads one
   of two archive libraries by file name at run time through the library
   binder and forwards each call to the function of the same name there:
   library 0 (tag "A") is the system's own "libyvarchive.so.u64", library 1
   (tag "B") the outside "libyvarchiveb.so.u64", which also offers
   YZIP_param_get and YZIP_param_set.

   YZIPSEL_<name> takes the library index first (outside 0-1 means 0);
   YZIPx_<name> uses the process-wide selection. Arguments and results are
   those of the archive function (archive.h), passed on unchanged, except
   for the selector's own codes below, answered before any forwarding. A
   session begun with one library must be continued with the same one.
   No log, no fallback to the other library; one thread only. */
#ifndef YV_ARCHSEL_H
#define YV_ARCHSEL_H

#include <stdint.h>

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YZIPSEL_ERR_CONJUNTO 28  /* the binder set cannot be created */
#define YZIPSEL_ERR_BIBLIOTECA 29 /* the library cannot be registered in the set */
#define YZIPSEL_ERR_FUNCAO 30    /* the function slot cannot be registered */
#define YZIPSEL_ERR_OBTER 31     /* the function was not obtained (library missing, symbol missing ...);
                                    remembered for the rest of the process */

/* When n is not negative it becomes the selection (0 at load); answers the
   selection in force. */
int YZIPx_qual_biblioteca(int n);

int YZIPSEL_configura(int biblioteca, YZIP_holder* h, const char* diretorio, const char* nome_temp,
                      const char* nome_final, uint32_t flags);
int YZIPSEL_sessao_inicia(int biblioteca, YZIP_holder* h);
/* Answers nothing, also when the function was not obtained. */
void YZIPSEL_sessao_encerra(int biblioteca, YZIP_holder* h);
int YZIPSEL_sessao_insere_arq(int biblioteca, YZIP_holder* h, const char* arquivo, const char* nome,
                              const char* subdir);
int YZIPSEL_fecha_zip(int biblioteca, YZIP_holder* h);
int YZIPSEL_unzip_arq(int biblioteca, const char* arquivo, const char* diretorio, uint32_t flags,
                      YZIP_callback callback, void* usuario);
int YZIPSEL_puro_zip_arq(int biblioteca, const char* entrada, const char* saida_gz);
int YZIPSEL_puro_unzip_arq(int biblioteca, const char* entrada_gz, const char* saida);
int YZIPSEL_mini_beta_unzipa_um_arquivo(int biblioteca, void* arg);
int YZIPSEL_mini_beta_unzipa_com_subdirs(int biblioteca, void* arg);
/* Offered by library B only (31 for library A); the meaning is B's. */
int YZIPSEL_param_get(int biblioteca, int id, void* valor, int tamanho);
int YZIPSEL_param_set(int biblioteca, int id, void* valor);

int YZIPx_configura(YZIP_holder* h, const char* diretorio, const char* nome_temp, const char* nome_final,
                    uint32_t flags);
int YZIPx_sessao_inicia(YZIP_holder* h);
void YZIPx_sessao_encerra(YZIP_holder* h);
int YZIPx_sessao_insere_arq(YZIP_holder* h, const char* arquivo, const char* nome, const char* subdir);
int YZIPx_fecha_zip(YZIP_holder* h);
int YZIPx_unzip_arq(const char* arquivo, const char* diretorio, uint32_t flags, YZIP_callback callback,
                    void* usuario);
int YZIPx_puro_zip_arq(const char* entrada, const char* saida_gz);
int YZIPx_puro_unzip_arq(const char* entrada_gz, const char* saida);
int YZIPx_mini_beta_unzipa_um_arquivo(void* arg);
int YZIPx_mini_beta_unzipa_com_subdirs(void* arg);
int YZIPx_param_get(int id, void* valor, int tamanho);
int YZIPx_param_set(int id, void* valor);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
