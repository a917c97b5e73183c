// Packed-BCD digits, the clock steps and the date texts of the fiscal reports: routines that
// need no fiscal log, shared by the drivers (through rotinas.hpp) and by the
// store-server client, which builds them in as they are.
#ifndef YV_ROTINAS_BCD_HPP
#define YV_ROTINAS_BCD_HPP

#include <cstdint>
#include <ctime>
#include <string_view>

namespace rotinas {

// ---- Packed BCD ----

// 0..99 as one packed-BCD byte.
unsigned char int_para_bcd(int valor);
// Plus or minus one in BCD, wrapping 99 -> 00 and 00 -> 99.
unsigned char incrementa_bcd(unsigned char bcd);
unsigned char decrementa_bcd(unsigned char bcd);
// The value of one packed-BCD byte.
int bcd_para_int(unsigned char bcd);
// The value of the four decimal digits of a 16-bit packed BCD, most
// significant nibble first (0x1234 -> 1234); nibbles above 9 count with
// their value.
int bcd_para_inteiro(uint16_t bcd);

// Days of the month 1..12 of a two-digit year: February has 29 when the year
// is divisible by 4 (the printers' calendar); 31 outside 1..12.
int dias_no_mes(int mes, int ano2);

// Whether n packed-BCD bytes hold only decimal digits (no nibble above 9).
bool bcd_valido(const unsigned char* bcd, int n);

// Whether three packed-BCD bytes (day, month, two-digit year) are a day of
// the printers' calendar: every nibble a digit, month 1..12, day 1 to the
// month's length. Null is no date.
bool data_bcd_valida(const unsigned char data[3]);
// The same for six bytes (day, month, two-digit year, hour, minute,
// second): a valid date, hour 0..23, minute and second 0..59.
bool data_hora_bcd_valida(const unsigned char data_hora[6]);

// A date ddmmyy and a time hhmmss as the printers answer them in digits,
// packed into the six bytes above only when both are exactly six digits and
// a moment of that calendar; false, and nothing written, otherwise.
bool digitos_data_hora_bcd(unsigned char destino[6], std::string_view ddmmaa, std::string_view hhmmss);
// A text date DDMMYYYY, or DDMMYYYYhhmmss, the same way (midnight for a
// date alone; the century digits must be digits too).
bool data_texto_valida(std::string_view texto);

// Six packed-BCD bytes: day, month, two-digit year, hour, minute, second.
// Adds or subtracts n seconds in place, carrying through minutes, one hour,
// days, months and years; exact for n below 3600 (the clock corrections
// move a few hundred seconds at most). n = 0 changes nothing.
void soma_segundos_bcd(unsigned char data_hora[6], unsigned n);
void subtrai_segundos_bcd(unsigned char data_hora[6], unsigned n);

// ---- Dates ----

// Four packed-BCD bytes: day, month and the year as one 16-bit value
// (0x20, 0x21: 2021). True with t the local time of that day at 00:00:00,
// standard time, out-of-range days and months normalised by the calendar
// (31/02 is early March); false, t 0, when the conversion fails. Any second
// may be a midnight (0 is 01/01/1970 in UTC), so none stands for failure.
bool data_bcd_para_time(const unsigned char data[4], std::time_t& t);

// A date text ddmmyy, dd/mm/yy, ddmmyyyy or dd/mm/yyyy (digits, "/" only at
// positions 2 and 5) as data_bcd_para_time does; false, t 0, for a null
// text or any other form. A two-digit year below 41 is 20yy, else 19yy, the
// clock library's pivot.
bool texto_data_para_time(const char* texto, std::time_t& t);

}  // namespace rotinas

#endif
