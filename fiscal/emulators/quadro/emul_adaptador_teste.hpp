// Test helpers of the brand adapters over their makers' library stand-ins:
// the operator notices the adapter posts, and the calls of one function in
// a stand-in's journal.
#ifndef YV_EMUL_ADAPTADOR_TESTE_HPP
#define YV_EMUL_ADAPTADOR_TESTE_HPP

#include <string>
#include <vector>

#include "fpshared.h"

namespace emul_teste {

// Records every notice as "motive" or "motive:text" while it lives.
class Avisos {
 public:
  Avisos() {
    lista_().clear();
    ECFIF_pfunc_aviso = [](int motivo, const char* texto) {
      lista_().push_back(std::to_string(motivo) + (texto != nullptr ? std::string(":") + texto : ""));
      return 0;
    };
  }
  ~Avisos() { ECFIF_pfunc_aviso = nullptr; }
  Avisos(const Avisos&) = delete;
  Avisos& operator=(const Avisos&) = delete;

  const std::vector<std::string>& lista() const { return lista_(); }
  bool tem(const std::string& aviso) const {
    for (const auto& a : lista_())
      if (a == aviso) return true;
    return false;
  }
  void limpa() { lista_().clear(); }

 private:
  static std::vector<std::string>& lista_() {
    static std::vector<std::string> v;
    return v;
  }
};

// The journal lines "Name(...)" of one function.
inline std::vector<std::string> de(const std::vector<std::string>& chamadas, const std::string& nome) {
  std::vector<std::string> v;
  for (const auto& l : chamadas)
    if (l.compare(0, nome.size() + 1, nome + "(") == 0) v.push_back(l);
  return v;
}

}  // namespace emul_teste

#endif
