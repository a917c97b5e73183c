// libyvrpesuremark: the newest engine ("IY9X 2.0.25") with the newest journal over the SureMark adapter.
#include "emul_entrada.hpp"
#include "emul_jornal.hpp"
#include "iyrcb.h"
#include "suremark_adaptador.hpp"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 2.0.25";

const emul::biblioteca& emul::esta_biblioteca() {
  static suremark::adaptador a;
  static porta_jornal j(a, perfil_suremark);
  static const biblioteca b{perfil_suremark, "IY9X 2.0.25", a, &j};
  return b;
}
