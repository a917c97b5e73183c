/* Digit strings BSTR21 .. BSTR38: codes of decimal digits whose leading zeros
   matter ("007" is not "7"), kept as the digit count (byte 0) followed by the
   digits' value as a BINQ, and given back with their leading zeros.
   BSTR<N> holds up to N digits in 1 + k bytes, its value a BINQ<k>:
   BSTR21 BINQ9, BSTR23 BINQ10, BSTR26 BINQ11, BSTR28 BINQ12, BSTR31 BINQ13,
   BSTR33 BINQ14, BSTR35 BINQ15, BSTR38 BINQ16. Pure functions on caller
   memory; no error is reported. */
#ifndef YV_BSTR_H
#define YV_BSTR_H

#include "binq.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

typedef struct { unsigned char digitos; BINQ9 valor; } __attribute__((packed)) BSTR21;
typedef struct { unsigned char digitos; BINQ10 valor; } __attribute__((packed)) BSTR23;
typedef struct { unsigned char digitos; BINQ11 valor; } __attribute__((packed)) BSTR26;
typedef struct { unsigned char digitos; BINQ12 valor; } __attribute__((packed)) BSTR28;
typedef struct { unsigned char digitos; BINQ13 valor; } __attribute__((packed)) BSTR31;
typedef struct { unsigned char digitos; BINQ14 valor; } __attribute__((packed)) BSTR33;
typedef struct { unsigned char digitos; BINQ15 valor; } __attribute__((packed)) BSTR35;
typedef struct { unsigned char digitos; BINQ16 valor; } __attribute__((packed)) BSTR38;

/* BSTR<N>_atob stores the digits at the start of the text, at most N (a
   blank, a sign or any other character ends the string; digits after the
   first N are dropped). A null text zeroes the record. Answers 1 when at
   least one digit was stored, else 0.
   BSTR<N>_btoa writes the digits back with their leading zeros (count + 1
   bytes); a count of 0 or above N writes the empty text. Answers dst. */
int BSTR21_atob(BSTR21* r, const char* texto);
char* BSTR21_btoa(char* dst, const BSTR21* r);
int BSTR23_atob(BSTR23* r, const char* texto);
char* BSTR23_btoa(char* dst, const BSTR23* r);
int BSTR26_atob(BSTR26* r, const char* texto);
char* BSTR26_btoa(char* dst, const BSTR26* r);
int BSTR28_atob(BSTR28* r, const char* texto);
char* BSTR28_btoa(char* dst, const BSTR28* r);
int BSTR31_atob(BSTR31* r, const char* texto);
char* BSTR31_btoa(char* dst, const BSTR31* r);
int BSTR33_atob(BSTR33* r, const char* texto);
char* BSTR33_btoa(char* dst, const BSTR33* r);
int BSTR35_atob(BSTR35* r, const char* texto);
char* BSTR35_btoa(char* dst, const BSTR35* r);
int BSTR38_atob(BSTR38* r, const char* texto);
char* BSTR38_btoa(char* dst, const BSTR38* r);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
