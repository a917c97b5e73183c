/* The FTP and SFTP client of the URL client library: fetches, sends, tests,
   lists and removes files on an FTP ("ftp://") or SFTP ("sftp://") server
   through libcurl, and keeps a local folder in step with a remote one
   (YURLFTPCLI_sincronismo). A client holds a URL handle (httpcli.h) for its
   settings, URL, time-out and log options; every operation runs its own
   libcurl transfer. Settings come from the layered configuration files of a
   prefix, a suffix and three numbers (YURL_C_carrega_configs):
     "ftp_endereco"   scheme and host of the server ("ftp://host:21"), and
     "ftp_path"       the folder on it: the client's URL is the two joined by
                      "/" (an empty URL without "ftp_endereco");
     "ftp_modo_envia" 1: uploads go to "<name>.tmp" and are renamed at the end;
     "ftp_usuario", "ftp_senha", "ftp_userpwd" ("user:password") the login,
                      read at each transfer; the two with a password are also
                      taken in the dictionary's scrambled form (key + "_cript");
     "ftp_known_hosts" SFTP: the known-hosts file (default: the user's
                      ~/.ssh/known_hosts); a server whose key it does not hold,
                      unknown or changed, is refused with 27 and a log line;
     "timeout", "opcoes" as for the URL client.
   The HTTP settings of the URL client (proxy, certificates, authentication)
   do not apply here.
   Remote paths: a full "ftp://" or "sftp://" URL stands alone; any other
   path is taken relative to the client's URL, which keeps what each
   operation made of it, so a relative path given to a second operation on
   the same client is relative to the first one's target. Backslashes count
   as "/"; a path with two backslashes or more ("dir1\dir2\file.txt") moves
   the client's URL into its folder (dir1/dir2) and names the file alone.
   Log lines go to the channel "LGYURL": bit 1 failed transfers, bit 2 the
   operations, URLs and transfer sizes, bit 16 libcurl's trace, bit 32 with
   16 the trace dumped (the argument of "PASS" masked).
   Result codes are those of httpcli.h: 0 success; 1 a listing failed;
   5 a string buffer; 6 a libcurl handle; 12 the client could not be made;
   14 a needed name is missing (or holds a line break); 15 the local file
   could not be opened; 16 its size could not be read; 17 no client; 18 a
   directory name without "/"; 19 a file name or URL without "/"; 25 no such
   remote file; 29 no memory for a name; and the transfer codes 20 to 28, 30.
   One thread at a time per client. */
#ifndef YV_FTPCLI_H
#define YV_FTPCLI_H

#include "dynstr.h"
#include "httpcli.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct YURLFTPCLI YURLFTPCLI;

/* A new client into *out, its URL handle without the process-wide settings,
   with the time-out (seconds) and log options given. With a prefixo the
   layered files are read (their keys may replace time-out and log options)
   and the URL made of "ftp_endereco" and "ftp_path". 0; 12 when the record or
   its handle cannot be made (*out null); 5 when the URL cannot be stored
   (the client is in *out, the caller frees it). Free with
   YURLFTPCLI_destroi (null ignored). */
int YURLFTPCLI_cria(YURLFTPCLI** out, int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a,
                    int b, int c);
void YURLFTPCLI_destroi(YURLFTPCLI* cli);

/* 1 when texto begins with "ftp://" or "sftp://" (case matters), else 0
   (0 for null). */
int YURLFTPCLI_ftp_valido(const char* texto);
int YURLFTPCLI_valido(const char* texto);

/* ---- Operations on a client (17 for a null client) ---- */

/* Fetches remoto. With a buffer the content is appended to it; without,
   it goes into the file local (or, without local, the file named by the
   remote name's last component when remoto is a URL, else by the remote
   name), created or truncated; a failed download removes that file. *tamanho
   (when not null) receives the buffer's length or the file's size. 14
   without a remote name; 15 the file cannot be created; 16 its size cannot
   be read. */
int YURLFTPCLI_ftp_get(YURLFTPCLI* cli, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho);
/* Sends the buffer's bytes from its read position, or the file local (its
   size into *tamanho when not null), to remoto; without remoto under the
   local path's name. With "ftp_modo_envia" the bytes go to "<name>.tmp",
   renamed to the name when the transfer ends. 14 without local, or with
   neither a client URL nor remoto; 15, 16 as above; 19 when the target has
   no "/" (a full URL with no folder). */
int YURLFTPCLI_ftp_put(YURLFTPCLI* cli, const char* local, const char* remoto, DYNSTR* buffer, long* tamanho);
/* 0 when the folder of remoto holds an entry whose name begins with its last
   component (matched as a pattern: "*", "?", "[...]"), 25 when none, or a
   transfer code; 14 without remoto. */
int YURLFTPCLI_ftp_existe_arquivo(YURLFTPCLI* cli, const char* remoto);
/* Makes, removes a folder; deletes a file. A full URL names its parent
   folder and the entry after its last "/" (18 for the folder operations, 19
   for the deletion when there is none); a relative name is taken in the
   client's URL. 14 without remoto; 29 no memory; transfer codes. */
int YURLFTPCLI_ftp_cria_diretorio(YURLFTPCLI* cli, const char* remoto);
int YURLFTPCLI_ftp_apaga_diretorio(YURLFTPCLI* cli, const char* remoto);
int YURLFTPCLI_ftp_apaga_arquivo(YURLFTPCLI* cli, const char* remoto);
/* Copies every file of the remote folder whose name matches mascara into
   the local folder (null: the client's URL is the folder, copied into ".").
   Answers the number of files copied, 0 when none matched or the transfer
   failed (a file left half-copied is removed), or 5, 6, 14, 17. A name from
   the server holding "/" or being "." or ".." is passed by. */
int YURLFTPCLI_ftp_copia_mascarado(YURLFTPCLI* cli, const char* remoto, const char* dir_local,
                                   const char* mascara);
/* Lists the folders below the remote folder, recursively, into the file
   lista: one line per folder with its path relative to the remote folder
   ("/dirA", "/dirA/sub"), parents first. 0; 1 when the listing failed (an
   empty remote folder, which matches nothing, too) or the file cannot be
   written; 5, 6, 14, 17. A failure after the first listing removes the file.
   Paths longer than 255 characters are not entered. The int is not used. */
int YURLFTPCLI_ftp_listar_diretorios_remoto(YURLFTPCLI* cli, int reservado, const char* remoto, const char* lista);
/* Lists the files of the remote folder and of every folder of the file
   lista_dirs (as written above) into the file lista_arqs, one a line:
   the size left-aligned in 10 columns, "$$", the time as the server's
   listing gives it, "##", the folder ("" or a line of lista_dirs), "/" and
   the name. 0; 1 when a listing failed or a file cannot be opened; 5, 6,
   14, 17. The int is not used. */
int YURLFTPCLI_ftp_listar_arquivos_remoto(YURLFTPCLI* cli, int reservado, const char* remoto, const char* lista_dirs,
                                          const char* lista_arqs);

/* ---- One-shot forms: a client made as YURLFTPCLI_cria does, the
   operation, the client freed; the creation code or the operation's ---- */

int YURLFTPCLI_get(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b, int c,
                   const char* local, const char* remoto, DYNSTR* buffer, long* tamanho);
int YURLFTPCLI_put(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b, int c,
                   const char* local, const char* remoto, DYNSTR* buffer, long* tamanho);
int YURLFTPCLI_existe_arquivo(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                              int c, const char* remoto);
int YURLFTPCLI_cria_diretorio(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                              int c, const char* remoto);
int YURLFTPCLI_apaga_diretorio(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                               int c, const char* remoto);
int YURLFTPCLI_apaga_arquivo(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                             int c, const char* remoto);
int YURLFTPCLI_copia_mascarado(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                               int c, const char* remoto, const char* dir_local, const char* mascara);

/* ---- Folder synchronisation ---- */

/* Makes the local folder dir_local a copy of the remote folder remoto (a
   full "ftp://" or "sftp://" URL) with a client made from the first seven
   arguments: fetches every remote file that is new or changed since it was
   last fetched, makes the remote folders, and deletes the local files the
   server no longer has. What was fetched is remembered in state files under
   dir_local/YSYNC (one per file, "<size>-$$<time>", the remote size and
   time); removing that folder makes the next run fetch everything. Files
   under YSYNC are never deleted; a file whose fetch fails keeps its old copy
   and is tried again at the next run; an empty remote folder, or any failed
   listing, fetches and deletes nothing. A remote path with a ".." segment
   is passed by. Works with three files of the working directory,
   ".dir_remoto", ".arq_remoto" and ".arq_local", removed at the end. The
   int after c is not used. */
void YURLFTPCLI_sincronismo(int timeout, int opcoes_log, const char* prefixo, const char* sufixo, int a, int b,
                            int c, int reservado, const char* remoto, const char* dir_local);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
