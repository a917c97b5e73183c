// libFuzzer target: arbitrary bytes through the push parser, whole and in
// pieces, and every tree it yields through the printer, the copy and back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "json.h"

namespace {

// Feeds the bytes one at a time as a socket reader would; answers the tree.
YJSON* alimenta(const uint8_t* d, size_t n) {
  YJPARSER* p = YJPARSER_cria();
  YJSON* t = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (!YJPARSER_tratou_caracter(p, d[i])) break;
    if (YJPARSER_terminou(p, &t)) break;
  }
  YJPARSER_destroi(p);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
  std::string texto(reinterpret_cast<const char*>(d), n);
  long off = -1;
  int cod = 0;
  YJSON* a = YJSON_parse_str_erro(texto.c_str(), &off, &cod);
  if (off >= 0 && (off > static_cast<long>(n) || cod < 1 || cod > 10)) std::abort();
  YJSON_destroi(alimenta(d, n));
  if (a != nullptr) {
    for (int fmt = 0; fmt < 2; ++fmt) {
      char* s = YJSON_print(a, fmt);
      if (s == nullptr) std::abort();
      // The printed text parses back and prints the same.
      YJSON* b = YJSON_parse_string(s);
      char* s2 = YJSON_print(b, fmt);
      if (s2 == nullptr || std::strcmp(s, s2) != 0) std::abort();
      YJSON_free(s2);
      YJSON_destroi(b);
      YJSON_free(s);
    }
    YJSON* c = YJSON_cria_copia(a);
    YJSON_destroi(c);
    YJSON_destroi(a);
  }
  return 0;
}
