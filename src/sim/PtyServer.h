#pragma once
// Serves the simulated instrument on a pseudo-terminal, so that the program's
// real serial-port code can talk to it (POSIX systems).

#include <csignal>
#include <string>

#include "sim/Instrument.h"

namespace kx::sim {

class PtyServer {
 public:
  PtyServer() = default;
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal; a failure carries the reason.
  Status open();
  // The device a serial port opens ("/dev/pts/7").
  const std::string& devicePath() const { return device_; }
  // Reads commands and answers until `stop` becomes non-zero (set it from a
  // signal handler). charSeconds > 0 paces every character at that time on
  // the line each way. When `log` is set, each command is written to stderr.
  // A failure with the reason when the terminal fails.
  Status serve(Instrument& instrument, double charSeconds, const volatile std::sig_atomic_t& stop, bool log);

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so that the terminal survives the program closing it
  std::string device_;
};

}  // namespace kx::sim
