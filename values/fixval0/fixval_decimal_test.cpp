// Money arithmetic against python's decimal module over random amounts:
// sums, differences, products, quotients and percentages, truncated toward
// zero as the value type does.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "fixval.h"
#include "fixval_testing.hpp"

namespace {

using yvtest::fv;
using yvtest::units;

// Each line: operation, operands in units (2 decimals; p in hundredths of a
// percent), our result in units.
const char* const kWant = R"PY(
C = Decimal('0.01')
def d(u): return Decimal(int(u)) / 100
def cents(x): return trunc(x.quantize(C, rounding=ROUND_DOWN) * 100)
def want(f):
    op, a, b = f
    A, B = d(a), d(b)
    if op == 'add': return cents(A + B)
    if op == 'sub': return cents(A - B)
    if op == 'mul': return cents(A * B)
    if op == 'div': return cents(A / B) if B != 0 else 0
    if op == 'pmul': return cents(A * (Decimal(int(b)) / 100) / 100)
    if op == 'pdiv': return cents(A / B * 100) if B != 0 else 0
)PY";

int64_t random_amount(std::mt19937_64& rng, int max_digits) {
  std::uniform_int_distribution<int> digits(1, max_digits);
  int64_t limit = 1;
  for (int i = digits(rng); i > 0; --i) limit *= 10;
  std::uniform_int_distribution<int64_t> v(-limit + 1, limit - 1);
  return v(rng);
}

}  // namespace

TEST(FixvalDecimal, ArithmeticAgreesWithPythonDecimal) {
  std::mt19937_64 rng(20240501);
  std::ostringstream data;
  int lines = 0;
  auto line = [&](const char* op, int64_t a, int64_t b, int64_t got) {
    data << op << ' ' << a << ' ' << b << ' ' << got << '\n';
    ++lines;
  };
  for (int i = 0; i < 300; ++i) {
    FIXVAL r;
    // Operand sizes keep every exact result inside the range.
    int64_t a = random_amount(rng, 13), b = random_amount(rng, 13);
    FIXVAL fa = fv(a), fb = fv(b);
    _VALOR_op_mais(&r, &fa, &fb);
    line("add", a, b, units(r));
    _VALOR_op_menos(&r, &fa, &fb);
    line("sub", a, b, units(r));

    a = random_amount(rng, 7);
    b = random_amount(rng, 7);
    fa = fv(a);
    fb = fv(b);
    _VALOR_op_vezes(&r, &fa, &fb);
    line("mul", a, b, units(r));

    a = random_amount(rng, 12);
    b = i % 50 == 0 ? 0 : random_amount(rng, 7);
    fa = fv(a);
    fb = fv(b);
    _VALOR_op_divide(&r, &fa, &fb);
    line("div", a, b, units(r));
    int64_t pct = 0;
    _VALOR_porc_div(&pct, &fa, &fb);
    line("pdiv", a, b, pct);

    a = random_amount(rng, 10);
    int64_t p = random_amount(rng, 6);
    fa = fv(a);
    _VALOR_porc_mul(&r, &fa, p);
    line("pmul", a, p, units(r));
  }
  std::string out = yvtest::check_with_python(kWant, data.str());
  EXPECT_EQ(out, "checked " + std::to_string(lines) + " mismatches 0\n");
}
