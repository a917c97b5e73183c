/* The SAT wrapper interface YSAT_*: what every wrapper library exports to
   the SAT facade (libyvsat), which loads one of them by file name. A wrapper
   serves one module model: YSAT_inicializa registers the model maker's
   library, each YSAT_<function> binds that function of the public SAT
   function set on first use and forwards the call unchanged, and
   YSAT_le_info answers fixed capability texts for the model.

   Answer texts belong to the maker's library (or to the wrapper for
   YSAT_le_info) and stay valid until the next call into it; nobody frees
   them. A null answer means the function could not be bound (the maker's
   library is missing or lacks it) or the maker answered null.

   Not every wrapper exports everything: YSAT_ConsultarUltimaSessaoFiscal is
   missing in libyvsat_bematech, libyvsat_tanca and libyvsat_daruma,
   YSAT_le_info in libyvsat_bematech, and only the two MFE wrappers
   (libyvsat_gertec_mfe, libyvsat_elgin_mfe) export the two MFE functions.
   No wrapper of this system exports YSAT_EnvDadosVendaEstendido; the facade
   binds it by name for wrappers that offer the extended sale. Nothing is
   locked: one thread makes every call. */
#ifndef YV_YSAT_H
#define YV_YSAT_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

struct YXML;

/* Start codes. */
#define YSAT_OK 0
#define YSAT_ERRO_CRIA_DYNBIND 23501 /* the binder set cannot be created */
#define YSAT_ERRO_REGISTRA 23502     /* the maker's library cannot be registered */

/* Information codes of YSAT_le_info. */
#define YSAT_INFO_LAYOUTS 1        /* accepted layout versions, "00.07|00.08" */
#define YSAT_INFO_TRATA_XX98 2     /* "1": the facade handles the busy answers */
#define YSAT_INFO_VERSAO 3         /* version text of the maker's library */
#define YSAT_INFO_CMD_ESTENDIDO 4  /* "1": the extended sale is offered */
#define YSAT_INFO_RECARGA_PROIBIDA 5 /* "1": the facade never reloads the wrapper */
#define YSAT_INFO_MS_RECARGA 6     /* wait before a reload, milliseconds */

/* Registers the maker's library (opened at the first binding). 0, 23501,
   23502. A second call while started changes nothing and answers 0. */
int YSAT_inicializa(void);
/* Closes the maker's library; every later call answers null until the next
   YSAT_inicializa. Nothing when not started. */
void YSAT_termina(void);

/* The capability text for an information code (YSAT_INFO_*), empty for a
   code without an answer; null only for YSAT_INFO_VERSAO when the maker's
   version function answers null. */
const char* YSAT_le_info(int codigo);

/* The public SAT function set, forwarded unchanged. */
const char* YSAT_AtivarSAT(int sessao, int subcomando, const char* codigo_ativacao, const char* cnpj, int cuf);
const char* YSAT_ComunicarCertificadoICPBRASIL(int sessao, const char* codigo_ativacao, const char* certificado);
const char* YSAT_EnviarDadosVenda(int sessao, const char* codigo_ativacao, const char* dados_venda);
const char* YSAT_CancelarUltimaVenda(int sessao, const char* codigo_ativacao, const char* chave,
                                     const char* dados_cancelamento);
const char* YSAT_ConsultarSAT(int sessao);
const char* YSAT_TesteFimAFim(int sessao, const char* codigo_ativacao, const char* dados_venda);
const char* YSAT_ConsultarStatusOperacional(int sessao, const char* codigo_ativacao);
const char* YSAT_ConsultarNumeroSessao(int sessao, const char* codigo_ativacao, int sessao_consultada);
const char* YSAT_ConfigurarInterfaceDeRede(int sessao, const char* codigo_ativacao, const char* configuracao);
const char* YSAT_AssociarAssinatura(int sessao, const char* codigo_ativacao, const char* cnpj,
                                    const char* assinatura);
const char* YSAT_AtualizarSoftwareSAT(int sessao, const char* codigo_ativacao);
const char* YSAT_ExtrairLogs(int sessao, const char* codigo_ativacao);
const char* YSAT_BloquearSAT(int sessao, const char* codigo_ativacao);
const char* YSAT_DesbloquearSAT(int sessao, const char* codigo_ativacao);
const char* YSAT_TrocarCodigoDeAtivacao(int sessao, const char* codigo_ativacao, int opcao, const char* novo_codigo,
                                        const char* confirmacao);
const char* YSAT_ConsultarUltimaSessaoFiscal(int sessao, const char* codigo_ativacao);

/* The MFE wrappers only. */
const char* YSAT_ConsultarStatusOperacionalMFE(int sessao, const char* codigo_ativacao);
const char* YSAT_ConfigurarInterfaceDeRedeMFE(int sessao, const char* codigo_ativacao, const char* configuracao);

/* The extended sale (see above): sends the sale with a pointer of the
   caller's passed through, and writes the module's answer into the output
   document (element resposta under pagamentos/EnviarDadosVenda below its
   root). 0 or the wrapper's failure code. */
int YSAT_EnvDadosVendaEstendido(int sessao, const char* codigo_ativacao, const char* dados_venda, void* extra,
                                struct YXML** saida);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
