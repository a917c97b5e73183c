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

// Runs a python3 script over a data file in the working directory and
// answers what it printed (the arithmetic is checked against python's own
// decimal module, an implementation independent of ours).
inline std::string run_python(const std::string& script, const std::string& data) {
  std::FILE* f = std::fopen("check.py", "w");
  if (f == nullptr) return "cannot write check.py";
  std::fputs(script.c_str(), f);
  std::fclose(f);
  f = std::fopen("data.txt", "w");
  if (f == nullptr) return "cannot write data.txt";
  std::fputs(data.c_str(), f);
  std::fclose(f);
  std::FILE* p = ::popen("python3 check.py data.txt 2>&1", "r");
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
