#pragma once
// The program with the simulated instrument on its serial port and the other
// doubles of Fakes.h. The instrument answers at once; a wait with nothing to
// read (an injected fault) advances the fake clock by its time-out.

#include <cstdint>
#include <string>

#include "sim/SimPort.h"
#include "support/Fakes.h"

namespace kx::test {

struct SimTestApp {
  explicit SimTestApp(const std::string& tube = "12AX7", sim::Faults faults = {}, double noisePercent = 0,
                      std::uint64_t noiseSeed = 1)
      : port(Options(tube, faults, clock, noisePercent, noiseSeed)) {
    for (int k = 1; k <= 10; ++k) app.s.dblCalVar[k] = 1.0;
  }
  static sim::SimPortOptions Options(const std::string& tube, sim::Faults faults, FakeClock& clock,
                                     double noisePercent = 0, std::uint64_t noiseSeed = 1) {
    sim::SimPortOptions o;
    o.tube = tube;
    o.faults = faults;
    o.noisePercent = noisePercent;
    o.noiseSeed = noiseSeed;
    o.idleWait = [&clock](double s) { clock.advance(s); };
    return o;
  }
  sim::Instrument& instrument() { return port.instrument(); }

  FakeClock clock;
  FakeEventPump pump{clock};
  ScriptedDialogs dlg;
  RecordingCanvas canvas;
  sim::SimPort port;
  App app{dlg, pump, clock, canvas, port};
};

}  // namespace kx::test
