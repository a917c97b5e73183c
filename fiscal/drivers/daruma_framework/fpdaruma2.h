/* The Daruma second-generation fiscal-printer driver (libyvfpdaruma2): the
   fiscal-printer interface over Daruma's framework library
   "libDarumaFramework.so", loaded by file name and bound function by
   function on first use. The frame's interface (quadro2.h) is exported as
   well; this header adds the brand's data and operations.
   Every operation runs on the POS thread; nothing is locked. Results are
   the interface's codes (fpshared.h, quadro2.h). */
#ifndef YV_FPDARUMA2_H
#define YV_FPDARUMA2_H

#include <stdint.h>

#include "bin.h"
#include "fpshared.h"
#include "quadro2.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of this driver besides those of fpshared.h and quadro2.h. */
enum {
  FPDARUMA2_SEM_MEMORIA = 42,    /* the information cache cannot be allocated */
  FPDARUMA2_SEM_BUFFER = 44,     /* no memory for the last Z reduction's data */
  FPDARUMA2_SEM_PAPEL = 11,      /* paper out (or low, with the option PAPEL=) */
  FPDARUMA2_MECANISMO = 71,      /* printer mechanism fault */
  FPDARUMA2_FALHA = 12,          /* printer failure */
  FPDARUMA2_TAMPA = 16,          /* printer cover open */
  FPDARUMA2_SEM_DIA_LIVRE = 5    /* the fiscal memory has no free day */
};

/* The identified printer: model 1..10 and its print columns (0 before the
   version is read), and the interface code of the framework's last mapped
   answer. */
extern int32_t FPDARUMA2_modelo_ecf;
extern int32_t FPDARUMA2_colunas_ecf;
extern int32_t FPDARUMA2_ultima_falha;
/* The management report type the report opening uses by default (1). */
extern int32_t FPDARUMA2_tipo_relger;
/* The unit of an item whose own unit is not letters only ("UN"). */
extern char FPDARUMA2_unidade_do_item[4];
/* Part of the interface; never written by this driver. */
extern char FPDARUMA2_retornado[QUADRO2_TAM_RETORNADO];

int32_t* FPDARUMA2_aponta_colunas_ecf(void);
int32_t* FPDARUMA2_aponta_tipo_relger(void);
int32_t* FPDARUMA2_aponta_ultima_falha(void);
char* FPDARUMA2_aponta_unidade_do_item(void);

/* One tax position as this driver's ECFIF_le_tributacao answers it (13
   bytes): the kind (QUADRO2_ALIQUOTA_*), the name ("T1700", "S0500", "F1",
   ...) and the rate "dd.dd", each NUL-terminated. */
typedef struct {
  uint8_t tipo;
  char nome[6];
  char taxa[6];
} __attribute__((packed)) FPDARUMA2_aliquota;

/* Start options "FPDARUMA1_<key>", the key's letters in any case: 1 for
   every text with the prefix (an unknown key is consumed without effect);
   every other text goes to FPSHARED_tratou_argumento. */
int ECFIF_tratou_argumento(const char* opcao);

/* The day's opening: a pending daylight-saving change, the COO-initial file
   "DRMCOOIN.TXT", the framework's session and, with ECFIF_inicio_dia_com_lx,
   the X reading. */
int ECFIF_abre(void);
/* ECFIF_abre, then the management report; the report's failure counts as
   success. */
int ECFIF_abre_com_relat(void);
/* Closes the framework's port when its session is open; the binding stays. */
void ECFIF_fim_protocolo(void);
/* The application's identity, printed by the printer (at most 42
   characters); kept once per process. 2 for a null text. */
int ECFIF_id_aplicacao(const char* texto);

/* The version answer (24 bytes in ECFIF_retornado), read from the printer
   while ECFIF_versao_firmware is 0; identifies the model. */
int ECFIF_versao(void);
/* The fabrication answer (18 bytes of packed BCD in ECFIF_retornado). */
int ECFIF_le_fabricacao(void);
/* Fills a 100-byte record in the layout of ECFIF_cfg, reading the version
   again; 30 when the ECF number, the day's date or the COO is not its
   digits (the record is then left as it was). */
int ECFIF_le_configuracao(unsigned char* cfg);
/* Information item `codigo` as text into buffer (at least 97 bytes); mode 0
   keeps the counters read by earlier calls, any other mode reads afresh.
   Repeated every 5 s while the printer cannot answer, at most 15 times
   (then its last failure); 15 for an item the
   driver does not know, 19 for a tax position that does not exist, 2 for a
   null buffer, 30 for an answer that is not the number, date or block its
   item stands for (a letter or blank in it, shorter or longer than its
   width). The buffer is written only on success. */
int ECFIF_le_info_modo(char* buffer, int codigo, int modo);
/* The printer's state code, asked until it answers, every 5 s, at most 15
   times (1 no fiscal day, 2 free, 3 fiscal receipt, 4 non-fiscal receipt,
   5 ..., 9 report): 0, 2 for a null pointer, or the last failure. */
int ECFIF_le_estado_do_ecf(unsigned char* estado);
/* The sensors (5 bytes of 0 or 1 in ECFIF_retornado: drawer, paper out, no
   document in the station, and two further printer flags). */
int ECFIF_le_sensores(void);
int ECFIF_le_selec_sensores(int selecao);
/* The periodic check: 0, 11 paper, 71 mechanism, 12 failure, 16 cover. */
int ECFIF_verifica(void);
/* Tax position 0..21 into *registro: 2 for a null record, 19 above 21, 30
   for a rate table of another length or a rate that is not 4 digits (the
   record is written only on success). */
int ECFIF_le_tributacao(int indice, FPDARUMA2_aliquota* registro);
/* Non-fiscal operation n (0..19): byte 0 = 2, then its name and a NUL. */
int ECFIF_le_cnf(int indice, unsigned char* saida);
/* Payment form n (0..19): its name (at most 15 characters) and a NUL. */
int ECFIF_le_forma_de_pagamento(int indice, char* saida);
/* 0, or 5 when the fiscal memory has no free day (an answer that is no
   count of 4 digits is taken as no answer: 0). */
int ECFIF_mf_dia_livre(void);
/* 0 truncation, 1 or 2 rounding of quantity times price. */
int ECFIF_modo_multiplicacao(void);
/* The item limit (option MAXIMO_DE_ITENS=, 999 outside 1..999). */
int ECFIF_maximo_de_itens(void);
int ECFIF_max_itens_anteriores(void);

/* The X reading; the Z reduction with its clock correction (option
   ACERTA_RELOGIO); the printer's clock (8 bytes of packed BCD in
   ECFIF_retornado); the last Z reduction's data into tabela_rz. */
int ECFIF_leitura_x(void);
int ECFIF_reducao_z(void);
int ECFIF_le_relogio(void);
int ECFIF_le_rz(BIN8* tabela_rz, int n);
/* 1: the data of a Z reduction can be read, also before it. */
int ECFIF_pode_ler_rz(void);
int ECFIF_pode_ler_dados_antes_da_rz(void);

/* ---- The fiscal sale ----
   Values are digit texts in cents, quantities with 3 implied decimals. */

/* Opens the fiscal receipt, with the consumer's texts when a tax id is given
   (each may be null). */
int FPDARUMA2_inicia_cf(const char* cpf_cnpj, const char* nome, const char* endereco);
/* One item; a failure the item count shows made counts as success. 2 for a
   code longer than 14 characters past its leading zeros (14 in all with
   REGITEM_1LINHA), which the framework's field would cut. */
int FPDARUMA2_registra_item(const char* codigo, const char* descricao, const char* quantidade,
                            const char* unidade, const char* preco, const char* aliquota);
/* Descriptive line k (0..3) of the next item; 19 for another k. */
int ECFIF_descritivo(int indice, const char* texto);
int ECFIF_desc_item_pos(int posicao, const char* valor);
int ECFIF_acresc_item_pos(int posicao, const char* valor);
/* A discount on the last item sold. */
int ECFIF_desconto_item(const char* valor);
int ECFIF_desconto_subtot(const char* valor);
int ECFIF_acresc_subtot(const char* valor);
/* 0 (logged only). */
int ECFIF_guarda_subtotal(const char* texto);
int ECFIF_imprime_total(const char* texto);
/* Payment with the form of 1-based index `indice`; texts may be null. */
int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);
/* Closes the receipt with the promotional lines. */
int ECFIF_fim_venda(void);
int ECFIF_canc_it_posic(int posicao);
int ECFIF_canc_cupom(void);
int ECFIF_canc_anterior(void);
/* 0 when the last document can be cancelled, else 1. */
int ECFIF_pode_canc_anterior(void);
/* 0, 0 and 1. */
int ECFIF_pode_desc_item(void);
int ECFIF_pode_acres_item(void);
int ECFIF_suporta_desc_item_pos(void);
int ECFIF_abre_gaveta(void);

/* ---- Documents and text ---- */

/* The management report of type FPDARUMA2_tipo_relger or the number in
   "YRELATG.TMP". */
int ECFIF_abre_relatorio(void);
int ECFIF_c85_abrir_relatorio(int tipo);
int ECFIF_fim_relat(void);
/* 1. */
int ECFIF_tem_relger(void);
/* Non-fiscal receipt of operation `indice`; 1 and 2 (withdrawal and
   supply) are made whole by ECFIF_fim_cnf. Their registrations add up; a
   value that is not digits, or a sum the framework's field cannot hold (10
   digits, with 3 value decimals the sum times 10), answers 2 and leaves the
   sum. Their closing answers the framework's failure and keeps the sum for
   ECFIF_repete; a zero value, or nothing registered, cancels instead.
   ECFIF_inicia_cnf and ECFIF_registra_em_cnf answer 2 for an operation
   above 20; a call refused for its arguments keeps nothing (neither the
   operation nor the value of the closing and ECFIF_repete). */
int ECFIF_inicia_cnf(unsigned indice);
int ECFIF_registra_em_cnf(unsigned indice, const char* valor);
int ECFIF_fim_cnf(void);
/* The linked receipt of the next recorded payment. */
int ECFIF_cnf_vinculado(void);
int ECFIF_fim_cnf_vinc(void);
int ECFIF_copia_de_cnf_vinculado(void);
int FPDARUMA2_cnfcd_reimpressao(void);
/* The linked receipt's second copy. */
int FPDARUMA2_cnfcd_segunda_via(void);
/* A line gathered for the open report or linked receipt (24 when the full
   buffer cannot be printed). */
int ECFIF_imprime_linha(const char* texto);
/* A line in double width, printed at once. */
int ECFIF_imprime_expandido(const char* texto);
/* Empty lines; below 1 six, the lines printed and the paper cut. */
int ECFIF_espaceja(int linhas);
/* 0 (logged only). */
int ECFIF_linha_marcacao(int n);
int ECFIF_consiste_linha(const char* texto);
/* 0 (logged only): no fiscal-memory state, sensor summary or
   authentication-document check behind them on this printer. */
int ECFIF_mf_estat(void);
int ECFIF_sensores_ok(void);
int ECFIF_tem_doc_autent(void);
/* 15. */
int ECFIF_inicio_nao_icms(void);
int ECFIF_mf_em_disco(void* caracter, void* progresso);
int ECFIF_mf_em_disco_por_data(void* caracter, void* progresso, const char* faixa, int modo);
int ECFIF_mf_em_disco_por_reducao(void* caracter, void* progresso, const char* faixa, int modo);

/* ---- Memories taken out of the printer ----
   Each moves the framework's file to `caminho` (82 when it cannot be moved)
   and sets *quantos to 0 when given; the unused argument and `n` (logged)
   are the interface's. */
/* The fiscal memory's binary download. */
int ECFIF_binMF_em_arq(const char* caminho, int* quantos, void* ignorado, int n);
/* The detail memory's binary download by dates or by COO range. */
int ECFIF_binMFD_por_data(const char* caminho, int* quantos, void* ignorado, int n, const char* inicio,
                          const char* fim);
int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, void* ignorado, int n, const char* inicio,
                         const char* fim);
/* The legal detail-memory file by COO range (by dates: the frame's
   ECFIF_AC1704_por_data, n 1 the TDM file). */
int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, void* ignorado, int n, const char* inicio,
                         const char* fim);

/* ---- Document station, CMC-7 and barcodes ----
   Only the FS2100T has a document station; the cheque, ejection,
   authentication and CMC-7 entries always answer 0 (failures are logged and
   shown to the operator). A cheque whose date is not DDMMYY or DDMMYYYY
   digits is not printed. ECFIF_le_cmc7 reads nothing: an empty text (2 for
   a null buffer or a size below 1). */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3);
int ECFCHQ_cancela_cheque(void);
int ECFIF_autenticacao(const char* texto);
int ECFIF_le_cmc7(char* saida, int tamanho);
/* 15 with the option PROIBE_BARSCAN, else 0. */
int ECFIF_permite_imprimir_barscanras(void);
/* A barcode (type 1 EAN-8, 2 EAN-13, 3 Code 39, 4 Code 128, 5 Codabar,
   6 ITF; 0 the option TIPO_BARSCAN=) in the open report or linked receipt:
   2 for a bad code, 24 with neither open. */
int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
