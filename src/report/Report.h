#pragma once
// Reports a person is handed: a tube's data sheet (one or two pages per
// record) and a matched set's certificate (one page per set), as a PDF
// document. Plain C++ outside; Qt Gui draws the pages inside, which needs the
// program's GUI application object (for the fonts), never a display.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/Result.h"
#include "library/Matching.h"
#include "library/Record.h"

namespace kx::report {

enum class Paper { A4, Letter };

struct Options {
  Paper paper = Paper::A4;
};

// The calibration the measurement was made with, when it is known (the
// current measurement; a kept record does not carry its calibration).
struct CalibrationInUse {
  std::string file;
  std::array<double, 10> factors{};  // dblCalVar1 .. dblCalVar10
};

// Stored curves shown on the graph beside the measured ones.
struct StoredCurves {
  std::vector<library::MeasuredPoint> points;
  std::string steppingName;
  std::vector<double> steppingValues;
};

// One tube's data sheet.
struct TubeSheet {
  library::TubeRecord record;
  std::optional<CalibrationInUse> calibration;
  std::optional<StoredCurves> stored;  // drawn when the record's graph settings show them
  std::string note;                    // a free note, printed under the record's notes
};

// The sets of a match and the tubes they index.
struct MatchSheet {
  std::string tube;  // the type matched
  library::MatchBy by = library::MatchBy::QuickTest;
  int setSize = 2;  // 2 pairs, 4 quads
  double tolerancePercent = 10;
  std::vector<library::TubeRecord> tubes;  // as MatchCandidates gave them
  std::vector<library::MatchedSet> sets;   // members index `tubes`
};

// The program's version as the report names it.
std::string ProgramVersion();
// A set's spread as the match prints it (%, two decimals at most).
std::string SpreadText(double spreadPercent);
// The measurement's date and time as a sheet shows it: "2026-12-24 12:00:00 UTC".
std::string DateText(const std::string& takenAt);

// The PDF documents, made whole in memory; the reason when one cannot be
// made (no record, no set, a record whose set-up is refused).
Result<std::string> TubeReportPdf(const std::vector<TubeSheet>& sheets, const Options& options);
Result<std::string> MatchReportPdf(const MatchSheet& match, const Options& options);
// Writes a document whole or not at all.
Status SavePdf(const std::string& path, const std::string& bytes);

}  // namespace kx::report
