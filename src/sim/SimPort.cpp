#include "sim/SimPort.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "app/PortNumbers.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kx::sim {

namespace {

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

SimTubeChoice ParseSimTube(std::string_view spec) {
  constexpr std::string_view kSuffix = "+vg";
  SimTubeChoice c;
  const bool positive =
      spec.size() > kSuffix.size() &&
      std::equal(kSuffix.begin(), kSuffix.end(), spec.end() - static_cast<long>(kSuffix.size()),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  c.tube = std::string(positive ? spec.substr(0, spec.size() - kSuffix.size()) : spec);
  c.wiring = positive ? Wiring::PositiveGrid : Wiring::Normal;
  return c;
}

SimPort::SimPort(SimPortOptions options)
    : options_(std::move(options)),
      instrument_(TubeOrDefault(ParseSimTube(options_.tube).tube, tubeKnown_), options_.supplyVolts) {
  instrument_.faults = options_.faults;
  instrument_.setNoise(options_.noisePercent, options_.noiseSeed);
  const Wiring named = ParseSimTube(options_.tube).wiring;
  instrument_.setWiring(named == Wiring::PositiveGrid ? named : options_.wiring);
#if defined(__linux__)
  // Paced, the line times are kept by sleeping until each character is due:
  // with the default timer slack of 50 microseconds every echo would come late.
  if (options_.charSeconds > 0.0) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  if (!options_.idleWait) {
    options_.idleWait = [](double s) {
      if (s > 0) std::this_thread::sleep_for(Seconds(s));
    };
  }
}

Status SimPort::open(int portNumber) {
  ++openCount_;
  if (!IsPortNumber(portNumber))
    return Fail("Com Port " + std::to_string(portNumber) +
                " (simulated instrument): there is no such port (" + PortRangeText() + ")");
  if (!failOpen_.empty())
    return Fail("Com Port " + std::to_string(portNumber) + " (simulated instrument): " + failOpen_);
  open_ = true;
  openedPort_ = portNumber;
  return Status::Ok();
}

void SimPort::close() {
  open_ = false;
  incoming_.clear();  // closing a port drops what it had buffered
}

bool SimPort::writeByte(char c) {
  if (!open_) return false;
  std::string out;
  if (options_.charSeconds <= 0.0) {
    instrument_.receive(c, out);
    for (char o : out) incoming_.push_back({o, {}});
    return true;
  }
  // One character time on the way out, then the instrument answers, each of
  // its characters one character time on the way back, back to back.
  const auto t = Seconds(options_.charSeconds);
  const TimePoint arrives = std::max(std::chrono::steady_clock::now(), toInstrumentFree_) + t;
  toInstrumentFree_ = arrives;
  instrument_.receive(c, out);
  TimePoint line = std::max(arrives, fromInstrumentFree_);
  for (char o : out) {
    line += t;
    incoming_.push_back({o, line});
  }
  fromInstrumentFree_ = line;
  return true;
}

bool SimPort::readyNow() const {
  return !incoming_.empty() &&
         (options_.charSeconds <= 0.0 || incoming_.front().ready <= std::chrono::steady_clock::now());
}

bool SimPort::waitForByte(double timeoutSeconds) {
  if (!open_) return false;
  if (readyNow()) return true;
  if (options_.charSeconds > 0.0 && !incoming_.empty()) {
    const TimePoint limit = std::chrono::steady_clock::now() + Seconds(timeoutSeconds);
    const TimePoint until = std::min(limit, incoming_.front().ready);
    // Asked again until the moment has come: where the system sleeps in whole
    // milliseconds a sleep can end a fraction of one early.
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
    return readyNow();
  }
  options_.idleWait(timeoutSeconds);
  return readyNow();
}

bool SimPort::readByte(char& c) {
  if (!open_ || !readyNow()) return false;
  c = incoming_.front().c;
  incoming_.pop_front();
  return true;
}

}  // namespace kx::sim
