/* Field formatting of the operator display: the display texts of a window
   made from a value, the formatters the entry engine calls on every key,
   masks for dates and times, check-digit and protected money edits, ten
   rotating edit slots for decimal values, date and time checks, a day count
   and decimal truncation. Every edit follows the current edit format
   (_ptrformato); this library defines YYdefform, _ptrformato and Yformdef
   with the record of the money value library, and whichever of the two the
   process loads first serves it. Texts returned by the edits lie in a static
   slot of each operation, valid until it runs again. */
#ifndef YV_FORMS0_H
#define YV_FORMS0_H

#include <stdint.h>

#include "fixval.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* A window of the operator display and the field it takes (the entry engine
   of libyvforms owns its meaning). */
typedef struct FORMS_janela {
  uint32_t coluna;             /* display column of the first character */
  uint8_t largura;             /* columns */
  int (*leitor)(void);         /* key reader; null stops the key loop */
  uint8_t tipo_saida;          /* bit 3: drawn through saida */
  void (*saida)(int coluna, int carac); /* draws one character; (-1, 0) after a redraw */
  char* (*formatador)(char* out, const char* entrada); /* out holds 72 bytes */
  int8_t deslocamento;         /* view shift: positive moves the value right */
  const unsigned char* teclas_digitos;    /* 16 codes: 0-9, A-F */
  const unsigned char* teclas_letras;     /* 95 codes: ' ' to '~'; null: none */
  const unsigned char* teclas_especiais;  /* 11 codes: FORMS_ESP_* */
  const unsigned char* terminadores;      /* ended by 0xFF */
  uint8_t primeira_tecla;      /* 0xFF after a reset */
  uint8_t ultima_tecla;        /* 0xFF after a reset */
  uint8_t max_inteiros;        /* before the point (text fields: in all) */
  uint8_t max_decimais;
  uint8_t n_inteiros;
  uint8_t n_decimais;
  const char* prompt;
  uint32_t modo;
  char texto_display[41];      /* shown before typing and after Clear */
  char texto_entrada[43];      /* what was typed, at most 41 characters */
} FORMS_janela;

/* The formatter output area the engine gives (bytes, NUL included). */
#define FORMS_TAM_FORMATADO 72

/* Display texts of a window record. */
void _form_inti(FORMS_janela* j, long valor);
/* Fixed text with the given decimals, edited by Yformdoub, at most 40; a
   longer one leaves the display text empty, never cut to another amount. */
void _form_doubi(FORMS_janela* j, const double* valor, int decimais);
/* The text, or its last 40 characters. */
void _form_chari(FORMS_janela* j, const char* texto);

/* Formatters: out must hold FORMS_TAM_FORMATADO bytes; longer results are
   cut there. Each answers out. */
char* Yformint(char* out, const char* texto);
char* Yformchar(char* out, const char* texto);
/* The money edit of the edit format (decimal and thousands separators, sign,
   currency), the same operation as the money value library's. */
char* Yformdoub(char* out, const char* texto);
/* The check-digit separator before the last check-digit-count characters. */
char* Yformcheck(char* out, const char* texto);
/* The protection character, then Yformdoub. */
char* Yformprot(char* out, const char* texto);
/* DD/MM/YY through the date separator. */
char* Yformdata(char* out, const char* texto);
/* HH:MM, or HH:MM:SS with the show-seconds flag. */
char* Yformhora(char* out, const char* texto);

/* Copies mask to out, each '@' taking the next character of texto (a blank
   once it is used up); out holds strlen(mask) + 1 bytes. Answers out. */
char* Yformmasc(char* out, const char* texto, const char* mask);
/* Eight copies of carac and a NUL into buffer (9 bytes). */
void _cria_masc(char* buffer, int carac);

/* Fixed text of *valor with the edit format's decimals, a '.' added when
   they are 0; out holds 24 bytes (a longer text leaves out empty). Answers
   out. */
char* _edmasc(char* out, const double* valor);
/* Yformdoub of _edmasc, each in its own 32-byte slot. The slots below hold
   a number whole or are empty: a fixed text past 23 characters or an edit
   past the slot leaves it empty, and so do a Yeddigit past its 15
   characters and a Yeddata date outside 0 to 999999. */
char* _Yedmasc(const double* valor);
char* _Yedmasc1(const double* valor);
char* _Yedmasc2(const double* valor);
char* _Yedmasc3(const double* valor);
char* _Yedmasc4(const double* valor);
char* _Yedmasc5(const double* valor);
char* _Yedmasc6(const double* valor);
char* _Yedmasc7(const double* valor);
char* _Yedmasc8(const double* valor);
char* _Yedmasc9(const double* valor);
/* Yformprot of the fixed text; 32-byte slot. */
char* _Yedprot(const double* valor);
/* Yformcheck of the number; 16-byte slot. */
char* Yeddigit(unsigned long numero);
/* Yformdata of the DDMMYY date written with 6 digits; 16-byte slot. */
char* Yeddata(long data);
/* Yformhora of the local time as HHMM; 16-byte slot. */
char* Yedhora(void);

/* 1 when the DDMMYY date is valid (29 February only in years divisible by
   4, 00 included), else 0. */
int Ydata_valida(long data);
/* Day number of a DDMMYY date, 1 January 1980 being day 1: two-digit years
   80-99 are 1980-1999 and 00-40 are 2000-2040; years 41-79 and months
   outside 1-12 give 0. */
long Ydias(long data);
/* Ydias(segunda) - Ydias(primeira). */
long Ydifdata(long primeira, long segunda);
/* 1 when 0 <= HHMM <= 2399 with minutes at most 59, else 0. */
int Yhora_valida(int hhmm);

/* Truncates *valor to the given decimals (after rounding at three further
   digits: 2.9999996 to 2 gives 3.00). Infinite and not-a-number values stay
   as they are. */
void Ytrunca_c(double* valor, int decimais);
/* Ytrunca_c with the edit format's decimals. */
void _Ytrunca(double* valor);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
