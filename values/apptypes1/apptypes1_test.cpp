// The current date and time come from the clock reading, in the process's
// date encoding; the setters leave the clock alone.
#include "apptypes1.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakeclock.hpp"

TEST(Apptypes1, ReadsTheClock) {
  yvtest::fakeclock_set(29, 2, 2024, 9, 5, 7);
  DATAC d;
  char s[16];
  DATAC_formato = 1;
  DATAC_le(&d);
  EXPECT_EQ(d.b[2] >> 7, 1);
  EXPECT_STREQ(DATAC_edita4(s, &d), "29/02/2024");
  DATAC_formato = 0;
  DATAC_le(&d);
  EXPECT_EQ(DATAC_ulong(&d), 290224u);
  EXPECT_EQ(DATAC_ano1(&d), 2024);

  unsigned char rec[3] = {0xEE, 0, 0};  // a HORAC at an odd offset of a record
  HORAC_le(reinterpret_cast<HORAC*>(rec + 1));
  EXPECT_EQ(rec[0], 0xEE);
  EXPECT_EQ(rec[1] | rec[2] << 8, 905);
  HHMMSS t;
  HHMMSS_le(&t);
  EXPECT_STREQ(HHMMSS_edita(s, &t), " 9:05:07");

  yvtest::fakeclock_set(1, 1, 1999, 23, 59, 0);
  DATAC_le(&d);
  EXPECT_STREQ(DATAC_edita4(s, &d), "01/01/1999");
  DATAC_acerta(&d);
  HORAC h = 0;
  HORAC_acerta(&h);
  HHMMSS_acerta(&t);
  HORAC_le(&h);
  EXPECT_EQ(h, 2359);
  yvtest::fakeclock_clear();
}

TEST(Apptypes1, NullDestinationsAreLeftAlone) {
  yvtest::fakeclock_set(29, 2, 2024, 9, 5, 7);
  EXPECT_EQ(DATAC_le(nullptr), nullptr);
  EXPECT_EQ(HORAC_le(nullptr), nullptr);
  EXPECT_EQ(HHMMSS_le(nullptr), nullptr);
}
