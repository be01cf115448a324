/*
 * Turns the text of a measurement-matrix or CSV data file back into measured points, and refuses
 * the whole text at the first line that does not fit. ReadMeasuredText picks the format from the
 * heading, then passes the later lines in file order to one Reader, which checks each against the
 * last point it accepted. A CSV heading has to be read before its data lines, since it settles how
 * many fields they must have. On failure the caller gets no points, just the line and reason in
 * its DataReadError. PutIntoMatrix then places an accepted result in the matrix.
 */
#include "export/DataReader.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "app/FileIO.h"
#include "app/NumberText.h"
#include "protocol/Circuit.h"
#include "protocol/Codec.h"

namespace kx {

namespace {

// Has to stay equal to the heading MeasMXText writes, inner blanks included; the comparison
// forgives blanks at the two ends only.
constexpr std::string_view kMatrixHeader =
    "Point    Curve     Ia (mA)        Is (mA)       Vg (V)"
    "          Va (V)         Vs (V)         Vf (V)";
constexpr std::string_view kCsvStart = "Curve,Point,";

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The pieces are views into s and last no longer than the line itself. A run of blanks counts as
// one separator, so no piece is ever empty.
std::vector<std::string_view> SplitBlanks(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

// CSV fields with the quoting the program writes ("" inside quotes is one ").
// False on a quote left open or text after a closing quote.
bool SplitCsv(std::string_view s, std::vector<std::string>& out) {
  out.clear();
  std::size_t i = 0;
  while (true) {
    std::string field;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (true) {
        if (i >= s.size()) return false;
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += s[i++];
      }
      if (i < s.size() && s[i] != ',') return false;
    } else {
      while (i < s.size() && s[i] != ',') field += s[i++];
    }
    out.push_back(std::move(field));
    // A comma at the very end still yields a field: "a," gives "a", then one more round with i at
    // the end adds an empty one. The CSV export relies on this, as its last column is often blank.
    if (i >= s.size()) return true;
    ++i;  // the comma
  }
}

std::optional<int> Ordinal(std::string_view s) {
  int v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end-pointer test refuses trailing text such as "3x"; a number too large for int comes back
  // as an error code and is refused too.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || v < 1) return std::nullopt;
  return v;
}

std::optional<double> Value(std::string_view s) {
  const auto v = ParseNumber(s);
  // Infinities and NaN are refused here, so no such value reaches the points.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Checks that the curve and point numbers run on from the previous point:
// the next point of the same curve, or the first point of the next curve.
bool Continues(const std::vector<MeasuredPoint>& pts, int curve, int point, std::string& why) {
  // Before the first point the previous one counts as 0 of curve 0, so the data can only open with
  // point 1 of curve 1. After point 5 of curve 2, just point 6 of curve 2 or point 1 of curve 3 is
  // accepted.
  const int prevCurve = pts.empty() ? 0 : pts.back().curve;
  const int prevPoint = pts.empty() ? 0 : pts.back().point;
  if (curve == prevCurve && point == prevPoint + 1) return true;
  if (curve == prevCurve + 1 && point == 1) return true;
  why = "point " + std::to_string(point) + " of curve " + std::to_string(curve) + " does not follow point " +
        std::to_string(prevPoint) + " of curve " + std::to_string(prevCurve);
  return false;
}

struct Reader {
  MeasuredData data;
  // Not owned: it points at the caller's object, which must outlive the Reader.
  DataReadError* error;
  bool fail(int line, std::string message) {
    error->line = line;
    error->message = std::move(message);
    return false;
  }
  bool tooMany(int line) { return fail(line, "more than " + std::to_string(kMaxMeasuredPoints) + " points"); }

  bool matrixLine(std::string_view line, int n) {
    const auto f = SplitBlanks(line);
    if (f.size() != 8) return fail(n, "expected 8 numbers, found " + std::to_string(f.size()) + " fields");
    const auto point = Ordinal(f[0]);
    const auto curve = Ordinal(f[1]);
    if (!point) return fail(n, "the point number \"" + std::string(f[0]) + "\" is not a whole number from 1");
    if (!curve) return fail(n, "the curve number \"" + std::string(f[1]) + "\" is not a whole number from 1");
    std::string why;
    if (!Continues(data.points, *curve, *point, why)) return fail(n, why);
    double v[6];
    for (int k = 0; k < 6; ++k) {
      const auto x = Value(f[static_cast<std::size_t>(k + 2)]);
      if (!x) return fail(n, "\"" + std::string(f[static_cast<std::size_t>(k + 2)]) + "\" is not a number");
      v[k] = *x;
    }
    // Tested before the point is added, so the list never grows past kMaxMeasuredPoints.
    if (static_cast<int>(data.points.size()) >= kMaxMeasuredPoints) return tooMany(n);
    // Ia, Is, Vg, Va, Vs, Vf as the header orders them.
    data.points.push_back({*curve, *point, v[3], v[4], v[2], v[5], v[0], v[1]});
    return true;
  }

  // The columns after the nine every CSV file has (none in older files).
  std::size_t fields = 9;

  bool csvHeader(std::string_view line) {
    std::vector<std::string> f;
    static const char* const kValueFields[] = {"Va (V)", "Vs (V)", "Vg (V)", "Vf (V)", "Ia (mA)", "Is (mA)"};
    // The size test comes first and ok stops both loops, so no field is indexed that the heading
    // lacks.
    bool ok =
        SplitCsv(line, f) && (f.size() == 9 || f.size() == kCsvFields) && f[0] == "Curve" && f[1] == "Point";
    for (int k = 0; ok && k < 6; ++k) ok = f[static_cast<std::size_t>(k + 3)] == kValueFields[k];
    for (std::size_t k = 9; ok && k < f.size(); ++k) ok = f[k] == kCsvExtraFields[k - 9];
    const std::string_view step = ok ? std::string_view(f[2]) : std::string_view();
    if (!ok || !step.starts_with("Stepping ") || !step.ends_with(" (V)"))
      return fail(1, "the header is not the one of a CSV file written by Kathrix");
    // Cuts 9 characters in front and 4 behind: "Stepping Vg (V)" has 15, which leaves the 2 of
    // "Vg". The export writes "Stepping value (V)" when the variable has no name, so that heading
    // sets none.
    if (step != "Stepping value (V)") data.steppingName = std::string(step.substr(9, step.size() - 13));
    fields = f.size();
    return true;
  }

  // The applied grid, the compliance mark and the grid current.
  bool csvExtra(const std::vector<std::string>& f, MeasuredPoint& p, int n) {
    if (fields == 9) return true;
    const auto vg = Value(f[9]);
    if (!vg) return fail(n, "the applied grid voltage \"" + f[9] + "\" is not a number");
    p.vgApplied = *vg;
    if (f[10] != "0" && f[10] != "1")
      return fail(n, "the compliance mark \"" + f[10] + "\" is neither 1 nor 0");
    p.withinCompliance = f[10] == "1";
    // The export fills this column for the positive-grid types only; a blank leaves ig as it was.
    if (!f[11].empty()) {
      const auto ig = Value(f[11]);
      if (!ig) return fail(n, "the grid current \"" + f[11] + "\" is not a number");
      p.ig = *ig;
    }
    return true;
  }

  bool csvLine(std::string_view line, int n) {
    std::vector<std::string> f;
    if (!SplitCsv(line, f)) return fail(n, "a quoted field is not closed");
    if (f.size() != fields)
      return fail(n, "expected " + std::to_string(fields) + " fields, found " + std::to_string(f.size()));
    const auto curve = Ordinal(f[0]);
    const auto point = Ordinal(f[1]);
    if (!curve) return fail(n, "the curve number \"" + f[0] + "\" is not a whole number from 1");
    if (!point) return fail(n, "the point number \"" + f[1] + "\" is not a whole number from 1");
    std::string why;
    if (!Continues(data.points, *curve, *point, why)) return fail(n, why);
    // The stepping value: given for every curve or for none, one per curve.
    std::optional<double> step;
    if (!f[2].empty() && !(step = Value(f[2]))) return fail(n, "\"" + f[2] + "\" is not a number");
    const bool newCurve = *point == 1;
    const bool haveSteps = !data.steppingValues.empty();
    // The first point of curve 1 decides for the whole file whether stepping values are given. It
    // must be handled before the comparison with haveSteps, which is still false here.
    if (newCurve && *curve == 1) {
      if (step) data.steppingValues.push_back(*step);
    } else if (step.has_value() != haveSteps) {
      return fail(
          n, step ? "a stepping value where the curves before have none" : "the stepping value is missing");
    } else if (step && newCurve) {
      data.steppingValues.push_back(*step);
    } else if (step && *step != data.steppingValues.back()) {
      // Exact comparison is enough, because the export repeats the same text on each row of a
      // curve.
      return fail(n, "the stepping value changes within curve " + std::to_string(*curve));
    }
    double v[6];
    for (int k = 0; k < 6; ++k) {
      const auto x = Value(f[static_cast<std::size_t>(k + 3)]);
      if (!x) return fail(n, "\"" + f[static_cast<std::size_t>(k + 3)] + "\" is not a number");
      v[k] = *x;
    }
    if (static_cast<int>(data.points.size()) >= kMaxMeasuredPoints) return tooMany(n);
    MeasuredPoint p{*curve, *point, v[0], v[1], v[2], v[3], v[4], v[5]};
    // Runs before the point is added, so a line with a bad extra field leaves no point behind.
    if (!csvExtra(f, p, n)) return false;
    data.points.push_back(p);
    return true;
  }
};

}  // namespace

// The grid voltage for a set point after flooring to whole steps, returned with the sign reversed.
// With gridCal 1, kGridStepsPer50V steps give -50 V.
double AppliedGridVolts(double setPoint, double gridCal) {
  using namespace circuit;
  // Written as a negation so that NaN also falls back to 1, as zero and negative factors do.
  if (!(gridCal > 0)) gridCal = 1.0;
  const double steps = std::floor(protocol::GridField(setPoint, gridCal));
  return -steps * 50.0 / (kGridStepsPer50V * gridCal);
}

// Both currents must lie below the limit less one millionth: for 200 mA that is 199.9998, so a
// reading of 200 is outside even if rounding left it a hair short. A limit that is zero, negative
// or NaN means no limit, while a NaN current counts as outside.
bool WithinCompliance(double iaMa, double isMa, double limitMa) {
  if (!(limitMa > 0)) return true;
  const double limit = limitMa * (1.0 - 1e-6);
  return iaMa < limit && isMa < limit;
}

std::string DataReadError::text() const {
  return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

std::optional<MeasuredData> ReadMeasuredText(const std::string& text, DataReadError& error) {
  const std::vector<std::string> lines = SplitLines(text);
  Reader r{{}, &error};
  if (lines.empty()) {
    r.fail(0, "the file is empty");
    return std::nullopt;
  }
  const std::string_view header = lines[0];
  bool csv = false;
  if (TrimBlanks(header) == kMatrixHeader) {
    r.data.format = MeasuredFormat::MeasMatrix;
    r.data.decimals = 2;
  } else if (header.starts_with(kCsvStart)) {
    csv = true;
    r.data.format = MeasuredFormat::Csv;
    // Stands for full precision, as CSV values are not cut to a fixed number of decimals; the
    // matrix file has two.
    r.data.decimals = -1;
    if (!r.csvHeader(header)) return std::nullopt;
  } else {
    r.fail(1, "neither a measurement-matrix file nor a CSV file written by Kathrix");
    return std::nullopt;
  }
  // Empty lines may end the file, never interrupt the data.
  std::size_t end = lines.size();
  while (end > 1 && TrimBlanks(lines[end - 1]).empty()) --end;
  for (std::size_t i = 1; i < end; ++i) {
    const int n = static_cast<int>(i) + 1;
    const std::string_view line = lines[i];
    if (TrimBlanks(line).empty()) {
      r.fail(n, "an empty line inside the data");
      return std::nullopt;
    }
    if (!(csv ? r.csvLine(line, n) : r.matrixLine(line, n))) return std::nullopt;
  }
  return std::move(r.data);
}

std::optional<MeasuredData> ReadMeasuredFile(const std::string& path, DataReadError& error) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    error.line = 0;
    error.message = text.error();
    return std::nullopt;
  }
  return ReadMeasuredText(*text, error);
}

// The end marker in the first row of the fit region drops curves fitted to an earlier measurement,
// which would otherwise pass for fits of the data just read.
void PutIntoMatrix(const MeasuredData& data, MeasMatrix& mx) {
  PutPointsInRegion(mx, kMeasRegion, data.points);
  mx(kFitRegion, kColCurve) = kEndMarker;
}

}  // namespace kx
