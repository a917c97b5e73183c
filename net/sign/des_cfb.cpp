// The 4-byte DES-CFB64 transform over OpenSSL's DES calls.
#include "des_cfb.hpp"

#include <cstring>

#include <openssl/des.h>

namespace yvsign {

int des_cfb4(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8], bool cifra) {
  if (entrada == nullptr || saida == nullptr || chave == nullptr) return 0;
  DES_cblock k;
  std::memcpy(k, chave, sizeof k);
  DES_set_odd_parity(&k);
  // The checked set-up leaves the schedule empty for a weak key; with the
  // parity already odd the unchecked one gives the same schedule for every
  // other key and a defined one for the weak keys.
  DES_key_schedule ks;
  DES_set_key_unchecked(&k, &ks);
  DES_cblock iv;
  std::memcpy(iv, k, sizeof iv);
  int deslocamento = 0;
  DES_cfb64_encrypt(entrada, saida, 4, &ks, &iv, &deslocamento, cifra ? DES_ENCRYPT : DES_DECRYPT);
  return deslocamento == 4 ? 1 : 0;
}

}  // namespace yvsign
