#pragma once
// The serial line to the instrument through QSerialPort: 9600 baud, 8 data
// bits, no parity, one stop bit, no flow control, DTR off. The program's port
// on Windows; Linux and macOS use PosixSerialPort (see MakeDevicePort).

#include <QSerialPort>
#include <string>

#include "platform/DevicePort.h"

namespace kx::platform {

class QtSerialPort : public DevicePort {
 public:
  explicit QtSerialPort(PortOverrides overrides = {});
  ~QtSerialPort() override;

  Status open(int portNumber) override;
  void close() override;
  bool isOpen() const override;
  bool writeByte(char c) override;
  // Blocks in QSerialPort::waitForReadyRead for the time left: no CPU while
  // the instrument thinks.
  bool waitForByte(double timeoutSeconds) override;
  bool readByte(char& c) override;
  // QSerialPort reads whatever is there; nothing to gain from knowing more.
  void expectBurst(std::size_t) override {}

  const std::string& device() const override { return device_; }

 private:
  PortOverrides overrides_;
  QSerialPort port_;
  std::string device_;
};

}  // namespace kx::platform
