#pragma once
// Headless batch runs: `kathrix measure ...` and `kathrix quicktest ...`. They
// run the same start-up, set-up loading, supply check, heater ramp, run loop,
// analysis and exports as the windows, without a window. The modes without
// an instrument are handed on from here too.

#include <memory>

#include "app/Interfaces.h"
#include "batch/CommandLine.h"

namespace kx::batch {

// What the platform side (the Qt layer) supplies to a batch run. The run
// itself needs no Qt; the plot's drawing surface, the clock and the serial
// port are the platform's.
class Host {
 public:
  virtual ~Host() = default;
  // Whether --plot can write an SVG file.
  virtual bool canWriteSvg() const = 0;
  // Called once the arguments have been accepted, before start-up: makes the
  // drawing surface (whose texts need fonts).
  virtual void start() = 0;
  // The drawing surface's size in pixels, before anything is drawn.
  virtual void setPlotSize(int width, int height) = 0;
  virtual Canvas& canvas() = 0;
  virtual Clock& clock() = 0;
  virtual std::unique_ptr<SerialPort> makePort(const PortChoice& choice) = 0;
};

// Runs a batch mode (measure, quicktest, model, library, match or report) with
// the arguments the command line has accepted. Returns the process's exit
// status.
int RunBatch(const ModeArgs& args, Host& host);

// kathrix measure: one family of curves, its files, its model and its keep.
int RunMeasure(const MeasureArgs& args, Host& host);
// kathrix quicktest: one quick test, or a box of tubes with --repeat.
int RunQuickTest(const QuickTestArgs& args, Host& host);

}  // namespace kx::batch
