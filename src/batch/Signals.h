#pragma once
// The signals that end a batch run as "Abort !" would: every signal whose
// default is to end the program and that a program may catch (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, ...), except those
// that report a fault of the program itself (SIGSEGV and its kin). The handler only sets a flag; the run
// looks at it between commands and between the steps before the run, and ends with status 130 however far it
// had come. Installed first of all, before any file is opened.

#include <vector>

namespace kx::batch {

void InstallSignalHandlers();
// True once one of the signals has arrived.
bool Interrupted();

#if defined(__unix__) || defined(__APPLE__)
// Those signals, for the windowed program to handle as well.
std::vector<int> EndingSignals();
#endif

}  // namespace kx::batch
