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
#define PDVYMWS_ERRO_BOOLEANO 22         /* a boolean other than "true" or "false"; also a
                                            number in the reply that is not one whole or
                                            that its type cannot hold (it was cut to it) */
#define PDVYMWS_ERRO_TIMEOUT 30          /* the server did not answer in time */
#define PDVYMWS_ERRO_FIM_RESPOSTA 31     /* the reply ended inside a tag or entity, or has no body */
#define PDVYMWS_ERRO_CONEXAO 43          /* the server could not be reached */
#define PDVYMWS_ERRO_ARQUIVO 61          /* the URL client failed to handle a file */
/* The server's verdict (the document in the reply). */
#define PDVYMWS_ERRO_RECUSADO_SEM_CODIGO 50 /* PDVYMWS_valida_idcarga: "NOK" with error code 0 or none */
#define PDVYMWS_ERRO_RECUSADO 51         /* "NOK" (the message where the call has a buffer), or false */
#define PDVYMWS_ERRO_NAO_XML 53          /* the reply is not an XML document, or has no RESULTADO;
                                            also a well-formed reply beyond the XML loader's
                                            limits: a document of more than 16 MiB (16777216
                                            bytes, YXML_LIMITE_DOCUMENTO of yxml.h), logged as
                                            "Resposta de %zu bytes acima do limite de 16777216
                                            bytes do XML.", or one text of about 10000000 bytes
                                            or more (libxml2's own limit), logged as "Resposta
                                            com um texto de %zu bytes, perto ou acima do limite
                                            de 10000000 bytes do XML." */
#define PDVYMWS_ERRO_OUTRA_RAIZ 54       /* the reply document is of another kind (root element) */
#define PDVYMWS_ERRO_RESULTADO 55        /* RESULTADO is neither "OK" nor "NOK" */
#define PDVYMWS_ERRO_DOCUMENTO 56        /* the caller's document cannot be written to text; nothing sent */
#define PDVYMWS_ERRO_MEMORIA_DECODIFICA 58 /* no memory for the decoded copy of a reply */
/* The services' own. */
#define PDVYMWS_ERRO_CFG 33              /* the settings dictionary of "PIFPAF00.CFG" cannot be made */
#define PDVYMWS_ERRO_INEXISTENTE 50      /* "NOK" with error code 3 (container, order, keyed record);
                                            an empty answer of the separate loyalty server */
#define PDVYMWS_ERRO_RECUSADO_57 57      /* the binary movement was refused (false); the separate
                                            loyalty server's answer document is not XML */
#define PDVYMWS_ERRO_ARGUMENTO 59        /* a missing or invalid argument (null handle or text, a
                                            code too long, a date not understood); nothing sent */
#define PDVYMWS_ERRO_TAMANHO 60          /* the answer does not fit in the caller's buffer */
#define PDVYMWS_ERRO_REGISTRO 69         /* keyed record: "NOK" with error code 4 */
#define PDVYMWS_ERRO_PEDIDO_MIN 70       /* order or tab: "NOK" with error code 20 to 39 gives */
#define PDVYMWS_ERRO_PEDIDO_MAX 89       /*   the code + 50 */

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
   (sent empty), but for the amount of PDVYMWS_premiacao and the moment of
   the load notices. Each answers 0 when the server said "OK", 51 "NOK", 53,
   54 or 55 for a reply that is not the expected document, or a code of the
   exchange above; PDVYMWS_premiacao and the load notices also 59. A "NOK"
   whose CODIGO_ERRO is not a decimal number within 32 signed bits (blanks
   around and a sign allowed; "4294967296", "7x") is such a reply: 53, never
   read as another code. An empty CODIGO_ERRO counts as none. */

/* NotificaCargaPDV (service 1, operation 1): the POS finished a load;
   dta_unix is its moment in seconds since 1970 as a decimal text, sent as
   the server's signed 32 bits: digits only, blanks around allowed, from 0 to
   2147483647 (19/01/2038 03:14:07 UTC). Any other dta_unix (null, empty, a
   sign, "12x", beyond) answers 59 and nothing is sent.
   PDVYMWS_notifica_carga sends loja and pdv as the transmitting checkout. */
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
/* Premiacao (5, 1): the prize draw of a sale. valor is the sale's amount as
   a decimal text: digits, a point before at most two decimals (further ones
   only as zeros), an optional "+" and blanks around, from 0 to
   1407374883553.27 (2^47 - 1 cents, a money value's range); it goes out as
   that amount with six decimals ("10.5" as 10.500000). Any other valor (null,
   empty, negative, a comma, an exponent, "inf", a third decimal, beyond the
   range) answers 59 and nothing is sent, mensagem untouched. *premiado (when
   given) is 0 at entry and 1 when the server's "OK" reply has PREMIO "S". */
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

/* ---- Documents ----
   The services below carry XML documents: a request document is the address
   of the caller's handle variable (yxml.h), written to text for the request
   and left the caller's (56 when it cannot be written, 59 for a null
   address; nothing is sent then); a reply document goes into the caller's
   handle variable (59 for a null address), which the caller frees with
   YXML_descarta. A document the variable held before is not freed: the
   caller releases it first. Unless said otherwise the variable is emptied
   at entry. With bit 3 of the log options in force after the exchange (the
   caller's and the settings'), the reply document of a successful call is
   also written to a trace file in the working directory. */

/* ---- Vouchers, containers, orders and keyed records (main service) ----
   Each answers 0 with the reply document (checked as above) in documento;
   51 "NOK" (the document stays in documento, the message where a buffer is
   given); 53, 54, 55 as above; 59 a prefixed code too long; or a code of the
   exchange, documento empty. mensagem is emptied at entry. */

/* ConsultaValeTroca (3, 1) of the transmitting store's voucher. Trace
   "voucher0.XML". The _por_prefixo form puts prefixo (null or empty: none)
   before vale; together at most 49 characters, else 59. */
int PDVYMWS_voucher_consulta(int loja_trans, int pdv_trans, YXML** documento, const char* vale, char* mensagem,
                             int tamanho);
int PDVSAAS_voucher_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                             const char* vale, char* mensagem, int tamanho);
int PDVSAAS_voucher_consulta_por_prefixo(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                                         const char* vale, char* mensagem, int tamanho, const char* prefixo);
/* EmpenhaValeTroca (3, 2): the voucher pledged to store loja, POS pdv.
   Trace "voucher1.XML". */
int PDVYMWS_voucher_empenha(int loja_trans, int pdv_trans, int loja, int pdv, YXML** documento,
                            const char* vale, char* mensagem, int tamanho);
int PDVSAAS_voucher_empenha(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                            YXML** documento, const char* vale, char* mensagem, int tamanho);
int PDVSAAS_voucher_empenha_por_prefixo(const char* sessao, int loja_trans, int pdv_trans, int loja, int pdv,
                                        YXML** documento, const char* vale, char* mensagem, int tamanho,
                                        const char* prefixo);
/* CancelaEmpenhoValeTroca (3, 3). Trace "voucher2.XML". */
int PDVYMWS_voucher_cancela_empenho(int loja_trans, int pdv_trans, int loja, YXML** documento,
                                    const char* vale, char* mensagem, int tamanho);
int PDVSAAS_voucher_cancela_empenho(const char* sessao, int loja_trans, int pdv_trans, int loja,
                                    YXML** documento, const char* vale, char* mensagem, int tamanho);
int PDVSAAS_voucher_cancela_empenho_por_prefixo(const char* sessao, int loja_trans, int pdv_trans, int loja,
                                                YXML** documento, const char* vale, char* mensagem,
                                                int tamanho, const char* prefixo);
/* The same three with the caller's request document (Consulta2ValeTroca,
   Empenha2ValeTroca, Cancela2EmpenhoValeTroca); the message buffer is
   emptied once the reply is examined. */
int PDVSAAS_voucher2_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** pedido,
                              YXML** documento, char* mensagem, int tamanho);
int PDVSAAS_voucher2_empenha(const char* sessao, int loja_trans, int pdv_trans, YXML** pedido,
                             YXML** documento, char* mensagem, int tamanho);
int PDVSAAS_voucher2_cancela_empenho(const char* sessao, int loja_trans, int pdv_trans, YXML** pedido,
                                     YXML** documento, char* mensagem, int tamanho);
/* ConsultaVasilhame (4, 1): a returnable container; 50 for error code 3.
   Trace "vasi.XML". */
int PDVYMWS_vasilhame_consulta(int loja_trans, int pdv_trans, YXML** documento, int loja, const char* vasilhame);
int PDVSAAS_vasilhame_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                               const char* vasilhame);
/* Orders and tabs (service 6): ConsultaPedido (1), ConsultaComanda (2),
   ConsultaPedidoExterno (3), desbloquearComanda (4), bloquearComanda (5);
   50 for error code 3, 70 to 89 for error codes 20 to 39. Trace
   "pedido.XML". */
int PDVYMWS_pedido_consulta(int loja_trans, int pdv_trans, YXML** documento, int loja, const char* pedido);
int PDVSAAS_pedido_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                            const char* pedido);
int PDVSAAS_comanda_consulta(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                             const char* pedido);
int PDVSAAS_consulta_pedido_externo(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                                    int loja, const char* pedido, int tipo_pedido);
int PDVSAAS_desbloquear_comanda(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                                const char* pedido);
int PDVSAAS_bloquear_comanda(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                             const char* pedido);
/* SolicitaRegistroPorChave (7, 1): the record of the store's file arquivo
   with that key; the reply's entities decoded first (58 without memory);
   50 for error code 3, 69 for 4 (traced too). Trace "pesq%02d.XML" with the
   file code. The prefixed form puts prefixo (null or empty: none) before the
   key, together at most 50 characters, else 59. */
int PDVYMWS_solicita_por_chave(int loja_trans, int pdv_trans, YXML** documento, int loja, int arquivo,
                               const char* chave);
int PDVSAAS_solicita_por_chave(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja,
                               int arquivo, const char* chave);
int PDVSAAS_solicita_por_prefixo_chave(const char* sessao, int loja_trans, int pdv_trans, YXML** documento,
                                       int loja, int arquivo, const char* chave, const char* prefixo);

/* ---- Movements and gift cards ---- */

/* AtualizaMovimento (10, 2; time-out 9 s), no session: the movement
   document; the reply, any XML document, into resposta (53 when not XML).
   Traces "movDB%03u.XML" numbered 1 to 999, then 0. */
int PDVYMWS_tx_mov(int loja_trans, int pdv_trans, YXML** pedido, YXML** resposta);
/* GravaBinarioMovimento (10, 1; 9 s): AFlg37 "S" when flag37 is not 0, ACOO
   the decimal coo (null: 0): digits only, blanks around allowed, from 0 to
   2147483647 (the member's signed 32 bits); any other coo (empty, a sign,
   "12x", beyond) answers 59 and nothing is sent. 0 when the server answered
   true, 57 false; PDVYMWS_tx_binmov sends no COO. */
int PDVYMWS_tx_binmov(int loja_trans, int pdv_trans, const char* pk, int loja, int pdv, const char* data,
                      int flag37, const char* pk_inicial, const char* dados);
int PDVYMWS_tx_2binmov(int loja_trans, int pdv_trans, const char* pk, int loja, int pdv, const char* data,
                       const char* coo, int flag37, const char* pk_inicial, const char* dados);
int PDVSAAS_tx_2binmov(const char* sessao, int loja_trans, int pdv_trans, const char* pk, int loja, int pdv,
                       const char* data, const char* coo, int flag37, const char* pk_inicial, const char* dados);
/* RecuperaCupom (10, 3; 9 s): a sale back, the reply checked under "CUPOM"
   into documento. ACOO as for PDVYMWS_tx_2binmov: a coo that does not fit
   answers 59 with documento emptied and nothing sent. Trace "recupmov.XML". */
int PDVYMWS_recupmov(int loja_trans, int pdv_trans, YXML** documento, int loja, int pdv, const char* data,
                     const char* coo);
int PDVSAAS_recupmov(const char* sessao, int loja_trans, int pdv_trans, YXML** documento, int loja, int pdv,
                     const char* data, const char* coo);
/* Autorizador of the gift-card service (9, 1): the request document and the
   reply, any XML document, into resposta (53). a and b are not sent. Traces
   "gift%04u.XML" numbered 1 to 999, then 0. */
int PDVYMWS_giftcard(int a, int b, YXML** pedido, YXML** resposta);
int PDVSAAS_giftcard(const char* sessao, int a, int b, YXML** pedido, YXML** resposta);

/* ---- Stock files and tender reports (service 60, "Paf") ----
   "PIFPAF00.CFG" (key=value, read at every call): ESTOQUE_COM_LOJA not 0
   sends store and POS with the stock requests, FINALIZ_COM_LOJA not 0 the
   store with the tender report; a value that is no whole decimal number
   ("1x", past a long) counts as absent (0). 33 when its dictionary cannot be
   made. */

/* The stock file of the store or the checkout into path (the server's
   path): geraArquivoDeEstoque (operation 1), or with ESTOQUE_COM_LOJA
   gera2ArquivoDeEstoque or, for arquivo2, gera2Arquivo2DeEstoque
   (operation 3). */
int PDVYMWS_gera_arquivo_estoque(int loja, int pdv, const char* path);
int PDVSAAS_gera_arquivo_estoque(const char* sessao, int loja, int pdv, const char* path);
int PDVYMWS_gera_arquivo2_estoque(int loja, int pdv, const char* path);
int PDVSAAS_gera_arquivo2_estoque(const char* sessao, int loja, int pdv, const char* path);
/* The tender report from data_inicial to the end of data_final (ddmmyy,
   dd/mm/yy, ddmmyyyy or dd/mm/yyyy, local time; two-digit years below 41 are
   20yy): operation 2, or 4 with FINALIZ_COM_LOJA. The server takes the
   period as signed 32-bit seconds since 1970: from 01/01/1970 (its local
   midnight, second 0 in UTC, 10800 in Brazil, before 0 east of UTC) to the
   last day whose end is before 19/01/2038 03:14:08 UTC (18/01/2038 in
   Brazil).
   The path of the report goes to path (tamanho bytes with its NUL): 0; 59
   a date not understood or outside that range, tamanho 0 or a null path,
   nothing sent; 60 the path does not fit (path
   emptied). b is not sent. */
int PDVYMWS_gera_relatorio_finalizadoras(int loja, int b, const char* cnpj, int pdv, const char* data_inicial,
                                         const char* data_final, char* path, unsigned tamanho);
int PDVSAAS_gera_relatorio_finalizadoras(const char* sessao, int loja, int b, const char* cnpj, int pdv,
                                         const char* data_inicial, const char* data_final, char* path,
                                         unsigned tamanho);

/* ---- Back office ---- */

/* acessaRetaguarda: the request text of the back office and its answer
   written to arquivo_saida (replaced). A text beginning with "Y" whose
   positions 7-8 give family 01 reads the "RT01" settings of the service at
   9-10 (for services 1 and 2 the operation at 44-46 and, above 0, the
   per-store layers of the store code at 183-187); any other the "YRTG"
   settings of service 0. With log bit 3 the request and the answer are
   traced in a ring of ten pairs "YRTG_%uTX.TXT" and "YRTG_%uRX.TXT". 0; 59
   a null file name or text; 61 the answer file cannot be written; or a code
   of the exchange (the file untouched). */
int PDVYMWS_acessa_retaguarda(int loja_trans, int pdv_trans, const char* arquivo_saida, int loja,
                              const char* entrada);

/* ---- NF-e (port WSNfPDVPortType) ----
   servico is the settings service (16 and 17 read no general files); the
   reply handle is emptied at entry (by PDVSAAS_nf_valida_cliente once an
   answer arrived) and receives the answer document (53 when not XML). Traces
   "NFWS%02d_<tag>_%02u.XML" with the service and a counter 1 to 9, then 0,
   per operation. */
int PDVSAAS_nf_valida_cliente(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                              YXML** resposta);
int PDVSAAS_nf_calc_total(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                          YXML** resposta);
int PDVSAAS_nf_efetiva(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                       YXML** resposta);
int PDVSAAS_nf_verifica_status(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                               YXML** resposta);
int PDVSAAS_nf_pega_DANFE(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                          YXML** resposta);
int PDVSAAS_nf_pega_numerador(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                              YXML** resposta);
int PDVSAAS_nf_pega_param_off(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                              YXML** resposta);
int PDVSAAS_nf_sobe_xml(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                        YXML** resposta);
int PDVSAAS_CancelarDocumentoNf(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                YXML** resposta);
int PDVSAAS_PermissaoCancelamentoNf(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                    YXML** resposta);
int PDVSAAS_nf_extrair_tributacao(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                  YXML** resposta);
int PDVSAAS_nf_trata_versao_modulo(int servico, const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                   YXML** resposta);
/* preEfetivarNf: controle 0 operation 50 (3 s), 1 operation 51 (20 s), 2 to
   9 operation 50 + controle (5 s), any other operation 59 (5 s); controle is
   sent as given. */
int PDVSAAS_nf_pre_efetiva(int servico, const char* sessao, int cod_loja, int cod_pdv, int controle,
                           const char* tipo_nota, const char* serie_nota, const char* num_nota,
                           const char* id_temp, YXML** pedido, YXML** resposta);
/* Whether the store server answers: AtualizaDadosPDV of the main service,
   operation 60, 3 s; 0 true, 51 false. */
int PDVSAAS_nf_testa_tarvelo(int servico, const char* sessao, int cod_loja, int cod_pdv);
/* Service 12. */
int PDVSAAS_valida_cliente_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_pega_total_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_efetiva_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_verifica_status_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_pega_PDF_DANFE_NF(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_pegar_numero_serie_RPS(const char* sessao, int cod_loja, int cod_pdv, YXML** pedido,
                                   YXML** resposta);
int PDVYMWS_valida_cliente_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_pega_total_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_efetiva_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_verifica_status_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_pega_PDF_DANFE_NF(int cod_loja, int cod_pdv, YXML** pedido, YXML** resposta);
/* Removes the file named by *caminho (a malloc'd text), frees the text and
   empties the variable: answers caminho; null when *caminho was null (or
   caminho itself is null), touching nothing. */
char** PDVYMWS_descarta_arquivo(char** caminho);

/* ---- Fiscal files (port wsArquivosFiscaisPortType, service 60) ----
   Both forms take the session first (null or empty: none) and send it in
   the request too. The reply handle is emptied once an answer arrived (a
   failed exchange leaves it as given). One trace counter for the five:
   "gPAF%02d%02u.xml" with the operation and the counter 1 to 9, then 0. */
int PDVSAAS_paf_grava_registro(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_paf_solicita_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_paf_verifica_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_paf_baixa_arquivo(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVSAAS_paf_solic_dados_para_recup(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_paf_grava_registro(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_paf_solicita_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_paf_verifica_geracao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_paf_baixa_arquivo(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_paf_solic_dados_para_recup(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
/* bloquearProcesso (10 s): 1 when the server answered true, 0 in every
   other case. forcar_ultimo is sent as 1 or 0, bloquear as given. */
int PDVSAAS_paf_lock_unlock(const char* sessao, int loja, int pdv, int bloquear, int forcar_ultimo,
                            const char* data);
int PDVYMWS_paf_lock_unlock(const char* sessao, int loja, int pdv, int bloquear, int forcar_ultimo,
                            const char* data);

/* ---- SaaS login, messages, recipes, SAT relay and prices ---- */

/* autenticarUsuario of the SaaS redirector (15, 1): the answer document,
   holding the session, into resposta (emptied once an answer arrived; 53
   not XML). Never logged, dumped or traced by the SOAP client; with log bit
   3 the answer is written to "sessao_saas.xml", open to the owner alone. 59
   for a null text or handle. */
int PDVSAAS_sessao_estabelece(const char* chave, const char* senha, const char* nome_aplicacao,
                              const char* identificador, YXML** resposta);
/* buscarMensagemPDV (14, 1): the store's messages for the checkout
   (resposta emptied once an answer arrived). Traces "mpdv%04u.XML" numbered
   1 to 999, then 0. */
int PDVSAAS_busca_mensagem(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_busca_mensagem(int loja, int pdv, YXML** pedido, YXML** resposta);
/* receita (settings "RECEIT0_", 1, 1; 25 s): the goods of a basket and the
   answer document (reply member "volta"). resposta is emptied first of all.
   Trace "receit0.xml". 59 for a null text or handle. */
int PDVYMWS_receita_v0(const char* mercadorias, YXML** resposta);
/* metodoSatGenerico (19, 1): an XML request about the SAT module relayed
   (resposta emptied once an answer arrived). Traces "SATG%04u.XML" 1 to 9,
   then 0. */
int PDVSAAS_sat_generico(const char* sessao, YXML** pedido, YXML** resposta);
int PDVYMWS_sat_generico(YXML** pedido, YXML** resposta);
/* buscarPreco (90, 1): the answer text into destino, which holds tamanho + 1
   bytes: at most tamanho characters, zero bytes after a shorter text and at
   index tamanho. 59 for a null text or tamanho 0 or less, nothing sent. */
int PDVSAAS_busca_preco(const char* sessao, const char* cod_loja, const char* cod_mercadoria, const char* ip,
                        char* destino, int tamanho);
int PDVYMWS_busca_preco(const char* cod_loja, const char* cod_mercadoria, const char* ip, char* destino,
                        int tamanho);

/* ---- Loyalty ----
   FidelizAcesso. While "FDLZB.CFG" exists in the working directory (or
   cannot be looked at), to the separate loyalty server with the settings of
   that file alone (10 s; its log options govern the call): 0; 51 the request
   handle cannot be made; 53 the answer is not XML (or no buffer for it); 54
   no Body; 55 no FidelizAcessoResult directly in it; 50 an empty one; 57 its
   text is not XML; 56 the request document cannot be written (nothing sent);
   or a URL client code; traces "FDLZB_RX%04u.XML". Otherwise to the store
   server (18, 1): 0, 53, 56 or a code of the exchange; traces
   "FDLZ%04u.XML". Either way 1 to 9, then 0; resposta is emptied once an
   answer arrived. */
int PDVSAAS_acessa_fidelizacao(const char* sessao, int loja, int pdv, YXML** pedido, YXML** resposta);
int PDVYMWS_acessa_fidelizacao(int loja, int pdv, YXML** pedido, YXML** resposta);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
