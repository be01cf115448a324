#pragma once
// The serial line to the instrument through QSerialPort: 9600 baud, 8 data
// bits, no parity, one stop bit, no flow control, DTR off.

#include <QSerialPort>
#include <string>

#include "app/Interfaces.h"
#include "instrument/PortNames.h"

namespace kx::ui {

class QtSerialPort : public SerialPort {
 public:
  explicit QtSerialPort(PortOverrides overrides = {});
  ~QtSerialPort() override;

  bool open(int portNumber, std::string& error) override;
  void close() override;
  bool isOpen() const override;
  bool writeByte(char c) override;
  // Blocks in QSerialPort::waitForReadyRead for the time left: no CPU while
  // the instrument thinks.
  bool waitForByte(double timeoutSeconds) override;
  bool readByte(char& c) override;

  // The device the port has open (or last tried).
  const std::string& device() const { return device_; }

 private:
  PortOverrides overrides_;
  QSerialPort port_;
  std::string device_;
};

}  // namespace kx::ui
