// The test side of the Daruma framework stand-in: opens the copy in the
// library folder (the one the drivers bind), sets its script, reads its
// journal of calls and the keys the driver wrote. See
// darumaframework_roteiro.hpp and darumaframework_ecf.cpp for the keys.
#ifndef YV_DARUMAFRAMEWORK_TESTE_HPP
#define YV_DARUMAFRAMEWORK_TESTE_HPP

#include <string>
#include <vector>

#include "yvtest.hpp"

namespace darumaframework {

class Roteiro {
 public:
  Roteiro() : lib_("libDarumaFramework.so") {}

  bool carregado() const { return lib_.loaded(); }

  void define(const std::string& chave, const std::string& valor) const {
    lib_.sym<void (*)(const char*, const char*)>("darumaframework_define")(chave.c_str(), valor.c_str());
  }
  void remove(const std::string& chave) const {
    lib_.sym<void (*)(const char*, const char*)>("darumaframework_define")(chave.c_str(), nullptr);
  }

  // The value written under a framework key ("" when none was written).
  std::string chave(const std::string& nome) const {
    const char* v = lib_.sym<const char* (*)(const char*)>("darumaframework_chave")(nome.c_str());
    return v != nullptr ? v : "";
  }
  bool tem_chave(const std::string& nome) const {
    return lib_.sym<const char* (*)(const char*)>("darumaframework_chave")(nome.c_str()) != nullptr;
  }

  // Every call since the start or the last limpa(), one per line, in order;
  // those whose line begins with `inicio`.
  std::string texto() const { return lib_.sym<const char* (*)()>("darumaframework_chamadas")(); }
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
  // Calls of one function.
  int conta(const std::string& nome) const { return static_cast<int>(chamadas(nome + "(").size()); }
  // Reads of information n.
  int leituras(int n) const {
    return static_cast<int>(chamadas("rRetornarInformacao_ECF_Daruma(\"" + std::to_string(n) + "\")").size());
  }
  void limpa() const { lib_.sym<void (*)()>("darumaframework_limpa_chamadas")(); }

 private:
  yvtest::Library lib_;
};

}  // namespace darumaframework

#endif
