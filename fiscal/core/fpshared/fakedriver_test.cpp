// A fake driver for the tests: its own ECFIF_* bodies, the others left to the fallbacks.
#include "fpshared.h"

extern "C" {
__attribute__((visibility("default"))) int ECFIF_tratou_argumento(const char* opcao) {
  return opcao != nullptr && opcao[0] == '#' ? 1 : FPSHARED_tratou_argumento(opcao);
}

__attribute__((visibility("default"))) const char* ECFIF_versao_da_biblioteca(void) { return "FAKEDRIVER 1.0"; }
}
