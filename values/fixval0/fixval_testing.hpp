// Test helpers for the 6-byte values: build one from a count of units and
// read its units back (FIXVAL and FIXVAL4 share the layout).
#ifndef YV_FIXVAL_TESTING_HPP
#define YV_FIXVAL_TESTING_HPP

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fixval.h"

namespace yvtest {

template <typename V = FIXVAL>
V fv(int64_t units) {
  static_assert(sizeof(V) == sizeof(FIXVAL));
  FIXVAL v;
  FIXVALi_conv_de_operando(&v, &units);
  V out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

template <typename V>
int64_t units(const V& value) {
  static_assert(sizeof(V) == sizeof(FIXVAL));
  FIXVAL v;
  std::memcpy(&v, &value, sizeof v);
  int64_t u = 0;
  FIXVALi_conv_para_operando(&u, &v);
  return u;
}

// Checks results against python3's decimal module, an implementation
// independent of ours. `want` is python source defining want(fields): the
// expected integer for the fields of one data line, less its last field,
// which holds our result. Answers "checked N mismatches M" and a line per
// mismatch.
inline std::string check_with_python(const std::string& want, const std::string& data) {
  static const char kDriver[] = R"PY(
import sys
from decimal import Decimal, getcontext, ROUND_DOWN, ROUND_HALF_UP, ROUND_HALF_EVEN
getcontext().prec = 60
def trunc(x): return int(x.to_integral_value(rounding=ROUND_DOWN))
exec(open(sys.argv[1]).read())
n = bad = 0
for line in open(sys.argv[2]):
    fields = line.split()
    w = want(fields[:-1])
    n += 1
    if w != int(fields[-1]):
        bad += 1
        print('mismatch', line.strip(), 'want', w)
print('checked', n, 'mismatches', bad)
)PY";
  auto write = [](const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
  };
  if (!write("driver.py", kDriver) || !write("want.py", want) || !write("data.txt", data))
    return "cannot write the check files";
  std::FILE* p = ::popen("python3 driver.py want.py data.txt 2>&1", "r");
  if (p == nullptr) return "cannot run python3";
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  int rc = ::pclose(p);
  if (rc != 0) out += "exit status " + std::to_string(rc);
  return out;
}

}  // namespace yvtest

#endif
