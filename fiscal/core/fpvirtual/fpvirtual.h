/* The simulated-printer driver libyvfpvirtual: the command front end of the
   command-set drivers (frontend.h: every ECFIF_* operation, ECFIF_retornado,
   the service commands) over the emulation engine running in the same
   process. No printer, serial line or other process is involved: the engine
   keeps the printer's memories in the state directory named by
   "LINUX.PATH_SIMULADOR=" in "REDIREC.CFG" (the working directory when
   absent); tools/fpsetup prepares one.
   Start-up: the POS sends the service command ECFIF_exec_argum(27, "%1")
   (27 = ECFIF_SERVICO), which enables the engine for the life of the process
   and writes the state report "IY9X_CONFIG.TXT"; until then every command
   answers 39. "%4<path>" writes the detailed state report to path.
   A working memory the engine could not write back is logged on the FPLOG
   channel and written again after the next command. */
#ifndef YV_FPVIRTUAL_H
#define YV_FPVIRTUAL_H

#include "frontend.h"

/* The build's version text, ECFIF_texto_id_versao. */
#define FPVIRTUAL_VERSAO "ECFIY 1.13.15"

#endif
