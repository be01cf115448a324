#pragma once
// The signals that end a batch run as "Abort !" would: SIGINT, SIGTERM and
// SIGHUP. The handler only sets a flag; the run looks at it between commands.

namespace kx::batch {

void InstallSignalHandlers();
// True once one of the signals has arrived.
bool Interrupted();

}  // namespace kx::batch
