// The bounded edits shared inside the money value library by the public
// edits and the "%v" conversion of the output engine.
#ifndef YV_EDITFMT_INTERNAL_HPP
#define YV_EDITFMT_INTERNAL_HPP

#include <cstddef>

#include "fixval.h"

namespace yv::fixval {

// The active edit format (the default record when _ptrformato is null).
const formato_edicao& active_format();

// Edits a number text src by the active format into buf (cap bytes, NUL
// included), cutting what does not fit; answers the length written. Built
// into the screen-forms library as well, where it is its money edit.
std::size_t edit_text(char* buf, std::size_t cap, const char* src);
// The same by the record f.
std::size_t edit_text(char* buf, std::size_t cap, const char* src, const formato_edicao& f);

// Edits v as _VALOR_edita does into out (cap bytes, NUL included), cutting
// what does not fit; answers the length written.
std::size_t edit_amount(char* out, std::size_t cap, const FIXVAL* v);
// The same by the record f.
std::size_t edit_amount(char* out, std::size_t cap, const FIXVAL* v, const formato_edicao& f);

// An edit of `len` characters at `text` shown in `width` (below len): its
// last `width` characters, the first of them replaced by '^', so that it
// reads as cut and never as another amount ("^34,56" for 1.234,56 in 6).
// Answers where the kept characters start; `width` of them follow.
char* overflow_mark(char* text, std::size_t len, std::size_t width);

}  // namespace yv::fixval

#endif
