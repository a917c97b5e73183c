// The emulation engine of a fiscal printer, linked into the simulated-printer
// driver and the receipt-printer emulator libraries: one header for all of it.
//
//   motor_bcd.h       packed-BCD toolkit and the number parser
//   motor_estado.h    state files, the working memory (motor_mt) with its
//                     checksum, the engine context (motor_ctx)
//   motor_relogio.h   clock record, clock units, date helpers
//   motor_porta.h     the printer port (null printer as the base class)
//   motor_impressao.h line output, templates, the document frame
//   motor_papeis.h    role functions that engine variants replace or extend
//   motor_comandos.h  guarded executor, dispatcher and its table, common checks
//   motor_mf.h        fiscal memory: counters, events, day records, taxpayers
//   motor_programacao.h  identity file, programming commands and file, resets
//
// A variant of the engine (an emulator library) changes only two things at
// start-up: the installed port (motor_instala_porta) and entries of
// motor_papel; everything else is shared code.
#ifndef YV_MOTOR_H
#define YV_MOTOR_H

#include "motor_bcd.h"
#include "motor_comandos.h"
#include "motor_estado.h"
#include "motor_impressao.h"
#include "motor_mf.h"
#include "motor_papeis.h"
#include "motor_porta.h"
#include "motor_programacao.h"
#include "motor_relogio.h"

#endif
