// Helpers of the object runtime's fuzz targets: a protected call that tells whether it threw, and a stream's contents as bytes.
#ifndef YV_OBJ_FUZZ_HPP
#define YV_OBJ_FUZZ_HPP

#include <setjmp.h>

#include <cstdint>
#include <string>

#include "obj.h"
#include "obj_stream.h"

namespace objfuzz {

// Runs f() in a frame that catches every YExc; true when it threw. f keeps
// no object with a destructor alive while it calls what may throw (the
// throw is a longjmp).
template <typename F>
bool lancou(F f) {
  volatile bool r = false;
  YContextoTry t;
  t.estado = 0;
  YContextoTry_inicia(&t);
  if (setjmp(t.contexto) == 0) {
    f();
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    r = true;
  }
  YContextoTry_finaliza(&t);
  return r;
}

// Everything the stream holds, read or not, NULs included.
inline std::string conteudo(YStream* s) {
  uint64_t n = 0;
  const char* p = YStream_strTam(s, &n);
  return p != nullptr ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// What f(stream) writes into a new stream.
template <typename F>
std::string escrito(F f) {
  YStream* s = nullptr;
  YalocaObjeto(&s, YStream_rtti);
  f(s);
  std::string r = conteudo(s);
  YliberaObjeto(s);
  return r;
}

// The unread bytes.
inline std::string resto(YStream* s) {
  const char* p = YStream_str(s);
  const int64_t n = YStream_disponiveis(s);
  return p != nullptr && n > 0 ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

inline std::string texto(const char* t) { return t != nullptr ? t : "<null>"; }

}  // namespace objfuzz

#endif
