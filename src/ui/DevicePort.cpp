#include "ui/DevicePort.h"

#include "ui/PosixSerialPort.h"
#include "ui/QtSerialPort.h"

namespace kx::ui {

std::unique_ptr<DevicePort> MakeDevicePort(PortOverrides overrides) {
#if defined(__unix__) || defined(__APPLE__)
  return std::make_unique<PosixSerialPort>(std::move(overrides));
#else
  return std::make_unique<QtSerialPort>(std::move(overrides));
#endif
}

}  // namespace kx::ui
