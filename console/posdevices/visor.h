/* The customer display's settings that the device hub and the vendor
   keyboard layers read and the hub's start options set. Set by the POS
   before ECF9GERAL_inicializa; process-global, POS thread only. */
#ifndef YV_VISOR_H
#define YV_VISOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

/* Display types that start a vendor keyboard (posdevices.h). */
#define YVIS_TIPO_G44U 13
#define YVIS_TIPO_SMAK 18
#define YVIS_TIPO_I55U 19
#define YVIS_TIPO_GTEC65 20
#define YVIS_TIPO_GTEC55 21

/* Display type 0..21 (0 by default: none). */
extern int32_t YVIS_tipo;
/* Milliseconds to wait after each character / cursor positioning sent to a
   PS/2 display (0; negative counts as 0). */
extern int64_t YVIS_tespera_escrcarac;
extern int64_t YVIS_tespera_poscursor;
/* 1: a vendor keyboard is closed after any failed library call (0). */
extern int32_t YVIS_com_close;
/* 1: the SMAK keyboard's serial channel is not taken (0). */
extern int32_t YVIS_proibe_serial;

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
