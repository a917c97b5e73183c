// The promotion coupon's code routines: check digit, base-n letters and the DES step over OpenSSL's DES calls.
#include "codigo_pin.h"

#include <cstring>

#include <openssl/des.h>

namespace {

// Computes and checks weighted check digits, and turns a 64-bit value into letters and back
// through one DES block. Both cipher directions prepare the key schedule first and return its
// failure before touching any output. Enciphering then writes the block as base-26 letters, while
// deciphering takes the number already read from such letters. No call keeps state: the schedule
// lives on the caller's stack frame, and the coupon's digit rule is a constant table.
constexpr int kMenorTexto = 2;
constexpr int kMaiorTexto = 22;
constexpr int kLetrasCodigo = 14;  // 26^14 exceeds 2^64: every block fits

int prepara_chave(const unsigned char chave[8], DES_key_schedule& ks) {
  if (chave == nullptr) return PIN_ERR_CHAVE;
  DES_cblock k;
  std::memcpy(k, chave, sizeof k);
  switch (DES_set_key_checked(&k, &ks)) {
    case 0: return PIN_OK;
    case -1: return PIN_ERR_PARIDADE;
    case -2: return PIN_ERR_FRACA;
    default: return PIN_ERR_CHAVE;
  }
}

unsigned soma_digitos(unsigned v) {
  unsigned s = 0;
  for (; v > 0; v /= 10) s += v % 10;
  return s;
}

// The value is packed and unpacked least significant byte first by shifts, so the block is the
// same on hosts of either byte order.
uint64_t passa_des(uint64_t valor, DES_key_schedule& ks, int sentido) {
  DES_cblock entrada, saida;
  for (int i = 0; i < 8; ++i) entrada[i] = static_cast<unsigned char>(valor >> (8 * i));
  DES_ecb_encrypt(&entrada, &saida, &ks, sentido);
  uint64_t r = 0;
  for (int i = 7; i >= 0; --i) r = r << 8 | saida[i];
  return r;
}

}  // namespace

extern "C" {

// Weight 0 in the last place keeps the check digit out of its own sum: in "18" only the 1 counts,
// 1 * 2 = 2, and remainder 2 maps to 8.
const PIN_regra_dv PIN_regra_cupom = {
    0, 10, PIN_DV_SOMA_DIGITOS,
    {0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2},
    {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}};

int calcula_digito_verificador(char* texto, const PIN_regra_dv* regra, int escreve) {
  if (texto == nullptr || regra == nullptr || regra->modulo == 0 || regra->modulo >= 17) return 0;
  // Reads at most 23 bytes, enough to tell an overlong text from one of 22 digits.
  const int n = static_cast<int>(strnlen(texto, kMaiorTexto + 1));
  if (n < kMenorTexto || n > kMaiorTexto || regra->posicao >= n) return 0;
  unsigned soma = 0;
  for (int j = 0; j < n; ++j) {
    const char c = texto[n - 1 - j];
    if (c < '0' || c > '9') return 0;
    const unsigned produto = static_cast<unsigned>(c - '0') * regra->pesos[j];
    // With the option set, 7 under weight 2 gives 14 and adds 1 + 4 = 5.
    soma += (regra->opcoes & PIN_DV_SOMA_DIGITOS) != 0 ? soma_digitos(produto) : produto;
  }
  if (soma == 0 && (regra->opcoes & PIN_DV_ACEITA_ZERO) == 0) return 0;
  const char digito = static_cast<char>('0' + regra->mapa[soma % regra->modulo]);
  char& lugar = texto[n - 1 - regra->posicao];
  if (escreve) lugar = digito;
  return lugar == digito ? 1 : 0;
}

int verifica_digito_pin(char* texto, int escreve) {
  return calcula_digito_verificador(texto, &PIN_regra_cupom, escreve);
}

void converte_base_n(char* texto, uint64_t valor, int n, int base, char primeiro) {
  if (texto == nullptr || n < 0 || base < 2 || base > 36) return;
  texto[n] = '\0';
  // Fills from the right: 28 in base 26 with n = 3 and 'A' gives C, then B, then the padding A, so
  // "ABC".
  for (int i = n - 1; i >= 0; --i) {
    texto[i] = static_cast<char>(primeiro + static_cast<int>(valor % static_cast<unsigned>(base)));
    valor /= static_cast<unsigned>(base);
  }
}

int cifra_codigo_pin(char* texto, uint64_t valor, const unsigned char chave[8]) {
  DES_key_schedule ks;
  if (const int r = prepara_chave(chave, ks); r != PIN_OK) return r;
  if (texto != nullptr) converte_base_n(texto, passa_des(valor, ks, DES_ENCRYPT), kLetrasCodigo, 26, 'A');
  return PIN_OK;
}

int decifra_codigo_pin(uint64_t cifrado, const unsigned char chave[8], uint64_t* valor) {
  DES_key_schedule ks;
  if (const int r = prepara_chave(chave, ks); r != PIN_OK) return r;
  if (valor != nullptr) *valor = passa_des(cifrado, ks, DES_DECRYPT);
  return PIN_OK;
}

}  // extern "C"
