// Percentages against python's decimal module over random amounts: the
// percentage of an amount under each rule and the percentage one amount is
// of another, for every type.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "fixval_testing.hpp"
#include "porc.h"
#include "porc_testing.hpp"

namespace {

using yvtest::fv;
using yvtest::pc;
using yvtest::units;
using yvtest::val;

// The reference: the exact product, cut toward zero to the digits the type's
// rule looks at (none, one or two beyond the cent), then rounded down, half
// up or half to even; negative amounts are always cut toward zero.
const char* const kWant = R"PY(
DEC = {'0': 0, '1': 1, '2': 2, '4': 4}
BITS = {'0': 8, '1': 16, '2': 16, '4': 32}
def want(f):
    kind, t, mode, a, p = f
    a, p = int(a), int(p)
    if kind == 'mul':
        exact = Decimal(a) * p / Decimal(10) ** DEC[t] / 100
        extra = {'t': 0, 'u': 1, 'n': 2}[mode]
        cut = Decimal(trunc(exact.scaleb(extra))).scaleb(-extra)
        rule = ROUND_DOWN if mode == 't' or cut < 0 else (ROUND_HALF_UP if mode == 'u' else ROUND_HALF_EVEN)
        return int(cut.to_integral_value(rounding=rule))
    if p == 0:
        return 0
    num = a * 100 if t == '4' else a
    pct = trunc(Decimal(num * 10000) / p)
    return trunc(Decimal(pct) / {'0': 100, '1': 10, '2': 1, '4': 1}[t]) % (1 << BITS[t])
)PY";

template <typename P>
struct Ops {
  const char* name;
  uint64_t max_p;
  uint64_t five_percent;
  void (*mul[3])(FIXVAL*, const FIXVAL*, const P*);
  void (*div)(P*, const FIXVAL*, const FIXVAL*);
};

template <typename P>
void generate(const Ops<P>& ops, std::mt19937_64& rng, std::ostringstream& data, int& lines) {
  std::uniform_int_distribution<int> digits(1, 9);
  auto amount = [&] {
    int64_t lim = 1;
    for (int i = digits(rng); i > 0; --i) lim *= 10;
    return std::uniform_int_distribution<int64_t>(-lim + 1, lim - 1)(rng);
  };
  std::uniform_int_distribution<uint64_t> pd(0, ops.max_p);
  const char modes[] = {'t', 'u', 'n'};
  // Exact halves first (5 % of 10.50 and 10.70 are 0.525 and 0.535), so the
  // tie rules are always exercised; then random cases.
  const int64_t ties[] = {1050, 1070, -1070, 1030, 10, 30};
  for (int i = 0; i < 106; ++i) {
    bool tie = i < 6;
    int64_t a = tie ? ties[i] : amount();
    P p = pc<P>(tie ? ops.five_percent : pd(rng));
    FIXVAL fa = fv(a), r;
    for (int m = 0; m < 3; ++m) {
      ops.mul[m](&r, &fa, &p);
      data << "mul " << ops.name << ' ' << modes[m] << ' ' << a << ' ' << val(p) << ' ' << units(r) << '\n';
      ++lines;
    }
    int64_t b = i % 25 == 0 ? 0 : amount();
    FIXVAL fb = fv(b);
    P q;
    ops.div(&q, &fa, &fb);
    data << "div " << ops.name << " - " << a << ' ' << b << ' ' << val(q) << '\n';
    ++lines;
  }
}

}  // namespace

TEST(PorcDecimal, AgreesWithPythonDecimal) {
  std::mt19937_64 rng(5891);
  std::ostringstream data;
  int lines = 0;
  generate<PORC0>({"0", 255, 5, {PORC0_multiplica, PORC0_multipl_arred, PORC0_multipl_arr_nbr}, PORC0_divide}, rng, data, lines);
  generate<PORC1>({"1", 65535, 50, {PORC1_multiplica, PORC1_multipl_arred, PORC1_multipl_arr_nbr}, PORC1_divide}, rng, data, lines);
  generate<PORC2>({"2", 65535, 500, {PORC2_multiplica, PORC2_multipl_arred, PORC2_multipl_arr_nbr}, PORC2_divide}, rng, data, lines);
  generate<PORC4>({"4", 10000000, 50000, {PORC4_multiplica, PORC4_multipl_arred, PORC4_multipl_arr_nbr}, PORC4_divide}, rng, data, lines);
  std::string out = yvtest::check_with_python(kWant, data.str());
  EXPECT_EQ(out, "checked " + std::to_string(lines) + " mismatches 0\n");
}
