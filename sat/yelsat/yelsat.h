/* The SAT facade libyvsat: the POS's one door to a SAT or MFE fiscal
   module. It reads "YELSAT.CFG" in the working directory, loads the wrapper
   library of the configured model by file name (ysat.h; the wrapper loads
   the module maker's library), numbers the sessions of every module call
   ("SAT_SESSAO.CFG"), sends each operation with the configured activation
   code, and checks and where it can repairs the module's answer: an empty
   answer, a busy answer and an answer of another session are replaced
   through a session query (ConsultarNumeroSessao), and when that fails the
   wrapper is unloaded and loaded again.

   Every function exists for an explicit facade object (YELSAT_p_*, made by
   YELSAT_p_cria) and most also for one process-wide object (the plain forms,
   between YELSAT_inicializa and YELSAT_finaliza); the session counter is
   process-wide in both cases. Called without an object, they answer
   YELSAT_ERRO_SEM_BIBLIOTECA.

   Answers: every operation hands the module's answer to the caller in a new
   string buffer through `out` (result 0, and for TrocarCodigoDeAtivacao also
   25229 and 25230); the caller frees it with DYNSTR_destroi. With any other
   result *out is null. `info`, when not null, is the address of an empty XML
   handle that receives a document "YSAT_INFO" with the children "cod" and
   "mensagemSEFAZ" taken from the answer; a handle holding a document
   receives nothing.

   The activation code is never logged. Log lines go to the SAT channel
   (ysatlog.h) under the tag "YELSAT". Waits sleep on the calling thread.
   Nothing is locked: one thread makes every call. */
#ifndef YV_YELSAT_H
#define YV_YELSAT_H

#include <stdint.h>
#include <time.h>

#include "dynbind.h"
#include "dynstr.h"
#include "yelsatresp.h"
#include "yxml.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of the facade. */
#define YELSAT_OK 0
#define YELSAT_ERRO_CRIA_DYNBIND 25200        /* binder set for the wrapper not created */
#define YELSAT_ERRO_REGISTRA_BIBLIOTECA 25201 /* wrapper library not registered */
#define YELSAT_ERRO_SEM_BIBLIOTECA 25202      /* no wrapper loaded (or no facade object) */
#define YELSAT_ERRO_REGISTRA_FUNCAO 25203     /* function slot not registered */
#define YELSAT_ERRO_PEGA_FUNCAO 25204         /* wrapper library not opened or symbol missing */
#define YELSAT_ERRO_SEM_CODIGO_ATIVACAO 25205 /* CODIGO_ATIVACAO missing */
#define YELSAT_ERRO_MODELO 25206              /* MODELO_SAT missing or not in the model table */
#define YELSAT_ERRO_CRIA_DICIONARIO 25207
#define YELSAT_ERRO_RESPOSTA_NULA 25208       /* the wrapper gave no answer */
#define YELSAT_ERRO_CRIA_RESPOSTA 25209       /* answer buffer not created (or no out) */
#define YELSAT_ERRO_COMANDO 25210             /* unknown command number, or a number field past an int */
#define YELSAT_ERRO_MEMORIA_COMANDO 25211
#define YELSAT_ERRO_SERIE_SEM_INFO_SAT 25212  /* "info_sat" missing */
#define YELSAT_ERRO_SEM_NSERIE 25213
#define YELSAT_ERRO_MEMORIA_CONTEXTO 25214    /* facade object not allocated */
#define YELSAT_ERRO_RESPOSTA_DIFERE 25215     /* answer differs from the session query's */
#define YELSAT_ERRO_VENDA_PARSE 25216
#define YELSAT_ERRO_VENDA_SIGNAC 25217
#define YELSAT_ERRO_VENDA_SERIALIZA 25218
#define YELSAT_ERRO_CANCELAMENTO_PARSE 25219
#define YELSAT_ERRO_CANCELAMENTO_SIGNAC 25220
#define YELSAT_ERRO_CANCELAMENTO_SERIALIZA 25221
#define YELSAT_ERRO_TESTE_PARSE 25222
#define YELSAT_ERRO_TESTE_SIGNAC 25223
#define YELSAT_ERRO_TESTE_SERIALIZA 25224
#define YELSAT_ERRO_TROCA_RECUSADA 25229      /* the module did not answer 18000 */
#define YELSAT_ERRO_SEM_NOVO_CODIGO 25230
#define YELSAT_ERRO_CODIGO_DIFERE 25231       /* activation code differs from the configured one */
#define YELSAT_ERRO_BASE64_VAZIO 25232
#define YELSAT_ERRO_BASE64_MEMORIA 25233
#define YELSAT_ERRO_SEM_CONFIG 25234          /* "YELSAT.CFG" missing or empty */
#define YELSAT_ERRO_DH_SEM_INFO_SAT 25235     /* "info_sat" missing */
#define YELSAT_ERRO_SEM_DH_ATUAL 25236
#define YELSAT_ERRO_DH_ATUAL_FORMATO 25237    /* not exactly 14 digits */
#define YELSAT_ERRO_DH_ATUAL_CONVERSAO 25238
#define YELSAT_ERRO_CONSULTA_11003 25239      /* the session query answered 11003 */
#define YELSAT_ERRO_CONSULTA_11098 25240      /* still 11098 after three queries */
#define YELSAT_ERRO_ESTENDIDO_SEM_VENDA 25241 /* "pagamentos"/"EnviarDadosVenda" missing */
#define YELSAT_ERRO_ESTENDIDO_SEM_RESPOSTA 25242
#define YELSAT_ERRO_SESSAO_DIVERGENTE 25243   /* another session's answer not set right */
/* The parser's codes 25225 to 25228 are in yelsatresp.h; the wrapper's start
   codes (ysat.h) and the Base64 decoder's codes pass through. */

/* Option bits of OPCOES. */
#define YELSAT_OPC_SEM_COMPARACAO 1u /* no answer comparison, even with bit 4 */
#define YELSAT_OPC_SEM_ARQ_DIF 2u    /* the comparison writes no difference files */
#define YELSAT_OPC_COMPARA 4u        /* checked answers are compared with a session query's */
#define YELSAT_OPC_SEM_RECARGA 8u    /* the wrapper is never reloaded */

/* The facade object. Fields are set by the start and read by the
   operations; callers read them through the functions below. Texts always
   end with a NUL. Waits of 0 or less take their defaults. */
typedef struct YELSAT_CONTEXTO {
  DYNBIND_ctrl* binder;          /* holds the wrapper; null while none is loaded */
  int32_t modelo;                /* row of the model table, -1 when none */
  char nome_modelo[50];          /* MODELO_SAT as configured */
  char codigo_ativacao[50];      /* CODIGO_ATIVACAO */
  char layouts[30];              /* LAYOUTS */
  char signAC[350];              /* kept for the POS; empty at start */
  int32_t nivel_log;             /* NIVEL_LOG */
  uint32_t opcoes;               /* OPCOES, YELSAT_OPC_* */
  int32_t trata_xx98;            /* wrapper information 2 */
  int32_t cmd_estendido;         /* wrapper information 4 */
  int32_t recarga_proibida;      /* wrapper information 5 */
  int64_t ms_recarga_biblioteca; /* wrapper information 6 */
  int64_t ms_recarga;            /* MS_RECARGA */
  int64_t ms_vazio;              /* MS_VAZIO */
  int64_t ms_sessao_divergente;  /* MS_SESSAO_DIVERGENTE */
  int64_t ms_consulta;           /* MS_CONSULTA */
  int64_t ms_xx98;               /* MS_XX98 */
  char versao_biblio_fabric[50]; /* wrapper information 3 */
} YELSAT_CONTEXTO;

/* "YELSAT 1.11.0". */
extern const char YELSAT_texto_id_versao[];
const char* YELSAT_versao_da_biblioteca(void);

/* ---- The facade object ---- */

/* A zeroed object into *ctx. 0; 25214 no memory (or null ctx). */
int YELSAT_p_cria(YELSAT_CONTEXTO** ctx);
/* Unloads the wrapper if one is loaded and frees the object; null allowed. */
void YELSAT_p_destroi(YELSAT_CONTEXTO* ctx);
/* The same, clearing the caller's pointer; nothing when it is null. */
void YELSAT_p_ptr_destroi(YELSAT_CONTEXTO** ctx);

/* Start: reads "YELSAT.CFG" (CODIGO_ATIVACAO, MODELO_SAT, LAYOUTS,
   NIVEL_LOG, OPCOES, MS_XX98, MS_RECARGA, MS_VAZIO, MS_SESSAO_DIVERGENTE,
   MS_CONSULTA), loads the model's wrapper, starts it and reads its
   capabilities; a wrapper still loaded is unloaded first. A number setting
   is read whole (blanks around and a sign allowed); one that is no number
   ("950x", "abc", empty) or past its field (32 bits for NIVEL_LOG, 0 to
   4294967295 for OPCOES, 64 bits for the waits) keeps its start value, as a
   missing key does; LAYOUTS past 29 characters keeps the default, and
   CODIGO_ATIVACAO past 49 counts as missing (25205). A capability answer
   past its field reads as 0. 0; 25234, 25205,
   25206, 25207 configuration; 25200, 25201, 25202, 25203, 25204 loading;
   the wrapper's own start codes. */
int YELSAT_p_inicializa(YELSAT_CONTEXTO* ctx);
/* Stops and unloads the wrapper. 0; 25202 for a null object. */
int YELSAT_p_finaliza(YELSAT_CONTEXTO* ctx);

/* The process-wide object: YELSAT_inicializa creates it (25214) or reuses
   it and starts it; it exists until YELSAT_finaliza, which also unloads the
   wrapper. */
int YELSAT_inicializa(void);
int YELSAT_finaliza(void);

/* The next session number, 1..999999, saved in "SAT_SESSAO.CFG" before it
   is answered; the first of a process follows the saved one, or is random
   when none is saved (or the saved one is no session number: not 1 to
   999999, or no number). */
int YELSAT_pega_nSessao(void);

/* The wrapper's information text for a code (ysat.h) in a new string
   buffer; an empty answer reads as the configured layouts for code 1 and as
   "0" for codes 2, 4, 5 and 6. 0; 25208 null answer; 25209; 25202. */
int YELSAT_p_le_info(YELSAT_CONTEXTO* ctx, DYNSTR** out, int codigo);

/* Answer the previous value; a negative argument changes nothing. */
int YELSAT_p_muda_nivel_log(YELSAT_CONTEXTO* ctx, int nivel);
int YELSAT_p_muda_opcoes(YELSAT_CONTEXTO* ctx, int opcoes);

/* The signature of the commercial application put into sales: at most 349
   characters kept; null changes nothing. */
void YELSAT_guarda_signAC(const char* signAC);
void YELSAT_p_guarda_signAC(YELSAT_CONTEXTO* ctx, const char* signAC);
const char* YELSAT_pega_signAC(void);
const char* YELSAT_p_pega_signAC(YELSAT_CONTEXTO* ctx);

/* The model's name as the table writes it, or the configured text when the
   model is not in the table. */
const char* YELSAT_pega_modelo_sat(void);
const char* YELSAT_p_pega_modelo_sat(YELSAT_CONTEXTO* ctx);
const char* YELSAT_p_pega_versao_biblio_fabric(YELSAT_CONTEXTO* ctx);
int YELSAT_p_pega_suporte_cmd_estendido(YELSAT_CONTEXTO* ctx);
/* 0 when codigo is the configured activation code, else 25231. */
int YELSAT_p_valida_codigo_de_ativacao(YELSAT_CONTEXTO* ctx, const char* codigo);

/* Writes the element "YELSAT_CONFIG" (MODELO, BIBLIO, ESTEND) into the
   document being written in the handle; the XML layer's code of opening or
   closing the element. */
int YELSAT_monta_xml_config(YXML** xml);
int YELSAT_p_monta_xml_config(YELSAT_CONTEXTO* ctx, YXML** xml);

/* ---- Operations: the public SAT function set, sent with the session
   number given and the configured activation code. 0 or a failure code
   (above); 25202, 25203, 25204 when the wrapper function cannot be bound.
   Checked operations (the sale, its cancellation, the operational status)
   compare the answer's session with the one sent. ---- */

int YELSAT_p_AtivarSAT(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, int subcomando,
                       const char* cnpj, int cuf);
int YELSAT_p_ComunicarCertificadoICPBRASIL(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao,
                                           const char* certificado);
int YELSAT_p_EnviarDadosVenda(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, const char* venda);
/* The extended sale: extra passes through to the wrapper, which writes the
   module's answer into the document of saida; 25241, 25242, or the
   wrapper's own nonzero result. */
int YELSAT_p_EnvDadosVendaEstendido(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao,
                                    const char* venda, void* extra, YXML** saida);
int YELSAT_p_CancelarUltimaVenda(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, const char* chave,
                                 const char* cancelamento);
int YELSAT_p_ConsultarSAT(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);
int YELSAT_p_TesteFimAFim(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, const char* venda);
int YELSAT_p_ConsultarStatusOperacional(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);
/* Asks for the answer of session `consultada`; no session, busy or
   difference checks. */
int YELSAT_p_ConsultarNumeroSessao(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, int consultada);
int YELSAT_p_ConfigurarInterfaceDeRede(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao,
                                       const char* configuracao);
int YELSAT_p_AssociarAssinatura(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, const char* cnpj,
                                const char* assinatura);
int YELSAT_p_AtualizarSoftwareSAT(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);
int YELSAT_p_ExtrairLogs(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);
int YELSAT_p_BloquearSAT(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);
int YELSAT_p_DesbloquearSAT(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);
/* When the module answers 18000 the new code is written into "YELSAT.CFG"
   (owner-only) and used from then on; 25229 another answer, 25230 no new
   code, both with the answer in *out. */
int YELSAT_p_TrocarCodigoDeAtivacao(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao, int opcao,
                                    const char* novo_codigo, const char* confirmacao);
int YELSAT_p_ConsultarUltimaSessaoFiscal(YELSAT_CONTEXTO* ctx, DYNSTR** out, YXML** info, int sessao);

/* The same on the process-wide object. */
int YELSAT_x_AtivarSAT(DYNSTR** out, YXML** info, int sessao, int subcomando, const char* cnpj, int cuf);
int YELSAT_x_ComunicarCertificadoICPBRASIL(DYNSTR** out, YXML** info, int sessao, const char* certificado);
int YELSAT_x_EnviarDadosVenda(DYNSTR** out, YXML** info, int sessao, const char* venda);
int YELSAT_x_CancelarUltimaVenda(DYNSTR** out, YXML** info, int sessao, const char* chave,
                                 const char* cancelamento);
int YELSAT_x_ConsultarSAT(DYNSTR** out, YXML** info, int sessao);
int YELSAT_x_TesteFimAFim(DYNSTR** out, YXML** info, int sessao, const char* venda);
int YELSAT_x_ConsultarStatusOperacional(DYNSTR** out, YXML** info, int sessao);
int YELSAT_x_ConsultarNumeroSessao(DYNSTR** out, YXML** info, int sessao, int consultada);
int YELSAT_x_ConfigurarInterfaceDeRede(DYNSTR** out, YXML** info, int sessao, const char* configuracao);
int YELSAT_x_AssociarAssinatura(DYNSTR** out, YXML** info, int sessao, const char* cnpj, const char* assinatura);
int YELSAT_x_AtualizarSoftwareSAT(DYNSTR** out, YXML** info, int sessao);
int YELSAT_x_ExtrairLogs(DYNSTR** out, YXML** info, int sessao);
int YELSAT_x_BloquearSAT(DYNSTR** out, YXML** info, int sessao);
int YELSAT_x_DesbloquearSAT(DYNSTR** out, YXML** info, int sessao);
int YELSAT_x_TrocarCodigoDeAtivacao(DYNSTR** out, YXML** info, int sessao, int opcao, const char* novo_codigo,
                                    const char* confirmacao);

/* ---- Command strings: "<number>|<session, not used>|<fields>..." with at
   most six fields; each command takes a fresh session number and the
   configured activation code.
     1 AtivarSAT: 2 subcommand, 4 CNPJ, 5 UF code
     2 ComunicarCertificadoICPBRASIL: 3 certificate
     3 EnviarDadosVenda: 3 sale XML, signAC put in (25216-25218); the
       extended sale when the wrapper offers it and extra and saida are given
     4 CancelarUltimaVenda: 3 access key, 4 cancellation XML with signAC
       (25219-25221)
     5 ConsultarSAT   6 TesteFimAFim: 3 sale XML with signAC (25222-25224)
     7 ConsultarStatusOperacional   8 ConsultarNumeroSessao: 3 session
     9 ConfigurarInterfaceDeRede: 3   10 AssociarAssinatura: 3 CNPJ, 4 signature
     11 AtualizarSoftwareSAT  12 ExtrairLogs  13 BloquearSAT  14 DesbloquearSAT
     15 TrocarCodigoDeAtivacao: 2 current code (when given it must be the
        configured one, 25231), 3 option, 4 new code, 5 confirmation
     30 command 3 with the sale in Base64 in field 3 (25232, 25233, the
        decoder's codes)
   Any other number: 25210; so is a number field (the command, or fields 2
   and 5 of 1, 3 of 8 and 15) past an int, with nothing sent and no session
   number taken (no number reads as 0). A sale without infCFe/ide/signAC is sent as it
   was parsed and written again. ---- */
int YELSAT_processa_comando(const char* comando, DYNSTR** out, YXML** info);
int YELSAT_p_processa_comando(YELSAT_CONTEXTO* ctx, const char* comando, DYNSTR** out, YXML** info);
int YELSAT_p_processa_cmd_estendido(YELSAT_CONTEXTO* ctx, const char* comando, DYNSTR** out, YXML** info,
                                    void* extra, YXML** saida);

/* ---- The operational status as XML ---- */

/* Runs ConsultarStatusOperacional (command 7) and writes into the document
   being written in xml the element "info_sat" with MODELO, BIBLIO, ESTEND
   and one child per answer field (numeroSessao, EEEEE, mensagem, cod,
   mensagemSEFAZ, NSERIE, ... ESTADO_OPERACAO; at most 28). 0 or the
   operation's code. */
int YELSAT_le_e_monta_status_operacional(YXML** xml);
int YELSAT_p_le_e_monta_status_operacional(YELSAT_CONTEXTO* ctx, YXML** xml);
int YELSAT_p_pega_status_operacional(YELSAT_CONTEXTO* ctx, YXML** xml, YXML** info);

/* From a loaded document whose root holds "info_sat": NSERIE into buf (at
   most tamanho-1 characters and a NUL). 0; 25212 no info_sat; 25213 no
   NSERIE (or no buffer). */
int YELSAT_extrai_numero_de_serie_de_status_operacional(YXML** xml, char* buf, int tamanho);
/* DH_ATUAL ("YYYYMMDDhhmmss", local time) as seconds since 1970. 0; 25235
   no info_sat; 25236 no DH_ATUAL; 25237 not exactly 14 digits; 25238 no
   such moment (a field out of its range, 30 February, an hour the local
   clock skips) or no address. *segundos is written only on 0. */
int YELSAT_extrai_DH_ATUAL_de_status_operacional(YXML** xml, time_t* segundos);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
