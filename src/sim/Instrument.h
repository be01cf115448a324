#pragma once
// The simulated Kathrix: the instrument side of the protocol. It reads the
// program's commands one character at a time, echoes each, keeps the heater,
// settings and set points it was last given, and answers the measure and ping
// commands with a 38-character reply measured on a tube model.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/Result.h"
#include "sim/TubeModel.h"

namespace kx::sim {

// Faults to inject. Characters are counted from 1 over everything received
// except the escape character.
struct Faults {
  int noEchoFrom = 0;            // from this character on nothing is sent back (0: never)
  int wrongEchoAt = 0;           // this character is echoed wrong (0: never)
  int cutReplyAfter = -1;        // each reply stops after this many characters (-1: whole)
  int cutReplyFrom = 0;          // ... but only replies to commands ending at or after this character
  int garbageAfter = 0;          // stray characters follow the answer to this character (0: never)
  bool forceCompliance = false;  // every reply reports a compliance error
};

// What a noisy line sends between replies with "garbage:K".
inline constexpr std::string_view kGarbage{"\xFF\x00#", 3};

// Parses the faults to inject: a comma-separated list of "noecho:K",
// "wrongecho:K", "cut:M" (every reply) or "cut:M@K" (replies from the command
// that ends at character K on), "garbage:K", "silence" (no answer at all)
// and "compliance", added to the faults already in `faults` (a later item
// overrides an earlier one of its kind). A failure names anything else.
Result<Faults> ParseFaults(std::string_view spec, Faults faults = {});

// How the tube is wired to the outputs: as usual, or for a positive grid (the
// "+Vg mode" measurements), the grid driven by the screen output so that the
// screen channel measures the grid current.
enum class Wiring { Normal, PositiveGrid };

// What the instrument applied and measured for its last reply.
struct Reading {
  double vaOut = 0, vsOut = 0;              // output voltages (V)
  double vaElectrode = 0, vsElectrode = 0;  // at the tube, after shunt and saturation (V)
  double vg = 0, vh = 0;                    // grid and heater (V)
  double ia = 0, is = 0;                    // the model's currents (mA)
  int iaGainIndex = 0, isGainIndex = 0;
  int averaging = 1;
  bool compliance = false;
  std::string reply;  // the whole reply, before any cut
};

class Instrument {
 public:
  explicit Instrument(TubeParams tube, double supplyVolts = 19.5);

  // One character from the program; what the instrument sends back (the echo,
  // then after a measure or ping command the reply) is appended to `out`.
  void receive(char c, std::string& out);

  const TubeParams& tube() const { return tube_; }
  // Noise on the current readings, reproducible from its seed: every reading
  // of the anode and the screen current is multiplied by 1 + percent/100 * n,
  // n normally distributed (mean 0, deviation 1), drawn afresh for each. A
  // percent of 0 (the default) gives the model's currents exactly.
  void setNoise(double percent, std::uint64_t seed);
  void setTube(TubeParams t) { tube_ = std::move(t); }
  void setWiring(Wiring w) { wiring_ = w; }
  Wiring wiring() const { return wiring_; }
  Faults faults;

  // The most recent characters received, in order, and the most recent
  // complete commands (the escape is logged as a command of its own, "'").
  // The log is bounded - an instrument left running for days must not grow
  // without end - but holds at least the last kLoggedCharacters characters
  // and exactly the last kLoggedCommands commands; the counts are of all.
  static constexpr std::size_t kLoggedCharacters = 1 << 16;
  static constexpr std::size_t kLoggedCommands = 4096;
  const std::string& received() const { return received_; }
  const std::deque<std::string>& commands() const { return commands_; }
  std::uint64_t receivedCount() const { return receivedCount_; }
  std::uint64_t commandCount() const { return commandCount_; }
  // Commands that were not understood (bad digits or an unknown code).
  int rejectedCommands() const { return rejected_; }

  // State as last commanded.
  double supplyVolts() const { return supply_; }
  double heaterVolts() const { return heater_; }
  double anodeVolts() const { return vaOut_; }
  double screenVolts() const { return vsOut_; }
  double gridVolts() const { return vg_; }
  int iaRangeCode() const { return iaRange_; }
  int isRangeCode() const { return isRange_; }
  int averagingCode() const { return averaging_; }
  // Compliance limit in mA of the settings last given (0: off).
  double complianceLimit() const { return complianceMa_; }
  const Reading& lastReading() const { return last_; }

  // Measures at the present outputs and forms the reply (no fault applied;
  // the noise, when set, is drawn).
  Reading measure() const;

 private:
  void execute(const std::string& cmd);
  void applySettings(const std::string& cmd);
  void send(std::string_view s, std::string& out);
  void logCommand(std::string cmd);

  TubeParams tube_;
  Wiring wiring_ = Wiring::Normal;
  double supply_;
  double negative_ = -56.0;
  double heater_ = 0, vaOut_ = 0, vsOut_ = 0, vg_ = 0;
  int iaRange_ = 8, isRange_ = 8, averaging_ = 0x40;
  double complianceMa_ = 200;
  std::string pending_;
  std::string received_;
  std::deque<std::string> commands_;
  std::uint64_t receivedCount_ = 0;
  std::uint64_t commandCount_ = 0;
  int rejected_ = 0;
  int counted_ = 0;
  Reading last_;
  std::string reply_;  // formed by execute, sent after the echo
  double noisePercent_ = 0;
  mutable std::mt19937_64 noise_;
  double noisy(double amps) const;
};

}  // namespace kx::sim
