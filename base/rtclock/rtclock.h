/* Clock readings and instants: the packed-BCD clock reading, instants counted
   from 1 January 1980 (day 1), time stamps with milliseconds, 55 ms ticks and
   millisecond poll timers used by every wait of the system.
   The calendar clock of the instants is read in one place, RTCLOCK_le, which a
   program (a test) may replace through the dynamic linker. Nothing here
   allocates or logs. */
#ifndef YV_RTCLOCK_H
#define YV_RTCLOCK_H

#include <stdint.h>
#include <time.h>

#include "rtclock0.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Seconds from day 1 = 1 January 1996, and milliseconds 0-999. */
typedef struct {
  uint32_t segundos;
  uint16_t milisegundos;
} __attribute__((packed)) RTCLOCK_ftime_reg;

/* A delay counted in 55 ms ticks (at most 250). */
typedef struct {
  int32_t inicio;
  uint8_t esperar;
  uint8_t vistos;
} __attribute__((packed)) RTCLOCK_retardo;

/* A poll timer counting changes of the millisecond counter. */
typedef struct {
  int16_t contador;
  uint16_t ultimo;
} __attribute__((packed)) RTCLOCK_1mstimer;

/* Set to 1 by RTCLOCK_ms_le_contador whenever it is 0. */
extern uint16_t RTCLOCK_ms_divisor;

/* Fills the reading from the current local time. */
void RTCLOCK_le(unsigned char leitura[6]);

/* The current instant. */
RTCLOCK_momento RTCLOCK_instante(void);

/* The current instant; the reading it came from is copied out when not null. */
RTCLOCK_momento RTCLOCK_tempo_sistema(unsigned char* leitura);

/* The current instant plus 315464400, also stored through t when not null. */
int64_t RTCLOCK_time(int64_t* t);

/* Seconds since 1 January 1996 (day 1) and milliseconds, local time. Before
   1996 only the seconds of the day are counted. */
void RTCLOCK_ftime(RTCLOCK_ftime_reg* reg);

/* As RTCLOCK_ftime, seconds relative to the first call in the process. */
void RTCLOCK_ftime_exec(RTCLOCK_ftime_reg* reg);

/* 55 ms ticks since the first tick reading of the process. */
int64_t RTCLOCK_ticks(void);

/* Starts a delay of n ticks (above 250 taken as 250). */
void RTCLOCK_retardo_comeca(RTCLOCK_retardo* d, uint16_t ticks);

/* 1 when the delay is over, else 0. */
int RTCLOCK_retardo_terminou(RTCLOCK_retardo* d);

/* The millisecond part (0-999) of the current time. */
int RTCLOCK_le_contador_0(void);

/* The same counter, after setting RTCLOCK_ms_divisor to 1 when it is 0. */
int RTCLOCK_ms_le_contador(void);

/* Starts a poll timer of n changes of the millisecond counter (1 or less: 2). */
void RTCLOCK_1mstimer_inicia(RTCLOCK_1mstimer* t, int n);

/* 1 when the timer ran out, else 0. */
int RTCLOCK_1mstimer_estourou(RTCLOCK_1mstimer* t);

/* Does nothing; kept for callers that close the clock. */
void RTCLOCK_encerra_leitor(void);

/* The reentrant system conversions asctime_r, ctime_r, gmtime_r, localtime_r. */
char* RTCLOCK_asctime(const struct tm* tm, char* buf);
char* RTCLOCK_ctime(const time_t* t, char* buf);
struct tm* RTCLOCK_gmtime(const time_t* t, struct tm* out);
struct tm* RTCLOCK_localtime(const time_t* t, struct tm* out);

/* The current time converted by RTCLOCK_gmtime or RTCLOCK_localtime. */
struct tm* RTCLOCK_agora_gmtime(struct tm* out);
struct tm* RTCLOCK_agora_localtime(struct tm* out);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
