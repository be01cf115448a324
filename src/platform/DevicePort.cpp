/*
 * Picks the port class, at compile time between POSIX and Qt and at run time between a device and
 * the simulator, and words the port messages.
 */
#include "platform/DevicePort.h"

#include <cstdio>

#include "app/PrintableText.h"
#include "platform/PosixSerialPort.h"
#include "platform/QtSerialPort.h"
#include "sim/SimPort.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/ioctl.h>
#endif

namespace kx::platform {

std::string DescribePort(int n, const std::string& device) {
  return "Com Port " + std::to_string(n) + " (" + device + ")";
}

std::string NoSuchPort(int n) {
  return "Com Port " + std::to_string(n) + ": there is no such port (" + PortRangeText() + ")";
}

#if defined(__unix__) || defined(__APPLE__)
void LowerDtr(int fd) {
  // TIOCMBIC clears just the bits in this mask, so RTS and the other modem lines keep their state.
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

std::unique_ptr<SerialPort> MakeSerialPort(const PortOptions& options) {
  if (!options.simulate) return MakeDevicePort(options.portOverrides);
  sim::SimPortOptions o;
  o.tube = options.simTube;
  auto port = std::make_unique<sim::SimPort>(std::move(o));
  // An unknown tube is no failure: the caller still gets a simulated port, and the warning on
  // stderr is the one sign of it.
  if (!port->tubeKnown()) {
    std::fprintf(stderr, "kathrix: no model of the tube \"%s\" (known: %s); simulating a 12AX7\n",
                 Printable(options.simTube).c_str(), sim::KnownTubeNames().c_str());
  }
  return port;
}

}  // namespace kx::platform
