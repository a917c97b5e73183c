// Building a JSON object member by member for libraries that link libyvjson:
// a node that cannot be made or added is freed, never leaked or half-owned.
#ifndef YV_YJSON_MONTA_HPP
#define YV_YJSON_MONTA_HPP

#include "json.h"

namespace yjson {

// Adds a member made just before; false (and the node freed) when it could
// not be made or added.
inline bool adiciona(YJSON* obj, const char* chave, YJSON* n) {
  if (n == nullptr) return false;
  if (YJSON_adiciona_item(obj, chave, n) == 1) return true;
  YJSON_destroi(n);
  return false;
}

// Adds a string member; false when it cannot be made.
inline bool adiciona_texto(YJSON* obj, const char* chave, const char* valor) {
  return adiciona(obj, chave, YJSON_cria_String(valor));
}

}  // namespace yjson

#endif
