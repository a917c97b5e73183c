// Clock and instants: date arithmetic, ticks, delays and poll timers.
#include "rtclock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

RTCLOCK_momento instant(unsigned char d, unsigned char m, unsigned char y, unsigned char h,
                        unsigned char mi, unsigned char s) {
  const unsigned char r[6] = {d, m, y, h, mi, s};
  return RTCLOCK_calc_momento(r);
}

}  // namespace

TEST(Rtclock, InstantOfReadings) {
  EXPECT_EQ(instant(0x01, 0x01, 0x80, 0, 0, 0), 86400);
  EXPECT_EQ(instant(0x31, 0x12, 0x99, 0x23, 0x59, 0x59), 7305LL * 86400 + 86399);
  // Year 41 is 1941: before the origin, only the seconds of the day remain.
  EXPECT_EQ(instant(0x15, 0x06, 0x41, 0x01, 0x00, 0x05), 3605);
}

// Two-digit years below 41 are 20yy; 41 and above are 19yy; 100+ is 19yy.
TEST(Rtclock, TwoDigitYearPivot) {
  struct Case { int yy; int full; };
  const Case cases[] = {{0, 2000}, {40, 2040}, {41, 1941}, {99, 1999}, {100, 2000}, {123, 2023}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yy);
    EXPECT_EQ(RTCLOCK_ano_com_quatro(c.yy), c.full);
  }
  EXPECT_EQ(RTCLOCK_ano_da_virada(), 41);
}

TEST(Rtclock, DayNumbersAcrossLeapDays) {
  EXPECT_EQ(RTCLOCK_yuliano(1, 3, 2000), RTCLOCK_yuliano(29, 2, 2000) + 1);
  EXPECT_EQ(RTCLOCK_yuliano(1, 1, 2001), RTCLOCK_yuliano(31, 12, 2000) + 1);
  // 2100 counts as leap: 29 February exists between 28 February and 1 March.
  EXPECT_EQ(RTCLOCK_yuliano(1, 3, 2100), RTCLOCK_yuliano(28, 2, 2100) + 2);
  EXPECT_EQ(RTCLOCK_yuliano(31, 12, 1979), 0);
}

// A month read from a damaged file must give a defined day number, not a read
// outside the month table.
TEST(Rtclock, OutOfRangeMonthIsBounded) {
  for (int m : {0, 13, 99, -5, 0x7FFFFFFF}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(RTCLOCK_yuliano(1, m, 2000), RTCLOCK_yuliano(1, 1, 2000));
  }
  EXPECT_EQ(instant(0x01, 0x99, 0x00, 0, 0, 0), RTCLOCK_yuliano(1, 1, 2000) * 86400);
}

TEST(Rtclock, TimeOffset) {
  int64_t out = 0;
  int64_t now = RTCLOCK_time(&out);
  EXPECT_EQ(now, out);
  EXPECT_NEAR(static_cast<double>(now - RTCLOCK_instante()), 315464400.0, 2.0);
}

TEST(Rtclock, ReadingMatchesLocalTime) {
  unsigned char r[6];
  RTCLOCK_momento m = RTCLOCK_tempo_sistema(r);
  EXPECT_EQ(m, RTCLOCK_calc_momento(r));
  for (int i = 0; i < 6; ++i) {
    EXPECT_LE(r[i] & 0x0F, 9) << i;
    EXPECT_LE(r[i] >> 4, 9) << i;
  }
  EXPECT_GE(r[1], 0x01);
  EXPECT_LE(r[1], 0x12);
  EXPECT_EQ(RTCLOCK_tempo_sistema(nullptr) / 86400, m / 86400);
}

TEST(Rtclock, TimeStamps) {
  RTCLOCK_ftime_reg a{}, b{};
  RTCLOCK_ftime(&a);
  EXPECT_LT(a.milisegundos, 1000);
  // The 1996 origin is 16 years (4 leap days) after 1980.
  int64_t since1980 = RTCLOCK_instante();
  EXPECT_NEAR(static_cast<double>(since1980 - a.segundos), (16 * 365 + 4) * 86400.0, 2.0);
  RTCLOCK_ftime_exec(&b);
  RTCLOCK_ftime_exec(&b);
  EXPECT_LE(b.segundos, 1u);
}

TEST(Rtclock, FirstTicksAreSmall) {
  int64_t t = RTCLOCK_ticks();
  EXPECT_GE(t, 0);
  EXPECT_LE(t, 18 + 20);  // the base is taken at the first reading of the process
}

TEST(Rtclock, DelayLimits) {
  RTCLOCK_retardo d{};
  RTCLOCK_retardo_comeca(&d, 0);
  EXPECT_EQ(RTCLOCK_retardo_terminou(&d), 1);
  RTCLOCK_retardo_comeca(&d, 300);
  EXPECT_EQ(d.esperar, 250);
  EXPECT_EQ(RTCLOCK_retardo_terminou(&d), 0);
  RTCLOCK_retardo_comeca(&d, 0xFFFF);
  EXPECT_EQ(d.esperar, 250);
  RTCLOCK_retardo_comeca(&d, 1);
  while (RTCLOCK_retardo_terminou(&d) == 0) {
  }
  SUCCEED();
}

// A tick count that went backwards waits only for the ticks not yet seen.
TEST(Rtclock, DelayAfterTickCountWentBack) {
  RTCLOCK_retardo d{};
  d.inicio = 0x7FFFFFF0;
  d.esperar = 10;
  d.vistos = 4;
  EXPECT_EQ(RTCLOCK_retardo_terminou(&d), 0);
  EXPECT_EQ(d.esperar, 6);
  EXPECT_EQ(d.inicio, 0);
  d.inicio = 0x7FFFFFF0;
  d.vistos = 6;
  EXPECT_EQ(RTCLOCK_retardo_terminou(&d), 1);
}

TEST(Rtclock, MillisecondTimer) {
  RTCLOCK_1mstimer t{};
  for (int n : {0, 1}) {
    RTCLOCK_1mstimer_inicia(&t, n);
    EXPECT_EQ(t.contador, 2);
  }
  RTCLOCK_1mstimer_inicia(&t, 1000000);
  EXPECT_EQ(t.contador, INT16_MAX);
  t.contador = 0;
  EXPECT_EQ(RTCLOCK_1mstimer_estourou(&t), 1);
  RTCLOCK_1mstimer_inicia(&t, 3);
  int polls = 0;
  while (RTCLOCK_1mstimer_estourou(&t) == 0) ++polls;
  EXPECT_GT(polls, 0);
  RTCLOCK_ms_divisor = 0;
  int ms = RTCLOCK_ms_le_contador();
  EXPECT_EQ(RTCLOCK_ms_divisor, 1);
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 1000);
  EXPECT_LT(RTCLOCK_le_contador_0(), 1000);
}

TEST(Rtclock, ReentrantConversions) {
  time_t t = 0;
  struct tm tm;
  ASSERT_NE(RTCLOCK_gmtime(&t, &tm), nullptr);
  EXPECT_EQ(tm.tm_year, 70);
  char buf[64];
  ASSERT_NE(RTCLOCK_asctime(&tm, buf), nullptr);
  EXPECT_STREQ(buf, "Thu Jan  1 00:00:00 1970\n");
  ASSERT_NE(RTCLOCK_ctime(&t, buf), nullptr);
  ASSERT_NE(RTCLOCK_agora_localtime(&tm), nullptr);
  EXPECT_GE(tm.tm_year, 120);
  ASSERT_NE(RTCLOCK_agora_gmtime(&tm), nullptr);
  RTCLOCK_encerra_leitor();
}
