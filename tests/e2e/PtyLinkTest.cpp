// The program's codec and link on the real serial-port code (each port on
// real devices), talking to kathrix-sim over a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "e2e/PortKinds.h"
#include "e2e/SimProcess.h"
#include "instrument/CodecAdapters.h"
#include "instrument/Link.h"
#include "platform/Clocks.h"
#include "protocol/Circuit.h"
#include "sim/Instrument.h"
#include "support/Fakes.h"

namespace kx {
namespace {

// The program as it runs: the real port and the real clock.
struct PtyApp {
  // The port list holds one entry, number 1, so intCOMport must be 1 to select the device.
  // Calibration factors 1 to 10 are set to 1.0 because the readings are compared directly with
  // Expected(), which applies no calibration.
  explicit PtyApp(const std::string& device, test::PortKind kind)
      : portHeld(test::MakePort(kind, {{1, device}})), port(*portHeld) {
    for (int k = 1; k <= 10; ++k) app.s.dblCalVar[k] = 1.0;
    app.s.intCOMport = 1;
  }
  test::FakeClock pumpClock;  // the pump's sleeps only; the link uses `clock`
  test::FakeEventPump pump{pumpClock};
  test::ScriptedDialogs dlg;
  test::RecordingCanvas canvas;
  platform::SteadyClock clock;
  // Members are built in declaration order: portHeld must come before port, which is bound to its
  // target, and everything handed to app must come before app. Destruction runs backwards, so app
  // goes before the port it refers to.
  std::unique_ptr<platform::DevicePort> portHeld;
  platform::DevicePort& port;
  App app{dlg, pump, clock, canvas, port};
};

// One step of a current reading in mA: volts per step times 1000, divided by the shunt resistance
// and the gain in use. A higher gain gives a finer step.
double Resolution(int gainIndex) {
  return circuit::kVoltsPerStep * 1000.0 / circuit::kShuntOhm / circuit::kGainTable[gainIndex];
}

// The same commands given to an instrument model in this process: what the
// one behind the terminal must have measured.
sim::Reading Expected(const std::string& tube, const std::vector<std::string>& commands) {
  // The commands must come in the order the program sent them, since the result is the model's
  // last reading. Its answers collect in out and are dropped. FindTube's result is dereferenced,
  // so the tube name has to be a known one.
  sim::Instrument inst(*sim::FindTube(tube));
  std::string out;
  for (const auto& c : commands)
    for (char ch : c) inst.receive(ch, out);
  return inst.lastReading();
}

class PtyLink : public ::testing::TestWithParam<test::PortKind> {};

TEST_P(PtyLink, SettingsPingAndMeasureAtTheOperatingPoint) {
  test::SimProcess sim({"--tube", "12AX7"});
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  PtyApp t(sim.device(), GetParam());
  App& app = t.app;
  bool fault = false;

  SndSettings(app, fault);
  ASSERT_FALSE(fault) << (t.dlg.warnings().empty() ? "" : t.dlg.warnings()[0]);
  EXPECT_EQ(app.com.lblStringEcho, "00000000008F400808");
  SndString(app, kCmdPing, fault);
  std::string reply;
  RecString(app, reply, fault);
  ASSERT_FALSE(fault);
  ASSERT_EQ(reply.size(), 38u);
  DeComposeStringInto(app, app.s.pingRow, reply, fault);
  EXPECT_NEAR(app.s.dblVsupMeasured, 19.5, 0.02);
  app.s.dblVsup = app.s.dblVsupMeasured;

  SetFilament(app, 6.3, fault);
  // Row 0 is both request and result: ComposeMeasString takes the operating point from it, and
  // DeComposeString later puts the readings into the same row.
  app.s.dblMeasMX(0, kColVa) = 250;
  app.s.dblMeasMX(0, kColVs) = 0;
  app.s.dblMeasMX(0, kColVg) = -2;
  app.s.dblMeasMX(0, kColVf) = 6.3;
  std::string cmd;
  ComposeMeasString(app, 0, cmd, kx::protocol::CommandCode::Measure, fault);
  SndString(app, cmd, fault);
  RecString(app, reply, fault);
  ASSERT_FALSE(fault);
  DeComposeString(app, 0, reply, fault);
  EXPECT_FALSE(fault);
  EXPECT_TRUE(t.dlg.shown.empty());

  // Rebuilt from the label SetFilament left behind, so that the model gets the same heater setting
  // as the simulator.
  const std::string heater = "40" + std::string(12, '0') + app.com.lblStringVf;
  const sim::Reading truth = Expected("12AX7", {"00000000008F400808", kCmdPing, heater, cmd});
  EXPECT_EQ(reply, truth.reply) << "the reply crossed the terminal unchanged";
  // The 12AX7 near 250 V and -2 V: about 0.95 mA, read back within resolution.
  EXPECT_NEAR(truth.ia, 0.95, 0.1);
  // Rounding to a step may be off by half a step, at the gain the model used; 1e-9 covers
  // floating-point error.
  EXPECT_NEAR(app.s.dblMeasMX(0, kColIa), truth.ia, 0.5 * Resolution(truth.iaGainIndex) + 1e-9);
  EXPECT_NEAR(app.s.dblMeasMX(0, kColIs), truth.is, 0.5 * Resolution(truth.isGainIndex) + 1e-9);
  EXPECT_NEAR(app.s.dblMeasMX(0, kColVa), truth.vaElectrode, 0.05);
}

TEST_P(PtyLink, PortSurvivesClosingAndOpeningAgain) {
  test::SimProcess sim({});
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  PtyApp t(sim.device(), GetParam());
  bool fault = false;
  SndString(t.app, kCmdEndOfRun, fault);
  CloseComPort(t.app);
  EXPECT_FALSE(t.port.isOpen());
  // The test does not open the port again itself: the send has to do it after CloseComPort, and
  // the full reply shows that both directions work.
  SndString(t.app, kCmdPing, fault);
  std::string reply;
  RecString(t.app, reply, fault);
  EXPECT_FALSE(fault);
  EXPECT_EQ(reply.size(), 38u);
}

TEST_P(PtyLink, WrongEchoStopsTheCommand) {
  test::SimProcess sim({"--fault", "wrongecho:5"});
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  PtyApp t(sim.device(), GetParam());
  bool fault = false;
  SndString(t.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  // The fifth echo is the wrong one: five characters went out, five echoes were recorded with the
  // bad one included, and the sixth character was not sent.
  EXPECT_EQ(t.app.com.lblStringSend, kCmdPing.substr(0, 5));
  EXPECT_EQ(t.app.com.lblStringEcho.size(), 5u);
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"Error, Kathrix echoed the wrong character"});
}

TEST_P(PtyLink, MissingEchoWaitsOutTheTimeOut) {
  test::SimProcess sim({"--fault", "noecho:2"});
  ASSERT_TRUE(sim.error().empty()) << sim.error();
  PtyApp t(sim.device(), GetParam());
  bool fault = false;
  const auto start = std::chrono::steady_clock::now();
  SndString(t.app, kCmdPing, fault);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(fault);
  EXPECT_EQ(t.app.com.lblStringEcho, "5");
  EXPECT_GE(waited, kEchoTimeoutSeconds - 0.01) << "the port's wait blocks for the time-out";
  EXPECT_EQ(t.dlg.warnings(),
            std::vector<std::string>{"Error, Kathrix failed to echo character in reasonable time"});
}

TEST_P(PtyLink, DeviceThatCannotBeOpenedNamesItselfAndTheReason) {
  PtyApp t("/nonexistent/ttyKathrix", GetParam());
  bool fault = false;
  SndString(t.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  const std::string w = t.dlg.warnings()[0];
  EXPECT_NE(w.find("Com Port 1 (/nonexistent/ttyKathrix)"), std::string::npos) << w;
  // Comparing lengths shows that text follows the colon without fixing its wording.
  EXPECT_GT(w.size(),
            std::string("Error, the serial port could not be opened: Com Port 1 (/nonexistent/ttyKathrix): ")
                .size())
      << "a reason follows: " << w;
  EXPECT_FALSE(t.port.isOpen());
}

TEST_P(PtyLink, PortNumberOutsideTheListCannotBeOpened) {
  PtyApp t("/dev/null", GetParam());
  // The list holds number 1 and no 0. /dev/null exists, so the failure cannot come from a missing
  // path.
  t.app.s.intCOMport = 0;
  bool fault = false;
  SndString(t.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("Com Port 0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ports, PtyLink, ::testing::ValuesIn(test::kPortKinds), test::PortKindName);

}  // namespace
}  // namespace kx
