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

/* Where the simulated printer keeps its counters, for ECFIF_le_dados(address,
   length): the reply lands in ECFIF_retornado as packed BCD, two digits a
   byte, most significant byte first; amounts have two decimals. CRZ and CRO
   come with the configuration (ECFIF_le_configuracao: crz, cro). The
   addresses are those of this printer's version code, 1024. */
enum {
  FPVIRTUAL_END_ESTADO = 1176, /* 1 byte, binary: the document state, as ECFIF_cfg byte 46 */
  FPVIRTUAL_END_DATA = 1177,   /* 3 bytes: movement date, day, month, two-digit year */
  FPVIRTUAL_END_COO = 1180,    /* 3 bytes: COO, the document counter */
  FPVIRTUAL_END_GNF = 1186,    /* 3 bytes: GNF, the non-fiscal document counter */
  FPVIRTUAL_END_CFC = 1191,    /* 2 bytes: CFC, the cancelled receipt counter */
  FPVIRTUAL_END_GT = 1193,     /* 8 bytes: GT, the grand total (sales before discounts) */
  FPVIRTUAL_END_CCF = 2249     /* 3 bytes: CCF, the fiscal receipt counter */
};
enum {
  FPVIRTUAL_TAM_ESTADO = 1,
  FPVIRTUAL_TAM_DATA = 3,
  FPVIRTUAL_TAM_COO = 3,
  FPVIRTUAL_TAM_GNF = 3,
  FPVIRTUAL_TAM_CFC = 2,
  FPVIRTUAL_TAM_GT = 8,
  FPVIRTUAL_TAM_CCF = 3
};

#endif
