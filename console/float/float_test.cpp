/*
 * Checks the conversions, comparison and arithmetic of yvfloat.h through its exported functions.
 * Two small wrappers turn the pointer interface into plain values, so that a case reads as input
 * and expected result. The expected texts pin down the rounding, including carries and values too
 * small for the decimals asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "yvfloat.h"

namespace {

std::string ftoa(double v, int n, int mode) {
  char out[400];
  _dy_ftoa(&v, out, n, mode);
  return out;
}

double atof_dy(const char* s) {
  // Starts at -1 so that a call which writes nothing is not mistaken for a result of 0.
  double d = -1;
  _dy_atof(&d, s);
  return d;
}

}  // namespace

TEST(Float, TextOfADouble) {
  struct Case { double v; int n; int mode; const char* text; };
  // The last row shows the digit limit: sixteen digits come from the value and the remaining two
  // places are filled with zeros.
  const Case cases[] = {
      {1234.5678, 2, 1, "1234.57"}, {-0.5, 2, 1, "-0.50"},    {0.0, 2, 1, "0.00"},
      {9.999, 2, 1, "10.00"},       {0.009, 2, 1, "0.01"},    {0.006, 2, 1, "0.00"},
      {100, 0, 1, "100"},           {0.5, 0, 1, "0."},        {0.0001, 2, 1, "0.00"},
      {12345, 3, 0, "1.235e+04"},   {1e100, 2, 0, "1.00e+100"}, {1.5e-300, 1, 0, "1.5e-300"},
      {0.0001, 3, 2, "0.000100"},   {0.00001, 3, 2, "1.00e-05"}, {12345, 3, 2, "1.23e+04"},
      {123, 3, 2, "123"},           {123456789012345678.0, 0, 1, "123456789012345600"},
  };
  for (const auto& c : cases) {
    // Names the failing row by its expected text.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ftoa(c.v, c.n, c.mode), c.text);
  }
}

// An infinite value cannot be scaled below 10: it is named instead.
TEST(Float, InfiniteAndNotANumberAreNamed) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ftoa(inf, 2, 1), "inf");
  EXPECT_EQ(ftoa(-inf, 2, 0), "-inf");
  EXPECT_EQ(ftoa(std::nan(""), 2, 2), "nan");
}

TEST(Float, ReadingText) {
  EXPECT_EQ(atof_dy("  -12.50e1"), -125.0);
  EXPECT_EQ(atof_dy("1.2.3"), 1.2);
  EXPECT_EQ(atof_dy("\t+7E-1x"), 0.7);
  EXPECT_EQ(atof_dy("abc"), 0.0);
  EXPECT_EQ(atof_dy(""), 0.0);
  EXPECT_TRUE(std::isinf(atof_dy("1e999999999999")));
  EXPECT_EQ(atof_dy("1e-999999999999"), 0.0);
}

TEST(Float, Arithmetic) {
  double a = 7.5, b = 2.5, r = 0;
  _dy_op_mais(&r, &a, &b);
  EXPECT_EQ(r, 10.0);
  _dy_op_menos(&r, &a, &b);
  EXPECT_EQ(r, 5.0);
  _dy_op_vezes(&a, &a, &b);  // out may be an operand
  EXPECT_EQ(a, 18.75);
  _dy_op_divide(&r, &a, &b);
  EXPECT_EQ(r, 7.5);
  EXPECT_EQ(_dy_compara(&a, &a), 0);
  EXPECT_EQ(_dy_compara(&a, &b), 1);
  EXPECT_EQ(_dy_compara(&b, &a), -1);
  double nan = std::nan("");
  EXPECT_EQ(_dy_compara(&nan, &a), 0);
  double z = 0.0;
  _dy_op_inverte(&z);
  // Tested by the sign bit, because -0.0 == 0.0 would hold even without the change.
  EXPECT_TRUE(std::signbit(z));
  double t = -3.99;
  EXPECT_EQ(_dy_dtoi(&t), -3);
  double big = 1e20;
  EXPECT_EQ(_dy_dtoi(&big), std::numeric_limits<int>::max());
  _dy_atribui(&r, &t);
  EXPECT_EQ(r, -3.99);
  EXPECT_EQ(_dy_aponta_digitos()[10], 10.0);
  EXPECT_EQ(_dy_aponta_arredond()[0], 1.0);
  EXPECT_EQ(_dy_arredond[16], 5e-16);
}
