/*
 * Holds what the serial port implementations share: the wording of port messages, the call that
 * lowers DTR on Unix systems, and the factory that picks the implementation at compile time.
 */
#include "ui/DevicePort.h"

#include "ui/PosixSerialPort.h"
#include "ui/QtSerialPort.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/ioctl.h>
#endif

namespace kx::ui {

std::string DescribePort(int n, const std::string& device) {
  return "Com Port " + std::to_string(n) + " (" + device + ")";
}

std::string NoSuchPort(int n) {
  return "Com Port " + std::to_string(n) + ": there is no such port (" + PortRangeText() + ")";
}

#if defined(__unix__) || defined(__APPLE__)
void LowerDtr(int fd) {
  // TIOCMBIC clears just the lines set in this mask, so RTS keeps its state.
  int bits = TIOCM_DTR;
  ::ioctl(fd, TIOCMBIC, &bits);
}
#endif

std::unique_ptr<DevicePort> MakeDevicePort(PortOverrides overrides) {
#if defined(__unix__) || defined(__APPLE__)
  return std::make_unique<PosixSerialPort>(std::move(overrides));
#else
  return std::make_unique<QtSerialPort>(std::move(overrides));
#endif
}

}  // namespace kx::ui
