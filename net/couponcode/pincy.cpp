// Promotion coupon codes: the coupon engine's code routines behind the two calls the POS makes.
#include "pincy.h"

#include <cctype>
#include <cstring>

#include "bin.h"
#include "codigo_pin.h"
#include "yv_boundary.hpp"
#include "yv_number.hpp"

namespace {

constexpr std::size_t kDigitos = 19;
constexpr char kLetraTamanho = 'O';  // 'O' - 'A' = 14 letters follow

// The key's value as the DES key block, least significant byte first; false
// for a key text that is no decimal number or is past 2^64 - 1, which would
// otherwise be taken as another key.
bool chave_de(const char* texto, unsigned char chave[8]) {
  const auto v = yv::decimal_value(texto != nullptr ? texto : "");
  if (!v) return false;
  for (int i = 0; i < 8; ++i) chave[i] = static_cast<unsigned char>(*v >> (8 * i));
  return true;
}

bool so_digitos(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

int letra_maiuscula(char c) { return std::toupper(static_cast<unsigned char>(c)); }

}  // namespace

extern "C" {

int PINCY_EXTR_gera(char* saida, const char* numero, const char* chave, int flags) {
  return yv::guard(PINCY_ERR_NUMERO, [&] {
    if (saida == nullptr || numero == nullptr) return PINCY_ERR_NUMERO;
    // A non-digit would be read as the end of the number: the code would not give it back.
    if (strnlen(numero, kDigitos + 1) != kDigitos || !so_digitos(numero, kDigitos)) return PINCY_ERR_NUMERO;
    char copia[kDigitos + 1];
    std::memcpy(copia, numero, sizeof copia);
    // A number whose check digit the rule cannot give (its first 18 digits
    // all zero make a sum of 0) would become a code the reader refuses.
    if (verifica_digito_pin(copia, 1) != 1) return PINCY_ERR_NUMERO;
    unsigned char k[8];
    const bool chave_ok = chave_de(chave, k);
    char* letras = saida;
    if ((flags & PINCY_FLAG_LETRA_TAMANHO) != 0) {
      *letras++ = kLetraTamanho;
      *letras = '\0';
    }
    if (!chave_ok) return PINCY_ERR_CHAVE;
    // Nineteen digits always fit 64 bits.
    return cifra_codigo_pin(letras, *yv::decimal_value(copia), k);
  });
}

int PINCY_EXTR_extrai(char* saida, const char* codigo, int nao_usado, const char* chave, int flags) {
  (void)nao_usado;
  return yv::guard(PINCY_ERR_LETRA, [&] {
    if (saida == nullptr || codigo == nullptr) return PINCY_ERR_LETRA;
    unsigned char k[8];
    if (!chave_de(chave, k)) return PINCY_ERR_CHAVE;
    const char* p = codigo;
    for (int i = 0; i < 2 && *p != '\0'; ++i) ++p;
    if ((flags & PINCY_FLAG_LETRA_TAMANHO) != 0) {
      const int letra = letra_maiuscula(*p);
      if (letra < 'A' || letra > 'Z') return PINCY_ERR_LETRA_TAMANHO;
      ++p;
      if (std::strlen(p) != static_cast<std::size_t>(letra - 'A')) return PINCY_ERR_TAMANHO;
    }
    // Letters standing for more than 64 bits would wrap to the block of
    // another code: two texts would read as one coupon.
    uint64_t cifrado = 0;
    for (; *p != '\0'; ++p) {
      const int letra = letra_maiuscula(*p);
      if (letra < 'A' || letra > 'Z') return PINCY_ERR_LETRA;
      if (__builtin_mul_overflow(cifrado, uint64_t{26}, &cifrado) ||
          __builtin_add_overflow(cifrado, static_cast<uint64_t>(letra - 'A'), &cifrado))
        return PINCY_ERR_LETRA;
    }
    uint64_t valor = 0;
    if (const int r = decifra_codigo_pin(cifrado, k, &valor); r != PIN_OK) return r;
    BIN8 b;
    for (int i = 0; i < 8; ++i) b.b[i] = static_cast<unsigned char>(valor >> (8 * i));
    char digitos[21];
    _8btoa(&b, digitos, 20);
    if (digitos[0] != '0') return PINCY_ERR_DIGITOS;
    if (verifica_digito_pin(digitos + 1, 0) != 1) return PINCY_ERR_DV;
    std::memcpy(saida, digitos + 1, kDigitos + 1);
    return PINCY_OK;
  });
}

}  // extern "C"
