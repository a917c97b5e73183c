// Pieces of the tree code that the parser and the queue share inside libyvjson.
#ifndef YV_JSON_INTERNAL_HPP
#define YV_JSON_INTERNAL_HPP

#include "json.h"

namespace yvjson {

// Deep copy with keys of the children (null on memory failure).
YJSON* copia(const YJSON* n);
// Appends no after ultimo (the current last child, null when none): O(1)
// appends for the parser, which keeps the last child of every open level.
void anexa_apos(YJSON* pai, YJSON* ultimo, YJSON* no);
// Whether the leading digits (after leading zeros) fit the 42 of BINQ18.
bool digitos_cabem(const char* d);

}  // namespace yvjson

#endif
