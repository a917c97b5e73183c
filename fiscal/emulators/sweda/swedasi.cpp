// libyvrpeswedasi: the generation-1 engine "IY9X 1.2.1", without journal, over the Sweda SI adapter on "libSI.so".
#include "emul_entrada.hpp"
#include "iyrcb.h"
#include "sweda_adaptador.hpp"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 1.2.1";

const emul::biblioteca& emul::esta_biblioteca() {
  static sweda::adaptador a(sweda::variante_si);
  static const biblioteca b{perfil_geracao1, "IY9X 1.2.1", a, nullptr};
  return b;
}
