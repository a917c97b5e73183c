// The test side of the Epson library stand-in: opens the copy in the library
// folder (the one the driver binds), sets its script and reads its journal
// of calls. See interfaceepson.cpp for the keys.
#ifndef YV_INTERFACEEPSON_ROTEIRO_HPP
#define YV_INTERFACEEPSON_ROTEIRO_HPP

#include <string>
#include <vector>

#include "yvtest.hpp"

namespace interfaceepson {

class Roteiro {
 public:
  Roteiro() : lib_("libInterfaceEpson.so.4") {}

  bool carregado() const { return lib_.loaded(); }

  void define(const std::string& chave, const std::string& valor) const {
    lib_.sym<void (*)(const char*, const char*)>("interfaceepson_define")(chave.c_str(), valor.c_str());
  }

  // Every call since the start or the last limpa(), one per line, in order.
  std::string texto() const { return lib_.sym<const char* (*)()>("interfaceepson_chamadas")(); }
  std::vector<std::string> chamadas(const std::string& inicio = "") const {
    std::vector<std::string> v;
    const std::string t = texto();
    for (std::size_t i = 0, fim; i < t.size(); i = fim + 1) {
      fim = t.find('\n', i);
      std::string l = t.substr(i, fim - i);
      if (l.compare(0, inicio.size(), inicio) == 0) v.push_back(l);
      if (fim == std::string::npos) break;
    }
    return v;
  }
  // Calls of one function (its name without "EPSON_").
  int conta(const std::string& nome) const { return static_cast<int>(chamadas(nome + "(").size()); }
  void limpa() const { lib_.sym<void (*)()>("interfaceepson_limpa_chamadas")(); }

 private:
  yvtest::Library lib_;
};

}  // namespace interfaceepson

#endif
