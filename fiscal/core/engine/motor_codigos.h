/* The answers of the emulation engine, which the simulated printer and the
   receipt-printer emulators return unchanged through ECFIF_*: 0 is success,
   the others say why a command was refused. */
#ifndef YV_MOTOR_CODIGOS_H
#define YV_MOTOR_CODIGOS_H

enum {
  MOTOR_OK = 0,
  MOTOR_NAO_PERMITIDO = 1,              /* not allowed in the current state or condition;
                                           every command while the system clock is past
                                           2267, which the engine clock cannot hold */
  MOTOR_ARGUMENTO_INVALIDO = 2,         /* format, range, unprogrammed name, amount that must match */
  MOTOR_VALOR_FORA_DOS_LIMITES = 3,     /* amount out of bounds; also a command that would
                                           carry a total (receipt, partial, day totaliser,
                                           GT: 16 digits) past its digits, which is not
                                           done (also a Z or intervention command whose
                                           sum would); and a programming file with a
                                           counter wider than its field, a document state
                                           other than 1-13, GTI above GTF or a CRO or CRZ
                                           set back, of which nothing is applied */
  MOTOR_IMPRESSORA_NAO_PRONTA = 5,      /* printer not ready; fiscal-memory area or counter
                                           full: also the day start, and a sale or item of
                                           a day started, when no day record or event slot
                                           is left for the day's Z */
  MOTOR_MF_JA_FORMATADA = 6,            /* fiscal memory already formatted */
  MOTOR_MF_FORMATO_FALHOU = 7,          /* the fiscal-memory format cannot be written */
  MOTOR_MF_JA_NUMERADA = 8,             /* fiscal memory already numbered */
  MOTOR_MF_NAO_FORMATADA = 9,           /* fiscal memory not formatted */
  MOTOR_MF_FALHA = 10,                  /* fiscal-memory write or read failure; also a
                                           command whose change could not be made durable
                                           (the working memory's write or sync failed): it
                                           is not done, the counters stand as before, and
                                           asked again once the disk recovers it is done
                                           once; every command while the fiscal memory
                                           lacks a Z, restart count, numbering,
                                           registration or reset already done (written
                                           again first); a state file (identity, fiscal
                                           or working memory) that could not be read at
                                           a load, or a load whose finish of such a Z
                                           failed: nothing else is written, and the next
                                           command loads again; a flag file (3, 4, 9)
                                           that could not be looked at: the command does
                                           not run; and a programming file's CRO or CRZ
                                           the fiscal memory did not take */
  MOTOR_IMPRESSORA_STATUS_1 = 11,       /* printer status 1 */
  MOTOR_IMPRESSORA_STATUS = 12,         /* any other non-zero printer status */
  MOTOR_MT_SOMA_DIFERE = 13,            /* working-memory checksum mismatch */
  MOTOR_MF_NAO_NUMERADA = 14,           /* fiscal memory not numbered (or not readable as numbered) */
  MOTOR_NAO_SUPORTADO = 15,             /* command not supported */
  MOTOR_REDUCAO_PENDENTE = 16,          /* a Z reduction is due */
  MOTOR_INTERVENCAO = 17,               /* technical intervention on */
  MOTOR_CORRECAO_ALEM_35_DIAS = 18,     /* clock correction beyond 35 days */
  MOTOR_INDICE_ALEM_DA_TABELA = 19,     /* index beyond the table, or record absent */
  MOTOR_PROGRAMACAO_INVALIDA = 20,      /* programming invalid */
  MOTOR_FOLHA_FALHOU = 21,              /* slip set-up failed; cheque answers -4 to -2 */
  MOTOR_IMPRESSAO_FALHOU = 22,          /* printer-port printing failed; other cheque failures */
  MOTOR_RELOGIO_SEGUE_SISTEMA = 23,     /* clock correction outside intervention */
  MOTOR_TEXTO_LIVRE_NAO_PERMITIDO = 24, /* free text or line block not allowed in this state */
  MOTOR_ITEM_JA_CANCELADO = 25,         /* item already cancelled */
  MOTOR_ITEM_SEM_DESCRITIVO = 26,       /* sale item without descriptive lines or "#" mark */
  MOTOR_PORTA_PEDE_FECHAMENTO = 27,     /* the printer port asks to close the document; cheque -1 */
  MOTOR_SEM_FORMA_DE_PAGAMENTO = 28,    /* no payment form programmed */
  MOTOR_DESABILITADO = 39               /* the engine is not enabled, or its state directory
                                           is missing, not initialised (no flag file 9),
                                           without an identity, holds a fiscal memory of
                                           another size than 524288 bytes, or is loaded by
                                           another process (nothing changed; it works once
                                           that process has gone); the fiscal log says
                                           once which */
};

#endif
