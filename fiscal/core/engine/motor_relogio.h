// The engine clock: the clock record read from the system clock (one hour
// ahead while summer time is on), clock units of 2 seconds counted from
// 1 January 1996, and the date and time helpers of the other engine routines.
#ifndef YV_MOTOR_RELOGIO_H
#define YV_MOTOR_RELOGIO_H

#include <cstdint>

#include "motor_estado.h"

// Fills the record from the system clock, its whole year included; summer
// time follows flag file 4 of the loaded directory. 0; 1 when the clock is
// past 2267, where the clock units (and the Z deadline) would wrap, or
// before year 1: the record is then all zero, which no helper takes for a
// date (0 units).
int motor_le_relogio(motor_relogio* r);
// 1 when the system clock reads as a record (motor_le_relogio answers 0).
int motor_relogio_legivel();
// Century number and two-digit year of a whole year into the record: 1, or
// 0 (the record untouched) for a year the clock does not hold.
int motor_relogio_poe_ano(motor_relogio* r, long long ano);
// The current time in clock units.
uint32_t motor_agora();
// The record in clock units, by the Gregorian calendar; 0 before 1996
// (1 January 1996 00:00:00 is 43200).
uint32_t motor_tempo_em_unidades(const motor_relogio* r);
// The first two digits of the record's year as one BCD byte (0x19, 0x20, 0x21).
unsigned char motor_seculo_do_ano(const motor_relogio* r);
// Day, month, two-digit year of the record.
void motor_pega_data(unsigned char* dest, const motor_relogio* r);
// The four-digit year of a two-digit one: the year with those digits from
// 50 years before the clock's year to 49 after it; under a variant's pivot
// (motor_papel.ano_virada) years below it are 20yy.
int motor_ano_completo(int ano2);
// 3-byte dates (day, month, two-digit year): 1, 0 or -1.
int motor_compara_data(const unsigned char* a, const unsigned char* b);
int motor_compara_data_base(const unsigned char* a, const unsigned char* b);
// Hour and minute (2 BCD bytes): 1, 0 or -1.
int motor_compara_hora(const unsigned char* a, const unsigned char* b);
// 1 when month, day, hour, minute and second are valid (29 February in the
// leap years of the record's whole year).
int motor_data_hora_valida(const motor_relogio* r);
// 55 ms ticks since the last working-memory reset (the tick origin).
uint32_t motor_ticks();
// Takes the current tick reading as the origin.
void motor_reinicia_ticks();
// Create or remove flag file 4 of the loaded directory; 0, or 1 on failure.
int motor_entra_horario_verao();
int motor_sai_horario_verao();

#endif
