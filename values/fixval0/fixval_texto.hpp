// A money value's text as the libraries read it: the decimals its text
// conversions take and the largest magnitude its 6 bytes hold. A reader of
// outside text checks against these before `_VALOR_atov` and its kin run,
// since they keep the low bits of a larger value.
#ifndef YV_FIXVAL_TEXTO_HPP
#define YV_FIXVAL_TEXTO_HPP

#include <cstdint>

#include "fixval.h"

namespace yv::fixval {

// Two's complement in 48 bits; the text readers wrap the magnitude before
// the sign, so -(2^47) is no amount to them either.
constexpr uint64_t kTextMax = (uint64_t{1} << 47) - 1;

// _VALOR_fixo as the text conversions use it: a scale beyond 15 would not
// fit the 32-byte text the interface promises.
inline int text_decimals() { return _VALOR_fixo < 0 ? 0 : (_VALOR_fixo > 15 ? 15 : _VALOR_fixo); }

}  // namespace yv::fixval

#endif
