// Helper shared by the JSON tests: a tree printed compact as a std::string.
#ifndef YV_JSON_TESTING_HPP
#define YV_JSON_TESTING_HPP

#include <string>

#include "json.h"

namespace jsontest {

inline std::string texto(const YJSON* n, int fmt = 0) {
  char* t = YJSON_print(n, fmt);
  std::string s = t != nullptr ? t : "<null>";
  YJSON_free(t);
  return s;
}

}  // namespace jsontest

#endif
