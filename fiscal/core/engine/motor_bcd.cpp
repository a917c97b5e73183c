// Packed-BCD arithmetic and the number parser, as the firmware the engine imitates computes them.
#include "motor_bcd.h"

#include <cstring>

#include "motor_estado.h"

namespace {

// The scratch area of the multiplication and division: three rows of 24
// base-100 digits, least significant first.
constexpr int kDigitos = 24;

// The digit limits count digits and not separators: max_digitos is the whole number, max_inteiros
// the part left of the decimal point.
struct numero_tipo {
  char milhar;
  char decimal;
  int max_digitos;
  int max_inteiros;
};

// Rates swap the separators of amounts, so "18.00" reads as a rate and "18,00" as an amount. An
// unknown type returns false and leaves t unfilled.
bool tipo_de(int tipo, numero_tipo* t) {
  switch (tipo) {
    case MOTOR_NUM_VALOR: *t = {'.', ',', 11, 11}; return true;
    case MOTOR_NUM_ALIQUOTA: *t = {',', '.', 4, 2}; return true;
    case MOTOR_NUM_VALOR_LONGO: *t = {'.', ',', 16, 14}; return true;
    default: return false;
  }
}

// Amounts and long amounts carry the decimals of the working memory; a
// corrupt decimals byte must not move the parser outside its work area.
int decimais_do_tipo(int tipo) {
  if (tipo == MOTOR_NUM_ALIQUOTA) return 2;
  int d = motor_mt.decimais;
  return d <= 6 ? d : 2;
}

// dest = a + b (nothing written when dest is null); true when a carry left
// the top digit.
bool soma(unsigned char* dest, const unsigned char* a, const unsigned char* b, int n) {
  // Works from the last byte, the least significant, with two decimal digits per byte: 99 + 01
  // writes 00 and carries 1. Each byte is read before it is written, so dest may be a or b.
  int vai = 0;
  for (int i = n - 1; i >= 0; --i) {
    int s = motor_bcd_para_int(a[i]) + motor_bcd_para_int(b[i]) + vai;
    vai = s / 100;
    if (dest != nullptr) dest[i] = motor_int_para_bcd(s % 100);
  }
  return vai != 0;
}

// Set by a sum that carried out of its field; the command path clears it
// before each command and refuses the command that set it.
bool g_transbordou = false;

}  // namespace

int motor_bcd_nibble_alto(unsigned char b) { return b >> 4; }
int motor_bcd_nibble_baixo(unsigned char b) { return b & 0x0F; }

// The mask lets callers pass a whole byte to get its low digit. Nibbles above 9 print as A to F,
// so bytes that are not BCD stay visible in the text.
char motor_bcd_caractere(int nibble) {
  nibble &= 0x0F;
  return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
}

// Characters outside 0-9 and A-F, blanks and lowercase letters included, give 15, a nibble that
// motor_bcd_invalido reports later.
int motor_bcd_de_caractere(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 15;
}

// Writes exactly 2 * n characters and no terminator; the caller ends the string.
void motor_bcd_para_texto(char* dest, const unsigned char* src, int n) {
  for (int i = 0; i < n; ++i) {
    *dest++ = motor_bcd_caractere(src[i] >> 4);
    *dest++ = motor_bcd_caractere(src[i]);
  }
}

// A count above 100 means count - 100 bytes with leading zeros shown as blanks. The bytes 00 05
// print as "5" with count 2 and as three blanks and "5" with count 102. The cursor moves past the
// text and no terminator is written.
void motor_bcd_para_texto_sem_zeros(char** cursor, const unsigned char* src, int count) {
  bool preenche = count > 100;
  int n = preenche ? count - 100 : count;
  char* p = *cursor;
  bool comecou = false;
  for (int i = 0; i < n; ++i) {
    unsigned char b = src[i];
    if (comecou) {
      *p++ = motor_bcd_caractere(b >> 4);
      *p++ = motor_bcd_caractere(b);
      continue;
    }
    if (b == 0) {
      if (preenche) {
        *p++ = ' ';
        // The last byte, when zero, gives one blank here, because the "0" written after the loop
        // takes its second column and keeps the width at 2 * n.
        if (i != n - 1) *p++ = ' ';
      }
      continue;
    }
    if ((b >> 4) != 0) *p++ = motor_bcd_caractere(b >> 4);
    else if (preenche) *p++ = ' ';
    *p++ = motor_bcd_caractere(b);
    comecou = true;
  }
  if (!comecou) *p++ = '0';
  *cursor = p;
}

// Reads 2 * n characters without checking them: a blank becomes nibble F, so " 5" is stored as F5.
// Callers that need digits can test the text with motor_texto_nao_numerico first.
void motor_texto_para_bcd(unsigned char* dest, const char* txt, int n) {
  for (int i = 0; i < n; ++i) {
    dest[i] = static_cast<unsigned char>(motor_bcd_de_caractere(txt[2 * i]) << 4 |
                                         motor_bcd_de_caractere(txt[2 * i + 1]));
  }
}

void motor_texto_para_bcd_valor(unsigned char* dest, const char* txt, int n) { motor_texto_para_bcd(dest, txt, n); }

int motor_texto_nao_numerico(const char* txt, int n) {
  for (int i = 0; i < n; ++i) {
    if (txt[i] < '0' || txt[i] > '9') return 1;
  }
  return 0;
}

int motor_bcd_invalido(const unsigned char* b, int n) {
  for (int i = 0; i < n; ++i) {
    // The first test catches a low digit above 9, as in 1A; the second catches a high one, as in
    // A0.
    if ((b[i] & 0x0F) > 9 || b[i] > 0x9F) return 1;
  }
  return 0;
}

// Keeps the last four decimal digits in two bytes: 12345 is stored as 23 45.
void motor_bcd_de_int(unsigned char* dest, int valor) {
  unsigned v = static_cast<unsigned>(valor) % 10000u;
  dest[0] = motor_int_para_bcd(static_cast<int>(v / 100));
  dest[1] = motor_int_para_bcd(static_cast<int>(v % 100));
}

// Does not validate: 1F gives 25, so the result stays within 0 to 99 only for valid BCD.
int motor_bcd_para_int(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }

int motor_bcd2_para_int(const unsigned char* b) { return motor_bcd_para_int(b[0]) * 100 + motor_bcd_para_int(b[1]); }

// With the most significant byte first, valid BCD sorts like plain bytes, so no conversion is
// needed.
int motor_bcd_compara(const unsigned char* a, const unsigned char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] > b[i]) return 1;
    if (a[i] < b[i]) return -1;
  }
  return 0;
}

int motor_bcd_nao_zero(const unsigned char* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (b[i] != 0) return 1;
  }
  return 0;
}

void motor_bcd_soma(unsigned char* dest, const unsigned char* a, const unsigned char* b, int n) {
  // On a carry the wrapped sum is already in dest. The flag stays set through later sums that fit,
  // so one check after a series of sums is enough.
  if (soma(dest, a, b, n)) g_transbordou = true;
}

// A trial sum that writes nothing and leaves the overflow flag alone, for checking before a total
// is touched.
int motor_bcd_cabe_soma(const unsigned char* a, const unsigned char* b, int n) {
  return soma(nullptr, a, b, n) ? 0 : 1;
}

int motor_bcd_transbordou() { return g_transbordou ? 1 : 0; }
void motor_bcd_limpa_transbordo() { g_transbordou = false; }
void motor_bcd_nota_transbordo() { g_transbordou = true; }

// The last borrow is dropped: in one byte 01 - 02 gives 99, with no overflow noted. Where the
// result must not wrap, a has to be at least b.
void motor_bcd_subtrai(unsigned char* dest, const unsigned char* a, const unsigned char* b, int n) {
  int empresta = 0;
  for (int i = n - 1; i >= 0; --i) {
    int s = motor_bcd_para_int(a[i]) - motor_bcd_para_int(b[i]) - empresta;
    empresta = s < 0;
    dest[i] = motor_int_para_bcd(s < 0 ? s + 100 : s);
  }
}

void motor_bcd_incrementa(unsigned char* dest, const unsigned char* src, int n) {
  int vai = 1;
  for (int i = n - 1; i >= 0; --i) {
    int s = motor_bcd_para_int(src[i]) + vai;
    vai = s / 100;
    dest[i] = motor_int_para_bcd(s % 100);
  }
}

// A counter that passes its maximum restarts at 1 and never shows zero: 99 99 becomes 00 00, then
// 00 01.
void motor_bcd_incrementa_contador(unsigned char* c, int n) {
  motor_bcd_incrementa(c, c, n);
  if (!motor_bcd_nao_zero(c, n)) motor_bcd_incrementa(c, c, n);
}

// Multiplies two 8-byte numbers and divides by 10^6, so one factor can carry six decimals: 100
// times 180000 gives 18. Mode 1 rounds, other modes truncate. Both factors are copied first, so
// dest may be one of them.
void motor_bcd_multiplica(unsigned char* dest, const unsigned char* a, const unsigned char* b, int modo) {
  int mc[kDigitos] = {}, mp[kDigitos] = {}, pr[kDigitos] = {};
  for (int i = 0; i < 8; ++i) {
    mc[8 + i] = motor_bcd_para_int(a[7 - i]);
    mp[i] = motor_bcd_para_int(b[7 - i]);
  }
  for (int i = 0; i < 8; ++i) {
    if (mp[i] == 0) continue;
    int vai = 0;
    // Past the last digit of a the loop goes on only to place the remaining carry.
    for (int j = 8; j < 16 || vai != 0; ++j) {
      if (i + j >= kDigitos) break;
      int s = pr[i + j] + (j < 16 ? mc[j] * mp[i] : 0) + vai;
      pr[i + j] = s % 100;
      vai = s / 100;
    }
  }
  if (modo == 1) {
    // Indexes 8 to 10 hold the six decimals being dropped. An exact half goes to the even
    // neighbour: 0.5 becomes 0 and 1.5 becomes 2.
    bool sobe = pr[10] > 50 || (pr[10] == 50 && (pr[9] != 0 || pr[8] != 0 || (pr[11] & 1) != 0));
    for (int k = 11; sobe && k < kDigitos; ++k) {
      pr[k] += 1;
      sobe = pr[k] == 100;
      if (sobe) pr[k] = 0;
    }
  }
  // Takes indexes 11 to 18, most significant first; product digits above them are dropped without
  // setting the overflow flag.
  for (int i = 0; i < 8; ++i) dest[i] = motor_int_para_bcd(pr[18 - i]);
}

// Long division giving a / b times 10^6, truncated: 1 / 3 gives 333333. A zero operand gives zero.
void motor_bcd_divide(unsigned char* dest, const unsigned char* a, const unsigned char* b) {
  // Clearing dest before the operands are read means it must not overlap a or b.
  std::memset(dest, 0, 8);
  if (!motor_bcd_nao_zero(a, 8) || !motor_bcd_nao_zero(b, 8)) return;
  unsigned char dividendo[kDigitos] = {}, divisor[kDigitos] = {};
  // The eight zero bytes after each operand leave room for the divisor to shift right while
  // fraction digits are worked out.
  std::memcpy(dividendo + 8, a, 8);
  std::memcpy(divisor + 8, b, 8);
  int deslocamentos = 0;
  // Lines up the leading bytes. For 10000 / 3 the divisor moves two bytes, so the first quotient
  // digit has weight 100^2.
  while (motor_bcd_zeros_esquerda(divisor, kDigitos) > motor_bcd_zeros_esquerda(dividendo, kDigitos)) {
    motor_bcd_desloca_esquerda(divisor, kDigitos);
    ++deslocamentos;
  }
  // Quotient digits by weight: index k holds the digit of 100^(k - 10).
  constexpr int kMenorPeso = -10;
  int quociente[kDigitos + 12] = {};
  for (int peso = deslocamentos; peso >= kMenorPeso; --peso) {
    // Stops once the remainder is zero; the quotient digits not reached are already zero.
    if (!motor_bcd_nao_zero(dividendo, kDigitos) || !motor_bcd_nao_zero(divisor, kDigitos)) break;
    // Aligned operands give at most 99 subtractions; the bound only keeps
    // bytes that are not BCD from looping.
    int vezes = 0;
    while (vezes < 100 && motor_bcd_compara(dividendo, divisor, kDigitos) >= 0) {
      motor_bcd_subtrai(dividendo, dividendo, divisor, kDigitos);
      ++vezes;
    }
    // A count of 100 does not fit one digit, so it is stored as 0 with 1 carried to the next
    // weight.
    for (int k = peso - kMenorPeso; vezes != 0 && k < kDigitos + 12; ++k) {
      int s = quociente[k] + vezes;
      quociente[k] = s % 100;
      vezes = s / 100;
    }
    motor_bcd_desloca_direita(divisor, kDigitos);
  }
  // Times 10^6: the digit of weight 100^-3 is the last of the 8 result bytes.
  for (int i = 0; i < 8; ++i) dest[7 - i] = motor_int_para_bcd(quociente[-3 - kMenorPeso + i]);
}

void motor_bcd_desloca_direita(unsigned char* b, int n) {
  // Without this guard n - 1 could turn negative and become a huge size in the cast.
  if (n <= 0) return;
  std::memmove(b + 1, b, static_cast<size_t>(n - 1));
  b[0] = 0;
}

void motor_bcd_desloca_esquerda(unsigned char* b, int n) {
  if (n <= 0) return;
  std::memmove(b, b + 1, static_cast<size_t>(n - 1));
  b[n - 1] = 0;
}

// Counts whole zero bytes, not digits: 00 05 has one. A number that is all zero returns n.
int motor_bcd_zeros_esquerda(const unsigned char* b, int n) {
  int z = 0;
  while (z < n && b[z] == 0) ++z;
  return z;
}

int motor_valor_nao_zero(const unsigned char* a) { return motor_bcd_nao_zero(a, MOTOR_TAM_VALOR); }
int motor_valor_cabe_soma(const unsigned char* a, const unsigned char* b) {
  return motor_bcd_cabe_soma(a, b, MOTOR_TAM_VALOR);
}
int motor_valor_compara(const unsigned char* a, const unsigned char* b) { return motor_bcd_compara(a, b, MOTOR_TAM_VALOR); }
void motor_valor_soma(unsigned char* dest, const unsigned char* a, const unsigned char* b) {
  motor_bcd_soma(dest, a, b, MOTOR_TAM_VALOR);
}
void motor_valor_subtrai(unsigned char* dest, const unsigned char* a, const unsigned char* b) {
  motor_bcd_subtrai(dest, a, b, MOTOR_TAM_VALOR);
}
// Adding in place works because the sum reads each byte before writing it; a carry out of the
// field is noted as in motor_bcd_soma.
void motor_valor_acumula(unsigned char* a, const unsigned char* b) { motor_valor_soma(a, a, b); }
void motor_valor_deduz(unsigned char* a, const unsigned char* b) { motor_valor_subtrai(a, a, b); }
void motor_valor_copia(unsigned char* dest, const unsigned char* src) { std::memmove(dest, src, MOTOR_TAM_VALOR); }

// Parses backwards from *pos, the number's last character. On success *pos is left on the
// character before the number, or -1 at the start of the text; on failure neither *pos nor dest
// changes.
int motor_le_numero(const char* texto, int* pos, unsigned char* dest, int n, int tipo) {
  numero_tipo t;
  if (texto == nullptr || pos == nullptr || !tipo_de(tipo, &t)) return 0;
  const int decimais = decimais_do_tipo(tipo);
  // The scratch digits live in the working memory, so a call that gets this far with a positive n
  // overwrites those of the call before.
  char* area = motor_mt.digitos;
  constexpr int kFim = 30;
  const int area_tam = static_cast<int>(sizeof motor_mt.digitos);
  if (n <= 0) return 0;
  std::memset(area, '0', static_cast<size_t>(area_tam));
  int escreve = kFim, i = 0, n_dec = 0, consumidos = 0;
  bool viu_decimal = false, viu_milhar = false;
  int p = *pos;
  while (p >= 0) {
    if (consumidos > t.max_digitos + 6) return 0;
    char c = texto[p];
    if (c >= '0' && c <= '9') {
      if (i >= t.max_digitos) return 0;
      area[escreve--] = c;
      ++i;
      // Until a decimal point turns up, each digit is counted as a decimal; if none does, the
      // count is reset after the loop.
      if (!viu_decimal) ++n_dec;
    } else if (c == t.milhar) {
      if (i >= t.max_digitos || i == 0) return 0;
      // Counts the digits between this separator and the decimal point, which must be a multiple
      // of three: "1.234,56" passes, "12.34" as an amount does not.
      int g = viu_decimal ? i - n_dec : i;
      if (viu_decimal && g == 0) return 0;
      if (g % 3 != 0) return 0;
      viu_milhar = true;
    } else if (c == t.decimal) {
      // Reading leftwards, a decimal point after a thousands separator is out of place, as in
      // "1,234.567" for an amount.
      if (i >= t.max_digitos || viu_decimal || viu_milhar || n_dec > decimais) return 0;
      viu_decimal = true;
    } else {
      // Another character ends the number without an error, so text may stand before it.
      break;
    }
    ++consumidos;
    --p;
  }
  if (i == 0) return 0;
  if (!viu_decimal) n_dec = 0;
  // Refuses a rate written "1800", with four integer digits where two are allowed.
  if (i - n_dec > t.max_inteiros) return 0;
  // The last digit read sits at the end position with n_dec decimals after
  // the point; the "0" fill beyond it supplies the missing decimals.
  int ultimo = kFim + decimais - n_dec;
  // Takes the 2 * n digits ending at ultimo. With two decimals and n = 2, "12,5" ends at 31 and
  // starts at 28, giving 12 50.
  int primeiro = ultimo - 2 * n + 1;
  if (primeiro < 0 || ultimo >= area_tam) return 0;
  motor_texto_para_bcd_valor(dest, area + primeiro, n);
  *pos = p;
  return 1;
}

// Returns 0 with *pos at -1 when just blanks were left, so the caller must test it before reading
// the text there.
int motor_pula_brancos_atras(const char* texto, int* pos) {
  while (*pos >= 0 && texto[*pos] == ' ') --*pos;
  return *pos >= 0 ? 1 : 0;
}

void motor_preenche(void* buf, int n, int valor) {
  if (n > 0) std::memset(buf, valor, static_cast<size_t>(n));
}
void motor_preenche_brancos(void* buf, int n) { motor_preenche(buf, n, ' '); }
void motor_zera(void* buf, int n) { motor_preenche(buf, n, 0); }
void motor_copia(void* dest, const void* src, int n) {
  if (n > 0) std::memmove(dest, src, static_cast<size_t>(n));
}
// The unsigned conversion keeps bytes from 80 up, which a signed char would make negative and turn
// into blanks. A zero byte also becomes a blank and does not end the copy.
void motor_copia_imprimivel(char* dest, const char* src, int n) {
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    dest[i] = c < 0x20 ? ' ' : static_cast<char>(c);
  }
}
