/* The interface of a receipt-printer fiscal emulator library: a library that
   runs the fiscal-printer engine on an ordinary receipt printer. The
   receipt-emulator driver loads such a library by file name at run time and
   binds these six functions by name, so the function-pointer forms below are
   what it calls through; an emulator library exports the functions
   themselves. Everything runs on the POS thread. */
#ifndef YV_IYRCB_H
#define YV_IYRCB_H

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The first special code; base + 1 to base + 5 are the special commands. */
#define IYRCB_BASE_ESPECIAL 0x7FF0

/* Offsets of the special commands from the base. */
#define IYRCB_ESPECIAL_MODO1 2     /* operating mode 1, then the state report */
#define IYRCB_ESPECIAL_MODO2 3     /* operating mode 2, then the state report */
#define IYRCB_ESPECIAL_ALTERA 4    /* "01" + 4 digits: ECF number; "02" + name: model name */
#define IYRCB_ESPECIAL_MODO1B 5    /* operating mode 1, then the state report */

/* Results the driver relies on. */
#define IYRCB_OK 0
#define IYRCB_SEM_MODO 39          /* no special code has set mode 1 or 2 yet */
#define IYRCB_ARQ_NAO_CRIADO 81    /* the state report file cannot be created */

/* The longest reply of a command, in bytes (an information text of 79
   characters and its NUL); a caller's reply buffer holds at least this
   much. */
#define IYRCB_MAX_RESPOSTA 80

/* Keeps the serial port number the library's printer uses from now on. The
   driver calls it with ECFIF_porta_serial before every command. */
void IYRCB_acerta_porta_serial(int porta);

/* The command entry. codigo 0x21, 0x22 and 0x30..0x79 run the engine with
   texto (NUL-terminated; null is the empty text) exactly as the front end
   framed it; the reply bytes go to resposta and their count to *tamanho
   (either may be null: the reply is then dropped). Answers the command's
   result: 0 success, 39 until a special code has set operating mode 1 or 2.
   Special codes from IYRCB_pega_base_especial(): base + 2 and base + 5 set
   mode 1 and write the state report, base + 3 sets mode 2 and writes it,
   each answering the report's result (a mode is set only when it is 0: 39
   while another process holds the state folder, 81 when the report file
   cannot be created); base + 4 takes a two-digit sub-command and its text
   (01: exactly four digits, the ECF number from the next state load, else
   2; 02: the model name, up to 20 characters; 0 otherwise). 0x79 with
   "0000ZA" and "9930" end the protocol; their results are not used. */
int IYRCB_executa_comando(int codigo, const char* texto, unsigned char* resposta, int* tamanho);

/* The first special code, IYRCB_BASE_ESPECIAL. */
int IYRCB_pega_base_especial(void);

/* Writes the printer's state report to caminho ("IY9X_CONFIG.TXT" when
   null); detalhe 1 adds the capability, counter, rate, document-type and
   payment-form sections. 0 when written, 81 when the file cannot be
   created. */
int IYRCB_descreve(const char* caminho, int detalhe);

/* The library's version text (IYRCB_texto_id_versao), NUL-terminated. */
const char* IYRCB_versao_da_biblioteca(void);

/* The version text of the library's engine generation, like "IY9X 2.0.25". */
const char* IYRCB_versao_interna(void);

/* The library's version text. */
extern const char IYRCB_texto_id_versao[];

/* The forms the driver binds by name. */
typedef const char* (*IYRCB_versao_da_biblioteca_t)(void);
typedef const char* (*IYRCB_versao_interna_t)(void);
typedef void (*IYRCB_acerta_porta_serial_t)(int porta);
typedef int (*IYRCB_executa_comando_t)(int codigo, const char* texto, unsigned char* resposta, int* tamanho);
typedef int (*IYRCB_pega_base_especial_t)(void);
typedef int (*IYRCB_descreve_t)(const char* caminho, int detalhe);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
