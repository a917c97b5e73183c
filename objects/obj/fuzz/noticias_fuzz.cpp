// libFuzzer target: a notice as a peer's reporter sends it (the text form
// after its length line), read into a notice; one that reads is written
// again and reads back the same: origin, channel, time, text and the
// reporters told. A written header field the reader refuses must be one
// past the documented field limit.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "obj_fuzz.hpp"
#include "obj_noticias.h"
#include "yvfuzz.hpp"

namespace {

struct Lida {
  std::string onde, canal, texto;
  long long quando;
  std::set<std::string> cientes;
};

Lida campos(YNoticia* n) {
  Lida l{objfuzz::texto(YNoticia_getOnde(n)), objfuzz::texto(YNoticia_getCanal(n)),
         objfuzz::texto(YNoticia_getTexto(n)), static_cast<long long>(YNoticia_getQuando(n)), {}};
  for (YMapaEntrada* e = YMapa_inicio(n->cientes); e != YMapa_fim(n->cientes); ++e)
    l.cientes.insert(objfuzz::texto(e->chave));
  return l;
}

// Every header field of a written form within the reader's limit.
bool campos_cabem(const std::string& forma) {
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t fim = forma.find(';', inicio);
    if (fim == std::string::npos) return false;
    if (fim - inicio > YNOTICIA_MAX_CAMPO) return false;
    if (fim == inicio) return true;
    inicio = fim + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  YStream* entrada = nullptr;
  YStream* forma = nullptr;
  YStream* de_novo = nullptr;
  YNoticia* lida = nullptr;
  YNoticia* relida = nullptr;
  YalocaObjeto(&entrada, YStream_rtti);
  YalocaObjeto(&forma, YStream_rtti);
  YalocaObjeto(&de_novo, YStream_rtti);
  YalocaObjeto(&lida, YNoticia_rtti);
  YalocaObjeto(&relida, YNoticia_rtti);
  YStream_vaiLer(entrada, data, size);
  if (!objfuzz::lancou([&] { YNoticia_leDeStream(lida, entrada); })) {
    YVFUZZ_CHECK(YStream_disponiveis(entrada) == 0);
    YVFUZZ_CHECK(!objfuzz::lancou([&] { YNoticia_gravaEmStream(lida, forma); }));
    const std::string escrita = objfuzz::conteudo(forma);
    YStream_vaiLer(de_novo, escrita.data(), escrita.size());
    const bool refusou = objfuzz::lancou([&] { YNoticia_leDeStream(relida, de_novo); });
    if (refusou) {
      if (campos_cabem(escrita)) std::fprintf(stderr, "written form refused:\n%.2000s\n", escrita.c_str());
      YVFUZZ_CHECK(!campos_cabem(escrita));
    } else {
      const Lida a = campos(lida), b = campos(relida);
      YVFUZZ_CHECK(a.onde == b.onde);
      YVFUZZ_CHECK(a.canal == b.canal);
      YVFUZZ_CHECK(a.texto == b.texto);
      YVFUZZ_CHECK(a.quando == b.quando);
      YVFUZZ_CHECK(a.cientes == b.cientes);
    }
  }
  YliberaObjeto(relida);
  YliberaObjeto(lida);
  YliberaObjeto(de_novo);
  YliberaObjeto(forma);
  YliberaObjeto(entrada);
  return 0;
}
