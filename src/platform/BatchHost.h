#pragma once
// The Qt side of a batch run: a GUI application for the plot's fonts (never a
// display), the drawing surface, the clock and the serial port. The clock is
// the steady clock, or, when the tests ask for it (SkipWaitsAsked) and the
// port allows it, the one on which the program's waits pass at once.

#include <QGuiApplication>
#include <memory>

#include "batch/BatchRun.h"
#include "platform/Clocks.h"
#include "platform/DevicePort.h"
#include "platform/QtCanvas.h"

namespace kx::platform {

// The port options of the windows and of the serial-port factory, from the
// command line's choice.
PortOptions PortOptionsFor(const batch::PortChoice& choice);

class QtBatchHost : public batch::Host {
 public:
  explicit QtBatchHost(char** argv) : argv_(argv) {}
  bool canWriteSvg() const override;
  void setPlotSize(int width, int height) override { canvas_->setPixelSize(width, height); }
  void start() override;
  Canvas& canvas() override { return *canvas_; }
  Clock& clock() override;
  std::unique_ptr<SerialPort> makePort(const batch::PortChoice& choice) override;

 private:
  char** argv_;
  int qargc_ = 1;
  std::unique_ptr<QGuiApplication> qapp_;
  std::unique_ptr<QtCanvas> canvas_;
  SteadyClock steady_;
  WaitSkippingClock skipping_;
  bool skipWaits_ = false;
};

}  // namespace kx::platform
