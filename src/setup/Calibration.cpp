#include "setup/Calibration.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/FileIO.h"
#include "app/NumberText.h"

namespace kx {

namespace {

constexpr int kFactors = 10;
constexpr int kSliderMin = 900;
constexpr int kSliderMax = 1100;

// Comment texts of lines 1..11 of the calibration file.
const char* const kComments[kFactors + 2] = {
    "",      "'Va Gain", "'Vs Gain", "'Ia Gain", "'Is Gain",         "'Vsupp", "'Vgrid Gain",
    "'Vsat", "'spare",   "'spare",   "'spare",   "'COM port number",
};

std::optional<int16> leadingInt16(const std::string& line) {
  const std::optional<std::int64_t> v = LeadingInteger(line);
  if (!v || *v < std::numeric_limits<int16>::min() || *v > std::numeric_limits<int16>::max())
    return std::nullopt;
  return static_cast<int16>(*v);
}

std::string fileLine(std::int64_t value, const char* comment) {
  return FilePrintForm(value) + comment + "\r\n";
}

void showFactors(App& app) {
  for (int n = 1; n <= kFactors; ++n) app.cal.lblCalVal[n] = ShortForm(app.s.dblCalVar[n]);
}

}  // namespace

void LoadCalFile(App& app) {
  AppState& s = app.s;
  if (!FileExists(s.strCalFile)) {
    for (int n = 1; n <= kFactors; ++n) s.dblCalVar[n] = 1.0;
    // Only a file that really was written is announced.
    if (SaveCalFile(app)) app.dlg.message("A new calibration file has been created");
  }
  // What cannot be read (a short file, a line without a leading number, a
  // number beyond 16 bits) keeps the neutral factor, and the port in force.
  for (int n = 1; n <= kFactors; ++n) s.dblCalVar[n] = 1.0;
  std::string error;
  const std::optional<std::string> text = ReadWholeFile(s.strCalFile, error);
  if (!text) return;
  const std::vector<std::string> lines = SplitLines(*text);
  const int available = static_cast<int>(std::min<std::size_t>(lines.size(), kFactors + 1));
  for (int i = 0; i < available; ++i) {
    const std::optional<int16> v = leadingInt16(lines[static_cast<std::size_t>(i)]);
    if (!v) continue;
    if (i < kFactors) {
      // A gain of zero or below (only a hand-edited file can hold one) would
      // divide the measured voltages by zero or turn them over: it is read
      // like a line without a number.
      if (*v > 0) s.dblCalVar[static_cast<std::size_t>(i + 1)] = *v / 1000.0;
    } else {
      s.intCOMport = *v;
    }
  }
}

bool SaveCalFile(App& app) {
  AppState& s = app.s;
  std::string text;
  for (int n = 1; n <= kFactors; ++n) text += fileLine(ToInt16Clamped(s.dblCalVar[n] * 1000.0), kComments[n]);
  text += fileLine(s.intCOMport, kComments[kFactors + 1]);
  std::string error;
  if (WriteFileAtomically(s.strCalFile, text, error)) return true;
  app.dlg.warning("The calibration file " + s.strCalFile + " could not be written: " + error);
  return false;
}

void cmdCalibration_Click(App& app) {
  if (!app.cal.loaded) {
    app.cal = CalPanel{};
    app.cal.loaded = true;
    frmCal_Load(app);
  }
  app.cal.visible = true;
}

void frmCal_Load(App& app) {
  showFactors(app);
  // A factor beyond the sliders' reach (an edited file) puts its slider at the
  // nearer end; the factor itself stays in force until a slider is moved.
  for (int n = 1; n <= kFactors; ++n)
    app.cal.slrCalVal[n] =
        std::clamp<int>(ToInt16Clamped(app.s.dblCalVar[n] * 1000.0), kSliderMin, kSliderMax);
}

void frmCal_Unload(App& app) {
  app.cal.loaded = false;
  app.cal.visible = false;
}

void UpdateCalVal(App& app) {
  for (int n = 1; n <= kFactors; ++n) app.s.dblCalVar[n] = app.cal.slrCalVal[n] / 1000.0;
  showFactors(app);
}

void cmdSaveCal_Click(App& app) { SaveCalFile(app); }

}  // namespace kx
