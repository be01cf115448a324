/*
 * Runs tables of values through the conversions between doubles, whole numbers and text. Half of
 * the tests go from a double to a rounded number or to a printed form, the others read text back
 * and say which texts are refused. Conversions that can fail return a result that is tested before
 * use, so a refusal is told apart from a valid 0. Rounding to a whole number takes a half to the
 * even neighbour, while Decimals goes down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/NumberText.h"

namespace kx {
namespace {

struct DecimalsCase {
  double in;
  int digits;
  double out;
};

TEST(Decimals, FloorsToDigits) {
  // Down means toward minus infinity: -0.121 gives -0.13. 0.29 gives 0.28 because 0.29 * 100 is
  // 28.999999999999996 as a double. The digit counts 4 and -1 give 0 instead of a rounded value.
  const DecimalsCase cases[] = {
      {0.129, 2, 0.12}, {-0.121, 2, -0.13},  {2.349, 2, 2.34}, {999.9, 0, 999},
      {0.29, 2, 0.28},  {-1.25, 1, -1.3},    {1.0, 3, 1.0},    {5.5, 4, 0.0},
      {5.5, -1, 0.0},   {1.23456, 3, 1.234}, {-2.0, 1, -2.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Decimals(c.in, c.digits), c.out) << c.in << " " << c.digits;
}

TEST(WholeNumber, HalfGoesToEven) {
  const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {-4.5, -4}, {-2.5, -2},      {0.5, 0},
                                          {1.5, 2}, {2.4, 2}, {-2.6, -3}, {32767.0, 32767}};
  for (const auto& [in, out] : cases) {
    auto v = ToInt16(in);
    ASSERT_TRUE(v) << in;
    EXPECT_EQ(*v, out) << in;
  }
}

// The range is judged after rounding: -32768.4 becomes -32768 and fits, 32767.6 becomes 32768 and
// does not. The clamped form goes to the nearer end, and NaN, which has none, gives 0.
TEST(WholeNumber, OutOfRangeIsReportedNotWrapped) {
  EXPECT_FALSE(ToInt16(32767.6));
  EXPECT_FALSE(ToInt16(-32769.0));
  EXPECT_TRUE(ToInt16(-32768.4));
  EXPECT_FALSE(ToInt16(std::nan("")));
  EXPECT_FALSE(ToInt32(3e9));
  EXPECT_EQ(*ToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(ToInt16Clamped(1e9), 32767);
  EXPECT_EQ(ToInt16Clamped(-1e9), -32768);
  EXPECT_EQ(ToInt16Clamped(std::nan("")), 0);
}

TEST(ShortForm, ShortestDecimal) {
  // 0.1 + 0.2 is 0.30000000000000004 as a double; the noise in the last digits must not reach the
  // text. Negative zero loses its sign.
  const std::pair<double, const char*> cases[] = {
      {6.3, "6.3"},     {-10, "-10"}, {200, "200"},       {0.5, "0.5"},
      {0.0, "0"},       {-0.0, "0"},  {0.1 + 0.2, "0.3"}, {199.99999999999997, "200"},
      {1.012, "1.012"}, {-50, "-50"}, {19.5, "19.5"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ShortForm(in), out);
}

TEST(SignificantForm, FourDigitsForTheReadOut) {
  // The decimals are counted after rounding: 9.9996 becomes 10.00 with two places, not 10.000.
  // Digits before the point are never dropped, so 98765 keeps five, and 1234.5 goes to the even
  // 1234.
  const std::pair<double, const char*> cases[] = {
      {150, "150.0"},      {3.6123, "3.612"},      {3.61251, "3.613"}, {-1.5, "-1.500"},
      {0.0125, "0.01250"}, {1234.5, "1234"},       {1235.5, "1236"},   {98765, "98765"},
      {9.9996, "10.00"},   {-9.99996, "-10.00"},   {0.99996, "1.000"}, {0.0, "0"},
      {-0.0, "0"},         {1e-7, "0.0000001000"}, {2e15, "2e+15"},    {-0.000123456, "-0.0001235"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SignificantForm(in, 4), out) << in;
  EXPECT_EQ(SignificantForm(3.6123, 2), "3.6");
  EXPECT_EQ(SignificantForm(std::nan(""), 4), ShortForm(std::nan("")));
}

// Both forms put a blank or the minus sign in front and a blank behind. The graph form drops the
// zero before the point, the file form keeps it.
TEST(PrintForm, GraphAndFile) {
  EXPECT_EQ(GraphPrintForm(0.5), " .5 ");
  EXPECT_EQ(GraphPrintForm(-10), "-10 ");
  EXPECT_EQ(GraphPrintForm(-0.25), "-.25 ");
  EXPECT_EQ(GraphPrintForm(0), " 0 ");
  EXPECT_EQ(GraphPrintForm(-1.3), "-1.3 ");
  EXPECT_EQ(GraphPrintForm(12.5), " 12.5 ");
  EXPECT_EQ(FilePrintForm(0.5), " 0.5 ");
  EXPECT_EQ(FilePrintForm(-0.13), "-0.13 ");
  EXPECT_EQ(FilePrintForm(std::int64_t{19500}), " 19500 ");
  EXPECT_EQ(FilePrintForm(std::int64_t{-1}), "-1 ");
}

TEST(ParseNumber, AcceptsDecimalNumbersOnly) {
  const std::pair<const char*, double> good[] = {{"6.3", 6.3}, {"  -10 ", -10},   {"+2", 2},
                                                 {".5", 0.5},  {"5.", 5},         {"1e3", 1000},
                                                 {"07", 7},    {"-2.5E-1", -0.25}};
  for (const auto& [in, out] : good) {
    auto v = ParseNumber(in);
    ASSERT_TRUE(v) << in;
    EXPECT_DOUBLE_EQ(*v, out) << in;
  }
  // The whole text must be one finite decimal number. Hexadecimal, inf and nan are refused
  // although strtod would take them, and 1e999 is refused because it overflows.
  for (const char* bad :
       {"", "  ", "abc", "1.2.3", "1e", "--1", "1 2", "0x10", "inf", "nan", "1e999", ".", "12a"})
    EXPECT_FALSE(ParseNumber(bad)) << bad;
  // A decimal comma counts only when the second argument allows it.
  EXPECT_FALSE(ParseNumber("2,5"));
  EXPECT_DOUBLE_EQ(*ParseNumber("2,5", true), 2.5);
}

TEST(LeadingInteger, FirstNumberOfAFileLine) {
  // The number may be followed by a blank, a comma or the end of the text; a letter directly after
  // it, as in 12abc, refuses the line.
  EXPECT_EQ(*LeadingInteger(" 19500 external heater voltage (*1000)"), 19500);
  EXPECT_EQ(*LeadingInteger("-1  -1 means this is the end of file"), -1);
  EXPECT_EQ(*LeadingInteger("12,34"), 12);
  EXPECT_EQ(*LeadingInteger("7"), 7);
  EXPECT_FALSE(LeadingInteger("Title"));
  EXPECT_FALSE(LeadingInteger(""));
  EXPECT_FALSE(LeadingInteger("12abc"));
  EXPECT_FALSE(LeadingInteger("99999999999999999999999"));
}

// The files hold integers; a hand-edited number with decimals is read as the
// integer it stands nearest to, a half to the even neighbour.
TEST(LeadingInteger, ANumberWithDecimalsGivesItsNearestInteger) {
  // Compared without dereferencing, so a refused line fails the check. 1012.4 gives 1012, -2.5
  // gives -2 and 3.5 gives 4.
  EXPECT_EQ(LeadingInteger(" 1012.4 'Ia Gain"), 1012);
  EXPECT_EQ(LeadingInteger(" 6300.0"), 6300);
  EXPECT_EQ(LeadingInteger("-2.5,x"), -2);
  EXPECT_EQ(LeadingInteger(" 3.5 x"), 4);
  EXPECT_EQ(LeadingInteger("7."), 7);
  EXPECT_FALSE(LeadingInteger("7.2.5"));
  // A digit must stand before the point, and an exponent is not read, unlike in ParseNumber.
  EXPECT_FALSE(LeadingInteger(".5"));
  EXPECT_FALSE(LeadingInteger("1.5e3"));
  EXPECT_FALSE(LeadingInteger("99999999999999999999.5"));
  // Smaller than a double holds: still a number, nearest to 0.
  const std::string tiny = "0." + std::string(400, '0') + "4474479155172031";
  EXPECT_EQ(LeadingInteger(tiny), 0);
  EXPECT_EQ(LeadingInteger("-" + tiny + " x"), 0);
  // The opposite end: 401 digits before the point are too large for the result and are refused,
  // not clamped.
  EXPECT_FALSE(LeadingInteger("1" + std::string(400, '0') + ".5"));
}

}  // namespace
}  // namespace kx
