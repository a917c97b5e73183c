/* Unsigned binary integers of 1 to 8 bytes (BIN1 .. BIN8) as records keep
   counters, quantities and codes, their decimal text forms (plain, fixed
   width, and fixed point with implied decimals), 64-bit arithmetic on BIN8,
   and the packing of short texts at 6 bits per character.
   Values are little-endian with no alignment requirement; every operation
   takes pointers to caller-owned values and texts, allocates nothing and
   reports no failure: text readers stop at the first character that does not
   fit, values too wide for a type keep their low bytes, arithmetic wraps
   modulo 2^64. A null value pointer reads as 0 and a null destination is left
   alone. */
#ifndef YV_BIN_H
#define YV_BIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* b[0] is the least significant byte. */
typedef struct { unsigned char b[1]; } __attribute__((packed)) BIN1;
typedef struct { unsigned char b[2]; } __attribute__((packed)) BIN2;
typedef struct { unsigned char b[3]; } __attribute__((packed)) BIN3;
typedef struct { unsigned char b[4]; } __attribute__((packed)) BIN4;
typedef struct { unsigned char b[5]; } __attribute__((packed)) BIN5;
typedef struct { unsigned char b[6]; } __attribute__((packed)) BIN6;
typedef struct { unsigned char b[7]; } __attribute__((packed)) BIN7;
typedef struct { unsigned char b[8]; } __attribute__((packed)) BIN8;

/* Texts are written by the *toa* functions into the caller's buffer, which
   must hold the longest form: 21 bytes for a plain BIN8, 22 for a fixed-point
   one with up to 19 decimals, decimals + 3 above that (31 at most). */

/* -1, 0 or 1 as the unsigned values a and b compare. */
int BIN1_compara(const BIN1* a, const BIN1* b);
int BIN2_compara(const BIN2* a, const BIN2* b);
int BIN3_compara(const BIN3* a, const BIN3* b);
int BIN4_compara(const BIN4* a, const BIN4* b);
int BIN5_compara(const BIN5* a, const BIN5* b);
int BIN6_compara(const BIN6* a, const BIN6* b);
int BIN7_compara(const BIN7* a, const BIN7* b);
int BIN8_compara(const BIN8* a, const BIN8* b);
int _8compara(const BIN8* a, const BIN8* b);

/* Reads a decimal integer (leading blanks and characters 9-13 skipped, no
   sign: "-" or "+" reads as 0; a "." ends the integer part and the digits
   after it are dropped) and stores its low bytes in dst. Answers 1 when the
   stored value is not zero, else 0. */
int _ato1(BIN1* dst, const char* text);
int _ato2(BIN2* dst, const char* text);
int _ato3(BIN3* dst, const char* text);
int _ato4(BIN4* dst, const char* text);
int _ato5(BIN5* dst, const char* text);
int _ato6(BIN6* dst, const char* text);
int _ato7(BIN7* dst, const char* text);
int _ato8(BIN8* dst, const char* text);

/* Reads a decimal text with one optional "." as a value with `decimals`
   implied decimals: surplus decimals are cut, missing ones filled with zeros
   ("12.345" with 2 gives 1234, "12" gives 1200, ".5" gives 50). A negative
   count reads as 0. Stores the low bytes in dst. */
void _ato1fixo(BIN1* dst, const char* text, int32_t decimals);
void _ato2fixo(BIN2* dst, const char* text, int32_t decimals);
void _ato3fixo(BIN3* dst, const char* text, int32_t decimals);
void _ato4fixo(BIN4* dst, const char* text, int32_t decimals);
void _ato5fixo(BIN5* dst, const char* text, int32_t decimals);
void _ato6fixo(BIN6* dst, const char* text, int32_t decimals);
void _ato7fixo(BIN7* dst, const char* text, int32_t decimals);
void _ato8fixo(BIN8* dst, const char* text, int32_t decimals);

/* The value in decimal without leading zeros ("0" for zero). Answer text. */
char* _1toa(char* text, const BIN1* value);
char* _2toa(char* text, const BIN2* value);
char* _3toa(char* text, const BIN3* value);
char* _4toa(char* text, const BIN4* value);
char* _5toa(char* text, const BIN5* value);
char* _6toa(char* text, const BIN6* value);
char* _7toa(char* text, const BIN7* value);
char* _8toa(char* text, const BIN8* value);

/* The value as fixed point with "." before the last `decimals` digits and at
   least one digit before it (5 with 2 decimals is "0.05"); no sign, no
   thousands separator. At most 28 decimals: a larger count writes 28.
   Answer text. */
char* _1toafixo(char* text, const BIN1* value, uint32_t decimals);
char* _2toafixo(char* text, const BIN2* value, uint32_t decimals);
char* _3toafixo(char* text, const BIN3* value, uint32_t decimals);
char* _4toafixo(char* text, const BIN4* value, uint32_t decimals);
char* _5toafixo(char* text, const BIN5* value, uint32_t decimals);
char* _6toafixo(char* text, const BIN6* value, uint32_t decimals);
char* _7toafixo(char* text, const BIN7* value, uint32_t decimals);
char* _8toafixo(char* text, const BIN8* value, uint32_t decimals);

/* The same with "," as the separator. */
char* _1toafixV(char* text, const BIN1* value, uint32_t decimals);
char* _2toafixV(char* text, const BIN2* value, uint32_t decimals);
char* _3toafixV(char* text, const BIN3* value, uint32_t decimals);
char* _4toafixV(char* text, const BIN4* value, uint32_t decimals);
char* _5toafixV(char* text, const BIN5* value, uint32_t decimals);
char* _6toafixV(char* text, const BIN6* value, uint32_t decimals);
char* _7toafixV(char* text, const BIN7* value, uint32_t decimals);
char* _8toafixV(char* text, const BIN8* value, uint32_t decimals);

/* The same with the separator given. */
char* _8toafixo_carac(char* text, const BIN8* value, uint32_t decimals, char separador);

/* Exactly `width` digits and a NUL: the value modulo 10^width with leading
   zeros (1234567 in width 3 is "567"). Above 20 the text starts with
   width - 20 zeros followed by the 20 digits. */
void _8btoa(const BIN8* value, char* text, uint32_t width);

/* Widen to BIN8 with zero bytes. */
void _1to8(BIN8* dst, const BIN1* value);
void _2to8(BIN8* dst, const BIN2* value);
void _3to8(BIN8* dst, const BIN3* value);
void _4to8(BIN8* dst, const BIN4* value);
void _5to8(BIN8* dst, const BIN5* value);
void _6to8(BIN8* dst, const BIN6* value);
void _7to8(BIN8* dst, const BIN7* value);

/* Narrow a BIN8 to its low bytes. */
void BIN8_8to1(BIN1* dst, const BIN8* value);
void BIN8_8to2(BIN2* dst, const BIN8* value);
void BIN8_8to3(BIN3* dst, const BIN8* value);
void BIN8_8to4(BIN4* dst, const BIN8* value);
void BIN8_8to5(BIN5* dst, const BIN8* value);
void BIN8_8to6(BIN6* dst, const BIN8* value);
void BIN8_8to7(BIN7* dst, const BIN8* value);

/* The BIN3 value as an unsigned integer. */
unsigned long _3ulong(const BIN3* value);

/* dst = a + b and dst = a - b modulo 2^64; dst may be a or b. */
void _8soma(BIN8* dst, const BIN8* a, const BIN8* b);
void _8subtrai(BIN8* dst, const BIN8* a, const BIN8* b);

/* With k the low byte of the argument (0-255): dst = src * k and
   dst = src + k modulo 2^64; dst may be src. */
void _8byte_mul_byte(BIN8* dst, const BIN8* src, int k);
void _8byte_som_byte(BIN8* dst, const BIN8* src, int k);

/* With k the low byte of the argument: dst = src / k, answers the remainder.
   A zero divisor stores 0 and answers 0. dst may be src. */
int _8byte_div_byte(BIN8* dst, const BIN8* src, int k);

/* Packs n characters of text at 6 bits each, most significant bit first,
   into (6n + 7) / 8 bytes of dst, and answers that count. Characters 32-95
   keep their code, 96-122 pack as their upper-case forms (96 as "@"), all
   others as a blank; a text shorter than n is padded with blanks. The bits
   left over in the last byte hold the leading bits of the character after
   the n-th (0 once the text has ended). */
uint32_t Yalfapack(unsigned char* dst, const char* text, uint32_t n);

/* Unpacks n characters of packed into text, followed by a NUL (n + 1 bytes).
   Answers n. */
uint32_t Yalfaunpack(char* text, const unsigned char* packed, uint32_t n);

/* Unpacks min(n, 60) characters into a static area and answers it (empty for
   n <= 0). The area is overwritten by the next call, from any thread. */
char* Ydescomp(const unsigned char* packed, int32_t n);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
