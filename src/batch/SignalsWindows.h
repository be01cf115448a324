#pragma once
// Windows: what the tests reach of the console's event handler
// (SignalsWindows.cpp). Wine cannot deliver every console event to a program
// without a console window, so the tests hand the events in themselves.

#ifdef _WIN32

namespace kx::batch {

// Calls the handler as the console's own thread does with `event` (a
// CTRL_..._EVENT); true when it took the event. For a closed console it does
// not return (see SignalsWindows.cpp): call it on a thread of its own.
bool HandleConsoleEventForTest(unsigned long event);
// Whether InstallSignalHandlers has put the handler in the console's list.
bool ConsoleHandlerInstalledForTest();
// Forgets an interruption, for the next case.
void ForgetInterruptionForTest();

}  // namespace kx::batch

#endif  // _WIN32
