/* The SOAP 1.1 client of the URL client library: writes the envelope around
   a body the caller has already written, posts it to the configured server
   (or through the SaaS redirector) and hands back the reply text unparsed.
   Settings come from the layered configuration files of a prefix, a suffix
   and three numbers (YURL_C_carrega_configs in httpcli.h): "endereco",
   "path", "path_forcado", "path_base", "ssl", time-outs, "opcoes", "flags",
   "depurando". Result codes are those of httpcli.h: 0; 9 the client could
   not be created; 10 it has no reply buffer; 34 the configuration has no
   "endereco"; 32 an HTTP 500 through the SaaS redirector; and the URL
   client's 4, 5, 6, 20 to 28, 30, 31. A SOAP fault with a success status is
   a success with the fault as the reply. Texts answered by the one-shot and
   configuration-reading calls belong to the caller, who frees them with
   YURLSOAPCLI_libera_memoria. One thread at a time. */
#ifndef YV_SOAPCLI_H
#define YV_SOAPCLI_H

#include "httpcli.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct YURLSOAPCLI YURLSOAPCLI;

/* A new client into *out: its URL handle (without the process-wide
   settings) with the time-out and log options given, and its reply buffer.
   With a null prefixo no file is read and the answer is 0; otherwise the
   files are loaded (their keys may replace time-out and log options) and the
   answer is 34 when they give no "endereco" (the client is still in *out and
   the caller frees it), else 0. 9 when the record or its handle cannot be
   made (*out null). Free with YURLSOAPCLI_destroi (null ignored). */
int YURLSOAPCLI_C_cria(YURLSOAPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo,
                       int a, int b, int c, const char* complemento, int opcoes_carga);
int YURLSOAPCLI_B_cria(YURLSOAPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo,
                       int a, int b, int c, const char* complemento);
int YURLSOAPCLI_cria(YURLSOAPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo,
                     int a, int b, int c);
void YURLSOAPCLI_destroi(YURLSOAPCLI* cli);

/* The reply of the last submission; an empty text without a reply buffer. */
const char* YURLSOAPCLI_pega_resposta(YURLSOAPCLI* cli);

/* Posts the envelope of corpo. acao is the SOAP action: one beginning with
   "#" is sent as "urn:<namespace><acao>", any other as "urn:<acao>".
   The URL path is "/" and the configured path when the files force it
   ("path_forcado"); else path with its first component replaced by
   "path_base" when that key is set; else path; else "/", the configured
   path and nome_porta. Each submission replaces the header lines the client
   added before; lines the caller added to the handle stay. 10 for a null
   client. */
int YURLSOAPCLI_submete(YURLSOAPCLI* cli, const char* acao, const char* ns, const char* path,
                        const char* nome_porta, const char* corpo);

/* A copy of the configured "endereco" (null when none), and of the
   configured path without its leading "/" (empty when the files give none;
   null when the files give no "endereco"). Free with
   YURLSOAPCLI_libera_memoria. */
char* YURLSOAPCLI_C_le_ender_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c,
                                    const char* complemento, int opcoes_carga);
char* YURLSOAPCLI_B_le_ender_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c,
                                    const char* complemento);
char* YURLSOAPCLI_le_endereco_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c);
char* YURLSOAPCLI_C_le_path_de_cfg(const char* prefixo, const char* sufixo, int a, int b, int c,
                                   const char* complemento, int opcoes_carga);
void YURLSOAPCLI_libera_memoria(char* texto);

/* One call: creates a client, drops the session under general flag 4,
   submits, copies the reply and frees the client. *resposta (when given)
   receives the copy, or null on a failure; *opcoes_log_out (when given) the
   log options in force after the configuration files (the ones passed in
   when the client could not be configured). Answers the code of the
   creation or of the submission. The shorter forms pass no complemento, load
   options 0 and no session. */
int YURLSOAPCLI_C_SaaS_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                              const char* prefixo, const char* sufixo, int a, int b, int c,
                              const char* complemento, int opcoes_carga, const char* acao, const char* ns,
                              const char* path, const char* nome_porta, const char* corpo, const char* sessao);
int YURLSOAPCLI_B_SaaS_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                              const char* prefixo, const char* sufixo, int a, int b, int c,
                              const char* complemento, const char* acao, const char* ns, const char* path,
                              const char* nome_porta, const char* corpo, const char* sessao);
int YURLSOAPCLI_SaaS_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                            const char* prefixo, const char* sufixo, int a, int b, int c, const char* acao,
                            const char* ns, const char* path, const char* nome_porta, const char* corpo,
                            const char* sessao);
int YURLSOAPCLI_C_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                         const char* prefixo, const char* sufixo, int a, int b, int c, const char* complemento,
                         int opcoes_carga, const char* acao, const char* ns, const char* path,
                         const char* nome_porta, const char* corpo);
int YURLSOAPCLI_B_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                         const char* prefixo, const char* sufixo, int a, int b, int c, const char* complemento,
                         const char* acao, const char* ns, const char* path, const char* nome_porta,
                         const char* corpo);
int YURLSOAPCLI_acessa(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log, const char* prefixo,
                       const char* sufixo, int a, int b, int c, const char* acao, const char* ns,
                       const char* path, const char* nome_porta, const char* corpo);

/* Internal to the system (the store-server client): YURLSOAPCLI_C_SaaS_acessa
   for calls that carry passwords. The request and reply are never dumped
   into the log (log bits 4 and 64 are cleared after the files are read,
   whatever they say); *opcoes_log_out still receives the options the files
   gave. */
int YURLSOAPCLI_C_SaaS_acessa_sigilo(char** resposta, long* opcoes_log_out, int timeout, int opcoes_log,
                                     const char* prefixo, const char* sufixo, int a, int b, int c,
                                     const char* complemento, int opcoes_carga, const char* acao,
                                     const char* ns, const char* path, const char* nome_porta,
                                     const char* corpo, const char* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
