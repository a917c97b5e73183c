/* The Epson fiscal-printer driver over the printer's own serial protocol: the
   command layer that runs any Epson command (FPEPSON1_exec and its family),
   the decoded answer it leaves behind, the start options, the settings and
   the persistent state block the POS saves and restores.
   A command goes out as STX, a sequence number (0x81..0xFF), the command code,
   the extension and the command's fields, each escaped and separated by FS,
   ETX and a four-digit upper-case hexadecimal sum. The printer answers ACK and
   a frame of the same form (after intermediate frames of sequence 0x80 while
   it works), which the driver acknowledges. The answer is decoded into
   ECFIF_buffer_protocolo: printer status (bytes 0-1), fiscal status (2-3),
   return code (4-5, high byte first), fields 4 and 5 when not empty, then the
   command's own fields formatted per command; a copy lands in
   ECFIF_retornado when it is at most ECFIF_maxtam_resposta bytes.
   The serial port (ECFIF_porta_serial at ECFIF_veloc_serial) is configured
   by the first exchange and stays open for the life of the process.
   Everything runs on the POS thread; every wait calls SERPORT_escalador and
   FPSHARED_escalador. */
#ifndef YV_FPEPSON1_H
#define YV_FPEPSON1_H

#include <stdint.h>

#include "fpshared.h"
/* The entries of the serial drivers' frame that this driver exports too. */
#include "quadro_serial.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Results of the command layer (the interface codes it produces). */
enum {
  FPEPSON1_OK = 0,
  FPEPSON1_ERRO_CAMPOS = 2,        /* the command fields cannot be built */
  FPEPSON1_SEM_PAPEL = 11,         /* printer error 0x0302 with the paper out */
  FPEPSON1_FALHA_IMPRESSORA = 12,  /* printer error 0x0302, mechanism fault */
  FPEPSON1_CODIGO_DESCONHECIDO = 34, /* a return code the driver does not know */
  FPEPSON1_ERRO_PROTOCOLO = 36,    /* transmit error, NAK, no ACK, bad STX, bad
                                      checksum, frame too long, malformed answer */
  FPEPSON1_TEMPO_ESGOTADO = 37,    /* the line took nothing for 10 s, or no
                                      answer after two 3 s windows */
  FPEPSON1_SEM_MEMORIA = 44,       /* no reply buffer (freed, or not allocatable) */
  FPEPSON1_NAO_PRONTA = 71         /* printer error 0x0302, cover open or busy */
};

/* The size of ECFIF_retornado. */
#define FPEPSON1_TAM_RETORNADO 301
/* The size of the persistent block behind ECFIF_nvmem. */
#define FPEPSON1_TAM_NVMEM 2684

/* The decoded answer of the last command: allocated by the first command,
   grown when a command needs more, freed by ECFIF_libera_memoria (null then).
   Its length is ECFIF_tam_resposta_ecf; a NUL follows it. */
extern unsigned char* ECFIF_buffer_protocolo;
extern int32_t ECFIF_tam_resposta_ecf;
/* A copy of the decoded answer and a NUL, when it is at most
   ECFIF_maxtam_resposta (300) bytes; ECFIF_tam_retorno is its length, 0 from
   the start of every command until an answer is copied. */
extern unsigned char ECFIF_retornado[FPEPSON1_TAM_RETORNADO];
extern int32_t ECFIF_maxtam_resposta;
extern int32_t ECFIF_tam_retorno;
/* The code of the last command run. */
extern int32_t ECFIF_ultimo_comando;
/* The last nonzero return code of the printer; kept across transmission and
   protocol failures. */
extern int32_t FPEPSON1_ultima_falha;
/* 1 once the serial port has been configured. */
extern uint8_t FPEPSON1_porta_configurada;

/* Settings (defaults in brackets). ECFIF_veloc_serial is the shared setting
   of fpshared.h: this driver defines it with its own default [8, 19200 baud],
   and the process holds one variable, so "ECF_VELOC=" reaches it. */
extern int32_t FPEPSON1_tipo_relger;        /* [1] report number when none is given */
extern int32_t FPEPSON1_gaveta_valores;     /* [1] extension of the drawer command */
extern char FPEPSON1_unidade_do_item[4];    /* ["UND"] unit for an item without one */
extern int32_t FPEPSON1_imprimir_info;      /* [1] consumer data flag at receipt opening */
extern int32_t FPEPSON1_impchq_centavos;    /* [1] extension of the cheque amount command */
extern int32_t FPEPSON1_modelo_ecf;         /* [0] model code 1..9, from the version query */
extern int32_t FPEPSON1_colunas_ecf;        /* [0] print columns (at most 50) */
extern const char ECFIF_texto_id_versao[13]; /* "ECFIF 1.15.2" */
/* The persistent block: FPEPSON1_TAM_NVMEM bytes, id 2; bit 0 of flags is set
   after every change the driver makes to it. */
extern ECFIF_nvmem_desc ECFIF_nvmem;

/* Runs the command whose fields are already built, inside the POS envelope
   hook (ECFIF_envelope_inicia / ECFIF_envelope_termina). Answers 0, the
   mapped printer return code, 36, 37 or 44 (see the enum above). A command
   code not among the driver's tables has its own fields appended to the
   decoded answer as they came. Only an answer with the sequence of the
   frame sent is taken: one of an earlier frame (late or repeated) is
   acknowledged and skipped. What the line holds before the frame goes out,
   and after a protocol error until it has been quiet 200 ms (3 s at most),
   is discarded. */
int FPEPSON1_exec_(int comando);
/* FPEPSON1_exec_, logging "%04X#=%d." under log bit 1. */
int FPEPSON1_exec(int comando);
/* A command without own fields: starts it with the extension (2 when it
   cannot be built) and runs it as FPEPSON1_exec_. The two are one. */
int FPEPSON1_exec_argum(int comando, int extensao);
int FPEPSON1_exec_argum_(int comando, int extensao);
/* FPEPSON1_exec_ (comando); the second argument is not used. */
int FPEPSON1_exec_aux_(int comando, int ignorado);
/* The two ASCII digits at positions i and i + 1 of ECFIF_buffer_protocolo
   as one packed-BCD byte (first digit high); 0 when there is no buffer or
   the positions lie outside it. */
uint8_t FPEPSON1_le_bcd2(int i);

/* Runs again the operation that failed last, with its saved arguments; with
   none recorded, sends the last frame again under the next sequence number
   and answers like FPEPSON1_exec_ (44 once the reply buffer was freed). */
int ECFIF_repete(void);
/* 1: the driver calls the envelope hook around every command. */
int ECFIF_envelope_suportado(void);
/* Frees the reply buffer; the serial port stays open. */
void ECFIF_fim_protocolo(void);
void ECFIF_libera_memoria(void);

/* ---- Information queries ----
   The driver's answers in the interface's layouts; each reads the printer's
   information records (0x0402 identification, 0x0507 owner data, 0x0907
   counters, 0x0906 totals, 0x0542 tax rates, 0x080A dates, 0x090A
   capabilities, 0x090B memory, 0x0A0A the open receipt). */

/* Results of the queries besides those of the command layer. */
enum {
  FPEPSON1_NAO_SUPORTADO = 15,      /* unknown item, no such tax rate */
  FPEPSON1_FORA_DA_TABELA = 19,     /* index past the table */
  FPEPSON1_MODELO_DESCONHECIDO = 29, /* the model name is not one of this driver's */
  FPEPSON1_SEM_IDENTIFICACAO = 39,  /* identification or capabilities not read */
  FPEPSON1_SEM_AREA = 42,           /* no memory for a work area or the cache */
  FPEPSON1_FORA_DA_RESPOSTA = -1    /* a record or field the answer does not hold */
};

/* The longest text of ECFIF_le_info (item 46) and its NUL. */
#define FPEPSON1_TAM_INFO 81

/* Identifies the printer once per process: the 24-byte version answer in
   ECFIF_retornado (firmware code, model letter '[', columns, capabilities),
   FPEPSON1_modelo_ecf, FPEPSON1_colunas_ecf and ECFIF_versao_firmware set.
   0 at once when the firmware is already known; 39 when the identification
   or capabilities cannot be read or a number of theirs is not its digits
   (nothing recorded, ECFIF_retornado as it was); 29 for a model name not in
   the table (the firmware stays recorded). ECFIF_apenas_versao is the same. */
int ECFIF_versao(void);
int ECFIF_apenas_versao(void);
/* The 18-byte fabrication answer in ECFIF_retornado (packed BCD: serial,
   CRO, CRZ, tax-id changes left, Z reductions left and done); 42 without a
   work area, 30 when a field is not all digits or a count falls outside
   0..9999, else a read's failure, after which ECFIF_repete runs it again;
   on a failure ECFIF_retornado holds what it held. */
int ECFIF_le_fabricacao(void);
/* Fills the 100-byte configuration record cfg (identification first, so the
   printer is identified afresh): 0 or the first failure (30 for an ECF
   number, date or COO that is not its digits or no day of the calendar);
   cfg is written only on success. */
int ECFIF_le_configuracao(unsigned char* cfg);
/* The printer state code into *estado: 1 day not open, 2 idle, 3 receipt
   open, 4 non-fiscal voucher, 5 linked voucher or report open, 6 total
   given, 8 change printed, 9 management report. Asks again every 5 s,
   showing "Lendo estado ECF", until the printer answers; 0 (2 for a null
   pointer). */
int FPEPSON1_le_estado_do_ecf(unsigned char* estado);
int ECFIF_le_estado_do_ecf(unsigned char* estado);
/* Payment form indice (0..19) into nome (17 bytes): 15 characters (a
   leading blank shown as '.'), a blank and a NUL. 19 past the printer's
   forms, 2 for a null buffer, 30 for a count of forms that is not two
   digits. */
int ECFIF_le_forma_de_pagamento(int indice, char* nome);
/* Non-fiscal operation indice (0..19) into saida (18 bytes): 2, the
   15-character name, a blank and a NUL. */
int ECFIF_le_cnf(int indice, unsigned char* saida);
/* Tax-rate entry indice (0..23) into entrada (10 bytes): the kind (0 ICMS,
   20 ISS, 'c' unused; 4, 5, 6, 24, 25, 26 for the fixed entries 18 to 23),
   the code and a NUL at 1..3, the rate "dd.dd" and a NUL at 4..9. 19 past
   23; 30 for a rate that is not four digits (entrada untouched). */
int ECFIF_le_tributacao(int indice, unsigned char* entrada);
/* Information item codigo as text into texto (FPEPSON1_TAM_INFO bytes).
   modo 0 reuses the records read since the last call with a nonzero mode;
   ECFIF_le_info reads afresh. 0; 15 for an item this printer does not
   serve; 2 for a null buffer; 19 or -1 for records the answer lacks; 30
   for a number or date of the answer that is not its digits whole (texto
   left empty); other failures are tried again every 5 s, showing "Lendo
   informacao". */
int ECFIF_le_info_modo(char* texto, int codigo, int modo);
int ECFIF_le_info(char* texto, int codigo);
/* The gross sales of the last Z reduction as digits into valor (81 bytes),
   read from a fiscal-memory reading of that reduction; 30 (valor empty)
   when the amount found there is not digits. */
int FPEPSON1_le_ultRZ_vb(char* valor);
/* 1 when the firmware is newer than 01.02, else 0 (also when it cannot be
   read); asked once per process. */
int FPEPSON1_versao_sup_120(void);

/* ---- The fiscal day, the sale, documents and lines ----
   Each operation clears the repeat code on entry and, on failure, records
   its own, so that ECFIF_repete runs it again with the arguments saved in
   the persistent block (1 ECFIF_abre, 2 ECFIF_abre_com_relat, 3
   ECFIF_abre_gaveta, 4 ECFIF_c85_abrir_relatorio, 5 ECFIF_canc_anterior, 6
   ECFIF_canc_cupom, 7 ECFIF_cnf_vinculado, 8 ECFIF_fim_cnf, 9
   ECFIF_fim_cnf_vinc, 10 ECFIF_fim_relat, 11 ECFIF_fim_venda, 12 the
   payment, 13 ECFIF_inicia_cnf, 14 ECFIF_inicio_venda, 15 ECFIF_leitura_x,
   16 ECFIF_leitura_x_com_relat, 17 ECFIF_registra_em_cnf, 18 and 19 the
   item registrations, 20 ECFIF_reducao_z, 21 ECFIF_reducao_z_com_relat, 23
   ECFIF_le_relogio). Where the printer refuses a step that is already done
   the driver logs "tratado como OK" and answers 0. */
enum {
  FPEPSON1_NAO_PERMITIDO = 1,     /* the open document does not allow it, no
                                     pending payment, 3 decimals not set */
  FPEPSON1_ESTADO_DOCUMENTO = 24, /* wrong document for the line, or the
                                     print command cannot be started */
  FPEPSON1_RESPOSTA_CURTA = 30,   /* a clock answer shorter than 7 bytes */
  FPEPSON1_POUCOS_CAMPOS = 42,    /* a Z-data answer with fewer than 6 fields */
  FPEPSON1_SEM_AUTENTICACAO = 61  /* authentication on an unknown model */
};
/* A payment that may still take a linked voucher (FPEPSON1_le_vinculavel). */
typedef struct __attribute__((packed)) {
  uint32_t indice;   /* payment form 1..20 */
  char valor[14];    /* amount, NUL-terminated */
  char coo[6];       /* the receipt's COO */
  char nul;
} FPEPSON1_vinculavel;

/* The fiscal day: ECFIF_abre opens it (0x0805; printer code 0x0802 taken as
   done); ECFIF_leitura_x prints the X reading; ECFIF_reducao_z runs the Z
   reduction, with the option ACERTA_RELOGIO moving the printer clock toward
   the computer's by at most 293 s (when the printer is ahead the driver
   first waits that long, showing "AjustandoRelogio"); a summer-time change
   asked once (ECFIF_entra_verao, ECFIF_sai_verao) runs after the next Z,
   asked twice it runs at once. The _com_relat forms open a management
   report after the operation. */
int ECFIF_abre(void);
int ECFIF_abre_com_relat(void);
int ECFIF_leitura_x(void);
int ECFIF_leitura_x_com_relat(void);
int ECFIF_leit_x_troca2(void);
int ECFIF_reducao_z(void);
int ECFIF_reducao_z_com_relat(void);
/* 1 when the printer can read Z data (firmware above 01.02 or models 7-9). */
int ECFIF_pode_ler_rz(void);
/* The data of reduction numero into the 120 64-bit slots of registro: 0,
   15 when the printer cannot, 42 too few fields, 36 an unreadable field. */
int ECFIF_le_rz(void* registro, int numero);
/* The clock into ECFIF_retornado (8 bytes: day, month, 0x20, year, hour,
   minute, second in BCD, 1 when summer time is on); 30 for a clock answer
   short, not digits or not a date and time that exist (ECFIF_retornado as
   it was). */
int ECFIF_le_relogio(void);
/* n lines of paper feed in a voucher or report (buffered lines first); 0
   without a command outside one. */
int ECFIF_espaceja(int n);
int ECFIF_abre_gaveta(void);

/* The sale. Quantities carry 3 implied decimals, unit prices 2 (3 with
   FPEPSON1_registra_item_3casas, which answers 1 on a printer not set to 3
   decimals). */
int ECFIF_inicio_venda(void);
int ECFIF_inic_venda_txt(const char* texto);
int FPEPSON1_cf_abertura_txt(const char* cpf, const char* nome, const char* endereco1, const char* endereco2);
int FPEPSON1_dados_consumidor(const char* cpf, const char* nome, const char* endereco1, const char* endereco2,
                              int flag);
int FPEPSON1_registra_item(const char* codigo, const char* descricao, const char* quantidade, const char* unidade,
                           const char* preco, const char* tributo);
int FPEPSON1_registra_item_3casas(const char* codigo, const char* descricao, const char* quantidade,
                                  const char* unidade, const char* preco, const char* tributo);
/* A surcharge on the last item only (15 for another position). */
int ECFIF_acresc_item_pos(int posicao, const char* valor);
int ECFIF_desc_item_pos(int posicao, const char* valor); /* 15 */
int ECFIF_pode_desc_item(void);
int ECFIF_pode_acres_item(void);
int ECFIF_suporta_desc_item_pos(void);
int ECFIF_maximo_de_itens(void);
int FPEPSON1_cf_desconto_acrescimo(int tipo, const char* valor);
int FPEPSON1_desc_subtot_perc(const char* valor);
int FPEPSON1_acres_subtot_perc(const char* valor);
int FPEPSON1_desc_subtot(const char* valor);
int ECFIF_desconto_subtot(const char* valor);
int ECFIF_acresc_subtot(const char* valor);
int FPEPSON1_cf_cancelamentos(int tipo, int numero);
int ECFIF_canc_cupom(void);
int ECFIF_canc_anterior(void);
/* 0 when the previous receipt may be cancelled, else 1, 30 for a count
   that is not two digits, or a failure. */
int ECFIF_pode_canc_anterior(void);
int FPEPSON1_canc_item(unsigned numero);
int ECFIF_forma_de_pagamento(int indice, const char* valor, const char* texto1, const char* texto2);
int FPEPSON1_pagamento(unsigned indice, const char* valor, const char* texto1, const char* texto2);
int ECFIF_guarda_subtotal(const char* texto);
int ECFIF_imprime_total(const char* texto);
int ECFIF_troco(const char* texto);
int ECFIF_suporta_id_consumidor(void);
/* Promotional line k (0..7) and descriptive line k (0..3) of the block. */
int ECFIF_publicit(int k, const char* texto);
int ECFIF_descritivo(int k, const char* texto);
/* Closes the receipt with the 8 promotional lines (and the application
   identity); a voucher open instead is closed as one. */
int ECFIF_fim_venda(void);
int FPEPSON1_fecha_cupom(const char* const linhas[8], int modo);
/* Authentication in the slip station by model (61 for an unknown one). */
int ECFIF_autenticacao(const char* texto);
int FPEPSON1_autenticacao(const char* texto, int modo);
int FPEPSON1_endosso(const char* texto);
/* 5 when the fiscal memory has no day left, 30 when the count of days is
   not four digits, else 0 (also when the count cannot be read). */
int ECFIF_mf_dia_livre(void);

/* Non-fiscal vouchers, linked vouchers and management reports. */
int FPEPSON1_cnf_operacoes(int tipo, int indice);
int FPEPSON1_cnfcd_operacoes(int extensao, int indice, const char* valor, int numero, const char* coo);
int ECFIF_inicia_cnf(unsigned indice);
int ECFIF_registra_em_cnf(unsigned indice, const char* valor);
int FPEPSON1_registra_em_cnf(unsigned indice, const char* valor);
int ECFIF_fim_cnf(void);
int FPEPSON1_cnf_fechamento(int modo);
/* Opens a linked voucher for the newest pending payment (1 when none). */
int ECFIF_cnf_vinculado(void);
int ECFIF_fim_cnf_vinc(void);
int ECFIF_copia_de_cnf_vinculado(void);
/* Pending payment i (0..29) into *registro; a zero record past the last. */
int FPEPSON1_le_vinculavel(int i, FPEPSON1_vinculavel* registro);
/* The report number is FPEPSON1_tipo_relger unless "YRELATG.TMP" begins with
   one or two digits. */
int ECFIF_abre_relatorio(void);
int ECFIF_c85_abrir_relatorio(int numero);
int ECFIF_fim_relat(void);
/* One line of the open report or voucher ('!' first: expanded), buffered in
   the persistent block on newer printers and sent by the close. */
int ECFIF_imprime_linha(const char* texto);
int ECFIF_imprime_expandido(const char* texto);
/* 0, 11 paper end, 71 cover open, 12 mechanism, 16 reduction pending, or
   the failure of the status query (no printer answering: 37). */
int ECFIF_verifica(void);
/* Puts a blank between a number and a long word glued to it, in place, in
   a line of 32 to 60 characters: the number of rewrites (0..10). A line may
   grow by one character. */
int FPEPSON1_filtrou_linha(char* linha);
/* The printer-safe form of one character. */
int ECFIF_ajusta_carac(int c);

/* ---- Fiscal and detail memories ----
   Ranges: by reductions 8 characters (first and last CRZ, 4 digits each;
   "0000" is asked as "0001"), by dates 12 (DDMMYYDDMMYY, sent as DDMM20YY),
   by COO 12 (two 6-digit COOs). */

/* A reading's character sink and progress texts ("Linhas:%9ld",
   "Blocos:%9ld"): nonzero stops the reading. */
typedef int (*FPEPSON1_pfunc_caracter)(int caracter);
typedef int (*FPEPSON1_pfunc_progresso)(const char* texto);

/* Results of the readings besides those of the command layer. */
enum {
  FPEPSON1_LEITOR_NAO_INICIADO = 81, /* the maker's MFD reader could not be started */
  FPEPSON1_LEITOR_FALHOU = 83        /* the maker's MFD reader ended with an error */
};

/* The fiscal-memory command 0x0910 with the extension's bits (1 by date,
   2 simplified, 4 next block, 8 to the POS): 2 for a missing range or one of
   the wrong length, else the command's result. The printed readings by
   reductions, complete and simplified. */
int FPEPSON1_leitura_mf(const char* faixa, int extensao);
int ECFIF_mf_le_por_reducoes(const char* faixa);
int ECFIF_mf_le_simpl_por_reducoes(const char* faixa);
/* The detail-memory commands by COO (0x0940) and by date (0x0942) with the
   extension (0 printed, 1 first block, 3 next block, 2 next block of the
   whole memory): 2 for a range that is not of 12 characters. */
int FPEPSON1_lmfd_por_coo(const char* faixa, int extensao);
int FPEPSON1_lmfd_por_data(const char* faixa, int extensao);
int ECFIF_c85_mfd_le_por_coo(const char* faixa);
int ECFIF_c85_mfd_le_por_data(const char* faixa);
/* The fiscal memory into the callbacks (either may be null), each report
   line followed by LF: the whole memory complete, or by dates or
   reductions (modo 1 complete, else simplified). 0; 2 for a bad range;
   71, 11 or 12 when the printer cannot transfer now (busy or cover open,
   paper, mechanism); 42 for an answer with fewer than 6 fields; 36 for an
   unreadable field or when a callback stops the reading; or a command's
   failure. */
int ECFIF_mf_em_disco(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso);
int ECFIF_mf_em_disco_por_data(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso,
                               const char* faixa, int modo);
int ECFIF_mf_em_disco_por_reducao(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso,
                                  const char* faixa, int modo);
/* The detail memory by COO or dates, each byte as two upper-case hexadecimal
   characters; results as above (36 also without memory for a block; 30 for
   a block whose data is shorter or longer than its length field, nothing
   of that block handed over).
   ECFIF_mfd_em_disco_por_coo (character sink, progress, range) is declared
   by fpshared.h with untyped pointers; it takes the same callbacks. */
int ECFIF_mfd_em_disco_por_data(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso,
                                const char* faixa);
/* The whole detail memory as raw bytes, then
   "\nFim da leitura da Memoria Fita-Detalhe.\n": 0, -1 when a callback
   stopped it, 36 for an answer without its block, 30 for a block whose data
   is shorter or longer than its length field (no end line then), or a
   command's failure. */
int ECFIF_c85_mfd_em_disco(FPEPSON1_pfunc_caracter caracter, FPEPSON1_pfunc_progresso progresso);
/* The binary downloads, which this printer does not offer: *quantos (when
   given) is set to 0; always 15. */
int ECFIF_binMF_em_arq(const char* caminho, int* quantos, const void* ignorado, int n);
int ECFIF_binMF_por_data(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                         const char* ultimo);
int ECFIF_binMF_por_crz(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                        const char* ultimo);
int ECFIF_binMFD_por_data(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                          const char* ultimo);
int ECFIF_binMFD_por_coo(const char* caminho, int* quantos, const void* ignorado, int n, const char* primeiro,
                         const char* ultimo);
/* The frame's ECFIF_mfd_em_arq_por_coo and _por_data take two ways here:
   on models 7 to 9 and firmware newer than 01.02 the maker's reader
   "./EpsonLeMFD_s <first> <last> <mode> EpsonMFD" runs in the working
   directory with the serial port closed (the next command sets it up
   again); the range must then be 12 digits (else 2); its "EpsonMFD_ESP.txt"
   is signed into (or moved to) the target; 81 when it cannot start, 83 when
   it fails; the target as it was after either. Otherwise the detail memory
   is read into a new file that replaces the target only when whole (81 when
   it cannot be made, nothing read; 82 when a write, sync or rename fails). */

/* ---- Cheques, CMC-7 and barcodes ---- */

/* Results of the slip station and barcodes besides those above. */
enum {
  FPEPSON1_SEM_LEITOR_CMC7 = 69 /* the printer has no CMC-7 reader */
};
/* Prints a cheque in the slip station: the amount in cents (left-filled
   with '0' to 13), the payee, the city, the date (DDMMYY or DDMMYYYY), two
   extra lines (null or empty: none); the bank's positions come from its
   line in "EPSBANCO.CFG" (blanks and '|' left out; the key is the bank's
   digits left-filled with '0' to 4), or the built-in layout (also for no
   bank). The eighth argument is not used. 0 with 3 bytes in
   ECFIF_retornado (1 for each extra line given, then 0) once the cheque was
   taken out; 61 without cheque printing; 2 with nothing sent for an amount
   that is null, blank, not digits or past 13 digits, a date that is not 6
   or 8 digits, or a bank that is not digits or past the key's 4 (leading
   zeros not counting); 2 for a layout that is not 34 digits, one whose
   position is past the printer's 999, or a field that cannot be built;
   else a command's failure, after which the document is released. */
int ECFCHQ_imprime_cheque(const char* favorecido, const char* cidade, const char* data, const char* banco,
                          const char* valor, const char* extra1, const char* extra2, const char* oitavo);
/* Releases the document of the slip station (0xEE12). */
int ECFCHQ_cancela_cheque(void);
/* Endorses the document with texto1 and texto2 (80 characters together);
   the first argument is not used. 61 without endorsement; else 0, also
   when the endorsement fails (logged "tratado como OK"). */
int ECFCHQ_imprime_verso_cheque(const char* primeiro, const char* texto1, const char* texto2);
/* The cheque's CMC-7 line into texto (tamanho bytes), '/' as ':', '=' as
   '<', '^' as '>' and blanks left out; then waits until the cheque is taken
   out. 0; 2 for a null buffer or a line that does not fit; 12 when the
   reader's status refuses the line; 69 without a reader; else a command's
   failure. */
int ECFIF_le_cmc7(char* texto, int tamanho);
/* 15 when barcodes are forbidden (PROIBE_BARSCAN) or the model is the
   TM-U675 FB, else 0. */
int ECFIF_permite_imprimir_barscanras(void);
/* A barcode in the open report or voucher: tipo 1 EAN-8 (7 or 8 digits),
   2 EAN-13 (12 or 13), 3 Code 39 (up to 15), 4 Code 128 (up to 20), 5
   Codabar (up to 20), 6 ITF (up to 30 digits); 0 is the TIPO_BARSCAN=
   setting; the height is ALTURA_BARSCAN= (1..255, else 60), the module
   width LARGURA_BARSCAN= (2..6, else 2); lines still gathered print first.
   The third argument is only logged. 0; 2 for an empty code, an unknown
   type, a wrong length or a character the type does not take; 15 as
   above; 24 with no report or voucher open; else a command's failure. */
int ECFIF_imprime_barscanras(int tipo, const char* codigo, const char* terceiro);

/* ---- Ato COTEPE registers ---- */

/* The POS's record of a register session: the driver's work area (1102
   bytes) and its size. */
typedef struct {
  void* area;
  int32_t tamanho;
} FPEPSON1_sessao_atocotepe;
/* ECFIF_atocotepe_inicia (session, n), ECFIF_atocotepe_gera (session, type,
   path, option) and ECFIF_atocotepe_termina (session) are declared by
   fpshared.h with untyped pointers and take a FPEPSON1_sessao_atocotepe.
   inicia allocates the work area: 0, 2 for a null record, 42 without
   memory. gera writes the lines of one register type ("E05", "E06", "E07",
   "E08", "E10", "E11", "E17", "E18"; the option is only logged), each ended
   by LF, from the printer's identification, counters, totals and owner
   records, which a session reads once, as a new file that replaces the one
   at path only when whole: 0; 15 for another type, a null argument, a read
   that fails or a file that cannot be made or does not take a line (the
   file at path then as it was). termina frees the
   work area: 0. */

/* Start options. Every option starting with "FPEPSON1_" (any case) is taken
   (1), known or not: ACERTA_RELOGIO, AUTENT_POR_CIMA, AUTENT_VERTICAL,
   GAVETA_FECHADA, HABILITA_TRATAMENTO_LMFC_AUTO (after every answer the
   summer-time state is asked with 0x0511 and, when it answers 'S', two 0x090E
   follow), REGITEM_1LINHA and PROIBE_BARSCAN as whole words; UNIDADE= (first
   3 characters into FPEPSON1_unidade_do_item), GAVETA=, MULTIPLIC=, PAPEL=
   (nonzero: paper end read with mask 0x0F instead of 0x0A), VELOC= (38400
   selects speed code 9 when the port is configured; other values do
   nothing), TIPO_BARSCAN=, ALTURA_BARSCAN=, LARGURA_BARSCAN= with a value.
   Any other option goes to FPSHARED_tratou_argumento, whose answer is given. */
int ECFIF_tratou_argumento(const char* opcao);
/* "ECFIF 1.15.2". */
const char* ECFIF_versao_da_biblioteca(void);
/* The address of ECFIF_nvmem. */
ECFIF_nvmem_desc* ECFIF_aponta_nvmem(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
