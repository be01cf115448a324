#include "model/ModelFiles.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/NumberText.h"

namespace kx::model {

namespace {

// Quotes a text for JSON: quotation marks and backslashes get a backslash, control characters
// become four-digit escapes (a line feed gives 000a), and other bytes, UTF-8 included, pass
// unchanged.
std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this conversion.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A comment line of the subcircuit: one line whatever the text holds.
std::string CommentText(std::string_view s) {
  std::string out;
  // A line break would end the comment, and the simulator would read the rest of the title as a
  // netlist line.
  for (const char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

// ln(1 + e^x) as both simulators evaluate it without overflow.
std::string SoftPlusExpr(const std::string& x) { return "(max(" + x + ",0)+ln(1+exp(-abs(" + x + "))))"; }

// y^e for y >= 0 without pow/pwr, whose meaning for negative bases differs
// between the simulators: exp(e*ln(y)), with y kept above 0 (the current
// there is far below anything a tracer reads).
std::string PowerExpr(const std::string& y, const std::string& e = "ex") {
  return "exp(" + e + "*ln(max(" + y + ",1e-30)))";
}

// Typical data-sheet interelectrode capacitances (pF): input, grid to anode,
// output; for the pentodes and beam tubes the input and output are g1 and the
// anode to all other electrodes.
struct Capacitances {
  const char* tube;
  double input, gridAnode, output;
};
constexpr Capacitances kCapacitances[] = {
    {"12AX7", 1.6e-12, 1.7e-12, 0.46e-12}, {"12AU7", 1.6e-12, 1.5e-12, 0.5e-12},
    {"12AT7", 2.2e-12, 1.5e-12, 0.5e-12},  {"300B", 8.5e-12, 15e-12, 4.3e-12},
    {"2A3", 7.5e-12, 16.5e-12, 5.5e-12},   {"EL34", 15.2e-12, 1.1e-12, 8.4e-12},
    {"6L6GC", 10e-12, 0.6e-12, 6.5e-12},   {"KT88", 16e-12, 1.2e-12, 12e-12},
};

// Letters and digits only, in capitals: "6L6-GC" and "6l6gc" alike.
std::string PlainName(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

CapacitanceDefaults DefaultCapacitances(std::string_view tubeName, ModelKind kind) {
  // The tube whose name the given one starts with ("12AT7 left", "EL34
  // Mullard"); the longest such name.
  const std::string plain = PlainName(tubeName);
  const Capacitances* found = nullptr;
  for (const Capacitances& c : kCapacitances) {
    const std::string n = PlainName(c.tube);
    if (plain.starts_with(n) && (!found || n.size() > std::string_view(found->tube).size())) found = &c;
  }
  if (found) return {found->input, found->gridAnode, found->output, found->tube};
  // Not a tube of the table: a small triode's or a power pentode's.
  const Capacitances& c = kind == ModelKind::Pentode ? kCapacitances[5] : kCapacitances[0];
  return {c.input, c.gridAnode, c.output, nullptr};
}

namespace {

// The parameters of the subcircuit line, with their defaults.
std::string CapacitanceNames(ModelKind kind, int which) {
  static const char* const triode[] = {"Cgk", "Cga", "Cak"};
  static const char* const pentode[] = {"Cg1k", "Cg1a", "Cak"};
  return (kind == ModelKind::Pentode ? pentode : triode)[which];
}

}  // namespace

std::string DateText(std::chrono::system_clock::time_point t) {
  // Rounds down to whole days, which also gives the right day for times before 1970.
  const std::chrono::year_month_day d{std::chrono::floor<std::chrono::days>(t)};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

std::string TodayText() { return DateText(std::chrono::system_clock::now()); }

std::string Figure(double v, int digits) {
  // to_chars holds to the "C" locale: a point whatever LC_NUMERIC says.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, res.ptr);
}

// JSON has no notation for infinity or NaN, so these are written as 0 to keep the file readable.
std::string ExactNumber(double v) { return std::isfinite(v) ? ExactForm(v) : "0"; }

std::string SpiceName(std::string_view name) {
  std::string out;
  // The test runs byte by byte, so a UTF-8 character of two bytes becomes two underscores in the
  // default C locale. For example, "12-A/b" gives "12_A_b".
  for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  return out.empty() ? "TUBE" : out;
}

namespace {

// The subcircuit's opening comments: what the model is, what it was fitted
// to and how well, what it leaves out, and its pins.
std::string SpiceHeader(const FitResult& fit, const ModelSource& source, const std::string& name,
                        const CapacitanceDefaults& caps) {
  const ModelKind kind = fit.kind;
  const bool pentode = kind == ModelKind::Pentode;
  std::string t;
  t += "* " + name + ": " + std::string(tubelaw::LawTitle(kind)) + " model fitted by Kathrix\n";
  t += "* Measurement: " + CommentText(source.title) + ", measured " + CommentText(source.date) + "\n";
  if (!source.simulated.empty())
    t += "* Not a real tube: the curves came from the " + CommentText(source.simulated) +
         " of the simulator\n";
  t += "* Fitted to " + std::to_string(fit.points) + " points in " + std::to_string(fit.curves.size()) +
       " curves";
  if (fit.leftOut) t += " (" + std::to_string(fit.leftOut) + " left out at the compliance limit)";
  t += ", " + std::string(WeightingName(fit.weighting)) + " weighting\n";
  t += "* Anode current error: RMS " + Figure(fit.rmsPercent, 3) + " %, largest " +
       Figure(fit.maxPercent, 3) + " % of the largest current, " + Figure(fit.largestCurrent * 1000, 3) +
       " mA\n";
  if (pentode)
    t += "* Screen current error (anode at or above the screen): RMS " + Figure(fit.screenRmsPercent, 3) +
         " %, largest " + Figure(fit.screenMaxPercent, 3) + " % of the largest, " +
         Figure(fit.largestScreenCurrent * 1000, 3) + " mA\n";
  if (fit.gridPoints > 0)
    t += "* Grid current error: RMS " + Figure(fit.gridRmsPercent, 3) + " %, largest " +
         Figure(fit.gridMaxPercent, 3) + " % of the largest, " + Figure(fit.largestGridCurrent * 1000, 3) +
         " mA\n";
  if (!HasGridCurrent(kind))
    t += "* No grid current: none was fitted, so the model draws none.\n";
  else if (fit.gridPoints == 0)
    t += "* Grid current: not measured; the published 12AX7 grid is used.\n";
  for (const std::string& w : fit.warnings) t += "* Warning: " + CommentText(w) + "\n";
  if (pentode)
    t += "* Above 0 V the control grid counts as 0 V (the fit knows no "
         "positive grid), and with the screen "
         "at or below 0 V no current flows.\n";
  t += std::string("* Capacitances (F): ") +
       (caps.tube ? "data-sheet values of the " + std::string(caps.tube)
                  : std::string("typical values, not of this tube")) +
       "; give others on the instance line.\n";
  t += pentode ? "* Pins: anode screen grid cathode\n" : "* Pins: anode grid cathode\n";
  return t;
}

// The law's currents as behavioural sources between the pins, over the
// fitted parameters.
std::string SpiceSources(ModelKind kind) {
  const std::string grid =
      HasGridCurrent(kind) ? "(Gg*" + PowerExpr("(" + SoftPlusExpr("(Cg*V(G,K))") + "/Cg)", "xi") + "+Ig0)"
                           : "";
  std::string t;
  switch (kind) {
    case ModelKind::Triode:
    case ModelKind::TriodeGrid: {
      const std::string x = "(kp*(1/mu+V(G,K)/sqrt(kvb+V(A,K)*V(A,K))))";
      const std::string e1 = "(max(V(A,K),0)/kp*" + SoftPlusExpr(x) + ")";
      t += "Ba A K I=2*" + PowerExpr(e1) + "/kg1\n";
      break;
    }
    case ModelKind::Pentode: {
      // The grid is taken at 0 V when positive, so that both currents fall
      // to 0 with the screen voltage, continuously.
      const std::string vg = "min(V(G,K),0)";
      const std::string x = "(kp*(1/mu+" + vg + "/max(V(S,K),1e-6)))";
      const std::string e1 = "(max(V(S,K),0)/kp*" + SoftPlusExpr(x) + ")";
      t += "Ba A K I=2*" + PowerExpr(e1) + "/kg1*atan(max(V(A,K),0)/kvb)\n";
      t += "Bs S K I=" + PowerExpr(vg + "+max(V(S,K),0)/mu") + "/kg2\n";
      break;
    }
    case ModelKind::Dempwolf: {
      const std::string l = "(" + SoftPlusExpr("(C*(V(A,K)/mu+V(G,K)))") + "/C)";
      t += "Ba A K I=G*" + PowerExpr(l, "gamma") + "-" + grid + "\n";
      break;
    }
  }
  if (HasGridCurrent(kind)) t += "Bg G K I=" + grid + "\n";
  return t;
}

// The interelectrode capacitances, by the subcircuit's parameters.
std::string SpiceCapacitors(ModelKind kind) {
  const bool pentode = kind == ModelKind::Pentode;
  std::string t;
  t += std::string(pentode ? "Cg1k" : "Cgk") + " G K {" + CapacitanceNames(kind, 0) + "}\n";
  t += std::string(pentode ? "Cg1a" : "Cga") + " G A {" + CapacitanceNames(kind, 1) + "}\n";
  t += "Cak A K {" + CapacitanceNames(kind, 2) + "}\n";
  return t;
}

}  // namespace

std::string SpiceSubcircuit(const FitResult& fit, const ModelSource& source) {
  const ModelKind kind = fit.kind;
  const std::string name = SpiceName(source.name);
  const auto& names = ParameterNames(kind);
  const CapacitanceDefaults caps = DefaultCapacitances(source.name, kind);
  std::string t = SpiceHeader(fit, source, name, caps);
  t += (kind == ModelKind::Pentode ? ".subckt " + name + " A S G K" : ".subckt " + name + " A G K") +
       " params: " + CapacitanceNames(kind, 0) + "=" + ExactNumber(caps.input) + " " +
       CapacitanceNames(kind, 1) + "=" + ExactNumber(caps.gridAnode) + " " + CapacitanceNames(kind, 2) + "=" +
       ExactNumber(caps.output) + "\n";
  for (std::size_t j = 0; j < names.size(); ++j)
    t += ".param " + std::string(names[j]) + "=" + ExactNumber(fit.values[j]) + "\n";
  t += SpiceSources(kind);
  t += SpiceCapacitors(kind);
  t += ".ends " + name + "\n";
  return t;
}

namespace {

// A number of the JSON file; null for one that has no value (a parameter
// held, an error without bounds).
std::string JsonNumber(double v) { return std::isfinite(v) ? ExactForm(v) : "null"; }

// One figure per parameter, as an object by the parameters' names.
std::string ParameterObject(const FitResult& fit, const std::vector<double>& v) {
  const auto& names = ParameterNames(fit.kind);
  std::string o = "{";
  for (std::size_t k = 0; k < names.size(); ++k)
    o += std::string(k ? ", " : "") + "\"" + std::string(names[k]) +
         "\": " + (k < v.size() ? JsonNumber(v[k]) : std::string("null"));
  return o + "}";
}

// The names of the held parameters, on one line.
std::string HeldList(const FitResult& fit) {
  const auto& names = ParameterNames(fit.kind);
  std::string j = "[";
  bool first = true;
  for (std::size_t k = 0; k < names.size() && k < fit.held.size(); ++k)
    if (fit.held[k]) {
      j += std::string(first ? "" : ", ") + "\"" + std::string(names[k]) + "\"";
      first = false;
    }
  return j + "]";
}

// The correlation matrix, a row to a line.
std::string CorrelationRows(const FitResult& fit) {
  std::string j = "[";
  for (std::size_t a = 0; a < fit.correlation.size(); ++a) {
    j += std::string(a ? ",\n    [" : "\n    [");
    for (std::size_t b = 0; b < fit.correlation[a].size(); ++b)
      j += std::string(b ? ", " : "") + JsonNumber(fit.correlation[a][b]);
    j += "]";
  }
  return j + (fit.correlation.empty() ? "]" : "\n  ]");
}

std::string WarningList(const FitResult& fit) {
  std::string j = "[";
  for (std::size_t k = 0; k < fit.warnings.size(); ++k)
    j += std::string(k ? ",\n    " : "\n    ") + JsonString(fit.warnings[k]);
  return j + (fit.warnings.empty() ? "]" : "\n  ]");
}

// The error figures of the screen or the grid current.
std::string ChannelFigures(double rms, double max, int points, double largest) {
  return "{\"rms_percent\": " + ExactNumber(rms) + ", \"max_percent\": " + ExactNumber(max) +
         ", \"points\": " + std::to_string(points) +
         ", \"largest_current_ma\": " + ExactNumber(largest * 1000) + "}";
}

// The error figures of every curve, a curve to a line.
std::string CurveList(const FitResult& fit) {
  std::string j = "[";
  for (std::size_t k = 0; k < fit.curves.size(); ++k) {
    const CurveError& c = fit.curves[k];
    j += std::string(k ? ",\n    " : "\n    ") + "{\"curve\": " + std::to_string(c.curve) +
         ", \"points\": " + std::to_string(c.points) + ", \"rms_percent\": " + ExactNumber(c.rmsPercent) +
         ", \"max_percent\": " + ExactNumber(c.maxPercent);
    if (c.gridPoints > 0)
      j += ", \"grid_rms_percent\": " + ExactNumber(c.gridRmsPercent) +
           ", \"grid_max_percent\": " + ExactNumber(c.gridMaxPercent);
    j += "}";
  }
  return j + (fit.curves.empty() ? "]" : "\n  ]");
}

}  // namespace

std::string ParametersJson(const FitResult& fit, const ModelSource& source) {
  const bool koren = fit.kind != ModelKind::Dempwolf;
  std::string j = "{\n";
  j += "  \"model\": " + JsonString((koren ? "koren-" : "") + std::string(KindName(fit.kind))) + ",\n";
  j += "  \"law\": " + JsonString(KindName(fit.kind)) + ",\n";
  j += "  \"name\": " + JsonString(source.name) + ",\n";
  j += "  \"title\": " + JsonString(source.title) + ",\n";
  j += "  \"date\": " + JsonString(source.date) + ",\n";
  if (!source.simulated.empty()) j += "  \"simulated\": " + JsonString(source.simulated) + ",\n";
  j += "  \"weighting\": " + JsonString(WeightingName(fit.weighting)) + ",\n";
  j += "  \"parameters\": " + ParameterObject(fit, fit.values) + ",\n";
  j += "  \"standard_errors\": " + ParameterObject(fit, fit.standardErrors) + ",\n";
  j += "  \"held\": " + HeldList(fit) + ",\n";
  j += "  \"correlation\": " + CorrelationRows(fit) + ",\n";
  j += "  \"warnings\": " + WarningList(fit) + ",\n";
  j += std::string("  \"doubtful\": ") + (fit.doubtful ? "true" : "false") + ",\n";
  j += "  \"rms_percent\": " + ExactNumber(fit.rmsPercent) + ",\n";
  j += "  \"max_percent\": " + ExactNumber(fit.maxPercent) + ",\n";
  j += "  \"points\": " + std::to_string(fit.points) + ",\n";
  j += "  \"left_out\": " + std::to_string(fit.leftOut) + ",\n";
  j += "  \"largest_current_ma\": " + ExactNumber(fit.largestCurrent * 1000) + ",\n";
  if (fit.kind == ModelKind::Pentode)
    j += "  \"screen\": " +
         ChannelFigures(fit.screenRmsPercent, fit.screenMaxPercent, fit.screenPoints,
                        fit.largestScreenCurrent) +
         ",\n";
  if (fit.gridPoints > 0)
    j += "  \"grid\": " +
         ChannelFigures(fit.gridRmsPercent, fit.gridMaxPercent, fit.gridPoints, fit.largestGridCurrent) +
         ",\n";
  j += "  \"curves\": " + CurveList(fit) + "\n";
  j += "}\n";
  return j;
}

std::string ParameterLines(const FitResult& fit) {
  const auto& names = ParameterNames(fit.kind);
  std::string text;
  for (std::size_t j = 0; j < names.size() && j < fit.values.size(); ++j)
    text += std::string(names[j]) + " " + ExactNumber(fit.values[j]) + "\n";
  return text;
}

}  // namespace kx::model
