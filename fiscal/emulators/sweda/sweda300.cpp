// libyvrpesweda300: engine "IY9X 2.0.4" with the older journal over the Sweda SI adapter on "libSWSIM.so".
#include "emul_entrada.hpp"
#include "emul_jornal.hpp"
#include "iyrcb.h"
#include "sweda_adaptador.hpp"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 2.0.6";

const emul::biblioteca& emul::esta_biblioteca() {
  static sweda::adaptador a(sweda::variante_300);
  static porta_jornal j(a, perfil_sweda300);
  static const biblioteca b{perfil_sweda300, "IY9X 2.0.4", a, &j};
  return b;
}
