// The test side of the generic receipt-printer library stand-in: the copy in
// the library folder (the one the adapters bind), its script and its journal
// of calls. See impgenerica.cpp for the keys.
#ifndef YV_IMPGENERICA_ROTEIRO_HPP
#define YV_IMPGENERICA_ROTEIRO_HPP

#include <sstream>
#include <string>
#include <vector>

#include "yvtest.hpp"

namespace impgenerica {

#define IMPGENERICA_ARQUIVO "libimpgenerica.so.1"

class Roteiro {
 public:
  Roteiro() : lib_(IMPGENERICA_ARQUIVO) {}

  bool carregado() const { return lib_.loaded(); }
  void define(const std::string& chave, const std::string& valor) const {
    lib_.sym<void (*)(const char*, const char*)>("impg_define")(chave.c_str(), valor.c_str());
  }
  // Every call since the start or the last limpa(), one per line.
  std::vector<std::string> chamadas() const {
    std::vector<std::string> v;
    std::istringstream s(lib_.sym<const char* (*)()>("impg_chamadas")());
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  }
  // The calls of one function.
  std::vector<std::string> de(const std::string& nome) const {
    std::vector<std::string> v;
    for (const auto& l : chamadas())
      if (l.compare(0, nome.size() + 1, nome + "(") == 0) v.push_back(l);
    return v;
  }
  void limpa() const { lib_.sym<void (*)()>("impg_limpa")(); }

 private:
  yvtest::Library lib_;
};

}  // namespace impgenerica

#endif
