// libyvrpeelgin: engine "IY9X 2.0.10" with the older journal over the Elgin E1 adapter.
#include "elgin_adaptador.hpp"
#include "emul_entrada.hpp"
#include "emul_jornal.hpp"
#include "iyrcb.h"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 2.0.10";

const emul::biblioteca& emul::esta_biblioteca() {
  static elgin::adaptador a;
  static porta_jornal j(a, perfil_geracao2);
  static const biblioteca b{perfil_geracao2, "IY9X 2.0.10", a, &j};
  return b;
}
