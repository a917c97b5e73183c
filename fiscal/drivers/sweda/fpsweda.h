/* The Sweda fiscal-printer driver (libyvfpsweda, a plug-in the POS loads by
   file name): the printer's own serial protocol (commands framed as ESC '.',
   two digits, text, '}', answers '.', indicator, data, '}', sent under DSR
   flow control), the command layer with its waits, sequence-number checks
   and automatic X reading, the start options and settings, the persistent
   block, the firmware generation and model, and the information queries.
   Every answer is left in ECFIF_retornado, its indicator character first;
   reply position n is byte n of it.
   Everything runs on the POS thread; every wait calls SERPORT_escalador and
   FPSHARED_escalador. Texts are NUL-terminated and owned by the caller. */
#ifndef YV_FPSWEDA_H
#define YV_FPSWEDA_H

#include <stdint.h>

#include "fpshared.h"
/* The older frame's entries that this driver carries (some redeclared below
   with what they mean on a Sweda printer). */
#include "quadro_serial.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Result codes of the driver (0 success). Codes 1 to 29 come from the
   printer's answer. */
enum {
  ECFSW_RECUSADO = 1,                /* refused in the current state; no owner page holds data */
  ECFSW_ERRO_ARGUMENTO = 2,          /* null or empty argument; nothing to program */
  ECFSW_CFG_SEM_SECAO = 3,           /* payment-form file without its section */
  ECFSW_CFG_SEM_FORMAS = 4,          /* payment-form file without a form key */
  ECFSW_SEM_PAPEL = 11,              /* paper end, paper or document condition */
  ECFSW_FALHA_IMPRESSORA = 12,       /* printer failure (status answer) */
  ECFSW_EQUIPAMENTO = 13,            /* equipment condition */
  ECFSW_MF_DESCONECTADA = 14,        /* fiscal memory or detail memory not connected */
  ECFSW_NAO_SUPORTADO = 15,          /* not offered by this firmware or model */
  ECFSW_REDUCAO_PENDENTE = 16,       /* the day must be closed first */
  ECFSW_DIA_ENCERRADO = 18,          /* the fiscal day is already closed */
  ECFSW_FORA_DA_FAIXA = 19,          /* index out of range */
  ECFSW_DOCUMENTO = 22,              /* document awaited in, or refused by, the document station */
  ECFSW_ESTADO_ERRADO = 24,          /* wrong document state for the command */
  ECFSW_INTERVENCAO = 29,            /* technical intervention */
  ECFSW_TEXTO_LONGO = 32,            /* argument text above 640 characters; nothing sent */
  ECFSW_PORTA_FECHADA = 36,          /* the serial library refused a byte */
  ECFSW_TEMPO_ESGOTADO = 37,         /* no answer, a byte or the line not sent in time */
  ECFSW_RESPOSTA_INVALIDA = 38,      /* malformed answer; sequence number unreadable */
  ECFSW_VERSAO_DESCONHECIDA = 39,    /* firmware not recognised */
  ECFSW_ERRO_LINHA = 40,             /* line error and no answer */
  ECFSW_INDICADOR_DESCONHECIDO = 41, /* unknown answer indicator */
  ECFSW_SEM_MEMORIA = 42,            /* the information cache cannot be allocated */
  ECFSW_PEDE_LEITURA_X = 47,         /* the printer wants the day's X reading first */
  ECFSW_SEM_CHEQUE = 61,             /* the printer has no cheque station */
  ECFSW_ERRO_LAYOUT = 62,            /* a cheque line's last column is before its first,
                                        or a layout number is not two digits */
  ECFSW_SEM_CMC7 = 69,               /* the model has no CMC-7 reader */
  ECFSW_ERRO_GRAVACAO = 82,          /* a file cannot be written */
  ECFSW_ERRO_LEITURA = 83,           /* a file cannot be read */
  ECFSW_ERRO_DESCONHECIDO = 1177     /* an error text the driver does not know */
};

/* Sizes. */
#define ECFSW_TAM_NVMEM 971      /* SWLOCAL_d */
#define ECFSW_TAM_RETORNADO 301  /* ECFIF_retornado: 300 characters and a NUL */
#define ECFSW_MAX_ARGUMENTO 640  /* characters of a command's text */
#define ECFSW_TAM_INFO 32        /* an ECFIF_le_info answer fits (22 characters and a NUL) */
#define ECFSW_TAM_ATOCOTEPE 307  /* the register session's context block */

/* Firmware codes (major * 256 + minor) at the start of ECFIF_cfg. */
#define ECFSW_FIRMWARE_0_2 0x0020
#define ECFSW_FIRMWARE_0_3 0x0030
#define ECFSW_FIRMWARE_1_0 0x0100
#define ECFSW_FIRMWARE_1_A 0x010A
#define ECFSW_FIRMWARE_1_10 0x0110
#define ECFSW_FIRMWARE_1_14 0x0114
#define ECFSW_FIRMWARE_1_15 0x0115

/* Bits of ECFSW_flags. */
#define ECFSW_FLAG_GAVETA_21 1           /* drawer opened with command 21 */
#define ECFSW_FLAG_GAVETA_42 2           /* (without bit 1) with command 42 */
#define ECFSW_FLAG_SENSOR_22 4           /* drawer sensor read with command 22 */
#define ECFSW_FLAG_SENSOR_43 8           /* (without bit 4) with command 43 */
#define ECFSW_FLAG_SENSOR_INVERTIDO 16   /* drawer sensor reads inverted */
#define ECFSW_FLAG_LINHAS_VALIDADAS 32   /* text lines sent with sequence-number validation */
#define ECFSW_FLAG_ASSUME_CHEQUE 64      /* a cheque station is assumed in the version answer */
#define ECFSW_FLAG_EM_PEDACOS 128        /* frames sent in chunks of 40 bytes */
#define ECFSW_FLAG_PAGAMENTO_PAUSA 256   /* payment followed by a 2 s sleep */
#define ECFSW_FLAG_MF_PAUSA 512          /* 100 s pause after a fiscal-memory reading command */
#define ECFSW_FLAG_SEM_ESPERA_ITEM 1024  /* no wait after a receipt opening or an item */
#define ECFSW_FLAG_ESTADO_ANTES_ITEM 2048 /* long item texts preceded by a state query */
#define ECFSW_FLAG_SEM_COO_INICIAL 4096  /* the COO-initial file is not read: "0" */

/* The persistent block behind ECFIF_nvmem (971 bytes, zero at load); the POS
   saves and restores it byte for byte. */
typedef struct {
  uint8_t usada; /* 1 used */
  char texto[41];
} __attribute__((packed)) SWLOCAL_linha;

typedef struct {
  SWLOCAL_linha publicit[8];       /*   0 promotional lines */
  SWLOCAL_linha descritivo[5];     /* 336 descriptive lines */
  uint8_t documento_antigo;        /* 546 document kind kept on firmware 0.2 and 0.3 */
  char consumidor_cpf[21];         /* 547 */
  char consumidor_nome[31];        /* 568 */
  char consumidor_endereco[76];    /* 599 */
  char linhas[288];                /* 675 text lines waiting for command 8 */
  uint32_t ultima_forma_pagamento; /* 963 */
  uint32_t indice_cnf;             /* 967 */
} __attribute__((packed)) SWLOCAL_bloco;

extern SWLOCAL_bloco SWLOCAL_d;
extern ECFIF_nvmem_desc ECFIF_nvmem;

/* The reply of the last command: its answer from the indicator on, cut to
   300 characters and NUL-terminated; its length (0 after a failed exchange);
   the number of the last command framed. */
extern unsigned char ECFIF_retornado[ECFSW_TAM_RETORNADO];
extern int32_t ECFIF_tam_retorno;
extern int32_t ECFIF_ultimo_comando;

/* Settings; the start options write some, the POS may write any. */
extern int32_t ECFSW_flags;             /* ECFSW_FLAG_* bits */
extern int32_t ECFSW_v114_flags;        /* only logged */
extern int32_t ECFSW_v115_flags;        /* only logged */
extern uint8_t ECFSW_deve_esperar;      /* wait kind of ECFSW_exec_espera, default 2 */
extern int32_t ECFSW_maxperda_descr;    /* characters of an item description that may be lost */
extern int32_t ECFSW_tammin_descr;      /* shortest item description kept, default 16 */
extern uint8_t SWLOCAL_modo_vb;         /* gross-sales reading mode of ECFIF_le_info */
extern uint8_t SWLOCAL_forca_multiplicacao; /* 1, 2, 3 force multiplication mode 0, 1, 2 */
extern int32_t SWLOCAL_acerta_relogio;  /* clock adjustment at the Z reduction */
extern int32_t ECFSW_timeout;           /* seconds to wait for an answer: 0 is 10, below 2 is 2 */
extern uint8_t ECFSW_delay_entre_bytes; /* milliseconds after each byte sent */
extern uint8_t ECFSW_sem_minusculo;     /* nonzero: every character sent upper-cased */
extern uint8_t ECFSW_coment_antes;
extern uint8_t ECFSW_nao_vincula_qualquer;
extern uint8_t ECFSW_chq_ano_com_4;
extern char ECFSW_txt_moeda_sing[21];   /* "REAL" */
extern char ECFSW_txt_moeda_plur[21];   /* "REAIS" */
extern int32_t ECFSW_versao_real;       /* the firmware as ECFIF_apenas_versao read it */
extern int32_t ECFSW_ultima_falha;      /* 177 after every error-text lookup */
extern int32_t ECFSWAUX_o_que_repetir;  /* what ECFIF_repete runs: 7 ECFIF_le_fabricacao */
extern int32_t ECFSWAUX_incrementa_crz; /* a Z reduction is deferred */
/* "ECFSW ?" */
extern const char ECFIF_texto_id_versao[8];

/* ---- Commands ---- */

/* The character sent for c: Latin-1 filtered, upper-cased when
   ECFSW_sem_minusculo is set. */
int ECFIF_ajusta_carac(int c);

/* One command (number 0..99, negative sent as "++") with an argument text
   (null: none) inside the POS envelope; when the printer wants the day's X
   reading first, the driver makes it once, waits 10 s and sends the command
   again (command 1 so refused answers 11 instead). 0, 32 (text too long,
   nothing sent), 36, 37, 38, 40, 41, the codes of the printer's status and
   error answers, 1177. */
int ECFSW_exec(int comando);
int ECFSW_exec_argum(int comando, const char* texto);
int ECFSW_exec_argum_(int comando, const char* texto);
/* The command, then (after a success only) a sleep of segundos and the wait
   of kind tipo; tipo with bit 128 first waits with kind 5. The command's
   failure, or 0. espera1: no sleep; espera: kind ECFSW_deve_esperar;
   retardo_espera: that kind with the sleep. */
int ECFSW_exec_espera2(int comando, const char* texto, int tipo, int segundos);
int ECFSW_exec_espera1(int comando, const char* texto, int tipo);
int ECFSW_exec_espera(int comando, const char* texto);
int ECFSW_exec_retardo_espera(int comando, const char* texto, int segundos);
/* The command checked by the printer's sequence number: a command that timed
   out while the number advanced by one was executed (0); with repetir set,
   one whose number did not move is sent again (up to 4 times). The failure
   of a sequence-number read, the command's result (followed by the wait of
   tipo), or 37. repetindo: repetir 1. */
int ECFSW_exec_validando(int comando, const char* texto, int tipo, int repetir);
int ECFSW_exec_repetindo(int comando, const char* texto, int tipo);
/* Waits until the printer is done (kinds 1 to 8: status or state polls);
   ECFIF_retornado, ECFIF_tam_retorno and ECFSW_timeout are as before. */
void ECFSW_trata_espera(int tipo);
/* Waits up to segundos while the printer answers 22 (a loose document):
   0 (also for 11), 22 after the time, or the status query's failure. */
int ECFSW_espera_avulso(int segundos);
/* The printer's command sequence number into *seq (may be null): 0, the last
   status query's failure, or 38 when the answers were too short. */
int ECFSW_protoc_pega_seq(int* seq);
/* The four decimal digits at texto as a number (0 for null). */
int ECFSW_extrai_seq(const char* texto);
/* Waits that keep calling FPSHARED_escalador; nothing for 0 or less. */
void ECFSW_dorme_ms(long ms);
void ECFSW_dorme(int segundos);
/* Runs again the operation that failed last (ECFSWAUX_o_que_repetir), or
   sends the last frame once more. Its result. */
int ECFIF_repete(void);
/* 1: the driver calls the POS envelope around every command. */
int ECFIF_envelope_suportado(void);

/* ---- Options, block, firmware ---- */

/* Start options: every text beginning with "ECFSW_" (any case) is consumed
   (1): ACERTA_RELOGIO, ESPERA=n, FLAGS=n (ECFSW_v114_flags), FLAGS2=n,
   FLAGS2|=n, MAXPERDA=n, MINDESCR=n, MODO_VB=n, MULTIPLIC=n; any other text
   is FPSHARED_tratou_argumento's. */
int ECFIF_tratou_argumento(const char* opcao);
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void);
const char* ECFIF_versao_da_biblioteca(void);
/* 1 when the configuration record can be read and the firmware is that one
   (a_partir_de: at least n); versao_1_0: below 1.10 or unreadable. */
int ECFSW_eh_versao_0_2(void);
int ECFSW_eh_versao_0_3(void);
int ECFSW_eh_versao_1_A(void);
int ECFSW_eh_versao_1_10(void);
int ECFSW_eh_versao_1_14(void);
int ECFSW_eh_versao_1_15(void);
int ECFSW_versao_a_partir_de(int n);
int ECFSW_versao_1_0(void);
/* 999 on firmware 1.15 with model I to L, 500 on other 1.15, else 0. */
int ECFIF_maximo_de_itens(void);
/* 1 on firmware below 1.10 other than 1.02, else 0. */
int ECFIF_pode_arredondar(void);
/* 0, 1, 2 (forced or by model on 1.15), -1 elsewhere. */
int ECFIF_modo_multiplicacao(void);
/* The application identity (command 57, 114 characters): 15 unless firmware
   1.15 with model I to L, 2 for null, else the command's result. */
int ECFIF_id_aplicacao(const char* texto);
/* Consumer data kept for the next receipt: tipo 0 all, 1 tax id (20), 2 name
   (30), 3 address (75); null empties. Always 0. */
int ECFIF_identifica_consumidor(int tipo, const char* texto);
/* 1. */
int ECFIF_suporta_id_consumidor(void);
/* Line tables of SWLOCAL_d (entries of SWLOCAL_linha): entry k of quantas
   gets at most 40 characters; k 0 with an empty text clears the table;
   nothing outside 0..quantas-1. */
void ECFSWAUX_guarda_linha(void* tabela, int quantas, int k, const char* texto);
void ECFSWAUX_limpa_linhas(void* tabela, int quantas);
/* Prints SWLOCAL_d.linhas with command 8: 0 (also for results 1, 14, 24,
   which empty it too) or the failure, the lines kept. */
int ECFSWAUX_dispara_impressao_linhas(void);
/* The COO-initial file "SWECOOIN.TXT": rewritten with the COO advanced n
   times (0, the COO query's failure, 82); created with COO + 1 when missing;
   read into a buffer of 7 (0, 83 with the empty text; "0" with
   ECFSW_FLAG_SEM_COO_INICIAL). */
int ECFSWAUX_grava_coo_inicial(int n);
void ECFSWAUX_garante_coo_inicial(void);
int ECFSW_le_coo_inicial(char* buffer);
/* The day may be opened: 0, 18 when it is closed, or the state query's failure. */
int ECFSWAUX_pode_abrir(void);
/* Whole files: written (0 or 82) or read, up to n bytes and a NUL into a
   buffer of n + 1 (0, or 83 with the empty text). */
int ECFSWAUX_grava_em_arquivo(const char* caminho, const void* dados, int tamanho);
int ECFSWAUX_le_de_arquivo(const char* caminho, char* buffer, int n);
/* Reply digits at i and i+1: as one BCD byte; as two hexadecimal digits.
   0 outside the reply buffer. */
unsigned char ECFSW_le_bcd2(int i);
int ECFSW_le_hexa2(int i);
/* At most n - 1 characters and a NUL at n - 1 (nothing for n < 1). */
void ECFSWAUX_copia_string(char* destino, const char* texto, int n);
/* Line filter hooks: 1; the line unchanged. */
int ECFSW_linha_em_ordem(const char* linha, int n);
char* ECFSW_linha_ajustada(char* linha, int n);

/* ---- Queries ---- */

/* The answer to an information code into texto (ECFSW_TAM_INFO bytes):
   0, 2 (no buffer), 15, 42, 1 (no owner), 38 for a number or date of the
   answer that is not its digits whole (texto untouched), or a command's
   failure; code 0 gives the empty text. modo nonzero reads every answer again; le_info is
   modo 1. */
int ECFIF_le_info(char* texto, int codigo);
int ECFIF_le_info_modo(char* texto, int codigo, int modo);
/* Identifies the firmware while ECFIF_versao_firmware is 0: 0, 39 or a
   command's failure. */
int ECFIF_apenas_versao(void);
/* The 24-byte version answer in ECFIF_retornado: 0 or the failure. */
int ECFIF_versao(void);
/* A 100-byte configuration record laid out as ECFIF_cfg: 0 or the first
   failure (38 for an ECF number, date or COO that is not its digits or no
   day of the calendar); the record is written only on success. */
int ECFIF_le_configuracao(unsigned char* registro);
/* ECFIF_cfg read once (then the COO-initial file ensured): 0 or the failure. */
int ECFIF_pega_configuracao(void);
/* The 18-byte fabrication answer in ECFIF_retornado: 0 or the failure (38
   for a CRZ or CRO that is not four digits or a fabrication number without
   its eight hexadecimal digits); on a failure ECFIF_retornado holds what it
   held. */
int ECFIF_le_fabricacao(void);
/* Owner i (0..4) into 69 bytes, tax rate i (0..14) into 10, payment form i
   (0..19 on 1.15, else 0..9) into 17, non-fiscal entry i (10..29 on 0.2 and
   0.3, else 0..49) raw into 15 or in the interface's form into 18: 0, 19 out
   of range (or, ECFIF_le_cnf, an unknown type), 2 without a destination, 38
   for a tax rate that is not four digits or an owner whose registration
   date is no moment (blank only in a free registration), or the command's
   failure. */
int ECFSW_le_proprietario(int i, char* saida);
int ECFSW_le_aliquota(int i, char* saida);
int ECFIF_le_forma_de_pagamento(int i, char* saida);
int ECFSW_le_cnf(int i, char* saida);
int ECFIF_le_cnf(int i, unsigned char* saida);
/* The interface state of the printer (1 to 13) into *estado: 0, 38, 2
   without a destination. The state query is retried every 5 s while it fails. */
int ECFSW_le_estado_do_ecf(unsigned char* estado);
/* Programs the payment forms of a file (null: "SWEDFPAG.CFG"): 0, 1 no
   memory, 2 no file or nothing left to program, 3, 4, or command 39's failure. */
int ECFSW_le_arquivo_CFG(const char* caminho);
/* Command 39 with the text: 2 for a null or empty text. */
int ECFSW_programa_forma_pagamento(const char* texto);
/* 1 when a document is in place for authentication, else 0. */
int ECFIF_tem_doc_autent(void);

/* ---- The fiscal day ---- */

/* The day opened: 18 when the printer reports it closed, or the state
   query's failure; then the payment forms of "SWEDFPAG.CFG" programmed
   (result ignored) and, with ECFIF_inicio_dia_com_lx, the X reading's result. */
int ECFIF_abre(void);
/* 11 when the status says paper end, 16 when the day must be closed first,
   0, or a query's failure. */
int ECFIF_verifica(void);
/* The X reading (relat nonzero: the report follows it). */
int ECFIF_leitura_x(void);
int ECFIF_leit_x_troca2(void);
int ECFSW_leitura_x(int relat);
/* The Z reduction with the COO-initial file advanced by 2; on 1.15 the end
   is awaited (37 when it does not come), with SWLOCAL_acerta_relogio the
   printer's clock moved toward the computer's by at most 293 s. 30 for a
   clock answer too short. */
int ECFIF_reducao_z(void);
int ECFIF_reducao_z_com_relat(void);
int ECFSW_reducao_z(int relat);
/* The Z data of reduction numero into the caller's 120 64-bit slots
   (registro_dados_rz): 0, 15 off firmware 1.15, 2 for a null record or a
   reduction number outside 0..9999, 38 when an amount, the COO, CRZ or CRO
   or a rate code is not its digits whole (the record as it was), or the
   failure of a command (the record filled from what arrived). */
int ECFIF_le_rz(void* registro, int numero);
/* 1 on firmware 1.15. */
int ECFIF_pode_ler_rz(void);
/* The 8 clock bytes in ECFIF_retornado (day, month, 0x20, year, hour,
   minute in BCD, 0, summer time 1/0): 0 or the state query's failure, 38
   for a clock that is not digits or no date and time that exist (repeat
   code 8 for both; ECFIF_retornado as it was). */
int ECFIF_le_relogio(void);
/* Command 21 or 42 by ECFSW_flags or the model letter. */
int ECFIF_abre_gaveta(void);

/* ---- The sale ---- */

/* Amounts are decimal digit texts in cents, quantities in thousandths.
   Every entry answers the command's result (2 for a null argument where a
   text is needed, 15 where the firmware lacks the operation). */
/* The receipt opened with the consumer's tax id when one is kept (else no
   text, or for inic_venda_txt the text, whose success empties the consumer
   fields). */
int ECFIF_inicio_venda(void);
int ECFIF_inic_venda_txt(const char* texto);
/* Command 1: code, quantity, unit price, total, description (24 characters,
   then the rest of the long description in lines of 40, or with flag set
   the code width), tax code. A price and quantity that do not give the
   total mark the item for the printer ('~'). Answered 2, it is sent once
   more after 1 s. */
int ECFSW_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* preco,
                        const char* total, const char* tributo, int flag);
/* Discount on the last item, by position (1.15), on the subtotal;
   surcharges by position and on the subtotal (1.15). */
int ECFSW_desconta(const char* valor);
int ECFIF_desc_item_pos(int posicao, const char* valor);
int ECFIF_acresc_item_pos(int posicao, const char* valor);
int ECFSW_desc_subtot(const char* valor);
int ECFIF_desconto_subtot(const char* valor);
int ECFIF_acresc_subtot(const char* valor);
/* Item n cancelled (older firmware: the last one); the receipt; the last one. */
int ECFSW_canc_item(int n);
int ECFIF_canc_cupom(void);
int ECFIF_canc_anterior(void);
/* A payment in form forma with up to 80 characters of text (1 counts as
   done; an amount of more than 12 digits, leading zeros not counted,
   answers 2 with nothing sent); the amount of a non-fiscal entry with up to
   40. */
int ECFSW_pagamento(int forma, const char* valor, const char* texto);
int ECFSW_registra_em_cnf(int indice, const char* valor, const char* texto);
/* The closing with the kept promotional lines: a failure while the printer
   is at rest or in its sale answers 0; any other sets repeat code 4. */
int ECFIF_fim_venda(void);
/* The closing with up to 8 lines of 40 (null: none; a leading '!' prints
   the line highlighted); below 1.10 a refusal (2) is sent again as "NN". */
int ECFSW_fecha_cupom(const char* t1, const char* t2, const char* t3, const char* t4, const char* t5, const char* t6,
                      const char* t7, const char* t8);
int ECFSW_fecha_cup_aux(int modo, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                        const char* t6, const char* t7, const char* t8);
/* The text printed on the document in the slip station, which is then
   ejected; a printer failure is told to the POS ("ImpressoraFalhou") and
   answered 0. */
int ECFIF_autenticacao(const char* texto);
/* Descriptive (0..4) and promotional (0..7) lines kept in SWLOCAL_d: 0. */
int ECFIF_descritivo(int n, const char* texto);
int ECFIF_publicit(int n, const char* texto);
/* The 32 linkable flags of group 0..11 (19 outside) into saida; all '0'
   below 1.10; 38 with saida untouched when the state answer ends before
   the group's 32 characters. */
int ECFSW_le_vinculavel(int grupo, char* saida);
/* Answered without a command. */
int ECFIF_guarda_subtotal(const char* texto);
int ECFIF_imprime_total(const char* texto);
int ECFIF_troco(const char* texto);
int ECFIF_pode_canc_anterior(void);
int ECFIF_pode_desc_item(void);
int ECFIF_pode_acres_item(void);
int ECFIF_suporta_desc_item_pos(void);

/* ---- Lines, reports and vouchers ---- */

/* A text line of at most 52 characters (gathered in SWLOCAL_d.linhas on
   1.15 models I to L, 2 for a null text there); an expanded line (the
   gathered lines first); n line feeds (0: 4). */
int ECFIF_imprime_linha(const char* texto);
int ECFIF_imprime_expandido(const char* texto);
int ECFIF_espaceja(int n);
/* The X reading with its report (1 and 16 count as open); the day opened
   with it (repeat code 1); 1 on firmware 1.15; the report closed (repeat 9). */
int ECFIF_abre_relatorio(void);
int ECFIF_leitura_x_com_relat(void);
int ECFIF_abre_com_relat(void);
int ECFIF_tem_relger(void);
int ECFIF_fim_relat(void);
/* A non-fiscal voucher of entry indice opened (repeat 6) and closed with the
   promotional lines (repeat 3, or 5 for fim_cnf_vinc_pub). */
int ECFIF_inicia_cnf(int indice);
int ECFSW_inicia_cnf(int indice, const char* cpf);
int ECFIF_fim_cnf(void);
int ECFSW_fim_cnf_pub(void);
int ECFSW_fim_cnf_vinc_pub(void);
/* The voucher linked to a payment of the last receipt: 1 when no linkable
   entry can be used; its closing (repeat 10) and its copy. */
int ECFIF_cnf_vinculado(void);
int ECFIF_fim_cnf_vinc(void);
int ECFIF_copia_de_cnf_vinculado(void);

/* ---- Cheques and CMC-7 ---- */

/* One cheque (amount: digits in cents; date: ddmmyy, older firmware also
   ddmmyyyy; extras may be null): 0 with 3 bytes in ECFIF_retornado (1 where
   extra text k+1 was used), 61 without a cheque station, 2 (nothing sent)
   for an amount that is null, blank, not digits or past 12 digits (20 on
   the older firmware), a date that is not 6 digits (6 or 8 on the older), a
   bank that is null or past 3 digits (on the older firmware one past the 4
   digits of its layout key; no bank takes the default layout) or a month
   outside 01-12 on the older firmware; 22 an amount wider than the layout's
   columns, 62 a layout line whose numbers are not pairs of digits or whose
   last column is before its first, or a command's failure. The older
   firmware lays it out from the bank's line of "SWTABCHQ.CFG". */
int ECFSW_chq_imprime(const char* favorecido, const char* cidade, const char* data, const char* banco,
                      const char* valor, const char* extra1, const char* extra2, const char* extra3);
/* The currency names the newer firmware gets with a cheque: a blank and at
   most 19 characters of each (a null name leaves its setting). */
void ECFSW_chq_moeda(const char* singular, const char* plural);
/* The CMC-7 line: 34 characters and a NUL in destino (maximo at least 35):
   0, 2, 69 (model without a reader) or a command's failure. */
int ECFIF_le_cmc7(char* destino, int maximo);

/* ---- Fiscal and detail memories ---- */

/* A reading's character sink and progress text ("Linhas:%9ld"): nonzero
   stops the reading. */
typedef int (*ECFSW_pfunc_caracter)(int c);
typedef int (*ECFSW_pfunc_texto)(const char* texto);
/* The fiscal memory through the callbacks (either may be null): the whole,
   by dates (ddmmyyddmmyy) or by reductions (two 4-digit CRZ); mode 1
   complete, else simplified. 0, 2 (range of the wrong length), -1 when a
   callback stopped it, or the failure (the last of 10 continuations). The
   printer's configuration is read before the first request when not read
   yet: its failure is the reading's, with nothing requested. */
int ECFIF_mf_em_disco(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha);
int ECFIF_mf_em_disco_por_data(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha, const char* faixa, int modo);
int ECFIF_mf_em_disco_por_reducao(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha, const char* faixa,
                                  int modo);
/* The detail memory by COO (two 6-digit numbers) or dates: 15 except on
   1.15 models I to L; a continuation that times out ends the data (0). */
/* ECFIF_mfd_em_disco_por_coo (character sink, progress, range) is declared
   by fpshared.h with untyped pointers; it takes the same callbacks. */
int ECFIF_mfd_em_disco_por_data(ECFSW_pfunc_caracter caracter, ECFSW_pfunc_texto linha, const char* faixa);
/* The complete or simplified reading by reductions, printed. */
int ECFIF_mf_le_por_reducoes(const char* faixa);
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa);
/* What follows key in a fiscal-memory reading by reductions (argument as
   sent), at most 103 characters and a NUL: 0, 19 when absent, or a failure. */
int SWLOCAL_mf_procura_texto(const char* argumento, const char* chave, char* saida);
/* The gross sales of the last reduction as digits ("0" before any): 0, 19,
   38 for an amount that is not digits (saida untouched) or a failure. */
int ECFSW_le_ultRZ_vb(char* saida);

/* The printer's fiscal-memory state (command 18); a free day is assumed: 0. */
/* ECFIF_mf_estat is the frame's (quadro_serial.h). */
int ECFIF_mf_dia_livre(void);

/* ---- Ato COTEPE registers ---- */

/* The POS's record of a register session: the context block and its size.
   ECFIF_atocotepe_inicia (record, n: logged only) allocates a zeroed block
   of ECFSW_TAM_ATOCOTEPE bytes (the pointer the record held is not read):
   0, 2 for a null record, 42 without memory. ECFIF_atocotepe_gera (record,
   type, path, option: logged only) allocates the block when the record has
   none (42 without memory) and writes the lines of one register ("E06",
   "E07", "E08", "E10", "E11", "E17", "E18") as a new file that replaces the
   one at path only when whole: 0; 2 for a null argument; 15 for any other
   type, a failed reading or a file that cannot be made or does not take a
   line (the file at path then as it was). The identification, owner and model are
   read once per block. ECFIF_atocotepe_termina (record) frees the block: 0.
   All three are declared by fpshared.h with untyped pointers. */
typedef struct {
  void* bloco;
  int tamanho;
} ECFSW_contexto_atocotepe;

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
