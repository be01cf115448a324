#include "setup/Calibration.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/FileIO.h"
#include "app/NumberText.h"
#include "app/PrintableText.h"

namespace kx {

namespace {

constexpr int kFactors = 10;
constexpr int kUsedFactors = 7;  // 8 to 10 are spare
// The band a calibration factor plausibly lies in.
constexpr double kPlausibleMin = 0.5;
constexpr double kPlausibleMax = 2.0;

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
  CalPanel& w = app.cal;
  std::string beyond;
  int count = 0;
  for (int n = 1; n <= kFactors; ++n) {
    const double f = app.s.dblCalVar[n];
    w.lblCalVal[n] = ShortForm(f);
    if (f * 1000.0 >= kSliderMin && f * 1000.0 <= kSliderMax) continue;
    beyond += std::string(beyond.empty() ? "" : ", ") + kCalFactorNames[n] + " = " + ShortForm(f);
    ++count;
  }
  w.lblCalNote.clear();
  if (count == 0) return;
  w.lblCalNote = "The calibration file holds " + beyond + ", outside 0.900 .. 1.100: " +
                 (count == 1 ? "its slider stands at the nearer end, and the factor stays"
                             : "their sliders stand at the nearer end, and each factor stays") +
                 " as the file holds it until its own slider is moved.";
}

// The word a line starts with, as a note quotes it: leading blanks skipped,
// up to the next blank or comma, cut short and with its control characters
// escaped.
std::string QuotedWord(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != ',' && line[end] != '\t') ++end;
  constexpr std::size_t kLongest = 24;
  std::string word = line.substr(i, std::min(end - i, kLongest));
  return "\"" + Printable(word) + (end - i > kLongest ? "...\"" : "\"");
}

std::string LinesName(const std::string& file, int first, int last) {
  return first == last ? file + " line " + std::to_string(first)
                       : file + " lines " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

void LoadCalFile(App& app) {
  AppState& s = app.s;
  if (!FileExists(s.strCalFile)) {
    for (int n = 1; n <= kFactors; ++n) s.dblCalVar[n] = 1.0;
    // Only a file that really was written is announced; one that could not
    // be written was reported, and the neutral factors are in force.
    if (!SaveCalFile(app)) return;
    app.dlg.message("A new calibration file has been created");
  }
  // What cannot be read (a short file, a line without a leading number, a
  // number beyond 16 bits) keeps the neutral factor, and the port in force.
  // Each such line is told, with what is used instead: measuring with a
  // damaged calibration nobody knows about gives wrong values that look right.
  for (int n = 1; n <= kFactors; ++n) s.dblCalVar[n] = 1.0;
  const std::string file = Printable(s.strCalFile);
  const std::string portKept = "port " + std::to_string(s.intCOMport) + " kept";
  std::vector<std::string> notes;
  const Result<std::string> text = ReadWholeFile(s.strCalFile);
  if (!text) {
    notes.push_back(file + " could not be read: " + text.error() + "; 1.000 used for every gain, " +
                    portKept);
    app.dlg.warningLines(notes);
    return;
  }
  const std::vector<std::string> lines = SplitLines(*text);
  const int available = static_cast<int>(std::min<std::size_t>(lines.size(), kFactors + 1));
  for (int i = 0; i < available; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const std::string where = LinesName(file, i + 1, i + 1) + ": ";
    const std::optional<int16> v = leadingInt16(line);
    if (i < kFactors) {
      // A gain of zero or below (only a hand-edited file can hold one) would
      // divide the measured voltages by zero or turn them over: it is read
      // like a line without a number.
      if (v && *v > 0) {
        const double f = *v / 1000.0;
        s.dblCalVar[static_cast<std::size_t>(i + 1)] = f;
        // A factor far from 1 is more likely a slip than a calibration, but
        // it may be meant: it is used, and told.
        if (i < kUsedFactors && (f < kPlausibleMin || f > kPlausibleMax))
          notes.push_back(where + kCalFactorNames[i + 1] + " = " + ShortForm(f) + " is outside " +
                          ShortForm(kPlausibleMin) + " to " + ShortForm(kPlausibleMax) +
                          "; used as it stands");
      } else if (line.find_first_not_of(" \t") == std::string::npos) {
        notes.push_back(where + "empty; 1.000 used");
      } else {
        notes.push_back(where + QuotedWord(line) + " is not a gain; 1.000 used");
      }
    } else if (!v) {
      notes.push_back(where + QuotedWord(line) + " is not a port number; " + portKept);
    } else {
      s.intCOMport = *v;
      // Kept as read, as the communications window would: no port of its
      // list is selected, and opening the port fails until one is chosen.
      if (!IsPortNumber(*v))
        notes.push_back(where + std::to_string(*v) + " is not a port number of " + PortRangeText() +
                        "; no port is selected");
    }
  }
  if (available <= kFactors) {
    notes.push_back(LinesName(file, available + 1, kFactors + 1) + ": missing; " +
                    (available < kFactors ? "1.000 used, " : "") + portKept);
  }
  if (!notes.empty()) app.dlg.warningLines(notes);
}

bool SaveCalFile(App& app) {
  AppState& s = app.s;
  std::string text;
  for (int n = 1; n <= kFactors; ++n) text += fileLine(ToInt16Clamped(s.dblCalVar[n] * 1000.0), kComments[n]);
  text += fileLine(s.intCOMport, kComments[kFactors + 1]);
  const Status written = WriteFileAtomically(s.strCalFile, text);
  if (written) return true;
  app.dlg.warning("The calibration file " + s.strCalFile + " could not be written: " + written.error());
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
  // nearer end; the factor itself stays in force until that slider is moved.
  for (int n = 1; n <= kFactors; ++n) {
    app.cal.slrCalVal[n] =
        std::clamp<int>(ToInt16Clamped(app.s.dblCalVar[n] * 1000.0), kSliderMin, kSliderMax);
    app.cal.slrCalPlaced[n] = app.cal.slrCalVal[n];
  }
}

void frmCal_Unload(App& app) {
  app.cal.loaded = false;
  app.cal.visible = false;
}

void UpdateCalVal(App& app) {
  CalPanel& w = app.cal;
  // Every factor is read from its slider again; a slider that has not moved
  // gives back its own factor, which for one within reach is its position.
  for (int n = 1; n <= kFactors; ++n) {
    if (w.slrCalVal[n] == w.slrCalPlaced[n]) continue;
    app.s.dblCalVar[n] = w.slrCalVal[n] / 1000.0;
    w.slrCalPlaced[n] = w.slrCalVal[n];
  }
  showFactors(app);
}

void cmdSaveCal_Click(App& app) { SaveCalFile(app); }

}  // namespace kx
