/* The fiscal-printer interface as every second-generation driver exports it
   (libyvfpbematech2, libyvfpepson2, libyvfpdaruma2): the answer buffer of the
   information readers, the persistent state block behind ECFIF_nvmem, the
   repetition of a failed operation and the operations whose behaviour is the
   same in every such driver. Each driver carries this code with its own brand
   values (version text, block size) and its own operations, declared in its
   header.
   Every operation runs on the POS thread; nothing is locked. Texts are
   NUL-terminated and owned by the caller; a null text counts as empty unless
   an operation says otherwise. */
#ifndef YV_QUADRO2_H
#define YV_QUADRO2_H

#include <stdint.h>

#include "fpshared.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of the second-generation drivers besides those of fpshared.h. */
enum {
  QUADRO2_ASSINATURA_RECUSADA = 4,  /* the POS's signing hook refused a produced file */
  QUADRO2_MF_SEM_ESPACO = 5,        /* the fiscal memory has no room for another day */
  QUADRO2_SEM_DOCUMENTO_ABERTO = 24, /* no management report or linked receipt open */
  QUADRO2_ERRO_GRAVACAO = 82,        /* a file of the driver cannot be written */
  QUADRO2_ERRO_LEITURA = 83,         /* a file of the driver cannot be read */
  QUADRO2_VINCULO = 20900,           /* maker's library: no binder; 20900 + the binder's
                                        code: 20901 library not opened, 20902 function missing */
  QUADRO2_RESPOSTA_DESCONHECIDA = 1177 /* an answer of the maker's library no table knows */
};

/* One tax position as ECFIF_le_tributacao answers it (11 bytes). */
typedef struct {
  uint8_t tipo;     /* QUADRO2_ALIQUOTA_* */
  char codigo[4];   /* the position's code text, NUL-padded */
  char taxa[6];     /* the rate as "dd.dd" and a NUL */
} __attribute__((packed)) registro_aliquota;

/* Kinds of a tax position. */
enum {
  QUADRO2_ALIQUOTA_ICMS = 0,
  QUADRO2_ALIQUOTA_F = 4,        /* substitution totaliser */
  QUADRO2_ALIQUOTA_I = 5,        /* exemption totaliser */
  QUADRO2_ALIQUOTA_N = 6,        /* non-taxed totaliser */
  QUADRO2_ALIQUOTA_ISS = 20,
  QUADRO2_ALIQUOTA_ISS_F = 24,
  QUADRO2_ALIQUOTA_ISS_I = 25,
  QUADRO2_ALIQUOTA_ISS_N = 26,
  QUADRO2_ALIQUOTA_VAZIA = 99    /* a position without a rate */
};

/* Size of the fabrication answer that ECFIF_le_fabricacao leaves in
   ECFIF_retornado. */
#define QUADRO2_TAM_FABRICACAO 18

/* Size of ECFIF_retornado; ECFIF_maxtam_resposta (512) of it are usable. */
#define QUADRO2_TAM_RETORNADO 513

/* Answer of the last information reader in the legacy layouts of the
   interface, and the number of valid bytes in it. */
extern char ECFIF_retornado[QUADRO2_TAM_RETORNADO];
extern int32_t ECFIF_tam_retorno;
/* 512. */
extern int32_t ECFIF_maxtam_resposta;
/* Part of the interface; these drivers never write them. */
extern int32_t ECFIF_tam_resposta_ecf;
extern int32_t ECFIF_ultimo_comando;
/* Set by each driver at load (a buffer of its own, or null); never written
   through by the driver. */
extern char* ECFIF_buffer_protocolo;
/* The driver's version text ("ECFIF 1.1.6" in libyvfpbematech2). */
extern char ECFIF_texto_id_versao[13];
/* The driver's persistent state block: its size, id 2, and flags whose bit 0
   the driver sets after every change of the block (it never clears it and
   never saves the block). The POS keeps the block and restores it before the
   first operation. */
extern ECFIF_nvmem_desc ECFIF_nvmem;

/* Accessors: each returns the address of its datum; never null. */
char* ECFIF_aponta_retornado(void);
int32_t* ECFIF_aponta_tam_retorno(void);
int32_t* ECFIF_aponta_ultimo_comando(void);
int32_t* ECFIF_aponta_maxtam_resposta(void);
int32_t* ECFIF_aponta_tam_resposta_ecf(void);
char** ECFIF_aponta_buffer_protocolo(void);
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void);

/* ECFIF_texto_id_versao. */
const char* ECFIF_versao_da_biblioteca(void);

/* 0: these drivers ask for no envelope around commands. */
int ECFIF_envelope_suportado(void);

/* Does nothing. */
void ECFIF_libera_memoria(void);

/* The character (0..255) as it goes to the printer: Latin-1 accented
   letters become their plain letters, other bytes above 127 blanks. */
int ECFIF_ajusta_carac(int c);

/* Not offered by these drivers: 15. */
int ECFIF_final_nao_icms(void);
int ECFIF_canc_desconto(const char* texto);
int ECFIF_cancela(const char* texto);

/* Change is the printer's own business: 0. */
int ECFIF_troco(const char* texto);

/* 1: the consumer can be identified on the fiscal receipt. */
int ECFIF_suporta_id_consumidor(void);

/* Consumer data for the next fiscal receipt, kept in the persistent block:
   tipo 0 empties all three fields, 1 the tax id (up to 20 characters), 2 the
   name (30), 3 the address (79); a null text empties the field; other kinds
   change nothing. Always 0. */
int ECFIF_identifica_consumidor(int tipo, const char* texto);

/* Promotional line k (0..7) printed at the end of the next documents, cut to
   the printer's columns; k = 0 with an empty or null text clears all eight.
   Nothing is kept while the printer's column count is unknown or k is out of
   range. Always 0. */
int ECFIF_publicit(int k, const char* texto);

/* Opens the fiscal receipt with the stored consumer data; the driver's
   result (15 while the driver has no fiscal receipt). */
int ECFIF_inicio_venda(void);
/* ECFIF_inicio_venda; the text is not used. */
int ECFIF_inic_venda_txt(const char* texto);

/* ECFIF_versao with its own log lines and repetition code. */
int ECFIF_apenas_versao(void);

/* Information item `item` as text into buffer: the driver's
   ECFIF_le_info_modo with mode 1 (15 while the driver has none). */
int ECFIF_le_info(char* buffer, int item);

/* Fills ECFIF_cfg once through the driver's configuration reader and keeps
   it while its byte 2 is nonzero (0 at once). When the reader fails the
   record is zeroed but for byte 5 (the printer's columns), byte 7 (1) and
   byte 8 ('-'), and the reader's result is returned; the next call reads
   again. */
int ECFIF_pega_configuracao(void);

/* ---- Around the X and Z readings ----
   Each runs the driver's own reading, report and clock operations (15 while
   the driver has none). */

/* With ECFIF_modo_reducao 1 only notes the Z reduction (0) for
   ECFIF_espera_terminar_reducao, which then makes it once and answers its
   result; it answers 0 when no Z waits. With any other mode the first makes
   the reduction at once and the second answers 0. While a reduction waits,
   the reduction counter of the information readers counts it. */
int ECFIF_rz_sem_esperar(void);
int ECFIF_espera_terminar_reducao(void);

/* The Z reduction, then a management report; the report's failure counts as
   success. Repeated by ECFIF_repete. */
int ECFIF_reducao_z_com_relat(void);

/* The X reading, then a management report; either failure is the result.
   Repeated by ECFIF_repete. */
int ECFIF_leitura_x_com_relat(void);

/* The X reading. */
int ECFIF_leit_x_troca1(void);
int ECFIF_leit_x_troca2(void);

/* The driver's 8-byte clock answer (packed BCD day, month, century, year,
   hour, minute, second, then 1 in daylight-saving time) copied into *saida:
   0, the clock read's failure, 30 for a shorter answer, 2 for a null
   pointer. */
int ECFIF_le_datalida(uint64_t* saida);

/* Switches the printer into or out of daylight-saving time; nothing is sent
   when it is in the wished state already. 0 or the failure. */
int ECFIF_entra_verao(void);
int ECFIF_sai_verao(void);

/* 1 when a Z reduction may be made now, also when the printer cannot be
   asked; 0 when the day's reduction was made already. */
int ECFIF_pode_reduzir(void);

/* Runs again the last operation that failed, with the arguments it kept in
   the persistent block, and returns its result; 0 when no operation failed
   since the library was loaded (the repetition code does not survive a
   restart of the POS). */
int ECFIF_repete(void);

/* ---- The fiscal memory (MF) and the detail memory (MFD) ----
   Each runs the driver's readings (15 while the driver has none). The
   readings into a file remove the file first and set *quantos to 0 when
   quantos is not null; the driver's output goes through ECFIF_assina_paf to
   the caller's path. */

/* Hands the produced file to the POS's signing hook (ECFIF_pfunc_assina_paf),
   which leaves it signed under final_ (4 when the hook answers nonzero);
   without a hook the file is renamed: 82 when it cannot be. */
int ECFIF_assina_paf(const char* produzido, const char* final_);
/* The printed readings: dates ddmmyyddmmyy, reductions as two four-digit
   numbers; complete or simplified. */
int ECFIF_mf_le_por_data(const char* faixa);
int ECFIF_mf_le_simpl_por_data(const char* faixa);
int ECFIF_mf_le_por_reducoes(const char* faixa);
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa);
/* The same readings into the file (modo 1 complete). */
int ECFIF_mf_em_arq_por_data(const char* caminho, int* quantos, const char* faixa, int modo);
int ECFIF_mf_em_arq_por_reducao(const char* caminho, int* quantos, const char* faixa, int modo);
/* The MFD mirror by COO (two six-digit numbers) or by dates ddmmyyddmmyy;
   the reference is not used. */
int ECFIF_mfd_em_arq_por_coo(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mfd_em_arq_por_coo_com_refer(const char* caminho, int* quantos, const char* faixa,
                                       const char* referencia);
int ECFIF_mfd_em_arq_por_data(const char* caminho, int* quantos, const char* faixa);
/* The legal MFD file by dates ddmmyyyy, moved to the caller's path (82 when
   it cannot be). */
int ECFIF_AC1704_por_data(const char* caminho, int* quantos, void* ignorado, int tipo, const char* inicio,
                          const char* fim);
/* 15. */
int ECFIF_mf_aborta_leitura(void);
int ECFIF_mfd_em_disco_por_coo(const char* a, const char* b, const char* c);
int ECFIF_mfd_em_disco_por_data(const char* a, const char* b, const char* c);

/* ---- Cheque back and header ----
   These drivers print nothing on a cheque's back: 61 (logged only). */
int ECFCHQ_usa_verso_cheque(const char* texto1, const char* texto2);
int ECFCHQ_imprime_verso_cheque(const char* texto1, const char* texto2, const char* texto3);
/* The header prints itself with each document: 0 (logged only). */
int ECFIF_cabecalho(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
