#pragma once
// A serial port on a device of the system ("Com Port N" named through
// PortNames): the one the platform has (QtSerialPort or PosixSerialPort).

#include <memory>
#include <string>

#include "app/Interfaces.h"
#include "instrument/PortNames.h"

namespace kx::ui {

class DevicePort : public SerialPort {
 public:
  // The device the port has open (or last tried).
  virtual const std::string& device() const = 0;
};

// The platform's port on real devices: PosixSerialPort on Linux and macOS,
// QtSerialPort elsewhere.
std::unique_ptr<DevicePort> MakeDevicePort(PortOverrides overrides);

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

}  // namespace kx::ui
