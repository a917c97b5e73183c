/* Percentages: PORC0, PORC1, PORC2 and PORC4 hold a percentage with 0, 1, 2
   or 4 implied decimals as an unsigned little-endian integer of 1, 2, 2 or 4
   bytes (100 % is 100, 1000, 10000 and 1000000). Their edits, the
   percentage of an amount (truncated, half up or NBR 5891, see arred.h),
   the percentage one amount is of another, the inverse percentage and the
   base of which a percentage gives an amount, over FIXVAL and FIXVAL4.
   Nothing is reported: division by zero gives 0 and results wider than the
   type keep their low bits. Null pointers make an operation do nothing. */
#ifndef YV_PORC_H
#define YV_PORC_H

#include <stdint.h>

#include "arred.h"
#include "fixval.h"
#include "fixval4.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Byte-wise, so a percentage may lie unaligned inside a packed record. */
typedef struct { unsigned char b[1]; } __attribute__((packed)) PORC0;
typedef struct { unsigned char b[2]; } __attribute__((packed)) PORC1;
typedef struct { unsigned char b[2]; } __attribute__((packed)) PORC2;
typedef struct { unsigned char b[4]; } __attribute__((packed)) PORC4;

/* The operations below exist for each type under its own prefix; the
   comments name the PORC0 form.

   PORC0_edita (text, p): "12%"; PORC1 "0.5%", PORC2 "12.50%", PORC4
   "12.5000%". PORCn_edita_exato (not for PORC0): trailing zero decimals
   dropped ("12.5%", "12%"). Both answer text, which must hold 16 bytes.

   PORC0_divide (dst, a, b): the percentage that a is of b in the type's
   decimals, truncated; b = 0 gives 0. PORC0_v4_divide: the same over FIXVAL4.

   PORC0_multiplica, PORC0_multipl_arred, PORC0_multipl_arr_nbr (dst, a, p):
   dst = p % of a truncated, rounded half up or rounded by NBR 5891 (a
   negative amount is truncated by every rule). The v4 forms take FIXVAL4
   amounts and a count k of decimals to keep (the result still has 4).

   PORC0_inverte (dst, p): the percentage that a base is of p % of that base
   (25 % gives 400 %; 100 % of the type when p % of the base is 0).

   PORC0_inv_multiplica, PORC0_inv_multipl_arred, PORC0_inv_multipl_arr_nbr
   (dst, v, p): the smallest base, counting up from an estimate, whose p %
   by the matching multiply reaches v; v itself when p is 0 or 100 % of the
   type. A v that no base in range reaches gives the largest base whose
   percentage is computed without overflow. */
#define YV_PORC_DECLARE(T)                                                            \
  char* T##_edita(char* text, const T* p);                                            \
  void T##_divide(T* dst, const FIXVAL* a, const FIXVAL* b);                          \
  void T##_v4_divide(T* dst, const FIXVAL4* a, const FIXVAL4* b);                     \
  void T##_multiplica(FIXVAL* dst, const FIXVAL* a, const T* p);                      \
  void T##_multipl_arred(FIXVAL* dst, const FIXVAL* a, const T* p);                   \
  void T##_multipl_arr_nbr(FIXVAL* dst, const FIXVAL* a, const T* p);                 \
  void T##_v4_multiplica(FIXVAL4* dst, const FIXVAL4* a, const T* p, int32_t k);      \
  void T##_v4_multipl_arred(FIXVAL4* dst, const FIXVAL4* a, const T* p, int32_t k);   \
  void T##_v4_multipl_arr_nbr(FIXVAL4* dst, const FIXVAL4* a, const T* p, int32_t k); \
  void T##_inverte(T* dst, const T* p);                                               \
  void T##_inv_multiplica(FIXVAL* dst, const FIXVAL* v, const T* p);                  \
  void T##_inv_multipl_arred(FIXVAL* dst, const FIXVAL* v, const T* p);               \
  void T##_inv_multipl_arr_nbr(FIXVAL* dst, const FIXVAL* v, const T* p);

YV_PORC_DECLARE(PORC0)
YV_PORC_DECLARE(PORC1)
YV_PORC_DECLARE(PORC2)
YV_PORC_DECLARE(PORC4)

char* PORC1_edita_exato(char* text, const PORC1* p);
char* PORC2_edita_exato(char* text, const PORC2* p);
char* PORC4_edita_exato(char* text, const PORC4* p);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
