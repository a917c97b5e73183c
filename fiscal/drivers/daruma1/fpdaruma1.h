/* The Daruma fiscal-printer driver over the printer's own serial protocol:
   the command transport (FPDARUMA1_exec_argum) with the answer it leaves
   behind, the start options, the persistent block the POS saves and
   restores, the identification of the printer and the configuration record,
   the document state, the printer's tables and the buffered printing of
   lines into reports and linked vouchers.
   A command goes out as its first byte (ESC, FS or GS, by the command
   type), the type byte (when not 0), the command number (when not 0), the
   argument text and a BCC, the XOR of every byte before it; bytes are
   queued one at a time, only while the printer holds DSR active. The
   printer answers ':', a text and CR, and after FS and GS commands a BCC of
   ':' through CR. The answer of an error-checked command (types 'C' and 'F')
   carries the printer's error number at positions 3 to 5 (counted from the
   ':'), which the driver turns into a result code; error 140 asks for the
   command again. The serial port (ECFIF_porta_serial at ECFIF_veloc_serial,
   one stop bit, no parity, 8 bits) is configured by the first exchange and
   again after a time-out.
   Everything runs on the POS thread; every wait calls SERPORT_escalador and
   FPSHARED_escalador. Texts are NUL-terminated and owned by the caller. */
#ifndef YV_FPDARUMA1_H
#define YV_FPDARUMA1_H

#include <stdint.h>

#include "bin.h"
#include "fpshared.h"
/* The entries of the serial drivers' frame that this driver exports too. */
#include "quadro_serial.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes. The printer's own errors come out as the codes of its error
   table (1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 18, 22, 23, 24, 25, 26,
   28, 29, 39), the code also kept in FPDARUMA1_ultima_falha. */
enum {
  FPDARUMA1_OK = 0,
  FPDARUMA1_RECUSADO = 1,             /* state digit not known; a command the
                                         printer kept asking to be repeated */
  FPDARUMA1_ERRO_ARGUMENTO = 2,       /* unknown command type or number; null
                                         buffer or text; no column count yet */
  FPDARUMA1_SEM_PAPEL = 11,
  FPDARUMA1_REDUCAO_PENDENTE = 16,    /* the day must be closed first */
  FPDARUMA1_FORA_DA_TABELA = 19,      /* index outside the table or the answer */
  FPDARUMA1_SEM_DOCUMENTO = 24,       /* lines to print with no report or
                                         linked voucher open */
  FPDARUMA1_MODELO_EM_BRANCO = 29,
  FPDARUMA1_RESPOSTA_CURTA = 30,      /* answer too short, or of another register;
                                         an error number not of three digits */
  FPDARUMA1_TEXTO_LONGO = 32,         /* argument text over 650 characters */
  FPDARUMA1_PORTA_RECUSOU = 36,       /* the serial library refused a byte */
  FPDARUMA1_TEMPO_ESGOTADO = 37,      /* no DSR, ring not drained, no answer */
  FPDARUMA1_MODELO_DESCONHECIDO = 39, /* version or model not read, or not known */
  FPDARUMA1_ERRO_LINHA = 40,          /* time-out after a line error */
  FPDARUMA1_BCC_INVALIDO = 41,        /* wrong BCC; wrong MFD block header; block
                                         not acknowledged */
  FPDARUMA1_SEM_MEMORIA = 44,         /* no exchange buffers; line file not opened */
  FPDARUMA1_ERRO_GRAVACAO = 45,       /* line or block not written; the reader of
                                         the lines or the progress asked to stop */
  FPDARUMA1_RESPOSTA_LONGA = 46,      /* an answer or block over 5119 bytes (the
                                         answer is cleared) */
  FPDARUMA1_SEM_CHEQUE = 61,          /* cheque or back printing not on this model */
  FPDARUMA1_SEM_CMC7 = 69,            /* CMC-7 reading not on this model */
  FPDARUMA1_ERRO_ARQUIVO = 82,        /* the COO-initial file not written */
  FPDARUMA1_ERRO_DESCONHECIDO = 1177  /* a printer error outside its table */
};

/* Command types (the first byte they go out with). */
enum {
  FPDARUMA1_TIPO_STATUS = 6,     /* GS: the status query, no command, no text */
  FPDARUMA1_TIPO_FISCAL = 'F',   /* FS, error-checked */
  FPDARUMA1_TIPO_CONFIG = 'C',   /* FS, error-checked */
  FPDARUMA1_TIPO_REGISTRO = 'R', /* FS: register read, command 200 */
  FPDARUMA1_TIPO_ESPECIAL = 'N'  /* FS */
};

#define FPDARUMA1_TAM_RETORNADO 301
#define FPDARUMA1_TAM_RESPOSTA 5120
#define FPDARUMA1_MAX_ARGUMENTOS 650
#define FPDARUMA1_TAM_NVMEM 2232

/* ---- Transport ---- */

/* The printer's answer as received, NUL-terminated (FPDARUMA1_TAM_RESPOSTA
   bytes): allocated by the first command, freed by ECFIF_libera_memoria and
   ECFIF_fim_protocolo (null then). Its length counts the CR (a NUL in its
   place after ESC commands) and, after FS and GS commands, the BCC. */
extern char* ECFIF_buffer_protocolo;
extern int32_t ECFIF_tam_resposta_ecf;
/* The answer of an error-checked command accepted by the printer, when it
   is at most ECFIF_maxtam_resposta [300] bytes (never more than 300), with a
   NUL; the identification entries write their records here. 0 from the
   start of every exchange. */
extern unsigned char ECFIF_retornado[FPDARUMA1_TAM_RETORNADO];
extern int32_t ECFIF_tam_retorno;
extern int32_t ECFIF_maxtam_resposta;
/* The command number of the last command prepared. */
extern int32_t ECFIF_ultimo_comando;
/* The code of the printer's last error (177 for one outside the table). */
extern int32_t FPDARUMA1_ultima_falha;

/* Runs one command inside the POS envelope: type, command number 0 to 255
   (0: none sent) and the argument text (null: none), each byte but 0xFF
   through ECFIF_ajusta_carac. 0 or a result code: 2 for an unknown type or a
   command outside 0 to 255, 32 for a text over 650 characters, 44 without
   buffers, 30 when the printer's error number is not three digits, 1177
   for an error number outside the printer's table (any of 256 to 999 too),
   or the exchange's failure. The two are one. */
int FPDARUMA1_exec_argum(int tipo, int comando, const char* argumentos);
int FPDARUMA1_exec_argum_(int tipo, int comando, const char* argumentos);
/* Runs again the operation that failed last (6: ECFIF_le_fabricacao), or
   resends the frame of the last command inside the envelope (44 when none
   was ever built). Operations of the driver not built yet answer 15. */
int ECFIF_repete(void);
/* 1: the driver wraps every command in the envelope hook. */
int ECFIF_envelope_suportado(void);
/* Frees the exchange buffers; the next command allocates them again. */
void ECFIF_libera_memoria(void);
/* The packed byte of the answer characters at pos and pos + 1:
   ((first << 4) & 0xFF) + (second & 0x0F); 0 outside the answer buffer. */
unsigned char FPDARUMA1_le_bcd2(int pos);
/* The printer-safe form of one Latin-1 character. */
int ECFIF_ajusta_carac(int caracter);

/* ---- Options, settings and the persistent block ---- */

/* Consumes options beginning with "FPDARUMA1_" (any case): FILTRA_CARACTER=,
   GAVETA_FECHADA, VB, UNIDADE=, PAPEL=, MULTIPLIC=, MODO_VB=, ACERTA_RELOGIO
   (1; an unknown key is consumed with no effect); any other option goes to
   FPSHARED_tratou_argumento, whose answer is returned. */
int ECFIF_tratou_argumento(const char* opcao);

/* Model 1 to 7 (FS600, FS2100T, FS700 H, FS700 M, MACH 1, MACH 2, MACH 3),
   0 until identified; columns (48 once identified); the first payment-form
   index kept for linked vouchers (0 until read); the default management-
   report type [1]; the default item unit ["UND"]. */
extern int32_t FPDARUMA1_modelo_ecf;
extern int32_t FPDARUMA1_colunas_ecf;
extern int32_t FPDARUMA1_indice_fpag_vinc;
extern int32_t FPDARUMA1_tipo_relger;
extern char FPDARUMA1_unidade_do_item[4];

/* A line of the line tables: 1 when used, the text and its NUL. */
typedef struct {
  uint8_t usada;
  char texto[49];
} __attribute__((packed)) FPDARUMA1_linha;

/* A payment kept for the linked vouchers. */
typedef struct {
  uint32_t forma;   /* payment-form index */
  char coo[7];      /* the sale's COO and a NUL */
  char valor[13];   /* the value as sent, zero-filled, and a NUL */
} __attribute__((packed)) FPDARUMA1_pagamento_guardado;

/* The persistent block ECFIF_nvmem points to (FPDARUMA1_TAM_NVMEM bytes);
   the POS saves it whenever bit 0 of the descriptor's flags is set. */
typedef struct {
  FPDARUMA1_linha publicit[8];       /*    0 printed at the end of a document */
  FPDARUMA1_linha descritivo[4];     /*  400 printed with the next item */
  uint8_t n_pagamentos;              /*  600 */
  uint8_t verao_pendente;            /*  601 0 none, 1 enter, 2 leave */
  FPDARUMA1_pagamento_guardado pagamentos[30];/*  602 oldest first */
  char consumidor_cpf[21];           /* 1322 */
  char consumidor_nome[31];          /* 1343 */
  char consumidor_endereco[76];      /* 1374 */
  char linhas[481];                  /* 1450 lines waiting to be printed */
  int32_t indice_cnf;                /* 1931 the non-fiscal voucher last opened */
  uint8_t reservado[295];            /* 1935 zero */
  uint8_t cnf_aberto;                /* 2230 1 while a non-fiscal voucher is open */
  uint8_t dia;                       /* 2231 2 once the day was opened here, 0
                                        after a Z reduction */
} __attribute__((packed)) FPDARUMA1_bloco;

/* The descriptor of the persistent block: {block, 2232, 2, flags}. */
extern ECFIF_nvmem_desc ECFIF_nvmem;
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void);

/* ---- Start and end ---- */

/* Starts the day: applies a pending summer-time change (kept when it
   fails), makes sure the COO-initial file "DRMCOOIN.TXT" exists and marks
   the day opened; with ECFIF_inicio_dia_com_lx the X reading must succeed
   first (its failure is the answer). */
int ECFIF_abre(void);
/* 0, 11 (paper end), 16 (the day must be closed: its date is not today's,
   or the printer says so), or a read's failure. */
int ECFIF_verifica(void);
/* Frees the exchange buffers; the serial port stays open. */
void ECFIF_fim_protocolo(void);

/* ---- Identification and configuration ---- */

/* Identifies the printer (firmware, model, columns, payment index for
   linked vouchers, paper cutter) and writes the 24-byte version answer into
   ECFIF_retornado; nothing is sent while ECFIF_versao_firmware is known. 0,
   29 (blank model name), 30 (answer too short) or 39. ECFIF_apenas_versao
   is the same with its own log lines. */
int ECFIF_versao(void);
int ECFIF_apenas_versao(void);
/* The 18-byte fabrication answer (packed BCD: serial, CRO, CRZ, counters)
   into ECFIF_retornado; 0 or the read's failure (repeated by ECFIF_repete). */
int ECFIF_le_fabricacao(void);
/* Fills the 100-byte configuration record from the printer (the firmware
   and payment index read again): 0 or the first failure; 2 for null. */
int ECFIF_le_configuracao(unsigned char* cfg);

/* The document state code into *estado: 1 idle before the day is opened,
   2 idle, 3 sale, 4 non-fiscal voucher, 5 linked voucher, 6 sale totalled,
   7 paid, 8 change printed, 9 X reading or report. ECFIF_le_estado_do_ecf
   waits, with the notice "Lendo estado ECF", until the state can be read
   and answers 0 (2 for null); FPDARUMA1_le_estado_do_ecf answers 0, 1 for
   a state digit it does not know, or the read's failure. */
int ECFIF_le_estado_do_ecf(unsigned char* estado);
int FPDARUMA1_le_estado_do_ecf(unsigned char* estado);

/* Tax rate 0 to 18 into a 10-byte record (kind, two-digit label and NUL,
   "dd.dd" and NUL; kind 'c' for a free slot, 4, 5 and 6 for the fixed
   totalizers 16 to 18, else 0 ICMS or 20). 0, 2 for null, 19, or a read's
   failure. */
int ECFIF_le_tributacao(int indice, unsigned char* registro);
/* Payment form 0 to 19: its 15 characters and a blank into 17 bytes (a
   leading blank shown as '.'). Non-fiscal voucher 0 to 19: 2, its 15
   characters, a blank and a NUL into 18 bytes. 0, 2 for null, 19, or a
   read's failure. */
int ECFIF_le_forma_de_pagamento(int indice, char* nome);
int ECFIF_le_cnf(int indice, unsigned char* registro);

/* ---- Lines ---- */

/* Adds one line (cut to the printer's columns; expanded with
   ECFIF_imprime_expandido) to the lines waiting for the open report or
   linked voucher; a line that does not fit sends those first (a refused
   send drops them). 0, or 2 while the columns are unknown. */
int ECFIF_imprime_linha(const char* texto);
int ECFIF_imprime_expandido(const char* texto);
/* Promotional (0 to 7) and descriptive (0 to 3) lines kept in the block;
   index 0 with an empty text empties the table. Always 0. */
int ECFIF_publicit(int indice, const char* texto);
int ECFIF_descritivo(int indice, const char* texto);
/* 1: the next receipt takes the consumer fields. */
int ECFIF_suporta_id_consumidor(void);

/* ---- The sale ----
   Values are decimal digit texts with the decimals implied (the printer's
   own fields); every entry answers 0 or a result code: 1 when the printer is
   not in a state that allows the command (read from its registers 056 and
   057), 2 for a bad argument (null value, item outside 1 to 999, payment
   form outside 1 to 20, no column count or no identified model). */

/* Opens the receipt with the consumer kept by ECFIF_identifica_consumidor
   (ECFIF_inic_venda_txt: the text as the tax id when none is kept) or the
   given fields (each may be null); on success the consumer and the kept
   payments are cleared and the day counts as opened. */
int ECFIF_inicio_venda(void);
int ECFIF_inic_venda_txt(const char* texto);
int FPDARUMA1_inicia_cf(const char* cpf, const char* nome, const char* endereco);
/* One item: code (its last 14 characters), description (with the pending
   descriptive lines, at most 233 characters), quantity, unit (blank, or not
   all letters and digits: the default unit), unit price and tax code; the
   _desc forms a discount value, the _nl_ forms a two-digit line count. The
   descriptive lines are used up whatever the printer answers. */
int FPDARUMA1_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                            const char* preco, const char* aliquota);
int FPDARUMA1_registra_item_desc(const char* codigo, const char* descricao, const char* quantidade,
                                 const char* unidade, const char* preco, const char* aliquota, const char* desconto);
int FPDARUMA1_registra_nl_item(const char* codigo, const char* descricao, const char* quantidade,
                               const char* unidade, const char* preco, const char* aliquota, int linhas);
int FPDARUMA1_registra_nl_it_desc(const char* codigo, const char* descricao, const char* quantidade,
                                  const char* unidade, const char* preco, const char* aliquota, const char* desconto,
                                  int linhas);
/* Discount or surcharge on item n (negative: the last item). */
int ECFIF_desc_item_pos(int item, const char* valor);
int FPDARUMA1_desc_item(int item, const char* valor);
int ECFIF_acresc_item_pos(int item, const char* valor);
/* 0, 0, 1 and 999. */
int ECFIF_pode_desc_item(void);
int ECFIF_pode_acres_item(void);
int ECFIF_suporta_desc_item_pos(void);
int ECFIF_maximo_de_itens(void);
/* Subtotal: kind 0 percentage discount, 1 value discount, 2 percentage
   surcharge, 3 value surcharge, in a sale or a non-fiscal voucher. */
int FPDARUMA1_cf_desconto_acrescimo(int tipo, const char* valor);
int FPDARUMA1_desc_subtot_perc(const char* valor);
int FPDARUMA1_desc_subtot(const char* valor);
int FPDARUMA1_acres_subtot_perc(const char* valor);
int ECFIF_acresc_subtot(const char* valor);
int ECFIF_desconto_subtot(const char* valor);
/* 0, nothing sent. */
int ECFIF_guarda_subtotal(const char* texto);
/* Totals the document (a value discount of 0) unless its total is printed. */
int ECFIF_imprime_total(const char* texto);
/* Cancels item 1 to 999 of the sale or voucher, or the receipt. */
int FPDARUMA1_canc_item(int item);
int ECFIF_canc_cupom(void);
/* Payment form 1 to 20 with its value and two texts (null: none). A zero
   value sends nothing; a payment inside a voucher of index 1 or 2 too. A
   form from FPDARUMA1_indice_fpag_vinc on is kept for the linked vouchers
   (the last 30). */
int ECFIF_forma_de_pagamento(int forma, const char* valor, const char* texto1, const char* texto2);
int FPDARUMA1_pagamento(int forma, const char* valor, const char* texto1, const char* texto2);
int ECFIF_troco(const char* texto);
/* Closes the receipt with the promotional lines (each of the eight texts may
   be null; a text beginning with '!' prints expanded). ECFIF_fim_venda uses
   the kept lines: a failure while no document is open counts as done,
   another is repeated by ECFIF_repete. */
int FPDARUMA1_fecha_cupom(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5,
                          const char* l6, const char* l7, const char* l8);
int ECFIF_fim_venda(void);
/* Prints up to 80 characters on the document in the station (FS2100T);
   always 0, a failed print cancels the document. */
int ECFIF_autenticacao(const char* texto);

/* ---- Cheques and CMC-7 (FS2100T) ---- */

/* Prints a cheque: payee, city, date (DDMMYY or DDMMYYYY), bank, value and
   up to two extra texts (the third is not printed), then waits while the
   cheque stays in the station (notice 1 every 3 s). ECFIF_retornado then
   holds {extra 1 given, extra 2 given, 0}. 0 (also when the print itself
   failed: the document is cancelled), 61, or 2 (a field refused, or a date
   shorter than 6 characters). */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* extra1, const char* extra2, const char* extra3);
int ECFCHQ_cancela_cheque(void);
/* The two extra texts on the back of the cheque: 0 or 61. */
int ECFCHQ_imprime_verso_cheque(const char* texto, const char* extra1, const char* extra2);
/* The CMC-7 line and a NUL into saida: 0, 2 (no buffer, or the line does
   not fit), 69, or the exchange's failure. */
int ECFIF_le_cmc7(char* saida, int tamanho);

/* ---- Information ---- */

/* One item of printer data by code, as text into saida (an empty text after
   a failure): counters, totals, identity, the rates' amounts (200-215 ICMS
   by table position, 250-279 the n-th ISS rate), the last reduction's gross
   sales (70) and the driver's constants. Mode 0 takes the registers read
   together (counters, serial, totalisers, rates) from the cache of an
   earlier call; any other mode (ECFIF_le_info) reads them again. A failed
   read is tried 5 times, 5 s apart. 0, 2 (no buffer), 15 (no such code or
   rate), 19, 42 (no memory for the cache) or the read's failure. */
int ECFIF_le_info(char* saida, int codigo);
int ECFIF_le_info_modo(char* saida, int codigo, int modo);

/* One register whole as raw bytes from answer position 5, no NUL:
   066 (14 bytes), 132 (219), 020 (11), 021 (66), 022 (24), 045 (4), 107 (3),
   078 (20), 125 (80), 004 (39), 003 (364), 108 (1), 005 (39). 0, 2 for null,
   19 for a shorter answer (the frame's CR and check byte are not the
   register's), 30 for a longer one or one that is not what the register
   holds (the counters and totals their digits, 066 a real date and time,
   the last 8 of 078 digits, each used rate of 125 four digits, 108 '0' or
   '1'), the caller's bytes then untouched; or the read's code. */
int FPDARUMA1_info_atuais(void* destino);
int FPDARUMA1_info_cliche(void* destino);
int FPDARUMA1_info_contadores_1(void* destino);
int FPDARUMA1_info_contadores_2(void* destino);
int FPDARUMA1_info_contadores_3(void* destino);
int FPDARUMA1_info_contador_debcred(void* destino);
int FPDARUMA1_info_fiscalizacao(void* destino);
int FPDARUMA1_info_nfabr(void* destino);
int FPDARUMA1_info_tab_aliquotas(void* destino);
int FPDARUMA1_info_totalizadores_icms(void* destino);
int FPDARUMA1_info_vac_aliquota(void* destino);
int FPDARUMA1_info_verao(void* destino);
int FPDARUMA1_info_totalizadores_iss(void* destino);

/* ---- Vouchers and reports ---- */

/* Opens non-fiscal voucher `indice` with the kept consumer (or the given
   fields): vouchers 1 and 2 (withdrawal and supply) only mark the voucher
   open; from 3 on the printer opens it. */
int ECFIF_inicia_cnf(int indice);
int FPDARUMA1_inicia_cnf(int indice, const char* cpf, const char* nome, const char* endereco);
/* A value under voucher index 1 to 20 (a zero value sends nothing). */
int ECFIF_registra_em_cnf(int indice, const char* valor);
int FPDARUMA1_registra_em_cnf(int indice, const char* valor);
/* Closes the voucher with the promotional lines (repeated by ECFIF_repete);
   FPDARUMA1_cnf_fechamento with the eight given lines. */
int ECFIF_fim_cnf(void);
int FPDARUMA1_cnf_fechamento(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5,
                             const char* l6, const char* l7, const char* l8);
/* A linked voucher for the newest kept payment the printer accepts (1 when
   none is left), or for the given payment; lines go through
   ECFIF_imprime_linha; closed by ECFIF_fim_cnf_vinc. */
int ECFIF_cnf_vinculado(void);
int FPDARUMA1_cnfcd_abertura(int forma, int quantos, const char* coo, const char* valor, const char* cpf,
                             const char* nome, const char* endereco);
int ECFIF_fim_cnf_vinc(void);
int ECFIF_copia_de_cnf_vinculado(void);
int FPDARUMA1_cnfcd_reimpressao(void);
int FPDARUMA1_cnfcd_segunda_via(void);
/* The management report: of the type in "YRELATG.TMP" (a first line that
   begins with one or two digits), else FPDARUMA1_tipo_relger; of the given
   type; its lines through ECFIF_imprime_linha; closed by ECFIF_fim_relat.
   ECFIF_abre_com_relat starts the day and opens it. The closings count a
   failure as done when the printer is idle afterwards. */
int ECFIF_abre_relatorio(void);
int ECFIF_c85_abrir_relatorio(int tipo);
int ECFIF_fim_relat(void);
int ECFIF_abre_com_relat(void);

/* ---- Readings, the day's end, clock and devices ---- */

/* The X reading printed, or to the port into a new "ARQ_LX.TXT" that
   replaces the one there once the reading came whole (44 when it cannot be
   made, nothing sent; 45 when it cannot be kept). */
int ECFIF_leitura_x(void);
int ECFIF_leit_x_troca2(void);
int ECFIF_leitura_x_com_relat(void);
int FPDARUMA1_leitura_x_pela_serial(void);
/* The Z reduction (with FPDARUMA1_ACERTA_RELOGIO the printer's clock moved
   toward the computer's, at most 293 s); answers 11, 18 and 37 count as
   made; then the wait until the printer has closed the day and a pending
   summer-time change. Repeated by ECFIF_repete. */
int ECFIF_reducao_z(void);
int ECFIF_reducao_z_com_relat(void);
int ECFIF_pode_ler_rz(void);
/* The last reduction's data from register 140 into the BIN8 slots 0-19 and
   40-119; the COO-initial file rewritten after. 0, 2 for null, or the
   read's failure. */
int ECFIF_le_rz(BIN8* rz, int n);
/* The clock into ECFIF_retornado: packed BCD day, month, century, year,
   hour, minute, second, and 1 in summer time. Repeated by ECFIF_repete. */
int ECFIF_le_relogio(void);
/* n blank lines into an open linked voucher or report (below 1: eight, then
   the lines printed and the paper cut); elsewhere nothing. */
int ECFIF_espaceja(int n);
int ECFIF_abre_gaveta(void);
int ECFIF_canc_anterior(void);
int ECFIF_pode_canc_anterior(void);

/* ---- Fiscal and detail memories ---- */

/* A reading's character sink and its progress texts ("Linhas:%9ld" before
   each line, "Arq.MF%10ldb" and "Arq.MFD%10ldb[%d]" in the downloads):
   nonzero stops the reading with 45. */
typedef int (*FPDARUMA1_pfunc_caracter)(int caracter);
typedef int (*FPDARUMA1_pfunc_progresso)(const char* texto);

/* The printed readings by reductions (two 4-digit numbers), complete or
   simplified; by dates through ECFIF_mf_le_por_data of the frame. 2 for a
   shorter range. */
int ECFIF_mf_le_por_reducoes(const char* faixa);
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa);
/* The readings whose lines come back over the line, each through the
   callbacks (the characters accent-free): the whole fiscal memory (2 when
   both callbacks are null), by dates (ddmmyyddmmyy) or reductions, complete
   (1) or simplified; the detail memory by COO (two 6-digit numbers) or
   dates. 2 for a range of another length. ECFIF_mfd_em_disco_por_coo is
   declared by fpshared.h with untyped pointers: the same two callbacks.
   The frame's ECFIF_mf_em_arq_* and ECFIF_mfd_em_arq_* write them into a
   file and sign it. */
int ECFIF_mf_em_disco(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso);
int ECFIF_mf_em_disco_por_data(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso,
                               const char* faixa, int completa);
int ECFIF_mf_em_disco_por_reducao(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso,
                                  const char* faixa, int completa);
int ECFIF_mfd_em_disco_por_data(FPDARUMA1_pfunc_caracter caracter, FPDARUMA1_pfunc_progresso progresso,
                                const char* faixa);
/* The detail memory by COO printed. */
int ECFIF_c85_mfd_le_por_coo(const char* faixa);
/* Binary downloads into caminho (*quantos set to 0, n unused): the whole
   fiscal memory in 1024 blocks; the detail memory by two dates (ddmmyyyy)
   or two COO (6 digits), as a new file that replaces the one at caminho
   only when whole. 0; 2 for a null or empty path, or a range that is not
   its digits or ends before it starts; 44 (the fiscal memory) or 45 (the
   detail memory) when the file cannot be made, nothing sent; 45 when it
   does not take a block or the progress stopped it; or the printer's
   failure. After any failure the file at caminho is as it was. */
int ECFIF_binMF_em_arq(const char* caminho, int* quantos, FPDARUMA1_pfunc_progresso progresso, int n);
int ECFIF_binMFD_por_data(const char* caminho, int* quantos, FPDARUMA1_pfunc_progresso progresso, int n,
                          const char* primeira, const char* segunda);
int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, FPDARUMA1_pfunc_progresso progresso, int n,
                         const char* primeiro, const char* segundo);
/* 5 when the fiscal memory has no free day left, else 0 (also when it
   cannot be read). */
int ECFIF_mf_dia_livre(void);

/* ---- Ato COTEPE registers ---- */

/* The POS's record of a register session: the driver's area and its size.
   ECFIF_atocotepe_inicia (record, n: logged only) allocates a zeroed area of
   FPDARUMA1_TAM_ATOCOTEPE bytes (the pointer the record held is not read):
   0, 2 for a null record, 42 without memory. ECFIF_atocotepe_gera (record,
   type, path, option: logged only) allocates the area when the record has
   none and writes the lines of one register ("E05", "E06", "E07", "E08",
   "E10", "E11", "E17", "E18") as a new file that replaces the one at path
   only when whole: 0; 2 for a null argument; 15 for any other type, a
   failed reading or a file that cannot be made or does not take a line
   (the file at path then as it was). The serial number, model, owner's tax
   id, user and counters are read once per area. ECFIF_atocotepe_termina
   (record) frees the area: 0. All three are declared by fpshared.h with
   untyped pointers. */
#define FPDARUMA1_TAM_ATOCOTEPE 1278
typedef struct {
  void* area;
  int32_t tamanho;
} FPDARUMA1_contexto_atocotepe;

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
