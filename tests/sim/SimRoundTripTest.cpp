// The program's codec and link against the simulated instrument: what the
// decoder reads back is the model's current within the converter's
// resolution, and injected faults end as the link says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "instrument/CodecAdapters.h"
#include "instrument/Link.h"
#include "protocol/Circuit.h"
#include "support/SimApp.h"

namespace kx {
namespace {

using test::SimTestApp;

// mA of one converter step at a gain index.
double Resolution(int gainIndex) {
  // Volts per step over the shunt gives amperes, times 1000 mA; dividing by the gain makes the
  // step finer as the gain rises. The index must lie within kGainTable.
  return circuit::kVoltsPerStep * 1000.0 / circuit::kShuntOhm / circuit::kGainTable[gainIndex];
}

// The supply check as the run loop makes it: settings, ping, decode, take over
// the measured supply.
void Ping(SimTestApp& t, bool& fault) {
  // Nothing checks the fault flag between these steps, so callers look at it afterwards.
  // Averaging, ranges and compliance have to be set in the state before this call, as the settings
  // go out here.
  SndSettings(t.app, fault);
  SndString(t.app, kCmdPing, fault);
  std::string r;
  RecString(t.app, r, fault);
  DeComposeStringInto(t.app, t.app.s.pingRow, r, fault);
  t.app.s.dblVsup = t.app.s.dblVsupMeasured;
}

// The row's set points must be in the matrix first, see SetRow. Decoding then writes the currents
// and the corrected voltages into the same row, so a set point is not to be read back from it
// afterwards.
void MeasureRow(SimTestApp& t, int row, bool& fault) {
  std::string cmd;
  ComposeMeasString(t.app, row, cmd, kx::protocol::CommandCode::Measure, fault);
  SndString(t.app, cmd, fault);
  std::string r;
  RecString(t.app, r, fault);
  DeComposeString(t.app, row, r, fault);
}

void SetRow(App& app, int row, double va, double vs, double vg, double vf) {
  app.s.dblMeasMX(row, kColVa) = va;
  app.s.dblMeasMX(row, kColVs) = vs;
  app.s.dblMeasMX(row, kColVg) = vg;
  app.s.dblMeasMX(row, kColVf) = vf;
}

// A range index of 0 to 7 fixes the gain index of the same number; 8 leaves the choice to the
// instrument.
struct PointCase {
  const char* tube;
  double va, vs, vg, vf;
  int average;           // averaging list index
  int iaRange, isRange;  // range list indexes
};

class SimRoundTripTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(SimRoundTripTest, DecoderReadsBackTheModelsCurrents) {
  const PointCase& c = GetParam();
  SimTestApp t(c.tube);
  t.app.s.cboAverage = c.average;
  t.app.s.cboIaRange = c.iaRange;
  t.app.s.cboIsRange = c.isRange;
  bool fault = false;
  Ping(t, fault);
  ASSERT_FALSE(fault);
  EXPECT_NEAR(t.app.s.dblVsup, 19.5, 0.01) << "supply near 19.5 V";

  SetRow(t.app, 0, c.va, c.vs, c.vg, c.vf);
  MeasureRow(t, 0, fault);
  ASSERT_FALSE(fault);
  EXPECT_TRUE(t.dlg.shown.empty());
  // A reference into the instrument, not a copy: another measurement sent before the checks below
  // would change what they compare with.
  const sim::Reading& truth = t.instrument().lastReading();
  const MeasMatrix& mx = t.app.s.dblMeasMX;
  EXPECT_GT(truth.ia, 0) << c.tube;
  // Rounding to the nearest converter step is off by half a step at most; the 1e-9 leaves room for
  // floating-point error.
  EXPECT_NEAR(mx(0, kColIa), truth.ia, 0.5 * Resolution(truth.iaGainIndex) + 1e-9) << c.tube;
  EXPECT_NEAR(mx(0, kColIs), truth.is, 0.5 * Resolution(truth.isGainIndex) + 1e-9) << c.tube;
  // Corrected voltages: the electrodes, within the supply's reading.
  EXPECT_NEAR(mx(0, kColVa), truth.vaElectrode, 0.05) << c.tube;
  // Points that ask for 0 V on the screen have only their screen current checked.
  if (c.vs > 0) {
    EXPECT_NEAR(mx(0, kColVs), truth.vsElectrode, 0.05) << c.tube;
  }
  // The instrument applied what was asked, within a field step.
  EXPECT_NEAR(truth.vaOut, c.va, 0.35);
  // One step of the grid field is 50 / 1023, about 0.049 V.
  EXPECT_NEAR(truth.vg, c.vg, 50.0 / 1023);
  EXPECT_NEAR(truth.vh, c.vf, 0.1);
  // Only a fixed range has a known gain index: the 12AT7 point asks for 3 and must be measured at
  // 3. With 8 it depends on the current.
  if (c.iaRange < 8) {
    EXPECT_EQ(truth.iaGainIndex, c.iaRange);
  }
}

INSTANTIATE_TEST_SUITE_P(Tubes, SimRoundTripTest,
                         ::testing::Values(PointCase{"12AX7", 250, 0, -2, 6.3, 6, 8, 8},
                                           PointCase{"12AX7", 100, 100, -1, 6.3, 6, 8, 8},
                                           PointCase{"12AU7", 250, 250, -8.5, 6.3, 6, 8, 8},
                                           PointCase{"12AT7", 250, 0, -2, 6.3, 0, 3, 8},
                                           PointCase{"300B", 300, 0, -61, 5.0, 6, 8, 8},
                                           PointCase{"2A3", 250, 0, -45, 2.5, 2, 8, 8},
                                           PointCase{"EL34", 250, 250, -12.2, 6.3, 6, 8, 8},
                                           PointCase{"6L6GC", 250, 250, -14, 6.3, 3, 8, 8},
                                           PointCase{"KT88", 300, 250, -20, 6.3, 5, 8, 8},
                                           PointCase{"12AX7", 250, 0, -2, 6.3, 4, 7, 8}));

TEST(SimRoundTrip, HeaterSweepShowsTheEmissionCurve) {
  SimTestApp t("12AU7");
  bool fault = false;
  Ping(t, fault);
  std::vector<double> ia;
  for (int k = 0; k <= 14; ++k) {
    // The heater rises by 0.5 V a row, from 0 V at row 0 to 7 V at row 14, so index 4 is 2 V, 9 is
    // 4.5 V and 13 is 6.5 V.
    SetRow(t.app, k, 100, 0, 0, 0.5 * k);
    MeasureRow(t, k, fault);
    ASSERT_FALSE(fault);
    ia.push_back(t.app.s.dblMeasMX(k, kColIa));
  }
  EXPECT_EQ(ia[0], 0) << "cold cathode";
  EXPECT_LT(ia[4], 0.01 * ia[13]) << "2 V: hardly any emission";
  // Equal neighbours are allowed, since currents closer than a converter step can read the same.
  for (std::size_t k = 1; k < ia.size(); ++k) EXPECT_GE(ia[k], ia[k - 1]) << k;
  // Near the rated 6.3 V the tube is space-charge limited: the curve flattens.
  const double full =
      sim::TriodeCurrent(*sim::FindTube("12AU7"), t.instrument().lastReading().vaElectrode, 0) * 1000;
  // The model's current is taken at the anode voltage of the last row, with 7 V on the heater, and
  // compared with the row at 6.5 V; the 2 % has to cover that difference as well.
  EXPECT_NEAR(ia[13], full, 0.02 * full);
  EXPECT_LT(ia[9], 0.95 * ia[13]) << "4.5 V: still emission limited";
}

TEST(SimRoundTrip, ComplianceLimitIsReportedToTheProgram) {
  SimTestApp t("300B");
  // Set before Ping, which sends the settings.
  t.app.s.cboCompliance = 7;  // 25 mA
  bool fault = false;
  Ping(t, fault);
  SetRow(t.app, 0, 300, 0, -40, 5.0);
  MeasureRow(t, 0, fault);
  // Reaching the limit is not a link fault: the row is still decoded, its current stored, and only
  // the compliance flag tells of it.
  EXPECT_FALSE(fault);
  EXPECT_GT(t.app.s.dblMeasMX(0, kColIa), 25);
  EXPECT_TRUE(t.app.s.blnComplianceError);
}

TEST(SimRoundTrip, WrongFifthEchoEndsTheCommand) {
  sim::Faults f;
  f.wrongEchoAt = 5;
  SimTestApp t("12AX7", f);
  bool fault = false;
  SndString(t.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  // Each character waits for its echo before the next is sent, so the instrument has seen exactly
  // five. The wrong echo is still added to the echo label.
  EXPECT_EQ(t.instrument().received(), kCmdPing.substr(0, 5));
  EXPECT_EQ(t.app.com.lblStringEcho.size(), 5u);
  EXPECT_EQ(t.dlg.warnings(), std::vector<std::string>{"Error, Kathrix echoed the wrong character"});
}

TEST(SimRoundTrip, CutReplyTimesOutOnTheFakeClock) {
  sim::Faults f;
  // The reply has 38 characters, so 20 break it off midway. The echoes are untouched, and sending
  // the command succeeds.
  f.cutReplyAfter = 20;
  SimTestApp t("12AX7", f);
  bool fault = false;
  SndString(t.app, kCmdPing, fault);
  ASSERT_FALSE(fault);
  // Read after the command has gone out, so that the difference holds the wait for the reply
  // alone.
  const double before = t.clock.t;
  std::string r;
  RecString(t.app, r, fault);
  EXPECT_TRUE(fault);
  // What arrived before the break stays in the string despite the fault.
  EXPECT_EQ(r.size(), 20u);
  EXPECT_DOUBLE_EQ(t.clock.t - before, 10.0);  // the reply limit
  EXPECT_EQ(t.dlg.warnings(),
            std::vector<std::string>{"Error, The result string from the Kathrix was interrupted"});
}

TEST(SimRoundTrip, SilentInstrumentFailsTheFirstEcho) {
  sim::Faults f;
  f.noEchoFrom = 1;
  SimTestApp t("12AX7", f);
  bool fault = false;
  SndSettings(t.app, fault);
  EXPECT_TRUE(fault);
  EXPECT_EQ(t.instrument().received().size(), 1u);
  // The fake clock starts at 1000 and moves only when the program sleeps or waits, so the whole
  // difference is the one wait for the first echo.
  EXPECT_DOUBLE_EQ(t.clock.t - 1000.0, 2.0);  // the echo limit
  EXPECT_EQ(t.dlg.warnings(),
            std::vector<std::string>{"Error, Kathrix failed to echo character in reasonable time"});
}

TEST(SimRoundTrip, PortZeroCannotBeOpened) {
  SimTestApp t;
  // Nothing here opens the port beforehand: the send does it, and the refusal comes back as the
  // send's fault with a single warning.
  t.app.s.intCOMport = 0;
  bool fault = false;
  SndString(t.app, kCmdPing, fault);
  EXPECT_TRUE(fault);
  ASSERT_EQ(t.dlg.warnings().size(), 1u);
  EXPECT_NE(t.dlg.warnings()[0].find("Com Port 0"), std::string::npos);
}

TEST(SimRoundTrip, EscapeSwitchesTheHeaterOff) {
  SimTestApp t;
  bool fault = false;
  SetFilament(t.app, 6.3, fault);
  // Shows that the heater was on, without which the 0 V after the escape would prove nothing.
  EXPECT_GT(t.instrument().heaterVolts(), 6.0);
  SndEsc(t.app);
  EXPECT_EQ(t.instrument().heaterVolts(), 0);
}

}  // namespace
}  // namespace kx
