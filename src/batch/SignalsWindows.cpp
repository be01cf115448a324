#include "batch/SignalsWindows.h"

#include "batch/Signals.h"

// Windows: the console's events end a batch run as the signals do on POSIX
// systems (Signals.cpp).
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <csignal>

namespace kx::batch {

namespace {

// Set from the console's own thread (a console event) or a signal handler.
std::atomic<bool> gInterrupted{false};

extern "C" void onSignal(int) { gInterrupted = true; }

// Ctrl-C and Ctrl-Break: handled here, the run ends by its abort path. A
// closed console window (and a log-off or shut-down) ends the process as soon
// as this returns: it is held here instead, while the run finishes the point,
// writes its files and switches the heater off; the process then ends when
// the program does, and this thread with it. Windows allows the program some
// seconds for this before it ends it regardless.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      gInterrupted = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      gInterrupted = true;
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool Interrupted() { return gInterrupted; }

void InstallSignalHandlers() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // What the C runtime raises itself.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
}

bool HandleConsoleEventForTest(unsigned long event) { return OnConsoleEvent(event) != FALSE; }

bool ConsoleHandlerInstalledForTest() {
  // Taking out a handler that is not in the list fails.
  if (!::SetConsoleCtrlHandler(OnConsoleEvent, FALSE)) return false;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return true;
}

void ForgetInterruptionForTest() { gInterrupted = false; }

}  // namespace kx::batch

#endif  // _WIN32
