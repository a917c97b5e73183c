/* The current local date and time in the application types DATAC, HORAC and
   HHMMSS, read from the clock's RTCLOCK_le (so a program that replaces that
   reading replaces these too), and their setters, which do nothing: the
   system never sets the machine's clock. */
#ifndef YV_APPTYPES1_H
#define YV_APPTYPES1_H

#include "datac.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Today's date, built in DATAC_formato. Answers dst (a null dst is left
   alone, as by the two readers below). */
DATAC* DATAC_le(DATAC* dst);

/* The time now as hour * 100 + minute. Answers dst. */
HORAC* HORAC_le(HORAC* dst);

/* The time now as hour, minute, second. Answers dst. */
HHMMSS* HHMMSS_le(HHMMSS* dst);

/* Do nothing. */
void DATAC_acerta(const DATAC* valor);
void HORAC_acerta(const HORAC* valor);
void HHMMSS_acerta(const HHMMSS* valor);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
