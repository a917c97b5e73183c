// The bounded amount edit shared inside the money value library by the
// public edits and the "%v" conversion of the output engine.
#ifndef YV_EDITFMT_INTERNAL_HPP
#define YV_EDITFMT_INTERNAL_HPP

#include <cstddef>

#include "fixval.h"

namespace yv::fixval {

// Edits v as _VALOR_edita does into out (cap bytes, NUL included), cutting
// what does not fit; answers the length written.
std::size_t edit_amount(char* out, std::size_t cap, const FIXVAL* v);

}  // namespace yv::fixval

#endif
