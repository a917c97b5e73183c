// The four-decimal value: the money value's operations over the same layout
// with a fixed scale of 4. The arithmetic and the edits are those of the
// money value library, called through its exports, so the active edit format
// is the one the dynamic linker resolved for the whole process.
#include "fixval4.h"

#include "fixval_core.hpp"

// Gives the four-decimal type its operations by viewing its six bytes as a FIXVAL and passing them
// on. Operations on raw units go straight to the money value's functions, where the scale plays no
// part. Those that depend on the number of decimals, namely cutting and text conversion, are done
// here with the scale of 4. Conversions between the two types go through decimal text, which lets
// each side apply its own scale.
extern "C" const int32_t FIXVAL4_fixo = 4;

// The pointer casts below rely on this: six bytes without padding, valid at any address.
static_assert(sizeof(FIXVAL4) == 6 && alignof(FIXVAL4) == 1);

namespace {

using namespace yv::fixval;

// Must stay equal to FIXVAL4_fixo, which callers read as the scale.
constexpr int kScale = 4;
// Gives 17 decimals; the local text buffers add 16 bytes to it, 33 in all.
constexpr int kMaxDecimals = kScale + 13;

// The two types share one layout; the money value's operations only touch
// the six bytes.
FIXVAL* as_fv(FIXVAL4* v) { return reinterpret_cast<FIXVAL*>(v); }
const FIXVAL* as_fv(const FIXVAL4* v) { return reinterpret_cast<const FIXVAL*>(v); }

void cut(FIXVAL4* v, int32_t k, bool round) {
  int d = kScale - k;
  if (v == nullptr || k > kScale || d < 1 || d > kScale) return;
  narrow(v->b, cut_decimals(widen(v->b), d, round));
}

}  // namespace

extern "C" {

const int32_t* FIXVAL4_aponta_fixo(void) { return &FIXVAL4_fixo; }

void FIXVAL4_atr_long(FIXVAL4* dst, int64_t n) {
  if (dst != nullptr) narrow(dst->b, n);
}

void FIXVAL4_copia(FIXVAL4* dst, const FIXVAL4* src) { _VALOR_copia(as_fv(dst), as_fv(src)); }
void FIXVAL4_som_long(FIXVAL4* dst, const FIXVAL4* src, int64_t n) { _VALOR_som_long(as_fv(dst), as_fv(src), n); }
void FIXVAL4_sub_long(FIXVAL4* dst, const FIXVAL4* src, int64_t n) { _VALOR_sub_long(as_fv(dst), as_fv(src), n); }
void FIXVAL4_mul_long(FIXVAL4* dst, const FIXVAL4* src, int64_t n) { _VALOR_mul_long(as_fv(dst), as_fv(src), n); }
void FIXVAL4_div_long(FIXVAL4* dst, int64_t* resto, const FIXVAL4* src, int64_t n) {
  _VALOR_div_long(as_fv(dst), resto, as_fv(src), n);
}
void FIXVAL4_mul_byte(FIXVAL4* dst, const FIXVAL4* src, int k) { _VALOR_mul_byte(as_fv(dst), as_fv(src), k); }
int32_t FIXVAL4_div_byte(FIXVAL4* dst, const FIXVAL4* src, int k) {
  return _VALOR_div_byte(as_fv(dst), as_fv(src), k);
}
void FIXVAL4_op_mais(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b) { _VALOR_op_mais(as_fv(dst), as_fv(a), as_fv(b)); }
void FIXVAL4_op_menos(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b) { _VALOR_op_menos(as_fv(dst), as_fv(a), as_fv(b)); }
void FIXVAL4_soma(FIXVAL4* a, const FIXVAL4* b) { _VALOR_soma(as_fv(a), as_fv(b)); }
void FIXVAL4_subtrai(FIXVAL4* a, const FIXVAL4* b) { _VALOR_subtrai(as_fv(a), as_fv(b)); }
// The division by 100 comes with the money operation, so b must hold two decimals. Two
// four-decimal factors would come out 100 times too large: 2.0000 times 3.0000 is 20000 * 30000 /
// 100 units, or 600.0000.
void FIXVAL4_op_vezes(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b) { _VALOR_op_vezes(as_fv(dst), as_fv(a), as_fv(b)); }
void FIXVAL4_op_divide(FIXVAL4* dst, const FIXVAL4* a, const FIXVAL4* b) {
  _VALOR_op_divide(as_fv(dst), as_fv(a), as_fv(b));
}
// The scale of a carries over to the result: 12.50% (p = 1250) of 1.0000 is 10000 * 1250 / 10000 =
// 1250 units, or 0.1250.
void FIXVAL4_porc_mul(FIXVAL4* dst, const FIXVAL4* a, int64_t p) { _VALOR_porc_mul(as_fv(dst), as_fv(a), p); }
// a and b share one scale, which cancels out in the quotient, so the money operation serves
// unchanged.
void FIXVAL4_porc_div(int64_t* out, const FIXVAL4* a, const FIXVAL4* b) { _VALOR_porc_div(out, as_fv(a), as_fv(b)); }
void FIXVAL4_shift_direita(FIXVAL4* v) { _VALOR_shift_direita(as_fv(v)); }
void FIXVAL4_shift_esquerda(FIXVAL4* v) { _VALOR_shift_esquerda(as_fv(v)); }
void FIXVAL4_inverte_sinal(FIXVAL4* v) { _VALOR_inverte_sinal(as_fv(v)); }
int FIXVAL4_se_zero(const FIXVAL4* v) { return _VALOR_se_zero(as_fv(v)); }
int FIXVAL4_comp(const FIXVAL4* a, const FIXVAL4* b) { return _VALOR_comp(as_fv(a), as_fv(b)); }

void FIXVAL4_trunca(FIXVAL4* v, int32_t k) { cut(v, k, false); }
void FIXVAL4_arredonda(FIXVAL4* v, int32_t k) { cut(v, k, true); }

void FIXVAL4_vtoa(const FIXVAL4* v, char* text, int32_t n) {
  // Calls the core directly because _VALOR_vtoa works with the scale in _VALOR_fixo instead of 4.
  if (v != nullptr && text != nullptr) to_text(widen(v->b), kScale, text, n);
}

int FIXVAL4_atov(FIXVAL4* v, const char* text) {
  if (v == nullptr) return 0;
  // A null text stores zero. The sign answered next is read back from the stored bytes, so it
  // describes the value after it was fitted into 48 bits.
  narrow(v->b, text != nullptr ? from_text(text, kScale) : 0);
  return sign(widen(v->b));
}

void FIXVAL4_btoa(const FIXVAL4* v, char* text, int32_t width) { _VALOR_btoa(as_fv(v), text, width); }
void FIXVAL4_atob(FIXVAL4* v, const char* text) { _VALOR_atob(as_fv(v), text); }

char* FIXVAL4_formata(char* dst, const char* src) { return _VALOR_formata(dst, src); }
char* FIXVAL4_form_prot(char* dst, const char* src) { return _VALOR_form_prot(dst, src); }

char* FIXVAL4_edit_casas(char* dst, const FIXVAL4* v, int32_t k) {
  if (dst == nullptr) return dst;
  // Starts out empty because FIXVAL4_vtoa writes nothing for a null v; the edit then receives an
  // empty text, not stray bytes.
  char plain[kMaxDecimals + 16] = "";
  FIXVAL4_vtoa(v, plain, k);
  return _VALOR_formata(dst, plain);
}

char* FIXVAL4_edita(char* dst, const FIXVAL4* v) { return FIXVAL4_edit_casas(dst, v, kScale); }

void FIXVAL4_para_FIXVAL(FIXVAL* dst, const FIXVAL4* src) {
  if (dst == nullptr || src == nullptr) return;
  char plain[kMaxDecimals + 16];
  // Asking for the money value's own number of decimals is what drops the surplus digits, before
  // _VALOR_atov reads the text.
  FIXVAL4_vtoa(src, plain, _VALOR_fixo);
  _VALOR_atov(dst, plain);
}

void FIXVAL4_de_FIXVAL(FIXVAL4* dst, const FIXVAL* src) {
  if (dst == nullptr || src == nullptr) return;
  char plain[40];
  // Writes four decimals whatever the money scale is: 1.23 becomes "1.2300", which reads back as
  // 12300 units.
  _VALOR_vtoa(src, plain, kScale);
  FIXVAL4_atov(dst, plain);
}

}  // extern "C"
