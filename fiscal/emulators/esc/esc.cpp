// libyvrpeesc: engine "IY9X 2.0.7" with the older journal over the ESC library adapter.
#include "emul_entrada.hpp"
#include "emul_jornal.hpp"
#include "esc_adaptador.hpp"
#include "iyrcb.h"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 2.0.9";

const emul::biblioteca& emul::esta_biblioteca() {
  static esc::adaptador a;
  static porta_jornal j(a, perfil_geracao2);
  static const biblioteca b{perfil_geracao2, "IY9X 2.0.7", a, &j};
  return b;
}
