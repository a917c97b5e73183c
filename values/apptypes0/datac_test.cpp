// Dates and times: both DATAC encodings, calendar arithmetic, day numbers,
// edits, and damaged dates as files and XML deliver them.
#include "datac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rtclock0.h"

namespace {

// Builds a date in the encoding given by enc (0 decimal, 1 packed), so a test can name the
// encoding itself instead of depending on the process-wide DATAC_formato.
DATAC make(int enc, int d, int m, int y) {
  DATAC x;
  DATAC_fmt_monta(&x, enc, d, m, y);
  return x;
}

// Stores the low 24 bits of v, lowest byte first, with no check at all. That is how the tests get
// damaged dates into a DATAC as a file would hand them over.
DATAC raw(uint32_t v) {
  DATAC x;
  x.b[0] = static_cast<unsigned char>(v);
  x.b[1] = static_cast<unsigned char>(v >> 8);
  x.b[2] = static_cast<unsigned char>(v >> 16);
  return x;
}

// Shows the stored bytes in memory order, so a decimal value reads backwards: 251299 is 0x03D5A3
// and prints as "A3 D5 03".
std::string bytes(const DATAC& x) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X %02X %02X", x.b[0], x.b[1], x.b[2]);
  return s;
}

// The returned pointer is copied into the std::string before s goes out of scope, so the result
// owns its text. Ten characters and the NUL fit in the 16 bytes.
std::string ed4(const DATAC& x) {
  char s[16];
  return DATAC_edita4(s, &x);
}

// Sets DATAC_formato for one test and puts it back.
struct Formato {
  // The initializer list saves the old value before the body overwrites it. The destructor also
  // runs when a failed ASSERT leaves the test early, so the next test does not inherit this
  // encoding.
  explicit Formato(int f) : old(DATAC_formato) { DATAC_formato = f; }
  ~Formato() { DATAC_formato = old; }
  int32_t old;
};

}  // namespace

TEST(Datac, BothEncodingsOfOneDay) {
  DATAC dec = make(0, 25, 12, 1999), pk = make(1, 25, 12, 1999);
  EXPECT_EQ(bytes(dec), "A3 D5 03");
  // The packed value is 0x8F9F99: bit 23 marks the encoding, then 1999 << 9, 12 << 5 and 25 fill
  // the bits below it.
  EXPECT_EQ(bytes(pk), "99 9F 8F");
  for (const DATAC* d : {&dec, &pk}) {
    EXPECT_EQ(DATAC_dia(d), 25);
    EXPECT_EQ(DATAC_mes(d), 12);
    EXPECT_EQ(DATAC_ano1(d), 1999);
    EXPECT_EQ(DATAC_ano(d), 99);
    EXPECT_EQ(DATAC_valida(d), 1);
    EXPECT_EQ(DATAC_ulong(d), 251299u);
    EXPECT_EQ(DATAC_ddmmaa_igual(d, 251299), 1);
    EXPECT_EQ(ed4(*d), "25/12/1999");
    char s[16];
    EXPECT_STREQ(DATAC_edita(s, d), "25/12/99");
    EXPECT_STREQ(DATAC_edita_sep(s, d, '-'), "25-12-99");
    EXPECT_STREQ(DATAC_dtoa(s, d), "251299");
    EXPECT_STREQ(DATAC_dtoa_DDMMAAAA(s, d), "25121999");
  }
  // The two dates share no byte pattern, so comparison has to work on the calendar date and not on
  // the raw bytes.
  EXPECT_EQ(DATAC_compara(&dec, &pk), 0);
  EXPECT_EQ(DATAC_igual(&dec, &pk), 1);
  DATAC later = make(1, 26, 12, 1999);
  EXPECT_EQ(DATAC_compara(&dec, &later), -1);
  EXPECT_EQ(DATAC_compara(&later, &dec), 1);
}

TEST(Datac, ImpossibleDatesAndMarkers) {
  // The packed form refuses 30 February and becomes its null date, which still carries bit 23. The
  // decimal form below keeps 300224 as given, so there DATAC_nao_zero answers 1 while DATAC_valida
  // answers 0.
  DATAC pk = make(1, 30, 2, 2024);
  EXPECT_EQ(DATAC_nao_zero(&pk), 0);
  EXPECT_EQ(bytes(pk), "00 00 80");
  DATAC dec = make(0, 30, 2, 2024);
  EXPECT_EQ(DATAC_ulong(&dec), 300224u);
  EXPECT_EQ(DATAC_valida(&dec), 0);
  EXPECT_EQ(DATAC_nao_zero(&dec), 1);

  // Day, month and year made of one repeated digit give a marker: not null, not valid, and edited
  // with that digit in every place, the year's four included.
  DATAC marker = make(1, 99, 99, 99);
  EXPECT_EQ(bytes(marker), "09 00 A0");
  EXPECT_EQ(ed4(marker), "99/99/9999");
  EXPECT_EQ(DATAC_nao_zero(&marker), 1);
  EXPECT_EQ(DATAC_valida(&marker), 0);
  EXPECT_EQ(ed4(make(1, 33, 33, 33)), "33/33/3333");
  // 11/11/11 is a real date, and nothing repeated builds the null date.
  EXPECT_EQ(ed4(make(1, 11, 11, 11)), "11/11/0011");
  pk = make(1, 11, 11, 11);
  EXPECT_EQ(DATAC_valida(&pk), 1);
  // 13 and 100 are neither a real date nor a repeated digit, so they end as the null date, just as
  // 0 does.
  for (int v : {0, 13, 100}) {
    SCOPED_TRACE(v);
    DATAC x = make(1, v, v, v);
    EXPECT_EQ(DATAC_nao_zero(&x), 0);
  }
  DATAC zero = raw(0);
  EXPECT_EQ(DATAC_nao_zero(&zero), 0);
  EXPECT_EQ(DATAC_ano1(&zero), 0);
}

TEST(Datac, TwoDigitYearsAndTextReading) {
  // four tells whether the text carries a four-digit year, edit4 is the expected edited date, and
  // bit23 is the expected encoding mark. Two-digit years turn at 40: "010140" reads as 2040 and
  // "010141" as 1941.
  struct Case { int enc, four; const char* text; const char* edit4; uint32_t bit23; };
  const Case cases[] = {
      {0, 0, "010140", "01/01/2040", 0},   {0, 0, "010141", "01/01/1941", 0},
      {0, 0, "251299", "25/12/1999", 0},   {0, 0, "999999", "99/99/1999", 0},
      {1, 0, "251299", "25/12/1999", 1},   {1, 1, "25121999", "25/12/1999", 1},
      {0, 1, "31122024", "31/12/2024", 0}, {1, 1, "30022024", "00/00/0000", 1},
      {0, 0, "", "00/00/0000", 0},
      // A sign is no digit: such a text holds no date, in its own encoding.
      {0, 1, "-321", "00/00/0000", 0},     {0, 0, "-10124", "00/00/0000", 0},
      {1, 1, "-31122024", "00/00/0000", 1},
      // Past 64 bits atol saturated it into a date of its own: no date.
      {0, 0, "99999999999999999999", "00/00/0000", 0},
      {1, 1, "99999999999999999999", "00/00/0000", 1},
      // A digit more than the form's would be lost to the parts' modulo,
      // or to the decimal date's 23 bits: no date, never another one.
      {0, 0, "0311224", "31/12/2024", 0},  {0, 0, "1311224", "00/00/0000", 0},
      {1, 0, "1311224", "00/00/0000", 1},  {0, 0, "9999999", "00/00/0000", 0},
      {1, 1, "031122024", "31/12/2024", 1}, {1, 1, "131122024", "00/00/0000", 1},
      {0, 1, "131122024", "00/00/0000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DATAC d;
    DATAC_fmt_atod(&d, c.enc, c.four, c.text);
    EXPECT_EQ(ed4(d), c.edit4);
    // The top bit of the last byte is bit 23 of the value. It is checked for refused texts too,
    // since their null date must stay in the requested encoding.
    EXPECT_EQ(d.b[2] >> 7, static_cast<int>(c.bit23));
  }
  DATAC d;
  DATAC_fmt_atod(&d, 0, 0, "999999");
  // The decimal form keeps all six digits of 999999, although it is no calendar date and edits
  // with the year 1999.
  EXPECT_EQ(DATAC_ulong(&d), 999999u);
  DATAC_fmt_atod(&d, 0, 0, nullptr);
  EXPECT_EQ(DATAC_nao_zero(&d), 0);
  // The readers without an encoding argument take it from DATAC_formato, so from here on they must
  // build packed dates.
  Formato f(1);
  DATAC_atod_DDMMAAAA(&d, "01032000");
  EXPECT_EQ(d.b[2] >> 7, 1);
  EXPECT_EQ(ed4(d), "01/03/2000");
  DATAC_atod(&d, "010300");
  EXPECT_EQ(ed4(d), "01/03/2000");
}

TEST(Datac, ConvertsBetweenEncodings) {
  DATAC d = make(0, 25, 12, 1999);
  // The answer tells whether the date was changed: asking for the encoding it already has, or for
  // the unknown encoding 2, gives 0 and leaves it alone.
  EXPECT_EQ(DATAC_converteu_formato(&d, 0), 0);
  EXPECT_EQ(DATAC_converteu_formato(&d, 2), 0);
  EXPECT_EQ(DATAC_converteu_formato(&d, 1), 1);
  EXPECT_EQ(bytes(d), "99 9F 8F");
  EXPECT_EQ(DATAC_converteu_formato(&d, 1), 0);
  EXPECT_EQ(bytes(d), "99 9F 8F");
  EXPECT_EQ(DATAC_converteu_formato(&d, 0), 1);
  EXPECT_EQ(bytes(d), "A3 D5 03");
  // A damaged decimal date has no packed form: it becomes the null date.
  d = make(0, 31, 13, 2000);
  EXPECT_EQ(DATAC_converteu_formato(&d, 1), 1);
  EXPECT_EQ(DATAC_nao_zero(&d), 0);
}

TEST(Datac, DayNumbersAndWeekdays) {
  DATAC d = make(0, 1, 1, 1980);
  // Day numbers start at 1 on 01/01/1980. Weekdays start at 0 for Saturday, so Sunday is 1 and
  // this Tuesday is 3.
  EXPECT_EQ(DATAC_yuliano(&d), 1);
  EXPECT_EQ(DATAC_dia_da_semana(&d), 3);
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the "a"
  // would become part of \xE7. The same holds for the "bad" of the next name.
  EXPECT_STREQ(DATAC_txt_semana[DATAC_dia_da_semana(&d)], "Ter\xE7" "a-feira");
  EXPECT_STREQ(DATAC_txt_semana[0], "S\xE1" "bado");
  DATAC sun = make(1, 5, 1, 2025);
  EXPECT_EQ(DATAC_dia_da_semana(&sun), 1);

  // 1980 is a leap year, so its last day is number 366 and 367 opens 1981.
  EXPECT_EQ(ed4(*DATAC_de_yuliano(&d, 366)), "31/12/1980");
  EXPECT_EQ(ed4(*DATAC_de_yuliano(&d, 367)), "01/01/1981");
  // With a base year the count starts at 1 January of that year: 31 days of January plus 29 of
  // February make 60.
  EXPECT_EQ(ed4(*DATAC_de_yuliano_desde(&d, 60, 2000)), "29/02/2000");
  EXPECT_EQ(ed4(*DATAC_de_yuliano_desde(&d, 365, 2001)), "31/12/2001");
  // Numbers below 1, and one too large for any date, give the null date.
  EXPECT_EQ(DATAC_nao_zero(DATAC_de_yuliano(&d, 0)), 0);
  EXPECT_EQ(DATAC_nao_zero(DATAC_de_yuliano(&d, -5)), 0);
  EXPECT_EQ(DATAC_nao_zero(DATAC_de_yuliano(&d, 0x7FFFFFFFFFFFFFFL)), 0);

  // Every day of 1980-2040 goes to its number and back, in both encodings,
  // and the numbers agree with the clock's.
  for (int enc : {0, 1}) {
    Formato f(enc);
    // Number 22000 is 25/03/2040, so the loop stays below 2041, where a decimal two-digit year
    // would read as 1941.
    for (long n = 1; n <= 22000; ++n) {
      DATAC_de_yuliano(&d, n);
      // ASSERT ends the test at the first mismatch instead of reporting thousands, and the edited
      // date names the day that failed.
      ASSERT_EQ(DATAC_yuliano(&d), n) << ed4(d);
      ASSERT_EQ(DATAC_yuliano_desde(&d, 1980), n);
      ASSERT_EQ(DATAC_yuliano(&d), RTCLOCK_yuliano(DATAC_dia(&d), DATAC_mes(&d), DATAC_ano1(&d)));
    }
  }
  d = make(1, 1, 3, 2004);
  // 31 + 29 + 1 = 61 in the leap year 2004. A base year after the date, as on the next line,
  // answers 0.
  EXPECT_EQ(DATAC_yuliano_desde(&d, 2004), 61);
  EXPECT_EQ(DATAC_yuliano_desde(&d, 2005), 0);
}

TEST(Datac, MovesByDays) {
  struct Case { int d, m, y, n; const char* want; };
  // The rows cross year ends and both kinds of February. The two 10000-day rows are each other's
  // inverse.
  const Case cases[] = {
      {31, 12, 1999, 1, "01/01/2000"}, {1, 3, 2000, -1, "29/02/2000"}, {28, 2, 2001, 1, "01/03/2001"},
      {28, 2, 2000, 1, "29/02/2000"},  {1, 1, 2000, -1, "31/12/1999"}, {15, 6, 2023, 0, "15/06/2023"},
      {1, 1, 1980, 366, "01/01/1981"}, {1, 1, 2000, 10000, "19/05/2027"}, {19, 5, 2027, -10000, "01/01/2000"},
  };
  for (int enc : {0, 1}) {
    Formato f(enc);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.want) + " enc " + std::to_string(enc));
      DATAC d = make(enc, c.d, c.m, c.y);
      DATAC_avanca_dias(&d, c.n);
      EXPECT_EQ(ed4(d), c.want);
      // A moved date must keep its encoding, which the edited text alone would not show.
      EXPECT_EQ(d.b[2] >> 7, enc);
    }
  }
}

TEST(Datac, MovesByMonthsAtMonthEnds) {
  // The two results differ only when the target month lacks the day: after rolls on to the first
  // of the following month, inside stops at the target month's last day. 31/03/2023 less one month
  // gives 01/03/2023 or 28/02/2023.
  struct Case { int d, m, y, n; const char* after; const char* inside; };
  const Case cases[] = {
      {31, 3, 2023, -1, "01/03/2023", "28/02/2023"}, {31, 3, 2024, -1, "01/03/2024", "29/02/2024"},
      {31, 1, 2024, 1, "01/03/2024", "29/02/2024"},  {29, 2, 2024, 12, "01/03/2025", "28/02/2025"},
      {31, 12, 2023, 2, "01/03/2024", "29/02/2024"}, {15, 1, 2024, -13, "15/12/2022", "15/12/2022"},
      {31, 10, 2024, 1, "01/12/2024", "30/11/2024"}, {15, 11, 2024, 25, "15/12/2026", "15/12/2026"},
  };
  Formato f(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    // Both functions change the date in place, so each gets its own copy.
    DATAC a = make(1, c.d, c.m, c.y), b = a;
    DATAC_avanca_meses(&a, c.n);
    DATAC_avanca_meses_dentro(&b, c.n);
    EXPECT_EQ(ed4(a), c.after);
    EXPECT_EQ(ed4(b), c.inside);
  }
}

TEST(Datac, NextAndLastDayMonth) {
  Formato f(1);
  DATAC ref = make(1, 15, 6, 2023), d;
  // The wanted day is the number day * 100 + month, so 1506 is 15 June. The answer compares the
  // date found with ref: 0 is the same day, 1 a later one, -1 an earlier one.
  EXPECT_EQ(DATAC_proximo_ddmm(&d, &ref, 1506), 0);
  EXPECT_EQ(ed4(d), "15/06/2023");
  EXPECT_EQ(DATAC_proximo_ddmm(&d, &ref, 1407), 1);
  EXPECT_EQ(ed4(d), "14/07/2023");
  // 1 January is written 101, because a leading zero would make the literal octal. It has already
  // passed in 2023, so the search moves on to 2024.
  EXPECT_EQ(DATAC_proximo_ddmm(&d, &ref, 101), 1);
  EXPECT_EQ(ed4(d), "01/01/2024");
  EXPECT_EQ(DATAC_proximo_ddmm(&d, &ref, 2902), 1);
  EXPECT_EQ(ed4(d), "29/02/2024");
  EXPECT_EQ(DATAC_ultimo_ddmm(&d, &ref, 101), -1);
  EXPECT_EQ(ed4(d), "01/01/2023");
  EXPECT_EQ(DATAC_ultimo_ddmm(&d, &ref, 1407), -1);
  EXPECT_EQ(ed4(d), "14/07/2022");
  // Backward, 29 February of a common year is the null date, which stops at once.
  EXPECT_EQ(DATAC_ultimo_ddmm(&d, &ref, 2902), -1);
  EXPECT_EQ(DATAC_nao_zero(&d), 0);
}

// Searches that can never succeed end instead of looping forever: a day no
// month has, and decimal years that wrap at the two-digit pivot (2041 reads
// as 1941, so no later date is ever built).
TEST(Datac, HopelessSearchesEnd) {
  DATAC d;
  {
    Formato f(1);
    DATAC ref = make(1, 15, 6, 2023);
    EXPECT_EQ(DATAC_proximo_ddmm(&d, &ref, 3104), -1);
    EXPECT_EQ(DATAC_nao_zero(&d), 0);
  }
  Formato f(0);
  // The next 1 January would be in 2041, which the decimal form stores as 41 and reads back as
  // 1941. The search therefore ends on an earlier date and answers -1.
  DATAC ref = make(0, 31, 12, 2040);
  EXPECT_EQ(DATAC_proximo_ddmm(&d, &ref, 101), -1);
  // The mirror case: 31/12/1941 is later than ref, and going back to 1940 reads as 2040, so the
  // answer is 1.
  ref = make(0, 1, 1, 1941);
  EXPECT_EQ(DATAC_ultimo_ddmm(&d, &ref, 3112), 1);
}

// Decimal dates are stored as given, so files and XML can hand over months
// 0 or 13 and days of three digits: every operation answers something defined.
TEST(Datac, DamagedDecimalDatesAreBounded) {
  EXPECT_EQ(DATAC_dias_no_mes(0, 2000), 0);
  EXPECT_EQ(DATAC_dias_no_mes(13, 2000), 0);
  EXPECT_EQ(DATAC_dias_no_mes(-1, 2000), 0);
  EXPECT_EQ(DATAC_dias_no_mes(2, 2100), 29);
  EXPECT_EQ(DATAC_dias_no_mes(2, 2001), 28);
  // Read as day, month and two-digit year, 100 has day 0, 11300 month 13, 319900 month 99, 8388607
  // day 838 and month 86, and 1 has neither day nor month. 8388607 is also the largest value that
  // leaves bit 23 clear.
  for (uint32_t v : {100u, 11300u, 319900u, 8388607u, 1u, 999999u}) {
    SCOPED_TRACE(v);
    DATAC d = raw(v), before = d;
    EXPECT_EQ(DATAC_valida(&d), 0);
    EXPECT_GE(DATAC_yuliano(&d), 0);
    EXPECT_GE(DATAC_yuliano_desde(&d, 1980), 0);
    int w = DATAC_dia_da_semana(&d);
    EXPECT_TRUE(w >= 0 && w <= 6);
    DATAC_avanca_dias(&d, 40);
    DATAC_avanca_dias(&d, -40);
    DATAC_avanca_meses(&d, 3);
    DATAC_avanca_meses_dentro(&d, -3);
    // One check covers all four moves: on an invalid date each must leave the bytes alone, not
    // merely cancel out in the edited text.
    EXPECT_EQ(bytes(d), bytes(before));
    char s[16];
    // Filling the buffer with a visible character makes the exact lengths below prove that each
    // function wrote its own terminator.
    std::memset(s, 'x', sizeof s);
    EXPECT_EQ(std::strlen(DATAC_edita(s, &d)), 8u);
    EXPECT_EQ(std::strlen(DATAC_edita4(s, &d)), 10u);
    EXPECT_EQ(std::strlen(DATAC_dtoa(s, &d)), 6u);
    EXPECT_EQ(std::strlen(DATAC_dtoa_DDMMAAAA(s, &d)), 8u);
  }
  DATAC d = raw(8388607);
  char s[16];
  // Only the last two digits of day 838 are edited, which keeps the text at its fixed width.
  EXPECT_STREQ(DATAC_edita(s, &d), "38/86/07");
  EXPECT_STREQ(DATAC_dtoa(s, &d), "388607");
  // The marker and null dates do not move either.
  DATAC m = make(1, 99, 99, 99);
  DATAC_avanca_dias(&m, 1);
  EXPECT_EQ(bytes(m), "09 00 A0");
}

TEST(Datac, BuildsInTheProcessEncoding) {
  DATAC d;
  {
    Formato f(1);
    DATAC_monta(&d, 25, 12, 1999);
    EXPECT_EQ(bytes(d), "99 9F 8F");
  }
  {
    // A process encoding of 7 is not a known one, and dates are then built in decimal.
    Formato f(7);
    DATAC_monta(&d, 25, 12, 1999);
    EXPECT_EQ(bytes(d), "A3 D5 03");
  }
}

TEST(Datac, TimeValues) {
  DATAC d = make(1, 25, 12, 1999);
  // The date becomes noon local time, which keeps it clear of the day boundary. The fields below
  // are the C library's: months count from 0 and years from 1900.
  time_t t = DATAC_para_time_t(&d);
  struct tm tm;
  localtime_r(&t, &tm);
  EXPECT_EQ(tm.tm_mday, 25);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_year, 99);
  EXPECT_EQ(tm.tm_hour, 12);
  DATAC back;
  DATAC_de_time_t(&back, t);
  // DATAC_igual compares across encodings, so this holds whichever encoding back was built in.
  EXPECT_EQ(DATAC_igual(&back, &d), 1);
}

TEST(Horac, ChecksAndEdits) {
  struct Case { HORAC h; int valid; const char* text; };
  // An HORAC is hour * 100 + minute. The hour is edited in two places with a blank for a leading
  // zero, and oversized values lose their upper digits: 65535 is hour 655 and minute 35, edited
  // "55:35".
  const Case cases[] = {{2359, 1, "23:59"}, {2360, 0, "23:60"}, {2400, 0, "24:00"}, {905, 1, " 9:05"},
                        {0, 1, " 0:00"},    {65535, 0, "55:35"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    EXPECT_EQ(HORAC_valida(&c.h), c.valid);
    char s[8];
    EXPECT_STREQ(HORAC_edita(s, &c.h), c.text);
  }
  HORAC h = 1405;
  char s[8];
  EXPECT_STREQ(HORAC_edita_sep(s, &h, 'h'), "14h05");
}

TEST(Hhmmss, ChecksAndEdits) {
  HHMMSS t{9, 5, 7};
  char s[12];
  EXPECT_STREQ(HHMMSS_edita(s, &t), " 9:05:07");
  EXPECT_STREQ(HHMMSS_edita_hhmm(s, &t), " 9:05");
  EXPECT_STREQ(HHMMSS_edita_sep(s, &t, '.', 0), " 9.05.07");
  EXPECT_EQ(HHMMSS_valida(&t), 1);
  // Each value has just one field a step past its limit, so each of the three range checks is
  // exercised on its own.
  for (HHMMSS bad : {HHMMSS{24, 0, 0}, HHMMSS{0, 60, 0}, HHMMSS{0, 0, 60}}) EXPECT_EQ(HHMMSS_valida(&bad), 0);
  HHMMSS wild{255, 255, 255};
  EXPECT_STREQ(HHMMSS_edita(s, &wild), "55:55:55");
}

TEST(Datac, NullPointersReadAsTheNullDateAndWriteNothing) {
  DATAC d;
  DATAC_fmt_monta(&d, 0, 25, 12, 1999);
  EXPECT_EQ(DATAC_fmt_monta(nullptr, 1, 25, 12, 1999), nullptr);
  EXPECT_EQ(DATAC_dia(nullptr), 0);
  EXPECT_EQ(DATAC_ano1(nullptr), 0);
  EXPECT_EQ(DATAC_nao_zero(nullptr), 0);
  EXPECT_EQ(DATAC_valida(nullptr), 0);
  // A null pointer reads as the null date, which sorts before any real date.
  EXPECT_EQ(DATAC_compara(nullptr, &d), -1);
  EXPECT_EQ(DATAC_ulong(nullptr), 0u);
  EXPECT_EQ(DATAC_converteu_formato(nullptr, 1), 0);
  EXPECT_EQ(DATAC_proximo_ddmm(nullptr, &d, 2512), 0);
  EXPECT_EQ(DATAC_ultimo_ddmm(&d, nullptr, 2512), 0);
  EXPECT_EQ(DATAC_edita(nullptr, &d), nullptr);
  EXPECT_EQ(DATAC_edita4(nullptr, &d), nullptr);
  EXPECT_EQ(DATAC_dtoa(nullptr, &d), nullptr);
  EXPECT_EQ(DATAC_dtoa_DDMMAAAA(nullptr, &d), nullptr);
  EXPECT_EQ(DATAC_atod(nullptr, "251299"), nullptr);
  // Nothing can be observed for these calls; they pass when they return without touching memory.
  DATAC_avanca_dias(nullptr, 1);
  DATAC_avanca_meses(nullptr, 1);
  EXPECT_EQ(DATAC_de_yuliano(nullptr, 10), nullptr);
  char s[16];
  EXPECT_STREQ(DATAC_edita(s, nullptr), "00/00/00");
  EXPECT_STREQ(DATAC_dtoa(s, nullptr), "000000");
  // A null HORAC reads as 0:00, a valid time, while a null HHMMSS is invalid even though it edits
  // as " 0:00:00".
  EXPECT_EQ(HORAC_valida(nullptr), 1);
  EXPECT_EQ(HORAC_edita(nullptr, nullptr), nullptr);
  EXPECT_STREQ(HORAC_edita(s, nullptr), " 0:00");
  EXPECT_EQ(HHMMSS_valida(nullptr), 0);
  EXPECT_EQ(HHMMSS_edita(nullptr, nullptr), nullptr);
  EXPECT_STREQ(HHMMSS_edita(s, nullptr), " 0:00:00");
}
