/* Signed 64-bit integers as decimal text, for the service libraries that
   exchange them in message fields. Reentrant. */
#ifndef YV_INT64_H
#define YV_INT64_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Writes the value in decimal: "-" and the magnitude for a negative value
   (INT64_MIN gives "-9223372036854775808"), no leading zeros, "0" for zero.
   dst holds 22 bytes (a null dst is left alone). Answers dst. */
char* y64toa(int64_t valor, char* dst);

/* atoll of the text: leading white space, an optional sign and decimal
   digits up to the first other character. A null text is 0. */
int64_t atoy64(const char* texto);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
