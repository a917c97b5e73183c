/* The native-printer driver: the command front end (frontend.h) over the
   maker's own fiscal printer, reached on a serial line or, while bit 0 of
   ECFIF_redir_ativo1 and ECFIF_redir_ativo2 are set, through the file
   exchange of frontend_arquivo.h.
   On the serial line a command goes out as ESC, ECFIF_id_protocolo ('F' when
   0), a sequence byte ('1'..0x7F, then '0' again), 0, the code, '0' + n, the
   n text bytes and the XOR of the bytes from the sequence on; the printer
   answers ESC, a status character, the sequence word, '0' + n, n data bytes
   and the XOR of the bytes from the status on, or ESC and '#', '%' or '&'.
   After a fault the state of the command is asked with code 0x24.
   Results beyond the printer's own (1..29): 31 frame fault or bad check, 32
   text too long (or an answer longer than ECFIF_retornado, cut to its 128
   bytes), 33 status of another command, 34 status below '0', 36 port not
   open, 37 time-out, 38 frame refused, 39 CTS not active, 40 line errors, 41
   short status, 42 status without a digit, 43 still busy; every service
   command answers 15. POS thread only. */
#ifndef YV_FPNATIVE_H
#define YV_FPNATIVE_H

#include "frontend.h"
#include "frontend_arquivo.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* The start options of this build: "REDIRECIONA_ECF=" number sets
   ECFIF_redir_ativo1 (1); "LINUX.PATH_REDIRECIONADOR=" directory is copied
   into ECFIF_redir_local when shorter than 256 characters (1, else 0);
   anything else 0. */
int ECFIF_tratou_argumento(const char* opcao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
