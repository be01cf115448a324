#include "app/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kx {

double Decimals(double dblInvar, int i) {
  switch (i) {
    case 0:
      return std::floor(dblInvar);
    case 1:
      // Flooring takes negative values away from zero: -1.25 becomes floor(-12.5) / 10 = -1.3.
      return std::floor(dblInvar * 10.0) / 10.0;
    case 2:
      return std::floor(dblInvar * 100.0) / 100.0;
    case 3:
      return std::floor(dblInvar * 1000.0) / 1000.0;
    default:
      return 0.0;
  }
}

namespace {

template <typename T>
std::optional<T> toIntEven(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::nearbyint(v);  // default rounding mode: half to even
  // The range is tested after rounding, so for 16 bits 32767.4 gives 32767, while 32767.5 rounds
  // to 32768 and is refused.
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}

template <typename T>
T toIntClamped(double v) {
  // NaN compares false with both ends and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(std::nearbyint(v));
}

}  // namespace

std::optional<std::int16_t> ToInt16(double v) { return toIntEven<std::int16_t>(v); }
std::optional<std::int32_t> ToInt32(double v) { return toIntEven<std::int32_t>(v); }
std::int16_t ToInt16Clamped(double v) { return toIntClamped<std::int16_t>(v); }
std::int32_t ToInt32Clamped(double v) { return toIntClamped<std::int32_t>(v); }

// The number texts never follow the locale: files and machine-readable
// output carry a point whatever LC_NUMERIC says, so they are made with
// to_chars and read with from_chars, which hold to the "C" locale.
namespace {

std::string charsOf(double v, std::chars_format format, int precision) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, format, precision);
  return std::string(buf, res.ptr);
}

double readBack(const std::string& text) {
  double v = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars gives no value past the largest double, where strtod gives inf.
  if (res.ec == std::errc::result_out_of_range) return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  return v;
}

}  // namespace

std::string ShortForm(double v) {
  if (v == 0.0) return "0";  // also minus zero
  std::string t = charsOf(v, std::chars_format::general, 15);
  if (!std::isfinite(v) || std::isfinite(readBack(t))) return t;
  // Fifteen digits of a value next to the largest double round past it: cut
  // the digits toward zero instead, so that the text reads back.
  t = charsOf(v, std::chars_format::scientific, 16);  // [-]d.dddddddddddddddde+308
  const std::size_t point = t.find('.');
  const std::size_t exp = t.find('e');
  std::string mantissa = t.substr(0, point + 15);  // d. and 14 more digits
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  return mantissa + t.substr(exp);
}

std::string ExactForm(double v) {
  if (v == 0.0) return "0";
  char buf[64];
  // std::to_chars writes no terminating zero, so the length comes from res.ptr.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string SignificantForm(double v, int digits) {
  if (v == 0.0) return "0";
  if (!std::isfinite(v) || std::fabs(v) >= 1e15 || digits < 1) return ShortForm(v);
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  int decimals = std::max(0, digits - 1 - exponent);
  auto fixed = [&](int d) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    return std::string(buf, res.ptr);
  };
  std::string s = fixed(decimals);
  // Rounding up may carry into one more digit (9.9996 gives 10.000): one
  // decimal fewer keeps the count.
  if (decimals > 0 && std::fabs(readBack(s)) >= std::pow(10.0, exponent + 1)) s = fixed(--decimals);
  return s;
}

std::string GraphPrintForm(double v) {
  std::string s = ShortForm(v);
  // The point is part of the test so that a plain "0" keeps its only digit.
  if (s.rfind("0.", 0) == 0) {
    s.erase(0, 1);
  } else if (s.rfind("-0.", 0) == 0) {
    s.erase(1, 1);
  }
  if (s[0] != '-') s.insert(0, " ");
  return s + " ";
}

std::string FilePrintForm(double v) {
  std::string s = ShortForm(v);
  if (s[0] != '-') s.insert(0, " ");
  return s + " ";
}

std::string FilePrintForm(std::int64_t v) {
  std::string s = std::to_string(v);
  if (v >= 0) s.insert(0, " ");
  return s + " ";
}

// Builds in `s` the spelling std::from_chars accepts, whatever the locale: a leading plus is
// dropped because from_chars refuses one, and an allowed comma becomes a point.
std::optional<double> ParseNumber(std::string_view text, bool allowComma) {
  std::size_t b = 0, e = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  std::string s;
  s.reserve(e - b);
  std::size_t i = b;
  if (i < e && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') s.push_back('-');
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < e; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      s.push_back(c);
      ++digits;
    } else if ((c == '.' || (allowComma && c == ',')) && !point) {
      s.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  // Digits on either side of the point count, so ".5" and "5." pass, but "." or a lone sign does
  // not.
  if (digits == 0) return std::nullopt;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    s.push_back('e');
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) s.push_back(text[i++]);
    int expDigits = 0;
    for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i, ++expDigits) s.push_back(text[i]);
    if (expDigits == 0) return std::nullopt;
  }
  // Characters left over refuse the whole text, as in "1.2.3", where the second point stopped the
  // digit loop.
  if (i != e) return std::nullopt;
  double v = 0.0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // Also refuses exponents beyond a double's range, such as "1e999".
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> LeadingInteger(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t start = i;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  std::size_t digitsStart = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == digitsStart) return std::nullopt;
  const std::size_t wholeEnd = i;
  // A decimal point and its digits: the files hold integers, and a number
  // written with decimals is read as the integer it stands nearest to.
  if (i < line.size() && line[i] == '.') {
    ++i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  }
  if (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t' && line[i] != '\r' &&
      line[i] != '\n')
    return std::nullopt;
  if (line[start] == '+') ++start;
  std::int64_t v = 0;
  if (wholeEnd == i) {
    const auto res = std::from_chars(line.data() + start, line.data() + i, v);
    if (res.ec != std::errc()) return std::nullopt;
    return v;
  }
  double d = 0;
  const auto res = std::from_chars(line.data() + start, line.data() + i, d);
  // Out of range with a whole part of zeros only is a number too small for
  // a double ("0.000...0004"): nearest to 0. Any other is too large.
  const bool wholeIsZero = line.find_first_not_of('0', digitsStart) >= wholeEnd;
  if (res.ec == std::errc::result_out_of_range && wholeIsZero) return 0;
  if (res.ec != std::errc() || !std::isfinite(d)) return std::nullopt;
  const double r = std::nearbyint(d);  // half to even, as the window's whole numbers
  // 2^63 is the first double past the range.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(r);
}

}  // namespace kx
