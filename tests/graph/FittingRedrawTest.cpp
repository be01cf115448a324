// The fitting as the redraw runs it: when, over which X range, and how a
// heater sweep's fitted curves and dV/dIa reach the plot.

#include <gtest/gtest.h>

#include <vector>

#include "app/MeasMatrix.h"
#include "graph/Fitting.h"
#include "graph/GraphSettings.h"
#include "graph/PlotRenderer.h"
#include "support/Fakes.h"

namespace kx {
namespace {

using Op = test::RecordingCanvas::Op;

struct FitRedraw : ::testing::Test {
  test::TestApp t;
  AppState& s = t.app.s;
  MeasMatrix& mx = t.app.s.dblMeasMX;

  void SetUp() override {
    s.blnDrawEnabled = true;
    s.intMeasType = 2;
    s.intXaxisCol = kColVa;
    s.cboXScale = 1;  // manual axes unless a test says otherwise
    s.dblXaxisMin = 0;
    s.dblXaxisMax = 200;
    s.intXaxisTicks = 10;
    s.cboY1Scale = 1;
    s.dblY1axisMin = 0;
    s.dblY1axisMax = 40;
    s.cboY2Scale = 1;
    s.dblY2axisMin = 0;
    s.dblY2axisMax = 1;
    s.cboY1Var = 1;
    s.cboY2Var = 0;
    s.txtDegree = "3";
    mx(1000, kColCurve) = kEndMarker;
    // Three anode curves, Ia = k (1 + 0.1 Va).
    int r = 0;
    for (int k = 1; k <= 3; ++k)
      for (int p = 0; p <= 10; ++p, ++r) {
        mx(r, kColCurve) = k;
        mx(r, kColVa) = 20.0 * p;
        mx(r, kColIa) = k * (1 + 0.005 * 20.0 * p);
      }
    mx(r, kColCurve) = 0;
    // A stale fit that must survive every redraw that does not fit.
    mx(2000, kColCurve) = 7;
    mx(2000, kColIa) = 123;
    mx(2001, kColCurve) = kEndMarker;
  }
  bool StaleFitKept() const { return mx(2000, kColCurve) == 7 && mx(2000, kColIa) == 123; }
  std::vector<Op> Lines(Rgb color, LineStyle style) const {
    std::vector<Op> r;
    for (const auto& o : t.canvas.ops)
      if (o.kind == Op::Line && o.color == color && o.style == style) r.push_back(o);
    return r;
  }
};

TEST_F(FitRedraw, OnlyDerivedQuantitiesAskForAFit) {
  s.cboY1Var = 1;
  s.cboY2Var = 2;
  DrawPicture(t.app);
  EXPECT_TRUE(StaleFitKept());
  for (int y : {6, 7, 0}) {
    s.cboY2Var = y;
    DrawPicture(t.app);
    EXPECT_TRUE(StaleFitKept()) << y;
  }
  for (int y : {3, 4, 5}) {
    mx(2000, kColCurve) = 7;
    mx(2000, kColIa) = 123;
    s.cboY1Var = 1;
    s.cboY2Var = y;
    DrawPicture(t.app);
    EXPECT_EQ(WalkRegion(mx, kFitRegion).size(), 3u) << y;
    EXPECT_EQ(mx(2300, kColCurve), -1) << y;
  }
  s.cboY1Var = 4;
  s.cboY2Var = 0;
  mx(2000, kColCurve) = 7;
  DrawPicture(t.app);
  EXPECT_EQ(mx(2000, kColCurve), 1);
}

TEST_F(FitRedraw, NoFitWhileMeasuringOrWithoutAMeasurement) {
  s.cboY1Var = 3;
  s.intMeasStat = MeasStat::Measuring;
  DrawPicture(t.app);
  EXPECT_TRUE(StaleFitKept());
  s.intMeasStat = MeasStat::Ready;
  mx(0, kColCurve) = kEndMarker;
  DrawPicture(t.app);
  EXPECT_TRUE(StaleFitKept());
}

TEST_F(FitRedraw, FitSpansTheXRangeFromBeforeTheScaling) {
  s.cboY1Var = 3;
  s.cboXScale = 0;  // Track: this redraw moves the axis to the new sweep
  s.dblVar1Start = 0;
  s.dblVar1Stop = 300;
  DrawPicture(t.app);
  EXPECT_EQ(s.dblXaxisMax, 300);
  EXPECT_EQ(mx(2099, kColVa), 198);  // still tabulated over 0..200
  DrawPicture(t.app);
  EXPECT_EQ(mx(2099, kColVa), 297);
}

TEST_F(FitRedraw, HeaterSweepIsDrawnAgainstTheHeaterVoltage) {
  s.intMeasType = 8;
  s.intXaxisCol = kColVf;
  s.dblXaxisMin = 0;
  s.dblXaxisMax = 6.3;
  // Two heater curves, Ia = 2k Vf: curve 2 has slope 4 mA/V, dV/dIa 0.25 kohm.
  int r = 0;
  for (int k = 1; k <= 2; ++k)
    for (int p = 0; p <= 9; ++p, ++r) {
      mx(r, kColCurve) = k;
      mx(r, kColVf) = 0.7 * p;
      mx(r, kColIa) = 2.0 * k * 0.7 * p;
    }
  mx(r, kColCurve) = 0;
  s.txtDegree = "1";
  s.cboY1Var = 3;  // Ia fit, solid
  s.cboY1Line = 1;
  s.cboY1Marker = 0;
  s.cboY2Var = 5;  // dV/dIa, dotted
  s.cboY2Line = 2;
  s.cboY2Marker = 0;
  DrawPicture(t.app);

  const Rgb curve2 = CurveColor(2);
  const auto fit = Lines(curve2, LineStyle::Solid);
  const auto dvDia = Lines(curve2, LineStyle::Dot);
  ASSERT_EQ(fit.size(), 99u);
  ASSERT_EQ(dvDia.size(), 99u);
  for (std::size_t i = 0; i < fit.size(); ++i) {
    // X runs over the heater axis: point p at p / 100 of it.
    EXPECT_EQ(fit[i].x1, intScale(0.063 * static_cast<double>(i), 0, 6.3)) << i;
    EXPECT_NEAR(fit[i].y1, 4.0 * 0.063 * static_cast<double>(i) * 1000 / 40, 1.0) << i;  // Ia 4 Vf
    EXPECT_EQ(dvDia[i].x1, fit[i].x1) << i;
    EXPECT_EQ(dvDia[i].y1, 250) << i;
  }
  EXPECT_EQ(fit.back().x2, 990);
}

}  // namespace
}  // namespace kx
