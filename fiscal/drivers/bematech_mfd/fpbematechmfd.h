/* The Bematech MFD fiscal-printer driver over the printer's own serial
   protocol: the command layer that runs any Bematech command (ECFBMTC_exec
   and its family) with the reply it leaves behind, the start options, the
   settings and model variables, the persistent block the POS saves and
   restores, the shared helpers of the driver's operations, and the
   identification and information queries.
   A command goes out as STX, a 16-bit length (low byte first: the bytes
   after it), the introducer (ESC, or FS in the FS framing), the command (one
   byte, or two for the extended commands 62nn), the arguments and a 16-bit
   sum of the bytes from the introducer on. The printer answers ACK (NAK: the
   frame is sent again, three tries in all), its two status bytes ST1 ST2,
   the reply data (before or after the status bytes, by command) and, in the
   FS framing, a 16-bit execution status. The reply is normalized into
   ECFIF_buffer_protocolo: ACK, ST1, ST2, then the data; a copy goes to
   ECFIF_retornado. Bytes are offered to the line only while CTS is active.
   The serial port (ECFIF_porta_serial at ECFIF_veloc_serial, one stop bit,
   no parity, 8 bits) is configured by the first exchange and again after a
   time-out or ECFIF_fim_protocolo.
   Everything runs on the POS thread; every wait calls SERPORT_escalador and
   FPSHARED_escalador. Texts are NUL-terminated and owned by the caller. */
#ifndef YV_FPBEMATECHMFD_H
#define YV_FPBEMATECHMFD_H

#include <stdint.h>

#include "fpshared.h"
/* The entries of the serial drivers' frame that this driver exports too. */
#include "quadro_serial.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Results of the engine, the command layer and the queries. 1, 2, 5, 9, 11,
   12, 15, 16, 20 and 39 also come from the printer's status (the code is
   kept in ECFBMTC_ultima_falha). */
enum {
  ECFBMTC_OK = 0,
  ECFBMTC_RECUSADO_NO_ESTADO = 1,   /* refused in the printer's state; also the
                                       payment-form file table not allocated */
  ECFBMTC_ERRO_ARGUMENTO = 2,       /* bad argument; payment-form file not opened */
  ECFBMTC_ARQ_SEM_SECAO = 3,        /* payment-form file without its section */
  ECFBMTC_ARQ_SEM_FORMAS = 4,       /* payment-form file without entries */
  ECFBMTC_MF_CHEIA = 5,
  ECFBMTC_STATUS_IMPRESSORA = 9,
  ECFBMTC_SEM_PAPEL = 11,
  ECFBMTC_TAMANHO_INESPERADO = 12,  /* printer failure, or a reply of unexpected
                                       length (a long reply past the buffer) */
  ECFBMTC_NAO_SUPORTADO = 15,       /* negative command; model without the feature */
  ECFBMTC_REDUCAO_PENDENTE = 16,
  ECFBMTC_FORA_DA_TABELA = 19,      /* index beyond the table; a payment form
                                       the printer has no name for */
  ECFBMTC_DATA_ANTERIOR = 20,       /* printer date before the open fiscal day */
  ECFBMTC_RECUSADO = 34,            /* refused without a listed cause: ST2 in
                                       ECFBMTC_ultima_falha */
  ECFBMTC_NAK = 36,                 /* NAK on three tries; the port refused a byte */
  ECFBMTC_TEMPO_ESGOTADO = 37,      /* no complete reply; transmitter not drained
                                       in 5 s; a byte not taken in 60 s */
  ECFBMTC_MODELO_DESCONHECIDO = 39, /* model not in the table, not identified */
  ECFBMTC_ERRO_LINHA = 40,          /* reply timed out after a line error */
  ECFBMTC_SEM_AREA = 42,            /* the information cache or register area
                                       cannot be allocated */
  ECFBMTC_SEM_MEMORIA = 44,         /* no protocol buffer or table; capture file
                                       not made (nothing sent) */
  ECFBMTC_ERRO_CAPTURA = 45,        /* capture file not written, synced or
                                       renamed; the disk-mode line consumer
                                       stopped the reading */
  ECFBMTC_SEM_CHEQUE = 61,          /* the model prints no cheque, nor its back */
  ECFBMTC_SEM_LEITOR = 69,          /* no CMC-7 reader; a barcode type outside the table */
  ECFBMTC_NAO_INICIADO = 81,        /* a download program could not be started */
  ECFBMTC_SEM_RETORNO = 82,         /* a download program left no result file */
  ECFBMTC_FALHA_PROGRAMA = 83       /* the first download program failed */
};

/* Printer state codes of ECFBMTC_le_estado_do_ecf besides those of the
   interface: a document the driver cannot name is open (51), the day's
   receipt state does not match the driver's (52). */
enum { ECFBMTC_ESTADO_DOCUMENTO = 51, ECFBMTC_ESTADO_INDEFINIDO = 52 };

/* Flag bits of ECFBMTC_executa. */
enum {
  ECFBMTC_FLAG_RETORNA = 1,     /* copy the reply into ECFIF_retornado */
  ECFBMTC_FLAG_DADOS_ANTES = 2, /* the reply data comes before ST1 ST2 */
  ECFBMTC_FLAG_ARGS_CRUS = 4,   /* arguments sent unchanged (else through ECFIF_ajusta_carac) */
  ECFBMTC_FLAG_LONGA = 8,       /* long reply: a text stream ended by ETX */
  /* the stream captured into a new "ARQ_MF.TXT" / "ARQ_LX.TXT" that takes
     the name only once the reply came whole and the printer took the
     command (the capture before stays otherwise) */
  ECFBMTC_FLAG_CAPTURA_MF = 16,
  ECFBMTC_FLAG_CAPTURA_LX = 32
};

#define ECFBMTC_TAM_RETORNADO 301
#define ECFBMTC_TAM_NVMEM 2559
/* Entries of ECFBMTC_formas_pagto: 16 characters blank-padded and a NUL. */
#define ECFBMTC_MAX_FORMAS 50
#define ECFBMTC_TAM_FORMA 17
/* An ECFIF_le_info answer fits (96 characters and a NUL). */
#define ECFBMTC_TAM_INFO 97
/* The register session's work area. */
#define ECFBMTC_TAM_ATOCOTEPE 1589

/* ---- Engine and command layer ---- */

/* The normalized reply of the last command (ACK, ST1, ST2, data from byte
   3): allocated by the first command, grown when a command needs more,
   freed by ECFIF_libera_memoria and ECFIF_fim_protocolo (null then). A
   refused command leaves its reply here; a NAK leaves byte 0 at 0. */
extern unsigned char* ECFIF_buffer_protocolo;
extern int32_t ECFIF_tam_resposta_ecf;
/* The copy for the interface and a NUL: the normalized reply (in the FS
   framing its last two bytes are left out), when at most
   ECFIF_maxtam_resposta [300] bytes; 0 from the start of every try. */
extern unsigned char ECFIF_retornado[ECFBMTC_TAM_RETORNADO];
extern int32_t ECFIF_tam_retorno;
extern int32_t ECFIF_maxtam_resposta;
/* The command number last prepared (as sent, extended commands translated). */
extern int32_t ECFIF_ultimo_comando;
/* The 16-bit execution status of the FS framing (0 outside it). */
extern int32_t ECFBMTCAUX_status_execucao;
/* The failure code of the last refused command. */
extern int32_t ECFBMTC_ultima_falha;
/* What ECFIF_repete runs: 3 ECFIF_le_fabricacao; 0 or a code without an
   operation resends the last frame. */
extern int32_t ECFBMTCAUX_o_que_repetir;
/* 1 while a fiscal-memory reading streams to the disk-mode consumer. */
extern uint8_t BMTCLOCAL_chamou_em_disco;
/* The printer's payment-form names (ECFBMTC_MAX_FORMAS entries of
   ECFBMTC_TAM_FORMA bytes, an empty one starting with NUL), allocated by
   ECFBMTC_carrega_formas_pagto, freed by ECFIF_libera_memoria;
   ECFBMTC_carregou_fpag is 1 while it holds what the printer last said. */
extern char* ECFBMTC_formas_pagto;
extern uint8_t ECFBMTC_carregou_fpag;

/* Runs one command by number (extended commands as 62nn): flushes the
   buffered text lines first unless the command does not print, classifies
   it (reply size, where the data lies, raw arguments, long reply), logs it
   and runs it inside the POS envelope. The engine's result (see the enum);
   15 for a negative command, 2 for command 8 or 35 without arguments.
   ECFBMTC_exec has no arguments; the other two are one. */
int ECFBMTC_exec(int comando);
int ECFBMTC_exec_argum(int comando, const void* argumentos, int tamanho);
int ECFBMTC_exec_argum_(int comando, const void* argumentos, int tamanho);
/* One exchange with the caller's classification: tam_resposta data bytes,
   the ECFBMTC_FLAG_* bits (low byte), inside the POS envelope. 2 for a
   negative length or size, or a length without arguments; 44 when a buffer
   cannot be had (all are freed). The two are one. */
int ECFBMTC_executa(int comando, const void* argumentos, int tamanho, int tam_resposta, int flags);
int ECFBMTC_executa_(int comando, const void* argumentos, int tamanho, int tam_resposta, unsigned char flags);
/* The two ASCII digits at positions i and i + 1 of ECFIF_buffer_protocolo
   as one packed-BCD byte; 0 outside the reply. */
uint8_t ECFBMTC_le_bcd2(int i);

/* Runs again the operation that failed last (ECFBMTCAUX_o_que_repetir), or
   resends the saved frame inside the envelope (44 with no frame). */
int ECFIF_repete(void);
/* 1: the driver wraps every command in the envelope hook. */
int ECFIF_envelope_suportado(void);
/* Frees the protocol buffers and the payment-form table. */
void ECFIF_libera_memoria(void);
/* Closes the serial port and frees what ECFIF_libera_memoria frees; the
   next command configures the port again. */
void ECFIF_fim_protocolo(void);
/* Fills ECFBMTC_formas_pagto from the printer unless it holds its names
   already: 20 names of variable 49 (MFD protocol) or 50 of variable 32;
   entries beyond stay as they were. 0, 44, or the read's failure. */
int ECFBMTC_carrega_formas_pagto(void);
/* The printer-safe form of one Latin-1 character. */
int ECFIF_ajusta_carac(int caracter);

/* ---- Options, settings, model and the persistent block ---- */

/* Start options, defaults in brackets. */
extern int32_t ECFBMTC_flags;                  /* [0] ECFBMTC_FLAGS=: bit 1 never probe the MFD protocol */
extern int32_t ECFBMTCAUX_logica_gaveta;       /* [0] GAVETA_FECHADA: the drawer sensor inverted */
extern int32_t ECFBMTCAUX_forca_multiplicacao; /* [0] MULTIPLIC=: 1..3 force mode 0..2 */
extern int32_t ECFBMTCAUX_modo_protocolo;      /* [0] PROTOCOLO=: bit 0 the FS framing */
extern int32_t ECFBMTCAUX_codigo_cbranco;      /* [0] CODIGO_CBRANCO */
extern int32_t ECFBMTCAUX_acerta_relogio;      /* [0] ACERTA_RELOGIO */
extern int32_t ECFBMTCAUX_modo_acerta_relogio; /* [0] MODO_ACERTA_RELOGIO= */
extern int32_t ECFBMTCAUX_desativa_corte;      /* [0] DESATIVA_CORTE_EM_DOCUMENTO */
extern int32_t ECFBMTCAUX_regitem_nlinha;      /* [0] REGITEM_NLINHA= */
extern int32_t ECFBMTCAUX_tipo_barscan;        /* [0] TIPO_BARSCAN= */
extern int32_t ECFBMTCAUX_margem_barscan;      /* [2] MARGEM_BARSCAN= */
extern int32_t ECFBMTCAUX_altura_barscan;      /* [60] ALTURA_BARSCAN= */
extern int32_t ECFBMTCAUX_barra_barscan;       /* [2] BARRA_BARSCAN= */
extern int32_t ECFBMTCAUX_fonte_barscan;       /* [0] FONTE_BARSCAN= */
extern int32_t ECFBMTCAUX_pos_txt_barscan;     /* [2] POSTXT_BARSCAN= */
extern int32_t ECFBMTCAUX_forca_maximo_de_itens; /* [0] MAXIMO_DE_ITENS= */
/* Settings of the POS. */
extern uint8_t ECFBMTC_tempo_pulso_gaveta;     /* [20] */
extern char ECFBMTC_unidade_do_item[3];        /* ["UN"] */
extern int32_t ECFBMTC_tipo_relger;            /* [1] */
extern int32_t ECFBMTC_num_tetativas_autenticacao; /* [4] */
/* The application identification kept for the receipt close, and 1 once
   it was sent. */
extern char ECFBMTCAUX_idaplica[85];
extern int32_t ECFBMTCAUX_configurada_idaplica;
/* Set by the identification: bit 0 of BMTCLOCAL_flg_vers the MFD protocol;
   the model code 1..14 (0 unknown) and the printer's columns (0 unknown). */
extern int32_t BMTCLOCAL_flg_vers;
extern int32_t ECFBMTC_modelo_ecf;
extern int32_t ECFBMTC_num_col_ecf;
/* "ECFBMTC ?". */
extern const char ECFIF_texto_id_versao[10];

/* One line of the line tables: 1 when used, the text and its NUL. */
typedef struct {
  uint8_t usada;
  char texto[49];
} __attribute__((packed)) BMTCLOCAL_linha;

/* A payment of the last receipt, for the linked vouchers. */
typedef struct {
  char coo[7];    /* six digits of the receipt number and a NUL */
  char valor[15]; /* the amount text, up to 14 characters */
  char forma[17]; /* the payment-form name, up to 16 characters */
} __attribute__((packed)) BMTCLOCAL_pagamento;

/* The persistent block: saved and restored by the POS as it stands, so its
   layout never changes. Bit 0 of ECFIF_nvmem's flags is set after every
   change the driver makes. */
typedef struct {
  BMTCLOCAL_linha linhas_publicit[8];   /*    0 promotional lines */
  BMTCLOCAL_linha linhas_descritivo[4]; /*  400 descriptive lines */
  uint8_t num_pagtos_vinc;              /*  600 0..30 */
  BMTCLOCAL_pagamento pagtos_vinc[30];  /*  601 oldest first */
  char consumidor_documento[30];        /* 1771 */
  char consumidor_nome[31];             /* 1801 */
  char consumidor_endereco[81];         /* 1832 */
  char linha_buffer[620];               /* 1913 text pending for the printer */
  int32_t cnf_operacao;                 /* 2533 the open non-fiscal voucher's operation */
  uint64_t cnf_valor;                   /* 2537 */
  int32_t cnf_forma_pagto;              /* 2545 */
  uint64_t valor_pago;                  /* 2549 */
  uint8_t estado_doc;                   /* 2557 0 none, 1 receipt, 2 linked voucher,
                                           3 non-fiscal voucher, 4 report, 5 other */
  uint8_t situacao_dia;                 /* 2558 6 a document opened today, 5 after Z */
} __attribute__((packed)) BMTCLOCAL_bloco;
extern BMTCLOCAL_bloco BMTCLOCAL_d;
extern ECFIF_nvmem_desc ECFIF_nvmem;

/* Consumes every option starting with "ECFBEMATECH_" or "ECFBMTC_FLAGS="
   (any case), known key or not (1); hands the others to
   FPSHARED_tratou_argumento and answers its answer. */
int ECFIF_tratou_argumento(const char* opcao);
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void);
/* ECFIF_texto_id_versao. */
const char* ECFIF_versao_da_biblioteca(void);
/* The item limit: ECFBMTCAUX_forca_maximo_de_itens, set to 999 when outside
   1..999. ECFIF_max_itens_anteriores: 300. */
int ECFIF_maximo_de_itens(void);
int ECFIF_max_itens_anteriores(void);
/* 1 when the configuration reads and the firmware is 1.00, 1.01, 1.02. */
int ECFBMTC_eh_versao_1_00(void);
int ECFBMTC_eh_versao_1_01(void);
int ECFBMTC_eh_versao_1_02(void);

/* Appends a line (tipo 1: expanded) to the pending text, flushing first
   when it would not fit: 0, 2 without a column count, or the flush's
   failure. A text of the full width gets no LF; longer ones are cut; an
   empty or null text is a lone LF. */
int BMTCLOCAL_bufferiza_linha(int tipo, const char* texto);
/* Prints the pending text (command 67, else 20): 0 when printed or nothing
   pending; any failure but 1 and 34 keeps the text and is the answer. */
int BMTCLOCAL_imprime_buffer(void);
/* Stores a payment of the receipt now open (its number read with command
   30), dropping the oldest of 30; nothing for an empty text, a name
   starting with a blank, or a COO that is not its 3 BCD bytes. */
void BMTCLOCAL_armazena_fpagto_valor(const char* forma, const char* valor);
/* The tax id in 29 characters, and with the MFD protocol the name in 30 and
   the address in 80, into saida (140 bytes): the length written. */
int BMTCLOCAL_formata_dados_cliente(char* saida, const char* documento, const char* nome, const char* endereco);
/* 0 no Z reduction pending, 16 pending (the day is older than the clock,
   by one day from 02:00), 20 the clock is before the day, or a read's
   failure. */
int BMTCLOCAL_verifica_ReducaoZ(void);
/* 1 when the non-fiscal voucher exists only inside the driver. */
int BMTCLOCAL_cnf_eh_simulado(int operacao);
/* Blanks to '0' in the first n characters, stopping at the NUL. */
void BMTCLOCAL_troca_brancos_por_zeros(char* texto, int n);
/* n packed-BCD bytes as 2n digits (no NUL; answers 2n), or with a NUL. */
int ECFBMTCAUX_bcd_para_texto(char* saida, const unsigned char* bcd, int n);
void ECFBMTCAUX_bcd_para_asciiz(char* saida, const unsigned char* bcd, int n);
/* Sends the application identification (84 characters, command 6264): 15
   on models other than 7, 10 and 12, 2 for a null text. */
int ECFBMTCAUX_id_aplicacao(const char* texto);
/* Fixed-width field at *cursor (flags 1 '0' fill, 2 right-aligned, 4 whole
   width; a step ends the padding at its next multiple): the cursor moves
   past it onto a NUL. */
void ecfaux_insere_campo(char** cursor, const char* texto, int flags, int largura, int passo);

/* ---- Identification and information queries ---- */

/* Reads the protocol generation and firmware once (0 at once while
   ECFIF_versao_firmware is set). */
int ECFIF_apenas_versao(void);
/* Identifies the model: the 24-byte version answer in ECFIF_retornado. 12
   for a model text of the wrong length, 39 for a model not in the table
   (or an older printer that answers the probe), else a read's failure. */
int ECFIF_versao(void);
/* Fills the 100-byte record (identification afresh): 0 or the first
   failure; 2 for a null record. */
int ECFIF_le_configuracao(unsigned char* cfg);
/* The 18-byte fabrication answer in ECFIF_retornado; on failure
   ECFIF_repete runs it again. 12 for a serial-number reply over 23 bytes. */
int ECFIF_le_fabricacao(void);
/* Printer variable n (0..255) into the reply, up to 5 tries: 0 or the last
   failure; 2 outside 0..255. */
int ECFBMTC_le_parametro(int variavel);
/* The status command, up to 10 tries 3 s apart with the notice "Lendo
   status ECF". */
int ECFBMTC_le_status(void);
/* The printer state code into *estado (see the enums): 0, 2 for a null
   pointer, or a read's failure. */
int ECFBMTC_le_estado_do_ecf(unsigned char* estado);
/* Tax-rate entry indice (0..15 the printer's rates, 16..18 F I N, with the
   MFD protocol 19..21 SF SI SN) into the 10-byte record: kind, name, NUL,
   "dd.dd", NUL. 19 for another index, 2 for a null record. */
int ECFIF_le_tributacao(int indice, unsigned char* registro);
/* Payment form indice (0..19, older protocol 0..49) into 17 bytes (a
   leading blank shown as '.'). 19 past the table, 2 for a null buffer. */
int ECFIF_le_forma_de_pagamento(int indice, char* nome);
/* Programs a payment form (command 71): 2 for a null or empty name. */
int ECFBMTC_programa_forma_pagamento(const char* nome);
/* Programs the forms of the file (null: "BMTCFPAG.CFG") that the printer
   lacks: 0; 1 no memory; 2 no file (or an empty name); 3 no section
   "[FORMAS DE PAGAMENTO]"; 4 no entry; else a command's failure. */
int ECFBMTC_le_arquivo_CFG(const char* arquivo);
/* Non-fiscal operation indice (0..29; older protocol 0..51) into 18 bytes:
   2, the name in 16 characters, NUL. 19 past the table, 2 for a null record. */
int ECFIF_le_cnf(int indice, unsigned char* registro);

/* ---- The fiscal day and the sale ---- */

/* The access texts of command 6260 sent at the opening for REGITEM_NLINHA=
   1 and 2 (nine characters as the printer expects them; empty sends
   nothing). */
extern char ECFBMTCAUX_acesso_nlinha1[10];
extern char ECFBMTCAUX_acesso_nlinha2[10];

/* Opens the driver's day: the COO-initial file, the item-line access text,
   the payment forms of "BMTCFPAG.CFG", an X reading when the day starts with
   one. Failures but the reading's are not reported. */
int ECFIF_abre(void);
/* The X reading (command 6): leaves the document state alone right after a
   reduction. */
int ECFIF_leitura_x(void);
int ECFIF_leit_x_troca2(void);
/* The 8-byte clock answer in ECFIF_retornado: day, month, 0x20, year,
   hour, minute, second (BCD), 1 with summer time. */
int ECFIF_le_relogio(void);
/* The Z reduction (command 5; with ACERTA_RELOGIO the clock corrected by up
   to 293 s), then on MFD printers the wait until it is printed. */
int ECFIF_reducao_z(void);
int ECFIF_reducao_z_com_relat(void);
/* 11 out of paper, 12 printer failure, 16 reduction pending, 20 the clock
   before the open day, else 0 or the status read's failure. */
int ECFIF_verifica(void);
int ECFIF_pode_ler_rz(void);
/* The opening, or the X reading, with a management report after it. */
int ECFIF_abre_com_relat(void);
int ECFIF_leitura_x_com_relat(void);
/* The last reduction into the 120 8-byte slots of the Z-data record
   (command 88, the register kinds of variable 29); 15 on older printers,
   nothing written. */
int ECFIF_le_rz(void* registro, int numero);

/* The receipt opening with the stored consumer (or the given one): a
   printer that already holds an open receipt (state 52) is accepted. */
int ECFIF_inicio_venda(void);
int ECFIF_inic_venda_txt(const char* texto);
int ECFBMTC_cf_abertura_txt(const char* documento, const char* nome, const char* endereco);
int ECFIF_suporta_id_consumidor(void);
/* An item in the layout of the model: 2 without a column count, else the
   printer's answer (a failed long-description command stops the item). */
int ECFBMTC_registra_item(const char* codigo, const char* descricao, const char* aliquota, const char* quantidade,
                          const char* preco);
int ECFBMTC_registra_item_desc(const char* codigo, const char* descricao, const char* aliquota, const char* quantidade,
                               const char* preco, const char* desconto);
int ECFBMTC_registra_item_3casas(const char* codigo, const char* descricao, const char* aliquota,
                                 const char* quantidade, const char* preco, const char* desconto);
int ECFBMTC_registra_item_und(const char* codigo, const char* descricao, const char* aliquota, const char* quantidade,
                              const char* preco, const char* unidade);
/* Discount or surcharge on item 1..999 (MFD protocol, else 15). */
int ECFIF_desc_item_pos(int item, const char* valor);
int ECFBMTC_desc_item(int item, const char* valor);
int ECFIF_acresc_item_pos(int item, const char* valor);
int ECFIF_pode_desc_item(void);
int ECFIF_pode_acres_item(void);
int ECFIF_suporta_desc_item_pos(void);
/* Subtotal discounts and surcharges by value (14 digits) or percentage (4). */
int ECFIF_desconto_subtot(const char* valor);
int ECFBMTC_desc_subtot(const char* valor);
int ECFBMTC_desc_subtot_perc(const char* percentual);
int ECFIF_acresc_subtot(const char* valor);
int ECFBMTC_acres_subtot_perc(const char* percentual);
/* Cancel discount or surcharge 0..999 (2 above, 15 on older printers). */
int ECFBMTC_cancela_desconto(unsigned numero);
int ECFBMTC_cancela_acrescimo(unsigned numero);
/* Cancels the item of the last four digits of the number. */
int ECFBMTC_canc_item(unsigned posicao);
int ECFIF_pode_canc_anterior(void);
int ECFIF_canc_anterior(void);
int ECFIF_canc_cupom(void);
int ECFBMTC_cancela_cupom(const char* documento, const char* nome, const char* endereco);
int ECFIF_guarda_subtotal(const char* texto);
int ECFIF_troco(const char* texto);
/* Starts the totalization unless the printer is in it already. */
int ECFIF_imprime_total(const char* texto);
/* Payment with form indice (1-based) and up to two text lines. An amount
   of more than 14 digits (leading zeros not counted) answers 2 with nothing
   sent. */
int ECFBMTC_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);
/* Stores descriptive line 0..3 or promotional line 0..7. */
int ECFIF_descritivo(int linha, const char* texto);
int ECFIF_publicit(int linha, const char* texto);
/* Closes the receipt with the stored promotional lines (or the given ones). */
int ECFIF_fim_venda(void);
int ECFBMTC_fecha_cupom(const char* l1, const char* l2, const char* l3, const char* l4, const char* l5,
                        const char* l6, const char* l7, const char* l8);
/* The amount of the open non-fiscal voucher (1 outside one). */
int ECFBMTC_registra_em_cnf(int operacao, const char* valor);
int ECFBMTC_registra_em_comprovante(int operacao, const char* valor);
/* Authenticates the document in the slip station (number 0..99, a text of
   up to 48 characters): tries ECFBMTC_num_tetativas_autenticacao times while
   the printer refuses (34, then forgiven); 0 without a slip station. */
int ECFBMTC_autenticacao(int numero, const char* texto);
int ECFIF_autenticacao(const char* texto);
/* Ejects the document of the slip station (command 6249). */
int ECFCHQ_cancela_cheque(void);
/* Stored payment indice 0..29 (39 bytes; an empty record past the last). */
int ECFBMTC_le_vinculavel(int indice, char* saida);

/* ---- Non-fiscal documents, reports and the line buffer ---- */

/* A line (expanded with SO) into the pending text. */
int ECFIF_imprime_linha(const char* texto);
int ECFIF_imprime_expandido(const char* texto);
/* In a report or linked voucher: linhas empty lines; 0 or less ends the
   document (feed, cut on cutting models, flush; a failed flush is
   forgiven). Outside them 0 and nothing. */
int ECFIF_espaceja(int linhas);
int ECFIF_abre_gaveta(void);
int ECFIF_tem_relger(void);
/* The management report of ECFBMTC_tipo_relger or of the number on the
   first line of "YRELATG.TMP" (15 on older printers). */
int ECFIF_abre_relatorio(void);
int ECFIF_fim_relat(void);
/* The non-fiscal voucher of the operation: kept inside the driver for
   operation 29 or without the MFD protocol, else command 77. */
int ECFIF_inicia_cnf(int operacao);
int ECFBMTC_abre_cnf(const char* documento, const char* nome, const char* endereco);
/* Closes the voucher; an MFD voucher without amount is cancelled. A voucher
   kept inside the driver closes with command 25, which carries the name of
   the form it was paid with: the names are read from the printer first when
   this process does not hold them (after a restart with the block restored,
   or after ECFIF_fim_protocolo). A failed read answers its failure, a form
   number the printer has no name for answers 19; neither sends anything and
   the voucher stays open for ECFIF_repete. */
int ECFIF_fim_cnf(void);
/* The linked voucher of the newest kept payment the printer accepts (1
   when none is left). */
int ECFIF_cnf_vinculado(void);
int ECFBMTC_cnfcd_abrir(const char* documento, const char* nome, const char* endereco);
int ECFIF_fim_cnf_vinc(void);
int ECFIF_copia_de_cnf_vinculado(void);
int ECFBMTC_cnfcd_segunda_via(void);
int ECFBMTC_cnfcd_reimpressao(void);

/* ---- Information codes ---- */

/* The item of the code into texto (ECFBMTC_TAM_INFO bytes, emptied first):
   0 (code 0: the empty text), 2 without a text, 12 for a variable-60 or
   serial-number reply of the wrong length, 15 for a code not answered, a
   rate not programmed or an item the older protocol lacks, 42 without
   memory for the cache, or a command's failure. Mode 0 answers from the
   cache of the printer's totals and identification when it holds them; any
   other mode (and ECFIF_le_info always) reads afresh. */
int ECFIF_le_info(char* texto, int codigo);
int ECFIF_le_info_modo(char* texto, int codigo, int modo);

/* ---- Fiscal and detail memories ---- */

/* A reading's character sink and progress text ("Linhas:%9ld"): nonzero
   stops the reading (45). */
typedef int (*ECFBMTC_pfunc_caracter)(int c);
typedef int (*ECFBMTC_pfunc_texto)(const char* texto);
/* The fiscal memory streamed by command 8 into the functions: the whole (2
   when both are null; "\nFim da leitura da Memoria.\n" after it), by dates
   (exactly 12 characters, ddmmyyddmmyy) or by reductions (exactly 8, two
   4-digit numbers); complete 1 streams the complete reading, else the
   simplified one. 2 for a range of another length. */
int ECFIF_mf_em_disco(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha);
int ECFIF_mf_em_disco_por_data(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha, const char* faixa,
                               int completa);
int ECFIF_mf_em_disco_por_reducao(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha, const char* faixa,
                                  int completa);
/* The disk-mode consumer of one streamed line: 0 going on, 1 to stop. */
int BMTCLOCAL_exec_funcoes(const char* linha);
/* The printed complete or simplified reading by reductions (at least 8
   characters, else 2). */
int ECFIF_mf_le_por_reducoes(const char* faixa);
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa);
/* The detail memory does not stream: 15. ECFIF_mfd_em_disco_por_coo is
   declared by fpshared.h with untyped pointers. The downloads to a file
   (ECFIF_mfd_em_arq_por_coo, _por_data: 12 digits, two COO or two ddmmyy
   dates) run "./LinuxMFD" and then "./bemamfd" or "./bemamfd2" from the
   working directory with the port released: 15 on models without them, 2
   for another range, 81 a program not started, 82 "LinuxMFD.ret" or
   "GER_LEIT.TXT" missing after the programs, 83 the first program failed. */
int ECFIF_mfd_em_disco_por_data(ECFBMTC_pfunc_caracter caracter, ECFBMTC_pfunc_texto linha, const char* faixa);
/* 5 when the printer has a free day (bit 7 of variable 17), else 0; 0 also
   when the printer does not answer. */
int ECFIF_mf_dia_livre(void);

/* ---- Ato COTEPE registers ---- */

/* The POS's record of a register session: the work area and its size.
   ECFIF_atocotepe_inicia (record, n: logged only) allocates a zeroed area of
   ECFBMTC_TAM_ATOCOTEPE bytes (the pointer the record held is not read): 0,
   2 for a null record, 42 without memory. ECFIF_atocotepe_gera (record,
   type, path, n: logged only) allocates the area when the record has none
   and writes the lines of one register ("E06", "E07", "E08", "E10", "E11",
   "E17", "E18") as a new file that replaces the one at path only when
   whole: 0; 2 for a null argument; 15 for any other type, a printer of the
   older protocol, a failed reading or a file that cannot be made or does
   not take a line (the file at path then as it was). The identification and
   the maker and model are read once per area. ECFIF_atocotepe_termina
   frees the area: 0. All three are declared by fpshared.h. */
typedef struct {
  void* area;
  int32_t tamanho;
} ECFBMTC_contexto_atocotepe;

/* ---- Cheques, CMC-7 and barcodes ---- */

/* A cheque (amount in cents, date ddmmyy or ddmmyyyy, the bank's layout from
   "BMTBANCO.CFG", "BTMFDBAN.CFG" or "I4610BAN.CFG" by model): 0 with 3 bytes
   in ECFIF_retornado (1 where text 1 and text 2 were given, 0), also when
   the printer refused it (the operator was told "ImpressoraFalhou"); 61 on
   a model without cheques; 2 with nothing sent for an amount that is null,
   blank, not digits or past 14 digits, a date that is not 6 or 8 digits, a
   bank that is not digits or past the 3 digits of its layout key (leading
   zeros not counting; no bank takes the built-in line), or a layout line
   whose pairs are not two digits; or the currency names' failure. The
   document is released at the end. */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* texto1, const char* texto2, const char* texto3);
/* The back of a cheque is not printed: 61. */
int ECFCHQ_imprime_verso_cheque(const char* texto1, const char* texto2, const char* texto3);
/* The CMC-7 line (blanks dropped, '=' '^' '/' as '<' '>' ':') into saida of
   tamanho bytes: 0; 2 without an output or with fewer than 38 bytes (the
   cheque read and released anyway); 69 without a reader; 12 for a reply too
   short; or the reading's failure. */
int ECFIF_le_cmc7(char* saida, int tamanho);
/* 0 on the models that print barcodes, else 15. */
int ECFIF_permite_imprimir_barscanras(void);
/* A barcode of type 1..6 (0: TIPO_BARSCAN=) into the open document after
   the five setting sequences: 0, 15 on a model without barcodes, 2 for an
   empty text or one of the wrong length or characters, 69 for another type,
   or the first command's failure. */
int ECFIF_imprime_barscanras(int tipo, const char* texto, const char* nao_usado);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
