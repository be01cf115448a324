#pragma once
// The signals that end a batch run as "Abort !" would: SIGINT, SIGTERM and
// SIGHUP. The handler only sets a flag; the run looks at it between commands
// and between the steps before the run, and ends with status 130 however far
// it had come. Installed first of all, before any file is opened.

namespace kx::batch {

void InstallSignalHandlers();
// True once one of the signals has arrived.
bool Interrupted();

}  // namespace kx::batch
