#pragma once
// Number texts, rounding and flooring: the one place where the program turns
// numbers into the texts it shows and stores, and texts back into numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// The value cut to i decimals by flooring (toward minus infinity): i = 0 gives
// floor(x), i = 1..3 floor(x * 10^i) / 10^i, any other i gives 0.
double Decimals(double dblInvar, int i);

// Nearest integer, a half going to the even neighbour (2.5 -> 2, -4.5 -> -4).
// Empty when the value is not finite or does not fit the type: never wraps.
std::optional<std::int16_t> ToInt16(double v);
std::optional<std::int32_t> ToInt32(double v);

// Like ToInt16/ToInt32 but saturating at the type's ends (NaN gives 0), for
// places where a value must always become some integer (drawing coordinates).
std::int16_t ToInt16Clamped(double v);
std::int32_t ToInt32Clamped(double v);

// Shortest decimal form, at most 15 significant digits, no leading blank, no
// trailing zeros: 6.3, -10, 200, 0.5.
std::string ShortForm(double v);

// Shortest text that reads back as the same double, for files another program
// reads back exactly: 0.1, 1e-05, 123456789.123. A zero is "0" without its sign.
std::string ExactForm(double v);

// A read-out value with `digits` significant digits, rounded, in fixed
// notation: 150.0, 3.612, -0.01250, 1235 (4 digits). Zero is "0"; a value of
// 10^15 or more, or one that is not finite, falls back to ShortForm.
std::string SignificantForm(double v, int digits);

// Print form on the graph: a blank before a value that is not negative, the
// digits of ShortForm without the zero before the point below 1 in magnitude,
// then one blank: " .5 ", "-10 ", "-.25 ".
std::string GraphPrintForm(double v);

// Print form in the program's text files: a blank or the minus sign, the
// general decimal form (a zero before the point: " 0.5 "), then one blank.
std::string FilePrintForm(double v);
// The same for an integer: " 19500 ", "-1 ".
std::string FilePrintForm(std::int64_t v);

// Reads a decimal number from a field's text. Leading and trailing blanks are
// allowed; a sign, digits with an optional point, and an optional exponent.
// Anything else (empty text, letters, two numbers) gives no value. With
// allowComma a single comma stands for the decimal point (locale notation).
std::optional<double> ParseNumber(std::string_view text, bool allowComma = false);

// First number of a line of the program's files: leading blanks skipped, the
// number ends at a blank, a comma or the end of the line. A number with a
// decimal point ("1012.4", "6300.0") gives its nearest integer, a half going
// to the even neighbour. Empty when the line does not start with a number.
std::optional<std::int64_t> LeadingInteger(std::string_view line);

}  // namespace kx
