#include "batch/BatchAdapters.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/MeasMatrix.h"
#include "app/PrintableText.h"
#include "batch/Signals.h"
#include "instrument/Measurement.h"

namespace kx::batch {

void Report(const std::string& text) {
  std::fprintf(stderr, "kathrix: %s\n", Printable(text).c_str());
  std::fflush(stderr);
}

void BatchDialogs::show(const std::string& t) {
  if (quiet) {
    held.push_back(t);
    return;
  }
  // One line per message; a name that carries control characters (a file
  // or device name) shows them escaped instead of acting on the terminal.
  if (progress) progress->clear();
  const std::string line = Printable(t);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void BatchPump::sleepMs(int ms) {
  checkInterrupt();
  showProgress();
  if (app) {
    app->clock.sleep(ms / 1000.0);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void BatchPump::showProgress() {
  if (progress && app) progress->update(app->s, app->clock.now());
}

void BatchPump::noteCompliance() {
  if (!app || complianceRow >= 0 || !app->s.blnComplianceError) return;
  // Rows are marked measured as their replies are decoded: the last of them
  // is the one whose reply first reported the limit.
  const std::vector<CurveSpan> curves = WalkRegion(app->s.dblMeasMX, kMeasRegion);
  if (!curves.empty()) complianceRow = curves.back().last;
}

void BatchPump::checkInterrupt() {
  if (Interrupted() && !aborted && app) {
    aborted = true;
    linkFault = cmdMeasStop_Click(*app) == Outcome::LinkFault;
  }
}

}  // namespace kx::batch
