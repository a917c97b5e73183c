/* The command front end of the command-set fiscal-printer drivers (simulated
   printer, native printer, receipt emulator): every ECFIF_* operation becomes
   a one-byte command code with an argument text, bracketed by the POS's
   envelope hook, logged on the FPLOG channel, framed and handed to the
   build's transport; the answer lands in ECFIF_retornado. The three drivers
   are this one front end over three transports, so each exports everything
   declared here; the receipt-emulator build adds the few operations at the
   end of this file.
   Every operation returns the printer's result unchanged (0 success, 1..29
   the printer's own answers) or one of the interface codes of fpshared.h.
   Texts are NUL-terminated, owned by the caller and never changed; a null
   text is the empty text. Everything runs on the POS thread, unguarded. */
#ifndef YV_FRONTEND_H
#define YV_FRONTEND_H

#include <stdint.h>

#include "fpshared.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Longest argument text of a frame: 75 characters, 203 while bit 0 of
   ECFIF_usando_8_bits is set. */
#define ECFIF_MAX_TEXTO 75
#define ECFIF_MAX_TEXTO_8BITS 203

/* Size of the reply buffer. */
#define ECFIF_TAM_RETORNADO 128

/* The service-command code: ECFIF_exec_argum(ECFIF_SERVICO, "%n...") */
#define ECFIF_SERVICO 27

/* The build's version text ("ECFIY 1.13.15", "ECFIY 1.14.2"). */
extern const char ECFIF_texto_id_versao[];

/* The reply of the last command, as the command set returns it (binary and
   packed BCD, not NUL-terminated), and the number of valid bytes in it. */
extern unsigned char ECFIF_retornado[ECFIF_TAM_RETORNADO];
extern int32_t ECFIF_tam_retorno;

/* Code of the last command built (set before its frame is built). */
extern int32_t ECFIF_ultimo_comando;

/* When nonzero, the one-character argument of the version command. */
extern uint8_t ECFIF_argum_x30;

/* The persistent-block descriptor: these drivers keep no block (null
   pointer, size 0, id 2, flags 0). */
extern ECFIF_nvmem_desc ECFIF_nvmem;
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void);

/* ---- The command road ---- */

/* One command: envelope stage 0, command log, frame, transport, answer log,
   envelope stage 1. Answers the command's result; 2 for a code outside
   0..255, which the frame's one byte cannot carry (nothing sent,
   ECFIF_ultimo_comando unchanged); 32 when the text is longer than the
   frame takes (nothing sent); 39 in the simulated-printer and
   receipt-emulator builds while ECFIF_modo_driver is neither 0 nor 2 (nothing
   sent). Code 27 is a service command, its text "%" and one digit:
   "%1".."%3" log the versions and send the special code base + 1..3 with the
   whole text; "%4<path>" writes the printer's state report to the path
   (81, nothing made, for an empty path or one of PATH_MAX characters or
   more); "%5<text>" sends base + 4 with the text; "%6<0...>" (receipt
   emulator only) base + 5. Any other service text answers 15; the native
   build answers 15 to every service command. ECFIF_exec sends no text;
   ECFIF_exec_argum and ECFIF_exec_argum_ are the same road. */
int ECFIF_exec(int codigo);
int ECFIF_exec_argum(int codigo, const char* texto);
int ECFIF_exec_argum_(int codigo, const char* texto);

/* ECFIF_exec_argum repeated while the printer answers 43 (busy), at most 10
   calls in all; answers the last result. */
int ECFIF_exec_arg_rep(int codigo, const char* texto);

/* Sends the last frame built again, inside the envelope, without logging it
   or changing ECFIF_ultimo_comando. 15 when no frame has been sent yet. */
int ECFIF_repete(void);

/* 1: these drivers call the envelope hook. */
int ECFIF_envelope_suportado(void);

/* The byte a character (0..255) becomes in the frame. */
int ECFIF_ajusta_carac(int c);

/* Ends the protocol: the transport's closing step, then the log line
   "fim_protocolo().". */
void ECFIF_fim_protocolo(void);

/* The empty scheduler step that FPSHARED_escalador calls when the POS
   installed none. */
void ECFIF_escalador(void);

/* ECFIF_texto_id_versao. */
const char* ECFIF_versao_da_biblioteca(void);

/* ---- Single commands (code and text in brackets) ---- */

/* The texts of ECFIF_registra, ECFIF_desconta, ECFIF_desc_subtot,
   ECFIF_guarda_subtotal, ECFIF_imprime_total, ECFIF_pagamento and
   ECFIF_troco are lines of exactly W characters, W the printer's columns
   (ECFIF_cfg byte 5: 56 on the simulated printer), laid out from the right:
   column W-1 "#" on an item without descriptive lines, else a blank; W-2 the
   tax code ("F", "I", "N", or "T"/"S" with the rate written left of the
   amount, "T18.00%"; a blank on subtotal, total, payment and change lines);
   W-3 a blank; the amount ("." thousands, "," decimals) ending at W-4. A
   payment line starts with the form number in two digits; in a sale the
   printer writes the item number over columns 0-3 of an item line.
   ECFIF_imprime_total and ECFIF_troco also take the empty text: the amount
   as the printer computed it. A line laid out otherwise answers 2 with
   nothing changed. The whole day,
   call by call, is in the integration page of the documentation. */

int ECFIF_imprime_linha(const char* texto);       /* 0x21, free-text line */
int ECFIF_imprime_expandido(const char* texto);   /* 0x22, double width */
int ECFIF_versao(void);                           /* 0x30 [ECFIF_argum_x30], busy retried */
int ECFIF_abre(void);                             /* 0x31, day start */
int ECFIF_abre_com_relat(void);                   /* 0x31 ["1"] */
int ECFIF_leitura_x(void);                        /* 0x33 */
int ECFIF_leit_x_troca1(void);                    /* 0x33 */
int ECFIF_leit_x_troca2(void);                    /* 0x33 */
int ECFIF_leitura_x_com_relat(void);              /* 0x33 ["1"] */
int ECFIF_abre_relatorio(void);                   /* 0x33 ["1"] */
int ECFIF_reducao_z(void);                        /* 0x34 */
int ECFIF_rz_sem_esperar(void);                   /* 0x34 */
int ECFIF_reducao_z_com_relat(void);              /* 0x34 ["1"] */
int ECFIF_verifica(void);                         /* 0x35 */
int ECFIF_cabecalho(void);                        /* 0x36 */
int ECFIF_inicio_nao_icms(void);                  /* 0x37 */
int ECFIF_inicia_cnf(int tipo);                   /* 0x37 [nn], busy retried */
int ECFIF_inicio_venda(void);                     /* 0x38 */
int ECFIF_inic_venda_txt(const char* texto);      /* 0x38 [text] */
int ECFIF_fim_venda(void);                        /* 0x39 */
int ECFIF_fim_cnf(void);                          /* 0x39 */
int ECFIF_fim_cnf_vinc(void);                     /* 0x39 */
int ECFIF_fim_relat(void);                        /* 0x39 */
int ECFIF_canc_cupom(void);                       /* 0x3A */
int ECFIF_registra(const char* texto);            /* 0x3B, item line */
int ECFIF_desconta(const char* texto);            /* 0x3C */
int ECFIF_cancela(const char* texto);             /* 0x3D */
int ECFIF_final_nao_icms(void);                   /* 0x3F */
int ECFIF_cnf_vinculado(void);                    /* 0x3F */
int ECFIF_canc_anterior(void);                    /* 0x40 */
int ECFIF_consiste_linha(const char* texto);      /* 0x41 */
int ECFIF_pode_canc_anterior(void);               /* 0x42 */
int ECFIF_mf_le_por_data(const char* texto);      /* 0x47 */
int ECFIF_mf_le_por_reducoes(const char* texto);  /* 0x48 */
int ECFIF_mf_estat(void);                         /* 0x49 */
int ECFIF_mf_dia_livre(void);                     /* 0x4B */
int ECFIF_canc_desconto(const char* texto);       /* 0x4D */
int ECFIF_imprime_total(const char* texto);       /* 0x4F */
int ECFIF_le_dados(int endereco, int tamanho);    /* 0x50 [nnnn address, nn length], busy retried */
int ECFIF_le_fabricacao(void);                    /* 0x51, busy retried */
int ECFIF_le_relogio(void);                       /* 0x52, busy retried */
int ECFIF_le_sensores(void);                      /* 0x53, busy retried */
int ECFIF_abre_gaveta(void);                      /* 0x54 */
int ECFIF_espaceja(int linhas);                   /* 0x55 [nn] */
int ECFIF_linha_marcacao(int linhas);             /* 0x5B [nn] */
int ECFIF_entra_verao(void);                      /* 0x5C ["1"] */
int ECFIF_sai_verao(void);                        /* 0x5C ["0"] */
int ECFIF_pode_desc_item(void);                   /* 0x5D */
int ECFIF_desc_subtot(const char* texto);         /* 0x5E */
/* 0x60 [nnnn a, nnnn b, nnnn c, mode mod 10]: the slip geometry. */
int ECFIF_configura_avulso(int modo, int a, int b, int c);
/* 0x64 [nnnn item, at most the first 56 characters of the text]. */
int ECFIF_canc_item(int item, const char* texto);
/* 0x67 [nn line, at most 56 characters]. */
int ECFIF_descritivo(int linha, const char* texto);
int ECFIF_guarda_subtotal(const char* texto);     /* 0x68 */
int ECFIF_pagamento(const char* texto);           /* 0x69 */
int ECFIF_troco(const char* texto);               /* 0x6A */
/* 0x6F [nn line, at most 56 characters]. */
int ECFIF_publicit(int linha, const char* texto);

/* Numbers go out as 2 or 4 decimal digits. A number they cannot hold
   whole (negative, or 100 / 10000 and above) is refused with nothing sent:
   19 for a line or item position (ECFIF_descritivo, ECFIF_publicit,
   ECFIF_canc_item above 9999, ECFIF_desc_item_pos outside 1-10000), 2 for
   the others (ECFIF_inicia_cnf, ECFIF_le_dados, ECFIF_espaceja,
   ECFIF_linha_marcacao, ECFIF_configura_avulso, ECFIF_texto_avulso,
   ECFIF_canc_item below 0, the barcode type, ECFIF_suporta_cmd_string). */

/* ---- Operations built on commands ---- */

/* Prints text on the slip from a character position, in pieces of at most
   46 characters (0x61 [nnnn position, piece]); blanks are skipped, not sent.
   Answers the first failure, else 0 (also for an empty or all-blank text,
   which sends nothing). */
int ECFIF_texto_avulso(int posicao, const char* texto);

/* 0x62; on success the sensors are checked (ECFIF_sensores_ok, result
   ignored) and ECFIF_tam_retorno cleared. Answers the result of 0x62. */
int ECFIF_imprime_avulso(void);

/* 0x6E [text]; a failure is answered. On success the version is asked and,
   unless its code is 848, 1024 or 1040, the sensors are checked; then
   ECFIF_tam_retorno is cleared and 0 answered. */
int ECFIF_autenticacao(const char* texto);

/* Waits for the sensors: discards reads answering 14 or 39 (at most 10 of
   them) until two reads answered otherwise, then answers 0 on the first of
   at most two more reads that answers 0. 37 when the discard bound is
   reached or neither of the last reads answered 0. */
int ECFIF_sensores_ok(void);

/* 1 when the sensors answer 0 with more than 2 bytes and byte 2 is 0 (a
   document is in place for authentication), else 0. */
int ECFIF_tem_doc_autent(void);

/* Reads the clock into the 8 bytes of datalida (day, month, century, year,
   hour, minute, second, summer-time flag; packed BCD). The read's failure
   is answered; 30 when the answer is not 8 bytes or holds no clock (a
   nibble above 9, a day, month, hour, minute or second out of its range;
   datalida untouched); 2 when datalida is null. */
int ECFIF_le_datalida(unsigned char* datalida);

/* Discount on an item by position: 0x78 [nnnn item - 1, the label
   "  Desconto no item <item>", the value right-aligned to the receipt's
   columns]. 15 when the printer does not offer it. */
int ECFIF_desc_item_pos(int item, const char* valor);

/* 1 when the configuration is read and offers the discount on an item by
   position (ECFIF_cfg byte 19 bit 0x20), else 0. */
int ECFIF_suporta_desc_item_pos(void);

/* ---- Fixed answers (no command) ---- */

int ECFIF_le_rz(void* registro, int numero);                        /* 15 */
int ECFIF_mf_le_simpl_por_data(const char* faixa);                  /* 15 */
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa);              /* 15 */
int ECFIF_acresc_item_pos(int item, const char* valor);             /* 15 */
int ECFIF_acresc_subtot(const char* valor);                         /* 15 */
int ECFIF_desconto_subtot(const char* valor);                       /* 15 */
int ECFIF_id_aplicacao(const char* texto);                          /* 15 */
int ECFIF_mfd_em_disco_por_data(const char* a, const char* b, const char* c); /* 15 */
/* Set *quantos to 0 when quantos is not null; answer 15. */
int ECFIF_mfd_em_arq_por_coo_com_refer(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mf_em_arq_por_data(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mf_em_arq_por_reducao(const char* caminho, int* quantos, const char* faixa);
int ECFIF_pode_reduzir(void);                                       /* 1 */
int ECFIF_pode_ler_dados_antes_da_rz(void);                         /* 1 */
int ECFIF_pode_acres_item(void);                                    /* 1 */
int ECFIF_pode_ler_rz(void);                                        /* 0 */
int ECFIF_mf_aborta_leitura(void);                                  /* 0 */
int ECFIF_identifica_consumidor(int tipo, const char* texto);       /* 0 */
int ECFIF_suporta_id_consumidor(void);                              /* 0 */
/* Also answered here (declared in fpshared.h): ECFIF_espera_terminar_reducao
   0; ECFIF_atocotepe_inicia, _termina, _gera and ECFIF_mfd_em_disco_por_coo
   15; ECFIF_mfd_em_arq_por_coo and ECFIF_mfd_em_arq_por_data 15 with the
   count set to 0. */

/* ---- Barcodes, QR codes, command strings, CMC-7, clock ---- */

/* The configuration's word on barcodes (ECFIF_cfg byte 19 bit 0x08) and QR
   codes (bit 0x40): 0 offered, 15 not offered, or the failure of
   ECFIF_pega_configuracao. */
int ECFIF_permite_imprimir_barscanras(void);
int ECFIF_permite_imprimir_qrcode(void);

/* Prints a barcode of type tipo (0-99, sent as 2 digits) from dados of at
   most 60 characters (0x77), then the text line when linha is not null
   (0x21). Empty or null data prints only the line. Answers the permission's
   failure, 2 with nothing sent for a type outside 0-99 or longer data, the
   barcode's failure (the line is then not printed) or the last result. */
int ECFIF_imprime_barscanras(int tipo, const char* dados, const char* linha);

/* Transfers dados to the printer's buffer in pieces of 55 characters, each
   after its offset as 4 digits (0x79), then 0x79 "9999" prints the buffer as
   a QR code. Answers the permission's failure, 2 with nothing sent when a
   piece's offset would pass 9999, the first failing piece, or the result of
   the final command. */
int ECFIF_imprime_qrcode(const char* dados);

/* 0x79 "0000" (clears the buffer), then 0x79 with numero as 4 digits: the
   first failure or the last result; 2 with nothing sent for a numero
   outside 0-9999. */
int ECFIF_suporta_cmd_string(int numero);

/* ECFIF_suporta_cmd_string(numero); on success dados goes to the buffer as
   for the QR code and 0x79 with numero as 4 digits runs command string
   numero. Answers the first failure or the last result. */
int ECFIF_cmd_string(int numero, const char* dados);

/* Reads the CMC-7 line of the cheque in the printer into destino: at most
   maximo (bounded to 0..60) characters, blanks left out, '/' ':' '=' '<' and
   '^' '>' translated. No terminator is written: pass a cleared buffer.
   Answers 0; 2 when destino is null; 69 without a CMC-7 reader; 30 when the
   line came short; 70 when the printer's CMC-7 area did not answer; else the
   failing command's result. */
int ECFIF_le_cmc7(char* destino, int maximo);

/* Brings the printer's clock towards the system clock: a difference of up
   to 60 seconds is left alone; a larger one moves the printer's clock by at
   most 293 seconds per call (0x63). Answers 0 (also for firmware below
   version code 336, which is not touched), 30 for a clock answer that is
   not 8 bytes or holds no clock (as ECFIF_le_datalida; nothing sent), or
   the failing command's result. */
int ECFIF_corrige_relogio(void);

/* ---- Fiscal memory: records, report and spreadsheet ---- */

/* A taxpayer of the fiscal memory. */
typedef struct {
  uint8_t data_inicio[3];   /*   0 start date: day, month, year (BCD); zero when not read */
  int32_t ecf_inicio;       /*   3 printer number at the start (major version 2 or below) */
  uint8_t cro_valido;       /*   7 1 when the two CRO fields are valid */
  int32_t cro_inicio;       /*   8 restart counter at the taxpayer's start */
  int32_t cro_fim;          /*  12 at its end: the next taxpayer's start, else the current one */
  uint8_t total_valido;     /*  16 1 when the gross total is valid */
  uint8_t total[8];         /*  17 gross total, BCD */
  char linhas[5][51];       /*  25 text lines, at most 50 characters and a NUL */
} __attribute__((packed)) ECFIF_X_usuario;

/* One event of the fiscal memory. */
typedef struct {
  uint8_t tipo;             /*   0 27 intervention, 28 firmware change, 29 taxpayer change,
                                   30 currency change, 31 Z reduction */
  uint8_t decimais;         /*   1 */
  uint8_t data[3];          /*   2 day, month, year (BCD) */
  uint8_t hora;             /*   5 BCD */
  uint8_t minuto;           /*   6 BCD */
  uint8_t verao;            /*   7 1 in summer time */
  int32_t cro;              /*   8 */
  int32_t crz;              /*  12 */
  uint8_t versao[2];        /*  16 new firmware version (type 28) */
  uint8_t venda_bruta[8];   /*  18 gross sale (type 31), BCD */
  struct {
    uint8_t aliquota[2];    /* rate, BCD with two decimals */
    uint8_t total[8];       /* its total, BCD */
  } __attribute__((packed)) aliquotas[14]; /* 26 0..9 ICMS, 10..13 ISS (type 31, major version above 2) */
  uint8_t totais[9][8];     /* 166 tax substitution, exemption, non-incidence, ICMS discounts,
                                   ICMS cancellations, ICMS surcharges, ISSQN discounts,
                                   ISSQN cancellations, ISSQN surcharges */
} __attribute__((packed)) ECFIF_X_evento;

/* Callbacks of the dumps: the output takes one character, the progress one
   text; a nonzero answer of either stops the dump with -1. */
typedef int (*ECFIF_pfunc_put_t)(int c);
typedef int (*ECFIF_pfunc_progresso_t)(const char* texto);

/* Reads taxpayer slot (0..99) into registro (cleared first); cfg is the
   configuration record the reader goes by. Answers 0, 2 for a null
   argument, the failure of the start read (19: slot not used) or of a text
   line read; 30 when a start, CRO or gross-sale answer is of another length
   than its fields or holds no number or date (the record cleared). */
int ECFIF_X_traz_usuario(int slot, ECFIF_X_usuario* registro, const ECFIF_configuracao* cfg);

/* Reads event numero (0..9999) into registro (cleared first). Answers 0, 2
   for a null argument, 19 when the summary is shorter than 18 bytes (no such
   event), 30 when the summary is longer or a reduction's part holds no whole
   rates or totals, or when a date, time, CRO, CRZ, version or amount in them
   is no number (the record cleared), or a read's failure. */
int ECFIF_X_traz_evento(int numero, ECFIF_X_evento* registro, const ECFIF_configuracao* cfg);

/* Calls progresso with "CGC:%3d" (tipo 0), "CGC:%3d (Fim)" (1), "Dias:%5d"
   (2), "Dias:%5d (Fim)" (3) of n, or the empty text (other kinds); answers
   its answer, 0 without a callback. */
int ECFIF_X_informa_progresso(int tipo, ECFIF_pfunc_progresso_t progresso, int n);

/* The value 0..9999 of 2 packed-BCD bytes; 0 for a null pointer. */
int ECFIF_X_conv_bcd4(const unsigned char* bcd);

/* The whole fiscal memory as a text report, from the records
   (ECFIF_mf_em_disco) or from the raw answers (ECFIF_mf_em_disco_0), or as
   a tab-separated spreadsheet with a heading row and a row per event
   (ECFIF_mf_em_planilha), written through put with progress through
   progresso; either may be null. Answers 0, -1 when a callback asked to
   stop, or the failure of a read (the configuration's included). */
int ECFIF_mf_em_disco(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso);
int ECFIF_mf_em_disco_0(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso);
int ECFIF_mf_em_planilha(ECFIF_pfunc_put_t put, ECFIF_pfunc_progresso_t progresso);

int ECFIF_mf_em_disco_por_data(void);                               /* 15 */
int ECFIF_mf_em_disco_por_reducao(void);                            /* 15 */

/* ---- Cheques ---- */

/* Fills in the cheque inserted in the printer: payee, city, date (digits,
   day month year with a 2- or 4-digit year), bank number (decimal digits),
   amount in cents (decimal digits) and up to three extra texts (each may be
   null; an empty one is not printed). The firmware decides how: a field buffer (0x6B), a layout command
   with one field per command (0x6B, 0x6C, 0x6D; layouts from "DEFINCHQ.CFG")
   or text on the slip station (0x60, 0x61, 0x62) placed from the bank's
   layout, the amount also in words. Only the layouts of banks 1, 104, 237
   and 291 are built in; any other bank prints on the slip with the layout of
   bank 1 unless "DEFINCHQ.CFG" holds its line. On success ECFIF_retornado
   bytes 0..2 are 1 for each extra text printed, else 0, and
   ECFIF_tam_retorno is 3. Answers 0; 2 when the field buffer path lacks a
   required text or cannot build a field; 30 when the version or slip
   answer is short; 61 when the printer prints no cheques; 62 when a layout
   field's last column lies before its first, or a value of "DEFINCHQ.CFG"
   the driver reads is not 2 digits or would pass them once raised (the
   cheque not printed); else the failing command's result. */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* extra1, const char* extra2, const char* extra3);

/* ---- Configuration read-back and options ---- */

/* Fills ECFIF_cfg once: 0 when it holds a read record (nothing is sent while
   byte 2 is nonzero). On failure the record holds the defaults (45 columns,
   byte 6 = 6, byte 7 = 1, separator '-'), byte 2 stays 0 so the next call
   reads again, and the failure is answered. */
int ECFIF_pega_configuracao(void);

/* Reads the printer's configuration into the 100-byte record: version
   answer, fabrication answer and the memory reads its version code asks
   for. Sets bit 0 of ECFIF_usando_8_bits from version code 848 and bit 0 of
   ECFIF_sem_converter_brascii from bit 0 of byte 25 (never clears them).
   Answers 0, or the result of the first command that failed (the record then
   holds what was read before); 30, registro untouched and neither bit set,
   when an answer holds a number the record cannot take: a fabrication
   answer other than 18 bytes or whose counters are no packed BCD, a printer
   number, counter or day block of another length than asked or with a
   nibble above 9, a movement date that is no day (zeros stand for none);
   2 when registro is null. */
int ECFIF_le_configuracao(ECFIF_configuracao* registro);

/* Name of payment form n into 17 bytes: the 16 bytes read at 372 + 16 n,
   then a NUL. The read's failure is answered and nome left untouched; 2 when
   nome is null. */
int ECFIF_le_forma_de_pagamento(int n, char* nome);

/* Non-fiscal document type n into 18 bytes: the flags byte (bit 0: a
   negative type) and the 16 name bytes read at 32 + 17 n, then a NUL. The
   read's failure is answered and registro left untouched; 2 when null. */
int ECFIF_le_cnf(int n, char* registro);

/* Start options of the build. Simulated printer and receipt emulator:
   "REDIRECIONADOR_OPCOES=<number>" (key in any case) is consumed and its
   value kept, 1; anything else 0. Options are never handed on to
   FPSHARED_tratou_argumento. */
int ECFIF_tratou_argumento(const char* opcao);

/* ---- Receipt-emulator build only (library yvfrontendrcb) ---- */

/* Set *quantos to 0 when quantos is not null; answer 15. */
int ECFIF_AC1704_por_coo(const char* caminho, int* quantos, const char* faixa);
int ECFIF_AC1704_por_data(const char* caminho, int* quantos, const char* faixa);
int ECFIF_max_itens_anteriores(void);   /* 0 */
/* Also answered there (declared in fpshared.h): ECFIF_modo_multiplicacao -1,
   ECFIF_maximo_de_itens 0. */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
