/* The checkout's signal light: red, yellow and green lamps switched on the
   Perto sensor board (type 2, through "libPertoSensorBoard.so.1"), a serial
   lamp box on "/dev/ttyUSB0" (type 3, 300 baud), an Arduino lamp box on the
   device "YSINALIZ_QUADIMOR_ARDUINO.CFG" names (type 4, 9600 baud; key
   "linux_device", default "/dev/ttyUSB0", and "modelo": 1 one lamp at a
   time, else each lamp toggles) or simulation files, one per lit lamp, in
   "SIMULASINALIZ" (type 5). Log channel "LGYSINAL". POS thread; only the
   board library's binding is guarded. */
#ifndef YV_SINALIZ_H
#define YV_SINALIZ_H

#include "archive.h"

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default)

#define YSINALIZ_PERTO 2
#define YSINALIZ_SERIAL 3
#define YSINALIZ_ARDUINO 4
#define YSINALIZ_SIMULACAO 5

#define YSINALIZ_VERMELHO 1
#define YSINALIZ_AMARELO 2
#define YSINALIZ_VERDE 3

#define YSINALIZ_ACENDE 1
#define YSINALIZ_APAGA 2

/* 1 for types 2 to 5, else 0. */
int YSINALIZ_tipo_suportado(int tipo);
/* Starts the device and forgets every lamp's state: 1, or 0 when the device
   cannot be opened or the type is not served. */
int YSINALIZ_iniciou(int tipo);
/* Switches one lamp: 1 when switched; 0 when the command would not change
   the lamp's known state, for another colour or command, or when the device
   could not be reached. */
int YSINALIZ_executou(int tipo, int cor, int comando);
/* 1 while the lamp is on (type 5: while its file exists). */
int YSINALIZ_cor_acesa(int tipo, int cor);
/* Switches every lamp off where the device allows: 1 (0 for another type). */
int YSINALIZ_finalizou(int tipo);
/* Releases the device and uninstalls the log channel: 0. */
int YSINALIZ_encerra(int tipo);

void YSINALIZ_log_print(const char* formato, ...) __attribute__((format(printf, 1, 2)));
void YSINALIZ_zipa_log(YZIP_holder* sessao);

#pragma GCC visibility pop
#ifdef __cplusplus
}
#endif
#endif
