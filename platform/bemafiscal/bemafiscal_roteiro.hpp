// The test side of the Bematech library stand-in: opens the copy in the
// library folder (the one the driver binds), sets its script and reads its
// journal of calls. See bemafiscal.cpp for the keys.
#ifndef YV_BEMAFISCAL_ROTEIRO_HPP
#define YV_BEMAFISCAL_ROTEIRO_HPP

#include <dlfcn.h>

#include <sstream>
#include <string>
#include <vector>

#include "yvtest.hpp"

namespace bemafiscal {

class Roteiro {
 public:
  explicit Roteiro(const std::string& arquivo = yvtest::libdir() + "/libbemafiscal.so.7")
      : h_(dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (h_ == nullptr) return;
    define_ = reinterpret_cast<void (*)(const char*, const char*)>(dlsym(h_, "bemafiscal_define"));
    chamadas_ = reinterpret_cast<const char* (*)()>(dlsym(h_, "bemafiscal_chamadas"));
    limpa_ = reinterpret_cast<void (*)()>(dlsym(h_, "bemafiscal_limpa_chamadas"));
  }
  ~Roteiro() {
    if (h_ != nullptr) dlclose(h_);
  }
  Roteiro(const Roteiro&) = delete;
  Roteiro& operator=(const Roteiro&) = delete;

  bool carregado() const { return define_ != nullptr && chamadas_ != nullptr && limpa_ != nullptr; }

  void define(const std::string& chave, const std::string& valor) const { define_(chave.c_str(), valor.c_str()); }

  // Every call since the start or the last limpa(), one per line.
  std::string texto() const { return chamadas_(); }
  std::vector<std::string> chamadas() const {
    std::vector<std::string> v;
    std::istringstream s(texto());
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  }
  // Calls of one function (its name without "Bematech_FI_").
  int conta(const std::string& nome) const {
    int n = 0;
    for (const auto& l : chamadas())
      if (l.compare(0, nome.size() + 1, nome + "(") == 0) ++n;
    return n;
  }
  void limpa() const { limpa_(); }

 private:
  void* h_;
  void (*define_)(const char*, const char*) = nullptr;
  const char* (*chamadas_)() = nullptr;
  void (*limpa_)() = nullptr;
};

}  // namespace bemafiscal

#endif
