#include "batch/Signals.h"

// POSIX systems; Windows: SignalsWindows.cpp.
#ifndef _WIN32

#include <csignal>

namespace kx::batch {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onSignal(int) { gInterrupted = 1; }

}  // namespace

bool Interrupted() { return gInterrupted != 0; }

void InstallSignalHandlers() {
#if defined(__unix__) || defined(__APPLE__)
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a call that would wait without end (opening a FIFO that
  // nobody reads, writing into a full pipe) returns at once, and the run ends
  // there. The link's own waits are bounded and simply asked again.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal ends the run the same way, so the heater is switched off.
  sigaction(SIGHUP, &sa, nullptr);
  // Results piped into a program that has already quit must not kill the run
  // with the heater on; the failed write is simply lost.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
#else
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
#endif
}

}  // namespace kx::batch

#endif  // !_WIN32
