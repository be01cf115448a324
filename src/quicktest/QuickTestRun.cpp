// The quick-test runs: a handful of points around the operating point,
// measured with the curve run's own per-point loop, then analysed.
#include <cmath>

#include "app/App.h"
#include "graph/PlotRenderer.h"
#include "instrument/CodecAdapters.h"
#include "instrument/Link.h"
#include "instrument/Measurement.h"
#include "quicktest/QuickTest.h"
#include "quicktest/QuickTestFields.h"
#include "setup/SweepComposer.h"

namespace kx {
namespace {

struct Point {
  double va, vs, vg;
};

// Writes the points as curve 1, not yet measured, with the heater voltage
// the current set-up composes (the one the heater ramp drove to), and ends
// the list after them. The current columns keep what they held.
template <std::size_t N>
void WritePoints(App& app, const Point (&points)[N]) {
  ComposeMatrix(app);
  MeasMatrix& m = app.s.dblMeasMX;
  const double vf = m(0, kColVf);
  for (std::size_t i = 0; i < N; ++i) {
    const int r = static_cast<int>(i);
    m(r, kColCurve) = -1;
    m(r, kColVf) = vf;
    m(r, kColVa) = points[i].va;
    m(r, kColVs) = points[i].vs;
    m(r, kColVg) = points[i].vg;
  }
  m(static_cast<int>(N), kColCurve) = 0;
}

// The run shared by both kinds; only the points, the analysis and the window
// whose caption returns to "Test" differ.
Outcome RunQuickTest(App& app, void (*compose)(App&), void (*analyze)(App&), void (*testCaption)(App&)) {
  bool blnFault = false;
  app.s.blnComplianceError = false;
  ResetMeasMX(app.s);
  compose(app);
  SndSettings(app, blnFault);
  if (!blnFault) MeasurePoints(app, false, blnFault);
  // The end-of-run command follows the loop only when no fault stopped it
  // (the flag is therefore clear when it is sent).
  if (!blnFault) SndString(app, kCmdEndOfRun, blnFault);
  if (blnFault) {
    FaultPath(app);  // which redraws
    testCaption(app);
    return Outcome::LinkFault;
  }
  // The analysis runs after "Abort !" as well.
  const bool complete = app.s.intMeasStat == MeasStat::Measuring;
  if (complete) cmdMeasStop_Click(app);
  analyze(app);
  testCaption(app);
  // The matrix now holds the quick-test points only: so does the graph.
  DrawPicture(app);
  // A test cut short by a fault has no results to keep; an aborted one is
  // analysed like a finished one.
  if (app.journal) app.journal->measured(app, Measured::QuickTest);
  return complete ? Outcome::Completed : Outcome::Aborted;
}

// A window closed during the run has nothing to restore: it comes back with
// "Test" when it is created again.
void TriodeCaption(App& app) {
  if (app.qtt.loaded) app.qtt.cmdTestCaption = "Test";
}
void PentodeCaption(App& app) {
  if (app.qtp.loaded) app.qtp.cmdTestCaption = "Test";
}

}  // namespace

void ComposeQTTMatrix(App& app) {
  const AppState& s = app.s;
  const double va1 = s.dblQTTVa1, va2 = s.dblQTTVa2, vg = s.dblQTTVg;
  const double dVa1 = s.dblQTTVa1 / 100 * s.dblQTTVa1Proc;
  const double dVa2 = s.dblQTTVa2 / 100 * s.dblQTTVa2Proc;
  const double dVg = std::fabs(s.dblQTTVg / 100 * s.dblQTTVgProc);
  const Point points[] = {
      {va1 - dVa1, va2 - dVa2, vg},  // Ra, low side
      {va1, va2, vg - dVg},          // gm, low side
      {va1, va2, vg},                // operating point
      {va1, va2, vg + dVg},          // gm, high side
      {va1 + dVa1, va2 + dVa2, vg},  // Ra, high side
  };
  WritePoints(app, points);
}

void ComposeQTPMatrix(App& app) {
  const AppState& s = app.s;
  const double va = s.dblQTPVa, vs = s.dblQTPVs, vg = s.dblQTPVg;
  const double dVa = s.dblQTPVa / 100 * s.dblQTPVaProc;
  const double dVs = s.dblQTPVs / 100 * s.dblQTPVsProc;
  const double dVg = std::fabs(s.dblQTPVg / 100 * s.dblQTPVgProc);
  const Point points[] = {
      {va, vs, vg - dVg},  // by Vg, low side
      {va, vs, vg},        // operating point
      {va, vs, vg + dVg},  // by Vg, high side
      {va - dVa, vs, vg},  // by Va, low side
      {va + dVa, vs, vg},  // by Va, high side
      {va, vs - dVs, vg},  // by Vs, low side
      {va, vs + dVs, vg},  // by Vs, high side
  };
  WritePoints(app, points);
}

void ShowQTTResults(App& app) {
  qt::EnsureTriodeLoaded(app);
  AnalyzeQTTMatrix(app.s, app.qtt);
}

void ShowQTPResults(App& app) {
  qt::EnsurePentodeLoaded(app);
  AnalyzeQTPMatrix(app.s, app.qtp);
}

Outcome DoQTTMeasurement(App& app) {
  return RunQuickTest(app, ComposeQTTMatrix, ShowQTTResults, TriodeCaption);
}
Outcome DoQTPMeasurement(App& app) {
  return RunQuickTest(app, ComposeQTPMatrix, ShowQTPResults, PentodeCaption);
}

}  // namespace kx
