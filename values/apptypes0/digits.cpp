// Check digits (CPF, CNPJ, modulo 11, caller records) and unique numbers.
#include "digits.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bin.h"
#include "le_bytes.hpp"
#include "yv_number.hpp"

namespace {

// Equal to the number of entries in resultados, so a remainder can index that table at most at 15.
constexpr int kMaxModulus = 16;
// Equal to the number of weights in pesos, so each digit of an accepted text has a weight.
constexpr std::size_t kMaxText = 50;

// Weights not listed stay 0, so digits further left add nothing to the sum, and flags stays 0.
// Both lists run from position or remainder 0 upwards.
constexpr YALGORITM_def record(unsigned char position, std::initializer_list<unsigned char> weights,
                               std::initializer_list<unsigned char> results) {
  YALGORITM_def r{};
  r.posicao = position;
  r.modulo = 11;
  std::size_t i = 0;
  for (unsigned char w : weights) r.pesos[i++] = w;
  i = 0;
  for (unsigned char v : results) r.resultados[i++] = v;
  // The value 10 would turn into ':', which is no digit. The built-in records list all 11
  // remainders and never reach these entries.
  for (; i < 16; ++i) r.resultados[i] = 10;
  return r;
}

// Both check-digit places weigh 0 here. For 111444777 the sum is 162, remainder 8, and entry 8
// gives the digit 3.
constexpr YALGORITM_def kCpf1 = record(1, {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1});
// The first check digit now counts, with weight 2: for 1114447773 the sum is 204, remainder 6,
// digit 5.
constexpr YALGORITM_def kCpf2 = record(0, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1});
// The usual CNPJ weights times 10: the sum's remainder is then already the
// digit, with 10 mapped to 0.
constexpr YALGORITM_def kCnpj1 = record(1, {0, 0, 20, 30, 40, 50, 60, 70, 80, 90, 20, 30, 40, 50},
                                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
constexpr YALGORITM_def kCnpj2 = record(0, {0, 20, 30, 40, 50, 60, 70, 80, 90, 20, 30, 40, 50, 60},
                                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0});

constexpr YALGORITM_def modulo11() {
  YALGORITM_def r = record(0, {0}, {1, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  // Position 0 is the check digit itself and keeps weight 0. Positions 1 to 8 weigh 2 to 9, and
  // position 9 starts again at 2.
  for (int i = 1; i < 50; ++i) r.pesos[i] = static_cast<unsigned char>(2 + (i - 1) % 8);
  return r;
}
constexpr YALGORITM_def kModulo11 = modulo11();

int both(char* text, const YALGORITM_def& first, const YALGORITM_def& second, std::size_t max_len, int write) {
  // The order matters: the second sum includes the first check digit, so when writing, that digit
  // must be in place before the second is computed.
  if (YALGORITM_trata(text, &first, write) != 1 || YALGORITM_trata(text, &second, write) != 1) return 0;
  const char* p = text;
  while (*p == '0') ++p;
  // Digits beyond the weights do not change the sums, so an overlong number could pass both
  // checks. The length without leading zeros rules it out.
  return std::strlen(p) <= max_len ? 1 : 0;
}

// The modulo-11 check digit of v written in `width` digits ('0' when the
// digits are refused, as an all-zero part is).
char check_digit_of(int32_t v, int width) {
  char t[24];
  // The zero after the number holds the check digit's place. For 12 in width 4 the text is
  // "00120", the sum 2*2 + 1*3 = 7 and the digit 4.
  std::snprintf(t, sizeof t, "%0*d0", width, v);
  DIGVERIF_monta_dv_modulo11(t, 1);
  return t[std::strlen(t) - 1];
}

bool start(char* dst, int size, const int32_t* b) {
  if (dst == nullptr || size < 1 || b == nullptr) return false;
  dst[0] = '\0';
  return true;
}

}  // namespace

extern "C" {

int YALGORITM_trata(char* texto, const YALGORITM_def* alg, int grava) {
  if (texto == nullptr || alg == nullptr) return 0;
  // A modulus of 0 would divide by zero; above 16 it leaves the result table.
  if (alg->modulo == 0 || alg->modulo > kMaxModulus) return 0;
  std::size_t len = std::strlen(texto);
  // A position at or past the length would make the index below wrap around, since it is unsigned.
  if (len < 2 || len > kMaxText || alg->posicao >= len) return 0;
  std::size_t at = len - 1 - alg->posicao;
  unsigned sum = 0;
  for (std::size_t i = 0; i < len; ++i) {
    // The text is read from its end so that i matches the weight positions. Every character is
    // checked before anything is written, so a refused text stays unchanged.
    char ch = texto[len - 1 - i];
    if (ch < '0' || ch > '9') return 0;
    unsigned product = static_cast<unsigned>(ch - '0') * alg->pesos[i];
    if ((alg->flags & YALGORITM_MENOS_9) && product > 9) product -= 9;
    if (alg->flags & YALGORITM_SOMA_DIGITOS) {
      for (; product > 0; product /= 10) sum += product % 10;
    } else {
      sum += product;
    }
  }
  if (sum == 0 && !(alg->flags & YALGORITM_SOMA_ZERO_OK)) return 0;
  char digit = static_cast<char>('0' + alg->resultados[sum % alg->modulo]);
  if (grava) texto[at] = digit;
  return texto[at] == digit ? 1 : 0;
}

int YALGORITM_valida_CPF(char* texto, int grava) { return both(texto, kCpf1, kCpf2, 11, grava); }
int YALGORITM_valida_CNPJ(char* texto, int grava) { return both(texto, kCnpj1, kCnpj2, 14, grava); }
int DIGVERIF_monta_dv_modulo11(char* texto, int grava) { return YALGORITM_trata(texto, &kModulo11, grava); }

int YALGORITM_gera_numero_unico(char* dst, int size, const int32_t* a, const int32_t* b, const int32_t* c,
                                const int32_t* d, const int32_t* e, const int32_t* f) {
  if (!start(dst, size, b)) return 1;
  char t[64];
  int n = 0;
  // Each part is cut to its width by the remainder: 1234567 gives c 4567, a 67 and b 567. With all
  // parts given the text has 13 characters.
  if (c) n += std::snprintf(t + n, sizeof t - n, "%04d", *c % 10000);
  if (a) n += std::snprintf(t + n, sizeof t - n, "%02d", *a % 100);
  n += std::snprintf(t + n, sizeof t - n, "%03d", *b % 1000);
  if (c) t[n++] = check_digit_of(*c % 10000, 4);
  if (d) t[n++] = check_digit_of(*d % 1000000, 6);
  if (e) t[n++] = check_digit_of(*e % 1000, 3);
  if (f) t[n++] = check_digit_of(*f % 10000, 4);
  t[n] = '\0';
  // n does not count the NUL, so 10 characters need a size of 11. On failure dst keeps the empty
  // text that start put there.
  if (n >= size) return 1;
  std::memcpy(dst, t, static_cast<std::size_t>(n) + 1);
  return 0;
}

int YALGORITM_gera_numeroB_unico(char* dst, int size, const int32_t* a, const int32_t* b, const int32_t* c,
                                 const int32_t*, const int32_t* e, const int32_t*) {
  if (!start(dst, size, b) || size < 12) return 1;
  // Negative parts keep their sign through the remainder and wrap here; the
  // text is still exactly 11 digits.
  auto term = [](const int32_t* p, int32_t mod, uint64_t scale) {
    return p ? static_cast<uint64_t>(static_cast<int64_t>(*p % mod)) * scale : 0;
  };
  // The parts take 11, 7, 8 and 10 bits that do not overlap when none is negative. The largest sum
  // is 2^36 - 1 = 68719476735, which has exactly 11 digits.
  uint64_t n = term(c, 2048, uint64_t{1} << 25) + term(a, 128, uint64_t{1} << 18) +
               term(e, 256, uint64_t{1} << 10) + term(b, 1024, 1);
  BIN8 v = yv::le::bin8(n);
  _8btoa(&v, dst, 11);
  return 0;
}

int YALGORITM_extrai_numeroB_unico(const char* texto, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                                   int32_t* e, int32_t* f) {
  if (texto == nullptr) return 1;
  // The parts hold 36 bits: a larger number (past 64 bits, wrapped by the
  // reader) would give a c of bits no number of this form has.
  while (*texto == ' ' || (*texto >= '\t' && *texto <= '\r')) ++texto;
  // A text without a leading number keeps 0 here, so it succeeds with all parts 0.
  uint64_t n = 0;
  if (*texto >= '0' && *texto <= '9') {
    const auto v = yv::leading_decimal(texto, (uint64_t{1} << 36) - 1);
    if (!v) return 1;
    n = v->value;
  }
  // c needs no mask: the 36-bit limit above leaves at most 11 bits after the shift.
  if (c) *c = static_cast<int32_t>(n >> 25);
  if (a) *a = static_cast<int32_t>(n >> 18 & 127);
  if (e) *e = static_cast<int32_t>(n >> 10 & 255);
  if (b) *b = static_cast<int32_t>(n & 1023);
  if (d) *d = 0;
  if (f) *f = 0;
  return 0;
}

}  // extern "C"

// Callers fill these records themselves, so the packed layout is part of the interface: 3 single
// bytes, 50 weights and 16 results.
static_assert(sizeof(YALGORITM_def) == 69);
static_assert(offsetof(YALGORITM_def, pesos) == 3);
static_assert(offsetof(YALGORITM_def, resultados) == 53);
