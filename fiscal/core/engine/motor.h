// The emulation engine of a fiscal printer, linked into the simulated-printer
// driver and the receipt-printer emulator libraries: one header for all of it.
#ifndef YV_MOTOR_H
#define YV_MOTOR_H

#include "motor_bcd.h"
#include "motor_estado.h"
#include "motor_impressao.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_relogio.h"

#endif
