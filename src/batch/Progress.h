#pragma once
// The progress of a batch run on a terminal: the heater ramp, then point n of
// N with the time left, on one line of standard error that is written over.
// Nothing of it when standard error is no terminal or with --quiet, so that
// logs and scripts see only the messages.

#include <cstdio>
#include <optional>
#include <string>

#include "app/App.h"

namespace kx::batch {

// How far a run is, read from the state it leaves: the heater's level while
// it ramps up, and the rows of the matrix while it measures (a measured row
// has a positive curve number, one still to come a negative one).
struct RunProgress {
  enum class Stage { none, heating, measuring } stage = Stage::none;
  int heaterPercent = 0;
  int done = 0;   // points measured
  int total = 0;  // points of the run
};
RunProgress ProgressOf(const AppState& s);

// The line for a stage; `secondsLeft` is shown when known: "Heater 30 %, 7 s
// left", "Point 12 of 96, 1 min 05 s left". Empty for no stage.
std::string ProgressText(const RunProgress& p, std::optional<double> secondsLeft);

class ProgressLine {
 public:
  ProgressLine(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  // Shows the run's progress at time `now` (seconds); writes only when the
  // text changes.
  void update(const AppState& s, double now);
  // Takes the line away, before a message is written in its place.
  void clear();
  // Ends the progress at the end of the run: the line is taken away.
  void finish() { clear(); }

 private:
  void show(const std::string& text);
  std::FILE* out_;
  bool enabled_;
  std::string shown_;
  // When the run's first point was measured, and how many were then done.
  std::optional<double> firstPointAt_;
  int firstDone_ = 0;
};

// Whether standard error is a terminal.
bool StderrIsTerminal();

}  // namespace kx::batch
