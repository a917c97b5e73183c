// The test side of the fingerprint stand-ins: opens the copy in the library
// folder (the one the fingerprint library binds), sets its script, drives
// its capture gate and reads its journal. See sdkbio.cpp and each stand-in.
#ifndef YV_CISSDK_SDKBIO_TESTE_HPP
#define YV_CISSDK_SDKBIO_TESTE_HPP

#include <string>

#include "yvtest.hpp"

namespace sdkbio {

class Sdk {
 public:
  explicit Sdk(const std::string& arquivo) : lib_(arquivo) {}

  void define(const std::string& chave, const std::string& valor) const {
    lib_.sym<void (*)(const char*, const char*)>("sdkbio_define")(chave.c_str(), valor.c_str());
  }
  // Every call since the start or the last limpa(), one "Name(args)" a line.
  std::string chamadas() const {
    auto f = lib_.sym<int (*)(char*, int)>("sdkbio_chamadas");
    std::string s(static_cast<size_t>(f(nullptr, 0)) + 1, '\0');
    s.resize(static_cast<size_t>(f(s.data(), static_cast<int>(s.size()))));
    return s;
  }
  // Calls of one function.
  int conta(const std::string& nome) const {
    const std::string c = chamadas(), chave = nome + "(";
    int n = 0;
    for (size_t p = 0; (p = c.find(chave, p)) != std::string::npos; p += chave.size())
      if (p == 0 || c[p - 1] == '\n') ++n;
    return n;
  }
  void espera_captura() const { lib_.sym<void (*)()>("sdkbio_espera_captura")(); }
  void solta() const { lib_.sym<void (*)()>("sdkbio_solta")(); }
  void abre() const { lib_.sym<void (*)()>("sdkbio_abre")(); }
  void limpa() const { lib_.sym<void (*)()>("sdkbio_limpa")(); }
  template <typename F>
  F sym(const char* nome) const {
    return lib_.sym<F>(nome);
  }

 private:
  yvtest::Library lib_;
};

}  // namespace sdkbio

#endif
