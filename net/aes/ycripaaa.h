/* AES-128 in CBC mode with PKCS#7 padding over a buffer, under a 16-byte key
   and a 16-byte initialisation vector that the caller supplies; nothing is
   kept between calls, nothing is logged. */
#ifndef YV_YCRIPAAA_H
#define YV_YCRIPAAA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Encrypts: *tamanho holds the input size on entry and the output size on
   return. The output holds YCRIPAAA_010(input size) bytes. A failure shows
   only in *tamanho, which then counts the bytes output before the failing
   step (0 for a null pointer). */
void YCRIPAAA_008(void* saida, const void* entrada, uint64_t* tamanho, const unsigned char chave[16],
                  const unsigned char iv[16]);
/* Decrypts and removes the padding: *tamanho holds the input size on entry
   and the plain size on return. The output holds the input size. Bad
   padding (a wrong key, a damaged text) or an input that is not whole
   blocks leaves in *tamanho only the bytes output before that step. */
void YCRIPAAA_009(void* saida, const void* entrada, uint64_t* tamanho, const unsigned char chave[16],
                  const unsigned char iv[16]);
/* The encrypted size of n bytes: 1 to 16 bytes of padding make it the next
   multiple of 16 above n. */
uint64_t YCRIPAAA_010(uint64_t n);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
