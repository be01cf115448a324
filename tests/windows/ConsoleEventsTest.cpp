// A batch run in a console on Windows: Ctrl-C, Ctrl-Break and a closed
// console window end it through the same abort path as the signals on POSIX
// systems (the run looks at Interrupted() between commands, finishes the
// point, writes its files and switches the heater off). A closed console must
// not end the process before that: the handler holds the console's thread.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "batch/Signals.h"
#include "batch/SignalsWindows.h"

namespace kx::batch {
namespace {

bool BecomesInterrupted() {
  for (int i = 0; i < 200; ++i) {
    if (Interrupted()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ConsoleEvents, HandlerIsInTheConsolesList) {
  EXPECT_FALSE(ConsoleHandlerInstalledForTest());
  InstallSignalHandlers();
  EXPECT_TRUE(ConsoleHandlerInstalledForTest());
}

TEST(ConsoleEvents, CtrlCAndCtrlBreakInterruptAndAreTaken) {
  InstallSignalHandlers();
  for (const DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    ForgetInterruptionForTest();
    ASSERT_FALSE(Interrupted());
    EXPECT_TRUE(HandleConsoleEventForTest(event)) << "taken: the process is not ended by the default";
    EXPECT_TRUE(Interrupted()) << event;
  }
}

TEST(ConsoleEvents, RaisedSignalInterrupts) {
  InstallSignalHandlers();
  ForgetInterruptionForTest();
  std::raise(SIGINT);
  EXPECT_TRUE(Interrupted());
}

TEST(ConsoleEvents, OtherEventsAreLeftToTheNextHandler) {
  ForgetInterruptionForTest();
  EXPECT_FALSE(HandleConsoleEventForTest(1234));
  EXPECT_FALSE(Interrupted());
}

// The console's thread stays in the handler while the run ends: the process
// lives on until the program itself ends (the thread is left blocked and
// goes with the process).
TEST(ConsoleEvents, ClosedConsoleInterruptsAndHoldsTheProcessUntilTheRunEnds) {
  for (const DWORD event : {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    ForgetInterruptionForTest();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread([event, returned] {
      HandleConsoleEventForTest(event);
      *returned = true;
    }).detach();
    EXPECT_TRUE(BecomesInterrupted()) << event;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(*returned) << event << ": returning would let the system end the process now";
  }
}

// Where Wine (or Windows) delivers a real Ctrl-C to this process's console
// group, it arrives at the same handler.
TEST(ConsoleEvents, GeneratedCtrlCArrivesWhereTheConsoleDeliversIt) {
  InstallSignalHandlers();
  ForgetInterruptionForTest();
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    GTEST_SKIP() << "no console to deliver the event (error " << ::GetLastError() << ")";
  EXPECT_TRUE(BecomesInterrupted());
}

}  // namespace
}  // namespace kx::batch
