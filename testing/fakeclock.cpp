// Replaces RTCLOCK_le and RTCLOCK_agora_localtime of the clock library for
// the test program that links it.
#include "fakeclock.hpp"

#include <ctime>

#include "rtclock.h"
#include "rtclock0.h"

namespace {
bool g_set = false;
struct tm g_tm = {};

unsigned char bcd(int v) { return static_cast<unsigned char>((v / 10) * 16 + v % 10); }
}  // namespace

namespace yvtest {

void fakeclock_set(int day, int month, int year, int hour, int minute, int second) {
  g_tm = {};
  g_tm.tm_mday = day;
  g_tm.tm_mon = month - 1;
  g_tm.tm_year = year - 1900;
  g_tm.tm_hour = hour;
  g_tm.tm_min = minute;
  g_tm.tm_sec = second;
  g_tm.tm_isdst = 0;
  g_set = true;
}

void fakeclock_advance(int seconds) {
  g_tm.tm_sec += seconds;
  time_t t = timegm(&g_tm);
  gmtime_r(&t, &g_tm);
}

void fakeclock_clear() { g_set = false; }

}  // namespace yvtest

extern "C" __attribute__((visibility("default"))) void RTCLOCK_le(unsigned char leitura[6]) {
  struct tm tm;
  if (g_set) {
    tm = g_tm;
  } else {
    time_t now = time(nullptr);
    localtime_r(&now, &tm);
  }
  leitura[0] = bcd(tm.tm_mday);
  leitura[1] = bcd(tm.tm_mon + 1);
  leitura[2] = bcd(tm.tm_year % 100);
  leitura[3] = bcd(tm.tm_hour);
  leitura[4] = bcd(tm.tm_min);
  leitura[5] = bcd(tm.tm_sec);
}

// The same reading with its whole year, for readers that must not go
// through a two-digit year.
extern "C" __attribute__((visibility("default"))) struct tm* RTCLOCK_agora_localtime(struct tm* out) {
  if (!g_set) {
    time_t now = time(nullptr);
    return localtime_r(&now, out);
  }
  *out = g_tm;
  return out;
}
