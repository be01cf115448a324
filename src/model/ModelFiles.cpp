#include "model/ModelFiles.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/NumberText.h"

namespace kx::model {

namespace {

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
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
  for (const char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

// ln(1 + e^x) as both simulators evaluate it without overflow.
std::string SoftPlusExpr(const std::string& x) { return "(max(" + x + ",0)+ln(1+exp(-abs(" + x + "))))"; }

// y^ex for y >= 0 without pow/pwr, whose meaning for negative bases differs
// between the simulators: exp(ex*ln(y)), with y kept above 0 (the current
// there is far below anything a tracer reads).
std::string PowerExpr(const std::string& y) { return "exp(ex*ln(max(" + y + ",1e-30)))"; }

}  // namespace

std::string DateText(std::chrono::system_clock::time_point t) {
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

std::string ExactNumber(double v) { return std::isfinite(v) ? ExactForm(v) : "0"; }

std::string SpiceName(std::string_view name) {
  std::string out;
  for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  return out.empty() ? "TUBE" : out;
}

std::string SpiceSubcircuit(const FitResult& fit, const ModelSource& source) {
  const bool triode = fit.kind == ModelKind::Triode;
  const std::string name = SpiceName(source.name);
  const auto& names = ParameterNames(fit.kind);
  const auto values = ParameterVector(fit.kind, fit.params);
  std::string t;
  t += "* " + name + ": Koren " + KindName(fit.kind) + " model fitted by Kathrix\n";
  t += "* Measurement: " + CommentText(source.title) + ", measured " + CommentText(source.date) + "\n";
  if (!source.simulated.empty())
    t += "* Not a real tube: the curves came from the " + CommentText(source.simulated) +
         " of the simulator\n";
  t += "* Fitted to " + std::to_string(fit.points) + " points in " + std::to_string(fit.curves.size()) +
       " curves";
  if (fit.leftOut) t += " (" + std::to_string(fit.leftOut) + " left out at the compliance limit)";
  t += "\n";
  t += "* Anode current error: RMS " + Figure(fit.rmsPercent, 3) + " %, largest " +
       Figure(fit.maxPercent, 3) + " % of the largest current, " + Figure(fit.largestCurrent * 1000, 3) +
       " mA\n";
  if (!triode)
    t += "* Screen current error (anode at or above the screen): RMS " + Figure(fit.screenRmsPercent, 3) +
         " %, largest " + Figure(fit.screenMaxPercent, 3) + " % of the largest, " +
         Figure(fit.largestScreenCurrent * 1000, 3) + " mA\n";
  t += "* No grid current: none was measured, so the model draws none.\n";
  t += triode ? "* Pins: anode grid cathode\n" : "* Pins: anode screen grid cathode\n";
  t += triode ? ".subckt " + name + " A G K\n" : ".subckt " + name + " A S G K\n";
  for (std::size_t j = 0; j < names.size(); ++j)
    t += ".param " + std::string(names[j]) + "=" + ExactNumber(values[j]) + "\n";
  if (triode) {
    const std::string x = "(kp*(1/mu+V(G,K)/sqrt(kvb+V(A,K)*V(A,K))))";
    const std::string e1 = "(max(V(A,K),0)/kp*" + SoftPlusExpr(x) + ")";
    t += "Ba A K I=2*" + PowerExpr(e1) + "/kg1\n";
  } else {
    const std::string x = "(kp*(1/mu+V(G,K)/max(V(S,K),1e-6)))";
    const std::string e1 = "(max(V(S,K),0)/kp*" + SoftPlusExpr(x) + ")";
    t += "Ba A K I=2*" + PowerExpr(e1) + "/kg1*atan(max(V(A,K),0)/kvb)\n";
    t += "Bs S K I=" + PowerExpr("V(G,K)+max(V(S,K),0)/mu") + "/kg2\n";
  }
  t += ".ends " + name + "\n";
  return t;
}

std::string ParametersJson(const FitResult& fit, const ModelSource& source) {
  const auto& names = ParameterNames(fit.kind);
  const auto values = ParameterVector(fit.kind, fit.params);
  std::string j = "{\n";
  j += "  \"model\": " + JsonString(std::string("koren-") + KindName(fit.kind)) + ",\n";
  j += "  \"name\": " + JsonString(source.name) + ",\n";
  j += "  \"title\": " + JsonString(source.title) + ",\n";
  j += "  \"date\": " + JsonString(source.date) + ",\n";
  if (!source.simulated.empty()) j += "  \"simulated\": " + JsonString(source.simulated) + ",\n";
  j += "  \"parameters\": {";
  for (std::size_t k = 0; k < names.size(); ++k)
    j += std::string(k ? ", " : "") + "\"" + std::string(names[k]) + "\": " + ExactNumber(values[k]);
  j += "},\n";
  j += "  \"rms_percent\": " + ExactNumber(fit.rmsPercent) + ",\n";
  j += "  \"max_percent\": " + ExactNumber(fit.maxPercent) + ",\n";
  j += "  \"points\": " + std::to_string(fit.points) + ",\n";
  j += "  \"left_out\": " + std::to_string(fit.leftOut) + ",\n";
  j += "  \"largest_current_ma\": " + ExactNumber(fit.largestCurrent * 1000) + ",\n";
  if (fit.kind == ModelKind::Pentode)
    j += "  \"screen\": {\"rms_percent\": " + ExactNumber(fit.screenRmsPercent) +
         ", \"max_percent\": " + ExactNumber(fit.screenMaxPercent) +
         ", \"points\": " + std::to_string(fit.screenPoints) +
         ", \"largest_current_ma\": " + ExactNumber(fit.largestScreenCurrent * 1000) + "},\n";
  j += "  \"curves\": [";
  for (std::size_t k = 0; k < fit.curves.size(); ++k) {
    const CurveError& c = fit.curves[k];
    j += std::string(k ? ",\n    " : "\n    ") + "{\"curve\": " + std::to_string(c.curve) +
         ", \"points\": " + std::to_string(c.points) + ", \"rms_percent\": " + ExactNumber(c.rmsPercent) +
         ", \"max_percent\": " + ExactNumber(c.maxPercent) + "}";
  }
  j += fit.curves.empty() ? "]\n" : "\n  ]\n";
  j += "}\n";
  return j;
}

std::string ParameterLines(const FitResult& fit) {
  const auto& names = ParameterNames(fit.kind);
  const auto values = ParameterVector(fit.kind, fit.params);
  std::string text;
  for (std::size_t j = 0; j < names.size(); ++j)
    text += std::string(names[j]) + " " + ExactNumber(values[j]) + "\n";
  return text;
}

}  // namespace kx::model
