// The 4-byte DES-CFB64 transform that the signature and the DES block libraries both export.
#ifndef YV_DES_CFB_HPP
#define YV_DES_CFB_HPP

namespace yvsign {

// Enciphers (cifra true) or deciphers 4 bytes under the key set to odd
// parity, which is also the initialisation vector. 1 once the 4 bytes are
// through, as always.
int des_cfb4(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8], bool cifra);

}  // namespace yvsign

#endif
