// The clock: wall-clock readings, instants, time stamps, ticks and poll timers.
#include "rtclock.h"

#include <sys/time.h>

#include <climits>
#include <cstddef>

// Reads the system's wall clock and turns it into packed decimal readings, second counts, 55 ms
// ticks and two kinds of timer. The timers never block: the caller starts one, keeps its record
// and polls it until it answers 1. Tick and execution counts are relative to bases shared by the
// whole process and set by the first call that needs them. Since everything follows the wall
// clock, setting the system time moves these values too.
uint16_t RTCLOCK_ms_divisor = 0;

namespace {

// Process-wide bases, taken on first use; unguarded by design (the only race
// is two threads taking a base in the same first second).
time_t g_tick_base = 0;
// Keeps the last good reading, which RTCLOCK_ticks uses again if the clock cannot be read.
struct timeval g_last_tick = {0, 0};
uint32_t g_exec_base_s = 0;
uint16_t g_exec_base_ms = 0;

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Packs two decimal digits into one byte, so 26 becomes 0x26; v must be 0 to 99.
unsigned char to_bcd(int v) { return static_cast<unsigned char>((v / 10) * 16 + v % 10); }

// Runs from 0 to 999 and starts over each second, so callers can compare readings for change but
// not for order.
int millisecond_counter() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  return static_cast<int>(tv.tv_usec / 1000);
}

}  // namespace

extern "C" {

void RTCLOCK_le(unsigned char leitura[6]) {
  time_t now = ::time(nullptr);
  struct tm tm;
  ::localtime_r(&now, &tm);
  leitura[0] = to_bcd(tm.tm_mday);
  leitura[1] = to_bcd(tm.tm_mon + 1);
  leitura[2] = to_bcd(tm.tm_year % 100);
  leitura[3] = to_bcd(tm.tm_hour);
  leitura[4] = to_bcd(tm.tm_min);
  leitura[5] = to_bcd(tm.tm_sec);
}

RTCLOCK_momento RTCLOCK_instante(void) {
  unsigned char r[6];
  RTCLOCK_le(r);
  return RTCLOCK_calc_momento(r);
}

RTCLOCK_momento RTCLOCK_tempo_sistema(unsigned char* leitura) {
  unsigned char r[6];
  RTCLOCK_le(r);
  if (leitura != nullptr) {
    for (int i = 0; i < 6; ++i) leitura[i] = r[i];
  }
  return RTCLOCK_calc_momento(r);
}

int64_t RTCLOCK_time(int64_t* t) {
  int64_t v = RTCLOCK_instante() + 315464400;
  if (t != nullptr) *t = v;
  return v;
}

void RTCLOCK_ftime(RTCLOCK_ftime_reg* reg) {
  if (reg == nullptr) return;
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  time_t s = tv.tv_sec;
  struct tm tm;
  ::localtime_r(&s, &tm);
  int64_t y = tm.tm_year + 1900 - 1996;
  int64_t days = 0;
  if (y >= 0) {
    days = y * 365;
    // Adds one day for each leap year already past, 1996 included: 2026 gives y = 30 and 29 / 4 +
    // 1 = 8 days. The current year's leap day is added below, from March on. 14/12/2026 is thus
    // 10950 + 8 + 334 + 14 = day 11306, with 1 January 1996 as day 1.
    if (y > 0) days += (y - 1) / 4 + 1;
    days += kDaysBeforeMonth[tm.tm_mon] + tm.tm_mday;
    if (y % 4 == 0 && tm.tm_mon + 1 > 2) days += 1;
  }
  int64_t secs = ((days * 24 + tm.tm_hour) * 60 + tm.tm_min) * 60 + tm.tm_sec;
  reg->segundos = static_cast<uint32_t>(secs);
  reg->milisegundos = static_cast<uint16_t>(tv.tv_usec / 1000);
}

void RTCLOCK_ftime_exec(RTCLOCK_ftime_reg* reg) {
  if (reg == nullptr) return;
  RTCLOCK_ftime(reg);
  // Zero means the base is not taken yet; the first call therefore answers 0 seconds.
  if (g_exec_base_s == 0) {
    g_exec_base_s = reg->segundos;
    g_exec_base_ms = reg->milisegundos;
  }
  reg->segundos -= g_exec_base_s;
}

int64_t RTCLOCK_ticks(void) {
  struct timeval tv;
  if (::gettimeofday(&tv, nullptr) == 0) {
    if (g_tick_base == 0) g_tick_base = tv.tv_sec;
    // A clock set back before the base counts as 0 seconds, so the tick count can fall but is
    // never negative.
    g_last_tick.tv_sec = tv.tv_sec > g_tick_base ? tv.tv_sec - g_tick_base : 0;
    g_last_tick.tv_usec = tv.tv_usec;
  }
  return (static_cast<int64_t>(g_last_tick.tv_sec) * 1000 + g_last_tick.tv_usec / 1000) / 55;
}

void RTCLOCK_retardo_comeca(RTCLOCK_retardo* d, uint16_t ticks) {
  if (d == nullptr) return;
  // The wait is held in one byte and capped at 250 ticks, about 13.75 seconds.
  d->esperar = static_cast<uint8_t>(ticks > 250 ? 250 : ticks);
  d->inicio = static_cast<int32_t>(RTCLOCK_ticks());
  d->vistos = 0;
}

int RTCLOCK_retardo_terminou(RTCLOCK_retardo* d) {
  if (d == nullptr) return 1;
  if (d->esperar > 250) d->esperar = 250;
  if (d->esperar == 0) return 1;
  int64_t now = RTCLOCK_ticks();
  if (d->inicio > now) {
    // The tick count went backwards: wait only for what was not yet seen.
    if (d->vistos >= d->esperar) return 1;
    // With 20 ticks to wait and 12 seen, 8 remain, counted from tick 0. As the count is never
    // negative, this branch cannot be taken again for the same wait.
    d->esperar = static_cast<uint8_t>(d->esperar - d->vistos);
    d->inicio = 0;
    return 0;
  }
  int64_t elapsed = now - d->inicio;
  if (elapsed >= d->esperar) return 1;
  // Fits the byte because elapsed is below esperar here. Only polls update it, so time since the
  // last poll is not credited if the clock goes back.
  d->vistos = static_cast<uint8_t>(elapsed);
  return 0;
}

int RTCLOCK_le_contador_0(void) { return millisecond_counter(); }

int RTCLOCK_ms_le_contador(void) {
  if (RTCLOCK_ms_divisor == 0) RTCLOCK_ms_divisor = 1;
  return millisecond_counter();
}

void RTCLOCK_1mstimer_inicia(RTCLOCK_1mstimer* t, int n) {
  if (t == nullptr) return;
  // The first change of the millisecond may come at once, so n counts assure only n - 1 full
  // milliseconds; a count of 1 could expire with no wait.
  if (n <= 1) n = 2;
  if (n > INT16_MAX) n = INT16_MAX;  // the count is 16 bits wide
  t->contador = static_cast<int16_t>(n);
  t->ultimo = static_cast<uint16_t>(millisecond_counter());
}

int RTCLOCK_1mstimer_estourou(RTCLOCK_1mstimer* t) {
  if (t == nullptr || t->contador == 0) return 1;
  uint16_t now = static_cast<uint16_t>(millisecond_counter());
  if (now == t->ultimo) return 0;
  // Each poll takes off at most one, however many milliseconds went by, so sparse polling
  // lengthens the wait. Once at 0 the timer keeps answering 1.
  if (--t->contador == 0) return 1;
  t->ultimo = now;
  return 0;
}

void RTCLOCK_encerra_leitor(void) {}

// As with asctime_r, buf must have room for at least 26 bytes.
char* RTCLOCK_asctime(const struct tm* tm, char* buf) { return ::asctime_r(tm, buf); }
char* RTCLOCK_ctime(const time_t* t, char* buf) { return ::ctime_r(t, buf); }
struct tm* RTCLOCK_gmtime(const time_t* t, struct tm* out) { return ::gmtime_r(t, out); }
struct tm* RTCLOCK_localtime(const time_t* t, struct tm* out) { return ::localtime_r(t, out); }

struct tm* RTCLOCK_agora_gmtime(struct tm* out) {
  time_t now = ::time(nullptr);
  return RTCLOCK_gmtime(&now, out);
}

struct tm* RTCLOCK_agora_localtime(struct tm* out) {
  time_t now = ::time(nullptr);
  return RTCLOCK_localtime(&now, out);
}

}  // extern "C"

// The sizes leave no room for padding; a 4-byte and a 2-byte field would otherwise normally take 8
// bytes.
static_assert(sizeof(RTCLOCK_ftime_reg) == 6);
static_assert(sizeof(RTCLOCK_retardo) == 6);
static_assert(offsetof(RTCLOCK_retardo, esperar) == 4);
static_assert(sizeof(RTCLOCK_1mstimer) == 4);
