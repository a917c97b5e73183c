// libFuzzer target: a request body as a SOAP client sends it, read into an
// element tree. A tree that reads keeps within the nesting limit, and
// written it reads again; from the first rewrite on, writing is stable (the
// reader drops the blanks before a text, so the first rewrite may differ
// from the input). Names the writer cannot give back as they came (a
// quote or markup character in a name) are exempt from the round trip.
// SOAP maps are then rebuilt and the result written.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "dict.h"
#include "obj_fuzz.hpp"
#include "soapsrv_no.h"
#include "yvfuzz.hpp"

namespace {

bool nome_simples(const char* n) {
  if (n == nullptr || *n == '\0') return false;
  for (const char* p = n; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  return true;
}

// Every name and attribute key plain; the depth of the tree.
bool simples(YNo* no, int nivel, int* profundidade) {
  if (nivel > *profundidade) *profundidade = nivel;
  if (no->nome != nullptr && !nome_simples(no->nome)) return false;
  if (no->atributos != nullptr) {
    for (YDIC_IT* it = YDIC_inicio(no->atributos); it != YDIC_fim(no->atributos); YDIC_IT_anda(&it))
      if (!nome_simples(YDIC_IT_getChave(it))) return false;
  }
  YVetor* filhos = YNo_getFilhos(no);
  bool ok = true;
  for (uint64_t i = 0; filhos != nullptr && i < filhos->tam; ++i)
    ok = simples(static_cast<YNo*>(filhos->itens[i]), nivel + 1, profundidade) && ok;
  return ok;
}

std::string escrito(YNo* no) {
  return objfuzz::escrito([no](YStream* s) { YNo_gravaEm(no, s); });
}

// The tree read from the text, or null when the reader refused it.
YNo* le(const std::string& texto) {
  YStream* s = nullptr;
  YNo* volatile no = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  YalocaObjeto(const_cast<YNo**>(&no), YNo_rtti);
  YStream_vaiLer(s, texto.data(), texto.size());
  const bool falhou = objfuzz::lancou([&] { YNo_leDe(no, s); });
  YVFUZZ_CHECK(YStream_disponiveis(s) >= 0);
  YliberaObjeto(s);
  if (falhou) {
    YliberaObjeto(no);
    return nullptr;
  }
  return no;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  YNo* no = le(std::string(reinterpret_cast<const char*>(data), size));
  if (no == nullptr) return 0;
  int profundidade = 0;
  const bool plano = simples(no, 1, &profundidade);
  YVFUZZ_CHECK(profundidade <= YSOAP_MAX_PROFUNDIDADE);
  const std::string uma = escrito(no);
  if (plano) {
    YNo* segundo = le(uma);
    if (segundo == nullptr) std::fprintf(stderr, "written tree does not read:\n%.2000s\n", uma.c_str());
    YVFUZZ_CHECK(segundo != nullptr);
    const std::string duas = escrito(segundo);
    YNo* terceiro = le(duas);
    YVFUZZ_CHECK(terceiro != nullptr);
    const std::string tres = escrito(terceiro);
    if (tres != duas) std::fprintf(stderr, "rewrite differs:\n%.2000s\n--\n%.2000s\n", duas.c_str(), tres.c_str());
    YVFUZZ_CHECK(tres == duas);
    YliberaObjeto(terceiro);
    YliberaObjeto(segundo);
  }
  if (!objfuzz::lancou([&] { YNo_corrigeMaps(no); })) escrito(no);
  YliberaObjeto(no);
  return 0;
}
