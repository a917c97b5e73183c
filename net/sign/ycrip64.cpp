// The DES text cipher: a short text in a checked 80-byte frame, enciphered group by group and written in Base64.
#include <cstring>
#include <ctime>

#include <openssl/des.h>

#include "b64.h"
#include "des_cfb.hpp"
#include "yad.h"
#include "yv_boundary.hpp"

namespace {

// Builds and opens the text frame: marker, two length bytes, a check byte, the text, then the same
// check byte again, padded to whole 8-byte groups. YCRIP64_000 fills the frame, runs it through
// ecb and hands the groups to Base64; YCRIP64_001 goes the other way and accepts the result only
// if marker, length and both check bytes agree. YAD_013 and YAD_014 bypass the frame and pass four
// bytes to des_cfb4. No state is kept between calls.
constexpr unsigned char kMarca = 0xF2;
constexpr unsigned char kEnchimento = 0xD6;
constexpr std::size_t kQuadro = 80;
constexpr std::size_t kMaiorTexto = 75;  // the marker, length and two check bytes fill the rest

// Rounds up to whole groups: 8 bytes give 1, 9 give 2, 80 give 10.
std::size_t grupos(std::size_t bytes) { return (bytes + 7) / 8; }

// The checked key set-up: odd parity and no weak key.
bool prepara_chave(const unsigned char chave[8], DES_key_schedule& ks) {
  DES_cblock k;
  std::memcpy(k, chave, sizeof k);
  return DES_set_key_checked(&k, &ks) == 0;
}

// Each group is handled on its own, so the result replaces the input in place.
void ecb(unsigned char* quadro, std::size_t n_grupos, DES_key_schedule& ks, int sentido) {
  for (std::size_t g = 0; g < n_grupos; ++g) {
    DES_cblock bloco;
    std::memcpy(bloco, quadro + 8 * g, 8);
    DES_ecb_encrypt(&bloco, reinterpret_cast<DES_cblock*>(quadro + 8 * g), &ks, sentido);
  }
}

}  // namespace

extern "C" {

int YCRIP64_000(char* saida, int tamanho_saida, int versao, const char* texto, const unsigned char chave[8]) {
  return yv::guard(YCRIP64_ERR_SAIDA_CIFRA, [&] {
    if (versao != 1) return YCRIP64_ERR_VERSAO;
    if (texto == nullptr) return YCRIP64_ERR_TEXTO;
    const std::size_t n = std::strlen(texto);
    if (n > kMaiorTexto) return YCRIP64_ERR_TEXTO;
    unsigned char quadro[kQuadro];
    // Filling first leaves padding after the second check byte, up to the end of the last group
    // sent.
    std::memset(quadro, kEnchimento, sizeof quadro);
    // Only the equality of the two copies matters to the reader; the time is never compared.
    const auto verificador = static_cast<unsigned char>(std::time(nullptr) % 256);
    quadro[0] = kMarca;
    quadro[1] = static_cast<unsigned char>(n & 0xFF);
    quadro[2] = static_cast<unsigned char>(n >> 8);
    quadro[3] = verificador;
    std::memcpy(quadro + 4, texto, n);
    quadro[4 + n] = verificador;
    DES_key_schedule ks;
    if (chave == nullptr || !prepara_chave(chave, ks)) return YCRIP64_ERR_CHAVE_CIFRA;
    // The 5 is the frame's overhead: 3 characters make 8 bytes and 1 group, 4 make 9 bytes and 2
    // groups.
    const std::size_t n_grupos = grupos(n + 5);
    ecb(quadro, n_grupos, ks, DES_ENCRYPT);
    if (saida == nullptr || tamanho_saida <= 0) return YCRIP64_ERR_SAIDA_CIFRA;
    if (YBASE64_codifica(saida, tamanho_saida, quadro, static_cast<long>(8 * n_grupos), 0) != 0)
      return YCRIP64_ERR_SAIDA_CIFRA;
    return 0;
  });
}

int YCRIP64_001(char* saida, int tamanho_saida, const char* cifrado, int versao, const unsigned char chave[8]) {
  return yv::guard(YCRIP64_ERR_CIFRADO, [&] {
    if (versao != 1) return YCRIP64_ERR_VERSAO;
    if (cifrado == nullptr) return YCRIP64_ERR_CIFRADO;
    // The zeros complete a last group that decoded short, since the group count is rounded up.
    unsigned char quadro[kQuadro] = {};
    long decodificado = 0;
    if (YBASE64_decodifica(quadro, sizeof quadro, &decodificado, cifrado) != 0) return YCRIP64_ERR_CIFRADO;
    DES_key_schedule ks;
    if (chave == nullptr || !prepara_chave(chave, ks)) return YCRIP64_ERR_CHAVE_DECIFRA;
    ecb(quadro, grupos(static_cast<std::size_t>(decodificado)), ks, DES_DECRYPT);
    const std::size_t n = quadro[1] | static_cast<std::size_t>(quadro[2]) << 8;
    // The length test must precede the second check byte's: with n at most 75 the index 4 + n
    // stays within the 80 bytes.
    if (quadro[0] != kMarca || n > kMaiorTexto || quadro[4 + n] != quadro[3]) return YCRIP64_ERR_QUADRO;
    // Strictly less, to leave room for the NUL: 10 characters need a buffer of 11.
    if (saida == nullptr || tamanho_saida < 0 || n >= static_cast<std::size_t>(tamanho_saida))
      return YCRIP64_ERR_SAIDA_DECIFRA;
    std::memcpy(saida, quadro + 4, n);
    saida[n] = '\0';
    return 0;
  });
}

int YAD_013(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]) {
  return yv::guard(0, [&] { return yvsign::des_cfb4(entrada, saida, chave, true); });
}

int YAD_014(const unsigned char entrada[4], unsigned char saida[4], const unsigned char chave[8]) {
  return yv::guard(0, [&] { return yvsign::des_cfb4(entrada, saida, chave, false); });
}

}  // extern "C"
