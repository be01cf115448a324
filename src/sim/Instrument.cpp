#include "sim/Instrument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "protocol/Circuit.h"
#include "protocol/Codec.h"
#include "protocol/Hex.h"

namespace kx::sim {

using namespace circuit;

namespace {

constexpr char kEscape = '\x27';
using protocol::kCommandLength;
constexpr double kMaxHighVoltage = 450.0;  // what the anode and screen supplies can give
constexpr double kSaturationVolts = 0.6;   // output stage drop at neutral calibration
constexpr int kFullScale = 1023;           // a current reading of the converter

double HvFromField(int field, double supply) {
  return std::clamp(field / kHvStepsPerVolt - supply, 0.0, kMaxHighVoltage);
}

long HvToField(double volts, double supply) { return std::lround((volts + supply) * kHvStepsPerVolt); }

// The heater is switched from the supply: the field is the squared ratio of
// the heater voltage to the supply, in 1024 steps.
double HeaterFromField(int field, double supply) {
  if (field <= 0) return 0.0;
  return supply * std::sqrt(std::min(field, 1024) / 1024.0);
}

// A current reading at a gain: converter steps across the shunt, amplified.
long Steps(double amps, int gainIndex) {
  const double steps = amps * kShuntOhm * kGainTable[gainIndex] / kVoltsPerStep;
  return std::clamp(std::lround(steps), 0L, static_cast<long>(kFullScale));
}

// The largest gain whose reading stays inside the converter, as an
// auto-ranging instrument picks it; a range code 0..7 fixes the gain.
int GainIndexFor(double amps, int rangeCode) {
  if (rangeCode >= 0 && rangeCode <= 7) return rangeCode;
  for (int g = 7; g > 0; --g)
    if (amps * kShuntOhm * kGainTable[g] / kVoltsPerStep < kFullScale - 0.5) return g;
  return 0;
}

int AveragingCount(int code, int largerGainIndex) {
  if (code == kAveragingAutomaticCode) return kAutoAveragingTable[largerGainIndex];
  for (int n = 0; n <= 5; ++n)
    if (code == (1 << n)) return code;
  return 1;
}

bool ParseCount(std::string_view s, int& n) {
  if (s.empty()) return false;
  n = 0;
  for (char c : s) {
    if (c < '0' || c > '9' || n > 100000) return false;
    n = n * 10 + (c - '0');
  }
  return n > 0;
}

// "M" or "M@K": replies cut after M characters (M may be 0), from the command
// that ends at character K on.
bool ParseCut(std::string_view arg, Faults& faults) {
  const std::size_t at = arg.find('@');
  const std::string_view length = arg.substr(0, at);
  int m = 0, from = 0;
  if (!(length == "0" || ParseCount(length, m))) return false;
  if (at != std::string_view::npos && !ParseCount(arg.substr(at + 1), from)) return false;
  faults.cutReplyAfter = m;
  faults.cutReplyFrom = from;
  return true;
}

}  // namespace

Result<Faults> ParseFaults(std::string_view spec, Faults faults) {
  while (!spec.empty()) {
    const std::size_t comma = spec.find(',');
    const std::string_view item = spec.substr(0, comma);
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    const std::size_t colon = item.find(':');
    const std::string_view name = item.substr(0, colon);
    const std::string_view arg =
        colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
    int n = 0;
    if (name == "silence" && colon == std::string_view::npos) {
      faults.noEchoFrom = 1;
    } else if (name == "compliance" && colon == std::string_view::npos) {
      faults.forceCompliance = true;
    } else if (name == "noecho" && ParseCount(arg, n)) {
      faults.noEchoFrom = n;
    } else if (name == "wrongecho" && ParseCount(arg, n)) {
      faults.wrongEchoAt = n;
    } else if (name == "cut" && ParseCut(arg, faults)) {
      // length and start are set
    } else if (name == "garbage" && ParseCount(arg, n)) {
      faults.garbageAfter = n;
    } else {
      return Fail("unknown fault \"" + std::string(item) +
                  "\" (use noecho:K, wrongecho:K, cut:M[@K], garbage:K, silence or compliance, separated by "
                  "commas)");
    }
  }
  return faults;
}

Instrument::Instrument(TubeParams tube, double supplyVolts) : tube_(std::move(tube)), supply_(supplyVolts) {}

void Instrument::setNoise(double percent, std::uint64_t seed) {
  noisePercent_ = percent > 0 ? percent : 0;
  noise_.seed(seed);
}

// The generator's numbers are the same on every platform; the normal
// deviate is made here (Box-Muller) because the standard library's
// distributions differ between implementations.
double Instrument::noisy(double amps) const {
  if (noisePercent_ <= 0) return amps;
  constexpr double kUnit = 1.0 / 9007199254740992.0;  // 2^-53
  const double u1 = (static_cast<double>(noise_() >> 11) + 0.5) * kUnit;
  const double u2 = static_cast<double>(noise_() >> 11) * kUnit;
  const double n = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return std::max(0.0, amps * (1.0 + noisePercent_ / 100.0 * n));
}

void Instrument::logCommand(std::string cmd) {
  ++commandCount_;
  commands_.push_back(std::move(cmd));
  if (commands_.size() > kLoggedCommands) commands_.pop_front();
}

void Instrument::receive(char c, std::string& out) {
  ++receivedCount_;
  // Trimmed by half the log at a time, so that a character costs the same
  // however long the instrument has run.
  if (received_.size() >= 2 * kLoggedCharacters) received_.erase(0, received_.size() - kLoggedCharacters);
  received_.push_back(c);
  if (c == kEscape) {
    // The escape resets the instrument: a partial command is dropped and every
    // output, the heater included, is switched off.
    pending_.clear();
    heater_ = vaOut_ = vsOut_ = vg_ = 0.0;
    logCommand(std::string(1, kEscape));
    return;
  }
  ++counted_;
  pending_.push_back(c);
  char echo = c;
  if (counted_ == faults.wrongEchoAt) echo = c == '0' ? '1' : '0';
  reply_.clear();
  if (pending_.size() == kCommandLength) {
    logCommand(pending_);
    const std::string cmd = std::move(pending_);
    pending_.clear();
    execute(cmd);
  }
  send(std::string_view(&echo, 1), out);
  if (!reply_.empty()) {
    std::string_view reply(reply_);
    if (faults.cutReplyAfter >= 0 && counted_ >= faults.cutReplyFrom)
      reply = reply.substr(0, static_cast<std::size_t>(faults.cutReplyAfter));
    send(reply, out);
  }
  if (counted_ == faults.garbageAfter) send(kGarbage, out);
}

void Instrument::send(std::string_view s, std::string& out) {
  if (faults.noEchoFrom > 0 && counted_ >= faults.noEchoFrom) return;
  out.append(s);
}

void Instrument::execute(const std::string& cmd) {
  const auto decoded = protocol::DecodeCommand(cmd);
  if (!decoded) {
    ++rejected_;
    return;
  }
  const std::array<int, 4>& f = decoded->fields;
  using protocol::CommandCode;
  switch (decoded->code) {
    case CommandCode::Settings:
      applySettings(cmd);
      return;
    case CommandCode::Measure:
    case CommandCode::Apply:
      vaOut_ = HvFromField(f[0], supply_);
      vsOut_ = HvFromField(f[1], supply_);
      vg_ = -f[2] * 50.0 / kGridStepsPer50V;
      heater_ = HeaterFromField(f[3], supply_);
      if (decoded->code == CommandCode::Measure) {
        last_ = measure();
        reply_ = last_.reply;
      }
      return;
    case CommandCode::EndOfRun:
      vaOut_ = vsOut_ = vg_ = 0.0;  // end of run: the tube rests, the heater stays on
      return;
    case CommandCode::Heater:
      heater_ = HeaterFromField(f[3], supply_);
      return;
    case CommandCode::Ping:
      last_ = measure();
      reply_ = last_.reply;
      return;
  }
}

// The settings command: compliance, averaging and the two current ranges.
void Instrument::applySettings(const std::string& cmd) {
  // The fields were checked as hex: each pair of digits reads.
  const auto pair = [&cmd](std::size_t pos) {
    return static_cast<int>(protocol::ParseCommandHex(std::string_view(cmd).substr(pos, 2)).value_or(0));
  };
  const int averaging = pair(12), isRange = pair(14), iaRange = pair(16);
  const std::string cc = cmd.substr(10, 2);
  const auto* found = std::find_if(std::begin(kComplianceCodes), std::end(kComplianceCodes),
                                   [&](const char* c) { return cc == c; });
  if (found == std::end(kComplianceCodes)) {
    ++rejected_;
    return;
  }
  complianceMa_ = kComplianceLimitsMa[found - std::begin(kComplianceCodes)];
  averaging_ = averaging;
  isRange_ = isRange;
  iaRange_ = iaRange;
}

Reading Instrument::measure() const {
  Reading r;
  r.vaOut = vaOut_;
  r.vsOut = vsOut_;
  r.vg = vg_;
  r.vh = heater_;
  // The currents flow through the shunts and the output stages, so the tube
  // sees less than the outputs give: solve for the electrode voltages. The
  // drop changes little with the voltage (a shunt of 17.8 ohm against the
  // tube's own resistance), so a few fixed-point steps converge.
  TubeCurrents c;
  double va = vaOut_ - kSaturationVolts;
  double vs = vsOut_ - kSaturationVolts;
  const auto response = [this](double a, double s) {
    return wiring_ == Wiring::PositiveGrid ? PositiveGridResponse(tube_, a, s, vg_, heater_)
                                           : TubeResponse(tube_, a, s, vg_, heater_);
  };
  for (int iter = 0; iter < 200; ++iter) {
    c = response(va, vs);
    const double vaNext = vaOut_ - kSaturationVolts - c.anode * kShuntOhm;
    const double vsNext = vsOut_ - kSaturationVolts - c.screen * kShuntOhm;
    const bool done = std::abs(vaNext - va) < 1e-9 && std::abs(vsNext - vs) < 1e-9;
    va = 0.5 * (va + vaNext);  // damped: stays stable where the tube's resistance is low
    vs = 0.5 * (vs + vsNext);
    if (done) break;
  }
  c = response(va, vs);
  c.anode = noisy(c.anode);
  c.screen = noisy(c.screen);
  r.vaElectrode = va;
  r.vsElectrode = vs;
  r.ia = c.anode * 1000.0;
  r.is = c.screen * 1000.0;

  r.iaGainIndex = GainIndexFor(c.anode, iaRange_);
  r.isGainIndex = GainIndexFor(c.screen, isRange_);
  r.averaging = AveragingCount(averaging_, std::max(r.iaGainIndex, r.isGainIndex));
  r.compliance =
      faults.forceCompliance || (complianceMa_ > 0 && (r.ia > complianceMa_ || r.is > complianceMa_));

  const long iaRaw = Steps(c.anode, r.iaGainIndex) * r.averaging;
  const long isRaw = Steps(c.screen, r.isGainIndex) * r.averaging;
  const long supplyRaw = std::lround(supply_ * kSupplyDividerBottom /
                                     (kSupplyDividerTop + kSupplyDividerBottom) / kVoltsPerStep);
  const long negRaw = std::lround(
      ((negative_ - kNegOffset) / ((kNegDividerTop + kNegDividerBottom) / kNegDividerBottom * kNegOffset) +
       1.0) *
      1024.0);
  const auto field = [](long v) { return static_cast<int>(static_cast<std::uint16_t>(v)); };
  r.reply = protocol::EncodeReply(
      r.compliance ? "11" : "00",
      {field(iaRaw), field(iaRaw), field(isRaw), field(isRaw), field(HvToField(vaOut_, supply_)),
       field(HvToField(vsOut_, supply_)), field(supplyRaw), field(negRaw)},
      r.iaGainIndex, r.isGainIndex);
  return r;
}

}  // namespace kx::sim
