/* Shared fiscal-printer settings and hooks: the printer line settings, the
   switches the POS sets, the 100-byte configuration record, the hooks through
   which every driver and emulator library reaches the POS (notices, the
   envelope around each printer command, signing of legal files, the scheduler
   step), the common start-option parser and the fallback bodies of a few
   ECFIF_* operations.
   Every driver and emulator library links this library, so a process holds
   one copy of everything here. Nothing is locked: all of it is used from the
   POS thread. The fallback bodies stay interposable: a driver that exports its
   own body under the same name wins through the dynamic linker. */
#ifndef YV_FPSHARED_H
#define YV_FPSHARED_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Interface result codes of every ECFIF_* operation. Codes 1 to 29 are the
   printer's own answers and pass through unchanged. */
enum {
  ECFIF_OK = 0,
  ECFIF_ERRO_ARGUMENTO = 2,         /* bad argument (cheque fields) */
  ECFIF_NAO_SUPORTADO = 15,         /* operation or service command not offered */
  ECFIF_SEM_MAIS_REGISTROS = 19,    /* end of a fiscal-memory walk */
  ECFIF_RESPOSTA_CURTA = 30,        /* answer shorter than the operation needs */
  ECFIF_ERRO_QUADRO = 31,           /* frame fault */
  ECFIF_TEXTO_LONGO = 32,           /* command text too long for the frame */
  ECFIF_ERRO_SEQUENCIA = 33,        /* answer belongs to another command */
  ECFIF_SEM_STATUS = 34,            /* answer without a valid status */
  ECFIF_FILA_CHEIA = 36,            /* byte cannot be queued on the port */
  ECFIF_TEMPO_ESGOTADO = 37,        /* time-out, or the sensors never answered 0 */
  ECFIF_QUADRO_RECUSADO = 38,       /* printer refused the frame */
  ECFIF_SEM_IMPRESSORA = 39,        /* printer not reachable or engine not enabled */
  ECFIF_ERRO_LINHA = 40,            /* serial line error */
  ECFIF_STATUS_CURTO = 41,          /* status answer too short */
  ECFIF_STATUS_SEM_DIGITO = 42,     /* status answer without a status digit */
  ECFIF_OCUPADA = 43,               /* printer still busy with the command */
  ECFIF_SEM_CHEQUE = 61,            /* cheque printing not available */
  ECFIF_CAMPO_FORA = 62,            /* cheque field outside its columns */
  ECFIF_SEM_CMC7 = 69,              /* no CMC-7 reader */
  ECFIF_CMC7_MUDO = 70,             /* CMC-7 area did not answer */
  ECFIF_ARQ_NAO_CRIADO = 81,        /* a file cannot be created */
  ECFIF_ARQ_TROCA = 82,             /* an exchange file cannot be written or renamed */
  ECFIF_VINCULO_BASE = 26700,       /* 26700..26705: emulator library cannot be bound */
  ECFIF_INTERROMPIDO = -1           /* a fiscal-memory dump stopped by the caller */
};

/* Notice motives of ECFIF_avisa_txt_motivo. */
enum {
  ECFIF_AVISO_LIMPA = 0,      /* clear the notice */
  ECFIF_AVISO_RETIRE = 1,     /* the printed document is to be removed */
  ECFIF_AVISO_INSIRA = 2,     /* a document is to be inserted */
  ECFIF_AVISO_TEXTO = 3       /* show the text */
};

/* The configuration record: offsets 2 to 25 are the printer's version answer
   shifted by two. Multi-byte counters are packed BCD. The record counts as
   read while firmware_maior (byte 2) is nonzero. */
typedef struct {
  uint16_t codigo_versao;       /*  0 host order, byte 2 * 256 + byte 3 */
  uint8_t firmware_maior;       /*  2 */
  uint8_t firmware_menor;       /*  3 */
  uint8_t modelo;               /*  4 printer model code */
  uint8_t colunas;              /*  5 usable receipt columns */
  uint8_t byte6;                /*  6 */
  uint8_t byte7;                /*  7 */
  uint8_t separador;            /*  8 */
  uint8_t bytes9a11[3];         /*  9 */
  uint8_t flags12;              /* 12 bit 1: payment balance not controlled */
  uint8_t max_itens[2];         /* 13 maximum items per receipt, BCD */
  uint8_t bytes15a16[2];        /* 15 */
  uint8_t max_cnf;              /* 17 maximum non-fiscal document types */
  uint8_t max_pagamentos;       /* 18 maximum payment forms */
  uint8_t capacidades;          /* 19 0x08 barcodes, 0x10 simulated, 0x20 item discount
                                      by position, 0x40 QR codes, 0x80 cheque by layout */
  uint8_t linhas_slip;          /* 20 */
  uint8_t largura_slip;         /* 21 */
  uint8_t aliquotas_icms;       /* 22 */
  uint8_t aliquotas_iss;        /* 23 */
  uint8_t tem_cmc7;             /* 24 */
  uint8_t flags25;              /* 25 bit 0 accented text unconverted, bit 2 free printing */
  uint8_t fabricacao[4];        /* 26 fabrication number, BCD */
  uint8_t cro[2];               /* 30 restart counter, BCD */
  uint8_t crz[2];               /* 32 Z-reduction counter, BCD */
  uint8_t contribuintes[4];     /* 34 free taxpayer slots, then their total, BCD */
  uint8_t dias_mf[4];           /* 38 free fiscal-memory days, then their total, BCD */
  uint8_t total_reducoes[2];    /* 42 BCD */
  uint8_t numero_ecf[2];        /* 44 BCD */
  uint8_t estado;               /* 46 printer state 1..13 */
  uint8_t data_movimento[3];    /* 47 day, month, two-digit year, BCD */
  uint8_t coo[3];               /* 50 BCD */
  char marca[21];               /* 53 brand text, byte 73 = 0 */
  char modelo_texto[21];        /* 74 model text, byte 94 = 0 */
  uint8_t extra_lido;           /* 95 1 when bytes 96..99 were read */
  uint8_t bloqueia_desconto_iss;/* 96 */
  uint8_t bytes97a99[3];        /* 97 */
} __attribute__((packed)) ECFIF_configuracao;

/* Descriptor of a driver's persistent block: the layout of NVBLOCK_bloco
   (nvblock.h), 16 bytes, so the POS hands it to NVBLOCK_le and NVBLOCK_grava
   as block 2. */
typedef struct {
  void* bloco;
  uint16_t tamanho;
  uint8_t id;       /* always 2 */
  uint8_t flags;    /* bit 0 set by the driver whenever it changes the block */
} ECFIF_nvmem_desc;

/* Hook forms. */
typedef int (*ECFIF_pfunc_aviso_t)(int motivo, const char* texto);
/* contexto is the address of one 8-byte cell owned by this library, the same on
   every call, where the hook may keep its state between stages. */
typedef void (*ECFIF_pfunc_envelope_t)(int estagio, uint64_t* contexto);
typedef int (*ECFIF_pfunc_assina_paf_t)(const char* produzido, const char* final_);
typedef void (*FPSHARED_pfunc_escalador_t)(void);

/* Settings and switches (see the accessors). */
extern int32_t ECFIF_porta_serial;          /* default 1 */
extern int32_t ECFIF_veloc_serial;          /* default 7 (9600) */
extern int32_t ECFIF_paridade;              /* 0 none, 1 odd, 2 even */
extern int32_t ECFIF_modo_reducao;
extern int32_t ECFIF_inicio_dia_com_lx;
extern uint8_t ECFIF_usando_8_bits;
extern uint8_t ECFIF_sem_converter_brascii;
extern uint8_t ECFIF_modo_driver;
extern uint8_t ECFIF_usando_driver;
extern uint8_t ECFIF_datalida[8];
extern int32_t ECFIF_versao_firmware;
extern uint8_t ECFIF_conta_falha[136];
extern int32_t ECFCHQ_largura;              /* default 1696 */
extern int32_t ECFCHQ_altura;               /* default 713 */
extern uint8_t ECFCHQ_ano_com_4;
extern ECFIF_configuracao ECFIF_cfg;
extern const unsigned char ECFIF_tab_brascii[128];
extern const char FPSHARED_texto_id_versao[16];

/* Hooks, null at load. */
extern ECFIF_pfunc_aviso_t ECFIF_pfunc_aviso;
extern ECFIF_pfunc_envelope_t ECFIF_pfunc_envelope;
extern ECFIF_pfunc_assina_paf_t ECFIF_pfunc_assina_paf;
extern FPSHARED_pfunc_escalador_t FPSHARED_pfunc_escalador;

/* Accessors: each returns the address of its variable; the caller reads and
   writes through it. Never null. */
uint8_t* ECFIF_aponta_datalida(void);
int32_t* ECFIF_aponta_versao_firmware(void);
int32_t* ECFIF_aponta_porta_serial(void);
int32_t* ECFIF_aponta_veloc_serial(void);
int32_t* ECFIF_aponta_paridade(void);
int32_t* ECFIF_aponta_modo_reducao(void);
int32_t* ECFIF_aponta_inicio_dia_com_lx(void);
uint8_t* ECFIF_aponta_usando_8_bits(void);
uint8_t* ECFIF_aponta_sem_converter_brascii(void);
const unsigned char* ECFIF_aponta_tab_brascii(void);
uint8_t* ECFIF_aponta_modo_driver(void);
uint8_t* ECFIF_aponta_usando_driver(void);
uint8_t* ECFIF_aponta_conta_falha(void);
ECFIF_configuracao* ECFIF_aponta_cfg(void);
int32_t* ECFCHQ_aponta_largura(void);
int32_t* ECFCHQ_aponta_altura(void);
uint8_t* ECFCHQ_aponta_ano_com_4(void);
ECFIF_pfunc_aviso_t* ECFIF_aponta_pfunc_aviso(void);
ECFIF_pfunc_envelope_t* ECFIF_aponta_pfunc_envelope(void);
ECFIF_pfunc_assina_paf_t* ECFIF_aponta_pfunc_assina_paf(void);
FPSHARED_pfunc_escalador_t* FPSHARED_aponta_pfunc_escalador(void);

/* Passes a notice to the POS hook and answers the hook's result; 0 without a
   hook. texto is null for motives 0, 1 and 2. */
int ECFIF_avisa_txt_motivo(int motivo, const char* texto);

/* ECFIF_avisa_txt_motivo with a null text. */
int ECFIF_avisa_motivo(int motivo);

/* Call the envelope hook with stage 0 (before a command), 1 (after its answer)
   or 2 (release and resume inside a long wait) and the context cell; nothing
   without a hook. */
void ECFIF_envelope_inicia(void);
void ECFIF_envelope_termina(void);
void ECFIF_envelope_libera_e_retoma(void);

/* One scheduler step: the POS hook when installed, else ECFIF_escalador as the
   process resolves it (the driver's own, else the empty fallback). */
void FPSHARED_escalador(void);

/* The common start options "ECF_PARID=", "ECF_VELOC=", "ECF_MODO_REDUCAO=" and
   "ECF_INICIO_DIA_COM_LX" (the last only as the whole option); keys match at
   the start with lower-case letters taken as upper case. Answers 1 when the
   option was consumed, 0 when not (a null option is not consumed). */
int FPSHARED_tratou_argumento(const char* opcao);

/* The library's version text, "FPSHARED 1.11.9". */
const char* FPSHARED_versao_da_biblioteca(void);

/* Fallback bodies for a driver that has none of its own. */
int ECFIF_tratou_argumento(const char* opcao);  /* FPSHARED_tratou_argumento */
void ECFIF_escalador(void);                     /* does nothing */
const char* ECFIF_versao_da_biblioteca(void);   /* "ECFIF ?" */
int ECFIF_atocotepe_inicia(void* p, int n);     /* 15 */
int ECFIF_atocotepe_termina(void* p);           /* 15 */
int ECFIF_atocotepe_gera(void* a, void* b, void* c, int n); /* 15 */
int ECFIF_rz_sem_esperar(void);                 /* 15 */
int ECFIF_espera_terminar_reducao(void);        /* 0 */
int ECFIF_modo_multiplicacao(void);             /* -1 */
int ECFIF_maximo_de_itens(void);                /* 0 */
/* Set *quantos to 0 when quantos is not null; answer 15. */
int ECFIF_mfd_em_arq_por_data(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mfd_em_arq_por_coo(const char* caminho, int* quantos, const char* faixa);
int ECFIF_mfd_em_disco_por_coo(const char* a, const char* b, const char* c); /* 15 */

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
