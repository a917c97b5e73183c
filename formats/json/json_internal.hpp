// Pieces of the tree code that the parser and the queue share inside libyvjson.
#ifndef YV_JSON_INTERNAL_HPP
#define YV_JSON_INTERNAL_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "json.h"

namespace yvjson {

// Deep copy with keys of the children (null on memory failure).
YJSON* copia(const YJSON* n);
// Appends no after ultimo (the current last child, null when none): O(1)
// appends for the parser, which keeps the last child of every open level.
void anexa_apos(YJSON* pai, YJSON* ultimo, YJSON* no);
// Whether the leading digits (after leading zeros) fit the 42 of BINQ18.
bool digitos_cabem(const char* d);

// Bits of YJSON::alocacao: what lives in a block of the parser's arena
// (else it came from malloc, as every node made by YJSON_cria_* does).
constexpr uint32_t ALOC_NO = 1;     // the node itself
constexpr uint32_t ALOC_NOME = 2;   // its key
constexpr uint32_t ALOC_TEXTO = 4;  // its text (kinds 3, 9, 10)

struct Bloco;

// Frees a key or text by how it was allocated.
void libera_texto(char* t, bool na_arena);

// Nodes and short texts of one parse, carved out of 4 KiB pages of blocks
// that grow from one page to sixteen. Every page starts with a pointer to its
// block, whose count of live objects frees it at zero; the arena's own hold
// is one more, dropped when it moves to a new block or is destroyed. So a
// node keeps its layout, is freed alone by YJSON_destroi like any other, and
// a tree outlives the parser that built it.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // A zeroed node of the kind, marked ALOC_NO; null when memory fails.
  YJSON* no(uint32_t tipo);
  // A copy of n bytes and a NUL: in the arena when short (na_arena set),
  // else from malloc; null when memory fails.
  char* texto(const char* p, std::size_t n, bool& na_arena);

 private:
  void* carva(std::size_t n, bool no);
  bool novo_bloco();

  Bloco* bloco_ = nullptr;
  char* frente_ = nullptr;  // nodes go up from here
  char* fundo_ = nullptr;   // texts come down from here
  int pagina_ = 0;
  int paginas_ = 0;
};

}  // namespace yvjson

#endif
