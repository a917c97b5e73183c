/* The Bematech fiscal-printer driver libyvfpbematech2, a plug-in the POS
   loads by file name: the fiscal-printer interface (quadro2.h for what every
   second-generation driver shares) carried out through Bematech's own fiscal
   library "libbemafiscal.so.7", which the driver loads on its first call and
   binds function by function.
   Start-up: the options through ECFIF_tratou_argumento, the persistent block
   restored through ECFIF_aponta_nvmem, then ECFIF_abre. Every operation opens
   the connection to the printer itself when it is closed, and learns the
   printer's model family the first time; ECFIF_fim_protocolo closes it. A
   failed operation can be run again with ECFIF_repete.
   Results: 0 success; the printer's answers mapped to the interface codes
   (1 to 28); the codes below; 20900 and up when the maker's library or one
   of its functions cannot be bound (quadro2.h). */
#ifndef YV_FPBEMATECH2_H
#define YV_FPBEMATECH2_H

#include <stdint.h>

#include "fpshared.h"
#include "quadro2.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of this driver besides the printer's own. */
enum {
  FPBEMATECH2_SEM_PAPEL = 11,          /* paper out (or low paper with ECFBEMATECH_PAPEL set) */
  FPBEMATECH2_EM_ERRO = 12,            /* the printer reports an error state */
  FPBEMATECH2_Z_PENDENTE = 16,         /* ECFIF_verifica: a Z reduction is due */
  FPBEMATECH2_DIA_FECHADO = 18,        /* ECFIF_verifica: the day was closed by a Z reduction */
  FPBEMATECH2_SEM_STATUS = 34,         /* the printer status could not be read */
  FPBEMATECH2_RECUSADO = 36,           /* the printer refused the command (NAK) */
  FPBEMATECH2_SEM_IMPRESSORA = 39,     /* model not answered or not known */
  FPBEMATECH2_SEM_RESPOSTA = 40,       /* port not opened, or the printer does not answer */
  FPBEMATECH2_PAROU = 41,              /* the printer stopped answering */
  FPBEMATECH2_FALHA_STATUS = 42,       /* the status read failed */
  FPBEMATECH2_ACK_INESPERADO = 43      /* an unexpected acknowledgement (connection dropped) */
};

/* Printer columns, set when the model is known (0 before). */
extern int32_t FPBEMATECH2_colunas_ecf;
/* Default management-report type, 1. */
extern int32_t FPBEMATECH2_tipo_relger;
/* The last interface code the driver made of a maker's answer. */
extern int32_t FPBEMATECH2_ultima_falha;
/* Default item unit, "UN". */
extern char FPBEMATECH2_unidade_do_item[3];

int32_t* FPBEMATECH2_aponta_colunas_ecf(void);
int32_t* FPBEMATECH2_aponta_tipo_relger(void);
int32_t* FPBEMATECH2_aponta_ultima_falha(void);
char* FPBEMATECH2_aponta_unidade_do_item(void);

/* Takes the options "ECFBEMATECH_<key>" (the prefix in any case): the flags
   ACERTA_RELOGIO, ATIVA_TRANSMISSAO_SEFAZ, DESATIVA_CORTE_EM_DOCUMENTO,
   EMITE_RELAT_TIPO_60_MESTRE and GAVETA_FECHADA, and MAXIMO_DE_ITENS=,
   MULTIPLIC=, PAPEL= (0 refuses only without paper and warns on low paper,
   any other value refuses on low paper too), TIPO_BARSCAN=, ALTURA_BARSCAN=,
   LARGURA_BARSCAN= with a decimal value. Every option with the prefix is
   consumed (1), also when no key matches; any other goes to
   FPSHARED_tratou_argumento and its answer is returned. */
int ECFIF_tratou_argumento(const char* opcao);

/* Opens the printer and the fiscal day: the COO-initial file "BMTCOOIN.TXT"
   (the printer's COO + 1) is written when missing; with
   EMITE_RELAT_TIPO_60_MESTRE the MFD models open the day with the maker's
   day opening, else with ECF_INICIO_DIA_COM_LX an X reading is printed
   (this driver has no X reading yet: the opening then answers 15).
   0, or the failure (the persistent block unchanged). */
int ECFIF_abre(void);

/* ECFIF_abre, then a management report (none yet in this driver); a failure
   of the report counts as success. */
int ECFIF_abre_com_relat(void);

/* Closes the connection to the printer. */
void ECFIF_fim_protocolo(void);

/* The periodic check, up to three passes: 0 normal, 16 Z reduction due,
   18 day already closed, else the failure (paper, connection, printer). */
int ECFIF_verifica(void);

/* The 24-byte version answer in ECFIF_retornado (ECFIF_tam_retorno 24) and
   the firmware in ECFIF_versao_firmware. The printer is asked once; later
   calls answer 0 with the same 24 bytes. */
int ECFIF_versao(void);

/* Programs the application identification (up to 84 characters) once per
   process: 0, 2 for a null text, or the failure (tried again next call).
   Models without the function answer 0. */
int ECFIF_id_aplicacao(const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
