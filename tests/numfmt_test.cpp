/*
 * Pins the number formatting and parsing helpers to exact strings and values, so a change of even
 * one output digit fails here. Shortest text, rounding to a number of places, fixed decimals and
 * parsing are each checked on their edge cases.
 */
#include "numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "error.h"

namespace well {
namespace {

struct FormCase {
  double value;
  const char* text;
};

TEST(RealForm, ShortestTextWithPointOrExponent) {
  // The plain form runs from 0.0001 up to just below 1e16: 9999999999999998.0 is the last double
  // before the exponent takes over.
  const FormCase cases[] = {
      {10.0, "10.0"},
      {0.24, "0.24"},
      {1500.0, "1500.0"},
      {1e-05, "1e-05"},
      {1e+16, "1e+16"},
      {1234.5, "1234.5"},
      {0.0001, "0.0001"},
      {1.5e16, "1.5e+16"},
      {9999999999999998.0, "9999999999999998.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-3.25, "-3.25"},
      {1e300, "1e+300"},
      {2.5e-07, "2.5e-07"},
      {123456789012345.6, "123456789012345.6"},
  };
  for (const auto& c : cases) EXPECT_EQ(real_form(c.value), c.text) << c.text;
}

TEST(Rounding, ExactBinaryValueTiesToEven) {
  // 2.675 is stored slightly below the tie, so it goes down; 0.125 and 0.375 are exact ties and go
  // to the even digit.
  EXPECT_EQ(rounded(2.675, 2), "2.67");
  EXPECT_EQ(rounded(0.125, 2), "0.12");
  EXPECT_EQ(rounded(0.375, 2), "0.38");
  EXPECT_EQ(rounded(10, 4), "10.0");
  EXPECT_EQ(rounded(5.0 / 3.0, 4), "1.6667");
  EXPECT_EQ(rounded(-0.001, 2), "-0.0");
  EXPECT_EQ(rounded(1e20, 2), "1e+20");
  EXPECT_EQ(rounded(100.19999999999999, 2), "100.2");
  // A computed cell never carries inf or nan into a file.
  for (double v : {INFINITY, -INFINITY, NAN}) EXPECT_THROW(rounded(v, 4), Error) << v;
  EXPECT_EQ(round_half_even(2500.5), 2500.0);
  EXPECT_EQ(round_half_even(2501.5), 2502.0);
}

TEST(Fixed, ExactDecimalsAndNegativeZero) {
  EXPECT_EQ(fixed(-0.0, 6), "-0.000000");
  EXPECT_EQ(fixed(8.6, 4), "8.6000");
  EXPECT_EQ(fixed(0.125, 2), "0.12");
  EXPECT_EQ(fixed(1.0005, 3), "1.000");  // 1.0005 is stored below the tie
  EXPECT_EQ(fixed(-1e-9, 4), "-0.0000");
  // Unlike real_form, large values keep all their digits here instead of switching to an exponent.
  EXPECT_EQ(fixed(1e22, 1), "10000000000000000000000.0");
}

TEST(ParseNumber, AcceptsDecimalTextOnly) {
  EXPECT_EQ(parse_number("3000"), 3000.0);
  EXPECT_EQ(parse_number(" -1.5e3 "), -1500.0);
  EXPECT_EQ(parse_number("+.5"), 0.5);
  EXPECT_EQ(parse_number("5."), 5.0);
  // Out-of-range 1e999 must give no value rather than infinity, and spaces are allowed only around
  // the number.
  for (const char* bad : {"", " ", "abc", "1,5", "nan", "inf", "--1", "+-1", "1e999", "0x10", "1 2"})
    EXPECT_FALSE(parse_number(bad).has_value()) << bad;
  EXPECT_TRUE(is_integer_text("-12"));
  EXPECT_FALSE(is_integer_text("12.0"));
  EXPECT_FALSE(is_integer_text("-"));
}

}  // namespace
}  // namespace well
