// Money and integer field entry on the operator display: the values of the
// value types typed through the entry engine's windows.
#include "yvfixval.h"

#include <cstdlib>
#include <cstring>

#include "fixval_texto.hpp"
#include "forms_interno.hpp"
#include "yv_text.hpp"

using namespace yv::forms;

extern "C" {
// Looked up afresh at the start of each numerao call, so a caller selects the window before
// calling. If the number has no window, the entry returns at once without reading a key.
int pree_janela = 0;
}

namespace {

constexpr unsigned kMasked = FORMS_MASCARADO;

// The display text of a window as a money value shows.
struct Money {
  // May be null: _form_vali then edits an empty text instead of a value.
  const FIXVAL* v;
  void operator()(FORMS_janela* j) const { _form_vali(j, v); }
};

// Upper limit for the typed magnitude, sign left out, counted in units at fixval_decimals()
// decimals.
constexpr uint64_t kFixvalMax = yv::fixval::kTextMax;

int fixval_decimals() { return yv::fixval::text_decimals(); }

// The shared entry loop: asks again while the typed value does not fit the
// width; the operator's first key ending the entry keeps the value.
template <typename Show>
void numerao(const char* prompt, BIN8* valor, int max, int decimais, Terms term, int largura, bool masked,
             Show show) {
  // Without a window the value stays untouched and nothing tells the caller, since these entries
  // return void.
  FORMS_janela* j = yv::forms::window(pree_janela);
  if (j == nullptr) return;
  // Shown once, before the loop: a refused attempt does not change the value, so the text put here
  // still holds for the next attempt.
  show(j);
  // A width of 0 becomes 1 and one of 12 becomes 8, so the limit below is taken for a width that a
  // BIN8 can hold.
  const int width = largura < 1 ? 1 : largura > 8 ? 8 : largura;
  for (;;) {
    j->prompt = prompt;
    j->formatador = Yformint;
    j->terminadores = term;
    // max counts all digits: max 7 with 2 decimals leaves 5 for the integer part.
    j->max_inteiros = limit(max - decimais);
    j->max_decimais = limit(decimais);
    _manip_info(j, (decimais > 0 ? 0x107u : 7u) | (masked ? kMasked : 0u));
    // Has to come before the conversion: an empty text would read as 0 and replace the value that
    // must be kept. A lone "-" passes this test, as its first key did not end the entry, and
    // stores 0.
    if (tecinic == tecfim) return;
    // Checked after scaling by decimais. With width 2, 70000 is over 65535 and is asked again;
    // unchecked, widened() would cut it to its low two bytes, 4464.
    if (!yv::reader_fits(j->texto_entrada, decimais, false, yv::unsigned_max(width))) continue;
    BIN8 v;
    // The implied decimals are filled up: with 2 decimals "12.5" is stored as 1250 and "12" as
    // 1200.
    _ato8fixo(&v, j->texto_entrada, decimais);
    if (valor != nullptr) *valor = v;
    return;
  }
}

// Shows the stored integer with its point put back: 4321 with 2 decimals appears as 43.21.
struct Plain {
  const BIN8* v;
  int decimais;
  void operator()(FORMS_janela* j) const {
    char text[32];
    // A negative count would turn into a huge unsigned number, so it is taken as 0.
    _8toafixo(text, v, static_cast<uint32_t>(decimais < 0 ? 0 : decimais));
    yv::copy_text(j->texto_display, sizeof j->texto_display, text);
  }
};

// A BIN<N> through a BIN8: widened, entered, narrowed back.
template <typename B, typename F>
void widened(B* valor, F entry) {
  // Starts as zero so the bytes above N are 0. The copies move the first N bytes, which hold the
  // low part because the least significant byte comes first. When the entry keeps the value, w is
  // unchanged and the copy back writes the same bytes. A null valor gives an entry on 0 whose
  // result is dropped.
  BIN8 w{};
  if (valor != nullptr) std::memcpy(w.b, valor->b, sizeof valor->b);
  entry(&w);
  if (valor != nullptr) std::memcpy(valor->b, w.b, sizeof valor->b);
}

// Runs before the entry, so a first key that ends it keeps this 0 rather than the caller's old
// value.
template <typename B>
void zero(B* valor) {
  if (valor != nullptr) std::memset(valor->b, 0, sizeof valor->b);
}

// These entries store what was typed, so an amount past the type is asked
// again rather than stored wrapped into another amount.
template <typename Show>
int valor_pega(FIXVAL* out, int janela, Prompt p, Show show, int inteiros, int decimais, Terms term,
               unsigned modo, Formatter f = Yformdoub) {
  // Each pass goes through field() again with the same show object. out is written only once an
  // amount is accepted, so show may point at out itself and still display the old amount on a
  // repeat.
  for (;;) {
    FORMS_janela* j = field(janela, p, show, f, inteiros, decimais, term, modo);
    if (j == nullptr) return 0xFF;
    // The money reader wraps the magnitude before the sign: -(2^47) would
    // be stored as 0.
    if (!yv::magnitude_fits(j->texto_entrada, fixval_decimals(), kFixvalMax)) continue;
    // There is no test of tecinic here, unlike numerao: an empty entry reaches this line and
    // stores 0.
    if (out != nullptr) _VALOR_atov(out, j->texto_entrada);
    return tecfim;
  }
}

// The integer counterpart of valor_pega: an empty entry stores 0. largura is not clamped here, so
// it must be 1 to 8, as the macro below passes it.
int pega8(BIN8* valor, int janela, const char* prompt, int max, Terms term, int largura) {
  struct Decimal {
    const BIN8* v;
    void operator()(FORMS_janela* j) const { _8toa(j->texto_display, v); }
  };
  for (;;) {
    FORMS_janela* j = field(janela, with(prompt), Decimal{valor}, Yformint, max, 0, term, 7);
    // The 0xFF return leaves valor as it was, and widened() then copies the same bytes back.
    if (j == nullptr) return 0xFF;
    if (!yv::reader_fits(j->texto_entrada, 0, false, yv::unsigned_max(largura))) continue;
    if (valor != nullptr) _ato8(valor, j->texto_entrada);
    return tecfim;
  }
}

}  // namespace

extern "C" {

void pega_numerao(const char* prompt, BIN8* valor, int max, int decimais, Terms term, int largura) {
  numerao(prompt, valor, max, decimais, term, largura, false, Plain{valor, decimais});
}

// The old value is not displayed, yet it is still kept when the first key ends the entry.
void pega_numerao_sg(const char* prompt, BIN8* valor, int max, int decimais, Terms term, int largura) {
  numerao(prompt, valor, max, decimais, term, largura, true, Empty{});
}

// mostrado is display only: ending the entry at once keeps valor, whatever the text said.
void pega_numerao_c(const char* prompt, BIN8* valor, const char* mostrado, int max, int decimais, Terms term,
                    int largura) {
  numerao(prompt, valor, max, decimais, term, largura, false, Text{mostrado});
}

// N names the type and is also passed as the width, so the limit checked is that of the BIN<N>
// being stored and the narrowing loses nothing. The z forms clear the value and then call the
// plain form, so they give 0 even when the window does not exist.
#define YV_PREE_FAMILIA(N)                                                                                  \
  void pree_##N##byte(const char* p, int max, BIN##N* v, Terms t) {                                        \
    widened(v, [&](BIN8* w) { pega_numerao(p, w, max, 0, t, N); });                                        \
  }                                                                                                        \
  void pree_z_##N##byte(const char* p, int max, BIN##N* v, Terms t) {                                      \
    zero(v);                                                                                               \
    pree_##N##byte(p, max, v, t);                                                                          \
  }                                                                                                        \
  void pree_##N##byte_sg(const char* p, int max, BIN##N* v, Terms t) {                                     \
    widened(v, [&](BIN8* w) { pega_numerao_sg(p, w, max, 0, t, N); });                                     \
  }                                                                                                        \
  void pree_##N##bfixo(const char* p, int max, int d, BIN##N* v, Terms t) {                                \
    widened(v, [&](BIN8* w) { pega_numerao(p, w, max, d, t, N); });                                        \
  }                                                                                                        \
  void pree_z_##N##bfixo(const char* p, int max, int d, BIN##N* v, Terms t) {                              \
    zero(v);                                                                                               \
    pree_##N##bfixo(p, max, d, v, t);                                                                      \
  }                                                                                                        \
  void pree_##N##bfixo_c(const char* p, const char* s, int max, int d, BIN##N* v, Terms t) {               \
    widened(v, [&](BIN8* w) { pega_numerao_c(p, w, s, max, d, t, N); });                                   \
  }                                                                                                        \
  int _##N##pega(BIN##N* v, int janela, const char* p, int max, Terms t) {                                 \
    int k = 0xFF;                                                                                          \
    widened(v, [&](BIN8* w) { k = pega8(w, janela, p, max, t, N); });                                      \
    return k;                                                                                              \
  }
// The signatures generated here must agree with those that the header's macro of the same name
// declares.
YV_PREE_FAMILIA(1)
YV_PREE_FAMILIA(2)
YV_PREE_FAMILIA(3)
YV_PREE_FAMILIA(4)
YV_PREE_FAMILIA(5)
YV_PREE_FAMILIA(6)
YV_PREE_FAMILIA(7)
YV_PREE_FAMILIA(8)
#undef YV_PREE_FAMILIA

int _VALOR_pega(FIXVAL* out, int n, const char* p, int mi, int md, Terms t) {
  // In this family bit 0 of the mode goes with the prompt: 0x107 is paired with with(p), 0x106
  // with kKeep. Change both together.
  return valor_pega(out, n, with(p), Empty{}, mi, md, t, 0x107);
}
int _VALOR_pega_sg(FIXVAL* out, int n, const char* p, int mi, int md, Terms t) {
  return valor_pega(out, n, with(p), Empty{}, mi, md, t, 0x107 | kMasked);
}
int _VALOR_pega_sl(FIXVAL* out, int n, int mi, int md, Terms t) {
  return valor_pega(out, n, kKeep, Empty{}, mi, md, t, 0x106);
}
// v is only displayed; ending the entry without typing stores 0, not v.
int _VALOR_pega_i(FIXVAL* out, int n, const char* p, long v, int mi, int md, Terms t) {
  return valor_pega(out, n, with(p), Long{v}, mi, md, t, 0x107);
}
int _VALOR_pega_isl(FIXVAL* out, int n, long v, int mi, int md, Terms t) {
  return valor_pega(out, n, kKeep, Long{v}, mi, md, t, 0x106);
}
int _VALOR_pega_c(FIXVAL* out, int n, const char* p, const char* s, int mi, int md, Terms t) {
  return valor_pega(out, n, with(p), Text{s}, mi, md, t, 0x107);
}
int _VALOR_pega_csl(FIXVAL* out, int n, const char* s, int mi, int md, Terms t) {
  return valor_pega(out, n, kKeep, Text{s}, mi, md, t, 0x106);
}
int _VALOR_pega_v(FIXVAL* out, int n, const char* p, const FIXVAL* s, int mi, int md, Terms t) {
  return valor_pega(out, n, with(p), Money{s}, mi, md, t, 0x107);
}
int _VALOR_pega_vsl(FIXVAL* out, int n, const FIXVAL* s, int mi, int md, Terms t) {
  return valor_pega(out, n, kKeep, Money{s}, mi, md, t, 0x106);
}
// f replaces the edit of the field only: the range check and _VALOR_atov still read the entry text
// as an amount.
int _VALOR_pega_form(FIXVAL* out, int n, const char* p, int mi, int md, Terms t, Formatter f) {
  return valor_pega(out, n, with(p), Empty{}, mi, md, t, 0x107, f);
}

void _form_vali(FORMS_janela* j, const FIXVAL* valor) {
  if (j == nullptr) return;
  char plain[40] = "";
  // Two steps: the value becomes plain text with _VALOR_centavos decimals, then Yformdoub edits
  // it, so that 1234.50 shows as 1.234,50.
  if (valor != nullptr) _VALOR_vtoa(valor, plain, _VALOR_centavos);
  char edited[FORMS_TAM_FORMATADO];
  Yformdoub(edited, plain);
  yv::copy_text(j->texto_display, sizeof j->texto_display, edited);
}

char* Ycharv(int n, const char* p, const FIXVAL* s, int max, Terms t) {
  static char empty[1];
  FORMS_janela* j = field(n, with(p), Money{s}, Yformchar, max, 0, t, 0x117);
  // The answer points into the window's own entry text, so copy it before the next entry there.
  // Without a window it is an empty static text, never null.
  return j != nullptr ? j->texto_entrada : empty;
}
char* Ycharvsl(int n, const FIXVAL* s, int max, Terms t) {
  static char empty[1];
  FORMS_janela* j = field(n, kKeep, Money{s}, Yformchar, max, 0, t, 0x116);
  return j != nullptr ? j->texto_entrada : empty;
}
// The amount shown has no part in the result: with 2,50 on display, typing 17 answers 17. A number
// past a long is asked again.
long Yintv(int n, const char* p, const FIXVAL* s, int max, Terms t) {
  return long_field(n, with(p), Money{s}, Yformint, max, t, 7);
}
long Yintvsl(int n, const FIXVAL* s, int max, Terms t) {
  return long_field(n, kKeep, Money{s}, Yformint, max, t, 6);
}

void Ymsgv(int n, const char* p, const FIXVAL* v) {
  if (FORMS_janela* j = yv::forms::window(n)) {
    j->prompt = p;
    _form_vali(j, v);
    // Mode 3 shows prompt and value; Yv uses 2 and leaves the window's prompt field alone.
    _manip_info(j, 3);
  }
}
void Yv(int n, const FIXVAL* v) {
  if (FORMS_janela* j = yv::forms::window(n)) {
    _form_vali(j, v);
    _manip_info(j, 2);
  }
}

}  // extern "C"
