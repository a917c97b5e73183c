/* Date arithmetic of the clock: the packed-BCD clock reading, the instant
   (seconds from day 1 = 1 January 1980, local time), day numbers and
   two-digit years. Pure functions, no dependencies. */
#ifndef YV_RTCLOCK0_H
#define YV_RTCLOCK0_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Six packed-BCD bytes of local time: day, month, year modulo 100, hour,
   minute, second. */
typedef unsigned char RTCLOCK_leitura[6];

/* Seconds: day number (1 January 1980 is day 1) * 86400 + seconds of the day. */
typedef int64_t RTCLOCK_momento;

/* Instant of a reading. Digits are not checked. Called by the clock library
   through the dynamic linker: a definition loaded earlier replaces it everywhere. */
RTCLOCK_momento RTCLOCK_calc_momento(const unsigned char leitura[6]);

/* Day number of a date (1 January 1980 is 1); 0 for years before 1980.
   Every year divisible by 4 counts as leap. A month outside 1-12 counts no
   days before it (never reads outside the month table). */
int64_t RTCLOCK_yuliano(int dia, int mes, int ano);

/* Four-digit year of a two-digit one: below the pivot 20yy, else 19yy. */
int RTCLOCK_ano_com_quatro(int ano);

/* The two-digit year pivot, 41. */
int RTCLOCK_ano_da_virada(void);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
