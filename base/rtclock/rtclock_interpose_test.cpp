// The clock library reaches RTCLOCK_calc_momento and RTCLOCK_le through the
// dynamic linker: a program's own definitions replace them everywhere.
#include <gtest/gtest.h>

#include "fakeclock.hpp"
#include "rtclock.h"

extern "C" __attribute__((visibility("default"))) RTCLOCK_momento RTCLOCK_calc_momento(
    const unsigned char leitura[6]) {
  return 1000000 + leitura[5];
}

TEST(RtclockInterpose, ProgramDefinitionsWin) {
  yvtest::fakeclock_set(1, 1, 1980, 0, 0, 0x07);
  EXPECT_EQ(RTCLOCK_instante(), 1000000 + 0x07);
  yvtest::fakeclock_advance(3);
  EXPECT_EQ(RTCLOCK_tempo_sistema(nullptr), 1000000 + 0x10);  // BCD of 10 seconds
  EXPECT_EQ(RTCLOCK_time(nullptr), 1000000 + 0x10 + 315464400);
}
