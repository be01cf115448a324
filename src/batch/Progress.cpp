/*
 * Turns the state of a run into one terminal line that is rewritten in place. update() takes a
 * snapshot with ProgressOf, estimates the time left and hands the text of ProgressText to show(),
 * which remembers what is on the line. The estimate for the points rests on a start time and a
 * count kept between calls.
 */
#include "batch/Progress.h"

#include <algorithm>
#include <cmath>

#include "app/MeasMatrix.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#elif defined(_WIN32)
#include <io.h>
#endif

namespace kx::batch {

namespace {

constexpr double kHeaterStepSeconds = 1.0;
constexpr int kHeaterStepPercent = 10;

// Rounds before it splits, so 59.6 becomes "1 min 00 s" and not "60 s". From an hour up the
// seconds are dropped: 3725 gives "1 h 02 min".
std::string secondsText(double seconds) {
  const long s = std::lround(std::max(seconds, 0.0));
  if (s < 60) return std::to_string(s) + " s";
  const long m = s / 60, r = s % 60;
  if (m < 60) return std::to_string(m) + " min " + (r < 10 ? "0" : "") + std::to_string(r) + " s";
  const long h = m / 60, rm = m % 60;
  return std::to_string(h) + " h " + (rm < 10 ? "0" : "") + std::to_string(rm) + " min";
}

}  // namespace

RunProgress ProgressOf(const AppState& s) {
  RunProgress p;
  if (s.intMeasStat == MeasStat::Heating || s.intMeasStat == MeasStat::HeatingToFull) {
    p.stage = RunProgress::Stage::heating;
    p.heaterPercent = s.ProgressBar1;
  } else if (s.intMeasStat == MeasStat::Measuring) {
    p.stage = RunProgress::Stage::measuring;
    for (int r = kMeasRegion; r <= RegionLastRow(kMeasRegion); ++r) {
      const int curve = CurveNumberAt(s.dblMeasMX, r);
      if (curve == 0) break;
      ++p.total;
      if (curve > 0) ++p.done;
    }
  }
  return p;
}

std::string ProgressText(const RunProgress& p, std::optional<double> secondsLeft) {
  std::string text;
  switch (p.stage) {
    case RunProgress::Stage::none:
      return "";
    case RunProgress::Stage::heating:
      text = "Heater " + std::to_string(p.heaterPercent) + " %";
      break;
    case RunProgress::Stage::measuring:
      // Names the point in progress, hence done + 1; the minimum keeps it at 96 of 96 once the
      // last is done.
      text = "Point " + std::to_string(std::min(p.done + 1, p.total)) + " of " + std::to_string(p.total);
      break;
  }
  if (secondsLeft) text += ", " + secondsText(*secondsLeft) + " left";
  return text;
}

void ProgressLine::update(const AppState& s, double now) {
  if (!enabled_) return;
  const RunProgress p = ProgressOf(s);
  std::optional<double> left;
  if (p.stage == RunProgress::Stage::heating) {
    // Forgets the old start, so that heating time does not count in the pace of the points.
    firstPointAt_.reset();
    const int stepsLeft = (100 - p.heaterPercent) / kHeaterStepPercent;  // whole steps of the ramp
    left = stepsLeft * kHeaterStepSeconds;
  } else if (p.stage == RunProgress::Stage::measuring) {
    // Timing starts here, and again when the count falls; no time is shown until a further point
    // is done.
    if (!firstPointAt_ || p.done < firstDone_) {
      firstPointAt_ = now;
      firstDone_ = p.done;
    } else if (p.done > firstDone_) {
      // The pace so far, from the points measured in this run.
      const double perPoint = (now - *firstPointAt_) / (p.done - firstDone_);
      // With 2 points done at 10 s and 5 at 16 s the pace is 2 s, so 15 points to go give 30 s.
      left = perPoint * (p.total - p.done);
    }
  }
  show(ProgressText(p, left));
}

void ProgressLine::show(const std::string& text) {
  if (text == shown_) return;
  // Back to the line's start, the new text, the rest of the old one erased.
  std::fprintf(out_, "\r%s\033[K", text.c_str());
  std::fflush(out_);
  shown_ = text;
}

void ProgressLine::clear() {
  if (!enabled_ || shown_.empty()) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  // Emptied so that the next show() writes even an unchanged text.
  shown_.clear();
}

bool StderrIsTerminal() {
#if defined(__unix__) || defined(__APPLE__)
  return ::isatty(STDERR_FILENO) == 1;
#elif defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return false;
#endif
}

}  // namespace kx::batch
