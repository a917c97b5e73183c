// Helpers of the object runtime's tests: run code in a try frame and keep what it threw, read the runtime's log.
#ifndef YV_OBJ_TESTE_HPP
#define YV_OBJ_TESTE_HPP

#include <setjmp.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "obj.h"
#include "yvtest.hpp"

namespace objteste {

// What a protected call threw; plain data, so it survives the jump.
struct Lancado {
  bool lancou;
  const definicaoRtti* classe;
  char mensagem[YOB_TAM_MENSAGEM];
  int codigo;

  std::string nome() const { return classe != nullptr ? classe->nome : ""; }
};

// Runs f() in a frame that catches every YExc, and then h() in the handler
// (while the exception's message still stands). f must keep no object with a
// destructor alive while it calls what may throw.
template <typename F, typename H>
Lancado captura(F f, H h) {
  Lancado r = {};
  YContextoTry t;
  t.estado = 0;
  YContextoTry_inicia(&t);
  if (setjmp(t.contexto) == 0) {
    f();
  } else if (YContextoTry_catch(&t, YExc_rtti)) {
    r.lancou = true;
    r.classe = controleGeral.classe;
    std::memcpy(r.mensagem, controleGeral.mensagem, sizeof r.mensagem);
    r.codigo = controleGeral.codigo;
    h();
  }
  YContextoTry_finaliza(&t);
  return r;
}

template <typename F>
Lancado captura(F f) {
  return captura(f, [] {});
}

// Everything the runtime's channel wrote in this test's working directory.
inline std::string log_do_runtime() {
  std::string tudo;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("LGYOB", ec))
    if (e.path().extension() == ".YL1") tudo += yvtest::read_file(e.path().string());
  return tudo;
}

inline int conta(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + parte.size())) ++n;
  return n;
}

}  // namespace objteste

#endif
