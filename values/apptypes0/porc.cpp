// Percentages PORC0, PORC1, PORC2 and PORC4: one implementation over a table
// of what tells the four types apart (width, decimals, scale factors).
#include "porc.h"

#include <cstdio>

#include "fixval_core.hpp"
#include "le_bytes.hpp"

// Calculates with percentages stored as small unsigned integers: a percentage of an amount, the
// percentage one amount is of another, inverses, the base behind a known result, and text. The
// helpers know no concrete type; they take a Kind row and raw bytes, which get_p and put_p
// convert. YV_PORC_DEFINE stamps out the exports of each type over its row, and the edita_exato
// variants are written out after it. Rounding is chosen by Mode, which also selects the scale
// factor, so the two must always go together.
static_assert(sizeof(PORC0) == 1 && sizeof(PORC1) == 2 && sizeof(PORC2) == 2 && sizeof(PORC4) == 4);
static_assert(alignof(PORC1) == 1 && alignof(PORC4) == 1);

namespace {

using yv::fixval::kMax;
using yv::fixval::narrow;
using yv::fixval::widen;

// The values index factor and extra_v4, so their order must match the columns of those arrays.
enum Mode { kTrunc, kHalfUp, kNbr };

// One row per type. Each step in factor adds a decimal digit that the matching rounding removes
// again: none for kTrunc, one for kHalfUp, two for kNbr. A change to factor therefore needs the
// same change in extra_v4.
struct Kind {
  std::size_t width;     // bytes
  int64_t hundred;       // 100 %
  int64_t factor[3];     // turns the percentage into the 2-decimal argument of porc_mul, per mode
  bool div100;           // 4 decimals: the FIXVAL product is divided by 100 once more
  int32_t extra_v4[3];   // extra decimals of the FIXVAL4 product, per mode
  int64_t divide_by;     // the 2-decimal percentage of porc_div in the type's decimals
  int64_t base;          // the base amount of the inverse, in units
};

constexpr Kind kPorc0{1, 100, {100, 1000, 10000}, false, {0, 1, 2}, 100, 10000};
constexpr Kind kPorc1{2, 1000, {10, 100, 1000}, false, {0, 1, 2}, 10, 10000};
constexpr Kind kPorc2{2, 10000, {1, 10, 100}, false, {0, 1, 2}, 1, 10000};
constexpr Kind kPorc4{4, 1000000, {1, 10, 100}, true, {2, 3, 4}, 1, 1000000};

// The bytes are read as unsigned, so a stored percentage is never negative, and at most four bytes
// always fit the signed result.
int64_t get_p(const Kind& k, const unsigned char* p) { return static_cast<int64_t>(yv::le::get(p, k.width)); }
// Only the low bytes of the type's width are kept: 300 stored as PORC0 becomes 44.
void put_p(const Kind& k, unsigned char* p, int64_t v) { yv::le::put(p, k.width, static_cast<uint64_t>(v)); }

FIXVAL amount(int64_t units) {
  FIXVAL v;
  narrow(v.b, units);
  return v;
}

// p % of a with the type's rounding rule.
void multiply(const Kind& k, FIXVAL* dst, const FIXVAL* a, int64_t p, Mode mode) {
  // 12.5 % is 125 in PORC1, so kTrunc passes 1250, kHalfUp 12500 and kNbr 125000. The larger
  // products carry the spare digits that the rounding below looks at.
  _VALOR_porc_mul(dst, a, p * k.factor[mode]);
  // PORC4 carries two more decimals than porc_mul expects. Taking them off before the switch
  // leaves the same spare digits as for the other types.
  if (k.div100) _VALOR_div_byte(dst, dst, 100);
  switch (mode) {
    case kTrunc:
      _VALOR_trunca(dst);
      break;
    case kHalfUp:
      ARRED_div10_5sobe(dst);
      break;
    case kNbr:
      ARRED_div100_nbr(dst);
      break;
  }
}

void multiply_v4(const Kind& k, FIXVAL4* dst, const FIXVAL4* a, int64_t p, int32_t keep, Mode mode) {
  FIXVAL4_porc_mul(dst, a, p * k.factor[mode]);
  // There is no division by 100 here; PORC4's two further decimals are counted in e instead, which
  // is why its row reads 2, 3, 4.
  int32_t e = k.extra_v4[mode];
  switch (mode) {
    case kTrunc:
      ARRED_v4_trunc(dst, keep, e);
      break;
    case kHalfUp:
      ARRED_v4_5sobe(dst, keep, e);
      break;
    case kNbr:
      ARRED_v4_nbr(dst, keep, e);
      break;
  }
}

int64_t divide(const Kind& k, const FIXVAL* a, const FIXVAL* b) {
  int64_t t = 0;
  if (k.div100) {
    FIXVAL a100;
    // Scaling the dividend first gives the 2-decimal result of porc_div two more digits, which is
    // the precision PORC4 stores.
    _VALOR_mul_byte(&a100, a, 100);
    _VALOR_porc_div(&t, &a100, b);
  } else {
    _VALOR_porc_div(&t, a, b);
  }
  // Integer division drops the remainder: a result of 33.33 %, held as 3333, becomes 33 in PORC0,
  // 333 in PORC1 and stays 3333 in PORC2.
  return t / k.divide_by;
}

int64_t divide_v4(const Kind& k, const FIXVAL4* a, const FIXVAL4* b) {
  int64_t t = 0;
  if (k.div100) {
    FIXVAL4 a100;
    FIXVAL4_mul_byte(&a100, a, 100);
    FIXVAL4_porc_div(&t, &a100, b);
  } else {
    FIXVAL4_porc_div(&t, a, b);
  }
  return t / k.divide_by;
}

// The inverse of p as the type stores it, from p % of the base by the given
// rule; false when that percentage is not positive.
bool inverse(const Kind& k, int64_t p, Mode mode, int64_t& out) {
  FIXVAL base = amount(k.base), m;
  multiply(k, &m, &base, p, mode);
  // A percentage of zero, or one so small that its share of the base rounds to nothing, has no
  // inverse. Leaving here also keeps the division below from having a zero divisor.
  if (_VALOR_se_zero(&m) <= 0) return false;
  unsigned char stored[4];
  // Storing and reading back cuts the inverse to the type's width. For PORC0, 25 % has the inverse
  // 400 %, which comes back as 144.
  put_p(k, stored, divide(k, &base, &m));
  out = get_p(k, stored);
  return true;
}

void inverte(const Kind& k, unsigned char* dst, const unsigned char* p) {
  if (dst == nullptr || p == nullptr) return;
  int64_t inv = 0;
  // Without an inverse the answer is 100 %. The source is read before dst is written, so both may
  // be the same object.
  put_p(k, dst, inverse(k, get_p(k, p), kTrunc, inv) ? inv : k.hundred);
}

int64_t percent_of(const Kind& k, int64_t base, int64_t p, Mode mode) {
  FIXVAL b = amount(base), r;
  multiply(k, &r, &b, p, mode);
  return widen(r.b);
}

// The first base from the estimate up whose percentage reaches v. The
// percentage grows with the base, so the count is done by doubling steps
// and halving back (a low estimate, as PORC0's 8-bit inverse gives, would
// otherwise mean millions of steps). The search stays where the products
// do not overflow.
void inv_multiply(const Kind& k, FIXVAL* dst, const FIXVAL* v, const unsigned char* pp, Mode mode) {
  if (dst == nullptr || v == nullptr || pp == nullptr) return;
  int64_t p = get_p(k, pp);
  int64_t target = widen(v->b);
  int64_t inv = 0;
  // At 100 % the base is the value itself; at 0 %, or without an inverse, no base can be worked
  // out. In these cases v is copied unchanged.
  if (p == 0 || p == k.hundred || !inverse(k, p, mode, inv)) {
    narrow(dst->b, target);
    return;
  }
  int64_t lo = percent_of(k, target, inv, mode);  // the estimate
  // Beyond this base the product with the scaled percentage would overflow 64 bits. p is not zero
  // here, so the division is defined.
  int64_t top = INT64_MAX / (p * k.factor[mode]);
  if (top > kMax) top = kMax;
  auto reaches = [&](int64_t base) { return percent_of(k, base, p, mode) >= target; };
  // An estimate that already reaches the target is taken as it is; no smaller base is tried.
  if (lo >= top || reaches(lo)) {
    narrow(dst->b, lo);
    return;
  }
  // reaches(lo) is false here; find hi with reaches(hi) true, or stop at top.
  int64_t step = 1;
  int64_t hi = lo;
  for (;;) {
    // Comparing the remaining gap with the step keeps hi from passing top. For PORC0 at 25 % and a
    // target of 1000 the estimate is 1440, and the probes run 1441, 1443, 1447 and so on up to
    // 5535, the first to reach it.
    hi = top - lo <= step ? top : lo + step;
    if (reaches(hi) || hi == top) break;
    lo = hi;
    step *= 2;
  }
  // Even the largest permitted base falls short, so that limit is the answer.
  if (!reaches(hi)) {
    narrow(dst->b, hi);
    return;
  }
  // Throughout, lo falls short and hi reaches the target, so once they are neighbours hi is the
  // smallest base in the interval. In the example above, the range 3487 to 5535 closes on 4000.
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    if (reaches(mid)) hi = mid;
    else lo = mid;
  }
  narrow(dst->b, hi);
}

char* edit(char* text, const Kind& k, const unsigned char* pp, bool exact) {
  if (text == nullptr || pp == nullptr) return text;
  unsigned v = static_cast<uint32_t>(get_p(k, pp));
  constexpr std::size_t kText = 16;
  // The stored value of 100 % is different in each row, so it serves to tell the types apart.
  switch (k.hundred) {
    case 100:
      std::snprintf(text, kText, "%u%%", v);
      break;
    case 1000:
      if (exact && v % 10 == 0) std::snprintf(text, kText, "%u%%", v / 10);
      else std::snprintf(text, kText, "%u.%u%%", v / 10, v % 10);
      break;
    case 10000:
      // With exact, 1200 gives "12%" and 1250 gives "12.5%", while 1205 keeps both decimals as
      // "12.05%".
      if (exact && v % 100 == 0) std::snprintf(text, kText, "%u%%", v / 100);
      else if (exact && v % 10 == 0) std::snprintf(text, kText, "%u.%u%%", v / 100, v % 100 / 10);
      else std::snprintf(text, kText, "%u.%02u%%", v / 100, v % 100);
      break;
    default: {
      unsigned dec = v % 10000;
      int digits = 4;
      if (exact) {
        // Each trailing zero removed shortens the printed width too, so inner zeros survive:
        // 120500 leaves dec 5 with 2 digits and prints "12.05%". A zero fraction runs digits down
        // to 0 and loses its point.
        for (; digits > 0 && dec % 10 == 0; --digits) dec /= 10;
      }
      if (digits == 0) std::snprintf(text, kText, "%u%%", v / 10000);
      else std::snprintf(text, kText, "%u.%0*u%%", v / 10000, digits, dec);
      break;
    }
  }
  return text;
}

}  // namespace

// Every type gets the same exports over its own table.
#define YV_PORC_DEFINE(T, K)                                                                          \
  char* T##_edita(char* text, const T* p) { return edit(text, K, p != nullptr ? p->b : nullptr, false); } \
  void T##_divide(T* dst, const FIXVAL* a, const FIXVAL* b) {                                        \
    if (dst != nullptr && a != nullptr && b != nullptr) put_p(K, dst->b, divide(K, a, b));          \
  }                                                                                                  \
  void T##_v4_divide(T* dst, const FIXVAL4* a, const FIXVAL4* b) {                                   \
    if (dst != nullptr && a != nullptr && b != nullptr) put_p(K, dst->b, divide_v4(K, a, b));       \
  }                                                                                                  \
  void T##_multiplica(FIXVAL* dst, const FIXVAL* a, const T* p) {                                    \
    if (dst != nullptr && a != nullptr && p != nullptr) multiply(K, dst, a, get_p(K, p->b), kTrunc); \
  }                                                                                                  \
  void T##_multipl_arred(FIXVAL* dst, const FIXVAL* a, const T* p) {                                 \
    if (dst != nullptr && a != nullptr && p != nullptr) multiply(K, dst, a, get_p(K, p->b), kHalfUp); \
  }                                                                                                  \
  void T##_multipl_arr_nbr(FIXVAL* dst, const FIXVAL* a, const T* p) {                               \
    if (dst != nullptr && a != nullptr && p != nullptr) multiply(K, dst, a, get_p(K, p->b), kNbr);   \
  }                                                                                                  \
  void T##_v4_multiplica(FIXVAL4* dst, const FIXVAL4* a, const T* p, int32_t k) {                    \
    if (dst != nullptr && a != nullptr && p != nullptr) multiply_v4(K, dst, a, get_p(K, p->b), k, kTrunc); \
  }                                                                                                  \
  void T##_v4_multipl_arred(FIXVAL4* dst, const FIXVAL4* a, const T* p, int32_t k) {                 \
    if (dst != nullptr && a != nullptr && p != nullptr) multiply_v4(K, dst, a, get_p(K, p->b), k, kHalfUp); \
  }                                                                                                  \
  void T##_v4_multipl_arr_nbr(FIXVAL4* dst, const FIXVAL4* a, const T* p, int32_t k) {               \
    if (dst != nullptr && a != nullptr && p != nullptr) multiply_v4(K, dst, a, get_p(K, p->b), k, kNbr); \
  }                                                                                                  \
  void T##_inverte(T* dst, const T* p) { inverte(K, dst != nullptr ? dst->b : nullptr, p != nullptr ? p->b : nullptr); } \
  void T##_inv_multiplica(FIXVAL* dst, const FIXVAL* v, const T* p) {                                \
    inv_multiply(K, dst, v, p != nullptr ? p->b : nullptr, kTrunc);                                  \
  }                                                                                                  \
  void T##_inv_multipl_arred(FIXVAL* dst, const FIXVAL* v, const T* p) {                             \
    inv_multiply(K, dst, v, p != nullptr ? p->b : nullptr, kHalfUp);                                 \
  }                                                                                                  \
  void T##_inv_multipl_arr_nbr(FIXVAL* dst, const FIXVAL* v, const T* p) {                           \
    inv_multiply(K, dst, v, p != nullptr ? p->b : nullptr, kNbr);                                    \
  }

extern "C" {

// The edita, inverte and inv_ wrappers turn a null percentage into null bytes for the helper to
// reject. The others test their pointers themselves and leave dst untouched when one is null.
YV_PORC_DEFINE(PORC0, kPorc0)
YV_PORC_DEFINE(PORC1, kPorc1)
YV_PORC_DEFINE(PORC2, kPorc2)
YV_PORC_DEFINE(PORC4, kPorc4)

char* PORC1_edita_exato(char* text, const PORC1* p) { return edit(text, kPorc1, p != nullptr ? p->b : nullptr, true); }
// These differ from the plain edita only in the final true, which drops trailing zeros. PORC0 has
// no such variant, as its text has no decimals.
char* PORC2_edita_exato(char* text, const PORC2* p) { return edit(text, kPorc2, p != nullptr ? p->b : nullptr, true); }
char* PORC4_edita_exato(char* text, const PORC4* p) { return edit(text, kPorc4, p != nullptr ? p->b : nullptr, true); }

}  // extern "C"
