// The binding of one function of a maker's library through a binder set of its own.
#include "auxiliares_vinculo.hpp"

namespace auxiliares {

int vincula_funcao_fornecedor(void** funcao, DYNBIND_ctrl** conjunto, int slots, const char* tag,
                              const char* arquivo, int slot, const char* nome) {
  if (funcao == nullptr || conjunto == nullptr) return kVinculoBase;
  *funcao = nullptr;
  if (*conjunto == nullptr) {
    *conjunto = DYNBIND_cria(1, slots);
    if (*conjunto == nullptr) return kVinculoBase;
    int c = DYNBIND_registra_biblioteca(*conjunto, tag, arquivo);
    if (c != DYNBIND_OK) return kVinculoBase + c;
  }
  int c = DYNBIND_registra_funcao(*conjunto, slot, nome);
  if (c != DYNBIND_OK) return kVinculoBase + c;
  void* f = nullptr;
  c = DYNBIND_pega_funcao(*conjunto, slot, tag, &f);
  if (c != DYNBIND_OK) return kVinculoBase + c;
  *funcao = f;
  return 0;
}

}  // namespace auxiliares
