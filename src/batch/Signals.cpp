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

#if defined(__unix__) || defined(__APPLE__)
std::vector<int> EndingSignals() {
  // Every signal whose default ends the program. Left out: SIGKILL and
  // SIGSTOP (no handler is possible), SIGPIPE (ignored below), and the
  // signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGFPE,
  // SIGILL, SIGTRAP, SIGABRT, SIGSYS), after which it must not go on.
  std::vector<int> s = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                        SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
#ifdef SIGPOLL
  s.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  s.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  s.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
  for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) s.push_back(rt);
#endif
  return s;
}
#endif

void InstallSignalHandlers() {
#if defined(__unix__) || defined(__APPLE__)
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a call that would wait without end (opening a FIFO that
  // nobody reads, writing into a full pipe) returns at once, and the run ends
  // there. The link's own waits are bounded and simply asked again.
  sa.sa_flags = 0;
  // A closed terminal (SIGHUP), Ctrl-\ (SIGQUIT), a timer or a user signal
  // all end the run as Ctrl-C does, so the heater is switched off.
  for (const int sig : EndingSignals()) sigaction(sig, &sa, nullptr);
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
