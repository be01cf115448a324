#pragma once
// The serial line to the instrument on Linux and macOS, on the terminal
// device itself: 9600 baud, 8 data bits, no parity, one stop bit, no flow
// control, DTR off, as QtSerialPort sets it on Windows.
//
// Why not QSerialPort here: a run waits for some 5,700 characters, each one
// on its own, and QSerialPort's wait is a poll followed by a read. This port
// waits in the read itself (the terminal's own 0.1 s read timer, VMIN 0 /
// VTIME 1), one system call per character as the plainest host makes, and
// sleeps through the body of a reply once its first character is in, instead
// of waking for each of its characters.

#if defined(__unix__) || defined(__APPLE__)

#include <termios.h>

#include <cstddef>
#include <string>

#include "platform/DevicePort.h"

namespace kx::platform {

class PosixSerialPort : public DevicePort {
 public:
  explicit PosixSerialPort(PortOverrides overrides = {});
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  Status open(int portNumber) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool writeByte(char c) override;
  bool waitForByte(double timeoutSeconds) override;
  bool readByte(char& c) override;
  void expectBurst(std::size_t count) override;

  const std::string& device() const override { return device_; }

  // One character of 8N1 at 9600 baud on the wire.
  static constexpr double kCharSeconds = 10.0 / 9600.0;

 private:
  // One read into the buffer, waiting at most `left` seconds; false when
  // the time ran out (left set to what remains) or the device is gone (gone_).
  bool fill(double& left);

  PortOverrides overrides_;
  std::string device_;
  int fd_ = -1;
  termios saved_{};  // the settings found at the open, put back at the close
  char buf_[256] = {};
  std::size_t head_ = 0, tail_ = 0;
  // The characters still to come back to back (a reply), and whether the
  // first of them is in: only then does the rest come at the line's rate.
  std::size_t burstLeft_ = 0;
  bool burstStarted_ = false;
};

}  // namespace kx::platform

#endif
