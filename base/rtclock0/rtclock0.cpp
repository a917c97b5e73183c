// Date arithmetic of the clock: readings to instants, day numbers, two-digit years.
#include "rtclock0.h"

namespace {

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int bcd(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }

}  // namespace

extern "C" {

int RTCLOCK_ano_da_virada(void) { return 41; }

int RTCLOCK_ano_com_quatro(int ano) {
  // Compared as full years so that values of 100 and more fall to 19yy.
  return ano + 1900 < RTCLOCK_ano_da_virada() + 1900 ? 2000 + ano : 1900 + ano;
}

int64_t RTCLOCK_yuliano(int dia, int mes, int ano) {
  int64_t y = static_cast<int64_t>(ano) - 1980;
  if (y < 0) return 0;
  int64_t days = y * 365;
  if (y > 0) days += (y - 1) / 4 + 1;
  days += dia;
  // Dates come from files and devices: a month outside 1-12 must not read
  // beyond the table. It counts no days before it and no leap day.
  if (mes >= 1 && mes <= 12) {
    days += kDaysBeforeMonth[mes - 1];
    if (y % 4 == 0 && mes > 2) days += 1;
  }
  return days;
}

RTCLOCK_momento RTCLOCK_calc_momento(const unsigned char leitura[6]) {
  int ano = RTCLOCK_ano_com_quatro(bcd(leitura[2]));
  int64_t day = RTCLOCK_yuliano(bcd(leitura[0]), bcd(leitura[1]), ano);
  return day * 86400 + bcd(leitura[3]) * 3600 + bcd(leitura[4]) * 60 + bcd(leitura[5]);
}

}  // extern "C"
