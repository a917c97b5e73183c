/* The receipt-emulator driver: the command front end (frontend.h) over a
   receipt-printer emulator library (iyrcb.h) chosen by the key "BIBLIOTECA"
   of "FPRECEIPT.CFG" in the working directory and loaded as
   "libyv<name>.so.u64" on the first command. The name takes letters, digits
   and '_' only (at most 59 of them). Every command hands ECFIF_porta_serial
   to the library first; ECFIF_fim_protocolo sends the closing commands 0x79
   "0000ZA" and 0x79 "9930", then unloads the library, and the next command
   loads it again, reading the configuration anew.
   A library that cannot be loaded or bound ends the process with exit status
   90 after the log line "carrega_biblioteca(<name>,<function>)=<code>." or
   "pega_funcao(<name>,<function>)=<code>." (codes below). The library's
   results pass through unchanged. POS thread only. */
#ifndef YV_FPRECEIPT_H
#define YV_FPRECEIPT_H

#include "frontend.h"
#include "frontend_arquivo.h"

/* Codes of the binding failures, written to the log before the exit. */
#define FPRECEIPT_SEM_CONJUNTO 26700      /* the binder set cannot be created */
#define FPRECEIPT_SEM_BIBLIOTECA 26701    /* the library file name cannot be registered */
#define FPRECEIPT_CONJUNTO_NULO 26702     /* no binder set when a function is bound */
#define FPRECEIPT_SEM_NOME_FUNCAO 26703   /* the function name cannot be registered */
#define FPRECEIPT_SEM_FUNCAO 26704        /* the library cannot be opened or lacks the function */
#define FPRECEIPT_SEM_NOME 26705          /* no valid "BIBLIOTECA" in "FPRECEIPT.CFG" */

/* Exit status of the process when the library cannot be bound. */
#define FPRECEIPT_SAIDA_VINCULO 90

#endif
