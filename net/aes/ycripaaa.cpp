// The AES-128-CBC buffer cipher over mbed TLS's generic cipher layer.
#include "ycripaaa.h"

#include <mbedtls/cipher.h>

#include "yv_boundary.hpp"

namespace {

// Both exported calls end here and differ only in sentido, which sets the key up for encrypting or
// decrypting; *tamanho carries the input size in and the output size out.
void cifra(void* saida, const void* entrada, uint64_t* tamanho, const unsigned char* chave, const unsigned char* iv,
           mbedtls_operation_t sentido) {
  if (tamanho == nullptr) return;
  // The input size is saved before the zero is stored, so every early return below reports 0
  // bytes.
  const uint64_t n = *tamanho;
  *tamanho = 0;
  // A null input passes when n is 0: encrypting an empty text still yields one block of padding.
  if (saida == nullptr || (entrada == nullptr && n != 0) || chave == nullptr || iv == nullptr) return;
  const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_string("AES-128-CBC");
  if (info == nullptr) return;
  mbedtls_cipher_context_t ctx;
  mbedtls_cipher_init(&ctx);
  std::size_t feito = 0;
  // The key length is in bits. If either step fails, feito stays 0.
  if (mbedtls_cipher_setup(&ctx, info) == 0 && mbedtls_cipher_setkey(&ctx, chave, 128, sentido) == 0)
    mbedtls_cipher_crypt(&ctx, iv, 16, static_cast<const unsigned char*>(entrada), n,
                         static_cast<unsigned char*>(saida), &feito);
  mbedtls_cipher_free(&ctx);
  *tamanho = feito;
}

}  // namespace

extern "C" {

void YCRIPAAA_008(void* saida, const void* entrada, uint64_t* tamanho, const unsigned char chave[16],
                  const unsigned char iv[16]) {
  yv::guard_void([&] { cifra(saida, entrada, tamanho, chave, iv, MBEDTLS_ENCRYPT); });
}

void YCRIPAAA_009(void* saida, const void* entrada, uint64_t* tamanho, const unsigned char chave[16],
                  const unsigned char iv[16]) {
  yv::guard_void([&] { cifra(saida, entrada, tamanho, chave, iv, MBEDTLS_DECRYPT); });
}

// Integer division rounds down: 15 gives 31 / 16 * 16 = 16, while 16 gives 32.
uint64_t YCRIPAAA_010(uint64_t n) { return (n + 16) / 16 * 16; }

}  // extern "C"
