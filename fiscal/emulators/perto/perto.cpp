// libyvrpeperto: the oldest engine "IY9X 1.1.14", without journal, over the Perto adapter.
#include "emul_entrada.hpp"
#include "iyrcb.h"
#include "perto_adaptador.hpp"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 1.1.14";

const emul::biblioteca& emul::esta_biblioteca() {
  static perto::adaptador a;
  static const biblioteca b{perfil_perto, "IY9X 1.1.14", a, nullptr};
  return b;
}
