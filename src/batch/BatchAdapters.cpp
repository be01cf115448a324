#include "batch/BatchAdapters.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/PrintableText.h"
#include "batch/Signals.h"
#include "instrument/Measurement.h"

namespace kx::batch {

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
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void BatchPump::showProgress() {
  if (progress && app) progress->update(app->s, app->clock.now());
}

void BatchPump::checkInterrupt() {
  if (Interrupted() && !aborted && app) {
    aborted = true;
    linkFault = cmdMeasStop_Click(*app) == Outcome::LinkFault;
  }
}

}  // namespace kx::batch
