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

}  // namespace kx::ui
