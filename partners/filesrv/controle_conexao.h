/* The link-control record of the small TCP clients and of the file server's
   session, with its deadline timer in whole seconds of the clock library.
   The source is built into every library that keeps such a link; the timer
   functions stay inside each of them. */
#ifndef YV_CONTROLE_CONEXAO_H
#define YV_CONTROLE_CONEXAO_H

#include <stdint.h>

#include "sock.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  int32_t conectado; /* 1 while the link is up */
  int32_t prazo;     /* deadline, an instant of RTCLOCK_instante */
  YSQT_ender* enderecos[2];
  YSQT_ctrl* socket;
} controle_conexao;

/* prazo = now + segundos; nothing for a null record. */
__attribute__((visibility("hidden"))) void controle_inicia_prazo(controle_conexao* c, int segundos);

/* 1 when now is at or past prazo, else 0; 0 for a null record. */
__attribute__((visibility("hidden"))) int controle_prazo_estourou(const controle_conexao* c);

#ifdef __cplusplus
}
#endif
#endif
