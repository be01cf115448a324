#pragma once
// A serial port on a device of the system ("Com Port N" named through
// PortNames): the one the platform has (QtSerialPort or PosixSerialPort).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Interfaces.h"
#include "instrument/PortNames.h"

namespace kx::platform {

class DevicePort : public SerialPort {
 public:
  // The device the port has open (or last tried).
  virtual const std::string& device() const = 0;
};

// The platform's port on real devices: PosixSerialPort on Linux and macOS,
// QtSerialPort elsewhere.
std::unique_ptr<DevicePort> MakeDevicePort(PortOverrides overrides);

// How the program reaches the instrument: the simulator (with its tube) or
// the devices, some of them named on the command line (--port N=DEVICE).
struct PortOptions {
  bool simulate = false;
  std::string simTube = "12AX7";
  std::vector<std::pair<int, std::string>> portOverrides;
};

// The real port (MakeDevicePort), or the simulated instrument when
// options.simulate is set.
std::unique_ptr<SerialPort> MakeSerialPort(const PortOptions& options);

// What both ports say of a port in their messages: "Com Port N (device)".
std::string DescribePort(int n, const std::string& device);
// The message for a port number outside the list.
std::string NoSuchPort(int n);

#if defined(__unix__) || defined(__APPLE__)
// DTR down at once: a board that resets on DTR sees as short a pulse as the
// system allows (the open itself raises it). A device without modem lines
// (a pseudo-terminal) refuses: that is no error.
void LowerDtr(int fd);
#endif

}  // namespace kx::platform
