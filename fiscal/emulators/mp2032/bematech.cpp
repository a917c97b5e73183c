// libyvrpebematech: engine "IY9X 2.0.7" with the older journal over the MP-2032 adapter.
#include "emul_entrada.hpp"
#include "emul_jornal.hpp"
#include "iyrcb.h"
#include "mp2032_adaptador.hpp"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 2.0.9";

const emul::biblioteca& emul::esta_biblioteca() {
  static mp2032::adaptador a;
  static porta_jornal j(a, perfil_geracao2);
  static const biblioteca b{perfil_geracao2, "IY9X 2.0.7", a, &j};
  return b;
}
