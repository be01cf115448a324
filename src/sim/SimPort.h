#pragma once
// The simulated instrument behind the program's serial-port interface, in the
// same process. It answers at once, so tests with a fake clock run in no
// time; optionally it paces every character at a baud rate on the real clock
// (for measuring the link's throughput).

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/Interfaces.h"
#include "sim/Instrument.h"

namespace kx::sim {

struct SimPortOptions {
  std::string tube = "12AX7";
  Faults faults;
  Wiring wiring = Wiring::Normal;
  double supplyVolts = 19.5;
  // Noise on the current readings in % (0: none) and its seed (Instrument::setNoise).
  double noisePercent = 0;
  std::uint64_t noiseSeed = 1;
  // Seconds of one character on the line each way (10 bits at the baud rate);
  // 0: no pacing, everything arrives at once.
  double charSeconds = 0.0;
  // What a wait with nothing to read does with its time-out. Default: sleeps
  // it on the real clock, as a silent instrument would make the program wait.
  // Tests with a fake clock advance that clock instead.
  std::function<void(double)> idleWait;
};

// A simulated tube as the command line names it: "12AX7", or "12AX7+Vg"
// (any case) for the tube wired for the "+Vg mode" measurements.
struct SimTubeChoice {
  std::string tube;
  Wiring wiring = Wiring::Normal;
};
SimTubeChoice ParseSimTube(std::string_view spec);

// Seconds of one character at `baud` with 8N1 framing.
inline double CharSecondsAt(double baud) { return 10.0 / baud; }

class SimPort : public SerialPort {
 public:
  // An unknown tube name falls back to the 12AX7 (see tubeKnown()); a name
  // with "+Vg" wires the tube for the positive grid.
  explicit SimPort(SimPortOptions options = {});

  Status open(int portNumber) override;
  void close() override;
  bool isOpen() const override { return open_; }
  bool writeByte(char c) override;
  bool waitForByte(double timeoutSeconds) override;
  bool readByte(char& c) override;
  // Everything is either here or paced by the port itself.
  void expectBurst(std::size_t) override {}

  Instrument& instrument() { return instrument_; }
  const Instrument& instrument() const { return instrument_; }
  bool tubeKnown() const { return tubeKnown_; }
  int openedPort() const { return openedPort_; }
  int openCount() const { return openCount_; }
  // Makes the next opens fail with a reason, as a missing or busy device does.
  void failOpen(std::string reason) { failOpen_ = std::move(reason); }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Pending {
    char c;
    TimePoint ready;  // when its last bit has arrived (paced only)
  };
  bool readyNow() const;

  SimPortOptions options_;
  bool tubeKnown_ = true;  // before instrument_: its construction sets it
  Instrument instrument_;
  bool open_ = false;
  int openedPort_ = 0;
  int openCount_ = 0;
  std::string failOpen_;
  std::deque<Pending> incoming_;
  TimePoint toInstrumentFree_{};    // the line from the program is busy until then
  TimePoint fromInstrumentFree_{};  // the line back to the program is busy until then
};

}  // namespace kx::sim
