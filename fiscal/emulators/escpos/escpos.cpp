// libyvrpeescpos: the generation-1 engine "IY9X 1.2.5" with the 90 century, without journal, over the raw ESC/POS adapter.
#include "emul_entrada.hpp"
#include "escpos_adaptador.hpp"
#include "iyrcb.h"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 1.2.6";

const emul::biblioteca& emul::esta_biblioteca() {
  static escpos::adaptador a;
  static const biblioteca b{perfil_escpos, "IY9X 1.2.5", a, nullptr};
  return b;
}
