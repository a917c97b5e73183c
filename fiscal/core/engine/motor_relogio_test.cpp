/*
 * Checks the engine clock and its date helpers against hand-built records and a system clock set
 * by the test. Records from registro go straight to the unit, century and validity helpers, while
 * the tests that depend on the current time call yvtest::fakeclock_set first. The engine keeps
 * motor_ctx and motor_papel as globals, so the fixture resets both before each test; afterwards it
 * clears the fake clock and restores motor_papel, which keeps a changed pivot from reaching the
 * next test.
 */
#include "motor_relogio.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakeclock.hpp"
#include "motor_papeis.h"

namespace {

// Takes plain numbers from 0 to 99 and packs each as BCD, 26 becoming 0x26. The century is the
// ordinal one, so 1996 and 2000 are both 20 and 2001 is 21. The last two fields are zero; a test
// that expects summer time sets verao itself.
motor_relogio registro(int seculo, int ano, int mes, int dia, int h, int m, int s) {
  auto b = [](int v) { return static_cast<unsigned char>((v / 10) << 4 | (v % 10)); };
  return {b(seculo), b(ano), b(mes), b(dia), b(h), b(m), b(s), 0, 0};
}

class MotorRelogio : public ::testing::Test {
 protected:
  void SetUp() override {
    motor_ctx = {};
    motor_papel = motor_papeis_base;
  }
  void TearDown() override {
    yvtest::fakeclock_clear();
    motor_papel = motor_papeis_base;
  }
};

}  // namespace

TEST_F(MotorRelogio, Units) {
  struct Case { motor_relogio r; uint32_t u; };
  // 29 February 1996 is day 60: 60 x 43200 + 12 x 1800 = 2613600. Three seconds count as one unit
  // because the division drops the odd second, and 1995 gives 0.
  const Case cases[] = {
      {registro(20, 96, 1, 1, 0, 0, 0), 43200u},
      {registro(20, 96, 2, 29, 12, 0, 0), 2613600u},
      {registro(20, 96, 3, 1, 0, 0, 0), 2635200u},
      {registro(20, 96, 1, 1, 0, 0, 3), 43201u},
      {registro(20, 95, 12, 31, 23, 59, 59), 0u},
      // 2000 is written as century 0x20 with year 00; 1 January 2000 is
      // 4 x 365 + 1 leap day + 1 days from the start of 1996.
      {registro(20, 0, 1, 1, 0, 0, 0), (4 * 365 + 1 + 1) * 43200u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(motor_tempo_em_unidades(&c.r), c.u);
  }
}

TEST_F(MotorRelogio, ReadsTheSystemClock) {
  yvtest::fakeclock_set(15, 12, 2026, 23, 30, 7);
  motor_relogio r;
  EXPECT_EQ(motor_le_relogio(&r), 0);
  motor_relogio esperado = registro(21, 26, 12, 15, 23, 30, 7);
  // Compares every byte, so the summer-time field must be zero as well.
  EXPECT_EQ(std::memcmp(&r, &esperado, sizeof r), 0);
  EXPECT_EQ(motor_seculo_do_ano(&r), 0x20);
  unsigned char d[3];
  motor_pega_data(d, &r);
  EXPECT_EQ(d[0], 0x15);
  EXPECT_EQ(d[1], 0x12);
  EXPECT_EQ(d[2], 0x26);
  // motor_agora takes a reading of its own, so equality needs both to fall in the same 2-second
  // unit.
  EXPECT_EQ(motor_agora(), motor_tempo_em_unidades(&r));
}

// Summer time moves the clock one hour ahead, across midnight and the year.
TEST_F(MotorRelogio, SummerTimeFlagFile) {
  yvtest::fakeclock_set(31, 12, 2026, 23, 30, 0);
  EXPECT_EQ(motor_entra_horario_verao(), 0);
  EXPECT_EQ(motor_arq_existe("", MOTOR_ARQ_VERAO), 1);
  motor_relogio r;
  motor_le_relogio(&r);
  motor_relogio esperado = registro(21, 27, 1, 1, 0, 30, 0);
  esperado.verao = 1;
  EXPECT_EQ(std::memcmp(&r, &esperado, sizeof r), 0);
  // Also the cleanup: the flag is a file, which TearDown does not remove, and left behind it would
  // put later readings an hour ahead.
  EXPECT_EQ(motor_sai_horario_verao(), 0);
  motor_le_relogio(&r);
  EXPECT_EQ(r.verao, 0);
  EXPECT_EQ(r.hora, 0x23);
}

TEST_F(MotorRelogio, CenturyOfTheYear) {
  motor_relogio a = registro(20, 99, 1, 1, 0, 0, 0), b = registro(20, 0, 1, 1, 0, 0, 0),
                c = registro(21, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(motor_seculo_do_ano(&a), 0x19);
  EXPECT_EQ(motor_seculo_do_ano(&b), 0x20);
  EXPECT_EQ(motor_seculo_do_ano(&c), 0x20);
}

// Two-digit years are read in the hundred years around the clock's year,
// so the dates of 2041 order after those of 2040 and those of 2100 after
// 2099's; a variant with its own pivot sets only the number.
TEST_F(MotorRelogio, DateOrderAroundTheClockYear) {
  struct Case { int ano_relogio; unsigned char a[3]; unsigned char b[3]; int r; };
  const Case cases[] = {
      {2026, {0x01, 0x01, 0x26}, {0x31, 0x12, 0x20}, 1},   // 2026 after 2020
      {2026, {0x01, 0x01, 0x40}, {0x31, 0x12, 0x99}, 1},   // 2040 after 1999
      {2026, {0x01, 0x01, 0x76}, {0x01, 0x01, 0x75}, -1},  // 1976 before 2075
      {2026, {0x15, 0x03, 0x26}, {0x14, 0x03, 0x26}, 1},
      {2026, {0x15, 0x02, 0x26}, {0x14, 0x03, 0x26}, -1},
      {2026, {0x15, 0x03, 0x26}, {0x15, 0x03, 0x26}, 0},
      {2041, {0x01, 0x01, 0x41}, {0x31, 0x12, 0x40}, 1},   // 2041 after 2040
      {2100, {0x01, 0x01, 0x00}, {0x31, 0x12, 0x99}, 1},   // 2100 after 2099
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ano_relogio);
    yvtest::fakeclock_set(1, 6, c.ano_relogio, 12, 0, 0);
    EXPECT_EQ(motor_compara_data(c.a, c.b), c.r);
    // The swapped call must give the opposite sign, and 0 for equal dates.
    EXPECT_EQ(motor_compara_data(c.b, c.a), -c.r);
  }
  yvtest::fakeclock_set(1, 6, 2041, 12, 0, 0);
  EXPECT_EQ(motor_ano_completo(41), 2041);
  // 91 lies exactly 50 years back from 2041, the farthest a year may be before it moves to the
  // next century.
  EXPECT_EQ(motor_ano_completo(91), 1991);
  // With a pivot the clock is no longer consulted: 30 and 90 lie below 91 and become 2030 and
  // 2090, while 95 becomes 1995.
  motor_papel.ano_virada = 91;
  const unsigned char y30[3] = {0x01, 0x01, 0x30}, y95[3] = {0x01, 0x01, 0x95};
  EXPECT_EQ(motor_compara_data(y30, y95), 1);
  EXPECT_EQ(motor_ano_completo(90), 2090);
}

TEST_F(MotorRelogio, TimeOrderAndValidity) {
  const unsigned char a[2] = {0x10, 0x30}, b[2] = {0x10, 0x31};
  EXPECT_EQ(motor_compara_hora(a, b), -1);
  EXPECT_EQ(motor_compara_hora(b, a), 1);
  EXPECT_EQ(motor_compara_hora(a, a), 0);
  struct Case { motor_relogio r; int ok; };
  const Case cases[] = {
      {registro(21, 24, 2, 29, 0, 0, 0), 1},
      {registro(21, 26, 2, 29, 0, 0, 0), 0},
      {registro(21, 26, 4, 31, 0, 0, 0), 0},
      {registro(21, 26, 13, 1, 0, 0, 0), 0},
      {registro(21, 26, 1, 0, 0, 0, 0), 0},
      {registro(21, 26, 1, 1, 24, 0, 0), 0},
      {registro(21, 26, 1, 1, 23, 60, 0), 0},
      {registro(21, 26, 1, 1, 23, 59, 59), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(motor_data_hora_valida(&c.r), c.ok);
  motor_relogio ruim = registro(21, 26, 1, 1, 0, 0, 0);
  // A low digit of A is not BCD, so the record is refused before its day is decoded.
  ruim.dia = 0x1A;
  EXPECT_EQ(motor_data_hora_valida(&ruim), 0);
}
