// What the engine, the editors and the value entry libraries share.
#ifndef YV_FORMS_INTERNO_HPP
#define YV_FORMS_INTERNO_HPP

#include <algorithm>
#include <climits>
#include <cstdint>

#include "forms.h"
#include "wintable.h"
#include "yv_number.hpp"

namespace yv::forms {

// The record of window n (modulo the table's count, negatives wrapped into
// it), or null while the table is empty. Inline: the value entry libraries
// pick windows the same way through the exported table.
inline FORMS_janela* window(int n) {
  if (_JAN == nullptr || _maxjan <= 0) return nullptr;
  int i = n % _maxjan;
  if (i < 0) i += _maxjan;
  return &_JAN[i];
}

// The masked-entry fill character of the active edit format.
char masked_fill();

using Formatter = char* (*)(char*, const char*);
using Terms = const unsigned char*;

// Field set-up shared by the editors of every value type: the window, the
// prompt (or the window's own), what shows before typing, the formatter,
// the terminators and the maxima, then one run of the engine.
inline uint8_t limit(int n) { return static_cast<uint8_t>(std::clamp(n, 0, 255)); }

// What a variant shows before typing.
struct Empty {
  void operator()(FORMS_janela* j) const { j->texto_display[0] = '\0'; }
};
struct Long {
  long v;
  void operator()(FORMS_janela* j) const { _form_inti(j, v); }
};
struct Double {
  const double* v;
  int casas;
  void operator()(FORMS_janela* j) const { _form_doubi(j, v, casas); }
};
struct Text {
  const char* t;
  void operator()(FORMS_janela* j) const { _form_chari(j, t); }
};

// A prompt argument, or none (the window keeps its own).
struct Prompt {
  bool given;
  const char* text;
};
inline constexpr Prompt kKeep{false, nullptr};
inline Prompt with(const char* p) { return {true, p}; }

template <typename Show>
FORMS_janela* field(int n, Prompt p, Show show, Formatter f, int max_int, int max_dec, Terms term,
                    unsigned modo) {
  FORMS_janela* j = yv::forms::window(n);
  if (j == nullptr) return nullptr;
  if (p.given) j->prompt = p.text;
  show(j);
  j->formatador = f;
  j->terminadores = term;
  j->max_inteiros = limit(max_int);
  j->max_decimais = limit(max_dec);
  _manip_info(j, modo);
  return j;
}

// An integer field's entry as a long: asked again while the typed number
// is past a long, which strtol would saturate into another; a text that is
// no number reads as 0, as strtol reads it.
template <typename Show>
long long_field(int n, Prompt p, Show show, Formatter f, int max, Terms term, unsigned modo) {
  for (;;) {
    FORMS_janela* j = field(n, p, show, f, max, 0, term, modo);
    if (j == nullptr) return 0;
    if (const auto v = yv::leading_signed(j->texto_entrada, LONG_MIN, LONG_MAX)) return static_cast<long>(*v);
  }
}

}  // namespace yv::forms

#endif
