// Fuzz target: the number-text reader and writer (ParseNumber, LeadingInteger,
// ShortForm, the print forms, the half-to-even conversions).
//
// Input: one control byte (bit 0: the comma may stand for the decimal point),
// then the text of a field or a line of one of the program's files.
//
// Invariants: a text is accepted exactly when it has the form of a decimal
// number with optional blanks around it, and then gives the value the C
// library reads from it; that value is finite; its shortest form reads back
// to the same value within 15 significant digits and is stable; the print
// forms read back to that value; the whole-number conversions round half to
// even and never wrap; the leading integer of a line is the one its digits
// spell (a number with decimals: its nearest whole number), and a number
// written as the files write it reads back unchanged.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "app/NumberText.h"

namespace {

using kx::fuzz::Num;
using kx::fuzz::Quoted;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// An independent reading of the accepted form: [+-] (d+ [.] d* | . d+) [(e|E) [+-] d+].
bool HasNumberForm(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++intDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

// Significant digits of a ShortForm text (mantissa digits without leading zeros).
int SignificantDigits(const std::string& s) {
  int n = 0;
  bool started = false;
  for (char c : s) {
    if (c == 'e' || c == 'E') break;
    if (!IsDigit(c)) continue;
    if (c != '0') started = true;
    if (started) ++n;
  }
  return n;
}

bool Same(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return *a == *b && std::signbit(*a) == std::signbit(*b);
}

std::string Show(std::optional<double> v) { return v ? Num(*v) : std::string("none"); }

void CheckShortForm(double v, const std::string& origin) {
  const std::string s = kx::ShortForm(v);
  KX_CHECK(!s.empty() && !IsBlank(s.front()) && !IsBlank(s.back()), origin + " ShortForm " + Quoted(s));
  KX_CHECK(SignificantDigits(s) <= 15, origin + " ShortForm " + Quoted(s));
  if (s.find('.') != std::string::npos && s.find('e') == std::string::npos)
    KX_CHECK(s.back() != '0' && s.back() != '.', origin + " trailing zero in ShortForm " + Quoted(s));

  const auto back = kx::ParseNumber(s);
  KX_CHECK(back.has_value(), origin + " ShortForm " + Quoted(s) + " of " + Num(v) + " does not read back");
  const double tol = 6e-15 * std::fabs(v);
  KX_CHECK(std::fabs(*back - v) <= tol,
           origin + " ShortForm " + Quoted(s) + " reads back as " + Num(*back) + ", not " + Num(v));
  KX_CHECK(kx::ShortForm(*back) == s,
           origin + " ShortForm not stable: " + Quoted(s) + " then " + Quoted(kx::ShortForm(*back)));

  // The print forms: a blank or the minus sign first, one blank last, the same value.
  for (const std::string& p : {kx::GraphPrintForm(v), kx::FilePrintForm(v)}) {
    KX_CHECK(p.size() >= 3 && (p.front() == ' ' || p.front() == '-') && p.back() == ' ',
             origin + " print form " + Quoted(p));
    KX_CHECK(Same(kx::ParseNumber(p), back), origin + " print form " + Quoted(p) + " reads as " +
                                                 Show(kx::ParseNumber(p)) + ", ShortForm as " + Num(*back));
  }
}

template <typename T>
void CheckWhole(double v, std::optional<T> r, const char* what) {
  const double lo = static_cast<double>(std::numeric_limits<T>::min());
  const double hi = static_cast<double>(std::numeric_limits<T>::max());
  const double n = std::nearbyint(v);
  if (n < lo || n > hi) {
    KX_CHECK(!r.has_value(), std::string(what) + " of " + Num(v) + " wrapped to " + std::to_string(*r));
    return;
  }
  KX_CHECK(r.has_value(), std::string(what) + " of " + Num(v) + " refused although it fits");
  const double d = static_cast<double>(*r) - v;
  KX_CHECK(std::fabs(d) <= 0.5, std::string(what) + " of " + Num(v) + " gave " + std::to_string(*r));
  if (std::fabs(d) == 0.5)
    KX_CHECK(*r % 2 == 0, std::string(what) + " of the half " + Num(v) + " went odd: " + std::to_string(*r));
}

void CheckParse(std::string_view text, bool allowComma) {
  const std::optional<double> v = kx::ParseNumber(text, allowComma);
  const std::string origin = Quoted(text) + (allowComma ? " (comma allowed)" : "");

  // The comma is nothing but another way to write the point.
  if (allowComma) {
    std::string dotted(text);
    for (char& c : dotted)
      if (c == ',') c = '.';
    KX_CHECK(Same(v, kx::ParseNumber(dotted, false)),
             origin + " gives " + Show(v) + ", with points " + Show(kx::ParseNumber(dotted, false)));
  }
  std::string plain(text);
  if (allowComma)
    for (char& c : plain)
      if (c == ',') c = '.';
  const std::string_view core = Trimmed(plain);

  if (!HasNumberForm(core)) {
    KX_CHECK(!v.has_value(), origin + " is not a number but reads as " + Show(v));
    return;
  }
  // The form is right: the value is the C library's reading, unless that
  // leaves the finite normal range (refused then rather than shown as inf or 0).
  const std::string c(core);
  errno = 0;
  char* end = nullptr;
  const double ref = std::strtod(c.c_str(), &end);
  const bool refInRange = errno != ERANGE && std::isfinite(ref);
  KX_CHECK(end == c.c_str() + c.size(), origin + " C library stops early");
  if (refInRange) {
    KX_CHECK(v.has_value(),
             origin + " has the form of a number but is refused (C library: " + Num(ref) + ")");
  }
  if (!v) return;
  KX_CHECK(std::isfinite(*v), origin + " reads as the non-finite " + Num(*v));
  KX_CHECK(*v == ref, origin + " reads as " + Num(*v) + ", the C library as " + Num(ref));

  // Blanks around the text change nothing; a minus sign in front negates.
  KX_CHECK(Same(kx::ParseNumber(" \t" + std::string(text) + "\t ", allowComma), v),
           origin + " changes with blanks around it");
  if (core.front() != '+' && core.front() != '-') {
    const auto neg = kx::ParseNumber("-" + c);
    KX_CHECK(neg.has_value() && *neg == -*v, origin + " negated reads as " + Show(neg));
  }

  CheckShortForm(*v, origin);
  CheckWhole(*v, kx::ToInt16(*v), "ToInt16");
  CheckWhole(*v, kx::ToInt32(*v), "ToInt32");
  const auto c16 = kx::ToInt16Clamped(*v);
  const auto c32 = kx::ToInt32Clamped(*v);
  if (const auto e = kx::ToInt16(*v)) KX_CHECK(c16 == *e, origin + " ToInt16Clamped differs from ToInt16");
  if (const auto e = kx::ToInt32(*v)) KX_CHECK(c32 == *e, origin + " ToInt32Clamped differs from ToInt32");

  // Flooring to 0..3 decimals: below the value by less than one unit of the
  // last decimal (a little slack for the binary products of the cut).
  if (std::fabs(*v) < 1e12) {
    const double units[4] = {1, 0.1, 0.01, 0.001};
    for (int i = 0; i <= 3; ++i) {
      const double d = kx::Decimals(*v, i);
      const double slack = 1e-9 * (1 + std::fabs(*v));
      KX_CHECK(d <= *v + slack && *v - d < units[i] + slack,
               origin + " Decimals(" + Num(*v) + ", " + std::to_string(i) + ") = " + Num(d));
    }
    KX_CHECK(kx::Decimals(*v, 4) == 0.0 && kx::Decimals(*v, -1) == 0.0, origin + " Decimals outside 0..3");
  }
}

void CheckLeadingInteger(std::string_view line) {
  const auto v = kx::LeadingInteger(line);
  const std::string origin = Quoted(line);

  // Independent reading: blanks, an optional sign, digits, an optional point
  // with more digits, then the end or a separator.
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const std::size_t start = i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < line.size() && IsDigit(line[i])) ++i;
  const bool whole = i > digits;
  bool decimals = false;
  if (whole && i < line.size() && line[i] == '.') {
    decimals = true;
    ++i;
    while (i < line.size() && IsDigit(line[i])) ++i;
  }
  const bool formOk = whole && (i == line.size() || line[i] == ' ' || line[i] == ',' || line[i] == '\t' ||
                                line[i] == '\r' || line[i] == '\n');
  if (!formOk) {
    KX_CHECK(!v.has_value(), origin + " has no leading integer but reads as " + std::to_string(*v));
    return;
  }
  const std::string num(line.substr(start, i - start));
  errno = 0;
  long long ref = 0;
  if (decimals) {
    // The nearest whole number, a half to the even one (the fuzzer runs in
    // the "C" locale, where strtod reads the point).
    const double d = std::nearbyint(std::strtod(num.c_str(), nullptr));
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
      KX_CHECK(!v.has_value(), origin + " beyond 64 bits reads as " + std::to_string(*v));
      return;
    }
    ref = static_cast<long long>(d);
  } else {
    ref = std::strtoll(num.c_str(), nullptr, 10);
    if (errno == ERANGE) {
      KX_CHECK(!v.has_value(), origin + " beyond 64 bits reads as " + std::to_string(*v));
      return;
    }
  }
  KX_CHECK(v.has_value(), origin + " leading integer " + num + " refused");
  KX_CHECK(*v == ref, origin + " reads as " + std::to_string(*v) + ", not " + num);

  // Written as the files write it, with a comment after it, it reads back.
  const std::string written = kx::FilePrintForm(static_cast<std::int64_t>(*v)) + "'comment";
  const auto back = kx::LeadingInteger(written);
  KX_CHECK(back.has_value() && *back == *v, "file line " + Quoted(written) + " does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::Input in(data, size);
  const std::uint8_t control = in.byte();
  const std::string text = in.rest();
  CheckParse(text, (control & 1) != 0);
  CheckLeadingInteger(text);
  return 0;
}
