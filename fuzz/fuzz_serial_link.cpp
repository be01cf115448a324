// Fuzz target: the serial link (SndString, RecString) with an instrument that
// answers whatever the fuzz input says.
//
// Input: one control byte (port open or not, open fails, fault flag on entry),
// then a sequence of operations, each an operation byte and for a raw command
// its length and characters. The same input bytes, read as they are needed,
// decide what arrives on the line each time the link waits for a character:
//   0x00..0xEF  the expected character: the echo of the last character
//               written, or, when that is echoed, this byte as a reply character
//   0xF0        silence for the whole time-out
//   0xF1 c      the character c (garbage, a wrong echo, a reply character)
//   0xF2        the wait returns early with nothing (the clock does not move)
//   0xF3        the cable is pulled: writes fail and nothing arrives any more
//   end of input: silence
//
// Invariants: a command goes out one character at a time, never more than 18
// characters, never after a fault; the command is complete only when every
// echo matched; a wrong or missing echo (or a refused write) stops it right
// there with one warning and the fault flag; the send and echo labels show
// exactly what was written and read; a reply holds at most 38 characters, the
// ones that arrived, in order, and a short one is one warning and the fault;
// with the flag set on entry nothing is written or read and nothing shown;
// every wait is bounded: no operation takes longer on the clock than its
// characters' time-outs, and the port is never polled in a spin.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "FuzzApp.h"
#include "FuzzCheck.h"
#include "instrument/CodecAdapters.h"
#include "instrument/Link.h"
#include "protocol/Codec.h"

namespace {

using kx::fuzz::Quoted;

// A port whose line is driven by the fuzz input.
class FuzzPort : public kx::SerialPort {
 public:
  FuzzPort(kx::fuzz::Input& in, kx::test::FakeClock& clock) : in_(in), clock_(clock) {}

  kx::Status open(int n) override {
    ++opens;
    openedPort = n;
    if (failOpen) return kx::Fail("no such device");
    opened = true;
    return kx::Status::Ok();
  }
  void close() override { opened = false; }
  bool isOpen() const override { return opened; }
  bool writeByte(char c) override {
    KX_CHECK(opened, "a character written to a closed port");
    if (pulled) return false;
    written.push_back(c);
    awaitingEcho = true;
    return true;
  }
  bool waitForByte(double timeout) override {
    ++waits;
    KX_CHECK(timeout > 0.0 && timeout <= kx::kReplyTimeoutSeconds,
             "a wait of " + kx::fuzz::Num(timeout) + " s");
    if (!opened) return false;  // a closed port has nothing, at once
    if (!queue_.empty()) return true;
    if (pulled || in_.empty()) return silence(timeout);
    const std::uint8_t b = in_.byte();
    if (b < 0xF0) {
      if (awaitingEcho && !written.empty()) {
        queue_.push_back(written.back());
      } else {
        queue_.push_back(static_cast<char>(b));
      }
      return true;
    }
    switch (b) {
      case 0xF1:
        queue_.push_back(static_cast<char>(in_.byte()));
        return true;
      case 0xF2:
        return false;  // woke early, nothing there
      case 0xF3:
        pulled = true;
        return silence(timeout);
      default:
        return silence(timeout);
    }
  }
  void expectBurst(std::size_t count) override {
    KX_CHECK(count == kx::protocol::kReplyLength,
             "a burst of " + std::to_string(count) + " characters announced");
  }
  bool readByte(char& c) override {
    if (queue_.empty()) return false;
    c = queue_.front();
    queue_.pop_front();
    read.push_back(c);
    awaitingEcho = false;
    return true;
  }

  bool opened = false;
  bool failOpen = false;
  bool pulled = false;
  bool awaitingEcho = false;
  int opens = 0;
  int openedPort = 0;
  long waits = 0;
  std::string written;  // every character the port took
  std::string read;     // every character the program read

 private:
  bool silence(double timeout) {
    clock_.advance(timeout);
    return false;
  }
  kx::fuzz::Input& in_;
  kx::test::FakeClock& clock_;
  std::deque<char> queue_;
};

// At most this many waits for one character: the link asks again after an
// early wake-up, but only a few times.
constexpr long kMaxWaitsPerChar = 16;

struct Mark {
  std::size_t written, read, shown;
  long waits;
  double time;
};

std::string CommandFor(std::uint8_t op, kx::fuzz::Input& in) {
  switch (op % 4) {
    case 0:
      return kx::kCmdPing;
    case 1:
      return kx::kCmdEndOfRun;
    case 2:
      return "10027F003700CC0070";
    default: {
      const std::size_t n = in.byte() % 24;  // short, exact and long commands
      return in.take(n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kx::fuzz::Input in(data, size);
  const std::uint8_t control = in.byte();

  struct Doubles {
    kx::test::FakeClock clock;
    kx::test::FakeEventPump pump{clock};
    kx::test::ScriptedDialogs dlg;
    kx::test::RecordingCanvas canvas;
  };
  auto t = std::make_unique<Doubles>();
  FuzzPort port(in, t->clock);
  auto owned = std::make_unique<kx::App>(t->dlg, t->pump, t->clock, t->canvas, port);
  kx::App& app = *owned;
  const kx::fuzz::Snapshot& started = kx::fuzz::StartedProgram();
  app.s = started.s;
  started.panels.InstallIn(app);
  port.opened = (control & 1) != 0;
  port.failOpen = (control & 2) != 0;
  bool fault = (control & 4) != 0;

  for (int step = 0; step < 6 && !in.empty(); ++step) {
    const std::uint8_t op = in.byte();
    // A new transfer sequence starts with a clear flag, as the callers do.
    if (op & 0x80) fault = false;
    const bool send = (op & 0x40) == 0 || (op & 0x20) == 0;
    const bool receive = (op & 0x40) != 0;
    const Mark m{port.written.size(), port.read.size(), t->dlg.shown.size(), port.waits, t->clock.now()};
    const bool faultOnEntry = fault;
    const bool wasOpen = port.opened;
    std::string what;

    if (send) {
      const std::string cmd = CommandFor(op, in);
      what = "command " + Quoted(cmd);
      kx::SndString(app, cmd, fault);
      const std::string w = port.written.substr(m.written);
      const std::string r = port.read.substr(m.read);
      const std::size_t shown = t->dlg.shown.size() - m.shown;
      KX_CHECK(app.com.lblStringSend.size() <= 18 && w.size() <= 18,
               what + ": more than 18 characters written");
      KX_CHECK(cmd.compare(0, w.size(), w) == 0, what + ": wrote " + Quoted(w) + ", not its start");
      KX_CHECK(app.com.lblStringEcho == r,
               what + ": echo label " + Quoted(app.com.lblStringEcho) + ", read " + Quoted(r));
      if (!wasOpen)
        KX_CHECK(port.opens > 0 && port.openedPort == app.s.intCOMport, what + ": port not opened");
      if (faultOnEntry) {
        KX_CHECK(w.empty() && r.empty() && shown == 0, what + ": sent or told something after a fault");
        KX_CHECK(fault, what + ": the fault flag was cleared");
        KX_CHECK(app.com.lblStringSend.empty() && app.com.lblStringEcho.empty(),
                 what + ": labels not cleared");
      } else if (!fault) {
        KX_CHECK(cmd.size() >= 18 && w == cmd.substr(0, 18) && r == w,
                 what + ": complete without every echo: wrote " + Quoted(w) + ", read " + Quoted(r));
        KX_CHECK(shown == 0, what + ": a warning for a good command");
        KX_CHECK(app.com.lblStringSend == w, what + ": send label " + Quoted(app.com.lblStringSend));
      } else {
        KX_CHECK(shown == 1 && t->dlg.shown.back().kind == "warning",
                 what + ": " + std::to_string(shown) + " messages for one failed command");
        // Stopped at the failing character: all echoes before it matched.
        const std::size_t k = w.size();
        KX_CHECK(r.size() <= k && r.size() + 1 >= k, what + ": read " + Quoted(r) + " for " + Quoted(w));
        if (k > 0) KX_CHECK(r.compare(0, k - 1, w, 0, k - 1) == 0, what + ": went on after a wrong echo");
        const bool wrongEcho = r.size() == k && k > 0 && r.back() != w.back();
        const bool missing = r.size() + 1 == k;
        const bool notSent = k == 0 && (cmd.size() < 18 || port.failOpen || port.pulled);
        const bool refused = port.pulled && app.com.lblStringSend.size() == k + 1;
        KX_CHECK(wrongEcho || missing || notSent || refused,
                 what + ": fault without a cause: wrote " + Quoted(w) + ", read " + Quoted(r));
        const std::string& msg = t->dlg.shown.back().text;
        if (wrongEcho) KX_CHECK(msg == "Error, Kathrix echoed the wrong character", what + ": " + msg);
        if (missing && !refused)
          KX_CHECK(msg == "Error, Kathrix failed to echo character in reasonable time", what + ": " + msg);
        if (!refused)
          KX_CHECK(app.com.lblStringSend == w, what + ": send label " + Quoted(app.com.lblStringSend));
      }
      const std::size_t chars = w.size() + 1;
      KX_CHECK(port.waits - m.waits <= kMaxWaitsPerChar * static_cast<long>(chars),
               what + ": the port was polled in a spin");
      KX_CHECK(t->clock.now() - m.time <= kx::kEchoTimeoutSeconds * static_cast<double>(chars) + 1e-6,
               what + ": waited longer than the echo time-outs");
    }

    if (receive) {
      const Mark r0{port.written.size(), port.read.size(), t->dlg.shown.size(), port.waits, t->clock.now()};
      const bool faultBefore = fault;
      std::string result = "left over";
      kx::RecString(app, result, fault);
      const std::string r = port.read.substr(r0.read);
      const std::size_t shown = t->dlg.shown.size() - r0.shown;
      what += " reply " + Quoted(result);
      KX_CHECK(port.written.size() == r0.written, what + ": receiving wrote to the port");
      KX_CHECK(result.size() <= 38, what + ": a reply of " + std::to_string(result.size()) + " characters");
      KX_CHECK(result == r, what + ": the reply is not what arrived: " + Quoted(r));
      if (faultBefore) {
        KX_CHECK(result.empty() && shown == 0 && fault, what + ": received after a fault");
      } else if (result.size() == 38) {
        KX_CHECK(!fault && shown == 0, what + ": a full reply counted as a fault");
      } else {
        KX_CHECK(fault && shown == 1 &&
                     t->dlg.shown.back().text == "Error, The result string from the Kathrix was interrupted",
                 what + ": a short reply without its one warning");
      }
      KX_CHECK(port.waits - r0.waits <= kMaxWaitsPerChar * static_cast<long>(result.size() + 1),
               what + ": the port was polled in a spin");
      KX_CHECK(t->clock.now() - r0.time <=
                   kx::kReplyTimeoutSeconds * static_cast<double>(result.size() + 1) + 1e-6,
               what + ": waited longer than the reply time-outs");
    }
  }
  return 0;
}
