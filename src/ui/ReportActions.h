#pragma once
// The "Report" button of the windows: a menu that saves a data sheet (or a
// matched set's certificates) as a PDF on A4 or Letter pages, or prints it
// through the system's print dialog.

#include <QPushButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Result.h"
#include "library/Capture.h"
#include "report/Report.h"
#include "ui/UiHub.h"

namespace kx::ui {

// What a report shows: data sheets, or the certificates of a match's sets.
struct ReportContent {
  std::vector<report::TubeSheet> sheets;
  std::optional<report::MatchSheet> match;
};

// The current measurement as a data sheet: the curves, or the last quick
// test when its window is the one in front (as Keep chooses), with where
// the data came from (the simulator's tube, or the port's device) and the
// calibration in use. The reason when there is nothing to report.
Result<report::TubeSheet> CurrentMeasurementSheet(const App& app, const std::string& simulatedTube,
                                                  const library::KeepDetails& details);

// The main window's report: the current measurement's sheet, its tube type
// and label as the Keep window holds them (the simulator's tube when no type
// is given). None after a warning when nothing has been measured.
std::optional<ReportContent> CurrentReport(App& app, const std::string& simulatedTube);

// Saves the content as a PDF file chosen in the save dialog; a failure is
// told in a warning.
void SaveReport(App& app, const ReportContent& content, report::Paper paper);
// Prints the content on a printer chosen in the print dialog.
void PrintReport(QWidget* parent, App& app, const ReportContent& content);

// A "Report..." button whose menu saves (A4, Letter) or prints what `make`
// gives when chosen (none: it has told why, nothing happens).
QPushButton* ReportButton(UiHub& hub, QWidget* parent, const char* objectName,
                          std::function<std::optional<ReportContent>(App&)> make);

}  // namespace kx::ui
