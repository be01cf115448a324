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

  // Opens the pseudo-terminal; false with a reason in error.
  bool open(std::string& error);
  // The device a serial port opens ("/dev/pts/7").
  const std::string& devicePath() const { return device_; }
  // Reads commands and answers until `stop` becomes non-zero (set it from a
  // signal handler). charSeconds > 0 paces every character at that time on
  // the line each way. When `log` is set, each command is written to stderr.
  // Returns false with a reason in error when the terminal fails.
  bool serve(Instrument& instrument, double charSeconds, const volatile std::sig_atomic_t& stop, bool log,
             std::string& error);

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so that the terminal survives the program closing it
  std::string device_;
};

}  // namespace kx::sim
