/* The Epson fiscal-printer driver libyvfpepson2, a plug-in the POS loads by
   file name: the fiscal-printer interface (quadro2.h for what every
   second-generation driver shares) carried out through Epson's own fiscal
   library "libInterfaceEpson.so.4", which the driver loads on its first call
   and binds function by function.
   The library offers two generations of calls: the models TM-T800F and
   TM-T900F (FPEPSON2_modelo_ecf 9 and 10) are driven with its SCU calls,
   every other model, and every printer before its model is known, with the
   first generation.
   Start-up: the options through ECFIF_tratou_argumento, the persistent block
   (2355 bytes) restored through ECFIF_aponta_nvmem, then ECFIF_abre. Every
   operation opens the connection to the printer itself when it is closed;
   ECFIF_fim_protocolo closes it. A failed operation can be run again with
   ECFIF_repete.
   Results: 0 success; the printer's error codes mapped to the interface
   codes (1 to 28); the codes below; 1177 for an error code no table knows;
   20900 and up when the maker's library or one of its functions cannot be
   bound (quadro2.h). */
#ifndef YV_FPEPSON2_H
#define YV_FPEPSON2_H

#include <stdint.h>

#include "bin.h"
#include "fpshared.h"
#include "quadro2.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of this driver besides the printer's own. */
enum {
  FPEPSON2_DECIMAIS = 1,          /* the printer works with decimals the driver cannot scale to */
  FPEPSON2_SEM_PAPEL = 11,        /* paper out (or near its end with FPEPSON1_PAPEL= set) */
  FPEPSON2_EM_ERRO = 12,          /* the printer reports a failure state */
  FPEPSON2_DIA = 16,              /* ECFIF_verifica: the fiscal day needs attention (a Z reduction) */
  FPEPSON2_SEM_STATUS = 34,       /* the error of a failed call could not be read */
  FPEPSON2_SEM_IMPRESSORA = 39,   /* the model could not be identified */
  FPEPSON2_SEM_RESPOSTA = 40,     /* the port could not be opened */
  FPEPSON2_SEM_MEMORIA = 44,      /* a buffer could not be allocated */
  FPEPSON2_MECANISMO = 71,        /* the printer's mechanism reports a failure */
  FPEPSON2_ARQ_NAO_ABERTO = 81    /* the tax-rate file cannot be opened */
};

/* Line width of the printer in characters: 0 until the model is identified
   (50 when the printer does not report one), never above 51. */
extern int32_t FPEPSON2_colunas_ecf;
/* Default management-report type, 1. */
extern int32_t FPEPSON2_tipo_relger;
/* The last interface code the mapping made of a maker's error (177 while
   and after a call that succeeded or whose error no table knows). */
extern int32_t FPEPSON2_ultima_falha;
/* Default item unit, "UN" (up to 3 letters). */
extern char FPEPSON2_unidade_do_item[4];
/* Model number of the printer: 1 TM-H6000 FB, 2 TM-H6000 FBII, 3 TM-H6000
   FBIII, 4 TM-T81 FBII, 5 TM-T81 FBIII, 6 TM-T88 FB, 7 TM-T88 FBII, 8 TM-T88
   FBIII, 9 TM-T800F, 10 TM-T900F; 0 until identified. */
extern int32_t FPEPSON2_modelo_ecf;
/* A buffer of the interface, the one ECFIF_buffer_protocolo points to; the
   driver never writes or reads it. */
extern char FPEPSON2_retornado[QUADRO2_TAM_RETORNADO];

int32_t* FPEPSON2_aponta_colunas_ecf(void);
int32_t* FPEPSON2_aponta_tipo_relger(void);
int32_t* FPEPSON2_aponta_ultima_falha(void);
char* FPEPSON2_aponta_unidade_do_item(void);

/* ---- Session ---- */

/* Takes the options "FPEPSON1_<key>" (the prefix in any case): the flags
   ACERTA_RELOGIO, AUTENT_POR_CIMA, ATIVA_LOG (the maker's own log switched
   on at each connection), ATIVA_TRANSMISSAO_SEFAZ, CODPROD_SEM_ZEROS_ESQUERDA
   (SCU item codes without leading zeros), DESATIVA_CORTE_EM_DOCUMENTO,
   GAVETA_FECHADA (the drawer sensor read inverted), REGITEM_1LINHA (items on
   one line when no descriptive line is stored), PROIBE_BARSCAN; and with a
   decimal value MAXIMO_DE_ITENS=, MULTIPLIC=, PAPEL= (nonzero: paper near its
   end is refused too), TIPO_BARSCAN=, ALTURA_BARSCAN= (64), LARGURA_BARSCAN=
   (2). Every option with the prefix is consumed (1), also when no key
   matches; any other goes to FPSHARED_tratou_argumento and its answer is
   returned. */
int ECFIF_tratou_argumento(const char* opcao);

/* Opens the fiscal day: the COO-initial file "EPSCOOIN.TXT" (the printer's
   COO + 1, without leading zeros or line end) is written when missing, then
   the printer's day opening. 0 (no document open, day open in the block),
   or the failure. */
int ECFIF_abre(void);

/* Closes the connection to the printer. */
void ECFIF_fim_protocolo(void);

/* The periodic check: 11 paper out (or near its end with PAPEL= set; else a
   notice "Pouco papel"), 71 mechanism failure, 12 failure state, 16 when
   the fiscal day needs a Z reduction, else 0 or the failure of the day
   read. */
int ECFIF_verifica(void);

/* Identifies the printer: the 24-byte version answer in ECFIF_retornado
   (ECFIF_tam_retorno 24) and the firmware as four BCD digits in
   ECFIF_versao_firmware. The printer is asked while ECFIF_versao_firmware is
   0; later calls answer 0 with the same 24 bytes. 39 when the model is not
   known or its data cannot be read; 30 for a firmware text that is not
   "dd.dd.dd" (nothing kept). */
int ECFIF_versao(void);

/* Keeps the application identification (up to 84 characters): 0, or 2 for
   a null text. */
int ECFIF_id_aplicacao(const char* texto);

/* ---- State, configuration and tables ---- */

/* State codes of ECFIF_le_estado_do_ecf. */
enum {
  FPEPSON2_ESTADO_SEM_DIA = 1,        /* no fiscal day open */
  FPEPSON2_ESTADO_LIVRE = 2,          /* idle */
  FPEPSON2_ESTADO_CUPOM = 3,          /* fiscal coupon open */
  FPEPSON2_ESTADO_NAO_FISCAL = 4,     /* non-fiscal receipt open (also a withdrawal or supply the driver keeps) */
  FPEPSON2_ESTADO_VINCULADO = 5,      /* linked receipt open */
  FPEPSON2_ESTADO_CUPOM_TOTAL = 6,    /* fiscal coupon totalled or in payment */
  FPEPSON2_ESTADO_CUPOM_FIM = 7,      /* fiscal coupon closing */
  FPEPSON2_ESTADO_RELATORIO = 9       /* management report open */
};

/* The state code into *estado; the driver's open document and day state
   follow what the printer reports. The printer is asked until it answers,
   every 5 s with the notice "Lendo estado ECF" (motive 3, cleared after),
   at most 15 times. 0; 2 for a null pointer; the last failure (40 with the
   port refused) after the 15th try; 20900 and up at once when the maker's
   library cannot be bound (that never heals). */
int ECFIF_le_estado_do_ecf(unsigned char* estado);

/* The five sensor bytes into ECFIF_retornado (ECFIF_tam_retorno 5), each 0
   or 1, selected by the bits: [0] drawer open (0x02; inverted by
   GAVETA_FECHADA), [1] paper out (0x04), [2] a document sensor not covered
   (0x10), [3] the printer's mode flag (0x01), [4] a mechanism failure
   (0x08). Bytes not selected are 0.
   ECFIF_le_sensores selects all (31). Up to three tries; 0 or the printer's
   own result of the last. */
int ECFIF_le_sensores(void);
int ECFIF_le_selec_sensores(int selecao);

/* Fills the 100-byte configuration record (ECFIF_configuracao of fpshared.h):
   the version answer read again, the fabrication answer, ECF number, state,
   day date and COO in packed BCD, brand and model blank-padded to 20. 0, 2
   for a null pointer, or the failure (30 for an ECF number, day or COO the
   printer answered that is none); the record is written only with 0. */
int ECFIF_le_configuracao(unsigned char* cfg);

/* The 18-byte fabrication answer in ECFIF_retornado (ECFIF_tam_retorno 18),
   packed BCD: fabrication number, CRO, CRZ, owner changes left, 0010, Z
   reductions left, 0000, Z reductions in all (3650 on the SCU models, else
   3500). 0 or the failure (repeated by ECFIF_repete); 44 out of memory. */
int ECFIF_le_fabricacao(void);

/* Tax position indice into *registro: 0..17 the printer's rates (a free
   position is QUADRO2_ALIQUOTA_VAZIA with 0), 18..23 the totalisers F, I, N,
   FS, IS, NS (codes with "1" on the SCU models), rate "00.00". 2 for a null
   record; 19 outside 0..23; 30 for a row whose rate is not four digits.
   The record is written only with 0. */
int ECFIF_le_tributacao(int indice, registro_aliquota* registro);

/* Name of non-fiscal totaliser indice (0..19, on the SCU models 0..29):
   saida[0] = 2, then the name (at most 16 characters, empty when the
   position is free) and a NUL; 18 bytes. 2 for a null pointer, 19 outside
   the table. */
int ECFIF_le_cnf(int indice, unsigned char* saida);

/* Name of payment form indice (0..19; at most 16 characters and a NUL,
   empty when the form is free). 2 for a null pointer, 19 outside. */
int ECFIF_le_forma_de_pagamento(int indice, char* saida);

/* ---- The fiscal sale ----
   Values are digit texts with 2 implied decimals (1250 = 12,50), quantities
   with 3 (1500 = 1,500); the driver scales them to the printer's decimals
   (1 when it works with others than 2 or 3). A value that is not digits, or
   too long for the maker's field, answers 2 and changes nothing (neither
   the kept arguments nor what ECFIF_repete runs). Each operation keeps its
   arguments so that ECFIF_repete runs it again after another failure. Failures the
   printer may have carried out all the same are checked against the printer
   and answered 0 when it did. */

/* Opens the fiscal coupon with the consumer's tax id, name and address
   (each may be null); the stored consumer data and the payment records are
   cleared. 0 also when the printer has the coupon open already.
   ECFIF_inicio_venda (quadro2.h) opens it with the data of
   ECFIF_identifica_consumidor. */
int FPEPSON2_inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco);

/* Registers one item: code, description (the descriptive lines of
   ECFIF_descritivo follow it), quantity, unit (letters; else
   FPEPSON2_unidade_do_item, else "UN"), unit price, tax code. 2 for a zero
   or too long price, a code longer than 14 characters (past its leading
   zeros where the field is zero-filled), or before the line width is known. The descriptive
   lines are cleared once the item is registered. */
int FPEPSON2_registra_item(const char* codigo, const char* descricao, const char* quantidade,
                           const char* unidade, const char* preco, const char* aliquota);

/* Descriptive line 0..3 of the next item (index 0 with an empty text clears
   all four). Always 0. */
int ECFIF_descritivo(int indice, const char* texto);

/* Discount or surcharge on the item at a position (the TM-H6000 FBIII,
   TM-T81 FBIII, TM-T88 FBIII and SCU models; the others apply it to the
   last item); on the subtotal. 2 for a zero or too long value. */
int ECFIF_desc_item_pos(int posicao, const char* valor);
int ECFIF_acresc_item_pos(int posicao, const char* valor);
int ECFIF_desconto_subtot(const char* valor);
int ECFIF_acresc_subtot(const char* valor);
/* Cancels the item at a position. */
int ECFIF_canc_it_posic(int posicao);
/* Cancels the last document; the current coupon. */
int ECFIF_canc_anterior(void);
int ECFIF_canc_cupom(void);
/* Only logged: 0. */
int ECFIF_guarda_subtotal(const char* texto);
int ECFIF_imprime_total(const char* texto);

/* A payment on form indice (1..20) of valor with two texts for the payment
   line. A zero value answers 0 with nothing paid when no value was kept for
   the document, else 2. Payments of a form that takes a linked receipt are
   kept for it (the last 20). A payment the printer refused (on SCU also
   with an error that maps to 1) is answered and not counted as paid. */
int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);

/* Closes the coupon with the promotional lines of ECFIF_publicit (a line
   beginning with '!' printed in double size), which are cleared. */
int ECFIF_fim_venda(void);

/* The CF-e search key of the coupon with the COO into chave (46 bytes: 45
   characters and a NUL): the maker's own result; 15 on the first-generation
   models, 2 for a null text or a COO longer than 15 characters. */
int ECFIF_le_chave_de_busca_cfe_por_coo(const char* coo, char* chave);

/* Capability answers. 0 when the last document cannot be cancelled (kinds 1
   and 24), 1 when it can or the printer cannot be reached, or the failure of
   the read. */
int ECFIF_pode_canc_anterior(void);
/* 0. */
int ECFIF_pode_acres_item(void);
int ECFIF_pode_desc_item(void);
/* 1 on the models that take a position (see ECFIF_desc_item_pos), else 0. */
int ECFIF_suporta_desc_item_pos(void);
/* 1: management reports are offered. */
int ECFIF_tem_relger(void);
/* FPEPSON1_MAXIMO_DE_ITENS= when 1..999, else 999 (both). */
int ECFIF_maximo_de_itens(void);
int ECFIF_max_itens_anteriores(void);
/* The multiplication mode: MULTIPLIC= less 1 when 1..3, else 0; the
   TM-H6000 FBIII, TM-T81 FBIII and TM-T88 FBIII report their own. */
int ECFIF_modo_multiplicacao(void);
/* 15 with FPEPSON1_PROIBE_BARSCAN, else 0. */
int ECFIF_permite_imprimir_barscanras(void);

/* ---- The fiscal memory (MF) and the detail memory (MFD) ----
   The printed readings, the readings into a file, the MFD reading and the
   legal file by date are the frame's entries (quadro2.h). The downloads
   switch the printer's EAD signing off first; limits longer than 15
   characters and paths longer than 255 answer 2. *quantos is set to 0 once
   the printer took the request. n is only logged. */

/* The whole fiscal memory in binary into the caller's path. */
int ECFIF_binMF_em_arq(const char* caminho, int* quantos, const void* ignorado, int n);
/* The fiscal memory in binary by dates or reductions (TM-T800F and TM-T900F
   only, else 15). */
int ECFIF_binMF_por_data(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                         const char* ultimo);
int ECFIF_binMF_por_crz(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                        const char* ultimo);
/* The detail memory in binary by dates or COOs (15 on the TM-H6000 FB and
   TM-T88 FB). */
int ECFIF_binMFD_por_data(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                          const char* ultimo);
int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                         const char* ultimo);
/* The legal file by COO: 15 (*quantos set to 0). */
int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, void* ignorado, int tipo, const char* primeiro,
                         const char* ultimo);
/* 5 when the fiscal memory has no room for another day; 0 otherwise, also
   when the printer cannot be asked. */
int ECFIF_mf_dia_livre(void);

/* ---- Drawer, document station, barcodes and paper ----
   Only the TM-H6000 FB, FBII and FBIII have a document station, and its
   operations need the layout file "poscheque.dat" in the working directory
   (the operator is told "ArquivoNaoExiste" without it). Each waits until the
   document is taken out; a failure is logged and answered 0. */

/* Opens the cash drawer. Repeated by ECFIF_repete. */
int ECFIF_abre_gaveta(void);
/* Authenticates the document in the station with the text (its markers
   dropped, at most 40 characters): always 0. */
int ECFIF_autenticacao(const char* texto);
/* The cheque's CMC-7 line into saida: 2 for a null buffer or a size below
   1, the session's failure, else 0 (saida filled when the reading fits). */
int ECFIF_le_cmc7(char* saida, int tamanho);
/* Prints a cheque (date DDMMYY or DDMMYYYY; value digits, two decimals;
   texts 1 to 3 share 40 characters): always 0, ECFIF_retornado's first three
   bytes tell which texts were given when the printer was asked. */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3);
/* Ejects the cheque: always 0. */
int ECFCHQ_cancela_cheque(void);
/* A barcode (type 1 EAN-8, 2 EAN-13, 3 Code 39, 4 Code 128, 5 Codabar,
   6 ITF; FPEPSON1_TIPO_BARSCAN= of 1 or more replaces it) in the open report
   or linked receipt: 2 for a bad code, 24 with neither open. The line width
   bounds the code: when no version query read it yet the model is probed
   first (its failure, 39, is the answer), and a width the printer leaves
   unknown answers 2; nothing is printed then. */
int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* texto);
/* Empty lines in the open report or linked receipt; below 1, three lines,
   the pending lines sent and the paper cut. 0 with no such document open. */
int ECFIF_espaceja(int linhas);

/* ---- Non-fiscal documents and management reports ----
   Each clears the repetition code and sets its own on a failure, so that
   ECFIF_repete runs it again with the saved index, value or report type. */

/* Starts a non-fiscal receipt of index (1 withdrawal and 2 supply, which
   the driver keeps itself and sends nothing for until ECFIF_fim_cnf). */
int ECFIF_inicia_cnf(unsigned indice);
/* Registers valor on index (below 21) in the open non-fiscal receipt: 2 for
   a zero, too long or non-digit value or an index past 20, 1 when none is
   open. A withdrawal or supply adds the value up; a sum the maker's field
   cannot hold (11 digits, 13 on SCU, scaled to the printer's decimals)
   answers 2. A call answered 2 or 1 changes nothing: the sum, the index and
   value the closing prints and what ECFIF_repete runs stay as they were. */
int ECFIF_registra_em_cnf(unsigned indice, const char* valor);
/* Closes the non-fiscal receipt (the fiscal coupon when that is open) with
   the promotional lines; a withdrawal or supply prints its sum, or is
   cancelled when its value was zero or nothing was registered. The
   printer's refusal of a withdrawal or supply is answered and the sum kept
   for ECFIF_repete. */
int ECFIF_fim_cnf(void);
/* Opens the linked receipt of the newest recorded payment, the next older
   when the printer refuses it; 1 with no payment left. */
int ECFIF_cnf_vinculado(void);
/* Closes the linked receipt (the report when the printer has one open),
   after the pending lines. */
int ECFIF_fim_cnf_vinc(void);
/* Reprint and second copy of the last linked receipt. */
int FPEPSON2_cnfcd_reimpressao(void);
int FPEPSON2_cnfcd_segunda_via(void);
/* Opens a management report of the type. */
int ECFIF_c85_abrir_relatorio(int tipo);
/* Opens the report of the type in the first line of "YRELATG.TMP" (one or
   two digits), else FPEPSON2_tipo_relger; answers 1 and 16 as 0. */
int ECFIF_abre_relatorio(void);
/* Closes the report (the linked receipt when the printer has one open). */
int ECFIF_fim_relat(void);
/* Keeps a line (cut to the printer's width, an empty one a blank) for the
   open report or linked receipt, sent as one text before 764 bytes would be
   passed and before a closing; 2 while the width is unknown. */
int ECFIF_imprime_linha(const char* texto);
/* Prints a line in double size at once, after the kept lines. */
int ECFIF_imprime_expandido(const char* texto);
/* 15. */
int ECFIF_inicio_nao_icms(void);

/* ---- Readings ---- */

/* Prints the X reading. */
int ECFIF_leitura_x(void);
/* The printer clock into ECFIF_retornado, 8 bytes: day, month, century,
   year, hour, minute, second in packed BCD, then 1 while daylight-saving
   time is in force. 30, ECFIF_retornado as it was, for a clock that is no
   date and time. */
int ECFIF_le_relogio(void);
/* The Z reduction: a paper failure only delays it 15 s; "EPSCOOIN.TXT"
   receives the COO + 2; with FPEPSON1_ACERTA_RELOGIO the printer's clock is
   moved toward the computer's by at most 293 s (a printer ahead waits
   first). A failure counts as success when the Z counter moved, on 18 or
   when the printer then has no fiscal day open; an answer 2 is tried once
   more without the clock. "EPSALIQ.CFG" is applied after it. */
int ECFIF_reducao_z(void);
/* The data of the last Z reduction into the caller's table of 120 values;
   n is the reduction the TM-T800F and TM-T900F are asked for (the other
   models give the last one). Indices it does not write keep their values;
   2 for a null table. */
int ECFIF_le_rz(BIN8* tabela_rz, int n);

/* ---- Information ---- */

/* The longest information reply, with its NUL. */
#define FPEPSON2_TAM_INFO 97

/* Information item codigo as text into buffer (FPEPSON2_TAM_INFO bytes):
   0, 15 for a code the model has not, 2 for a null buffer with a nonzero
   code, 30 for a number the printer answered that is none (a letter or
   blank in it, a field past its width or cut short, a date out of range);
   the buffer is written only with 0. Mode 0 reuses the counters, printer data, tax table and totals read
   since the last call with another mode; any other mode (and ECFIF_le_info)
   reads them afresh. Not retried. */
int ECFIF_le_info_modo(char* buffer, int codigo, int modo);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
