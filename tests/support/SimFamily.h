#pragma once
// A family of anode curves measured on the simulated instrument through the
// real link (codec, echo handshake, run loop, auto-ranging converter, shunt
// drops and the grid's 50/1023 V steps).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "instrument/Measurement.h"
#include "model/ModelFit.h"
#include "program/Startup.h"
#include "setup/MeasTypes.h"
#include "sim/TubeModel.h"
#include "support/SimApp.h"

namespace kx::test {

using model::ModelKind;

struct FamilyCase {
  const char* tube;
  double vaStop;  // anode swept from 2 V, 30 intervals
  std::vector<double> grids;
  double screen;            // Vs (pentodes; the second section's anode of a triode)
  double noisePercent = 0;  // the simulator's noise on every reading
  std::uint64_t noiseSeed = 1;
};
inline void PrintTo(const FamilyCase& c, std::ostream* os) {
  *os << c.tube;
  if (c.noisePercent > 0) *os << " with " << c.noisePercent << " % noise";
}

// Measures anode curves (type 2: Ia against Va, one curve per grid voltage)
// with the heater at its rated voltage.
inline void Measure(SimTestApp& t, const FamilyCase& c) {
  const auto tube = sim::FindTube(c.tube);
  ASSERT_TRUE(tube.has_value());
  Form1_Load(t.app);
  t.dlg.shown.clear();  // a first start tells of the new calibration file
  AppState& s = t.app.s;
  s.intMeasType = 2;
  SelectMeas(t.app);
  s.dblVar1Start = 2;
  s.dblVar1Stop = c.vaStop;
  s.intVar1Nintv = 30;
  for (std::size_t k = 0; k < c.grids.size(); ++k) s.dblVar2[k] = c.grids[k];
  s.intVar2Count = static_cast<int16>(c.grids.size());
  s.dblConst1 = c.screen;
  s.dblConst2 = tube->ratedHeater;
  cmdMeasStart_Click(t.app);  // heater on
  ASSERT_EQ(s.intMeasStat, MeasStat::Ready) << (t.dlg.shown.empty() ? "" : t.dlg.shown.back().text);
  cmdMeasStart_Click(t.app);  // the run
  ASSERT_EQ(s.intMeasStat, MeasStat::Ready);
  ASSERT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
}

inline model::FitResult MeasureAndFit(const FamilyCase& c, ModelKind kind) {
  SimTestApp t(c.tube, {}, c.noisePercent, c.noiseSeed);
  Measure(t, c);
  const auto family = model::FamilyFromMeasurement(t.app.s);
  EXPECT_TRUE(family) << family.error();
  if (!family) return {};
  EXPECT_EQ(family->curveCount(), static_cast<int>(c.grids.size()));
  return model::FitModel(kind, *family);
}

// ---- families in both modes -------------------------------------------------

struct Sweep {
  int type;  // 2: Ia(Va) stepping Vg; 6: "+Vg mode", +Vg swept, Va stepping
  double start, stop;
  int intervals;
  std::vector<double> steps;
  double constant;  // type 2: the screen; type 6: the (negative) grid
};

// Measures one family on the running simulator; its family as the fit sees it.
inline model::Family MeasureSweep(SimTestApp& t, const Sweep& w) {
  AppState& s = t.app.s;
  s.intMeasType = static_cast<int16>(w.type);
  SelectMeas(t.app);
  s.dblVar1Start = w.start;
  s.dblVar1Stop = w.stop;
  s.intVar1Nintv = static_cast<int16>(w.intervals);
  for (std::size_t k = 0; k < w.steps.size(); ++k) s.dblVar2[k] = w.steps[k];
  s.intVar2Count = static_cast<int16>(w.steps.size());
  s.dblConst1 = w.constant;
  s.dblConst2 = t.instrument().tube().ratedHeater;
  if (s.intMeasStat != MeasStat::Ready) cmdMeasStart_Click(t.app);  // heater on
  EXPECT_EQ(s.intMeasStat, MeasStat::Ready) << (t.dlg.shown.empty() ? "" : t.dlg.shown.back().text);
  cmdMeasStart_Click(t.app);
  EXPECT_EQ(s.intMeasStat, MeasStat::Ready);
  EXPECT_TRUE(t.dlg.shown.empty()) << t.dlg.shown.front().text;
  auto f = model::FamilyFromMeasurement(s);
  EXPECT_TRUE(f) << f.error();
  return f ? *f : model::Family{};
}

inline const Sweep kAnodeCurves{2, 2, 300, 30, {0, -0.5, -1, -1.5, -2, -2.5, -3}, 0};
// +Vg from 0 to 3 V (the screen output's 0.6 V drop puts the grid at -0.6
// to 2.4 V) at five anode voltages.
inline const Sweep kPositiveGrid{6, 0, 3, 30, {60, 120, 180, 240, 300}, 0};

struct BothModes {
  model::Family anode, positive, both;
};

inline BothModes MeasureBothModes(const std::string& tube) {
  SimTestApp t(tube);
  Form1_Load(t.app);
  t.dlg.shown.clear();
  BothModes m;
  m.anode = MeasureSweep(t, kAnodeCurves);
  t.instrument().setWiring(sim::Wiring::PositiveGrid);
  m.positive = MeasureSweep(t, kPositiveGrid);
  m.both = model::Combined({m.anode, m.positive});
  return m;
}

}  // namespace kx::test
