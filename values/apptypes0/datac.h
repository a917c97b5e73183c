/* Dates and times of records: DATAC, a 3-byte date in one of two encodings,
   HORAC (hour * 100 + minute) and HHMMSS (hour, minute, second bytes); their
   checks, comparison, calendar arithmetic, day numbers and text forms.
   The clock readers (DATAC_le and friends) live in libyvapptypes1.

   DATAC holds an unsigned 24-bit little-endian value v; bit 23 tells the
   encoding. Clear: decimal, v = day * 10000 + month * 100 + year % 100, stored
   as given. Set: packed, bits 0-4 day, 5-8 month, 9-20 four-digit year; with
   bit 21 also set a repeated-digit marker date (99/99/9999 and the like).
   The calendar counts every year divisible by 4 as leap.
   Nothing allocates; texts go into caller buffers. Reentrant apart from the
   process-wide DATAC_formato. A null date reads as the null date (and a null
   time as 00:00:00); a null destination or text is left alone and the
   operation answers it (null) or 0. */
#ifndef YV_DATAC_H
#define YV_DATAC_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* b[0] is the least significant byte of v. */
typedef struct { unsigned char b[3]; } __attribute__((packed)) DATAC;

/* Hour * 100 + minute (14:05 is 1405), little-endian. Read and written
   byte-wise, so a HORAC inside a packed record may be passed as it lies. */
typedef uint16_t HORAC;

typedef struct {
  unsigned char hora;    /* 0-23 */
  unsigned char minuto;  /* 0-59 */
  unsigned char segundo; /* 0-59 */
} __attribute__((packed)) HHMMSS;

/* Encodings of DATAC_fmt_monta and DATAC_converteu_formato. */
#define DATAC_DECIMAL 0
#define DATAC_EMPACOTADA 1

/* The encoding of every date the operations build: 1 packed, anything else
   decimal. 0 at load; set by the application at start-up. */
extern int32_t DATAC_formato;

/* Latin-1 weekday names indexed by DATAC_dia_da_semana: 0 "Sábado",
   1 "Domingo", 2 "Segunda-feira" ... 6 "Sexta-feira". */
extern const char* DATAC_txt_semana[7];

/* Builds a date. Packed (encoding 1): a valid date is stored as such; the
   same two-digit number 22, 33 ... 99 given as day, month and year gives the
   marker date; anything else the packed null date. Any other encoding:
   decimal, day * 10000 + month * 100 + year % 100 without validation.
   Answers dst. */
DATAC* DATAC_fmt_monta(DATAC* dst, int formato, int dia, int mes, int ano);

/* DATAC_fmt_monta with DATAC_formato. */
DATAC* DATAC_monta(DATAC* dst, int dia, int mes, int ano);

/* Day, month and four-digit year of either encoding. A decimal date's
   two-digit year below 41 is 20yy, else 19yy; a decimal date whose day is 0
   has year 0. DATAC_ano is the four-digit year modulo 100. */
int DATAC_dia(const DATAC* d);
int DATAC_mes(const DATAC* d);
int DATAC_ano1(const DATAC* d);
int DATAC_ano(const DATAC* d);

/* 1 when v without bit 23 is not 0 (not a null date), else 0. */
int DATAC_nao_zero(const DATAC* d);

/* 1 when the month is 1-12 and the day 1 to the days of that month, else 0. */
int DATAC_valida(const DATAC* d);

/* -1, 0, 1 comparing year, then month, then day, whatever the encodings. */
int DATAC_compara(const DATAC* a, const DATAC* b);

/* 1 when DATAC_compara answers 0, else 0. */
int DATAC_igual(const DATAC* a, const DATAC* b);

/* The DDMMAA number: v of a decimal date, day * 10000 + month * 100 +
   year % 100 of a packed one. */
unsigned long DATAC_ulong(const DATAC* d);

/* 1 when DATAC_ulong of the date equals n, else 0. */
int DATAC_ddmmaa_igual(const DATAC* d, long n);

/* "DD<sep>MM<sep>AA", or with flags bit 0 "DD<sep>MM<sep>AAAA". Each part is
   written in its width (a damaged decimal day keeps its last two digits), so
   the text has 8 or 10 characters. Answers texto. */
char* DATAC_edita_1sep(char* texto, const DATAC* d, char sep, int flags);
char* DATAC_edita_sep(char* texto, const DATAC* d, char sep);
/* "25/12/99" and "25/12/1999". */
char* DATAC_edita(char* texto, const DATAC* d);
char* DATAC_edita4(char* texto, const DATAC* d);

/* The six digits DDMMAA (7 bytes), and the eight digits DDMMAAAA (9 bytes).
   Answer texto. */
char* DATAC_dtoa(char* texto, const DATAC* d);
char* DATAC_dtoa_DDMMAAAA(char* texto, const DATAC* d);

/* Reads the leading decimal number of the text as DDMMAA, or with quatro set
   DDMMAAAA, and builds the date in the encoding. With encoding 0 and a
   two-digit year the number is stored as it is. A null text reads as 0, and
   so does a number of more digits than the form's (above 999999, or
   99999999 with quatro): its leading ones would be lost, another date.
   Answers dst. */
DATAC* DATAC_fmt_atod(DATAC* dst, int formato, int quatro, const char* texto);
/* The same in DATAC_formato, DDMMAA and DDMMAAAA. */
DATAC* DATAC_atod(DATAC* dst, const char* texto);
DATAC* DATAC_atod_DDMMAAAA(DATAC* dst, const char* texto);

/* Converts a decimal date to packed (alvo 1) or a packed one to decimal
   (alvo 0). 1 when it converted, 0 when the date already had that encoding
   or the target is neither. */
int DATAC_converteu_formato(DATAC* d, int alvo);

/* Days in the month (1-12) of the year; 0 for any other month. */
int DATAC_dias_no_mes(int mes, int ano);

/* Day number, 1 January 1980 being day 1; 0 before 1980. */
long DATAC_yuliano(const DATAC* d);

/* Day number with day 1 = 1 January of the base year (taken as a leap year,
   as 1980 is); 0 for years before the base. */
long DATAC_yuliano_desde(const DATAC* d, int ano_base);

/* The date of a day number counted from 1 January 1980 = 1 (or from 1 January
   of the base year), built in DATAC_formato. A number below 1 gives the null
   date. Answers dst. */
DATAC* DATAC_de_yuliano(DATAC* dst, long dia);
DATAC* DATAC_de_yuliano_desde(DATAC* dst, long dia, int ano_base);

/* 0 Saturday, 1 Sunday ... 6 Friday: (DATAC_yuliano + 2) % 7. */
int DATAC_dia_da_semana(const DATAC* d);

/* Move a valid date by n days or months (n may be negative); the result is
   built in DATAC_formato. DATAC_avanca_meses turns a day beyond the new
   month's end into the 1st of the month after, DATAC_avanca_meses_dentro
   into that month's last day. An invalid date (null, marker, damaged), or a
   move that would leave the years 0-9999, leaves the date as it was. */
void DATAC_avanca_dias(DATAC* d, int n);
void DATAC_avanca_meses(DATAC* d, int n);
void DATAC_avanca_meses_dentro(DATAC* d, int n);

/* dst = the first date with that day and month (ddmm = day * 100 + month) on
   or after the reference; answers the last DATAC_compara of dst with the
   reference (0 or 1). The search looks at most 8 years ahead: a day and month
   that no year has, or a decimal year that wraps at the two-digit pivot,
   ends it with -1 and the last date built. */
int DATAC_proximo_ddmm(DATAC* dst, const DATAC* ref, int ddmm);

/* dst = the last date with that day and month on or before the reference;
   answers the last comparison (0 or -1), with the same bound (1 when it
   ran out). */
int DATAC_ultimo_ddmm(DATAC* dst, const DATAC* ref, int ddmm);

/* mktime of the date at 12:00:00 local time. */
time_t DATAC_para_time_t(const DATAC* d);

/* The local date of the time value, built in DATAC_formato (the null date
   when the value cannot be converted). Answers dst. */
DATAC* DATAC_de_time_t(DATAC* dst, time_t t);

/* 1 when the value is at most 2399 and its last two digits are below 60. */
int HORAC_valida(const HORAC* h);

/* "%2u<sep>%02u" of hour and minute (" 9:05"), 5 characters: a damaged hour
   keeps its last two digits. Answers texto. */
char* HORAC_edita_sep(char* texto, const HORAC* h, int sep);
char* HORAC_edita(char* texto, const HORAC* h);

/* 1 when hour < 24, minute < 60 and second < 60. */
int HHMMSS_valida(const HHMMSS* h);

/* " 9:05:07" (8 characters), or with flags bit 0 " 9:05" without seconds.
   Each part keeps its last two digits. Answers texto. */
char* HHMMSS_edita_sep(char* texto, const HHMMSS* h, int sep, int flags);
char* HHMMSS_edita(char* texto, const HHMMSS* h);
char* HHMMSS_edita_hhmm(char* texto, const HHMMSS* h);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
