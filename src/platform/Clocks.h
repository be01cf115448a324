#pragma once
// The program's clocks: the system's steady clock, and the same clock on
// which the program's own waits pass at once.

#include <string>

#include "app/Interfaces.h"

namespace kx::platform {

class SteadyClock : public Clock {
 public:
  double now() const override;
};

// The steady clock with every sleep of the program passed over at once and
// added to its time: the heater ramp and the settling delays take no time,
// while the waits for the instrument (which sleep in the port, not here) run
// as they do. For the tests, on the simulated instrument.
class WaitSkippingClock : public Clock {
 public:
  double now() const override { return steady_.now() + skipped_; }
  void sleep(double seconds) override;

 private:
  SteadyClock steady_;
  double skipped_ = 0;
};

// Whether the environment asks for the waits to be passed over
// (KATHRIX_TEST_SKIP_WAITS=1), and the device a line with them may run on:
// the built-in simulator or a pseudo-terminal, never a real instrument,
// whose heater would be switched on in one step.
bool SkipWaitsAsked();
bool MaySkipWaitsOn(bool simulated, const std::string& device);

}  // namespace kx::platform
