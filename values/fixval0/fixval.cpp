// The money value FIXVAL: arithmetic in the 64-bit operand form, rounding to
// the shown decimals and the plain text conversions.
#include "fixval.h"

#include "fixval_core.hpp"
#include "fixval_texto.hpp"

// Widens 6-byte amounts to int64_t, calculates there and narrows the result back, so an
// intermediate value may exceed the 48-bit range. Operands are loaded before the destination is
// written, which lets a destination also be a source, as _VALOR_soma and _VALOR_subtrai need. The
// two scales here are shared by the whole process; the cuts read them on each call, while
// multiplication and division use fixed factors of 100 and 10000.
int32_t _VALOR_fixo = 2;
int32_t _VALOR_centavos = 2;

// _VALOR_copia moves exactly six bytes and widen and narrow index b[0] to b[5], so padding would
// break the stored layout; alignment 1 lets an amount sit at any address.
static_assert(sizeof(FIXVAL) == 6 && alignof(FIXVAL) == 1);

namespace {

using namespace yv::fixval;

int64_t get(const FIXVAL* v) { return widen(v->b); }
void put(FIXVAL* v, int64_t x) { narrow(v->b, x); }

int text_scale() { return yv::fixval::text_decimals(); }

// Truncation and rounding only apply when the POS stores one or two more
// decimals than it shows.
void cut_to_shown(FIXVAL* v, bool round) {
  int d = _VALOR_fixo - _VALOR_centavos;
  if (v == nullptr || (d != 1 && d != 2)) return;
  // With scales 3 and 2, d is 1: 1235 splits into 123 and remainder 5, which rounds to 1240 and
  // truncates to 1230.
  put(v, cut_decimals(get(v), d, round));
}

}  // namespace

extern "C" {

void _VALOR_atr_long(FIXVAL* dst, int64_t n) {
  if (dst != nullptr) put(dst, static_cast<int64_t>(static_cast<uint32_t>(n)));
}

void _VALOR_copia(FIXVAL* dst, const FIXVAL* src) {
  if (dst != nullptr && src != nullptr) std::memmove(dst->b, src->b, 6);
}

void _VALOR_som_long(FIXVAL* dst, const FIXVAL* src, int64_t n) {
  if (dst != nullptr && src != nullptr) put(dst, wadd(get(src), n));
}

void _VALOR_sub_long(FIXVAL* dst, const FIXVAL* src, int64_t n) {
  if (dst != nullptr && src != nullptr) put(dst, wsub(get(src), n));
}

void _VALOR_mul_long(FIXVAL* dst, const FIXVAL* src, int64_t n) {
  if (dst != nullptr && src != nullptr) put(dst, wmul(get(src), n));
}

void _VALOR_div_long(FIXVAL* dst, int64_t* resto, const FIXVAL* src, int64_t n) {
  if (dst == nullptr || src == nullptr) return;
  int64_t a = get(src);
  if (resto != nullptr) *resto = wrem(a, n);
  put(dst, wdiv(a, n));
}

void _VALOR_mul_byte(FIXVAL* dst, const FIXVAL* src, int k) {
  // Plain multiplication cannot overflow here: an amount is at most 2^47 units in size and the
  // factor at most 255.
  if (dst != nullptr && src != nullptr) put(dst, get(src) * (k & 0xFF));
}

int32_t _VALOR_div_byte(FIXVAL* dst, const FIXVAL* src, int k) {
  if (dst == nullptr || src == nullptr) return 0;
  int64_t a = get(src);
  int64_t d = k & 0xFF;
  put(dst, wdiv(a, d));
  return static_cast<int32_t>(wrem(a, d));
}

void _VALOR_op_mais(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b) {
  if (dst != nullptr && a != nullptr && b != nullptr) put(dst, get(a) + get(b));
}

void _VALOR_op_menos(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b) {
  if (dst != nullptr && a != nullptr && b != nullptr) put(dst, get(a) - get(b));
}

void _VALOR_soma(FIXVAL* a, const FIXVAL* b) { _VALOR_op_mais(a, a, b); }

void _VALOR_subtrai(FIXVAL* a, const FIXVAL* b) { _VALOR_op_menos(a, a, b); }

void _VALOR_op_vezes(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b) {
  // The full product can pass 64 bits, so wmul wraps it before the division by 100. 2.50 times
  // 3.00 is 250 * 300 = 75000, stored as 750.
  if (dst != nullptr && a != nullptr && b != nullptr) put(dst, wmul(get(a), get(b)) / 100);
}

void _VALOR_op_divide(FIXVAL* dst, const FIXVAL* a, const FIXVAL* b) {
  // Scaling by 100 comes before the division to keep two decimals: 1000 / 300 becomes 100000 / 300
  // = 333.
  if (dst != nullptr && a != nullptr && b != nullptr) put(dst, wdiv(get(a) * 100, get(b)));
}

void _VALOR_porc_mul(FIXVAL* dst, const FIXVAL* a, int64_t p) {
  if (dst != nullptr && a != nullptr) put(dst, wmul(get(a), p) / 10000);
}

void _VALOR_porc_div(int64_t* out, const FIXVAL* a, const FIXVAL* b) {
  // The quotient goes out as a full int64_t and is not narrowed to 48 bits.
  if (out != nullptr && a != nullptr && b != nullptr) *out = wdiv(get(a) * 10000, get(b));
}

void _VALOR_shift_direita(FIXVAL* v) {
  if (v != nullptr) put(v, get(v) >> 1);
}

void _VALOR_shift_esquerda(FIXVAL* v) {
  if (v != nullptr) put(v, get(v) * 2);
}

void _VALOR_inverte_sinal(FIXVAL* v) {
  // Negating -2^47 gives +2^47, whose low 47 bits are zero, so the lowest amount becomes 0.
  if (v != nullptr) put(v, -get(v));
}

int _VALOR_se_zero(const FIXVAL* v) { return v != nullptr ? sign(get(v)) : 0; }

// Compared in the 64-bit operand form: a difference taken back to 6 bytes
// wraps for amounts more than 2^47 units apart and would call them equal.
int _VALOR_comp(const FIXVAL* a, const FIXVAL* b) {
  if (a == nullptr || b == nullptr) return 0;
  return sign(get(a) - get(b));
}

void _VALOR_trunca(FIXVAL* v) { cut_to_shown(v, false); }

void _VALOR_arredonda(FIXVAL* v) { cut_to_shown(v, true); }

void _VALOR_vtoa(const FIXVAL* v, char* text, int32_t n) {
  if (v != nullptr && text != nullptr) to_text(get(v), text_scale(), text, n);
}

int _VALOR_atov(FIXVAL* v, const char* text) {
  if (v == nullptr) return 0;
  put(v, text != nullptr ? from_text(text, text_scale()) : 0);
  // The sign is taken from the stored bytes, so a text whose value wraps to zero answers 0.
  return sign(get(v));
}

void _VALOR_btoa(const FIXVAL* v, char* text, int32_t width) {
  // The raw conversions ignore the decimal scale: 12.34 at two decimals is written from the count
  // 1234.
  if (v != nullptr && text != nullptr) to_raw_text(get(v), text, width);
}

void _VALOR_atob(FIXVAL* v, const char* text) {
  if (v != nullptr) put(v, text != nullptr ? from_raw_text(text) : 0);
}

void FIXVALi_conv_para_operando(int64_t* operando, const FIXVAL* v) {
  if (operando != nullptr && v != nullptr) *operando = get(v);
}

void FIXVALi_conv_de_operando(FIXVAL* v, const int64_t* operando) {
  if (v != nullptr && operando != nullptr) put(v, *operando);
}

}  // extern "C"
