#include "platform/QtSerialPort.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/PrintableText.h"

#if defined(__unix__) || defined(__APPLE__)
#include <termios.h>
#include <unistd.h>
#endif

namespace kx::platform {

namespace {

#if defined(__unix__) || defined(__APPLE__)
// Without HUPCL the last close leaves the modem lines alone instead of
// dropping them, so closing the port never toggles DTR.
void ClearHangUpOnClose(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0 || !(t.c_cflag & HUPCL)) return;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  ::tcsetattr(fd, TCSANOW, &t);
}
#endif

}  // namespace

QtSerialPort::QtSerialPort(PortOverrides overrides) : overrides_(std::move(overrides)) {}

QtSerialPort::~QtSerialPort() { close(); }

Status QtSerialPort::open(int portNumber) {
  if (port_.isOpen()) port_.close();
  device_ = DeviceForPort(portNumber, overrides_);
  if (device_.empty()) return Fail(NoSuchPort(portNumber));
  port_.setPortName(QString::fromStdString(device_));
  if (!port_.open(QIODevice::ReadWrite)) {
    Status failed = Fail(DescribePort(portNumber, device_) + ": " + port_.errorString().toStdString());
    port_.clearError();
    return failed;
  }
#if defined(__unix__) || defined(__APPLE__)
  LowerDtr(static_cast<int>(port_.handle()));  // the very first thing after the open
#endif
  const bool configured = port_.setBaudRate(QSerialPort::Baud9600) && port_.setDataBits(QSerialPort::Data8) &&
                          port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                          port_.setFlowControl(QSerialPort::NoFlowControl);
  if (!configured) {
    Status failed = Fail(DescribePort(portNumber, device_) +
                         ": cannot set 9600 8N1: " + port_.errorString().toStdString());
    port_.close();
    port_.clearError();
    return failed;
  }
  // The instrument needs DTR off. A device without modem lines (a
  // pseudo-terminal, some adapters) refuses the request: that is no error.
  if (!port_.setDataTerminalReady(false)) port_.clearError();
#if defined(__unix__) || defined(__APPLE__)
  // After Qt's own settings, which write the termios they read at the open.
  ClearHangUpOnClose(static_cast<int>(port_.handle()));
#endif
  return Status::Ok();
}

void QtSerialPort::close() {
#if defined(__unix__) || defined(__APPLE__)
  // Qt puts back the line settings it found at the open, HUPCL among them,
  // before it closes. A second descriptor keeps that from being the last
  // close; the last one, here, comes after HUPCL is cleared again.
  const int keep = port_.isOpen() ? ::dup(static_cast<int>(port_.handle())) : -1;
#endif
  if (port_.isOpen()) port_.close();
  port_.clearError();
#if defined(__unix__) || defined(__APPLE__)
  if (keep >= 0) {
    ClearHangUpOnClose(keep);
    ::close(keep);
  }
#endif
}

bool QtSerialPort::isOpen() const { return port_.isOpen(); }

bool QtSerialPort::writeByte(char c) {
  if (!port_.isOpen()) return false;
  if (port_.write(&c, 1) != 1) return false;
  // Without an event loop the character would wait in Qt's buffer: hand it
  // to the driver now.
  port_.flush();
  if (port_.bytesToWrite() > 0 && !port_.waitForBytesWritten(1000)) return false;
  return true;
}

bool QtSerialPort::waitForByte(double timeoutSeconds) {
  if (!port_.isOpen()) return false;
  if (port_.bytesAvailable() > 0) return true;
  const auto ms = static_cast<qint64>(std::ceil(std::max(0.0, timeoutSeconds) * 1000.0));
  QDeadlineTimer deadline(ms);
  while (port_.bytesAvailable() <= 0) {
    const qint64 left = deadline.remainingTime();
    if (left <= 0) return false;
    if (!port_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 1 << 30)))) {
      // The time is up, or the device has gone (unplugged): no character.
      // The error is cleared so that the next wait starts afresh.
      port_.clearError();
      return port_.bytesAvailable() > 0;
    }
  }
  return true;
}

bool QtSerialPort::readByte(char& c) {
  if (!port_.isOpen() || port_.bytesAvailable() <= 0) return false;
  return port_.getChar(&c);
}

}  // namespace kx::platform
