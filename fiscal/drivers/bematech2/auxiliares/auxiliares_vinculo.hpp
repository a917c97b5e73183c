// The binding of one function of a maker's library, which the second-
// generation drivers and the receipt-printer emulators share; apart from the
// other helpers so that a library that binds nothing needs no binder.
#ifndef YV_AUXILIARES_VINCULO_HPP
#define YV_AUXILIARES_VINCULO_HPP

#include "dynbind.h"

namespace auxiliares {

// Binding failures are this plus the binder's code (20901 the library cannot
// be opened, 20902 the function is not in it); 20900 alone: no binder.
constexpr int kVinculoBase = 20900;

// The binder set of one maker's library, destroyed (its library closed) when
// the holder goes: a static holder lives as long as the library that has it.
class ConjuntoFornecedor {
 public:
  ConjuntoFornecedor() = default;
  ~ConjuntoFornecedor() { destroi(); }
  ConjuntoFornecedor(const ConjuntoFornecedor&) = delete;
  ConjuntoFornecedor& operator=(const ConjuntoFornecedor&) = delete;

  DYNBIND_ctrl** celula() { return &conjunto_; }
  void destroi() {
    DYNBIND_destroi(conjunto_);
    conjunto_ = nullptr;
  }

 private:
  DYNBIND_ctrl* conjunto_ = nullptr;
};

// Binds function `nome` of the maker's library into slot `slot` of the set
// in *conjunto, creating the set (1 library, `slots` slots, the library file
// registered under the tag) on first use; a registration that failed is not
// tried again. 0 with the function's address in *funcao; 20900 when the set
// cannot be created; 20900 + the binder's code otherwise (*funcao null).
int vincula_funcao_fornecedor(void** funcao, DYNBIND_ctrl** conjunto, int slots, const char* tag,
                              const char* arquivo, int slot, const char* nome);

}  // namespace auxiliares

#endif
