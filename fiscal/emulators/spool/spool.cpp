// libyvrpespool: the generation-1 engine "IY9X 1.2.1" with the engine's option lines, without journal, over the spool-file adapter.
#include "emul_entrada.hpp"
#include "iyrcb.h"
#include "spool_adaptador.hpp"

extern "C" const char IYRCB_texto_id_versao[] = "IYRCB 1.2.1";

const emul::biblioteca& emul::esta_biblioteca() {
  static spool::adaptador a;
  static const biblioteca b{perfil_spool, "IY9X 1.2.1", a, nullptr};
  return b;
}
