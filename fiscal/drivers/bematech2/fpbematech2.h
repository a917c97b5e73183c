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
#include "bin.h"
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
   day opening, else with ECF_INICIO_DIA_COM_LX an X reading is printed.
   0, or the failure (the persistent block unchanged). */
int ECFIF_abre(void);

/* ECFIF_abre, then a management report (ECFIF_abre_relatorio); a failure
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

/* ---- State, configuration and tables ---- */

/* State codes of ECFIF_le_estado_do_ecf. */
enum {
  FPBEMATECH2_ESTADO_SEM_MOVIMENTO = 1,  /* no document, no movement, the day not open */
  FPBEMATECH2_ESTADO_LIVRE = 2,          /* no document open */
  FPBEMATECH2_ESTADO_CUPOM = 3,          /* a fiscal receipt is open */
  FPBEMATECH2_ESTADO_NAO_FISCAL = 4,     /* a non-fiscal receipt is open */
  FPBEMATECH2_ESTADO_VINCULADO = 5,      /* a linked non-fiscal receipt is open */
  FPBEMATECH2_ESTADO_CUPOM_TOTAL = 6,    /* a fiscal receipt is open and totalled */
  FPBEMATECH2_ESTADO_RELATORIO = 9,      /* a management report is open */
  FPBEMATECH2_ESTADO_DIA_FECHADO = 51,   /* the day was closed by a Z reduction */
  FPBEMATECH2_ESTADO_INCOERENTE = 52     /* the driver's document does not fit the printer */
};

/* The state code into *estado. The printer is asked until it answers, every
   5 s with the notice "Lendo estado ECF" (motive 3, cleared after), at most
   15 times; the driver's open document and day state follow what the
   printer reports. 0; 2 for a null pointer; the last failure (40 with the
   port refused) after the 15th try; 20900 and up at once when the maker's
   library cannot be bound (that never heals). */
int ECFIF_le_estado_do_ecf(unsigned char* estado);

/* The five sensor bytes into ECFIF_retornado (ECFIF_tam_retorno 5), all
   selected: [0] drawer open (0x02; inverted by ECFBEMATECH_GAVETA_FECHADA),
   [1] paper out (0x04), [2] 1 (0x10), [3] 1 in the operation mode '0'
   (0x01), [4] 0 (0x08). Bytes not selected are 0. Asked until the printer
   answers, every 5 s with the notice "Lendo sensores", at most 15 times. 0,
   the last failure, or 20900 and up at once. */
int ECFIF_le_sensores(void);
int ECFIF_le_selec_sensores(int selecao);

/* Fills the 100-byte configuration record (ECFIF_configuracao of fpshared.h):
   version, fabrication answer, ECF number, state, movement date and COO in
   packed BCD, brand and model blank-padded to 20. Up to three tries; 0, 2
   for a null pointer, or the third failure. */
int ECFIF_le_configuracao(unsigned char* cfg);

/* The 18-byte fabrication answer in ECFIF_retornado (ECFIF_tam_retorno 18),
   packed BCD: fabrication number, CRO, CRZ, 0009, 0010, Z reductions left,
   0000, Z reductions in all. 0 or the failure (repeated by ECFIF_repete). */
int ECFIF_le_fabricacao(void);

/* Tax position indice (0..15 rates, 16..21 totalisers) into *registro; a
   position without a rate is QUADRO2_ALIQUOTA_VAZIA with 0. 2 for a null
   record; 19 for a position the printer does not have (the older models
   stop at 18). */
int ECFIF_le_tributacao(int indice, registro_aliquota* registro);

/* Name of non-fiscal totaliser indice (0..8 on the older models, 0..29 on
   the others): saida[0] = 2, then the name (at most 16 characters, empty
   when the position is free) and a NUL; 18 bytes. 2 for a null pointer, 19
   outside the table. */
int ECFIF_le_cnf(int indice, unsigned char* saida);

/* Name of payment form indice (0..49 on the older models, 0..19 on the
   others; at most 16 characters and a NUL, empty when the form is free).
   2 for a null pointer, 19 outside the table. */
int ECFIF_le_forma_de_pagamento(int indice, char* saida);

/* No document for authentication waits: 0. */
int ECFIF_tem_doc_autent(void);

/* ---- The fiscal sale ----
   Values are digit texts with 2 implied decimals (1250 = 12,50), quantities
   with 3 (1000 = 1,000); a value that is not digits, or too long for the
   printer's field, answers 2. Each operation keeps its arguments so that
   ECFIF_repete runs it again after a failure. Failures the printer may have
   carried out all the same (a lost answer) are checked against the printer
   and answered 0 when it did. */

/* Opens the fiscal receipt with the consumer's tax id, name and address
   (each may be null), after the paper check; the stored consumer data and
   payment records are cleared. 11 or 12 for paper out or low; 0 when the
   printer has the receipt open already. ECFIF_inicio_venda (quadro2.h)
   opens it with the data of ECFIF_identifica_consumidor. */
int FPBEMATECH2_inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco);

/* Registers one item: code, description (the descriptive lines of
   ECFIF_descritivo follow it), quantity, unit (letters; else
   FPBEMATECH2_unidade_do_item, else "UN"), unit price, tax code. 2 before
   the printer's model is known, or for a code longer than the maker's field
   past its leading zeros (13 on the older models, 14 on the others). The descriptive lines are cleared once the
   item is registered. */
int FPBEMATECH2_registra_item(const char* codigo, const char* descricao, const char* quantidade,
                              const char* unidade, const char* preco, const char* aliquota);

/* Descriptive line 0..3 of the next item (index 0 with an empty text clears
   all four). Always 0. */
int ECFIF_descritivo(int indice, const char* texto);

/* Discount on the last item sold. */
int ECFIF_desconto_item(const char* valor);
/* Discount or surcharge on the item at position (from 1); 15 on the older
   models. */
int ECFIF_desc_item_pos(int posicao, const char* valor);
int ECFIF_acresc_item_pos(int posicao, const char* valor);
/* Discount or surcharge on the subtotal. */
int ECFIF_desconto_subtot(const char* valor);
int ECFIF_acresc_subtot(const char* valor);
/* Cancels the item at position 1..999 (2 outside). */
int ECFIF_canc_it_posic(int posicao);
/* Cancels the current receipt; the previous one. */
int ECFIF_canc_cupom(void);
int ECFIF_canc_anterior(void);
/* Subtotal and total, up to three tries each; the texts are only logged. */
int ECFIF_guarda_subtotal(const char* texto);
int ECFIF_imprime_total(const char* texto);

/* A payment on form indice (from 1, at most 49) of valor, with two texts
   printed on the payment line (first on the printer's columns, second on the
   rest of 80). A zero value answers 0 with nothing paid when no value was
   kept for the document, else 2. In a non-fiscal receipt the driver keeps
   itself, the payment only adds to the document's total. Payments that can
   take a linked receipt are kept for it (the last 50). */
int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);

/* Closes the receipt with the promotional lines of ECFIF_publicit (a line
   beginning with '!' printed wide), which are cleared; with a non-fiscal
   receipt open, closes that one instead. */
int ECFIF_fim_venda(void);

/* Capability answers. 1 when the previous receipt can be cancelled (also
   when the printer cannot be reached). */
int ECFIF_pode_canc_anterior(void);
/* 1 on the older models and when the printer cannot be reached, else 0. */
int ECFIF_pode_desc_item(void);
int ECFIF_pode_acres_item(void);
/* 1 on the MFD and CV0909 models, else 0. */
int ECFIF_suporta_desc_item_pos(void);
/* Items a cancellation reaches back: 100 on the older models (and when the
   printer cannot be reached), else 300. */
int ECFIF_max_itens_anteriores(void);
/* ECFBEMATECH_MAXIMO_DE_ITENS= when 1..999, else 999. */
int ECFIF_maximo_de_itens(void);
/* ECFBEMATECH_MULTIPLIC= less 1 when 1..3, else 0. */
int ECFIF_modo_multiplicacao(void);

/* ---- Non-fiscal documents and management reports ----
   Each clears the repetition code and sets its own on a failure, so that
   ECFIF_repete runs it again with the saved index, value or report type. */

/* Starts a non-fiscal receipt of index (the withdrawals and supplies the
   driver keeps itself send nothing until ECFIF_fim_cnf). */
int ECFIF_inicia_cnf(unsigned indice);
/* Registers valor on index in the open non-fiscal receipt: 2 for a zero
   value, 1 when none is open. */
int ECFIF_registra_em_cnf(unsigned indice, const char* valor);
/* Closes the non-fiscal receipt (the fiscal one when that is open) with the
   promotional lines; a kept receipt of zero value is cancelled. The
   printer's refusal of a kept receipt is answered and its value kept for
   ECFIF_repete: the printer has no document of it to close or cancel. */
int ECFIF_fim_cnf(void);
/* Opens the linked receipt of the newest recorded payment, the next older
   when the printer refuses it; 1 with no payment recorded. */
int ECFIF_cnf_vinculado(void);
/* Closes the linked receipt (the report when the printer has one open). */
int ECFIF_fim_cnf_vinc(void);
/* Reprint and second copy of the last linked receipt (15 on the older
   models). */
int ECFIF_copia_de_cnf_vinculado(void);
int FPBEMATECH2_cnfcd_reimpressao(void);
int FPBEMATECH2_cnfcd_segunda_via(void);
/* 1 when the printer has management reports (MFD and CV0909 models). */
int ECFIF_tem_relger(void);
/* Opens a management report of the type (its last two digits). */
int ECFIF_c85_abrir_relatorio(int tipo);
/* Opens the report of the type in the first line of "YRELATG.TMP" (one or
   two digits), else FPBEMATECH2_tipo_relger. */
int ECFIF_abre_relatorio(void);
/* Closes the report (the linked receipt when the printer has one open). */
int ECFIF_fim_relat(void);
/* Keeps a line for the open report or linked receipt (sent as one text
   before 511 bytes are passed, and before a closing); 2 while the column
   count is unknown. */
int ECFIF_imprime_linha(const char* texto);
/* Prints a line in double width at once, after the kept lines. */
int ECFIF_imprime_expandido(const char* texto);
/* 15; the other two do nothing and answer 0. */
int ECFIF_inicio_nao_icms(void);
int ECFIF_consiste_linha(const char* texto);
int ECFIF_linha_marcacao(int n);

/* ---- Drawer, document station, barcodes and paper ---- */

/* Opens the cash drawer. Repeated by ECFIF_repete. */
int ECFIF_abre_gaveta(void);
/* Authenticates the document in the station (number 1..99, else 1, on the
   newer families; the text without its markers, at most 47 characters). The
   operator is told to insert and to remove it; a failure is logged and
   answered 0. ECFIF_autenticacao is FPBEMATECH2_autenticacao(0, texto). */
int FPBEMATECH2_autenticacao(int numero, const char* texto);
int ECFIF_autenticacao(const char* texto);
/* The cheque's CMC-7 line, 36 characters, into saida (at least 37 bytes):
   2 for a bad or short buffer, 69 on a printer without a reader; a reader
   failure is logged and answered 0 with saida untouched. */
int ECFIF_le_cmc7(char* saida, int tamanho);
/* Prints a cheque (date DDMMYY or DDMMYYYY; value digits, two decimals):
   always 0, ECFIF_retornado's first three bytes tell which texts were
   placed. A date or value that cannot be read prints nothing. */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3);
/* Ejects the cheque: always 0. */
int ECFCHQ_cancela_cheque(void);
/* 15 on the older families, which print no barcode; else 0. */
int ECFIF_permite_imprimir_barscanras(void);
/* A barcode (type 1 EAN-8, 2 EAN-13, 3 Code 39, 4 Code 128, 5 Codabar,
   6 ITF; 0 the option TIPO_BARSCAN=) in the open report or linked receipt:
   2 for a bad code, 24 with neither open. texto is only logged. */
int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* texto);
/* Empty lines in the open report or linked receipt; below 1, three lines,
   the pending lines sent and the paper cut. 0 with no such document open. */
int ECFIF_espaceja(int linhas);

/* ---- The fiscal memory (MF) and the detail memory (MFD) ----
   The printed readings, the readings into a file, the MFD mirror and the
   legal file by date are the frame's entries (quadro2.h); the mirror and the
   legal file are signed with the key pair in the file named by
   ECFBEMATECH_CHAVE_PAF=<file> (83 without a valid one). */

/* The legal MFD file by COO (the first six characters of each): moved to
   the caller's path (82 when it cannot be); *quantos set to 0. */
int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, void* ignorado, int tipo, const char* inicio,
                         const char* fim);
/* Binary downloads of the fiscal memory and of the MFD by dates ddmmyyyy
   or COOs (at most 9 characters), moved to the caller's path: 15 on the
   older families, 2 for limits of another length (*quantos untouched), 82
   when the download cannot be moved. n is only logged. */
int ECFIF_binMF_em_arq(const char* caminho, int* quantos, const void* ignorado, int n);
int ECFIF_binMFD_por_data(const char* caminho, int* quantos, const void* ignorado, int n, const char* inicio,
                          const char* fim);
int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, const void* ignorado, int n, const char* inicio,
                         const char* fim);
/* 5 when the fiscal memory has no room for another day; 0 otherwise, also
   when the printer cannot be asked. */
int ECFIF_mf_dia_livre(void);
/* 0. */
int ECFIF_mf_estat(void);
/* 15. */
int ECFIF_mf_em_disco(void* caracter, void* progresso);
int ECFIF_mf_em_disco_por_data(void* caracter, void* progresso, const char* faixa, int modo);
int ECFIF_mf_em_disco_por_reducao(void* caracter, void* progresso, const char* faixa, int modo);

/* ---- Readings, the Z reduction and the clock ---- */

/* The X reading (after the paper check); through the serial port. */
int ECFIF_leitura_x(void);
int FPBEMATECH2_leitura_x_pela_serial(void);
/* The Z reduction: a paper failure only delays it 15 s; "BMTCOOIN.TXT"
   receives the COO + 2; with ECFBEMATECH_ACERTA_RELOGIO the printer's clock
   is moved toward the computer's by at most 293 s (a printer ahead waits
   first). FPBEMATECH2_DIA_FECHADO counts as success. */
int ECFIF_reducao_z(void);
/* The last reduction's data into the caller's table of 120 values (n is
   not used); 44 without memory. */
int ECFIF_le_rz(BIN8* tabela_rz, int n);
/* 1 both. */
int ECFIF_pode_ler_rz(void);
int ECFIF_pode_ler_dados_antes_da_rz(void);
/* The 8-byte clock answer in ECFIF_retornado (see ECFIF_le_datalida). */
int ECFIF_le_relogio(void);
/* 0. */
int ECFIF_sensores_ok(void);

/* ---- Information ---- */

/* The longest information reply: code 46, two header lines on twice the
   printer's widest column count, and a NUL. */
#define FPBEMATECH2_TAM_INFO 97

/* Information item codigo as text into buffer (FPBEMATECH2_TAM_INFO bytes):
   0, 15 for a code the model has not, 19 for a tax position past the
   printer's, 2 for a null buffer with a nonzero code. Mode 0 reuses the
   totals read by the last call; any other mode (and ECFIF_le_info) reads
   them fresh. While the printer does not answer the reading is tried again
   every 5 s with the notice "Lendo informacao", at most 15 times, and the
   last failure is answered. */
int ECFIF_le_info_modo(char* buffer, int codigo, int modo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
