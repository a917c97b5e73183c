/* Rounding rules of the fiscal amounts: division of a FIXVAL by a power of
   ten rounded half up or by NBR 5891 (half to even), and rounding of a
   FIXVAL4 holding extra decimals back to 4 decimals with k kept, truncated,
   half up or by NBR 5891.
   Negative values are truncated toward zero by every rule: their remainders
   are never above half. The NBR rules change when the file
   "NBR_COM_ERRO.TXT" lies in the working directory, looked up once per
   process at the first rounding that needs it: then the division by 1000,
   10000 or 100000 judges only the first two discarded digits, and an
   exact half in the FIXVAL4 rule always rounds up. */
#ifndef YV_ARRED_H
#define YV_ARRED_H

#include <stdint.h>

#include "fixval.h"
#include "fixval4.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* v = v / 10, a discarded digit above 4 rounding up; then _VALOR_trunca. */
void ARRED_div10_5sobe(FIXVAL* v);
/* v = v / 10^m (m = 1 to 5) by NBR 5891: above half rounds up, exactly half
   rounds up only when the kept last digit is odd; then _VALOR_trunca. */
void ARRED_div10_nbr(FIXVAL* v);
void ARRED_div100_nbr(FIXVAL* v);
void ARRED_div1000_nbr(FIXVAL* v);
void ARRED_div10000_nbr(FIXVAL* v);
void ARRED_div100000_nbr(FIXVAL* v);
/* v holds 4 + e decimals; afterwards it holds 4, its value truncated,
   rounded half up or rounded by NBR 5891 to k decimals (k above 4 counts
   as 4). Nothing changes when no digit is to be discarded. In the NBR rule
   an exact half rounds up when "NBR_COM_ERRO.TXT" is present, when a
   further discarded digit is not zero, or when the kept last digit is odd. */
void ARRED_v4_trunc(FIXVAL4* v, int32_t k, int32_t e);
void ARRED_v4_5sobe(FIXVAL4* v, int32_t k, int32_t e);
void ARRED_v4_nbr(FIXVAL4* v, int32_t k, int32_t e);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
