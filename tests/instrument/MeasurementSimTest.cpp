// Measurement control against the simulated instrument with a tube in its
// socket and the fake clock: what the instrument was told, what came back,
// and faults the instrument itself injects.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "instrument/CodecAdapters.h"
#include "instrument/ComWindowEvents.h"
#include "instrument/Measurement.h"
#include "sim/SimPort.h"
#include "support/Fakes.h"
#include "support/Instrument.h"

namespace kx {
namespace {

const char* const kFix = "Fix Connection with Kathrix and Restart Measurement";

// The program on the simulated instrument, with its supply voltage chosen.
struct SimRig {
  explicit SimRig(double supply = 19.5, const std::string& tube = "12AX7")
      : port(Options(supply, tube, clock)) {
    test::UseType0AtRest(app);
  }
  static sim::SimPortOptions Options(double supply, const std::string& tube, test::FakeClock& clock) {
    sim::SimPortOptions o;
    o.tube = tube;
    o.supplyVolts = supply;
    o.idleWait = [&clock](double sec) { clock.advance(sec); };
    return o;
  }
  sim::Instrument& instrument() { return port.instrument(); }
  // Characters the instrument has counted so far (the escape not included).
  int received() const { return static_cast<int>(port.instrument().receivedCount()); }
  std::vector<std::string> commands(const std::string& code) {
    std::vector<std::string> out;
    for (const auto& c : instrument().commands())
      if (c.starts_with(code)) out.push_back(c);
    return out;
  }

  test::FakeClock clock;
  test::FakeEventPump pump{clock};
  test::ScriptedDialogs dlg;
  test::RecordingCanvas canvas;
  sim::SimPort port;
  App app{dlg, pump, clock, canvas, port};
};

TEST(MeasurementSim, SupplyCheckOnTheInstrumentsOwnReading) {
  struct Case {
    double supply;
    const char* message;
  };
  for (const Case c : {Case{19.5, nullptr}, Case{17.5, nullptr}, Case{21.5, nullptr},
                       Case{16.5, "Supply voltage too low, Vsup set to default 19.0 V"},
                       Case{23.0, "Supply voltage too high, Vsup set to default 19.0 V"}}) {
    SCOPED_TRACE(c.supply);
    SimRig r(c.supply);
    cmdMeasStart_Click(r.app);
    ASSERT_EQ(r.app.s.intMeasStat, MeasStat::Ready);
    if (c.message) {
      EXPECT_EQ(r.dlg.warnings(), std::vector<std::string>{c.message});
      EXPECT_EQ(r.app.s.dblVsup, 19.0);
    } else {
      EXPECT_TRUE(r.dlg.shown.empty());
      EXPECT_NEAR(r.app.s.dblVsup, c.supply, 0.03);
    }
  }
}

TEST(MeasurementSim, HeaterReachesItsSetPointAndIsSwitchedOff) {
  SimRig r;
  const double t0 = r.clock.now();
  cmdMeasStart_Click(r.app);
  ASSERT_EQ(r.app.s.intMeasStat, MeasStat::Ready);
  EXPECT_NEAR(r.clock.now() - t0, 10.0, 0.1);  // ten one-second steps
  EXPECT_EQ(r.commands("40").size(), 10u);
  EXPECT_NEAR(r.instrument().heaterVolts(), 6.3, 0.05);
  cmdMeasStop_Click(r.app);
  EXPECT_EQ(r.app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(r.instrument().heaterVolts(), 0.0);
}

TEST(MeasurementSim, HeaterAtThirtyPercent) {
  struct Case {
    Outcome (*click)(App&);
    MeasStat endState;
    double heater;  // at the end, in V
  };
  for (const Case c :
       {Case{cmdMeasStop_Click, MeasStat::Idle, 0.0}, Case{cmdMeasStart_Click, MeasStat::Ready, 6.3}}) {
    SimRig r;
    bool clicked = false;
    double heaterAt30 = -1;
    r.pump.onProcessEvents = [&] {
      if (!clicked && r.app.s.intMeasStat == MeasStat::Heating && r.app.s.ProgressBar1 == 30) {
        clicked = true;
        heaterAt30 = r.instrument().heaterVolts();
        c.click(r.app);
      }
    };
    cmdMeasStart_Click(r.app);
    ASSERT_TRUE(clicked);
    EXPECT_NEAR(heaterAt30, 0.3 * 6.3, 0.1);  // the heater field is coarse at low levels
    EXPECT_EQ(r.app.s.intMeasStat, c.endState);
    EXPECT_NEAR(r.instrument().heaterVolts(), c.heater, 0.05);
    EXPECT_EQ(r.commands("40").size(), 4u);
  }
}

TEST(MeasurementSim, RunMeasuresTheTriodesGridCurve) {
  SimRig r;
  cmdMeasStart_Click(r.app);
  cmdMeasStart_Click(r.app);
  ASSERT_EQ(r.app.s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(r.dlg.shown.empty());
  EXPECT_EQ(r.instrument().rejectedCommands(), 0);
  EXPECT_EQ(r.instrument().commands().back(), kCmdEndOfRun);
  const MeasMatrix& mx = r.app.s.dblMeasMX;
  const auto curves = WalkRegion(mx, kMeasRegion);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].points(), 11);
  // The anode current grows as the grid goes from -10 V to 0 V.
  for (int row = 1; row < 11; ++row) EXPECT_GE(mx(row, kColIa), mx(row - 1, kColIa)) << row;
  EXPECT_GT(mx(10, kColIa), 0.5);
  // With voltage correction the anode column holds the electrode voltage.
  EXPECT_NEAR(mx(10, kColVa), r.instrument().lastReading().vaElectrode, 0.5);
  // The heater stays on, ready for the next run.
  EXPECT_NEAR(r.instrument().heaterVolts(), 6.3, 0.05);
}

TEST(MeasurementSim, VoltageCorrUncheckedKeepsTheSetVoltages) {
  SimRig r;
  cmdMeasStart_Click(r.app);
  r.app.com.chkcorrection = false;
  cmdMeasStart_Click(r.app);
  for (int row = 0; row < 11; ++row) {
    EXPECT_EQ(r.app.s.dblMeasMX(row, kColVa), 200) << row;
    EXPECT_EQ(r.app.s.dblMeasMX(row, kColVs), 200) << row;
  }
}

TEST(MeasurementSim, SendEscWithTheHeaterOn) {
  SimRig r;
  cmdMeasStart_Click(r.app);
  ASSERT_EQ(r.app.s.intMeasStat, MeasStat::Ready);
  cmdEsc_Click(r.app);
  EXPECT_EQ(r.instrument().commands().back(), "'");
  EXPECT_EQ(r.app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(r.app.s.cmdMeasStartCaption, "Heater on!");
  EXPECT_TRUE(r.port.isOpen());  // the escape is no fault
}

// Faults the instrument injects, at characters counted from the moment given.
struct SimFault {
  const char* step;
  int afterRows;     // -1: during Heater on!; else at the start of this row of the run
  int noEchoIn;      // no echo from this character of the next command (0: not used)
  int wrongEchoIn;   // wrong echo at this character of the next command (0: not used)
  int cutReply;      // cut the next replies after this many characters (-1: not used)
  int skipCommands;  // commands to let through before the one that fails
  const char* linkMessage;
};
void PrintTo(const SimFault& f, std::ostream* os) { *os << f.step; }

class MeasurementSimFault : public ::testing::TestWithParam<SimFault> {};

TEST_P(MeasurementSimFault, EndsOnTheFaultPathKeepingTheMeasuredRows) {
  const SimFault& f = GetParam();
  SimRig r;
  auto arm = [&] {
    const int base = r.received() + 18 * f.skipCommands;
    if (f.noEchoIn) r.instrument().faults.noEchoFrom = base + f.noEchoIn;
    if (f.wrongEchoIn) r.instrument().faults.wrongEchoAt = base + f.wrongEchoIn;
    if (f.cutReply >= 0) r.instrument().faults.cutReplyAfter = f.cutReply;
  };
  if (f.afterRows < 0) {
    arm();
    cmdMeasStart_Click(r.app);
  } else {
    cmdMeasStart_Click(r.app);
    ASSERT_EQ(r.app.s.intMeasStat, MeasStat::Ready);
    MeasMatrix& mx = r.app.s.dblMeasMX;
    mx(kStoredRegion, kColCurve) = 1;  // a stored comparison
    mx(kStoredRegion + 1, kColCurve) = 0;
    bool armed = false;
    r.pump.onProcessEvents = [&] {
      if (!armed && r.app.s.intMeasStat == MeasStat::Measuring &&
          (f.afterRows == 0 || mx(f.afterRows - 1, kColCurve) > 0)) {
        armed = true;
        arm();
      }
    };
    cmdMeasStart_Click(r.app);
    ASSERT_TRUE(armed);
    EXPECT_EQ(mx(kStoredRegion, kColCurve), 1);
  }
  const auto w = r.dlg.warnings();
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(w[w.size() - 2], f.linkMessage);
  EXPECT_EQ(w.back(), kFix);
  EXPECT_EQ(r.app.s.intMeasStat, MeasStat::Idle);
  EXPECT_EQ(r.app.s.ProgressBar1, 0);
  EXPECT_EQ(r.app.s.cmdMeasStartCaption, "Heater on!");
  EXPECT_FALSE(r.port.isOpen());
  EXPECT_TRUE(r.commands("30").empty());
  if (f.afterRows > 0) {
    const auto curves = WalkRegion(r.app.s.dblMeasMX, kMeasRegion);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].points(), f.afterRows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MeasurementSimFault,
    ::testing::Values(
        SimFault{"SettingsOfPing", -1, 7, 0, -1, 0,
                 "Error, Kathrix failed to echo character in reasonable time"},
        SimFault{"Ping", -1, 0, 3, -1, 1, "Error, Kathrix echoed the wrong character"},
        SimFault{"PingReply", -1, 0, 0, 12, 0, "Error, The result string from the Kathrix was interrupted"},
        SimFault{"Heater", -1, 18, 0, -1, 4, "Error, Kathrix failed to echo character in reasonable time"},
        SimFault{"Measure", 3, 0, 10, -1, 0, "Error, Kathrix echoed the wrong character"},
        SimFault{"Reply", 4, 0, 0, 30, 0, "Error, The result string from the Kathrix was interrupted"}),
    [](const auto& info) { return std::string(info.param.step); });

}  // namespace
}  // namespace kx
