// The example POS runs a whole fiscal day twice on one printer: every
// operation succeeds, the counters carry over from the state files, and the
// fiscal log holds the commands and answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "yvtest.hpp"

namespace {

struct DayRun {
  int status;
  std::string out;
};

DayRun run_day() {
  DayRun r{-1, ""};
  std::FILE* p = ::popen(FISCALDAY_EXE " day 2>&1", "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = ::pclose(p);
  return r;
}

// The counters printed after a step, as numbers.
struct Counters {
  long coo = -1, ccf = -1, crz = -1;
  std::string gt;
};

Counters counters(const std::string& out, const std::string& when) {
  std::regex re("counters " + when + ": COO (\\d+) .*CCF (\\d+) .*CRZ (\\d+) .*GT ([0-9,]+)");
  std::smatch m;
  Counters c;
  if (std::regex_search(out, m, re)) {
    c.coo = std::stol(m[1]);
    c.ccf = std::stol(m[2]);
    c.crz = std::stol(m[3]);
    c.gt = m[4];
  }
  return c;
}

}  // namespace

TEST(FiscalDay, TwoDaysCarryTheCounters) {
  DayRun first = run_day();
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(first.out.find("(refused)"), std::string::npos) << first.out;
  Counters start = counters(first.out, "at the start");
  Counters sale = counters(first.out, "after the sale");
  Counters z = counters(first.out, "after the Z");
  EXPECT_EQ(start.coo, 0);
  EXPECT_EQ(start.crz, 0);
  // Day start and the sale receipt are two documents; the sale is receipt 1.
  EXPECT_EQ(sale.coo, 2);
  EXPECT_EQ(sale.ccf, 1);
  EXPECT_EQ(sale.gt, "20,00");  // sales before discounts
  // X reading and Z reduction are two more.
  EXPECT_EQ(z.coo, 4);
  EXPECT_EQ(z.crz, 1);
  EXPECT_EQ(z.gt, "20,00");

  DayRun second = run_day();
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("continues its counters"), std::string::npos);
  Counters again = counters(second.out, "at the start");
  Counters z2 = counters(second.out, "after the Z");
  EXPECT_EQ(again.coo, 4);
  EXPECT_EQ(again.crz, 1);
  EXPECT_EQ(z2.coo, 8);
  EXPECT_EQ(z2.ccf, 2);
  EXPECT_EQ(z2.crz, 2);
  EXPECT_EQ(z2.gt, "40,00");

  // The fiscal channel logged the commands it sent and their answers.
  std::string log;
  for (auto& e : std::filesystem::recursive_directory_iterator("day/logs"))
    if (e.path().extension() == ".YL1") log += yvtest::read_file(e.path().string());
  EXPECT_NE(log.find("x31>\r\n"), std::string::npos);  // day start sent
  EXPECT_NE(log.find("x31<\r\n"), std::string::npos);  // and answered
  EXPECT_NE(log.find("x3B\"0001 ARROZ 5KG T18.00%"), std::string::npos);
  EXPECT_NE(log.find("x34<\r\n"), std::string::npos);  // the Z answered
}
