/* The loss-prevention forwarder: each checkout operation, an action code
   with a header and an argument JSON object, goes to every back-end listed
   in YPPERD00.CFG (TIPO01..TIPO03), in order: 1 a UDP datagram (YPPERD01.CFG),
   2 the loss-prevention plug-in libGCPlug.so (YPPERD02.CFG), 3 a TCP text
   line (configured by YPPERDAS_salva_configuracao). Everything runs on the
   POS thread; no locks. Log channel "YPPERDAS" under "LGPERDAS"
   (OPCOES_LOG: 0x01 forwarder, 0x02 back-ends). */
#ifndef YV_YPPERDAS_H
#define YV_YPPERDAS_H

#include "genlog.h"
#include "json.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YPPERDAS_ACAO_NENHUMA 0
#define YPPERDAS_ACAO_ABERT_CAIXA 1
#define YPPERDAS_ACAO_FECHA_CAIXA 2
#define YPPERDAS_ACAO_FUNDO_CAIXA 3
#define YPPERDAS_ACAO_SANGR_CAIXA 4
#define YPPERDAS_ACAO_TIPO_CAIXA 5
#define YPPERDAS_ACAO_TIPO_OPERACAO 6
#define YPPERDAS_ACAO_EVENTO_PDV 7
#define YPPERDAS_ACAO_ABERT_CUPOM 8
#define YPPERDAS_ACAO_FECHA_CUPOM 9
#define YPPERDAS_ACAO_CANC_CUPOM 10
#define YPPERDAS_ACAO_CANC_VENDA 11
#define YPPERDAS_ACAO_IDENT_CLIENTE 12
#define YPPERDAS_ACAO_DESC_CUPOM 13
#define YPPERDAS_ACAO_IDENT_VENDEDOR 14
#define YPPERDAS_ACAO_IDENT_AUTORIZ 15
#define YPPERDAS_ACAO_CANC_ITEM 16
#define YPPERDAS_ACAO_INCLUSAO_ITEM 17
#define YPPERDAS_ACAO_CONSULTA_ITEM 18
#define YPPERDAS_ACAO_DESC_ITEM 19
#define YPPERDAS_ACAO_DEPTO_ITEM 20
#define YPPERDAS_ACAO_PAGAMENTO 21
#define YPPERDAS_ACAO_TROCO 22
#define YPPERDAS_ACAO_ABERT_GAVETA 23

/* Results of the forwarder and its back-ends. */
#define YPPERDAS_OK 0
#define YPPERDAS_SEM_BUFFER 2           /* TCP: no string buffer */
/* A member read as a number that holds none (or one past its type), or a
   code or number longer than the field it goes into: that back-end sends or
   calls nothing, and the others still run. */
#define YPPERDAS_CAMPO_INVALIDO 2
#define YPPERDAS_CONFIGURACAO 5         /* UDP: address or port missing or invalid; plug-in: binder or NumPDV */
#define YPPERDAS_NAO_ENVIADA 6          /* action not sent; inicia: no back-end listed */
#define YPPERDAS_FORA_DA_TABELA 7       /* UDP: action or payment class outside the tables */
#define YPPERDAS_SEM_JSON 9             /* a null JSON object, no memory, no dictionary or settings */
#define YPPERDAS_SOCKET 10              /* UDP socket, TCP socket sizes or record */
#define YPPERDAS_NAO_CONECTOU 11        /* TCP connection; plug-in initialisation */
#define YPPERDAS_ENVIO 12               /* sending failed */
#define YPPERDAS_PRAZO 13               /* TCP deadline */
#define YPPERDAS_ENDERECO 14            /* TCP address missing or invalid */
#define YPPERDAS_PORTA 15               /* TCP port 0 */

/* Reads YPPERD00.CFG: 0, or 6 when no back-end is listed. Clears the TCP
   back-ends' configuration. */
int YPPERDAS_inicia(void);

/* Hands the text to every listed TCP back-end: its first character is the
   delimiter, then remote address, remote port, local address, local port,
   separated by it. Answers the number of listed back-ends. */
int YPPERDAS_salva_configuracao(const char* texto);

/* Forwards the action to every listed back-end (all of them run): the first
   non-zero back-end result, 0 when all succeeded or none is listed, 9 when
   a JSON object is null. Both trees are owned and freed by the call. */
int YPPERDAS_trata_e_envia_acao(YJSON* cabecalho, int acao, int valor, YJSON* argumento);

/* Finishes the back-ends (the plug-in only when it was bound), forgets the
   configuration and closes the log channel: 0. */
int YPPERDAS_termina(void);

/* Adds the channel's log files to the archive session. */
void YPPERDAS_log_zipa(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
