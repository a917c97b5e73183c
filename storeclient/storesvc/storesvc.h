/* The store-server client: each web service of the store server as a pair of
   exports, PDVYMWS_<op> (...) and PDVSAAS_<op> (sessao, ...), the second
   with the SaaS session text first (null or empty for none; the first form
   passes none). Every call reads its connection settings from the layered
   settings files of the store server in use (prefix "YMWS", or "YMAA" /
   "YMBB" while their marker files exist; service and operation numbers of
   the operation), sends one SOAP request through the URL client's SOAP
   client, checks the reply and answers a code; no exception leaves the
   library. Log lines, dumps and traces go to the URL client's channel
   "LGYURL", as PDVYMWS_log_opcoes asks. Texts are Latin-1. Calls run on the
   caller's thread; the library keeps no state between them but its log
   word. */
#ifndef YV_STORESVC_H
#define YV_STORESVC_H

#include "genlog.h"
#include "yxml.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* ---- Result codes ---- */

#define PDVYMWS_OK 0
/* The exchange and the reply envelope. */
#define PDVYMWS_ERRO_FAULT 1             /* the first element of the SOAP body is a Fault */
#define PDVYMWS_ERRO_SEM_RESPOSTA 2      /* the SOAP client succeeded without a reply text */
#define PDVYMWS_ERRO_SEM_URL 4           /* no URL and no server settings */
#define PDVYMWS_ERRO_MEMORIA 5           /* out of memory (or any unexpected failure inside) */
#define PDVYMWS_ERRO_BUFFER_RESPOSTA 6   /* the SOAP client made no reply buffer */
#define PDVYMWS_ERRO_CURL 7              /* libcurl could not run */
#define PDVYMWS_ERRO_ARQUIVO_SAIDA 9     /* the URL client's output file could not be opened */
#define PDVYMWS_ERRO_INICIA_CURL 11      /* libcurl could not be initialised */
#define PDVYMWS_ERRO_HOST 12             /* the server's host name was not resolved */
#define PDVYMWS_ERRO_YURL 13             /* another failure of the URL client: an HTTP error
                                            status, or settings without "endereco" */
#define PDVYMWS_ERRO_SAAS 14             /* the SaaS redirector failed (HTTP 500 through it) */
#define PDVYMWS_ERRO_TAG_FECHANDO 15     /* a closing tag was expected in the reply */
#define PDVYMWS_ERRO_ARRAY 16            /* an array start tag was expected */
#define PDVYMWS_ERRO_TIPO_ARRAY 17       /* an array without its type */
#define PDVYMWS_ERRO_ARRAY_OUTRO_TIPO 18 /* an array of another element type */
#define PDVYMWS_ERRO_SIMBOLO 19          /* a text not among the expected symbols */
#define PDVYMWS_ERRO_ASPAS 20            /* a type attribute without its closing quote */
#define PDVYMWS_ERRO_ENTIDADE 21         /* an unknown entity in the reply */
#define PDVYMWS_ERRO_BOOLEANO 22         /* a boolean other than "true" or "false" */
#define PDVYMWS_ERRO_TIMEOUT 30          /* the server did not answer in time */
#define PDVYMWS_ERRO_FIM_RESPOSTA 31     /* the reply ended inside a tag or entity, or has no body */
#define PDVYMWS_ERRO_CONEXAO 43          /* the server could not be reached */
#define PDVYMWS_ERRO_ARQUIVO 61          /* the URL client failed to handle a file */
/* The server's verdict (the document in the reply). */
#define PDVYMWS_ERRO_RECUSADO_SEM_CODIGO 50 /* PDVYMWS_valida_idcarga: "NOK" with error code 0 or none */
#define PDVYMWS_ERRO_RECUSADO 51         /* "NOK" (the message where the call has a buffer), or false */
#define PDVYMWS_ERRO_NAO_XML 53          /* the reply is not an XML document, or has no RESULTADO */
#define PDVYMWS_ERRO_OUTRA_RAIZ 54       /* the reply document is of another kind (root element) */
#define PDVYMWS_ERRO_RESULTADO 55        /* RESULTADO is neither "OK" nor "NOK" */
#define PDVYMWS_ERRO_DOCUMENTO 56        /* the caller's document cannot be written to text; nothing sent */
#define PDVYMWS_ERRO_MEMORIA_DECODIFICA 58 /* no memory for the decoded copy of a reply */

/* ---- Log ---- */

/* Log option bits, 0 at load; the POS may change them at any time. Bit 0
   (1) log lines, bit 2 (4) request and reply dumps by the SOAP client, bit 3
   (8) trace files written by the operations, bit 4 (16) no dumps. The
   settings files of each call may add their own ("opcoes"). */
extern int PDVYMWS_log_opcoes;

/* One line, a dump and nothing (the channel belongs to the URL client, which
   compresses its own files) into the channel "LGYURL". */
void PDVYMWS_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void PDVYMWS_log_dump(const char* titulo, const void* dados, unsigned tamanho);
void PDVYMWS_log_zipa(YZIP_holder* sessao);

/* ---- Server selection and settings ----
   destino is a caller buffer of tamanho bytes: at most tamanho - 1
   characters and a NUL are written (nothing with tamanho 0 or a null
   destino). Each answers destino. */

/* 1 selects the alternative server "YMAA" (marker file "YMAASERV.TXT"), 2
   "YMBB" ("YMBBSERV.TXT"), any other value the regular server "YMWS": the
   chosen marker is written and the other removed. Failures are not
   reported. */
void PDVYMWS_seta_servidor(int servidor);
/* The prefix of the server in use; ".CFG"; "%s%02d%02d%s" of the prefix,
   servico % 100, operacao % 100 and ".CFG". */
char* PDVYMWS_prefixo_cfg(char* destino, int tamanho);
char* PDVYMWS_sufixo_cfg(char* destino, int tamanho);
char* PDVYMWS_nome_cfg(char* destino, int tamanho, int servico, int operacao);
/* The configured address ("endereco"), path ("path", without its leading
   "/") and URL (address, "/" and path) of the service's operation 1, read
   from its settings files; empty texts (the URL "/") when they give none.
   With tamanho 1 or less no file is read. */
char* PDVYMWS_descreve_servidor(char* destino, int tamanho, int servico);
char* PDVYMWS_pega_path_servidor(char* destino, int tamanho, int servico);
char* PDVYMWS_pega_url(char* destino, int tamanho, int servico);
/* The same for the back office: prefix "RT01", settings RT010000.CFG and
   RT01-100.CFG. */
char* PDVYMWS_retag_prefixo_cfg(char* destino, int tamanho);
char* PDVYMWS_retag_descreve_servidor(char* destino, int tamanho);
char* PDVYMWS_retag_pega_path_servidor(char* destino, int tamanho);
char* PDVYMWS_retag_pega_url(char* destino, int tamanho);

/* ---- POS data operations (main service "tarvelo") ----
   loja_trans and pdv_trans are the store and POS of the transmitting
   checkout. mensagem is a caller buffer of tamanho bytes, emptied at entry
   (by PDVYMWS_premiacao only once the reply is examined) and given the
   server's message (cut to tamanho - 1 characters) when it refuses; a null
   mensagem or a tamanho of 0 or less receives nothing. Texts may be null
   (sent empty). Each answers 0 when the server said "OK", 51 "NOK", 53, 54
   or 55 for a reply that is not the expected document, or a code of the
   exchange above. */

/* NotificaCargaPDV (service 1, operation 1): the POS finished a load;
   dta_unix is a decimal text (cut to 32 bits). PDVYMWS_notifica_carga sends
   loja and pdv as the transmitting checkout. */
int PDVYMWS_tx_notif_carga(int loja_trans, int pdv_trans, int loja, int pdv, const char* sequencia,
                           const char* dta_unix);
int PDVSAAS_tx_notif_carga(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                           const char* sequencia, const char* dta_unix);
int PDVYMWS_notifica_carga(int loja, int pdv, const char* sequencia, const char* dta_unix);
int PDVSAAS_notifica_carga(const char* sessao, int loja, int pdv, const char* sequencia, const char* dta_unix);
/* validarCargaPDV (1, 2): 50 instead of 51 when the refusal has error code 0
   or none. */
int PDVYMWS_valida_idcarga(int loja_trans, int pdv_trans, int loja, int pdv, const char* sequencia_841,
                           const char* sequencia_842, char* mensagem, int tamanho);
int PDVSAAS_valida_idcarga(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                           const char* sequencia_841, const char* sequencia_842, char* mensagem, int tamanho);
/* ConsultaLogin (2, 1): may the employee log in. */
int PDVYMWS_consulta_login(int loja_trans, int pdv_trans, int loja, int pdv, const char* funcionario,
                           int tipo_login, char* mensagem, int tamanho);
int PDVSAAS_consulta_login(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                           const char* funcionario, int tipo_login, char* mensagem, int tamanho);
/* TrocaSenha (2, 2): the employee's new password, never written to a log,
   dump or trace file whatever the options. */
int PDVYMWS_troca_senha(int loja_trans, int pdv_trans, int loja, const char* funcionario, const char* nova_senha,
                        char* mensagem, int tamanho);
int PDVSAAS_troca_senha(const char* sessao, int loja_trans, int pdv_trans, int loja, const char* funcionario,
                        const char* nova_senha, char* mensagem, int tamanho);
/* Premiacao (5, 1): the prize draw of a sale; valor is a decimal text (a
   point before the decimals). *premiado (when given) is 0 at entry and 1
   when the server's "OK" reply has PREMIO "S". */
int PDVYMWS_premiacao(int loja_trans, int pdv_trans, int loja, int pdv, int cupom, int tipo_venda,
                      const char* valor, const char* cliente, int* premiado, char* mensagem, int tamanho);
int PDVSAAS_premiacao(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv, int cupom,
                      int tipo_venda, const char* valor, const char* cliente, int* premiado, char* mensagem,
                      int tamanho);
/* AvisoPDV (8, 1): a notice of the POS, with a value text. */
int PDVYMWS_aviso(int loja_trans, int pdv_trans, int loja, int pdv, int aviso, const char* valor);
int PDVSAAS_aviso(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv, int aviso,
                  const char* valor);
/* AtualizaDadosPDV (11, 1): the POS data in the caller's document (the
   address of its handle variable, yxml.h; the document stays the
   caller's); 56 when it cannot be written to text, and nothing is sent.
   The server's true gives 0, false (or no answer member) 51. */
int PDVYMWS_tx_inventario(int loja_trans, int pdv_trans, YXML** documento);
int PDVSAAS_tx_inventario(const char* sessao, int loja_trans, int pdv_trans, YXML** documento);
/* AtualizaDadosPDV (11, 2) with no data: the POS is alive. a and b are not
   sent. */
int PDVYMWS_notifica_atividade(int a, int b, int loja_trans, int pdv_trans);
int PDVSAAS_notifica_atividade(const char* sessao, int a, int b, int loja_trans, int pdv_trans);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
