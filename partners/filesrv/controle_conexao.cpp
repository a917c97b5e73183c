// The link deadline timer shared by the file server, the echo probe and the loss-prevention TCP client.
#include "controle_conexao.h"

#include "rtclock.h"

extern "C" {

void controle_inicia_prazo(controle_conexao* c, int segundos) {
  if (c == nullptr) return;
  c->prazo = static_cast<int32_t>(RTCLOCK_instante() + segundos);
}

int controle_prazo_estourou(const controle_conexao* c) {
  if (c == nullptr) return 0;
  return RTCLOCK_instante() >= c->prazo ? 1 : 0;
}

}  // extern "C"
