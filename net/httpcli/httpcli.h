/* The URL client: one request handle (YURL_CTX) that collects a URL,
   parameters, header lines, a body and credentials, runs the request as one
   blocking libcurl transfer on the caller's thread and answers a result code
   of the table below. Each handle carries its configuration (YURL_CFG): a
   dictionary read from key=value files in the working directory and the
   values taken from it after every load (time-outs, log options, flags, TLS,
   path). The request description (YURL_indireto_*) describes a prepared
   request as JSON instead of running it. The log channel "LGYURL" is shared
   with the store-server client and the partner code (YURL_log_*).
   No retries and no HTTP redirects; the one indirection is the SaaS
   redirector. Handles have no lock: transfers run one thread at a time.
   Texts answered by the handle belong to it and live until replaced. */
#ifndef YV_HTTPCLI_H
#define YV_HTTPCLI_H

#include <stdarg.h>

#include "dynstr.h"
#include "genlog.h"
#include "json.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes, shared by the URL, SOAP and FTP clients. */
#define YURL_OK 0
#define YURL_ERRO_ALOCA 1          /* the handle could not be allocated */
#define YURL_ERRO_DICIONARIO 2     /* a parameter dictionary could not be created */
#define YURL_ERRO_CFG 3            /* the configuration record could not be created */
#define YURL_ERRO_SEM_ENDERECO 4   /* no explicit URL, no default URL and no "endereco" */
#define YURL_ERRO_DYNSTR 5         /* a string buffer could not be created */
#define YURL_ERRO_EASY 6           /* a libcurl easy handle could not be created */
#define YURL_ERRO_ARQUIVO 8        /* a local file could not be opened or sized */
#define YURL_ERRO_SOAP_CRIA 9      /* a SOAP client could not be created */
#define YURL_ERRO_SOAP_RESPOSTA 10 /* the SOAP client has no reply buffer */
#define YURL_ERRO_INICIALIZA 11    /* libcurl's global initialisation failed */
#define YURL_ERRO_FTP_CRIA 12
#define YURL_ERRO_FTP_OPERACAO 13
#define YURL_ERRO_FTP_SEM_NOME 14
#define YURL_ERRO_FTP_ABRE_LOCAL 15
#define YURL_ERRO_FTP_TAMANHO_LOCAL 16
#define YURL_ERRO_FTP_SEM_CLIENTE 17
#define YURL_ERRO_FTP_DIRETORIO 18
#define YURL_ERRO_FTP_NOME 19
#define YURL_ERRO_LOGIN 20          /* transfer: login denied */
#define YURL_ERRO_RESOLVE 21        /* transfer: host name not resolved */
#define YURL_ERRO_MEMORIA 22        /* transfer: libcurl ran out of memory; also a reply body
                                       beyond "max_resposta" bytes, decoded (see below) */
#define YURL_ERRO_LEITURA 23        /* transfer: a read callback failed */
#define YURL_ERRO_UPLOAD 24         /* transfer: the upload failed */
#define YURL_ERRO_NAO_ENCONTRADO 25 /* transfer: remote file not found or not retrieved */
#define YURL_ERRO_TIMEOUT 26        /* transfer: timed out after sending upload data */
#define YURL_ERRO_CONEXAO 27        /* transfer: could not connect (also a time-out before any upload) */
#define YURL_ERRO_OUTRO 28          /* transfer: any other libcurl failure (TLS included) */
#define YURL_ERRO_FTP_MEMORIA 29
#define YURL_ERRO_ACESSO_NEGADO 30  /* transfer: remote access denied */
#define YURL_ERRO_HTTP 31           /* transfer: HTTP status 400 or above */
#define YURL_ERRO_SAAS_500 32       /* SOAP through the SaaS redirector: HTTP status 500 */
#define YURL_ERRO_SOAP_SEM_ENDERECO 34 /* SOAP client: the configuration has no "endereco" */
#define YURL_ERRO_JSON 40           /* request description: a JSON node could not be created */
#define YURL_ERRO_SEM_CABECALHOS 41
#define YURL_ERRO_ITEM_NULO 42
#define YURL_ERRO_SEM_CORPO 43
#define YURL_ERRO_CABECALHO 44      /* a header line given to the handle held a CR or LF: refused, nothing sent */

/* Log option bits (key "opcoes"). Under every option the log holds no
   secret the handle was given: the tokens of authorization,
   proxy-authorization and TokenWPS lines, the SaaS session, and each
   password (of YURL_guardou_autenticacao, of a URL's or the "proxy"
   setting's "user:password@", of "autorizacao_proxy"), in the clear, as the
   Basic credentials it goes out in, XML- or URL-escaped; they show as
   asterisks wherever they stand, in a reply that echoes them too, also cut
   between two pieces of a transfer or two chunks of a chunked reply. Such
   a mask may take a few characters at a piece's edges that only look like
   part of a secret. */
#define YURL_LOG_PASSOS 1L      /* steps, results, refusals, the configuration summary */
#define YURL_LOG_DETALHES 2L    /* header lines, HTTP version, URL, proxy, certificate, DNS share */
#define YURL_LOG_CORPOS 4L      /* request body and reply dumps */
#define YURL_LOG_TRACE 16L      /* libcurl's transfer trace into the log */
#define YURL_LOG_TRACE_CAB 32L  /* with 16: trace text and header dumps; alone: the user name stored */
#define YURL_LOG_TRACE_DADOS 64L /* with 16: trace data dumps */

/* General flag bits (key "flags"). */
#define YURL_FLAG_SOAP_HTTP10 1u    /* SOAP requests in HTTP/1.0 */
#define YURL_FLAG_EXPECT 2u         /* always add the empty "Expect:" line */
#define YURL_FLAG_SEM_SAAS 4u       /* the SOAP client drops the SaaS session it is given */
#define YURL_FLAG_SEM_VERIFICAR 8u  /* server certificate and host name not verified */
#define YURL_FLAG_SEM_PROGRESSO 16u /* no progress callback: a time-out stays a time-out */
#define YURL_FLAG_POST 32u          /* the command becomes POST before each use */
#define YURL_FLAG_SEM_EXPECT 64u    /* no empty "Expect:" line (unless flag 2) */
#define YURL_FLAG_PATCH 128u        /* the command becomes PATCH before each use (wins over 32) */
#define YURL_FLAG_SEM_DNS 256u      /* the process-wide DNS share is not used */

/* Debug word bit (key "depurando"): the SOAP client adds "Accept: text/xml"
   and an empty "Accept-Encoding:". */
#define YURL_DEPURA_SOAP_ACCEPT 1u

/* HTTP commands. Parameters go to the URL with 0 and to the form body with
   1; other commands take no parameters. */
#define YURL_CMD_GET 0
#define YURL_CMD_POST 1
#define YURL_CMD_PATCH 2

/* Creation flag of YURL_cria: do not take the process-wide settings. */
#define YURL_CRIA_SEM_GLOBAIS 1

/* Load options of YURL_C_carrega_configs. */
#define YURL_CARGA_SEM_GERAL 1u        /* the general layer (numbers 00 00) is not read */
#define YURL_CARGA_ENDERECO_PADRAO 2u  /* a missing "endereco" becomes "127.0.0.1:9090" */

typedef struct YURL_CTX YURL_CTX;
typedef struct YURL_CFG YURL_CFG;

/* ---- The library and the handle ---- */

/* Initialises libcurl (all subsystems) and keeps, until YURL_termina, the
   reserved word and copies of the texts that are not null: a configuration
   file that every new handle loads, a local-certificate descriptor and a
   server certificate list that every new handle takes; creates the DNS share
   of the process (a failure to create it is logged, not answered). A second
   call replaces the settings. 0, or 11 when libcurl fails. Requests also run
   without it, without the share and the settings. */
int YURL_inicializa(int reservado, const char* arquivo_cfg, const char* cert_local, const char* certs_servidor);
/* Frees the share and the settings and cleans libcurl up. */
void YURL_termina(void);

/* A new handle into *out: 0; 1 no memory (also for a null out); 2 a
   parameter dictionary failed; 3 the configuration record failed. On a
   failure nothing is left and *out is null. Unless flags has
   YURL_CRIA_SEM_GLOBAIS, the handle takes the local certificate, the server
   certificate list and the configuration file given to YURL_inicializa.
   Free it with YURL_destroi. */
int YURL_cria(YURL_CTX** out, int flags);
/* Frees the handle and all it holds, wiping the key pass phrase and the
   credentials; null is ignored. YURL_ptr_destroi also sets *ph to null. */
void YURL_destroi(YURL_CTX* h);
void YURL_ptr_destroi(YURL_CTX** ph);

/* ---- Setting up a request (a null handle is ignored; allocation failures
   leave the setting as it was) ---- */

/* The explicit URL wins over everything but a SaaS session; the default URL
   is used without it; without both the configured "endereco" and path. */
void YURL_guarda_url(YURL_CTX* h, const char* url);
void YURL_guarda_default_url(YURL_CTX* h, const char* url);
const char* YURL_pega_url(YURL_CTX* h);         /* null when unset */
const char* YURL_pega_default_url(YURL_CTX* h); /* null when unset */
void YURL_guarda_comando_http(YURL_CTX* h, int comando);
int YURL_pega_comando_http(YURL_CTX* h);
/* The separators put before the first parameter and before each further one
   for the current command ('\0': none). GET and POST start with '?' and '&',
   other commands with none. */
void YURL_muda_separadores(YURL_CTX* h, char primeiro, char seguinte);
/* Stores name=value as a query parameter (command 0) or a form field
   (command 1), replacing one of the same name; a null value removes it;
   other commands store nothing. Values are URL-escaped when sent, names not.
   The _inteiro forms write the value in decimal; the forms without _cmd use
   the handle's current command. */
void YURL_param_cmd_string(YURL_CTX* h, int comando, const char* nome, const char* valor);
void YURL_param_cmd_inteiro(YURL_CTX* h, int comando, const char* nome, int valor);
void YURL_param_string(YURL_CTX* h, const char* nome, const char* valor);
void YURL_param_inteiro(YURL_CTX* h, const char* nome, int valor);
/* Appends a header line ("Name: value") sent with every request of the
   handle; "Name:" alone removes a header libcurl would send. A line holding
   a CR or LF is refused: every request of the handle (and its description)
   then answers 44 with nothing sent, for as long as the handle lives (the
   SOAP client's own lines: until its next call). */
void YURL_guarda_http_header(YURL_CTX* h, const char* linha);
/* "1.1", "1.0", or anything else for libcurl's choice. */
void YURL_guarda_http_version(YURL_CTX* h, const char* versao);
/* The request body: a copy of tamanho bytes of dados (a negative tamanho: up
   to its NUL; never beyond it). A body makes the request a POST; null leaves
   no body. */
void YURL_guarda_http_dados(YURL_CTX* h, const char* dados, int tamanho);
/* HTTP authentication: 1 when "user:password" (at most 110 bytes with its
   NUL) was stored; 0 for an empty user or password or a text too long, and
   the earlier credentials stay. */
int YURL_guardou_autenticacao(YURL_CTX* h, const char* usuario, const char* senha);
/* A session sends every request through the SaaS redirector; null or empty
   clears it. YURL_SaaS_sessao_ativa: 1 with a session, else 0. */
void YURL_SaaS_guarda_sessao(YURL_CTX* h, const char* sessao);
int YURL_SaaS_sessao_ativa(YURL_CTX* h);
/* The file of trusted server certificates (PEM); null goes back to
   libcurl's default list. */
void YURL_certificados_do_servidor(YURL_CTX* h, const char* caminho);
/* Takes the client certificate from a local-certificate descriptor: the
   path of a key=value file (keys without regard to case) with
   "certificado", the PEM file holding the client certificate and its key,
   and "senha", the key's pass phrase (or "senha_cript", the same in the
   dictionary's scrambled form). When the file cannot be read or holds
   neither key, the handle keeps its settings. */
void YURL_certificado_local(YURL_CTX* h, const char* descritor);

/* ---- Reading the handle ---- */

const char* YURL_le_endereco(YURL_CTX* h);       /* "endereco", or null */
const char* YURL_prefixo_protocolo(YURL_CTX* h); /* "https:" when secure, else "http:" */
/* The HTTP status recorded after the last failed transfer (a success leaves
   it as it was); 0 before any. */
long YURL_pega_response_code(YURL_CTX* h);

/* ---- Running a request (each answers 1 for a null handle) ---- */

/* The most bytes of a reply body a request keeps, counted decoded (replies
   arrive decoded whatever their Content-Encoding, so a small gzip or deflate
   body can stand for gigabytes): the configuration key "max_resposta", in
   bytes, read after each load; absent or below 1, this default, 128 MiB:
   room for the largest document the store-server client reads (16 MiB)
   escaped inside a SOAP reply, where one byte takes up to six ("&quot;").
   A body that goes beyond it stops the transfer and the request answers 22
   (YURL_ERRO_MEMORIA), logging "Resposta acima de <n> bytes (max_resposta):
   recusada." whatever the log options; what arrived before, at most that
   many bytes, stays in the reply buffer or the file. It holds for every
   request: into a buffer, into a file, the reply of an upload, the one-shot
   downloads (their "YURL_BAIXA.CFG" may change it) and the SOAP client. */
#define YURL_MAX_RESPOSTA_PADRAO 134217728LL

/* Runs the request and appends the response body to resposta. 0 or a code
   (4, 5, 6, 20 to 31, 44; 22 for a body beyond "max_resposta"); 5 for a
   null resposta. */
int YURL_exec_string(YURL_CTX* h, DYNSTR* resposta);
/* Runs the request writing the body into the file (created or truncated);
   8 when it cannot be opened. A failed transfer leaves what was written. */
int YURL_exec_arquivo(YURL_CTX* h, const char* caminho);
/* Uploads the file (a PUT over HTTP) and appends the reply to resposta; 8
   when the file cannot be opened or sized. */
int YURL_exec_upload(YURL_CTX* h, const char* caminho, DYNSTR* resposta);
/* One-shot downloads with a handle made with flags: time-outs 13 s and 12 s
   unless "YURL_BAIXA.CFG" says otherwise. The codes of YURL_cria or of the
   request. */
int YURL_http_baixa_arquivo(const char* caminho, const char* url, int flags);
int YURL_http_baixa_string(DYNSTR* resposta, const char* url, int flags);
/* Appends the base URL of the request (without its parameters) to buffer:
   0, 4 without an address, 5 for a null buffer. */
int YURL_pega_efet_url(YURL_CTX* h, DYNSTR* buffer);

/* ---- Configuration ---- */

/* Reads one key=value file (a missing one adds nothing) and takes the
   values. */
void YURL_carrega_uma_config(YURL_CTX* h, const char* arquivo);
/* Reads the layered files "%s%02d%02d%s": prefixo with 00 00 (unless load
   option 1), a 00, a c and a b, and sufixo; with a non-empty complemento the
   same four with complemento (20 characters at most) before sufixo. Later
   files win; keys are found without regard to case. Then takes the values. */
void YURL_C_carrega_configs(YURL_CTX* h, const char* prefixo, const char* sufixo, int a, int b, int c,
                            const char* complemento, unsigned int opcoes_carga);
void YURL_carrega_configs(YURL_CTX* h, const char* prefixo, const char* sufixo, int a, int b, int c);
void YURL_B_carrega_configs(YURL_CTX* h, const char* prefixo, const char* sufixo, int a, int b, int c,
                            const char* complemento);
/* The value of a key read so far, or null. */
const char* YURL_cfg_le_token(YURL_CTX* h, const char* chave);
/* The path without its leading slashes; without one the default URL; else
   an empty text. */
const char* YURL_pega_path(YURL_CTX* h);
void YURL_guarda_path(YURL_CTX* h, const char* path);
int YURL_usando_path_forcado(YURL_CTX* h); /* 1 when the path came from "path_forcado" */
/* Time-outs in seconds, brought into range at every change, load and
   request: at least 3 s; a connection time-out kept when above 0 and below
   the time-out (1 becomes 2), else the time-out minus 1, at least 2. */
void YURL_muda_timeout(YURL_CTX* h, long segundos);
void YURL_muda_cnx_timeout(YURL_CTX* h, long segundos);
long YURL_timeout_em_segundos(YURL_CTX* h);
long YURL_pega_timeout(YURL_CTX* h);
long YURL_cnx_timeout_em_segundos(YURL_CTX* h);
long YURL_pega_cnx_timeout(YURL_CTX* h);
void YURL_muda_opcoes_de_log(YURL_CTX* h, long opcoes);
long YURL_opcoes_de_log(YURL_CTX* h);
long YURL_pega_opcoes_de_log(YURL_CTX* h);
unsigned int YURL_flags_gerais(YURL_CTX* h);
unsigned int YURL_flags_depuracao(YURL_CTX* h);
int YURL_descartando_sessao_SaaS(YURL_CTX* h); /* 1 with general flag 4 */
/* The "ssl" value: requests to the configured address (or the redirector)
   use TLS. */
void YURL_muda_ssl(YURL_CTX* h, int ssl);
int YURL_pega_modo_seguro(YURL_CTX* h);

/* ---- Request description ---- */

/* A new JSON object describing the prepared request in libcurl's option
   names (URL with its query, method, header lines, body, time-outs), into
   *out, freed by the caller with YJSON_destroi; nothing touches the network.
   A body that is not JSON is described as a string. 0; 4 no address; 5, 6;
   40 a node could not be made; *out null on a failure. */
int YURL_indireto_prepara_json(YURL_CTX* h, YJSON** out);
/* A new JSON object of the header lines, the query parameters (typed by
   their first character: "F" false, "T" true, an apostrophe a string of
   the rest, else a string) and the body. Codes as above. */
int YURL_indireto_prepara_string(YURL_CTX* h, YJSON** out);
/* Typed parameters for the current command: the text after an apostrophe
   (empty for null), the number in decimal, "TRUE" or "FALSE". */
void YURL_indireto_param_string(YURL_CTX* h, const char* nome, const char* texto);
void YURL_indireto_param_inteiro(YURL_CTX* h, const char* nome, int valor);
void YURL_indireto_param_booleano(YURL_CTX* h, const char* nome, int valor);
/* The item names of a description. */
const char* YURL_indireto_tag_url(void);            /* "CURLOPT_URL" */
const char* YURL_indireto_tag_comando(void);        /* "CURLOPT_CUSTOMREQUEST" */
const char* YURL_indireto_tag_postfields(void);     /* "CURLOPT_POSTFIELDS" */
const char* YURL_indireto_tag_verifypeer(void);     /* "CURLOPT_SSL_VERIFYPEER" */
const char* YURL_indireto_tag_returntransfer(void); /* "CURLOPT_RETURNTRANSFER" */

/* ---- The log channel "LGYURL" (daily files, installed on first use) ---- */

void YURL_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void YURL_log_p_lista_print(const char* formato, va_list args);
void YURL_log_lista_print(const char* formato, va_list args);
/* Hex and text dump, and text dump, of tamanho bytes under titulo. */
void YURL_log_dump(const char* titulo, const void* dados, int tamanho);
void YURL_log_txt_dump(const char* titulo, const void* dados, int tamanho);
/* Adds the channel's files to an archive session. */
void YURL_log_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
